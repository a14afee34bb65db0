"""Random programs for the differential fuzzer.

A program is a run of blocks.  A block starts by giving everything it reads a fixed value
(default types, variables, arrays, DEF FN definitions, the DATA pointer), then runs statements
of every kind.  Each block is run once straight through and then several times in a loop, and
every run ends with a marker line, so on a correct interpreter every run of a block prints the
same text, with decoded forms and without.

Errors are trapped by one handler that prints ERR and the error line relative to the first line
of the copy being run (Z9!), then RESUME NEXT: the straight copy and the loop copy of a block sit
at different line numbers but print the same.  P9% and Z9! belong to the drivers; no statement a
block generates touches them.  Loops always end: FOR runs over a few exact steps, WHILE and
IF-THEN loops count a variable that nothing else assigns, and every other jump goes forward.

Everything comes from one random.Random(seed): a seed always gives the same program.
"""

import random

from expressions import DBL, DEF_KEYWORD, INT, LETTERS, SNG, STR, Expressions, Fn, Var

# Line layout of one copy of a block, as offsets from its first line.
HEAD, INIT, MAIN, MAIN_END, DATA_LINE, SUBS, TAIL = 0, 1, 10, 70, 72, 75, 99
COPY_OFFSET = 100         # the loop copy of a block sits 100 lines after its straight copy
BLOCK_SPAN = 200
FIRST_BLOCK = 1000
HANDLER_LINE = 65000
MAX_LINE = 220            # characters of a program line, well inside what the loader takes
MAX_STATEMENT = 110
DRIVERS = ["gosub", "for", "goto", "while", "line"]


