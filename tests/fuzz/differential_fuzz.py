#!/usr/bin/env python3
"""Differential fuzzer of the decoded forms.

Generates random programs (generate.py), runs each with decoded forms and with --no-decode, and
checks that both print the same and that every run of each block prints the same (oracle.py).
A failing program is reduced to a few lines (reduce.py) and printed with both outputs, under
the seed that regenerates it:

    differential_fuzz.py --binary build/basic --seeds 1-300      fixed seeds, as the suite runs
    differential_fuzz.py --binary build/basic --count 100000     new seeds from --start
    differential_fuzz.py --binary build/basic --time 600
    differential_fuzz.py --binary build/basic --seed 4711        one seed again
    differential_fuzz.py --seed 4711 --show                      print its program only

Exits 1 when a program failed, 0 otherwise.
"""

import argparse
import concurrent.futures
import os
import sys
import time

sys.dont_write_bytecode = True      # a test run leaves the source tree as it was
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import generate  # noqa: E402
import oracle  # noqa: E402
import reduce  # noqa: E402

REDUCE_TIMEOUT = 2.0      # seconds per run while reducing: a reduced program may loop forever
SHOWN_LINES = 60


def check_seed(binary, seed, timeout):
    program = generate.Program(seed)
    decoded, text = oracle.run_both(binary, program.text(), timeout)
    return seed, oracle.judge(decoded, text, program.runs)


def report_seed(binary, seed, kind, timeout, budget):
    """Reduces the program of a failing seed; returns (seed, reduced program, report)."""
    program = generate.Program(seed)
    original = program.text()
    notes = []
    if kind == oracle.DIFFERENT:
        # The text path's own runs should agree even when the decoded forms are wrong.
        text_runs = oracle.runs_of_blocks(oracle.run(binary, original, True, timeout),
                                          program.runs)
        if text_runs:
            notes.append("---- and on the text path " + text_runs)
    if kind == oracle.DIFFERENT and budget > 0:
        def fails(candidate):
            return oracle.still_fails(binary, candidate, min(timeout, REDUCE_TIMEOUT))

        reduced = reduce.reduce_program(original, fails, budget)
    else:
        reduced = original    # the runs of a block are compared only in the whole program
    decoded, text = oracle.run_both(binary, reduced, timeout)
    lines = [
        "==== seed %d: %s" % (seed, kind),
        "reproduce: %s --binary %s --seed %d" % (sys.argv[0], binary, seed),
        "---- program%s" % (" (reduced from %d lines)" % len(original.splitlines())
                            if reduced != original else ""),
        reduced.rstrip("\n"),
        "---- output with decoded forms",
        shorten(decoded.describe()),
        "---- output with --no-decode",
        shorten(text.describe()),
    ]
    if kind == oracle.RUNS_DIFFER:
        notes.append("---- " + oracle.runs_of_blocks(decoded, program.runs))
    return seed, reduced, "\n".join(lines + notes)


def shorten(text):
    lines = text.rstrip("\n").split("\n")
    if len(lines) <= SHOWN_LINES:
        return "\n".join(lines)
    return "\n".join(lines[:SHOWN_LINES] + ["[... %d more lines]" % (len(lines) - SHOWN_LINES)])


def seed_range(text):
    first, _, last = text.partition("-")
    return range(int(first), int(last or first) + 1)


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[1],
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--binary", default="build/basic", help="the interpreter to run")
    parser.add_argument("--seed", type=int, action="append", default=[], help="run this seed")
    parser.add_argument("--seeds", type=seed_range, action="append", default=[],
                        metavar="A-B", help="run the seeds A to B")
    parser.add_argument("--count", type=int, help="run this many new seeds")
    parser.add_argument("--time", type=float, help="run new seeds for this many seconds")
    parser.add_argument("--start", type=int, help="first of the new seeds (default: the clock)")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--timeout", type=float, default=20.0,
                        help="seconds a run may take before it counts as a hang")
    parser.add_argument("--max-reports", type=int, default=10,
                        help="reduce and print at most this many failures")
    parser.add_argument("--reduce-seconds", type=float, default=120.0,
                        help="time for reducing one failure (0: print it whole)")
    parser.add_argument("--show", action="store_true", help="print the programs, run nothing")
    args = parser.parse_args()
    if args.time is None and args.count is None and not args.seed and not args.seeds:
        args.count = 1000
    return args


def chosen_seeds(args):
    """The seeds to run, lazily: those named, or new ones counting up from --start."""
    fixed = list(args.seed) + [s for r in args.seeds for s in r]
    if fixed:
        return iter(fixed)
    start = args.start if args.start is not None else int(time.time() * 1000) % 10 ** 9
    if args.count is not None:
        return iter(range(start, start + args.count))
    return counting(start)


def counting(start):
    while True:
        yield start
        start += 1


def describe_seeds(seeds):
    seeds = sorted(seeds)
    if not seeds:
        return "no seeds"
    if len(seeds) > 1 and seeds == list(range(seeds[0], seeds[-1] + 1)):
        return "seeds %d-%d" % (seeds[0], seeds[-1])
    if len(seeds) > 10:
        return "%d seeds from %d to %d" % (len(seeds), seeds[0], seeds[-1])
    return "seed%s %s" % ("s" if len(seeds) > 1 else "", ",".join(str(s) for s in seeds))


def fuzz(args):
    binary = os.path.abspath(args.binary)
    if not os.access(binary, os.X_OK):
        sys.exit("no interpreter at %s" % binary)
    seeds = chosen_seeds(args)
    started = time.monotonic()
    deadline = started + args.time if args.time is not None else None
    tried, failed, reported = [], [], {}
    with concurrent.futures.ProcessPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        checks, reductions = set(), set()

        def submit_checks():
            while len(checks) < 2 * args.jobs:
                if deadline is not None and time.monotonic() >= deadline:
                    return
                seed = next(seeds, None)
                if seed is None:
                    return
                checks.add(pool.submit(check_seed, binary, seed, args.timeout))

        submit_checks()
        while checks or reductions:
            done, _ = concurrent.futures.wait(checks | reductions,
                                              return_when=concurrent.futures.FIRST_COMPLETED)
            for future in done:
                if future in reductions:
                    reductions.discard(future)
                    print_report(*future.result(), reported)
                    continue
                checks.discard(future)
                seed, kind = future.result()
                tried.append(seed)
                if kind is not None:
                    failed.append(seed)
                    if len(failed) <= args.max_reports:
                        reductions.add(pool.submit(report_seed, binary, seed, kind,
                                                   args.timeout, args.reduce_seconds))
            submit_checks()
    print("differential fuzz: %d program%s tried (%s) in %.1f s, %d failed"
          % (len(tried), "" if len(tried) == 1 else "s", describe_seeds(tried),
             time.monotonic() - started, len(failed)))
    if failed:
        failed.sort()
        print("failing seeds: " + " ".join(str(s) for s in failed[:100]) +
              (" ..." if len(failed) > 100 else ""))
    return 1 if failed else 0


def print_report(seed, reduced, report, reported):
    """Prints a report as it comes; a reduced program met before is only named."""
    if reduced in reported:
        print("(seed %d reduces to the program of seed %d)\n" % (seed, reported[reduced]))
    else:
        reported[reduced] = seed
        print(report + "\n")
    sys.stdout.flush()


def main():
    args = parse_arguments()
    if args.show:
        seeds = list(chosen_seeds(args))
        for seed in seeds:
            if len(seeds) > 1:
                print("seed %d:" % seed)
            print(generate.Program(seed).text(), end="")
        return 0
    return fuzz(args)


if __name__ == "__main__":
    sys.exit(main())
