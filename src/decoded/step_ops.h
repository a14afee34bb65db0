// The operations of decoded steps on words, shared by the expression runners and the
// statement runners that run the shortest forms in place (see expr_form.h).
#pragma once
#include <cstdint>
#include <iterator>

#include "decoded/expr_form.h"
#include "expr/variables.h"
#include "numbers/float_words.h"

namespace basic::steps {

using fp::double_sign;
using fp::single_sign;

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

template <NumKind K> [[gnu::always_inline]] inline uint64_t load(const Interp& in, Addr at) {
    if constexpr (K == NumKind::integer)
        return load_int(in, at);
    else if constexpr (K == NumKind::single)
        return load_single(in, at);
    else
        return load_double(in, at);
}
template <NumKind K> constexpr unsigned size_of() {
    return bytes_of(K);
}

[[gnu::always_inline]] inline int32_t int_of(uint64_t w) {
    return static_cast<int16_t>(w);
}
[[gnu::always_inline]] inline uint64_t word_of_int(int32_t n) {
    return static_cast<uint16_t>(n);
}
[[gnu::always_inline]] inline bool fits(int32_t n) {
    return n >= -32768 && n <= 32767;
}
[[gnu::always_inline]] inline uint32_t single_of(uint64_t w) {
    return static_cast<uint32_t>(w);
}

inline uint64_t truth(uint8_t set, int comparison) {
    return (set & outcome_bit(comparison)) ? 0xFFFF : 0;
}

inline int sign_of_single(uint64_t w) {
    if (((w >> 24) & 0xFF) == 0) return 0;
    return (w & single_sign) ? -1 : 1;
}
inline int sign_of_double(uint64_t w) {
    if ((w >> 56) == 0) return 0;
    return (w & double_sign) ? -1 : 1;
}

// The CINT rule on a single or double word; false where it gives error 6.
[[gnu::always_inline]] inline bool cint_word(NumKind k, uint64_t w, uint64_t& out) {
    int16_t n;
    if (k == NumKind::single && fp::whole_of_single_word(single_of(w), n)) {
        out = word_of_int(n);
        return true;
    }
    Value v = k == NumKind::single ? fp::single_of_word(single_of(w)) : fp::double_of_word(w);
    if (!cint_in_range(v, n)) return false;
    out = word_of_int(n);
    return true;
}

// The index of an element of the array `record` from its `count` subscripts (each less the
// base), the last one in `last` and the others in `st`; false when one is out of range.
inline bool element_index(const Interp& in, Addr record, unsigned count, const uint64_t* st,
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

// The value of `sub` as the subscript of a one-dimensional array of `size` elements: the
// index, or false when the subscript step would give an error.
[[gnu::always_inline]] inline bool index_of(const Interp& in, int32_t sub, uint64_t size,
                                            uint32_t& index) {
    // Below zero (error 5) or below the base (error 9), the difference wraps far past the size.
    index = static_cast<uint32_t>(sub - in.expr.option_base);
    return index < size;
}

// An element step with its subscript in the step: the element's value.
template <NumKind K>
[[gnu::always_inline]] inline bool fused_element(const Interp& in, const Step& s, uint64_t& v) {
    int32_t sub;
    if (!simple_subscript_value(in, s.sub_src, s.sub_kind, s.sub, sub)) return false;
    uint32_t index;
    if (!index_of(in, sub, s.word, index)) return false;
    v = load<K>(in, static_cast<Addr>(s.place + index * size_of<K>()));
    return true;
}

// The right operand of a binary step: held in the step (a constant, a variable or an
// element), or the top, popped so that the left operand becomes the top.  Always taken before
// the left operand is read; false to give up.
template <NumKind K>
[[gnu::always_inline]] inline bool take_right(const Interp& in, const Step& s, const uint64_t* st,
                                              unsigned& n, uint64_t& t, uint64_t& r) {
    switch (s.src) {
    case Src::constant:
        r = s.word;
        return true;
    case Src::variable:
        r = load<K>(in, s.place);
        return true;
    case Src::element:
        return fused_element<K>(in, s, r);
    case Src::stack:
        break;
    }
    r = t;
    t = st[--n];
    return true;
}

// An element step: the element pushed, its subscript in the step or popped from the stack.
template <NumKind K>
[[gnu::always_inline]] inline bool push_element(const Interp& in, const Step& s, uint64_t* st,
                                                unsigned& n, uint64_t& t) {
    if (s.src == Src::stack) return element<K>(in, s, st, n, t);
    uint64_t v;
    if (!fused_element<K>(in, s, v)) return false;
    st[n++] = t;
    t = v;
    return true;
}

// A binary step's case, for the switches that run binary steps (they have `in`, `env`, the
// step pointer `s`, the stack `st` with its count `n`, the top `t` and a scratch word `r`).
#define BASIC_BINARY_STEP_CASE(name)                                                               \
    case Op::name:                                                                                 \
        if (!take_right<right_kind<Op::name>()>(in, *s, st, n, t, r) ||                            \
            !binary<Op::name>(env, s->arg, t, r))                                                  \
            return false;                                                                          \
        break;

// The conversions, each as the numeric core makes it: `w` converted into `out`.
[[gnu::always_inline]] inline bool convert(NumEnv& env, Op o, uint64_t w, uint64_t& out) {
    switch (o) {
    case Op::int_to_single:
        out = fp::single_word_of_int(static_cast<int16_t>(w));
        return true;
    case Op::int_to_double:
        out = fp::double_word_of_int(static_cast<int16_t>(w));
        return true;
    case Op::single_to_double:
        out = fp::double_word_of_single(single_of(w));
        return true;
    case Op::single_to_int:
        return cint_word(NumKind::single, w, out);
    case Op::double_to_int:
        return cint_word(NumKind::double_, w, out);
    case Op::double_to_single:
        out = fp::word_of_single(to_single(env, fp::double_of_word(w)));
        return true;
    default:
        return false;
    }
}

// A binary operation on the left operand `t` and the right one `r`, into `t`; false to give
// up.  `set`: a relation's set.
template <Op O>
[[gnu::always_inline]] inline bool binary(NumEnv& env, uint8_t set, uint64_t& t, uint64_t r) {
    int32_t a = int_of(t), b = int_of(r), v = 0;
    if constexpr (O == Op::add_int)
        v = a + b;
    else if constexpr (O == Op::sub_int)
        v = a - b;
    else if constexpr (O == Op::mul_int)
        v = a * b;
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
template <Op O> constexpr NumKind right_kind() {
    switch (O) {
    case Op::add_single:
    case Op::sub_single:
    case Op::mul_single:
    case Op::div_single:
    case Op::pow_single:
    case Op::rel_single:
        return NumKind::single;
    case Op::add_double:
    case Op::sub_double:
    case Op::mul_double:
    case Op::div_double:
    case Op::rel_double:
        return NumKind::double_;
    default:
        return NumKind::integer;
    }
}

// Every binary operation, in Op order, for the tables of runners made for each.
// clang-format off
#define BASIC_BINARY_OPS(X)                                                                        \
    X(add_int) X(sub_int) X(mul_int) X(add_single) X(sub_single) X(mul_single) X(div_single)       \
    X(pow_single) X(add_double) X(sub_double) X(mul_double) X(div_double) X(idiv_int) X(mod_int)  \
    X(and_int) X(or_int) X(xor_int) X(eqv_int) X(imp_int) X(rel_int) X(rel_single) X(rel_double)
// clang-format on

// The operations whose pair forms the benchmarks show worth statement runners of their own
// (the arithmetic, powers and comparison of integers and singles); the others run as any form
// does.
// clang-format off
#define BASIC_HOT_OPS(X)                                                                           \
    X(add_int) X(sub_int) X(mul_int) X(add_single) X(sub_single) X(mul_single) X(div_single)       \
    X(pow_single) X(rel_int) X(rel_single)
// clang-format on
constexpr Op hot_ops[] = {
#define BASIC_HOT_OP(name) Op::name,
    BASIC_HOT_OPS(BASIC_HOT_OP)
#undef BASIC_HOT_OP
};
// The index of `o` among the hot operations, else -1.
constexpr int hot_index(Op o) {
    for (unsigned i = 0; i < std::size(hot_ops); ++i)
        if (hot_ops[i] == o) return static_cast<int>(i);
    return -1;
}

// The value of a form's first step: a constant, a variable, or an element whose subscript
// is in the step; false to give up.
[[gnu::always_inline]] inline bool first_value(const Interp& in, const Step& s, uint64_t& v) {
    switch (s.op) {
    case Op::var_int:
        v = load_int(in, s.place);
        return true;
    case Op::var_single:
        v = load_single(in, s.place);
        return true;
    case Op::var_double:
        v = load_double(in, s.place);
        return true;
    case Op::elem_int:
        return fused_element<NumKind::integer>(in, s, v);
    case Op::elem_single:
        return fused_element<NumKind::single>(in, s, v);
    case Op::elem_double:
        return fused_element<NumKind::double_>(in, s, v);
    default:
        v = s.word;
        return true;
    }
}

// fused_element, called: the element operand of a pair form is kept out of its runner's way.
struct Fetched {
    uint64_t value;
    bool ok;  // false: give up
};
template <NumKind K> [[gnu::noinline]] Fetched held_element(const Interp& in, const Step& s) {
    Fetched f{0, false};
    f.ok = fused_element<K>(in, s, f.value);
    return f;
}

// Where an operand of a pair form comes from: its first step, or the right operand its
// binary step holds.  `any`: found out when it runs.
enum class First : uint8_t { constant, variable, element, any };
inline First first_of(const Step& s) {
    if (s.op <= Op::const_double) return First::constant;
    return s.op <= Op::var_double ? First::variable : First::element;
}
inline First right_of(const Step& s) {
    return s.src == Src::constant   ? First::constant
           : s.src == Src::variable ? First::variable
                                    : First::element;
}

// The kind of the result of binary operation `O`: an integer for a relation, else the kind
// it works in (its operands' kind).
template <Op O> constexpr NumKind result_kind() {
    if constexpr (O == Op::rel_int || O == Op::rel_single || O == Op::rel_double)
        return NumKind::integer;
    else
        return right_kind<O>();
}

// The value of a form of an operand (whose source is `F`) and the binary operation `O` with
// its right operand in the step: the commonest expressions, run without the loop.
template <Op O, First F, First R = First::any>
[[gnu::always_inline]] inline bool pair_value(Interp& in, const ExprForm& f, uint64_t& out) {
    const Step& s = f.steps[1];
    const Step& first = f.steps[0];
    uint64_t t;
    if constexpr (F == First::constant) {
        t = first.word;
    } else if constexpr (F == First::variable) {
        t = load<right_kind<O>()>(in, first.place);  // an operation's operands are of one kind
    } else if constexpr (F == First::element) {
        if (!fused_element<right_kind<O>()>(in, first, t)) return false;
    } else if (!first_value(in, first, t)) {
        return false;
    }
    uint64_t r;
    if constexpr (R == First::constant) {
        r = s.word;
    } else if constexpr (R == First::variable) {
        r = load<right_kind<O>()>(in, s.place);
    } else if constexpr (R == First::element) {
        if (!fused_element<right_kind<O>()>(in, s, r)) return false;
    } else if (s.src != Src::element) [[likely]] {
        r = s.src == Src::constant ? s.word : load<right_kind<O>()>(in, s.place);
    } else {
        Fetched e = held_element<right_kind<O>()>(in, s);
        if (!e.ok) return false;
        r = e.value;
    }
    NumEnv& env = in.expr.quiet;
    // Only the float arithmetic can meet a numeric message.
    constexpr bool messages =
        right_kind<O>() != NumKind::integer && result_kind<O>() != NumKind::integer;
    if constexpr (messages) env.overflow_mode = 1;
    if (!binary<O>(env, s.arg, t, r)) return false;
    if constexpr (messages) {
        if (env.overflow_mode != 1) return false;
    }
    out = t;
    return true;
}

// Every binary operation with each source of its left operand, for the tables of runners
// made for each: X(operation, source).
#define BASIC_PAIR_SHAPES(X, op) X(op, constant) X(op, variable) X(op, element)
// The statement runners' shapes: a constant left operand is rare enough to take its right
// operand's source when it runs.
#define BASIC_PAIR_CONSTANT_RIGHTS(X, op, first) X(op, any, any) X(op, any, any) X(op, any, any)
// The same with each source of the right operand too: X(operation, left, right).
#define BASIC_PAIR_RIGHTS(X, op, first)                                                            \
    X(op, first, constant) X(op, first, variable) X(op, first, element)

// The unary steps' cases, for the switches of the runners that take them (S: the step; the
// switch has `in`, `env`, the top `t` and a scratch word `r` in hand).
#define BASIC_UNARY_CASES(S)                                                                       \
    case Op::subscript: { /* error 5 below zero, error 9 below the base */                         \
        int32_t sub = int_of(t) - in.expr.option_base;                                             \
        if (int_of(t) < 0 || sub < 0) return false;                                                \
        t = word_of_int(sub);                                                                      \
        break;                                                                                     \
    }                                                                                              \
    case Op::int_to_single:                                                                        \
    case Op::int_to_double:                                                                        \
    case Op::single_to_double:                                                                     \
    case Op::single_to_int:                                                                        \
    case Op::double_to_int:                                                                        \
    case Op::double_to_single:                                                                     \
        if (!convert(env, (S).op, t, r)) return false;                                             \
        t = r;                                                                                     \
        break;                                                                                     \
    case Op::neg_int: /* -(-32768) is a single */                                                  \
        if (int_of(t) == -32768) return false;                                                     \
        t = word_of_int(-int_of(t));                                                               \
        break;                                                                                     \
    case Op::neg_single:                                                                           \
        t = fp::flip_single_word(single_of(t));                                                    \
        break;                                                                                     \
    case Op::neg_double:                                                                           \
        t = fp::word_of_double(num_neg(fp::double_of_word(t)));                                    \
        break;                                                                                     \
    case Op::not_int:                                                                              \
        t = word_of_int(~int_of(t));                                                               \
        break;                                                                                     \
    case Op::sgn_int:                                                                              \
        t = word_of_int(int_of(t) > 0 ? 1 : int_of(t) < 0 ? -1 : 0);                               \
        break;                                                                                     \
    case Op::sgn_single:                                                                           \
        t = word_of_int(sign_of_single(t));                                                        \
        break;                                                                                     \
    case Op::sgn_double:                                                                           \
        t = word_of_int(sign_of_double(t));                                                        \
        break;                                                                                     \
    case Op::abs_int: /* ABS(-32768) is a single */                                                \
        if (int_of(t) == -32768) return false;                                                     \
        if (int_of(t) < 0) t = word_of_int(-int_of(t));                                            \
        break;                                                                                     \
    case Op::abs_single:                                                                           \
        t &= ~uint64_t{single_sign};                                                               \
        break;                                                                                     \
    case Op::abs_double:                                                                           \
        t &= ~double_sign;                                                                         \
        break;                                                                                     \
    case Op::int_single:                                                                           \
        t = fp::floor_single_word(single_of(t));                                                   \
        break;                                                                                     \
    case Op::int_double:                                                                           \
        t = fp::floor_double_word(t);                                                              \
        break;                                                                                     \
    case Op::fix_single:                                                                           \
        t = fp::word_of_single(num_fix(fp::single_of_word(single_of(t))));                         \
        break;                                                                                     \
    case Op::fix_double:                                                                           \
        t = fp::word_of_double(num_fix(fp::double_of_word(t)));                                    \
        break;                                                                                     \
    case Op::fn_single: {                                                                          \
        uint32_t v;                                                                                \
        if (!single_function_word(env, (S).arg, single_of(t), v)) return false;                    \
        t = v;                                                                                     \
        break;                                                                                     \
    }

// A unary step on the top `t`; false to give up.
[[gnu::always_inline]] inline bool unary(const Interp& in, NumEnv& env, const Step& s,
                                         uint64_t& t) {
    uint64_t r;
    switch (s.op) {
        BASIC_UNARY_CASES(s)
    default:
        return false;
    }
    return true;
}

// The value of a form of an operand and one unary step (a function, a negation, a
// conversion).
[[gnu::always_inline]] inline bool unary_value(Interp& in, const ExprForm& f, uint64_t& out) {
    uint64_t t;
    if (!first_value(in, f.steps[0], t)) return false;
    NumEnv& env = in.expr.quiet;
    env.overflow_mode = 1;
    if (!unary(in, env, f.steps[1], t) || env.overflow_mode != 1) return false;
    out = t;
    return true;
}

// Whether `f` is such a form.
inline bool is_unary_pair(const ExprForm& f) {
    Op o = f.steps[1].op;
    return f.results == 1 && f.count == 2 &&
           ((o >= Op::int_to_single && o <= Op::not_int) ||
            (o >= Op::sgn_int && o <= Op::fn_single));
}

// The value of a chain form: an operand, then binary steps that each hold their right
// operand, applied in turn to the value in hand, without a stack.
[[gnu::always_inline]] inline bool chain_value(Interp& in, const ExprForm& f, uint64_t& out) {
    uint64_t t;
    if (!first_value(in, f.steps[0], t)) return false;
    NumEnv& env = in.expr.quiet;
    env.overflow_mode = 1;
    unsigned n = 0;  // and `st` null: every right operand is in its step
    const uint64_t* st = nullptr;
    for (const Step *s = f.steps + 1, *end = f.steps + f.count; s != end; ++s) {
        uint64_t r;
        switch (s->op) {
            BASIC_HOT_OPS(BASIC_BINARY_STEP_CASE)
        default:
            return false;
        }
    }
    if (env.overflow_mode != 1) return false;
    out = t;
    return true;
}

// Whether `f` is a chain form of three steps or more whose operations are hot ones.
inline bool is_chain(const ExprForm& f) {
    if (f.results != 1 || f.count < 3) return false;
    for (unsigned i = 1; i < f.count; ++i) {
        const Step& s = f.steps[i];
        if (hot_index(s.op) < 0 || s.src == Src::stack) return false;
    }
    return true;
}

// Whether `f` is such a form: its operation's index from Op::add_int, else -1.
inline int pair_index(const ExprForm& f) {
    const Step* s = f.steps;
    if (f.results != 1 || f.count != 2 || s[1].op < Op::add_int || s[1].op > Op::rel_double ||
        s[1].src == Src::stack)
        return -1;
    return static_cast<int>(s[1].op) - static_cast<int>(Op::add_int);
}

}  // namespace basic::steps
