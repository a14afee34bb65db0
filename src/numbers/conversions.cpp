// The type test, the sign test and the conversions between integer, single and double:
// exact widening, the rounding narrowing, the CINT rule and the whole-number functions
// INT, FIX, SGN, ABS and unary minus.
#include "numbers/float_core.h"
#include "numbers/float_words.h"
#include "numbers/numbers.h"

namespace basic {

using namespace fp;

namespace {

// Conversions that cannot overflow still pass an environment to the shared packer; nothing
// is ever printed through this one.
struct QuietEnv {
    NumEnv env;
    operator NumEnv&() { return env; }
};
Value integer_to(int16_t n, Prec p) {
    int32_t w = n;
    return from_whole(QuietEnv{}, static_cast<uint64_t>(w < 0 ? -w : w), w < 0, p);
}

// floor of a float of precision p, same type: the magnitude rounded down for positive
// values and up for negative ones.
Value floor_float(const Value& v, Prec p) {
    Unpacked u = unpack(v);
    if (u.exp == 0 || frac_bits(u, p) <= 0) return v;
    int k = frac_bits(u, p);
    uint64_t m = u.m >> (p == Prec::Single ? 40 : 8);
    uint64_t whole;
    if (!u.neg) {
        whole = k >= 64 ? 0 : m >> k;
    } else {
        whole = (k >= 64 ? 0 : (m - 1) >> k) + 1;
    }
    return from_whole(QuietEnv{}, whole, u.neg, p);
}

Value keep_string(NumEnv&, const Value& v) {
    if (!v.is_string()) raise_error(err::type_mismatch);
    return v;
}
Value to_integer_env(NumEnv&, const Value& v) {
    return to_integer(v);
}
Value to_double_env(NumEnv&, const Value& v) {
    return to_double(v);
}

}  // namespace

namespace fp {
Value general_single_from_int(int16_t n) {
    return integer_to(n, Prec::Single);
}

Value general_floor(const Value& v) {
    require_number(v);
    if (v.type == ValType::Integer) return v;
    return floor_float(v, prec_of(v));
}

int32_t general_float_to_int24(const Value& v) {
    require_number(v);
    if (v.type == ValType::Integer) return v.int_value();
    Value s = Value::single_bytes(v.b[4], v.b[5], v.b[6], v.b[7]);
    Value f = floor_float(s, Prec::Single);
    Unpacked u = unpack(f);
    int32_t whole = static_cast<int32_t>(magnitude_floor(u, Prec::Single) & 0xFFFFFF);
    return u.neg ? -whole : whole;
}
}  // namespace fp

int sign_of(const Value& v) {
    require_number(v);
    if (v.type == ValType::Integer) {
        int16_t n = v.int_value();
        return n < 0 ? -1 : n > 0 ? 1 : 0;
    }
    if (is_zero(v)) return 0;
    return v.negative_float() ? -1 : 1;
}

Value to_single(NumEnv& env, const Value& v) {
    switch (v.type) {
    case ValType::Integer:
        return single_from_int(v.int_value());
    case ValType::Double:
        return double_to_single(env, v);
    case ValType::Single:
        return Value::single_bytes(v.b[4], v.b[5], v.b[6], v.b[7]);
    case ValType::String:
        break;
    }
    raise_error(err::type_mismatch);
}

Value to_double(const Value& v) {
    require_number(v);
    if (v.type == ValType::Integer) return double_of_word(double_word_of_int(v.int_value()));
    Value d = v;
    if (v.type == ValType::Single) {
        d.b[0] = d.b[1] = d.b[2] = d.b[3] = 0;
        d.type = ValType::Double;
    }
    return d;
}

// Halves round away from zero; the sum |x| + 0.5 is formed in single precision, so only the
// single view of a double takes part.
bool cint_in_range(const Value& v, int16_t& out) {
    require_number(v);
    if (v.type == ValType::Integer) {
        out = v.int_value();
        return true;
    }
    out = 0;
    if (is_zero(v)) return true;
    if (v.type == ValType::Single && whole_of_single_word(word_of_single(v), out)) return true;
    if (v.b[7] > 0x90) return false;
    Value magnitude = Value::single_bytes(v.b[4], v.b[5], v.b[6] & 0x7F, v.b[7]);
    Value sum = single_add(QuietEnv{}, magnitude, sng(0x00, 0x00, 0x00, 0x80));
    uint64_t whole = magnitude_floor(unpack(sum), Prec::Single);
    bool neg = v.negative_float();
    if (whole >= 32768) {
        if (!neg || whole != 32768) return false;
        out = -32768;
        return true;
    }
    out = static_cast<int16_t>(neg ? -static_cast<int32_t>(whole) : static_cast<int32_t>(whole));
    return true;
}

int16_t cint(const Value& v) {
    int16_t n;
    if (!cint_in_range(v, n)) raise_error(err::overflow);
    return n;
}

Value to_integer(const Value& v) {
    return Value::integer(cint(v));
}

Value convert_to(NumEnv& env, const Value& v, ValType target) {
    // Indexed by the type code's low three bits: 0 double, 2 integer, 3 string, 4 single.
    using Convert = Value (*)(NumEnv&, const Value&);
    static constexpr Convert by_code[8] = {to_double_env, nullptr, to_integer_env, keep_string,
                                           to_single,     nullptr, nullptr,        nullptr};
    if (target != ValType::String) require_number(v);
    return by_code[static_cast<uint8_t>(target) & 7](env, v);
}

Value single_from_unsigned(uint16_t n) {
    return single_of_word(single_word_of_whole(n, false));
}

Value single_from_signed_byte(int8_t n) {
    return single_from_int(n);
}

// Only the single view of a double takes part.
int32_t float_to_int24(const Value& v) {
    require_number(v);
    if (v.type == ValType::Integer) return v.int_value();
    return int24_of_single_word(word_of_single(v));
}

uint16_t to_unsigned16(NumEnv& env, const Value& v) {
    require_number(v);
    if (v.type == ValType::Integer) return static_cast<uint16_t>(v.int_value());
    Value lower = convert_to(env, single_from_unsigned(32768), v.type);
    Value wrap = add_numbers(env, lower, lower);
    if (compare_numbers(env, v, lower) >= 0 && compare_numbers(env, v, wrap) < 0)
        return static_cast<uint16_t>(cint(subtract_numbers(env, v, wrap)));
    return static_cast<uint16_t>(cint(v));
}

Value num_int(const Value& v) {
    require_number(v);
    switch (v.type) {
    case ValType::Single:
        return single_of_word(floor_single_word(word_of_single(v)));
    case ValType::Double:
        return double_of_word(floor_double_word(word_of_double(v)));
    default:
        return v;
    }
}

Value num_fix(const Value& v) {
    require_number(v);
    if (v.type == ValType::Integer || !v.negative_float()) return num_int(v);
    return flip_sign(num_int(flip_sign(v)));
}

Value num_sgn(const Value& v) {
    return Value::integer(static_cast<int16_t>(sign_of(v)));
}

Value num_abs(const Value& v) {
    require_number(v);
    if (v.type != ValType::Integer) {
        Value r = v;
        r.b[6] &= 0x7F;
        return r;
    }
    return v.int_value() < 0 ? num_neg(v) : v;
}

Value num_neg(const Value& v) {
    require_number(v);
    if (v.type != ValType::Integer) return flip_sign(v);
    int16_t n = v.int_value();
    if (n == -32768) return single_from_unsigned(32768);
    return Value::integer(static_cast<int16_t>(-n));
}

}  // namespace basic
