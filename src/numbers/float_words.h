// Singles and doubles held whole in one integer register, and the operations the hot paths
// run on them.  A single's word is its four stored bytes read low byte first: exponent in bits
// 31..24, sign in bit 23, mantissa below.  A double's word is its eight stored bytes the same
// way: exponent in bits 63..56, sign in bit 55.  Each routine takes the steps of its unpacked
// counterpart in float_arith.cpp and float_core.cpp (alignment with the sticky bit, the
// truncated single product, restoring division, one rounding, the overflow and zero rules) and
// gives the same bytes and the same messages; they are inline so that the polynomial loops of
// the functions keep their values in registers.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "numbers/float_core.h"

namespace basic::fp {

constexpr uint32_t single_sign = 0x800000;
constexpr uint64_t double_sign = uint64_t{1} << 55;
constexpr uint64_t double_mantissa = double_sign - 1;

// ---- Words and Values ----------------------------------------------------------------------

// Written byte by byte; the compiler makes each of these one load or store.
inline uint32_t word_of_single(const Value& v) {
    return uint32_t{v.b[4]} | (uint32_t{v.b[5]} << 8) | (uint32_t{v.b[6]} << 16) |
           (uint32_t{v.b[7]} << 24);
}
inline Value single_of_word(uint32_t w) {
    return Value::single_bytes(static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8),
                               static_cast<uint8_t>(w >> 16), static_cast<uint8_t>(w >> 24));
}
inline uint64_t word_of_double(const Value& v) {
    return uint64_t{v.b[0]} | (uint64_t{v.b[1]} << 8) | (uint64_t{v.b[2]} << 16) |
           (uint64_t{v.b[3]} << 24) | (uint64_t{v.b[4]} << 32) | (uint64_t{v.b[5]} << 40) |
           (uint64_t{v.b[6]} << 48) | (uint64_t{v.b[7]} << 56);
}
inline Value double_of_word(uint64_t w) {
    Value v;
    v.b[0] = static_cast<uint8_t>(w);
    v.b[1] = static_cast<uint8_t>(w >> 8);
    v.b[2] = static_cast<uint8_t>(w >> 16);
    v.b[3] = static_cast<uint8_t>(w >> 24);
    v.b[4] = static_cast<uint8_t>(w >> 32);
    v.b[5] = static_cast<uint8_t>(w >> 40);
    v.b[6] = static_cast<uint8_t>(w >> 48);
    v.b[7] = static_cast<uint8_t>(w >> 56);
    v.type = ValType::Double;
    return v;
}

// A single widened to a double: the four lower bytes are zero.
constexpr uint64_t double_word_of_single(uint32_t w) {
    return uint64_t{w} << 32;
}
// The single view of a double word (its upper four bytes).
constexpr uint32_t single_view(uint64_t w) {
    return static_cast<uint32_t>(w >> 32);
}

// flip_sign on words: a zero keeps its bytes.
constexpr uint32_t flip_single_word(uint32_t w) {
    return (w >> 24) != 0 ? w ^ single_sign : w;
}

// The overflow and division-by-zero rules (float_core.cpp) giving words.
inline uint32_t single_overflow_word(NumEnv& env, bool neg) {
    return word_of_single(overflow(env, Prec::Single, neg));
}
inline uint64_t double_overflow_word(NumEnv& env, bool neg) {
    return word_of_double(overflow(env, Prec::Double, neg));
}

// ---- Singles -------------------------------------------------------------------------------

// round_pack for a single whose register `r` (24 mantissa bits and the extension byte) has
// its leading 1 in bit 31, with `sign` 0 or single_sign: the extension counts only its guard,
// round and sticky bits (7..5), exactly one half goes to even, an exponent of 0 or below gives
// zero and one past 255 the overflow rule.
[[gnu::always_inline]] inline uint32_t round_single_word(NumEnv& env, uint32_t r, int exp,
                                                         uint32_t sign) {
    if (static_cast<unsigned>(exp - 1) >= 0xFF) [[unlikely]]
        return exp <= 0 ? 0 : single_overflow_word(env, sign != 0);
    uint32_t mant = r >> 8;
    if (r & 0x80) {
        mant = (mant + 1) & ~static_cast<uint32_t>((r & 0x60) == 0);
        if (mant >> 24) [[unlikely]] {
            mant >>= 1;
            if (++exp > 0xFF) return single_overflow_word(env, sign != 0);
        }
    }
    return (mant ^ single_sign) | sign | (static_cast<uint32_t>(exp) << 24);
}

