// The runner of decoded expressions, and the table that keeps them by text position.
//
// The steps run on words in a numeric environment of their own whose message routine is
// never called: a message the operations would show moves its overflow-message mode from 1
// to 2, and the run gives up.  Every other case the evaluator would report (an error, an
// integer result that becomes a single) gives up where it is met.  Nothing the steps do
// before giving up can be seen: they only read.
#include "decoded/expr_form.h"

#include <iterator>

#include "exec/text_reader.h"
#include "expr/variables.h"
#include "numbers/float_words.h"
#include "runtime/zeroed_table.h"

namespace basic {

constexpr unsigned expr_table_size = 1024;

enum class EntryState : uint8_t { seen, decoded, refused };

struct ExprEntry {
    // The places generation it was made in above bit 17, bit 16 for a start on the repeat
    // mark, the text position below: 0 is never one.
    uint64_t key = 0;
    EntryState state = EntryState::seen;
    ExprForm form;
};

struct ExprFormTable {
    ExprEntry entries[expr_table_size];
};

namespace {

using fp::single_sign;
using fp::double_sign;

// Variable and array values lie below string space and the stack, never across the end of
// the segment: their bytes are read straight.
[[gnu::always_inline]] inline uint64_t load_int(const Interp& in, Addr at) {
    const uint8_t* p = in.mem.base + at;
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
[[gnu::always_inline]] inline uint64_t load_single(const Interp& in, Addr at) {
    const uint8_t* p = in.mem.base + at;
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
[[gnu::always_inline]] inline uint64_t load_double(const Interp& in, Addr at) {
    return load_single(in, at) | load_single(in, static_cast<Addr>(at + 4)) << 32;
}

template <NumKind K>
[[gnu::always_inline]] inline uint64_t load(const Interp& in, Addr at) {
    if constexpr (K == NumKind::integer) return load_int(in, at);
    else if constexpr (K == NumKind::single) return load_single(in, at);
    else return load_double(in, at);
}
template <NumKind K>
constexpr unsigned size_of() {
    return K == NumKind::integer ? 2 : K == NumKind::single ? 4 : 8;
}

[[gnu::always_inline]] inline int32_t int_of(uint64_t w) { return static_cast<int16_t>(w); }
[[gnu::always_inline]] inline uint64_t word_of_int(int32_t n) { return static_cast<uint16_t>(n); }
[[gnu::always_inline]] inline bool fits(int32_t n) { return n >= -32768 && n <= 32767; }
[[gnu::always_inline]] inline uint32_t single_of(uint64_t w) { return static_cast<uint32_t>(w); }

// The right operand of a binary step: held in the step, or the top, popped so that the left
// operand becomes the top.  Always taken before the left operand is read.
template <NumKind K>
[[gnu::always_inline]] inline uint64_t take_right(const Interp& in, const Step& s,
                                                  const uint64_t* st, unsigned& n, uint64_t& t) {
    switch (s.src) {
    case Src::constant: return s.word;
    case Src::variable: return load<K>(in, s.place);
    case Src::stack: break;
    }
    uint64_t r = t;
    t = st[--n];
    return r;
}

uint64_t truth(uint8_t set, int comparison) { return (set & outcome_bit(comparison)) ? 0xFFFF : 0; }

int sign_of_single(uint64_t w) {
    if (((w >> 24) & 0xFF) == 0) return 0;
    return (w & single_sign) ? -1 : 1;
}
int sign_of_double(uint64_t w) {
    if ((w >> 56) == 0) return 0;
    return (w & double_sign) ? -1 : 1;
}

// The CINT rule on a single or double word; false where it gives error 6.
[[gnu::noinline]] bool cint_word(NumKind k, uint64_t w, uint64_t& out) {
    int16_t n;
    Value v = k == NumKind::single ? fp::single_of_word(single_of(w)) : fp::double_of_word(w);
    if (!cint_in_range(v, n)) return false;
    out = word_of_int(n);
    return true;
}

// The index of an element of the array `record` from its `count` subscripts (each less the
// base), the last one in `last` and the others in `st`; false when one is out of range.
bool element_index(const Interp& in, Addr record, unsigned count, const uint64_t* st,
                   uint64_t last, uint32_t& index) {
    Addr body = record_value(in, record);
    index = 0;
    for (unsigned i = 0; i < count; ++i) {  // the sizes are stored last dimension first
        uint16_t size = in.mem.word(static_cast<Addr>(body + 3 + 2 * i));
        uint64_t sub = i == 0 ? last : st[-static_cast<int>(i)];
        if (static_cast<uint16_t>(sub) >= size) return false;
        index = index * size + static_cast<uint16_t>(sub);
    }
    return true;
}

// An element step: its subscripts popped (the last is the top), the element on top.
template <NumKind K>
[[gnu::always_inline]] inline bool element(const Interp& in, const Step& s, const uint64_t* st,
                                           unsigned& n, uint64_t& t) {
    uint32_t index;
    if (s.arg == 1) {
        index = static_cast<uint16_t>(t);
        if (index >= s.word) return false;
    } else {
        if (!element_index(in, s.record, s.arg, st + n, t, index)) return false;
        n -= s.arg - 1;
    }
    t = load<K>(in, static_cast<Addr>(s.place + index * size_of<K>()));
    return true;
}

// The conversions, each as the numeric core makes it: `w` converted into `out`.
[[gnu::always_inline]] inline bool convert(NumEnv& env, Op o, uint64_t w, uint64_t& out) {
    switch (o) {
    case Op::int_to_single: out = fp::single_word_of_int(static_cast<int16_t>(w)); return true;
    case Op::int_to_double: out = fp::double_word_of_int(static_cast<int16_t>(w)); return true;
    case Op::single_to_double: out = fp::double_word_of_single(single_of(w)); return true;
    case Op::single_to_int: return cint_word(NumKind::single, w, out);
    case Op::double_to_int: return cint_word(NumKind::double_, w, out);
    case Op::double_to_single:
        out = fp::word_of_single(to_single(env, fp::double_of_word(w)));
        return true;
    default: return false;
    }
}

// A binary operation on the left operand `t` and the right one `r`, into `t`; false to give
// up.  `set`: a relation's set.
template <Op O>
[[gnu::always_inline]] inline bool binary(NumEnv& env, uint8_t set, uint64_t& t, uint64_t r) {
    int32_t a = int_of(t), b = int_of(r), v = 0;
    if constexpr (O == Op::add_int) v = a + b;
    else if constexpr (O == Op::sub_int) v = a - b;
    else if constexpr (O == Op::mul_int) v = a * b;
    if constexpr (O == Op::add_int || O == Op::sub_int || O == Op::mul_int) {
        if (!fits(v)) return false;  // the result would be a single
        t = word_of_int(v);
    } else if constexpr (O == Op::add_single) {
        t = fp::add_single_words(env, single_of(t), single_of(r));
    } else if constexpr (O == Op::sub_single) {
        t = fp::sub_single_words(env, single_of(t), single_of(r));
    } else if constexpr (O == Op::mul_single) {
        t = fp::mul_single_words(env, single_of(t), single_of(r));
    } else if constexpr (O == Op::div_single) {
        t = fp::div_single_words(env, single_of(t), single_of(r));
    } else if constexpr (O == Op::pow_single) {
        uint32_t p;
        if (!power_single_word(env, single_of(t), single_of(r), p)) return false;
        t = p;
    } else if constexpr (O == Op::add_double) {
        t = fp::add_double_words(env, t, r);
    } else if constexpr (O == Op::sub_double) {
        t = fp::sub_double_words(env, t, r);
    } else if constexpr (O == Op::mul_double) {
        t = fp::mul_double_words(env, t, r);
    } else if constexpr (O == Op::div_double) {
        t = fp::div_double_words(env, t, r);
    } else if constexpr (O == Op::idiv_int || O == Op::mod_int) {
        if (O == Op::mod_int && a == b) {  // before the divisor is looked at
            t = 0;
            return true;
        }
        // A zero divisor is a message, -32768 by -1 the divide fault.
        if (b == 0 || (a == -32768 && b == -1)) return false;
        t = word_of_int(O == Op::mod_int ? a % b : a / b);
    } else if constexpr (O == Op::and_int) {
        t = word_of_int(a & b);
    } else if constexpr (O == Op::or_int) {
        t = word_of_int(a | b);
    } else if constexpr (O == Op::xor_int) {
        t = word_of_int(a ^ b);
    } else if constexpr (O == Op::eqv_int) {
        t = word_of_int(~(a ^ b));
    } else if constexpr (O == Op::imp_int) {
        t = word_of_int(~a | b);
    } else if constexpr (O == Op::rel_int) {
        t = truth(set, a < b ? -1 : a > b ? 1 : 0);
    } else if constexpr (O == Op::rel_single) {
        t = truth(set, fp::compare_single_words(single_of(t), single_of(r)));
    } else {
        static_assert(O == Op::rel_double);
        t = truth(set, fp::compare_double_words(t, r));
    }
    return true;
}

// The kind of the right operand of binary operation `O`.
template <Op O>
constexpr NumKind right_kind() {
    switch (O) {
    case Op::add_single: case Op::sub_single: case Op::mul_single: case Op::div_single:
    case Op::pow_single: case Op::rel_single:
        return NumKind::single;
    case Op::add_double: case Op::sub_double: case Op::mul_double: case Op::div_double:
    case Op::rel_double:
        return NumKind::double_;
    default:
        return NumKind::integer;
    }
}

// Every binary operation, in Op order, for the tables of runners made for each.
#define BASIC_BINARY_OPS(X)                                                                   \
    X(add_int) X(sub_int) X(mul_int) X(add_single) X(sub_single) X(mul_single) X(div_single)  \
    X(pow_single) X(add_double) X(sub_double) X(mul_double) X(div_double) X(idiv_int)         \
    X(mod_int) X(and_int) X(or_int) X(xor_int) X(eqv_int) X(imp_int) X(rel_int)               \
    X(rel_single) X(rel_double)

// Runs the steps from the second on (the first has left `t`); false to give up.  `st[1..n)`
// are the values under the top.
[[gnu::always_inline]] inline bool run_steps(Interp& in, const ExprForm& f, uint64_t* st,
                                             unsigned& n, uint64_t& t) {
    NumEnv& env = in.expr.quiet;
    const Step* s = f.steps + 1;
    for (const Step* end = f.steps + f.count; s != end; ++s) {
        uint64_t r;
        switch (s->op) {
        case Op::const_int: case Op::const_single: case Op::const_double:
            st[n++] = t;
            t = s->word;
            break;
        case Op::var_int: st[n++] = t; t = load_int(in, s->place); break;
        case Op::var_single: st[n++] = t; t = load_single(in, s->place); break;
        case Op::var_double: st[n++] = t; t = load_double(in, s->place); break;
        case Op::elem_int:
            if (!element<NumKind::integer>(in, *s, st, n, t)) return false;
            break;
        case Op::elem_single:
            if (!element<NumKind::single>(in, *s, st, n, t)) return false;
            break;
        case Op::elem_double:
            if (!element<NumKind::double_>(in, *s, st, n, t)) return false;
            break;
        case Op::subscript: {  // error 5 below zero, error 9 below the base
            int32_t sub = int_of(t) - in.expr.option_base;
            if (int_of(t) < 0 || sub < 0) return false;
            t = word_of_int(sub);
            break;
        }
        case Op::int_to_single: case Op::int_to_double: case Op::single_to_double:
        case Op::single_to_int: case Op::double_to_int: case Op::double_to_single:
            if (!convert(env, s->op, t, r)) return false;
            t = r;
            break;
        case Op::neg_int:  // -(-32768) is a single
            if (int_of(t) == -32768) return false;
            t = word_of_int(-int_of(t));
            break;
        case Op::neg_single: t = fp::flip_single_word(single_of(t)); break;
        case Op::neg_double: t = fp::word_of_double(num_neg(fp::double_of_word(t))); break;
        case Op::not_int: t = word_of_int(~int_of(t)); break;
#define BASIC_BINARY_CASE(name)                                                               \
    case Op::name:                                                                            \
        r = take_right<right_kind<Op::name>()>(in, *s, st, n, t);                             \
        if (!binary<Op::name>(env, s->arg, t, r)) return false;                               \
        break;
        BASIC_BINARY_OPS(BASIC_BINARY_CASE)
#undef BASIC_BINARY_CASE
        case Op::sgn_int: t = word_of_int(int_of(t) > 0 ? 1 : int_of(t) < 0 ? -1 : 0); break;
        case Op::sgn_single: t = word_of_int(sign_of_single(t)); break;
        case Op::sgn_double: t = word_of_int(sign_of_double(t)); break;
        case Op::abs_int:  // ABS(-32768) is a single
            if (int_of(t) == -32768) return false;
            if (int_of(t) < 0) t = word_of_int(-int_of(t));
            break;
        case Op::abs_single: t &= ~uint64_t{single_sign}; break;
        case Op::abs_double: t &= ~double_sign; break;
        case Op::int_single: t = fp::floor_single_word(single_of(t)); break;
        case Op::int_double: t = fp::floor_double_word(t); break;
        case Op::fix_single: t = fp::word_of_single(num_fix(fp::single_of_word(single_of(t)))); break;
        case Op::fix_double: t = fp::word_of_double(num_fix(fp::double_of_word(t))); break;
        case Op::fn_single: {
            uint32_t v;
            if (!single_function_word(env, s->arg, single_of(t), v)) return false;
            t = v;
            break;
        }
        case Op::count_:
            return false;
        }
    }
    return true;
}

// The value of a form's first step: a constant or a variable.
[[gnu::always_inline]] inline uint64_t first_value(const Interp& in, const Step& s) {
    switch (s.op) {
    case Op::var_int: return load_int(in, s.place);
    case Op::var_single: return load_single(in, s.place);
    case Op::var_double: return load_double(in, s.place);
    default: return s.word;
    }
}

// Any form.
bool run_general(Interp& in, const ExprForm& f, uint64_t* out) {
    uint64_t st[max_form_depth + 1];
    unsigned n = 0;
    uint64_t t = first_value(in, f.steps[0]);
    in.expr.quiet.overflow_mode = 1;
    if (!run_steps(in, f, st, n, t) || in.expr.quiet.overflow_mode != 1) return false;
    // st[0] holds the empty top of the start; the results are st[1..n) and the top.
    for (unsigned i = 0; i + 1 < f.results; ++i) out[i] = st[n - f.results + 1 + i];
    out[f.results - 1] = t;
    return true;
}

// A form of one constant or variable.
bool run_operand(Interp& in, const ExprForm& f, uint64_t* out) {
    *out = first_value(in, f.steps[0]);
    return true;
}

// A form of an operand and a binary operation with its right operand in the step: the
// commonest expressions, run without the loop.
template <Op O>
bool run_pair(Interp& in, const ExprForm& f, uint64_t* out) {
    const Step& s = f.steps[1];
    uint64_t t = first_value(in, f.steps[0]);
    uint64_t r = s.src == Src::constant ? s.word : load<right_kind<O>()>(in, s.place);
    NumEnv& env = in.expr.quiet;
    env.overflow_mode = 1;
    if (!binary<O>(env, s.arg, t, r) || env.overflow_mode != 1) return false;
    *out = t;
    return true;
}

constexpr FormRun pair_runners[] = {
#define BASIC_PAIR_RUNNER(name) run_pair<Op::name>,
    BASIC_BINARY_OPS(BASIC_PAIR_RUNNER)
#undef BASIC_PAIR_RUNNER
};
static_assert(std::size(pair_runners) == static_cast<unsigned>(Op::rel_double) -
                                             static_cast<unsigned>(Op::add_int) + 1);

} // namespace

void choose_runner(ExprForm& f) {
    const Step* s = f.steps;
    f.run = run_general;
    if (f.results != 1 || f.count == 0 || f.count > 2 || s[0].op > Op::var_double) return;
    if (f.count == 1) {
        f.run = run_operand;
    } else if (s[1].op >= Op::add_int && s[1].op <= Op::rel_double && s[1].src != Src::stack) {
        f.run = pair_runners[static_cast<unsigned>(s[1].op) - static_cast<unsigned>(Op::add_int)];
    }
}

bool run_element_target(Interp& in, const TargetForm& target, Addr& place) {
    uint64_t subs[max_form_depth];
    if (!run_form(in, target.subs, subs)) return false;
    uint32_t index;
    const unsigned count = target.subscripts;
    if (count == 1) {
        index = static_cast<uint16_t>(subs[0]);
        if (index >= in.mem.word(static_cast<Addr>(record_value(in, target.record) + 3)))
            return false;
    } else if (!element_index(in, target.record, count, subs + count - 1, subs[count - 1],
                              index)) {
        return false;
    }
    unsigned size = target.kind == NumKind::integer ? 2 : target.kind == NumKind::single ? 4 : 8;
    place = static_cast<Addr>(target.place + index * size);
    return true;
}

bool convert_kind(Interp& in, NumKind from, NumKind to, uint64_t& w) {
    NumEnv& env = in.expr.quiet;
    env.overflow_mode = 1;
    Op o;
    switch (to) {
    case NumKind::integer: o = from == NumKind::single ? Op::single_to_int : Op::double_to_int; break;
    case NumKind::single: o = from == NumKind::integer ? Op::int_to_single : Op::double_to_single; break;
    default: o = from == NumKind::integer ? Op::int_to_double : Op::single_to_double; break;
    }
    uint64_t r;
    if (!convert(env, o, w, r) || env.overflow_mode != 1) return false;
    w = r;
    return true;
}

bool eval_decoded(Interp& in, TextPos& pos) {
    TextPos at = pos;
    uint64_t key = pos;
    if (pos == layout::repeat_mark) {  // the expression starts with the constant in hand
        at = static_cast<TextPos>(in.after_const - 1 - constant_length(in.const_marker));
        key = at | 0x10000u;
    }
    if (at < in.program_start || at >= in.variables_start || in.expr.fn_depth != 0 ||
        !in.expr.decoding)
        return false;
    if (!in.expr.forms) in.expr.forms = make_zeroed_table<ExprFormTable>();
    ExprEntry& e = in.expr.forms->entries[(at ^ (at >> 10)) % expr_table_size];
    key |= uint64_t{in.expr.places_generation} << 17;
    if (e.key != key) {  // first meeting in this generation: the text is read
        e.key = key;
        e.state = EntryState::seen;
        return false;
    }
    if (e.state == EntryState::seen)
        e.state = decode_expression(in, at, e.form) ? EntryState::decoded : EntryState::refused;
    uint64_t w;
    if (e.state != EntryState::decoded ||
        !form_may_run(in, e.form.stack_need, e.form.transcendental) || !run_form(in, e.form, &w))
        return false;
    in.acc = value_of(e.form.result, w);
    in.num.overflow_mode = 0;
    pos = e.form.end;
    current_char(in, pos);
    return true;
}

} // namespace basic
