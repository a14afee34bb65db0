// Inside the numeric core: floats unpacked into sign, biased exponent and a left-aligned
// mantissa, and the one place where results are normalised, rounded and packed.  Not part of
// the public interface (numbers.h).
#pragma once
#include <cstdint>

#include "numbers/numbers.h"
#include "runtime/error.h"

namespace basic::fp {

enum class Prec : uint8_t { Single, Double };

// A float with its hidden bit restored.  `m` is left-aligned: bit 63 is the leading 1 of a
// normalised value.  A single's 24 bits are bits 63..40 and its extension byte bits 39..32;
// a double's 56 bits are bits 63..8 and its rounding byte bits 7..0.  value = m / 2^64 *
// 2^(exp - 128); exp 0 means zero.
struct Unpacked {
    uint64_t m = 0;
    int exp = 0;
    bool neg = false;
};

constexpr int single_bias_int = 0x98;  // exponent byte of a 24-bit whole number's unit bit
constexpr int double_bias_int = 0xB8;  // the same for a 56-bit one

inline Prec prec_of(const Value& v) {
    return v.type == ValType::Double ? Prec::Double : Prec::Single;
}
inline bool is_zero(const Value& v) {
    return v.b[7] == 0;
}

// Unpacks a single or double (the type of `v`); zero gives m = 0, exp = 0.
Unpacked unpack(const Value& v);
// Unpacks the single view (upper four bytes) whatever the type.
Unpacked unpack_single_view(const Value& v);

Value zero_of(Prec p);
Value max_of(Prec p, bool neg);

// Prints message 6 or 11 as the overflow-message mode allows (1: once, then 2).
void numeric_message(NumEnv& env, uint8_t code);
// The overflow rule: largest magnitude of the sign, message "ПЕРЕПОЛНЕНИЕ".
Value overflow(NumEnv& env, Prec p, bool neg);
// The division-by-zero rule: largest magnitude of the dividend's sign, its message.
Value division_by_zero(NumEnv& env, Prec p, bool neg);

// Rounds (singles: extension masked to its guard, round and sticky bits; ties to even),
// applies the overflow rule past exponent 255 and the zero rule at exponent 0 or below, and
// packs.  `u.m` must be normalised (bit 63 set) or 0.
Value round_pack(NumEnv& env, Unpacked u, Prec p);
// Shifts the leading 1 up to bit 63, lowering the exponent (underflow gives zero), then
// rounds and packs.
Value normalise_pack(NumEnv& env, Unpacked u, Prec p);

// The double rounded to single: half away from zero, carry into the exponent, overflow rule.
Value double_to_single(NumEnv& env, const Value& d);
// The same through the unpacked form, kept as the reference of the word routine.
Value general_double_to_single(NumEnv& env, const Value& d);

// Shifts `r` (a 64-bit register whose low byte is the extension) right by `d` places; bit 5
// of the low byte is sticky: it ends up set if any 1 passed below it, and it stands for
// everything below the round bit (bits 4..0 are folded into it).
uint64_t shift_right_sticky(uint64_t r, int d);

// Whole-number helpers on unpacked values of precision p.
int frac_bits(const Unpacked& u, Prec p);  // number of fraction bits of the mantissa
// floor(|u|) as a whole number (u.neg ignored), clamped to 64 bits; for |u| < 2^63.
uint64_t magnitude_floor(const Unpacked& u, Prec p);

// A value from a whole number: magnitude `n` (< 2^56), sign, exact for the type's width.
Value from_whole(NumEnv& env, uint64_t n, bool neg, Prec p);

// Single and double primitives used by the other routines of the core.  They work on the
// stored bytes held in one register (float_words.h): 32 bits for a single, 64 for a double;
// the operands of the double routines are doubles.
Value single_add(NumEnv& env, const Value& a, const Value& b);
Value single_sub(NumEnv& env, const Value& a, const Value& b);
Value single_mul(NumEnv& env, const Value& a, const Value& b);
Value single_div(NumEnv& env, const Value& a, const Value& b);
int single_compare(const Value& a, const Value& b);
// The same single operations through the unpacked form shared with doubles: slower, kept as
// the reference the register routines are checked against.
Value general_single_add(NumEnv& env, const Value& a, const Value& b);
Value general_single_mul(NumEnv& env, const Value& a, const Value& b);
Value general_single_div(NumEnv& env, const Value& a, const Value& b);
int general_single_compare(const Value& a, const Value& b);
// An integer as a single, exactly (through the shared packer).
Value general_single_from_int(int16_t n);
Value single_from_int(int16_t n);
Value double_add(NumEnv& env, const Value& a, const Value& b);
Value double_sub(NumEnv& env, const Value& a, const Value& b);
Value double_mul(NumEnv& env, const Value& a, const Value& b);
Value double_div(NumEnv& env, const Value& a, const Value& b);
int double_compare(const Value& a, const Value& b);
// The double operations through the unpacked form: the reference of the register routines.
Value general_double_add(NumEnv& env, const Value& a, const Value& b);
Value general_double_sub(NumEnv& env, const Value& a, const Value& b);
Value general_double_mul(NumEnv& env, const Value& a, const Value& b);
Value general_double_div(NumEnv& env, const Value& a, const Value& b);
int general_double_compare(const Value& a, const Value& b);
// INT and float_to_int24 through the unpacked form and the shared packer (conversions.cpp).
Value general_floor(const Value& v);
int32_t general_float_to_int24(const Value& v);

// Small constructors for constants written as stored bytes.
inline Value sng(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
    return Value::single_bytes(b0, b1, b2, b3);
}
inline Value single_one() {
    return sng(0x00, 0x00, 0x00, 0x81);
}
inline Value flip_sign(Value v) {
    if (v.b[7] != 0) v.b[6] ^= 0x80;
    return v;
}
inline Value with_exponent(Value v, uint8_t e) {
    v.b[7] = e;
    return v;
}
inline void require_number(const Value& v) {
    if (v.is_string()) raise_error(err::type_mismatch);
}

// Powers of ten as doubles, 10^0 .. 10^38 (correctly rounded to 56 bits).
Value power_of_ten(int k);

}  // namespace basic::fp
