// The binary operators: promotion to a common type, the integer routines with their redo in
// single precision on overflow, the per-type routine tables, "\", MOD, the logical
// operators and the dispatcher the evaluator calls with an operator token.
#include <iterator>

#include "numbers/float_core.h"
#include "numbers/numbers.h"

namespace basic {

using namespace fp;

namespace {

// Operator index of the routine tables: add, subtract, multiply, divide.
enum ArithIndex : uint8_t { add_op, sub_op, mul_op, div_op };

using Binary = Value (*)(NumEnv&, const Value&, const Value&);

struct Promoted {
    Value l, r;
};

// Both operands in their common type: double if either is, else single if either is.
// Every widening here is exact.
Promoted promote(NumEnv& env, const Value& l, const Value& r) {
    require_number(l);
    require_number(r);
    if (l.type == r.type) return {l, r};
    if (l.type == ValType::Double || r.type == ValType::Double) return {to_double(l), to_double(r)};
    return {to_single(env, l), to_single(env, r)};
}

// The most common mixed pair, a single and an integer, as promote gives it, without its
// general steps; false for every other pair.
bool single_with_integer(const Value& l, const Value& r, Promoted& p) {
    auto single_copy = [](const Value& v) {
        return Value::single_bytes(v.b[4], v.b[5], v.b[6], v.b[7]);
    };
    if (l.type == ValType::Single && r.type == ValType::Integer) {
        p = {single_copy(l), single_from_int(r.int_value())};
        return true;
    }
    if (l.type == ValType::Integer && r.type == ValType::Single) {
        p = {single_from_int(l.int_value()), single_copy(r)};
        return true;
    }
    return false;
}

Value redo_single(NumEnv& env, Binary op, const Value& l, const Value& r) {
    return op(env, to_single(env, l), to_single(env, r));
}

Value integer_result(NumEnv& env, int32_t n, Binary redo, const Value& l, const Value& r) {
    if (n >= -32768 && n <= 32767) return Value::integer(static_cast<int16_t>(n));
    return redo_single(env, redo, l, r);
}

Value integer_add(NumEnv& env, const Value& l, const Value& r) {
    return integer_result(env, int32_t{l.int_value()} + r.int_value(), single_add, l, r);
}

// -32768 has no negation: the difference is formed in single precision and must come back
// as an integer.
Value integer_sub(NumEnv& env, const Value& l, const Value& r) {
    if (r.int_value() == -32768)
        return to_integer(single_add(env, to_single(env, l), single_from_unsigned(32768)));
    return integer_add(env, l, Value::integer(static_cast<int16_t>(-r.int_value())));
}

Value integer_mul(NumEnv& env, const Value& l, const Value& r) {
    return integer_result(env, int32_t{l.int_value()} * r.int_value(), single_mul, l, r);
}

Value integer_div(NumEnv& env, const Value& l, const Value& r) {
    return redo_single(env, single_div, l, r);
}

constexpr Binary integer_ops[] = {integer_add, integer_sub, integer_mul, integer_div};
constexpr Binary single_ops[] = {single_add, single_sub, single_mul, single_div};
constexpr Binary double_ops[] = {double_add, double_sub, double_mul, double_div};

Value arithmetic(NumEnv& env, ArithIndex index, const Value& l, const Value& r) {
    if (l.type == r.type) {  // the common case needs no promoted copies
        switch (l.type) {
        case ValType::Integer:
            return integer_ops[index](env, l, r);
        case ValType::Single:
            return single_ops[index](env, l, r);
        case ValType::Double:
            return double_ops[index](env, l, r);
        case ValType::String:
            raise_error(err::type_mismatch);
        }
    }
    if (Promoted p; single_with_integer(l, r, p)) return single_ops[index](env, p.l, p.r);
    Promoted p = promote(env, l, r);
    switch (p.l.type) {
    case ValType::Integer:
        return integer_ops[index](env, p.l, p.r);
    case ValType::Single:
        return single_ops[index](env, p.l, p.r);
    default:
        return double_ops[index](env, p.l, p.r);
    }
}

// -32768 divided by -1 does not fit: the processor's divide fault, error 11.
void check_divide_fault(int16_t l, int16_t r) {
    if (l == -32768 && r == -1) raise_error(err::division_by_zero);
}

int16_t as_int(int32_t n) {
    return static_cast<int16_t>(n);
}

Value and_op(NumEnv&, const Value& l, const Value& r) {
    return Value::integer(as_int(cint(l) & cint(r)));
}
Value or_op(NumEnv&, const Value& l, const Value& r) {
    return Value::integer(as_int(cint(l) | cint(r)));
}
Value xor_op(NumEnv&, const Value& l, const Value& r) {
    return Value::integer(as_int(cint(l) ^ cint(r)));
}
Value eqv_op(NumEnv&, const Value& l, const Value& r) {
    return Value::integer(as_int(~(cint(l) ^ cint(r))));
}
Value imp_op(NumEnv&, const Value& l, const Value& r) {
    return Value::integer(as_int(~cint(l) | cint(r)));
}

// Operator routines by token - 0xE9.
constexpr Binary operator_routines[] = {
    /* E9 + */ add_numbers,      /* EA - */ subtract_numbers,
    /* EB * */ multiply_numbers, /* EC / */ divide_numbers,
    /* ED ^ */ power_numbers,    /* EE AND */ and_op,
    /* EF OR */ or_op,           /* F0 XOR */ xor_op,
    /* F1 EQV */ eqv_op,         /* F2 IMP */ imp_op,
    /* F3 MOD */ mod_numbers,    /* F4 \ */ int_divide_numbers,
};
static_assert(std::size(operator_routines) == op::last - op::first + 1);
static_assert(std::size(binary_precedence) == op::last - op::first + 1);

}  // namespace

Value add_numbers(NumEnv& env, const Value& l, const Value& r) {
    return arithmetic(env, add_op, l, r);
}
Value subtract_numbers(NumEnv& env, const Value& l, const Value& r) {
    return arithmetic(env, sub_op, l, r);
}
Value multiply_numbers(NumEnv& env, const Value& l, const Value& r) {
    return arithmetic(env, mul_op, l, r);
}
Value divide_numbers(NumEnv& env, const Value& l, const Value& r) {
    return arithmetic(env, div_op, l, r);
}

Value single_arithmetic(NumEnv& env, uint8_t token, const Value& l, const Value& r) {
    return single_ops[token - op::plus](env, l, r);
}
Value double_arithmetic(NumEnv& env, uint8_t token, const Value& l, const Value& r) {
    return double_ops[token - op::plus](env, l, r);
}

int compare_numbers(NumEnv& env, const Value& l, const Value& r) {
    if (l.type == r.type) {
        switch (l.type) {
        case ValType::Integer: {
            int16_t a = l.int_value(), b = r.int_value();
            return a < b ? -1 : a > b ? 1 : 0;
        }
        case ValType::Single:
            return single_compare(l, r);
        case ValType::Double:
            return double_compare(l, r);
        case ValType::String:
            raise_error(err::type_mismatch);
        }
    }
    if (Promoted p; single_with_integer(l, r, p)) return single_compare(p.l, p.r);
    Promoted p = promote(env, l, r);
    switch (p.l.type) {
    case ValType::Integer: {
        int16_t a = p.l.int_value(), b = p.r.int_value();
        return a < b ? -1 : a > b ? 1 : 0;
    }
    case ValType::Single:
        return single_compare(p.l, p.r);
    default:
        return double_compare(p.l, p.r);
    }
}

Value relation_numbers(NumEnv& env, uint8_t mask, const Value& l, const Value& r) {
    return Value::integer((mask & outcome_bit(compare_numbers(env, l, r))) ? -1 : 0);
}

// A zero divisor of "\" and MOD is the division-by-zero rule, with a single result.
Value int_divide_numbers(NumEnv& env, const Value& l, const Value& r) {
    int16_t a = cint(l), d = cint(r);
    if (d == 0) return division_by_zero(env, Prec::Single, a < 0);
    check_divide_fault(a, d);
    return Value::integer(as_int(a / d));
}

// The remainder of equal operands is 0 before the divisor is looked at, so 0 MOD 0 is 0.
Value mod_numbers(NumEnv& env, const Value& l, const Value& r) {
    int16_t a = cint(l), d = cint(r);
    if (a == d) return Value::integer(0);
    if (d == 0) return division_by_zero(env, Prec::Single, a < 0);
    check_divide_fault(a, d);
    return Value::integer(as_int(a % d));
}

Value num_not(const Value& v) {
    return Value::integer(as_int(~cint(v)));
}

Value apply_operator(NumEnv& env, uint8_t token, const Value& l, const Value& r) {
    if (token < op::first || token > op::last) raise_error(err::syntax);
    return operator_routines[token - op::first](env, l, r);
}

}  // namespace basic