// shift_right_sticky on a 32-bit register whose low byte is 0, for 0 <= d <= 24: bit 5 of
// the result stands for the bits that leave and for the six above them.
[[gnu::always_inline]] inline uint32_t shift_single_sticky(uint32_t r, uint32_t d) {
    if (d == 0) return r;
    bool sticky = (r << (26 - d)) != 0;
    return ((r >> d) & ~uint32_t{0x3F}) | (sticky ? 0x20 : 0);
}

// a + b.  A zero operand, or one 25 or more places below the other, passes the other through
// unchanged.  Otherwise the smaller is aligned to the larger in 32-bit registers: the hidden
// bits go in at bit 31 and the exponents fall out of the top.
[[gnu::always_inline]] inline uint32_t add_single_words(NumEnv& env, uint32_t a, uint32_t b) {
    if ((a >> 24) < (b >> 24)) std::swap(a, b);
    uint32_t ea = a >> 24, d = ea - (b >> 24);
    if ((b >> 24) == 0 || d >= 25) return ea == 0 ? 0 : a;
    uint32_t sign = a & single_sign;
    uint32_t rx = (a | single_sign) << 8;
    uint32_t ry = shift_single_sticky((b | single_sign) << 8, d);
    int exp = static_cast<int>(ea);
    uint32_t sum;
    if (((a ^ b) & single_sign) == 0) {
        sum = rx + ry;
        if (sum < rx) {  // one place right, the carry coming in on top; the bit that leaves
                         // stays in the sticky bit
            sum = (((sum >> 1) | 0x80000000u) & ~uint32_t{0x3F}) | ((sum & 0x7F) != 0 ? 0x20 : 0);
            ++exp;
        }
    } else {
        sum = rx - ry;
        if (rx < ry) {  // the borrow: negate and flip the sign
            sum = -sum;
            sign ^= single_sign;
        }
        if (sum == 0) return 0;
        int s = std::countl_zero(sum);
        sum <<= s;
        exp -= s;
    }
    return round_single_word(env, sum, exp, sign);
}

// a - b: the sign of b flipped; a zero b never comes back, so its sign bit does not matter.
[[gnu::always_inline]] inline uint32_t sub_single_words(NumEnv& env, uint32_t a, uint32_t b) {
    return add_single_words(env, a, b ^ single_sign);
}

// The 24 x 24-bit product kept to its upper 32 bits: 24 mantissa bits and an extension byte,
// with no sticky bit for the 16 bits below.  An exponent out of range before the product is
// normalised stays out of range after it, so the zero and overflow rules are applied once, by
// the rounding.
[[gnu::always_inline]] inline uint32_t mul_single_words(NumEnv& env, uint32_t a, uint32_t b) {
    uint32_t ea = a >> 24, eb = b >> 24;
    if (ea == 0 || eb == 0) return 0;
    int exp = static_cast<int>(ea + eb) - 129;
    uint64_t ma = (a | single_sign) & 0xFFFFFF, mb = (b | single_sign) & 0xFFFFFF;
    auto product = static_cast<uint32_t>((ma * mb) >> 16);
    if (product & 0x80000000u)
        ++exp;
    else
        product <<= 1;
    return round_single_word(env, product, exp, (a ^ b) & single_sign);
}

// 32 quotient bits by restoring division; the remainder is dropped.  A zero divisor is the
// division-by-zero rule with the dividend's sign (a zero dividend counts as positive).
[[gnu::always_inline]] inline uint32_t div_single_words(NumEnv& env, uint32_t a, uint32_t b) {
    uint32_t ea = a >> 24, eb = b >> 24;
    if (eb == 0)
        return word_of_single(
            division_by_zero(env, Prec::Single, ea != 0 && (a & single_sign) != 0));
    if (ea == 0) return 0;
    int exp = static_cast<int>(ea) - static_cast<int>(eb) + 128;
    uint64_t ma = (a | single_sign) & 0xFFFFFF, mb = (b | single_sign) & 0xFFFFFF;
    auto q = static_cast<uint32_t>((ma << 31) / mb);
    if (q & 0x80000000u)
        ++exp;
    else
        q <<= 1;
    return round_single_word(env, q, exp, (a ^ b) & single_sign);
}

