// The word form of decoded expressions (see WordCode in compiled_expr.h).
#pragma once
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "expr/compiled_expr.h"
#include "numbers/float_words.h"

namespace basic {

// Builds the word form of the decoded steps of `code`, or leaves it empty.
void build_words(const Interp& in, ExprCode& code);
// The same for the single subscript of an array target: the form gives the element's index.
void build_index_words(const Interp& in, TargetCode& target);

// The stack form's runner (run_words calls it).
bool run_word_stack(Interp& in, const WordCode& code, uint32_t& out);

namespace words {

[[gnu::always_inline]] inline int32_t load_int(const Interp& in, Addr at) {
    const uint8_t* p = in.mem.base + at;
    return static_cast<int16_t>(p[0] | p[1] << 8);
}
[[gnu::always_inline]] inline uint32_t load_single(const Interp& in, Addr at) {
    const uint8_t* p = in.mem.base + at;
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// The CINT rule for a single that is a whole number below 32768 in magnitude; anything
// else (rounding, range) is left to the steps: false.
inline bool whole_of_single(uint32_t w, int32_t& out) {
    uint32_t e = w >> 24;
    if (e == 0) {
        out = 0;
        return true;
    }
    if (e < 0x81 || e > 0x8F) return false;
    uint32_t m = (w & 0x7FFFFF) | fp::single_sign;
    uint32_t shift = 0x98u - e;
    if (m & ((uint32_t{1} << shift) - 1)) return false;
    auto whole = static_cast<int32_t>(m >> shift);
    out = (w & fp::single_sign) ? -whole : whole;
    return true;
}

// A subscript's value as the index into `a`: false when the checks would refuse it.
[[gnu::always_inline]] inline bool index_into(const WordArray& a, int32_t sub, uint32_t& index) {
    index = static_cast<uint32_t>(sub - a.base);  // below the base: very large
    return index < a.size;
}

// The subscript `src` names (a constant, an integer or a single variable).
[[gnu::always_inline]] inline bool subscript_value(const Interp& in, WordSource src, Addr place,
                                                   uint32_t word, int32_t& sub) {
    switch (src) {
    case WordSource::int_var: sub = load_int(in, place); return true;
    case WordSource::single_var: return whole_of_single(load_single(in, place), sub);
    default: sub = static_cast<int32_t>(word); return true;
    }
}

[[gnu::always_inline]] inline bool leaf_operand(const Interp& in, const WordCode& c,
                                                const WordLeaf& l, uint32_t& out) {
    switch (l.kind) {
    case LeafKind::constant: out = l.word; return true;
    case LeafKind::int_var: out = static_cast<uint32_t>(load_int(in, l.place)); return true;
    case LeafKind::single_var: out = load_single(in, l.place); return true;
    case LeafKind::int_var_as_single:
        out = fp::single_word_of_int(static_cast<int16_t>(load_int(in, l.place)));
        return true;
    case LeafKind::element: break;
    }
    int32_t sub;
    uint32_t index;
    const WordArray& a = c.arrays[l.array];
    if (!subscript_value(in, l.subscript, l.place, l.word, sub) || !index_into(a, sub, index))
        return false;
    switch (l.element) {
    case ElementRead::integer:
        out = static_cast<uint32_t>(load_int(in, static_cast<Addr>(a.elements + 2 * index)));
        return true;
    case ElementRead::single:
        out = load_single(in, static_cast<Addr>(a.elements + 4 * index));
        return true;
    case ElementRead::integer_as_single:
        out = fp::single_word_of_int(
            static_cast<int16_t>(load_int(in, static_cast<Addr>(a.elements + 2 * index))));
        return true;
    }
    return false;
}

// A unary operation on `v`; false to give up.
[[gnu::always_inline]] inline bool apply_unary(WordOp o, uint32_t& v) {
    auto a = static_cast<int32_t>(v);
    switch (o) {
    case WordOp::neg_i:
    case WordOp::abs_i:
        if (a == -32768) return false;
        v = static_cast<uint32_t>(o == WordOp::neg_i || a < 0 ? -a : a);
        return true;
    case WordOp::neg_s: v = fp::flip_single_word(v); return true;
    case WordOp::not_i: v = ~v; return true;
    case WordOp::abs_s: v &= ~fp::single_sign; return true;
    case WordOp::sgn_i: v = static_cast<uint32_t>(a > 0 ? 1 : a < 0 ? -1 : 0); return true;
    case WordOp::sgn_s:
        v = (v >> 24) == 0 ? 0 : (v & fp::single_sign) ? ~uint32_t{0} : 1;
        return true;
    case WordOp::int_s: v = fp::floor_single_word(v); return true;
    case WordOp::csng_i: v = fp::single_word_of_int(static_cast<int16_t>(a)); return true;
    default: return false;
    }
}

// An operand of a chain with its unary operation (a function in the quiet environment).
[[gnu::always_inline]] inline bool leaf_value(Interp& in, const WordCode& c, const WordLeaf& l,
                                              uint32_t& out) {
    if (!leaf_operand(in, c, l, out)) return false;
    if (l.unary == WordOp::push) return true;
    if (l.unary == WordOp::function_s)
        return single_function_word(in.expr.quiet, l.function, out, out);
    return apply_unary(l.unary, out);
}

// A number in -32768..32767 (else the steps take over: they redo it in single precision).
[[gnu::always_inline]] inline bool fits(int32_t n) { return n >= -32768 && n <= 32767; }

// The operations of a chain without single arithmetic: integers, and relations of singles.
[[gnu::always_inline]] inline bool apply_integer(WordOp o, uint8_t set, uint32_t& v, uint32_t r) {
    auto a = static_cast<int32_t>(v), b = static_cast<int32_t>(r);
    switch (o) {
    case WordOp::add_i: a += b; break;
    case WordOp::sub_i: a -= b; break;
    case WordOp::mul_i: a *= b; break;
    case WordOp::and_i: v &= r; return true;
    case WordOp::or_i: v |= r; return true;
    case WordOp::xor_i: v ^= r; return true;
    case WordOp::rel_i:
        v = (set & outcome_bit(a < b ? -1 : a > b ? 1 : 0)) ? ~uint32_t{0} : 0;
        return true;
    case WordOp::rel_s:
        v = (set & outcome_bit(fp::compare_single_words(v, r))) ? ~uint32_t{0} : 0;
        return true;
    case WordOp::idiv_i:
    case WordOp::mod_i:
        if (o == WordOp::mod_i && a == b) {
            v = 0;
            return true;
        }
        if (b == 0 || (a == -32768 && b == -1)) return false;
        v = static_cast<uint32_t>(o == WordOp::mod_i ? a % b : a / b);
        return true;
    default: return false;
    }
    if (!fits(a)) return false;
    v = static_cast<uint32_t>(a);
    return true;
}

// Binary operation `o` on `v` and `r` into `v`; false to give up.  `set`: a relation's set.
// The single arithmetic meets the overflow rule in `env`; the rest is apply_integer's.
[[gnu::always_inline]] inline bool apply(NumEnv& env, WordOp o, uint8_t set, uint32_t& v,
                                         uint32_t r) {
    switch (o) {
    case WordOp::add_s: v = fp::add_single_words(env, v, r); return true;
    case WordOp::sub_s: v = fp::sub_single_words(env, v, r); return true;
    case WordOp::mul_s: v = fp::mul_single_words(env, v, r); return true;
    case WordOp::div_s: v = fp::div_single_words(env, v, r); return true;
    case WordOp::pow_s: return power_single_word(env, v, r, v);
    default: return apply_integer(o, set, v, r);
    }
}

// ---- Compiled chains -------------------------------------------------------------------------
//
// A chain of at most one operator on the commonest operands runs as code made for its operand
// kinds and operator: the same results as run_chain.

// The operand kinds a compiled chain knows: an element is of a one-dimensional array with an
// integer variable as its subscript.
enum class LeafClass : uint8_t { constant, int_var, single_var, int_element, single_element };

template <LeafClass L>
[[gnu::always_inline]] inline bool fetch(const Interp& in, const WordCode& c, const WordLeaf& l,
                                         uint32_t& out) {
    if constexpr (L == LeafClass::constant) {
        out = l.word;
    } else if constexpr (L == LeafClass::int_var) {
        out = static_cast<uint32_t>(load_int(in, l.place));
    } else if constexpr (L == LeafClass::single_var) {
        out = load_single(in, l.place);
    } else {
        const WordArray& a = c.arrays[l.array];
        uint32_t index;
        if (!index_into(a, load_int(in, l.place), index)) return false;
        if constexpr (L == LeafClass::int_element)
            out = static_cast<uint32_t>(load_int(in, static_cast<Addr>(a.elements + 2 * index)));
        else
            out = load_single(in, static_cast<Addr>(a.elements + 4 * index));
    }
    return true;
}

// Whether operation `o` works on singles (and may meet the overflow rule).
constexpr bool single_arithmetic(WordOp o) {
    return o == WordOp::add_s || o == WordOp::sub_s || o == WordOp::mul_s ||
           o == WordOp::div_s || o == WordOp::pow_s || o == WordOp::function_s;
}
// Whether a compiled chain's result is a single.
template <LeafClass A, WordOp O>
constexpr bool single_result() {
    if constexpr (O == WordOp::push)
        return A == LeafClass::single_var || A == LeafClass::single_element;
    return single_arithmetic(O);
}

// The chain's value: operand A alone (O push), a function of it (O function_s), or A
// operation O B.
template <LeafClass A, WordOp O, LeafClass B>
[[gnu::always_inline]] inline bool compiled_value(Interp& in, const WordCode& c, uint32_t& out) {
    if constexpr (O == WordOp::push) {
        return fetch<A>(in, c, c.first, out);
    } else if constexpr (O == WordOp::function_s) {
        uint32_t v;
        if (!fetch<A>(in, c, c.first, v)) return false;
        NumEnv& env = in.expr.quiet;
        env.overflow_mode = 1;
        return single_function_word(env, c.first.function, v, out) && env.overflow_mode == 1;
    } else {
        uint32_t v, r;
        const WordLink& k = c.links[0];
        if (!fetch<A>(in, c, c.first, v) || !fetch<B>(in, c, k.right, r)) return false;
        if constexpr (single_arithmetic(O)) {
            NumEnv& env = in.expr.quiet;
            env.overflow_mode = 1;
            if (!apply(env, O, 0, v, r)) return false;
            out = v;
            return env.overflow_mode == 1;
        } else {
            if (!apply_integer(O, k.set, v, r)) return false;
            out = v;
            return true;
        }
    }
}

// The class of a chain operand, or false for the kinds the compiled chains leave to the
// general runner.
inline bool leaf_class(const WordLeaf& l, LeafClass& out) {
    if (l.unary != WordOp::push) return false;
    switch (l.kind) {
    case LeafKind::constant: out = LeafClass::constant; return true;
    case LeafKind::int_var: out = LeafClass::int_var; return true;
    case LeafKind::single_var: out = LeafClass::single_var; return true;
    case LeafKind::element:
        if (l.subscript != WordSource::int_var) return false;
        if (l.element == ElementRead::integer) out = LeafClass::int_element;
        else if (l.element == ElementRead::single) out = LeafClass::single_element;
        else return false;
        return true;
    default: return false;
    }
}

// Picks Use<A, O, B>::fn for the chain `c` (O push for an operand alone), or nullptr when
// the chain is not of a compiled kind.
template <template <LeafClass, WordOp, LeafClass> class Use, LeafClass A, WordOp O>
auto pick_right(LeafClass b) {
    switch (b) {
    case LeafClass::constant: return Use<A, O, LeafClass::constant>::fn;
    case LeafClass::int_var: return Use<A, O, LeafClass::int_var>::fn;
    case LeafClass::single_var: return Use<A, O, LeafClass::single_var>::fn;
    case LeafClass::int_element: return Use<A, O, LeafClass::int_element>::fn;
    default: return Use<A, O, LeafClass::single_element>::fn;
    }
}

template <template <LeafClass, WordOp, LeafClass> class Use, LeafClass A>
auto pick_for(WordOp o, LeafClass b) {
    using Fn = decltype(Use<A, WordOp::push, LeafClass::constant>::fn);
    switch (o) {
    case WordOp::push: return Use<A, WordOp::push, LeafClass::constant>::fn;
    case WordOp::add_i: return pick_right<Use, A, WordOp::add_i>(b);
    case WordOp::sub_i: return pick_right<Use, A, WordOp::sub_i>(b);
    case WordOp::mul_i: return pick_right<Use, A, WordOp::mul_i>(b);
    case WordOp::rel_i: return pick_right<Use, A, WordOp::rel_i>(b);
    case WordOp::add_s: return pick_right<Use, A, WordOp::add_s>(b);
    case WordOp::sub_s: return pick_right<Use, A, WordOp::sub_s>(b);
    case WordOp::mul_s: return pick_right<Use, A, WordOp::mul_s>(b);
    case WordOp::div_s: return pick_right<Use, A, WordOp::div_s>(b);
    case WordOp::pow_s: return pick_right<Use, A, WordOp::pow_s>(b);
    case WordOp::function_s: return Use<A, WordOp::function_s, LeafClass::constant>::fn;
    case WordOp::rel_s: return pick_right<Use, A, WordOp::rel_s>(b);
    default: return static_cast<std::remove_const_t<Fn>>(nullptr);
    }
}

template <template <LeafClass, WordOp, LeafClass> class Use>
auto pick_compiled(const WordCode& c) {
    using Fn = std::remove_const_t<decltype(Use<LeafClass::constant, WordOp::push,
                                                LeafClass::constant>::fn)>;
    LeafClass a, b = LeafClass::constant;
    WordOp o = WordOp::push;
    if (c.shape != WordShape::chain || c.count > 1) return Fn{};
    if (c.first.unary == WordOp::function_s && c.count == 0) {  // a function of an operand
        WordLeaf plain = c.first;
        plain.unary = WordOp::push;
        if (!leaf_class(plain, a)) return Fn{};
        o = WordOp::function_s;
    } else if (!leaf_class(c.first, a)) {
        return Fn{};
    }
    if (c.count == 1) {
        const WordLink& k = c.links[0];
        if (k.widen || k.widen_right || k.inner.op != WordOp::push || !leaf_class(k.right, b))
            return Fn{};
        o = k.op;
    }
    switch (a) {
    case LeafClass::constant: return pick_for<Use, LeafClass::constant>(o, b);
    case LeafClass::int_var: return pick_for<Use, LeafClass::int_var>(o, b);
    case LeafClass::single_var: return pick_for<Use, LeafClass::single_var>(o, b);
    case LeafClass::int_element: return pick_for<Use, LeafClass::int_element>(o, b);
    default: return pick_for<Use, LeafClass::single_element>(o, b);
    }
}

} // namespace words

// A chain operand; `rich`: with its unary operation, which is a function only in chains with
// single operations (`singles`).
template <bool rich, bool singles>
[[gnu::always_inline]] inline bool chain_operand(Interp& in, const WordCode& c,
                                                 const WordLeaf& l, uint32_t& v) {
    if (!words::leaf_operand(in, c, l, v)) return false;
    if constexpr (!rich) {
        return true;
    } else {
        if (l.unary == WordOp::push) return true;
        if (singles && l.unary == WordOp::function_s)
            return single_function_word(in.expr.quiet, l.function, v, v);
        return words::apply_unary(l.unary, v);
    }
}
template <bool singles>
[[gnu::always_inline]] inline bool chain_operation(Interp& in, WordOp o, uint8_t set,
                                                   uint32_t& v, uint32_t r) {
    if constexpr (singles) return words::apply(in.expr.quiet, o, set, v, r);
    return words::apply_integer(o, set, v, r);
}

// The chain form; `singles`: it holds single operations, which may meet the overflow rule;
// `rich`: it has unary operations or inner operators.
template <bool singles, bool rich>
bool run_chain(Interp& in, const WordCode& c, uint32_t& out) {
    uint32_t v;
    if (singles) in.expr.quiet.overflow_mode = 1;
    if (!chain_operand<rich, singles>(in, c, c.first, v)) return false;
    for (unsigned i = 0; i < c.count; ++i) {
        const WordLink& k = c.links[i];
        uint32_t r;
        if (!chain_operand<rich, singles>(in, c, k.right, r)) return false;
        if (rich && k.inner.op != WordOp::push) {  // the right operand's own operator
            uint32_t r2;
            if (!chain_operand<rich, singles>(in, c, k.inner.right, r2)) return false;
            if (k.inner.widen) r = fp::single_word_of_int(static_cast<int16_t>(r));
            if (!chain_operation<singles>(in, k.inner.op, k.inner.set, r, r2)) return false;
            if (k.widen_right) r = fp::single_word_of_int(static_cast<int16_t>(r));
        }
        if (k.widen) v = fp::single_word_of_int(static_cast<int16_t>(v));
        if (!chain_operation<singles>(in, k.op, k.set, v, r)) return false;
    }
    out = v;
    return !singles || in.expr.quiet.overflow_mode == 1;
}

// Every chain has its routine (a compiled form or a run_chain); the stack form runs here.
[[gnu::always_inline]] inline bool run_words(Interp& in, const WordCode& c, uint32_t& out) {
    if (c.fn) return c.fn(in, c, out);
    return run_word_stack(in, c, out);
}

// A target's index form: the index of the element to store into.
[[gnu::always_inline]] inline bool run_index_words(Interp& in, const WordCode& c,
                                                   uint32_t& index) {
    if (c.shape == WordShape::chain && c.count == 0) {  // a constant or variable subscript
        int32_t sub;
        const WordLeaf& l = c.first;
        return words::subscript_value(in, l.subscript, l.place, l.word, sub) &&
               words::index_into(c.arrays[c.result_array], sub, index);
    }
    return run_words(in, c, index);
}

// The accumulator as the steps leave it with a word form's result.
inline void set_accumulator(Value& acc, bool single, uint32_t w) {
    uint64_t bits = uint64_t{single ? w : (w & 0xFFFF)} << 32;
    std::memcpy(acc.b, &bits, 8);
    acc.type = single ? ValType::Single : ValType::Integer;
}

// A word form's result as the value the steps give.
inline Value word_value(const WordCode& code, uint32_t w) {
    Value v;
    set_accumulator(v, code.single, w);
    return v;
}

} // namespace basic
