// Numeric expressions of the program text in decoded form, kept beside the text.
//
// The second time the evaluator starts on the same place of the program text within one
// generation of the variable places (nothing moved, created, erased, poked or edited since),
// the expression is decoded once into a short list of typed steps: every step names the kinds
// of the values it takes and leaves, and every conversion the evaluator would make is a step
// of its own.  Running the steps either gives exactly the value the evaluator would compute
// from the text, or gives up at once, with nothing changed, at anything out of the ordinary:
// an integer result that would become a single, a numeric message, an error.  The evaluator
// then reads the text as it always does, so messages and errors come from one place only.
//
// A form that the decoder cannot build with certainty is not built: strings, user functions,
// functions other than the numeric ones, anything an extension has taken over.  Every form is
// checked by verify_form before it is kept.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>

#include "numbers/float_words.h"
#include "runtime/interp.h"

namespace basic {

// Words are copied to and from the stored bytes (low byte first) as they lie in memory.
static_assert(std::endian::native == std::endian::little);

// The kind of a value a step leaves, fixed when the form is decoded.
enum class NumKind : uint8_t { integer, single, double_ };
// The bytes a value of kind `k` takes: 2, 4 or 8.
constexpr unsigned bytes_of(NumKind k) {
    return 2u << static_cast<unsigned>(k);
}

// Where a binary step takes its right operand from.
enum class Src : uint8_t {
    stack,     // the top of the value stack (popped)
    constant,  // `word`, of the kind the operation takes on its right
    variable,  // the variable whose value is at `place`, of that kind
    element,   // the element of a one-dimensional array, its subscript in the step, with the
               // fields of an element step that holds its subscript (see Op::elem_int)
};

// Typed steps.  Unary steps work on the top; binary steps take the left operand under the
// right one (or the top, with the right operand in the step).  Integers are held as their
// 16-bit pattern, singles and doubles as the words of their stored bytes read low byte first.
enum class Op : uint8_t {
    const_int,
    const_single,
    const_double,  // push `word`
    var_int,
    var_single,
    var_double,  // push the value at `place` (record `record`)
    // Pop `arg` subscripts (integers, already less the base and checked not to be negative),
    // push the element of the array record `record`, whose elements start at `place`; a
    // one-dimensional array's size is in `word`.  With `src` constant or variable, the
    // array has one dimension and its subscript is the integer `sub` or the variable at `sub`
    // (record `sub_record`, an integer or a single as `sub_kind` says), made an integer by
    // the CINT rule, checked and less the base as the steps would do it.
    elem_int,
    elem_single,
    elem_double,
    subscript,  // an integer subscript checked against the array base and less it
    // Conversions of the top.
    int_to_single,
    int_to_double,
    single_to_double,  // exact
    single_to_int,
    double_to_int,     // the CINT rule
    double_to_single,  // rounded
    // Unary operators of the top.
    neg_int,
    neg_single,
    neg_double,
    not_int,
    // Binary operators.
    add_int,
    sub_int,
    mul_int,
    add_single,
    sub_single,
    mul_single,
    div_single,
    pow_single,
    add_double,
    sub_double,
    mul_double,
    div_double,
    idiv_int,
    mod_int,
    and_int,
    or_int,
    xor_int,
    eqv_int,
    imp_int,
    rel_int,
    rel_single,
    rel_double,  // relation set `arg` (> 1, = 2, < 4): an integer
    // Functions of the top.
    sgn_int,
    sgn_single,
    sgn_double,
    abs_int,
    abs_single,
    abs_double,
    int_single,
    int_double,
    fix_single,
    fix_double,
    fn_single,  // SQR, SIN, LOG, EXP, COS, TAN or ATN (function number `arg`) of a single
    count_
};

struct Step {
    Op op = Op::const_int;
    Src src = Src::stack;
    uint8_t arg = 0;
    Addr record = 0;
    Addr place = 0;
    Addr sub = 0;
    Addr sub_record = 0;
    NumKind sub_kind = NumKind::integer;
    Src sub_src = Src::stack;  // an element held in the step: where its subscript comes from
    uint64_t word = 0;
};

constexpr unsigned max_form_steps = 32;
constexpr unsigned max_form_depth = 16;

struct ExprForm;
// The routine that runs a form's steps, chosen for its shape when it is decoded: all run the
// same steps the same way; the short forms without the general loop.
using FormRun = bool (*)(Interp& in, const ExprForm& form, uint64_t* out);

// One decoded expression, or the subscript list of an assignment's target (which leaves one
// integer per subscript).
struct ExprForm {
    FormRun run = nullptr;
    uint8_t count = 0;
    uint8_t results = 1;                // the values the steps leave
    NumKind result = NumKind::integer;  // the kind of the (last) one
    bool transcendental = false;        // uses SQR..ATN, whose hook point may compute them
    uint16_t stack_need = 0;            // a bound on the stack bytes the evaluator would use
    TextPos end = 0;                    // the character after it, before blanks are passed
    Step steps[max_form_steps];
};

// An assignment's target: a simple variable, or an array element with its subscripts.
struct TargetForm {
    Addr place = 0;   // a simple variable's value; an array's elements
    Addr record = 0;  // the variable's or the array's record
    NumKind kind = NumKind::single;
    uint8_t subscripts = 0;  // 0 for a simple variable
    ExprForm subs;           // the subscripts' steps; `subs.end` is the end of the target
    // One subscript that is a variable or an integer constant: the element step's `src`,
    // `sub` and `sub_kind` for it (the steps say the same), else Src::stack.
    Src sub_src = Src::stack;
    Addr sub = 0;
    NumKind sub_kind = NumKind::integer;
    uint16_t size = 0;  // a one-dimensional array's elements
};

// Decodes the numeric expression whose first character is at `at` (a text position, not a
// mark).  False for anything the steps do not hold; nothing of the interpreter state changes.
bool decode_expression(const Interp& in, TextPos at, ExprForm& out);
// Decodes a numeric assignment target at `at` (a letter); `out.subs.end` is the character
// after it.  False for strings, missing variables or arrays, and anything unusual.
bool decode_target(const Interp& in, TextPos at, TargetForm& out);

// Re-derives the kind of every value from the steps and from the data area (the type byte of
// each variable's and array's record, the constants' kinds) and checks that each step takes
// what it claims, that the stack never runs dry or too deep, and that the form leaves what it
// says.  The decoders keep only forms that pass.
bool verify_form(const Interp& in, const ExprForm& form);

// Whether a form needing `stack_need` bytes of evaluator stack may run now: the stack has
// room for all the evaluator would push.  (No form is decoded while a handler is attached to
// an evaluator hook point, nor one using SQR..ATN while their own hook point has one: the
// handlers attach when the interpreter starts, before any program runs.)  The caller has
// made sure no user function is being evaluated.
inline bool form_may_run(const Interp& in, uint16_t stack_need) {
    return in.sp >= static_cast<uint32_t>(in.string_top) + 220u + stack_need;
}
// Whether the hook points allow decoded forms at all (`transcendental`: forms using SQR..ATN).
inline bool hooks_allow_forms(const Interp& in, bool transcendental) {
    const HookTable& h = in.hooks;
    return !h.evaluator_hooks && !(transcendental && h[Hook::function_transcendental]);
}

// Picks the form's runner; the decoders call it for every form they keep.
void choose_runner(ExprForm& form);
// Runs the steps: true with the result's word in `out` (for a subscript list, the subscripts
// in `out[0..results)`), false when the text must be read instead.
[[gnu::always_inline]] inline bool run_form(Interp& in, const ExprForm& form, uint64_t* out) {
    return form.run(in, form, out);
}
// A word, or false where a step gives up; returned in registers.
struct WordResult {
    uint64_t word;
    bool ok;
};

// The single variable at `sub` as a subscript by the CINT rule (an integer's 16 bits); false
// where it gives error 6.
WordResult single_subscript_value(const Interp& in, Addr sub);
// The value of a subscript held in a step (`src` constant: `sub` itself; variable: the
// integer or single at `sub`) as an integer; false where the CINT rule gives an error.
[[gnu::always_inline]] inline bool simple_subscript_value(const Interp& in, Src src, NumKind kind,
                                                          Addr sub, int32_t& out) {
    if (kind == NumKind::integer && src == Src::variable) [[likely]] {
        const uint8_t* p = in.mem.base + sub;
        out = static_cast<int16_t>(p[0] | p[1] << 8);
        return true;
    }
    if (src == Src::constant) {
        out = static_cast<int16_t>(sub);
        return true;
    }
    WordResult r = single_subscript_value(in, sub);
    out = static_cast<int16_t>(r.word);
    return r.ok;
}

// An element target's value address, or false when the text must be read instead.
WordResult run_element_target(Interp& in, const TargetForm& target);
// The same for one subscript in the target (an integer variable or a constant).
// The index of the element a target with one subscript in it names (an integer variable, a
// single variable, a constant); false when the text must be read instead.
[[gnu::always_inline]] inline bool target_index(const Interp& in, const TargetForm& t,
                                                uint32_t& index) {
    int32_t sub;
    if (t.sub_kind == NumKind::single) {  // FOR L=1 TO 5: M(L)=A: the CINT rule's quick case
        const uint8_t* p = in.mem.base + t.sub;
        int16_t whole;
        uint32_t w =
            uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
        if (!fp::whole_of_single_word(w, whole)) return false;  // the text rounds it
        sub = whole;
    } else if (!simple_subscript_value(in, t.sub_src, t.sub_kind, t.sub, sub)) {
        return false;
    }
    // Below zero (error 5) or below the base (error 9), the difference wraps far past the size.
    index = static_cast<uint32_t>(sub - in.expr.option_base);
    return index < t.size;
}
[[gnu::always_inline]] inline bool run_simple_element_target(Interp& in, const TargetForm& t,
                                                             Addr& place) {
    uint32_t index;
    if (!target_index(in, t, index)) return false;
    place = static_cast<Addr>(t.place + index * bytes_of(t.kind));
    return true;
}
// A target's value address, or false when the text must be read instead.
[[gnu::always_inline]] inline bool run_target(Interp& in, const TargetForm& target, Addr& place) {
    if (target.subscripts == 0) {
        place = target.place;
        return true;
    }
    WordResult r = run_element_target(in, target);  // out of the runners' way
    place = static_cast<Addr>(r.word);
    return r.ok;
}

// The value a word of kind `k` stands for, as the accumulator holds it.
[[gnu::always_inline]] inline Value value_of(NumKind k, uint64_t w) {
    // An integer and a single lie in the upper four bytes, the rest zero.
    uint64_t bytes = k == NumKind::double_  ? w
                     : k == NumKind::single ? (w & 0xFFFFFFFF) << 32
                                            : (w & 0xFFFF) << 32;
    Value v;
    std::memcpy(v.b, &bytes, 8);
    v.type = static_cast<ValType>(bytes_of(k));  // the type code is the size
    return v;
}
// `w` of kind `from` converted to kind `to` as an assignment converts it; false where the
// conversion would give a message or an error.
WordResult convert_kind(Interp& in, NumKind from, NumKind to, uint64_t w);
[[gnu::always_inline]] inline bool convert_word(Interp& in, NumKind from, NumKind to, uint64_t& w) {
    if (from == to) return true;
    if (from == NumKind::integer && to == NumKind::single) {  // the commonest, and exact
        w = fp::single_word_of_int(static_cast<int16_t>(w));
        return true;
    }
    WordResult r = convert_kind(in, from, to, w);
    w = r.word;
    return r.ok;
}
// The kind of a numeric type.
inline NumKind kind_of(ValType t) {
    return t == ValType::Integer  ? NumKind::integer
           : t == ValType::Single ? NumKind::single
                                  : NumKind::double_;
}
// Stores a word of kind `k` at `place` (a variable's or element's value, which never lies
// across the end of the segment).
[[gnu::always_inline]] inline void store_word(Interp& in, Addr place, NumKind k, uint64_t w) {
    uint8_t* p = in.mem.base + place;
    switch (k) {
    case NumKind::integer:
        std::memcpy(p, &w, 2);
        return;
    case NumKind::single:
        std::memcpy(p, &w, 4);
        return;
    case NumKind::double_:
        std::memcpy(p, &w, 8);
        return;
    }
}

// Evaluates the expression at `pos` from its decoded form when it has one (decoding it when it
// has been met before), with the result in the accumulator and `pos` on the character after
// it.  False when the evaluator must read the text itself.
bool eval_decoded(Interp& in, TextPos& pos);

}  // namespace basic