// Every zero is equal; otherwise the sign, then exponent and mantissa as one unsigned number.
constexpr int compare_single_words(uint32_t a, uint32_t b) {
    auto key = [](uint32_t w) -> int64_t {
        if ((w >> 24) == 0) return 0;
        auto magnitude = static_cast<int64_t>(w & ~single_sign);
        return (w & single_sign) ? -magnitude : magnitude;
    };
    int64_t ka = key(a), kb = key(b);
    return ka < kb ? -1 : ka > kb ? 1 : 0;
}

// A whole number 0 <= n < 2^24 as a single word: exact, nothing to round.
constexpr uint32_t single_word_of_whole(uint32_t n, bool neg) {
    if (n == 0) return 0;
    int s = std::countl_zero(n);
    uint32_t m = n << (s - 8);
    return (m & 0x7FFFFF) | (neg ? single_sign : 0) | (static_cast<uint32_t>(160 - s) << 24);
}

// |n| <= 32768 fits the 24-bit mantissa.
constexpr uint32_t single_word_of_int(int16_t n) {
    return single_word_of_whole(static_cast<uint32_t>(n < 0 ? -int32_t{n} : n), n < 0);
}

// The CINT rule's quick case: a zero, or a whole number below 32768 in magnitude, is that
// number; false for the rest (rounding, range), which the general rule decides.
constexpr bool whole_of_single_word(uint32_t w, int16_t& out) {
    uint32_t e = w >> 24;
    if (e == 0) {
        out = 0;
        return true;
    }
    if (e < 0x81 || e > 0x8F) return false;
    uint32_t m = (w & 0x7FFFFF) | single_sign;
    uint32_t shift = 0x98u - e;
    if (m & ((uint32_t{1} << shift) - 1)) return false;
    auto whole = static_cast<int16_t>(m >> shift);
    out = (w & single_sign) ? static_cast<int16_t>(-whole) : whole;
    return true;
}

// floor: the magnitude rounded down for positive values and up for negative ones; a zero and
// a value with no fraction bits come back as they are.
constexpr uint32_t floor_single_word(uint32_t w) {
    uint32_t e = w >> 24;
    if (e == 0 || e >= single_bias_int) return w;
    uint32_t k = single_bias_int - e;
    uint32_t m = (w & 0x7FFFFF) | single_sign;
    bool neg = (w & single_sign) != 0;
    uint32_t whole;
    if (!neg)
        whole = k >= 32 ? 0 : m >> k;
    else
        whole = (k >= 32 ? 0 : (m - 1) >> k) + 1;
    return single_word_of_whole(whole, neg);
}

// float_to_int24 of a single: its floor, the magnitude cut to 24 bits, then the sign.
constexpr int32_t int24_of_single_word(uint32_t w) {
    uint32_t f = floor_single_word(w);
    uint32_t e = f >> 24;
    if (e == 0) return 0;
    uint64_t mant = (f & 0x7FFFFF) | single_sign;
    int k = single_bias_int - static_cast<int>(e);
    uint64_t magnitude;
    if (k <= 0)
        magnitude = -k > 40 ? ~uint64_t{0} : mant << -k;
    else
        magnitude = k >= 64 ? 0 : mant >> k;
    auto whole = static_cast<int32_t>(magnitude & 0xFFFFFF);
    return (f & single_sign) ? -whole : whole;
}

// ---- Doubles -------------------------------------------------------------------------------

// The 64-bit register of a nonzero double: hidden bit at bit 63, rounding byte 0.
constexpr uint64_t double_register(uint64_t w) {
    return (w << 8) | (uint64_t{1} << 63);
}

