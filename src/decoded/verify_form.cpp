// The check every decoded expression passes before it is kept: the kinds of the values are
// worked out again from the steps' signatures and from the data area, independently of the
// decoder's own reasoning.
#include <iterator>

#include "decoded/expr_form.h"
#include "expr/variables.h"

namespace basic {
namespace {

enum class Shape : uint8_t { push, element, unary, binary };

struct Signature {
    Shape shape;
    NumKind in;     // unary: the operand; binary: the left operand
    NumKind right;  // binary: the right operand
    NumKind out;
};

constexpr NumKind I = NumKind::integer, S = NumKind::single, D = NumKind::double_;

// By Op, in its order.
constexpr Signature signatures[] = {
    {Shape::push, I, I, I},    {Shape::push, S, S, S},    {Shape::push, D, D, D},  // constants
    {Shape::push, I, I, I},    {Shape::push, S, S, S},    {Shape::push, D, D, D},  // variables
    {Shape::element, I, I, I}, {Shape::element, I, I, S}, {Shape::element, I, I, D},
    {Shape::unary, I, I, I},  // subscript
    {Shape::unary, I, I, S},   {Shape::unary, I, I, D},   {Shape::unary, S, S, D},
    {Shape::unary, S, S, I},   {Shape::unary, D, D, I},   {Shape::unary, D, D, S},
    {Shape::unary, I, I, I},   {Shape::unary, S, S, S},   {Shape::unary, D, D, D},  // negations
    {Shape::unary, I, I, I},                                                        // NOT
    {Shape::binary, I, I, I},  {Shape::binary, I, I, I},  {Shape::binary, I, I, I},
    {Shape::binary, S, S, S},  {Shape::binary, S, S, S},  {Shape::binary, S, S, S},
    {Shape::binary, S, S, S},  {Shape::binary, S, S, S},  {Shape::binary, D, D, D},
    {Shape::binary, D, D, D},  {Shape::binary, D, D, D},  {Shape::binary, D, D, D},
    {Shape::binary, I, I, I},  {Shape::binary, I, I, I},  {Shape::binary, I, I, I},
    {Shape::binary, I, I, I},  {Shape::binary, I, I, I},  {Shape::binary, I, I, I},
    {Shape::binary, I, I, I},  {Shape::binary, I, I, I},  {Shape::binary, S, S, I},
    {Shape::binary, D, D, I},                                                       // relations
    {Shape::unary, I, I, I},   {Shape::unary, S, S, I},   {Shape::unary, D, D, I},  // SGN
    {Shape::unary, I, I, I},   {Shape::unary, S, S, S},   {Shape::unary, D, D, D},  // ABS
    {Shape::unary, S, S, S},   {Shape::unary, D, D, D},                             // INT
    {Shape::unary, S, S, S},   {Shape::unary, D, D, D},                             // FIX
    {Shape::unary, S, S, S},                                                        // SQR..ATN
};
static_assert(std::size(signatures) == static_cast<std::size_t>(Op::count_));

bool is_variable(Op o) {
    return o >= Op::var_int && o <= Op::var_double;
}
bool is_relation(Op o) {
    return o >= Op::rel_int && o <= Op::rel_double;
}

// The kind of the variable whose record is at `record` and whose value is said to be at
// `place`, from the record itself; false when the place is not its value.
bool variable_kind(const Interp& in, Addr record, Addr place, NumKind& k) {
    if (record < in.variables_start || record >= in.arrays_start) return false;
    if (record_value(in, record) != place) return false;
    auto t = static_cast<ValType>(in.mem[record]);
    if (t != ValType::Integer && t != ValType::Single && t != ValType::Double) return false;
    k = kind_of(t);
    return true;
}

// An array of `dims` dimensions whose elements are of kind `out` at `s.place` (the size of a
// one-dimensional one in `s.word`), from its record.
bool array_fits(const Interp& in, const Step& s, NumKind out, unsigned dims) {
    if (s.record < in.arrays_start || s.record >= in.arrays_end) return false;
    auto t = static_cast<ValType>(in.mem[s.record]);
    if (t == ValType::String || kind_of(t) != out) return false;
    Addr body = record_value(in, s.record);
    if (in.mem[static_cast<Addr>(body + 2)] != dims || dims == 0) return false;
    if (array_elements(in, s.record) != s.place) return false;
    return dims != 1 || s.word == in.mem.word(static_cast<Addr>(body + 3));
}

// An element held in a step: one dimension, its subscript an integer constant or an integer
// or single variable.
bool held_element_fits(const Interp& in, const Step& s, NumKind out) {
    if (!array_fits(in, s, out, 1)) return false;
    if (s.sub_src == Src::constant) return true;
    NumKind k;
    return s.sub_src == Src::variable && variable_kind(in, s.sub_record, s.sub, k) &&
           k == s.sub_kind && k != NumKind::double_;
}

bool valid_function(uint8_t number) {
    return number == 0x07 || (number >= 0x09 && number <= 0x0E);
}

}  // namespace

bool verify_form(const Interp& in, const ExprForm& form) {
    NumKind kinds[max_form_depth];
    unsigned n = 0;
    if (form.count > max_form_steps) return false;
    // The runners take the first step for a constant, a variable or an element whose
    // subscript is in the step: every form starts so.
    if (form.count != 0 && form.steps[0].op > Op::var_double &&
        (signatures[static_cast<uint8_t>(form.steps[0].op)].shape != Shape::element ||
         form.steps[0].src == Src::stack))
        return false;
    for (unsigned i = 0; i < form.count; ++i) {
        const Step& s = form.steps[i];
        if (s.op >= Op::count_) return false;
        const Signature& sig = signatures[static_cast<uint8_t>(s.op)];
        if (s.src != Src::stack && sig.shape != Shape::binary && sig.shape != Shape::element)
            return false;
        switch (sig.shape) {
        case Shape::push:
            if (is_variable(s.op)) {
                NumKind k;
                if (!variable_kind(in, s.record, s.place, k) || k != sig.out) return false;
            }
            break;
        case Shape::element:
            if (s.src != Src::stack) {  // one subscript, in the step
                if (s.arg != 1 || s.sub_src != s.src || !held_element_fits(in, s, sig.out))
                    return false;
                break;
            }
            if (!array_fits(in, s, sig.out, s.arg)) return false;
            if (n < s.arg) return false;
            for (unsigned j = 0; j < s.arg; ++j)
                if (kinds[--n] != NumKind::integer) return false;
            break;
        case Shape::unary:
            if (n == 0 || kinds[--n] != sig.in) return false;
            if (s.op == Op::fn_single && !valid_function(s.arg)) return false;
            break;
        case Shape::binary:
            if (s.src == Src::stack) {
                if (n < 2 || kinds[--n] != sig.right) return false;
            } else if (s.src == Src::variable) {
                NumKind k;
                if (!variable_kind(in, s.record, s.place, k) || k != sig.right) return false;
            } else if (s.src == Src::element) {
                if (!held_element_fits(in, s, sig.right)) return false;
            } else if (s.src != Src::constant) {
                return false;
            }
            if (n == 0 || kinds[--n] != sig.in) return false;
            if (is_relation(s.op) && (s.arg == 0 || s.arg > 7)) return false;
            break;
        }
        if (n == max_form_depth) return false;
        kinds[n++] = sig.out;
    }
    if (n != form.results) return false;
    for (unsigned i = 0; i < n; ++i)
        if (kinds[i] != form.result) return false;
    return true;
}

}  // namespace basic
