// Numeric expressions of the program text kept in a decoded form beside the text.
//
// The second time the evaluator starts on the same place of the program text within one
// generation of the variable places (nothing moved, created, erased, poked or edited since),
// the expression is decoded once into a list of steps: constants already converted, variables
// and array records by address, operators in the order the evaluator applies them.  Running
// the steps gives the same value, the same messages and the same errors in the same order as
// reading the text again, and leaves the text position where the evaluator would leave it.
// Only the bookkeeping beside the data area changes: nothing the program can see.
//
// The evaluator's hook points are honoured by not running the steps while a handler is
// attached to them (see steps_may_run); the hook for tokens without an operand rule concerns
// only tokens the decoder refuses (the extension's 0xFD and 0xFE keywords), and the one for
// SQR..ATN only expressions that use them.
#pragma once
#include <cstdint>

#include "runtime/interp.h"

namespace basic {

enum class StepKind : uint8_t {
    constant,   // push `value`
    variable,   // push the variable of type `value.type` at `place`
    element,    // pop `arg` subscripts, push the element of the array record at `place`
    subscript,  // the top as a subscript: CINT, checks, less the array base
    negate,     // unary minus
    not_,       // NOT
    prepare,    // the left operand of operator `arg` as the operator takes it
    binary,     // operator token `arg`
    relation,   // relation set `arg` (> 1, = 2, < 4)
    binary_with,    // operator `arg` with the right operand in the step (a constant, or the
    relation_with,  // variable at `place`): the operand step and the operator step in one
    element_with,   // the element of type `arg` of the one-dimensional array at `record`,
                    // its subscript the operand in the step
    function,   // core function number `arg` on the top
};

struct Step {
    StepKind kind = StepKind::constant;
    uint8_t arg = 0;
    bool ends_operand = false;  // the evaluator clears the overflow-message mode after it
    bool constant_operand = false;  // binary_with, relation_with: `value` is the operand
    Addr place = 0;
    Addr record = 0;  // element_with
    Value value;
};

constexpr unsigned max_steps = 40;
constexpr unsigned max_depth = 24;

// The commonest expressions, run without the general step loop.
enum class ExprShape : uint8_t {
    general,
    operand,            // one constant or variable
    operand_operator,   // constant or variable, then binary_with or relation_with
    chain,              // the same with more operators of that kind after it
};

// The word form of an expression whose operands are all integers and singles: the same
// operations on 32-bit words of types known when it is decoded (an integer as its number, a
// single as its four stored bytes read low byte first).  It is run first and gives up, leaving
// nothing changed, at anything the words do not hold: an integer result outside -32768..32767,
// an overflow or division-by-zero message, a subscript the checks would refuse, a zero divisor
// of \ or MOD.  The steps then run from the start and do what the evaluator does there.
//
// Most expressions are a chain: an operand, then operators each with its own operand (a
// constant, a variable or an element of a one-dimensional array with such a subscript),
// applied left to right.  The others run on a small stack of words.
enum class WordOp : uint8_t {
    push,         // the operand
    to_single,    // the integer on top as a single
    to_single_2,  // the integer under the top as a single
    index,        // the integer or single (`arg` 1) on top as an index into array `array`
    element,      // the element at the index on top (`arg` 1: a single, else an integer)
    add_i, sub_i, mul_i, and_i, or_i, xor_i, idiv_i, mod_i, rel_i,
    add_s, sub_s, mul_s, div_s, pow_s, rel_s,
    neg_i, neg_s, not_i, abs_i, abs_s, sgn_i, sgn_s, int_s, csng_i,
    function_s,  // SQR, SIN, LOG, EXP, COS, TAN, ATN (function number `arg`) of a single
};

// Where an operation takes its (right) operand from.
enum class WordSource : uint8_t {
    stack, constant, int_var, single_var, int_var_as_single,
};

struct WordStep {
    WordOp op = WordOp::push;
    WordSource src = WordSource::stack;
    uint8_t arg = 0;    // relations: the set (> 1, = 2, < 4)
    uint8_t array = 0;  // index, element: the array of the expression's table
    Addr place = 0;     // a variable operand
    uint32_t word = 0;  // a constant operand, in the operation's type
};

// An operand of a chain.
enum class LeafKind : uint8_t {
    constant, int_var, single_var, int_var_as_single,
    element,  // of array `array`: `element` says its type, `place`/`word` its subscript
};
enum class ElementRead : uint8_t { integer, single, integer_as_single };
struct WordLeaf {
    LeafKind kind = LeafKind::constant;
    WordSource subscript = WordSource::constant;  // element: constant, int_var, single_var
    ElementRead element = ElementRead::integer;
    uint8_t array = 0;
    // A unary operation on the operand (negation, NOT, ABS, SGN, INT, CSNG, or function_s
    // with the function's number in `function`), else push.
    WordOp unary = WordOp::push;
    uint8_t function = 0;
    Addr place = 0;
    uint32_t word = 0;  // a constant, or an element's constant subscript
};
// The right operand of a link is a leaf, or a leaf and an operator with its own operand
// (`inner`), which bind tighter than the link's operator.
struct WordInner {
    WordOp op = WordOp::push;  // push: none
    uint8_t set = 0;
    bool widen = false;  // the leaf is an integer the inner operation takes as a single
    WordLeaf right;
};
struct WordLink {
    WordOp op = WordOp::add_i;  // one of the binary operations
    uint8_t set = 0;            // relations
    bool widen = false;         // the value so far is an integer the operation takes as a single
    bool widen_right = false;   // the inner result is an integer the operation takes as a single
    WordLeaf right;
    WordInner inner;
};

// A one-dimensional array as it stood when the expression was decoded (its record cannot
// move or change within a places generation).
struct WordArray {
    Addr elements = 0;
    uint16_t size = 0;  // elements
    uint8_t base = 0;   // OPTION BASE
};

constexpr unsigned max_word_steps = 24;
constexpr unsigned max_word_arrays = 4;
constexpr unsigned max_word_links = 8;

// The outcome bit of a comparison, as relation sets hold them: left greater 1, equal 2, left
// less 4.
inline uint8_t outcome_bit(int comparison) { return comparison > 0 ? 1 : comparison == 0 ? 2 : 4; }

enum class WordShape : uint8_t { none, chain, stack };

struct WordCode;
// The runner of a chain form: for a chain of at most one operator on the commonest operands,
// code compiled for its operand kinds and operator, else the general chain runner made for
// what the chain holds (word_steps.cpp); all give the same results.
using WordFn = bool (*)(Interp& in, const WordCode& code, uint32_t& out);

struct WordCode {
    WordShape shape = WordShape::none;
    WordFn fn = nullptr;
    bool single = false;       // the result is a single, else an integer
    bool messages = false;     // single operations that may give a numeric message
    bool rich = false;         // chain: unary operations or inner operators
    uint8_t result_array = 0;  // a target's index form: the target's array
    uint8_t count = 0;         // stack: steps; chain: links
    WordLeaf first;            // chain
    WordArray arrays[max_word_arrays];
    WordLink links[max_word_links];
    WordStep steps[max_word_steps];
};

// One decoded expression (or subscript list).
struct ExprCode {  // what every run reads first, next to the first steps
    uint8_t count = 0;
    ExprShape shape = ExprShape::general;
    bool transcendental = false;  // uses SQR..ATN (hook point 0xA1)
    uint16_t stack_need = 0;      // a bound on the stack bytes the evaluator would use
    TextPos end = 0;              // the character after it, before blanks are passed
    WordCode words;
    Step steps[max_steps];
};


// An assignment's target: a simple variable, or an array element with its subscripts.
struct TargetCode {
    Addr place = 0;  // the value of a simple variable, the record of an array
    ValType type = ValType::Single;
    uint8_t subscripts = 0;  // 0 for a simple variable
    ExprCode code;           // the subscripts' steps
};

// Decodes the numeric expression whose first character is at `at` (a text position, not a
// mark).  False for anything the steps do not hold; nothing of the interpreter state changes.
bool decode_expression(Interp& in, TextPos at, ExprCode& out);
// Decodes a numeric assignment target at `at` (a letter); `out.code.end` is the character
// after it.  False for strings, missing variables or arrays, and anything unusual.
bool decode_target(Interp& in, TextPos at, TargetCode& out);

// Whether steps needing `stack_need` bytes of evaluator stack may run now: no evaluator hook
// has a handler (SQR..ATN's own hook counts when `transcendental`), and the stack has room for
// all the evaluator would push.  The caller has made sure no user function is being evaluated.
inline bool steps_may_run(const Interp& in, uint16_t stack_need, bool transcendental) {
    const HookTable& h = in.hooks;
    if (h.evaluator_hooks || (transcendental && h[Hook::function_transcendental])) return false;
    return in.sp >= static_cast<uint32_t>(in.string_top) + 220u + stack_need;
}
inline bool steps_may_run(const Interp& in, const ExprCode& code) {
    return steps_may_run(in, code.stack_need, code.transcendental);
}

// Runs the steps: the value, as the evaluator computes it.
Value run_expression(Interp& in, const ExprCode& code);
// Runs a target's subscripts: the address of the value to store into.
Addr run_target(Interp& in, const TargetCode& target);

// Evaluates the expression at `pos` from its decoded steps when it has them (decoding it when
// it has been met before), with the result in the accumulator and `pos` on the character
// after it.  False when the evaluator must read the text itself: a string or a construct the
// steps do not hold, a place outside the program text, or one of the cases above.
bool eval_compiled(Interp& in, TextPos& pos);

} // namespace basic