// round_pack for a double whose register `m` has its leading 1 in bit 63, with `sign` 0 or
// double_sign: the rounding byte rounds the 56 bits above it, exactly one half to even; an
// exponent of 0 or below gives zero and one past 255 the overflow rule.
[[gnu::always_inline]] inline uint64_t round_double_word(NumEnv& env, uint64_t m, int exp,
                                                         uint64_t sign) {
    if (static_cast<unsigned>(exp - 1) >= 0xFF) [[unlikely]]
        return exp <= 0 ? 0 : double_overflow_word(env, sign != 0);
    uint64_t mant = m >> 8;
    if (m & 0x80) {
        mant = (mant + 1) & ~static_cast<uint64_t>((m & 0x7F) == 0);
        if (mant >> 56) [[unlikely]] {
            mant >>= 1;
            if (++exp > 0xFF) return double_overflow_word(env, sign != 0);
        }
    }
    return (mant ^ double_sign) | sign | (static_cast<uint64_t>(exp) << 56);
}

// shift_right_sticky on a 64-bit register whose low byte is 0, for 0 <= d <= 56.
[[gnu::always_inline]] inline uint64_t shift_double_sticky(uint64_t r, uint32_t d) {
    if (d == 0) return r;
    bool sticky = (r << (58 - d)) != 0;
    return ((r >> d) & ~uint64_t{0x3F}) | (sticky ? 0x20 : 0);
}

// a + b; a zero operand, or one 57 or more places below the other, passes the other through.
[[gnu::always_inline]] inline uint64_t add_double_words(NumEnv& env, uint64_t a, uint64_t b) {
    if ((a >> 56) < (b >> 56)) std::swap(a, b);
    auto ea = static_cast<uint32_t>(a >> 56), d = ea - static_cast<uint32_t>(b >> 56);
    if ((b >> 56) == 0 || d >= 57) return ea == 0 ? 0 : a;
    uint64_t sign = a & double_sign;
    uint64_t rx = double_register(a), ry = shift_double_sticky(double_register(b), d);
    int exp = static_cast<int>(ea);
    uint64_t sum;
    if (((a ^ b) & double_sign) == 0) {
        sum = rx + ry;
        if (sum < rx) {  // one place right, the carry coming in on top; the bit that leaves
                         // stays in the sticky bit
            sum = (((sum >> 1) | (uint64_t{1} << 63)) & ~uint64_t{0x3F}) |
                  ((sum & 0x7F) != 0 ? 0x20 : 0);
            ++exp;
        }
    } else {
        sum = rx - ry;
        if (rx < ry) {  // the borrow: negate and flip the sign
            sum = -sum;
            sign ^= double_sign;
        }
        if (sum == 0) return 0;
        int s = std::countl_zero(sum);
        sum <<= s;
        exp -= s;
    }
    return round_double_word(env, sum, exp, sign);
}

[[gnu::always_inline]] inline uint64_t sub_double_words(NumEnv& env, uint64_t a, uint64_t b) {
    return add_double_words(env, a, b ^ double_sign);
}

// The full 64 x 64-bit product; anything nonzero below its upper eight bytes sets the sticky
// bit of the rounding byte.  As for singles, the zero and overflow rules are applied once, by
// the rounding.
[[gnu::always_inline]] inline uint64_t mul_double_words(NumEnv& env, uint64_t a, uint64_t b) {
    uint64_t ea = a >> 56, eb = b >> 56;
    if (ea == 0 || eb == 0) return 0;
    int exp = static_cast<int>(ea + eb) - 129;
    unsigned __int128 product =
        static_cast<unsigned __int128>(double_register(a)) * double_register(b);
    auto high = static_cast<uint64_t>(product >> 64);
    if (static_cast<uint64_t>(product) != 0) high |= 0x20;
    if (high >> 63)
        ++exp;
    else
        high <<= 1;
    return round_double_word(env, high, exp, (a ^ b) & double_sign);
}

