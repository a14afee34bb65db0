"""Running a program both ways and judging the two runs.

A program runs as a user runs one: `basic [--no-decode] prog.bas < /dev/null` in a scratch
directory of its own.  Two checks judge it:
- the run with decoded forms prints the same bytes and ends with the same status as the run
  on the text path alone (a hang on one side only counts as a difference);
- within each run, every run of a block prints the same text before its marker, and every
  marker shows up as often as the block runs, followed by the program's end mark.
"""

import os
import resource
import subprocess
import tempfile

END_MARK = "=END="
OUTPUT_LIMIT = 4 << 20    # bytes: a program printing more is stopped by the system


class Outcome:
    """What one run printed and how it ended."""

    def __init__(self, stdout, status):
        self.stdout = stdout      # bytes
        self.status = status      # exit status (negative: signal), None: no end in time

    def same_as(self, other):
        if self.status is None and other.status is None:
            return True           # both hang: where each was cut off says nothing
        return self.stdout == other.stdout and self.status == other.status

    def describe(self):
        text = self.stdout.decode("utf-8", "replace")
        if self.status is None:
            return text + "\n[no end within the time limit]"
        return text + ("" if self.status == 0 else "\n[exit status %d]" % self.status)


def limit_output():
    """Limits the size of files this process and the interpreters it starts write.  Set once
    in the process rather than in each child, which would keep subprocess from its fast way
    of starting one."""
    soft, hard = resource.getrlimit(resource.RLIMIT_FSIZE)
    if soft == resource.RLIM_INFINITY or soft > OUTPUT_LIMIT:
        resource.setrlimit(resource.RLIMIT_FSIZE, (OUTPUT_LIMIT, hard))


def run(binary, program_text, no_decode, timeout):
    limit_output()
    with tempfile.TemporaryDirectory(prefix="basic-fuzz-") as scratch:
        with open(os.path.join(scratch, "prog.bas"), "w", encoding="utf-8") as f:
            f.write(program_text)
        command = [binary] + (["--no-decode"] if no_decode else []) + ["prog.bas"]
        output = os.path.join(scratch, "output")
        with open(output, "wb") as stdout:
            try:
                status = subprocess.run(command, cwd=scratch, stdin=subprocess.DEVNULL,
                                        stdout=stdout, stderr=subprocess.DEVNULL,
                                        timeout=timeout).returncode
            except subprocess.TimeoutExpired:
                status = None
        with open(output, "rb") as f:
            return Outcome(f.read(), status)


def run_both(binary, program_text, timeout):
    """(with decoded forms, text path only)"""
    return (run(binary, program_text, False, timeout), run(binary, program_text, True, timeout))


def runs_of_blocks(outcome, runs):
    """Checks one run against the expected marker counts; returns None when every run of each
    block printed the same, else what went wrong."""
    if outcome.status != 0:
        return "the program did not end normally"
    lines = outcome.stdout.decode("utf-8", "replace").split("\n")
    chunks = {marker: [] for marker in runs}
    current = []
    for line in lines:
        if line in chunks:
            chunks[line].append("\n".join(current))
            current = []
        elif line == END_MARK:
            break
        else:
            current.append(line)
    else:
        return "the end mark %s is missing" % END_MARK
    for marker, count in runs.items():
        texts = chunks[marker]
        if len(texts) != count:
            return "block %s printed its marker %d times instead of %d" % (
                marker, len(texts), count)
        for i, text in enumerate(texts[1:], start=2):
            if text != texts[0]:
                return "block %s: run %d printed\n%s\nwhere its first run printed\n%s" % (
                    marker, i, indent(text), indent(texts[0]))
    return None


def indent(text):
    return "\n".join("    " + line for line in text.split("\n"))


# What judge() finds wrong with a program.
DIFFERENT = "decoded forms change the output"
RUNS_DIFFER = "a block's runs differ, with decoded forms and without"
HANG = "the program does not end, with decoded forms or without"


def judge(decoded, text, runs):
    """The fault the two runs of a program show, or None."""
    if decoded.status is None and text.status is None:
        return HANG
    if not decoded.same_as(text):
        return DIFFERENT
    if runs_of_blocks(decoded, runs):
        return RUNS_DIFFER
    return None


def still_fails(binary, program_text, timeout):
    """Whether a reduced program still shows that decoded forms change the output.  Its text
    path must still end by itself: a reduction that loops forever shows nothing useful."""
    text = run(binary, program_text, True, timeout)
    if text.status not in (0, 1):
        return False
    return not run(binary, program_text, False, timeout).same_as(text)