class BlockGen(Expressions):
    """One block: its init statements, main items, subroutines and DATA items.

    A quiet block keeps away from what raises errors (taking an error may drop the decoded
    forms, so a block that raises none keeps them from one run to the next); a noisy one
    raises them on purpose, through ERROR, the limits of each type, wrong types and bad
    arguments."""

    def __init__(self, rng, option_base, arrays, oneline, quiet):
        self.oneline = oneline
        self.erase = rng.random() < 0.25   # ERASE and DIM the arrays, not only refill them
        super().__init__(rng, option_base, arrays, quiet, vars_per_type=2 if oneline else 3)
        self.subs = []         # subroutines, each a list of lines
        self.sub_floor = 0     # statements call only subroutines from this one on
        self.data_items = []
        self.items_unread = 0
        self.top_level = False     # statements that run at most once in a run of the block
        self.loop_depth = 0
        self.no_loops = False

    # ----- statements

    def target(self):
        """Something to assign to, as (text, type)."""
        r = self.rng
        if self.arrays and r.random() < 0.25:
            a = r.choice(self.arrays)
            return self.array_ref(a.suffix, 1), a.suffix
        var = r.choice(self.vars)
        return var.text(), self.resolve(var)

    def assignment(self):
        r = self.rng
        text, type_ = self.target()
        roll = r.random()
        if roll < 0.2:
            value = self.str_literal() if type_ == STR else self.number(type_ == INT)
        elif roll < 0.22 and not self.quiet:
            value = self.expr_of(r.choice([STR, SNG]))      # now and then the wrong kind
        else:
            value = self.expr_of(type_)
        return ("LET " if r.random() < 0.1 else "") + text + r.choice(["=", " = "]) + value

    def print_statement(self):
        r = self.rng
        roll = r.random()
        if roll < 0.08:
            return "PRINT USING " + r.choice(['"##.##"', '"+###"', '"**#.#"', '"#.##^^^^"',
                                              '"$$##"', '"###-"']) + ";" + self.num_expr()
        if roll < 0.15:
            return "WRITE " + ",".join(self.expr_of(r.choice([STR, SNG]))
                                       for _ in range(r.randint(1, 3)))
        items = []
        for _ in range(r.randint(1, 4)):
            kind = r.random()
            if kind < 0.6:
                items.append(self.num_expr())
            elif kind < 0.9:
                items.append(self.str_expr())
            else:
                items.append(r.choice(["TAB(", "SPC("]) + self.small_arg(1, 0, 30) + ")")
            items.append(r.choice([";", ";", ";", ","]))
        if r.random() < 0.6:
            items.pop()
        return r.choice(["PRINT ", "? "]) + "".join(items)

    def swap(self):
        r = self.rng
        type_ = r.choice([INT, SNG, DBL, STR])
        refs = [v.text() for v in self.vars_of(type_)]
        if self.arrays_of(type_):
            refs += [self.array_ref(type_, 1), self.array_ref(type_, 1)]
        if len(refs) < 2:
            return self.assignment()
        return "SWAP " + ",".join(r.sample(refs, 2))

    def mid_statement(self):
        length = "," + self.small_arg(1) if self.rng.random() < 0.5 else ""
        return "MID$(%s,%s%s)=%s" % (self.str_var_ref(), self.small_arg(1, 1, 2), length,
                                     self.str_expr(1))

    def read(self):
        # The block's start points the DATA pointer at the block's own DATA line, and READs
        # run at most once a run and never take more items than the line has: a READ that ran
        # on would read the next copy's DATA in one run and another block's in the next.
        count = self.rng.randint(1, min(2, self.items_unread))
        self.items_unread -= count
        return "READ " + ",".join(self.target()[0] for _ in range(count))

    def gosub(self):
        r = self.rng
        targets = ["{S%d}" % i for i in range(self.sub_floor, len(self.subs))]
        if r.random() < 0.5:
            return "GOSUB " + r.choice(targets)
        selector = self.small_arg(1, 0, len(targets) + 1) if r.random() < 0.7 or self.quiet \
            else self.num_expr(1, True)
        return "ON " + selector + " GOSUB " + ",".join(
            r.choice(targets) for _ in range(r.randint(1, 3)))

    def simple_statement(self):
        """One statement that leaves the line only by GOSUB, and no IF."""
        r = self.rng
        roll = r.random()
        if roll < 0.38:
            return self.assignment()
        if roll < 0.62:
            return self.print_statement()
        if roll < 0.66:
            return self.swap()
        if roll < 0.69 and not self.quiet:
            return self.mid_statement()
        if roll < 0.71 and not self.quiet:
            return "ERROR " + r.choice(["200", "5", "13", "2+3", "255"])
        if roll < 0.77 and self.sub_floor < len(self.subs):
            return self.gosub()
        if roll < 0.8 and self.items_unread and self.loop_depth == 0 and self.top_level:
            return self.read()
        if roll < 0.9 and self.loop_depth < 2 and not self.no_loops:
            return self.oneline_loop()
        return self.assignment()

    def statement(self):
        """A simple statement of reasonable length."""
        for _ in range(6):
            text = self.simple_statement()
            if len(text) <= MAX_STATEMENT:
                return text
        return "PRINT " + self.number()

    def statements(self, count):
        return [self.statement() for _ in range(count)]

    def if_statement(self, jumps):
        """IF ... THEN/ELSE with statements, or with lines to go to where jumps are given."""
        r = self.rng
        self.no_loops = True     # a loop before ELSE would end in 'NEXT ELSE' or 'WEND ELSE'

        def branch():
            if jumps and r.random() < 0.5:
                return r.choice(jumps)
            return ": ".join(self.statements(r.randint(1, 2)))

        try:
            cond = self.condition()
            if jumps and r.random() < 0.2:
                text = "IF " + cond + " GOTO " + r.choice(jumps)
            else:
                text = "IF " + cond + r.choice([" THEN ", ", THEN "]) + branch()
            if r.random() < 0.5:
                text += " ELSE " + branch()
            return text
        finally:
            self.no_loops = False

    def line_of_statements(self, jumps, open_end=True):
        """Statements for one line; with open_end nothing follows them on the line, so the
        last one may be an IF or a REM."""
        r = self.rng
        stmts = self.statements(r.randint(1, 3))
        if open_end and r.random() < 0.3:
            for _ in range(4):
                text = self.if_statement(jumps)
                if len(text) <= MAX_STATEMENT * 2:
                    stmts.append(text)
                    break
        elif open_end and r.random() < 0.03:
            stmts.append("REM " + r.choice(["X", "A:B", '"Q"']))
        while len(stmts) > 1 and len(": ".join(stmts)) > MAX_LINE:
            stmts.pop(0)
        return ": ".join(stmts)

    # ----- loops

    def atom(self, text):
        return text if text.startswith("(") or not any(c in text for c in " +-*\\/") \
            else "(" + text + ")"

    def exact(self, v):
        """An operand whose value is exactly the whole number v: a constant, or arithmetic on
        constants and fixed variables, in parentheses wherever it could bind to a neighbour."""
        r = self.rng
        roll = r.random()
        if roll < 0.55 or abs(v) > 30000:
            literal = self.int_literal(v)
            return literal if v >= 0 else "(" + literal + ")"
        if roll < 0.75 and self.fixed:
            var, value = r.choice(self.fixed)
            return "(%s%+d)" % (var.text(), v - value)
        return r.choice(["(-%s)" % self.atom(self.int_literal(-v)),
                         "(NOT %s)" % self.atom(self.int_literal(-v - 1)),
                         "(%d+2)" % (v - 2), "CINT(%d.4)" % v if v >= 0 else "(%d)" % v,
                         "(%d*1)" % v, "((%d)\\2)" % (2 * v)])

    def fraction(self, v):
        if v == int(v):
            return self.exact(int(v))
        text = self.rng.choice(["%r" % v, "%dE-2" % round(v * 100), "(%d/4)" % round(v * 4),
                                ("%r" % v).replace("0.", ".")])
        return "(" + text + ")" if text.startswith("-") else text

    def for_header(self, var):
        """A FOR statement whose loop runs a few times or none, never forever."""
        r = self.rng
        is_int = self.resolve(var) == INT
        roll = r.random()
        if roll < 0.1 and is_int and not self.quiet:   # NEXT overflows at the end
            start, limit, step = r.choice([(32765, 32767, 1), (32760, 32767, 3),
                                           (-32766, -32768, -1), (-32760, -32768, -4)])
        elif roll < 0.2:
            start, limit, step = [r.randint(-2, 3)] * 2 + [0]   # STEP 0 at the limit: no run
        elif roll < 0.45 and not is_int:
            start = r.choice([0, 1, -1, 0.5])
            step = r.choice([0.5, 0.25, -0.5, 1.5, -0.25])
            limit = start + step * r.randint(-1, 4)
            return "FOR %s=%s TO %s STEP %s" % (var.text(), self.fraction(start),
                                               self.fraction(limit), self.fraction(step))
        else:
            start = r.randint(-3, 4)
            step = r.choice([1, 1, 1, 2, -1, -2, 3])
            limit = start + step * r.randint(-1, 3)
        text = "FOR %s=%s TO %s" % (var.text(), self.exact(start), self.exact(limit))
        if step != 1 or r.random() < 0.3:
            text += " STEP " + self.exact(step)
        return text

    def new_loop_var(self, for_loop):
        var = self.new_var(self.rng.choice([INT, SNG]) if for_loop else INT)
        self.loop_vars.append(var)
        return var

    def while_condition(self, var):
        r = self.rng
        v, n = var.text(), self.exact(r.randint(0, 3))
        return r.choice(["%s<%s" % (v, n), "%s>%s" % (n, v), "NOT %s>=%s" % (v, n),
                         "%s-%s" % (v, n), "%s<>%s" % (v, n)])

    def oneline_loop(self):
        r = self.rng
        self.loop_depth += 1
        try:
            if r.random() < 0.65:
                var = self.new_loop_var(True)
                if self.loop_depth < 2 and r.random() < 0.3:
                    inner = self.new_loop_var(True)
                    body = self.statements(r.randint(1, 2))
                    return ": ".join([self.for_header(var), self.for_header(inner)] + body +
                                     ["NEXT %s,%s" % (inner.text(), var.text())])
                body = self.statements(r.randint(1, 2))
                return ": ".join([self.for_header(var)] + body + ["NEXT " + var.text()])
            var = self.new_loop_var(False)
            body = self.statements(r.randint(1, 2))
            return ": ".join([var.text() + "=0", "WHILE " + self.while_condition(var)] + body +
                             ["%s=%s+1" % (var.text(), var.text()), "WEND"])
        finally:
            self.loop_depth -= 1

    def multiline_loop(self):
        """FOR, WHILE or an IF-THEN-back counter loop over several lines."""
        r = self.rng
        self.loop_depth += 1
        self.top_level = False
        try:
            kind = r.random()
            var = self.new_loop_var(kind < 0.5)
            body = [self.line_of_statements([]) for _ in range(r.randint(1, 3))]
            v = var.text()
            if kind < 0.5:
                return [self.for_header(var)] + body + ["NEXT " + v]
            if kind < 0.75:
                return ["%s=0: WHILE %s" % (v, self.while_condition(var))] + body + \
                    ["%s=%s+1: WEND" % (v, v)]
            return [v + "=0"] + body + \
                ["%s=%s+1: IF %s<%s THEN {BODY}" % (v, v, v, self.exact(r.randint(1, 3)))]
        finally:
            self.loop_depth -= 1
            self.top_level = True

    # ----- the block

    def def_change(self):
        """DEFINT/DEFSNG/DEFDBL/DEFSTR of a letter that only unsuffixed simple variables use;
        the block's start sets those variables under every type their letter takes."""
        r = self.rng
        others = {a.base[0] for a in self.arrays} | {v.base[0] for v in self.loop_vars} | \
            {v.base[0] for v, _ in self.fixed} | {f.name[0] for f in self.fns} | \
            {p.base[0] for f in self.fns for p in f.params} | \
            {v.base[0] for v in self.vars if v.suffix}
        candidates = [v for v in self.vars if not v.suffix]
        if self.quiet:      # a string variable turned numeric or the other way round
            candidates = [v for v in candidates if self.resolve(v) != STR]
        letters = sorted({v.base[0] for v in candidates} - others)
        if not letters:
            return self.line_of_statements([])
        letter = r.choice(letters)
        type_ = r.choice([INT, SNG, DBL] if self.quiet else [INT, SNG, DBL, STR])
        self.deftable[letter] = type_
        self.letter_types[letter].add(type_)
        return DEF_KEYWORD[type_] + " " + letter

    def top_items(self):
        """The main part: items of one or more lines; '{Ln}' stands for item n's first line."""
        r = self.rng
        count = r.randint(3, 9)
        items = []
        for index in range(count):
            later = ["{L%d}" % i for i in range(index + 1, count)] + ["{LEND}"]
            roll = r.random()
            if roll < 0.12:
                items.append([r.choice(["GOTO ", "GOTO ", "IF 1 THEN "]) + r.choice(later)])
            elif roll < 0.2:
                selector = self.small_arg(0, 0, 4) if r.random() < 0.7 or self.quiet \
                    else self.num_expr(1, True)
                items.append(["ON %s GOTO %s" % (selector, ",".join(
                    r.choice(later) for _ in range(r.randint(1, 3))))])
            elif roll < 0.32:
                items.append(self.multiline_loop())
            elif roll < 0.35:
                items.append([self.def_change()])
            else:
                items.append([self.line_of_statements(later)])
        return items

    def make_fns(self):
        r = self.rng
        for _ in range(r.choice([0, 1, 1, 2])):
            name = r.choice(LETTERS) + r.choice(["", "", "1", "2"])
            if any(f.name == name for f in self.fns):
                continue
            suffix = r.choice(["", "", INT, SNG, DBL, STR])
            params = r.sample(self.vars, r.randint(0, 2))
            self.in_fn_body = True
            body = self.expr_of(suffix or self.deftable[name[0]], 1)
            self.in_fn_body = False
            self.fns.append(Fn(name, suffix, params, body))

    def make_subs(self):
        r = self.rng
        self.subs = [None] * (r.choice([0, 1]) if self.oneline else r.choice([0, 1, 2, 3]))
        for i in reversed(range(len(self.subs))):
            self.sub_floor = i + 1
            lines = [self.line_of_statements([]) for _ in range(r.randint(1, 2))]
            lines[-1] = self.line_of_statements([], open_end=False)
            self.subs[i] = lines[:-1] + [lines[-1] + ": RETURN"]
        self.sub_floor = 0

    def make_data(self):
        r = self.rng
        if not self.oneline and not self.quiet and r.random() < 0.3:
            self.data_items = [r.choice(["1.5", "-3", "ABC", "40000", "1E3", "&H1F", "7",
                                         '"X,Y"', "-32768", "1D2", " 2 ", ".5"])
                               for _ in range(r.randint(1, 4))]
            self.items_unread = len(self.data_items)

    def init_value(self, type_):
        r = self.rng
        if type_ == STR:
            return self.str_literal()
        if type_ == INT:
            if r.random() < 0.15 and not self.quiet:
                return r.choice(["32767", "-32768", "-1", "0", "1", "-32767", "255"])
            return str(r.randint(-100, 100))
        if r.random() < 0.12 and not self.quiet:
            return r.choice(["1E38", "-1.7E38", "1E-38", "32767", "-32768", "0", "65535"])
        if type_ == DBL and r.random() < 0.5:
            return "%.12f" % r.uniform(-1000, 1000)
        return r.choice([str(r.randint(-100, 100)), "%.2f" % r.uniform(-50, 50),
                         "%.3E" % r.uniform(-2e4, 2e4)])

    def init_statements(self):
        """Everything the block reads, given the same value at the start of every run."""
        r = self.rng
        stmts = list(self.def_statements)
        if self.arrays and self.erase:
            names = [self.array_name(a) for a in self.arrays]
            stmts.append("ERASE " + ",".join(names))
            stmts.append("DIM " + ",".join(
                "%s(%s)" % (n, ",".join(str(d) for d in a.dims))
                for n, a in zip(names, self.arrays)))
        stmts += [self.array_fill(a) for a in self.arrays]
        for var in self.vars + self.loop_vars:
            initial = var.suffix or self.initial_deftable[var.base[0]]
            for type_ in sorted(self.letter_types[var.base[0]] if not var.suffix else {initial}):
                name = var.text() if type_ == initial and r.random() < 0.7 else var.typed(type_)
                stmts.append(name + "=" + self.init_value(type_))
        stmts += ["%s=%d" % (var.text(), value) for var, value in self.fixed]
        if self.data_items:
            stmts.append("RESTORE {DATA}")
        for fn in self.fns:
            params = "(" + ",".join(p.text() for p in fn.params) + ")" if fn.params else ""
            stmts.append("DEF FN" + fn.name + fn.suffix + params + "=" + fn.body)
        return stmts

    def array_fill(self, a):
        """A loop giving every element of an array its value; Z8% and Z7% are the block
        start's own."""
        r = self.rng
        lo, name = self.lowest_index, self.array_name(a)
        if a.suffix == STR:
            value = r.choice(['CHR$(65+Z8%)', 'STR$(Z8%)', '""', '"Q"+CHR$(48+Z8%)'])
        else:
            value = r.choice(["Z8%*3-1", "Z8%/4", "0", "-Z8%", "Z8%*1.5#", "1E3*Z8%"])
        if len(a.dims) == 1:
            return "FOR Z8%%=%d TO %d: %s(Z8%%)=%s: NEXT Z8%%" % (lo, a.dims[0], name, value)
        if a.suffix != STR:
            value = r.choice([value, "Z8%-Z7%*2", "Z7%"])
        return "FOR Z8%%=%d TO %d: FOR Z7%%=%d TO %d: %s(Z8%%,Z7%%)=%s: NEXT Z7%%,Z8%%" % (
            lo, a.dims[0], lo, a.dims[1], name, value)

    def generate(self):
        """Returns (init statements, main items, subroutines, DATA items)."""
        self.make_fns()
        self.make_data()
        self.make_subs()
        if self.oneline:
            items = [[self.line_of_statements([])]]
        else:
            self.top_level = True
            items = self.top_items()
        return self.init_statements(), items, self.subs, self.data_items


