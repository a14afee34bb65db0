"""Delta debugging of a failing program: drop lines, then statements, while it still fails."""

import time


def split_statements(text):
    """The statements of a line, split at the colons outside string constants."""
    parts, current, in_string = [], [], False
    for c in text:
        if c == '"':
            in_string = not in_string
        if c == ":" and not in_string:
            parts.append("".join(current).strip())
            current = []
        else:
            current.append(c)
    parts.append("".join(current).strip())
    return [p for p in parts if p]


def program_text(lines):
    return "".join("%d %s\n" % (number, ": ".join(stmts)) for number, stmts in lines if stmts)


class OutOfTime(Exception):
    pass


def reduce_list(items, fails, deadline):
    """ddmin over a list: removes ever smaller runs of items as long as fails() holds."""
    parts = 2
    while len(items) >= 2:
        size = -(-len(items) // parts)
        for start in range(0, len(items), size):
            if time.monotonic() > deadline:
                raise OutOfTime
            candidate = items[:start] + items[start + size:]
            if fails(candidate):
                items = candidate
                parts = max(parts - 1, 2)
                break
        else:
            if parts >= len(items):
                break
            parts = min(len(items), parts * 2)
    return items


def reduce_program(text, fails, budget_seconds):
    """Returns the smallest program found for which fails(program text) holds."""
    deadline = time.monotonic() + budget_seconds
    lines = []
    for line in text.splitlines():
        number, _, rest = line.partition(" ")
        lines.append((int(number), split_statements(rest)))
    try:
        while True:
            before = program_text(lines)
            lines = reduce_list(lines, lambda ls: fails(program_text(ls)), deadline)
            for i in range(len(lines)):
                number, stmts = lines[i]

                def fails_with(candidate, i=i, number=number):
                    return fails(program_text(lines[:i] + [(number, candidate)] + lines[i + 1:]))

                lines[i] = (number, reduce_list(stmts, fails_with, deadline))
            if program_text(lines) == before:
                break
    except OutOfTime:
        pass
    return program_text(lines)