// 64 quotient bits by restoring division; the remainder is dropped.
[[gnu::always_inline]] inline uint64_t div_double_words(NumEnv& env, uint64_t a, uint64_t b) {
    uint64_t ea = a >> 56, eb = b >> 56;
    if (eb == 0)
        return word_of_double(
            division_by_zero(env, Prec::Double, ea != 0 && (a & double_sign) != 0));
    if (ea == 0) return 0;
    int exp = static_cast<int>(ea) - static_cast<int>(eb) + 128;
    uint64_t ma = (a & double_mantissa) | double_sign, mb = (b & double_mantissa) | double_sign;
    if (mb == double_sign)  // a power of two: the quotient is the dividend's mantissa
        return round_double_word(env, ma << 8, exp + 1, (a ^ b) & double_sign);
    auto q = static_cast<uint64_t>((static_cast<unsigned __int128>(ma) << 63) / mb);
    if (q >> 63)
        ++exp;
    else
        q <<= 1;
    return round_double_word(env, q, exp, (a ^ b) & double_sign);
}

// w times 2^k, as multiplying or dividing by that power of two gives it: the mantissa is
// exact, so only the exponent moves; a zero stays zero, an exponent of 0 or below gives zero
// and one past 255 the overflow rule.
inline uint64_t scale_double_word(NumEnv& env, uint64_t w, int k) {
    int e = static_cast<int>(w >> 56);
    if (e == 0) return 0;
    e += k;
    if (e <= 0) return 0;
    if (e > 0xFF) return double_overflow_word(env, (w & double_sign) != 0);
    return (w & ~(uint64_t{0xFF} << 56)) | (static_cast<uint64_t>(e) << 56);
}

// Every zero is equal; otherwise the sign, then exponent and mantissa as one unsigned number.
constexpr int compare_double_words(uint64_t a, uint64_t b) {
    bool za = (a >> 56) == 0, zb = (b >> 56) == 0;
    bool na = (a & double_sign) != 0, nb = (b & double_sign) != 0;
    if (za || zb) {
        if (za && zb) return 0;
        if (za) return nb ? 1 : -1;
        return na ? -1 : 1;
    }
    if (na != nb) return na ? -1 : 1;
    uint64_t ma = a & ~double_sign, mb = b & ~double_sign;
    int order = ma < mb ? -1 : ma > mb ? 1 : 0;
    return na ? -order : order;
}

// A whole number 0 <= n < 2^56 as a double word: exact.
constexpr uint64_t double_word_of_whole(uint64_t n, bool neg) {
    if (n == 0) return 0;
    int s = std::countl_zero(n);
    uint64_t m = n << (s - 8);
    return (m & double_mantissa) | (neg ? double_sign : 0) | (static_cast<uint64_t>(192 - s) << 56);
}

constexpr uint64_t double_word_of_int(int16_t n) {
    return double_word_of_whole(static_cast<uint64_t>(n < 0 ? -int32_t{n} : n), n < 0);
}

// floor of a double, as floor_single_word.
constexpr uint64_t floor_double_word(uint64_t w) {
    uint64_t e = w >> 56;
    if (e == 0 || e >= double_bias_int) return w;
    uint64_t k = double_bias_int - e;
    uint64_t m = (w & double_mantissa) | double_sign;
    bool neg = (w & double_sign) != 0;
    uint64_t whole;
    if (!neg)
        whole = k >= 64 ? 0 : m >> k;
    else
        whole = (k >= 64 ? 0 : (m - 1) >> k) + 1;
    return double_word_of_whole(whole, neg);
}

// The double rounded to single: the byte below the single view decides, halves away from
// zero; a carry out of the mantissa raises the exponent, with the overflow rule.
[[gnu::always_inline]] inline uint32_t single_word_of_double_word(NumEnv& env, uint64_t w) {
    uint32_t high = single_view(w);
    uint32_t exp = high >> 24;
    if (exp == 0) return 0;
    if ((w & 0x80000000u) == 0) return high;
    uint32_t mant = (high & 0x7FFFFF) + 1;
    if (mant == 0x800000) {
        mant = 0;
        if (++exp > 0xFF) return single_overflow_word(env, (high & single_sign) != 0);
    }
    return mant | (high & single_sign) | (exp << 24);
}

// ---- Functions on words (transcendental.cpp), for the power operator ------------------------

// LOG of a single word (error 5 for x <= 0) and EXP (the overflow rule past the largest single).
uint32_t log_single_word(NumEnv& env, uint32_t x);
uint32_t exp_single_word(NumEnv& env, uint32_t x);

}  // namespace basic::fp