def pack(stmts):
    """Statements on as few lines of at most MAX_LINE characters as they fit."""
    lines = []
    for s in stmts:
        if lines and len(lines[-1]) + 2 + len(s) <= MAX_LINE:
            lines[-1] += ": " + s
        else:
            lines.append(s)
    return lines


class Program:
    """A generated program: its lines and, for each block's marker, how many runs print it."""

    def __init__(self, seed):
        self.seed = seed
        self.rng = random.Random(seed)
        self.runs = {}
        self.lines = []
        self.build()

    def text(self):
        return "".join("%d %s\n" % line for line in self.lines)

    def build(self):
        r = self.rng
        option_base = r.choice([0, 0, 1])
        arrays = self.choose_arrays()
        self.lines.append((10, "CLEAR ,,4000"))     # room for nesting, wherever a block runs
        if option_base or r.random() < 0.2:
            self.lines.append((20, "OPTION BASE %d" % option_base))
        if arrays:
            self.lines.append((30, "DIM " + ",".join(
                "%s(%s)" % (a.text(), ",".join(str(d) for d in a.dims)) for a in arrays)))
        self.lines.append((40, "ON ERROR GOTO %d" % HANDLER_LINE))
        blocks = r.randint(1, 4)
        for k in range(blocks):
            driver = r.choice(DRIVERS)
            used = [a for a in arrays if r.random() < 0.6]
            parts = BlockGen(r, option_base, used, oneline=(driver == "line"),
                             quiet=r.random() < 0.5).generate()
            if driver == "line" and len(": ".join(parts[0] + parts[1][0])) > MAX_LINE:
                driver = "for"
            self.emit_block(k, FIRST_BLOCK + BLOCK_SPAN * k, driver, r.randint(3, 4), parts)
        self.lines.append((FIRST_BLOCK + BLOCK_SPAN * blocks, 'PRINT "=END=": SYSTEM'))
        self.lines.append((HANDLER_LINE, 'PRINT "[E";ERR;ERL-Z9!;"]": RESUME NEXT'))
        self.lines.sort()

    def choose_arrays(self):
        r = self.rng
        arrays = []
        for letter in r.sample(LETTERS, r.randint(0, 3)):
            dims = [r.randint(2, 6)] if r.random() < 0.6 else [r.randint(2, 4), r.randint(2, 4)]
            arrays.append(Var(letter + r.choice(["", "", "0", "7"]),
                              r.choice([INT, SNG, DBL, STR]), dims))
        return arrays

    def emit_block(self, k, base, driver, passes, parts):
        marker = "=%d=" % k
        mark = 'PRINT: PRINT "%s"' % marker
        self.runs[marker] = passes + 1
        copy = base + COPY_OFFSET
        if driver == "gosub":
            # One copy, called once and then from a loop.
            self.lines.append((base, "Z9!=%d: GOSUB %d: %s: FOR P9%%=1 TO %d: GOSUB %d: %s: "
                               "NEXT P9%%: GOTO %d" % (copy, copy + INIT, mark, passes,
                                                      copy + INIT, mark, base + BLOCK_SPAN)))
            self.emit_copy(copy, parts, "RETURN", None)
            return
        oneline = driver == "line"
        self.lines.append((base + HEAD, "Z9!=%d" % base))
        self.emit_copy(base, parts, "GOTO %d" % (base + TAIL), mark, oneline=oneline)
        if oneline:
            # The loop's FOR on the line of the block's statements.
            self.lines.append((copy + HEAD, "Z9!=%d" % copy))
            self.emit_copy(copy, parts, "GOTO %d" % (copy + TAIL), mark + ": NEXT P9%",
                           oneline=True, head="FOR P9%%=1 TO %d: " % passes)
            return
        head, tail = {
            "for": ("Z9!=%d: FOR P9%%=1 TO %d" % (copy, passes), mark + ": NEXT P9%"),
            "goto": ("Z9!=%d: P9%%=0" % copy,
                     mark + ": P9%%=P9%%+1: IF P9%%<%d THEN %d" % (passes, copy + INIT)),
            "while": ("Z9!=%d: P9%%=0: WHILE P9%%<%d: P9%%=P9%%+1" % (copy, passes),
                      mark + ": WEND"),
        }[driver]
        self.lines.append((copy + HEAD, head))
        self.emit_copy(copy, parts, "GOTO %d" % (copy + TAIL), tail)

    def emit_copy(self, base, parts, main_end, tail, oneline=False, head=""):
        """One copy of a block at base: every line at the same offset in every copy."""
        init, items, subs, data = parts
        labels = {"{LEND}": base + MAIN_END, "{DATA}": base + DATA_LINE}
        labels.update(("{S%d}" % i, base + SUBS + 5 * i) for i in range(len(subs)))
        lines = []
        if oneline:
            lines.append((base + INIT, head + ": ".join(init + [items[0][0]])))
        else:
            init_lines = pack(init)
            assert len(init_lines) <= MAIN - INIT, "init too long"
            lines += [(base + INIT + i, text) for i, text in enumerate(init_lines)]
            number = base + MAIN
            for index, item in enumerate(items):
                labels["{L%d}" % index] = number
                body = number + 1
                for text in item:
                    lines.append((number, text.replace("{BODY}", str(body))))
                    number += 1
            assert number <= base + MAIN_END, "main too long"
        lines.append((base + MAIN_END, main_end))
        if data:
            lines.append((base + DATA_LINE, "DATA " + ",".join(data)))
        for i, sub in enumerate(subs):
            lines += [(base + SUBS + 5 * i + j, text) for j, text in enumerate(sub)]
        if tail:
            lines.append((base + TAIL, tail))
        for number, text in lines:
            for label, value in labels.items():
                text = text.replace(label, str(value))
            assert len(text) <= 250, "line %d too long" % number
            self.lines.append((number, text))
