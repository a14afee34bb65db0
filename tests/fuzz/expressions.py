"""Names, types, constants and expressions of the generated programs.

An Expressions object holds what one block of a program names: its default types, its
variables (some fixed at the block's start and never assigned, some counted by loops only),
its arrays and DEF FN functions.  Its expressions are nearly always of the right kind for
where they stand; the values are left to the program.
"""

INT, SNG, DBL, STR = "%", "!", "#", "$"
NUMERIC = (INT, SNG, DBL)
DEF_KEYWORD = {INT: "DEFINT", SNG: "DEFSNG", DBL: "DEFDBL", STR: "DEFSTR"}
LETTERS = "ABCDEFGHJKLMNOQRSTUVWXY"   # first letters of generated names: never P, Z or I
PAIR_NAMES = ["AB", "CD", "XY", "QR", "KL", "MN", "UV", "BX", "GH", "WY"]  # begin no keyword
RELATIONS = ["<", ">", "=", "<>", "<=", ">=", "><", "=<", "=>", " < ", " = ", "< >"]

# Constants by stored form, besides digits, bytes and two-byte integers.
CONSTANTS = {
    "limit": ["32767", "-32768", "-32767", "255", "256", "-1", "0"],
    "single": ["1.5", ".25", "3.14159", "1E3", "2.5E-3", "1e2", ".1", "-0.5", "6.25E-2",
               "0.001", "1.5!", "7!", "2.5e+1", "12!"],
    "double": ["3.141592653589793", "1D2", "1.5D-3", "1#", "2.5#", "0.1#", ".1D0", "7#",
               "1.000000001", "3#", "1000#"],
    "radix": ["&H7FFF", "&HFFFF", "&H8000", "&H10", "&hff", "&O777", "&17", "&O177777", "&H0",
              "&O0", "&H1F", "&O100000", "5%", "0%", "300%", "-7%", "32767%", "10%"],
    "wide": ["32768", "65535", "65536", "40000", "123456.7", "1234567", "9999999", "1.7E38",
             "1E-38", "1E38", "2.9E-39", "1E+5", "12345678", "123456789012", "1D38", "1.5D+10",
             "2.5D-20", "9.99999999D37", "1d5"],
}
# How often each form comes, for any constant and for one an integer should hold, in noisy
# and in quiet blocks.
CONSTANT_WEIGHTS = {
    "any": {"digit": 30, "byte": 15, "word": 5, "limit": 8, "single": 11, "double": 8,
            "radix": 8, "wide": 15},
    "small": {"digit": 35, "byte": 18, "word": 6, "limit": 9, "single": 13, "double": 9,
              "radix": 10},
    "quiet any": {"digit": 30, "byte": 15, "word": 5, "limit": 5, "single": 15, "double": 10,
                  "radix": 8, "wide": 4},
    "quiet small": {"digit": 45, "byte": 25, "word": 10, "single": 20},
}

class Var:
    """A variable or array as the program names it: base name and suffix ('' for none)."""

    def __init__(self, base, suffix, dims=None):
        self.base, self.suffix, self.dims = base, suffix, dims

    def text(self):
        return self.base + self.suffix

    def typed(self, type_):
        return self.base + type_


class Fn:
    """A DEF FN function: name after FN, suffix, parameters (Vars) and body text."""

    def __init__(self, name, suffix, params, body):
        self.name, self.suffix, self.params, self.body = name, suffix, params, body


class Expressions:
    """The names of one block and the expressions over them.

    In a quiet block (see generate.BlockGen) expressions keep away from errors: no
    constants at the limits where an integer is wanted, no negative base to a fraction,
    no empty string to ASC or STRING$, and so on."""

    def __init__(self, rng, option_base, arrays, quiet, vars_per_type):
        self.rng = rng
        self.lowest_index = option_base
        self.quiet = quiet
        self.deftable = self.choose_deftable()
        self.initial_deftable = dict(self.deftable)
        self.letter_types = {c: {t} for c, t in self.deftable.items()}
        self.arrays = arrays
        self.plain_arrays = {a.base for a in arrays
                             if self.deftable[a.base[0]] == a.suffix and rng.random() < 0.6}
        self.taken = {a.base for a in arrays}
        self.fixed = []        # (var, value): set at the block's start and never assigned
        self.vars = []         # the variables statements assign and read
        self.loop_vars = []    # FOR variables and counters: assigned only by their own loops
        self.fns = []
        self.in_fn_body = False
        self.choose_vars(vars_per_type)

    # ----- names and types

    def choose_deftable(self):
        r = self.rng
        table = {c: SNG for c in "ABCDEFGHIJKLMNOPQRSTUVWXYZ"}
        self.def_statements = ["DEFSNG A-Z"]
        for type_ in (INT, DBL, STR):
            if r.random() < 0.7:
                first = r.randrange(26)
                letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"[first:first + 1 + r.randrange(4)]
                span = letters if len(letters) == 1 else letters[0] + "-" + letters[-1]
                self.def_statements.append(DEF_KEYWORD[type_] + " " + span)
                for c in letters:
                    table[c] = type_
        return table

    def resolve(self, var):
        return var.suffix if var.suffix else self.deftable[var.base[0]]

    def new_base(self):
        r = self.rng
        while True:
            roll = r.random()
            if roll < 0.45:
                name = r.choice(LETTERS)
            elif roll < 0.85:
                name = r.choice(LETTERS) + r.choice("012345678")
            else:
                name = r.choice(PAIR_NAMES)
            if name not in self.taken:
                self.taken.add(name)
                return name

    def new_var(self, type_):
        base = self.new_base()
        if self.deftable[base[0]] == type_ and self.rng.random() < 0.6:
            return Var(base, "")
        return Var(base, type_)

    def choose_vars(self, per_type):
        r = self.rng
        for type_ in (INT, SNG, DBL, STR):
            for _ in range(r.randint(1, per_type)):
                self.vars.append(self.new_var(type_))
        for _ in range(r.randint(1, 2)):
            self.fixed.append((self.new_var(INT), r.randint(0, 4)))

    def resolve_fn(self, fn):
        return fn.suffix if fn.suffix else self.deftable[fn.name[0]]

    def vars_of(self, type_):
        return [v for v in self.vars if self.resolve(v) == type_]

    def arrays_of(self, type_):
        return [a for a in self.arrays if a.suffix == type_]

    def array_name(self, a):
        return a.base if a.base in self.plain_arrays else a.text()

    # ----- constants

    def int_literal(self, v):
        """A constant whose value is exactly the whole number v, in one of its written forms."""
        if v < 0:
            return "-" + self.int_literal(-v)
        forms = [str(v), str(v), str(v) + "%", str(v) + "!", str(v) + "#", str(v) + "E0",
                 str(v * 10) + "E-1", str(v) + ".0", str(v) + "D0"]
        if v < 32768:
            forms += ["&H%X" % v, "&O%o" % v]
        if 0 < v < 8:
            forms.append("&%o" % v)
        return self.rng.choice(forms)

    def number(self, small=False):
        """A numeric constant of any stored form; a small one an integer holds, nearly always."""
        r = self.rng
        weights = CONSTANT_WEIGHTS[("quiet " if self.quiet else "") + ("small" if small else "any")]
        kind = r.choices(list(weights), list(weights.values()))[0]
        if kind == "digit":
            return str(r.randint(0, 9))
        if kind == "byte":
            return str(r.randint(10, 255))
        if kind == "word":
            return str(r.randint(256, 3000 if small else 32767))
        return r.choice(CONSTANTS[kind])

    def str_literal(self):
        r = self.rng
        return '"' + "".join(r.choice("ABCXYZabc019 -.ЖЯж") for _ in range(r.randint(0, 6))) + '"'

    # ----- expressions

    def num_expr(self, depth=0, small=None):
        """Operands joined by binary operators and relations.  A small expression keeps its
        value within what an integer holds, mostly, and may use every operator; the others use
        the arithmetic ones and relations, and reach the rest through parentheses."""
        r = self.rng
        if small is None:
            small = r.random() < 0.5
        parts = [self.num_term(depth, small)]
        for _ in range(r.choice([0, 0, 1, 1, 1, 2] if depth < 2 else [0, 0, 1])):
            roll = r.random()
            if roll < 0.6:
                ops = ["+", "-", "+", "-", "*", "\\"] if small else ["+", "-", "*", "/", "^"]
                op = r.choice(["", " "]) + r.choice(ops) + r.choice(["", " "])
                if op.strip() == "^" and self.quiet:    # no negative base to a fraction
                    parts.append(op + r.choice(["2", "3", "-1", "0", "2%", "1#"]))
                    continue
                parts.append(op)
            elif roll < 0.75 and small:
                parts.append(r.choice([" MOD ", " AND ", " OR ", " XOR ", " EQV ", " IMP "]))
            else:
                parts.append(r.choice(RELATIONS))
            parts.append(self.num_term(depth, small))
        return "".join(parts)

    def num_term(self, depth, small):
        r = self.rng
        roll = r.random()
        prefix = ""
        if roll < 0.12:
            prefix = "-"
        elif roll < 0.15:
            prefix = "+"
        elif roll < 0.19:
            prefix = "NOT "
        elif roll < 0.21:
            prefix = r.choice(["- -", "-NOT ", "NOT -", "+-", "NOT NOT ", "-+"])
        return prefix + self.num_operand(depth, small)

    def num_operand(self, depth, small):
        r = self.rng
        roll = r.random() * (0.55 if depth >= 3 else 1)
        if roll < 0.28:
            return self.number(small)
        if roll < 0.52:
            return self.num_var_ref()
        if roll < 0.62:
            return self.array_ref(r.choice(NUMERIC), depth)
        if roll < 0.78:
            return self.num_function(depth, small)
        numeric_fns = [f for f in self.fns if self.resolve_fn(f) != STR]
        if roll < 0.84 and numeric_fns and not self.in_fn_body:
            return self.fn_call(r.choice(numeric_fns), depth)
        if roll < 0.94:
            return "(" + self.num_expr(depth + 1) + ")"
        return "(" + self.str_expr(depth + 1) + r.choice(RELATIONS) + self.str_expr(depth + 1) + ")"

    def num_var_ref(self):
        r = self.rng
        roll = r.random()
        if roll < 0.15 and self.fixed:
            return r.choice(self.fixed)[0].text()
        if roll < 0.3 and self.loop_vars:
            return r.choice(self.loop_vars).text()
        var = r.choice([v for v in self.vars if self.resolve(v) != STR] or self.vars)
        if not var.suffix and r.random() < 0.2:
            return var.typed(self.resolve(var))   # the same variable, its suffix written out
        return var.text()

    def str_var_ref(self):
        return self.rng.choice(self.vars_of(STR) or self.vars).text()

    def subscript(self, size, depth):
        """A subscript nearly always in range: a constant, a variable or an expression."""
        r = self.rng
        lo = self.lowest_index
        roll = r.random()
        if roll < 0.4:
            return self.int_literal(r.randint(lo, size))
        if roll < 0.55 and self.fixed:
            var, value = r.choice(self.fixed)
            return var.text() if lo <= value <= size else "%s MOD %d+%d" % (var.text(), size, lo)
        if roll < 0.7 and self.loop_vars:
            return "ABS(%s) MOD %d+%d" % (r.choice(self.loop_vars).text(), size, lo)
        if roll < 0.92 or depth >= 2 or self.quiet:
            x = r.randint(lo + 1, size)
            return r.choice(["%d-1" % x, "(%d)\\2" % x, "%d MOD %d+%d" % (x, size, lo),
                             "1+%d\\2" % x])
        return self.num_expr(depth + 1, True)     # anything at all: error 9 now and then

    def array_ref(self, type_, depth):
        choices = self.arrays_of(type_) or [a for a in self.arrays
                                            if (a.suffix == STR) == (type_ == STR)]
        if not choices:
            return self.str_var_ref() if type_ == STR else self.num_var_ref()
        a = self.rng.choice(choices)
        return self.array_name(a) + "(" + ",".join(self.subscript(n, depth) for n in a.dims) + ")"

    def small_arg(self, depth, lo=0, hi=8):
        """A byte argument, nearly always inside lo..hi and never below lo: a character code
        below 32 would move the cursor in ways that depend on where it stands."""
        r = self.rng
        roll = r.random()
        if roll < 0.6:
            return self.int_literal(r.randint(lo, hi))
        if roll < 0.75 and self.fixed:
            return r.choice(self.fixed)[0].text() + "+" + str(lo)
        if roll < 0.85 and self.loop_vars:
            return "ABS(%s) MOD %d+%d" % (r.choice(self.loop_vars).text(), hi - lo + 1, lo)
        if roll < 0.97 or self.quiet:
            return "LEN(" + self.str_expr(depth + 1) + ")+" + str(lo)
        if lo > 0:
            return "%d+ABS(%s)" % (lo, self.num_expr(depth + 1, True))
        return self.num_expr(depth + 1, True)

    def num_function(self, depth, small=False):
        r = self.rng
        names = ["ABS", "SGN", "INT", "FIX", "CINT", "CSNG", "CDBL", "SQR", "SIN", "COS", "ATN",
                 "ABS", "INT", "CINT", "LEN", "ASC", "VAL", "INSTR", "LOG"]
        name = r.choice(names if small else names + ["TAN", "EXP", "EXP"])
        if name == "LEN":
            return "LEN(" + self.str_expr(depth + 1) + ")"
        if name == "ASC":
            return "ASC(" + self.str_expr(depth + 1) + ('+"A")' if self.quiet else ")")
        if name == "VAL":
            arg = r.choice(["STR$(" + self.num_expr(depth + 1, small) + ")",
                            self.str_expr(depth + 1),
                            r.choice(['"12"', '" -3.5"', '"1E3"', '"&H1F"', '"1D2"', '"7%"',
                                      '"  12AB"', '""', '"-32768"', '"32768"'])])
            return "VAL(" + arg + ")"
        if name == "INSTR":
            start = self.small_arg(depth, 1, 5) + "," if r.random() < 0.4 else ""
            return "INSTR(%s%s,%s)" % (start, self.str_expr(depth + 1), self.str_expr(depth + 1))
        if name in ("SQR", "LOG") and (r.random() < 0.8 or self.quiet):
            return name + "(ABS(" + self.num_expr(depth + 1) + ")+1)"
        if name == "EXP" and (r.random() < 0.7 or self.quiet):
            return "EXP(" + self.num_expr(depth + 1, True) + " MOD 20)"
        if name in ("CINT", "SIN", "COS", "ATN"):
            return name + "(" + self.num_expr(depth + 1, True) + ")"
        return name + "(" + self.num_expr(depth + 1, small) + ")"

    def fn_call(self, fn, depth):
        args = [self.expr_of(self.resolve(p), depth + 1) for p in fn.params]
        return "FN" + fn.name + fn.suffix + ("(" + ",".join(args) + ")" if args else "")

    def str_expr(self, depth=0):
        r = self.rng
        terms = [self.str_term(depth)]
        for _ in range(r.choice([0, 0, 1, 1, 2]) if depth < 2 else 0):
            terms.append(self.str_term(depth))
        return "+".join(terms)

    def str_term(self, depth):
        r = self.rng
        roll = r.random() * (0.5 if depth >= 3 else 1)
        if roll < 0.25:
            return self.str_literal()
        if roll < 0.5:
            return self.str_var_ref()
        if roll < 0.58:
            return self.array_ref(STR, depth)
        if roll < 0.64 and not self.in_fn_body:
            string_fns = [f for f in self.fns if self.resolve_fn(f) == STR]
            if string_fns:
                return self.fn_call(r.choice(string_fns), depth)
        if roll < 0.9:
            return self.str_function(depth)
        return "(" + self.str_expr(depth + 1) + ")"

    def str_function(self, depth):
        r = self.rng
        name = r.choice(["LEFT$", "RIGHT$", "MID$", "CHR$", "STR$", "SPACE$", "STRING$",
                         "HEX$", "OCT$", "MID$", "LEFT$", "STR$"])
        if name in ("LEFT$", "RIGHT$"):
            return "%s(%s,%s)" % (name, self.str_expr(depth + 1), self.small_arg(depth))
        if name == "MID$":
            length = "," + self.small_arg(depth) if r.random() < 0.6 else ""
            return "MID$(%s,%s%s)" % (self.str_expr(depth + 1), self.small_arg(depth, 1, 6),
                                      length)
        if name == "CHR$":
            return "CHR$(" + self.small_arg(depth, 48, 90) + ")"
        if name == "SPACE$":
            return "SPACE$(" + self.small_arg(depth, 0, 5) + ")"
        if name == "STRING$":
            if r.random() < 0.5:
                what = self.str_expr(depth + 1) + ('+"A"' if self.quiet else "")
            else:
                what = self.small_arg(depth, 65, 90)
            return "STRING$(%s,%s)" % (self.small_arg(depth, 0, 5), what)
        return name + "(" + self.num_expr(depth + 1, True if self.quiet else None) + ")"

    def expr_of(self, type_, depth=0):
        if type_ == STR:
            return self.str_expr(depth)
        return self.num_expr(depth, True if type_ == INT else None)

    def condition(self, depth=0):
        r = self.rng
        roll = r.random() if depth < 2 else r.random() * 0.55
        if roll < 0.4:
            return self.num_expr(1) + r.choice(RELATIONS) + self.num_expr(1)
        if roll < 0.55:
            return self.str_expr(1) + r.choice(RELATIONS) + self.str_expr(1)
        if roll < 0.7:
            return "(%s)%s(%s)" % (self.condition(depth + 1), r.choice([" AND ", " OR ", " XOR "]),
                                   self.condition(depth + 1))
        if roll < 0.8:
            return "NOT " + self.num_expr(1) + "=" + self.num_expr(1)
        return self.num_expr()
