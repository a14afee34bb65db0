// Single-precision add, subtract, multiply, divide, compare and integer conversion on the four
// stored bytes, held in a 32-bit register: 24 mantissa bits and the extension byte.  The
// steps are those of the shared unpacked routines (alignment with the sticky bit, truncated
// product, restoring division, one rounding), without the trip through the 64-bit form.
#include <bit>
#include <utility>

#include "numbers/float_core.h"

namespace basic::fp {

namespace {

// The mantissa with its hidden bit restored: bits 23..0.
inline uint32_t mantissa_of(const Value& v) {
    return (uint32_t{static_cast<uint8_t>(v.b[6] | 0x80)} << 16) | (uint32_t{v.b[5]} << 8) |
           v.b[4];
}

inline bool sign_bit(const Value& v) {
    return (v.b[6] & 0x80) != 0;
}

inline Value single_zero() {
    Value v;
    v.type = ValType::Single;
    return v;
}

inline Value pack_single(uint32_t mant, int exp, bool neg) {
    return Value::single_bytes(static_cast<uint8_t>(mant), static_cast<uint8_t>(mant >> 8),
                               static_cast<uint8_t>(((mant >> 16) & 0x7F) | (neg ? 0x80 : 0)),
                               static_cast<uint8_t>(exp));
}

// The four stored bytes as one word: exponent in bits 31..24, sign in bit 23, the mantissa
// below it.  Written byte by byte, the compiler makes it one load.
inline uint32_t word_of(const Value& v) {
    return uint32_t{v.b[4]} | (uint32_t{v.b[5]} << 8) | (uint32_t{v.b[6]} << 16) |
           (uint32_t{v.b[7]} << 24);
}

constexpr uint32_t word_sign = 0x800000;

inline Value from_word(uint32_t w) {
    return Value::single_bytes(static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8),
                               static_cast<uint8_t>(w >> 16), static_cast<uint8_t>(w >> 24));
}

// round_pack for a single whose register `r` has its leading 1 in bit 31 (or is 0): the
// extension is cut to its guard, round and sticky bits, ties go to even.
inline Value round_single(NumEnv& env, uint32_t r, int exp, bool neg) {
    if (r == 0 || exp <= 0) return single_zero();
    if (exp > 0xFF) return overflow(env, Prec::Single, neg);
    uint32_t mant = r >> 8;
    unsigned ext = (r & 0xE0) + 0x80;
    if (ext >= 0x100) {
        ++mant;
        if ((ext & 0xFF) == 0) mant &= ~uint32_t{1};
        if (mant == uint32_t{1} << 24) {
            mant >>= 1;
            if (++exp > 0xFF) return overflow(env, Prec::Single, neg);
        }
    }
    return pack_single(mant, exp, neg);
}

// round_single giving the stored word.
inline uint32_t round_word(NumEnv& env, uint32_t r, int exp, bool neg) {
    if (r == 0 || exp <= 0) return 0;
    if (exp > 0xFF) return word_of(overflow(env, Prec::Single, neg));
    uint32_t mant = r >> 8;
    unsigned ext = (r & 0xE0) + 0x80;
    if (ext >= 0x100) {
        ++mant;
        if ((ext & 0xFF) == 0) mant &= ~uint32_t{1};
        if (mant == uint32_t{1} << 24) {
            mant >>= 1;
            if (++exp > 0xFF) return word_of(overflow(env, Prec::Single, neg));
        }
    }
    return (mant & 0x7FFFFF) | (neg ? word_sign : 0) | (static_cast<uint32_t>(exp) << 24);
}

// shift_right_sticky on the 32-bit register, for 0 <= d <= 24.
inline uint32_t shift_sticky(uint32_t r, int d) {
    if (d == 0) return r;
    uint32_t result = r >> d;
    bool sticky = (r & ((uint32_t{1} << d) - 1)) != 0 || (result & 0x3F) != 0;
    result &= ~uint32_t{0x3F};
    return sticky ? result | 0x20 : result;
}

// The sum of two nonzero operands whose exponents are less than 25 apart, `wb` with the sign
// it is added with.  The operands stay in their stored words from start to finish: the
// hidden bit goes in at bit 23 and the exponent falls out of the top when the register is
// formed.
[[gnu::always_inline]] inline uint32_t add_aligned(NumEnv& env, uint32_t wa, uint32_t wb) {
    uint32_t ea = wa >> 24, eb = wb >> 24;
    if (ea < eb) {
        std::swap(wa, wb);
        std::swap(ea, eb);
    }
    bool nx = (wa & word_sign) != 0, ny = (wb & word_sign) != 0;
    int ex = static_cast<int>(ea);
    uint32_t rx = (wa | word_sign) << 8;
    uint32_t ry = shift_sticky((wb | word_sign) << 8, static_cast<int>(ea - eb));
    uint32_t sum;
    if (nx == ny) {
        uint64_t wide = uint64_t{rx} + ry;
        if (wide >> 32) {  // one place right; the bit that leaves stays in the sticky bit
            uint32_t low = static_cast<uint32_t>(wide);
            uint32_t shifted = static_cast<uint32_t>(wide >> 1);
            bool sticky = (low & 1) != 0 || (shifted & 0x3F) != 0;
            shifted &= ~uint32_t{0x3F};
            sum = sticky ? shifted | 0x20 : shifted;
            ++ex;
        } else {
            sum = static_cast<uint32_t>(wide);
        }
    } else if (rx >= ry) {
        sum = rx - ry;
    } else {
        sum = ry - rx;
        nx = !nx;
    }
    if (sum == 0) return 0;
    int s = std::countl_zero(sum);
    return round_word(env, sum << s, ex - s, nx);
}

// Word addition with the pass-through cases: a zero operand, or one too small to count.
// A nonzero single holding a whole number below 2^24 in magnitude, as that number.
inline bool whole_of_word(uint32_t w, int32_t& n) {
    uint32_t e = w >> 24;
    if (e < 129 || e > 152) return false;
    uint32_t m = (w & 0x7FFFFF) | word_sign;
    unsigned shift = 152 - e;
    if (m & ((uint32_t{1} << shift) - 1)) return false;
    auto whole = static_cast<int32_t>(m >> shift);
    n = (w & word_sign) ? -whole : whole;
    return true;
}

// A whole number 0 < |n| < 2^24 as a stored word: exact, nothing to round.
inline uint32_t word_of_whole(int32_t n) {
    bool neg = n < 0;
    auto a = static_cast<uint32_t>(neg ? -n : n);
    int top = 31 - std::countl_zero(a);
    uint32_t m = a << (23 - top);
    return (m & 0x7FFFFF) | (neg ? word_sign : 0) | (static_cast<uint32_t>(129 + top) << 24);
}

uint32_t add_words(NumEnv& env, uint32_t wa, uint32_t wb) {
    uint32_t ea = wa >> 24, eb = wb >> 24;
    if (eb == 0) return ea == 0 ? 0 : wa;
    if (ea == 0 || eb >= ea + 25) return wb;
    if (ea >= eb + 25) return wa;
    // Counters and sums of whole numbers: the exact sum is the rounded one.
    if (int32_t x, y; whole_of_word(wa, x) && whole_of_word(wb, y)) {
        int32_t sum = x + y;
        if (sum == 0) return 0;
        if (sum > -(1 << 24) && sum < (1 << 24)) return word_of_whole(sum);
    }
    return add_aligned(env, wa, wb);
}

// An operand that passes through unchanged is returned as the Value it came in.
Value add_signed(NumEnv& env, const Value& a, const Value& b, bool flip_b) {
    uint8_t ea = a.b[7], eb = b.b[7];
    if (eb == 0) return ea == 0 ? single_zero() : a;
    if (ea == 0 || eb - ea >= 25) return flip_b ? flip_sign(b) : b;
    if (ea - eb >= 25) return a;
    return from_word(add_aligned(env, word_of(a), word_of(b) ^ (flip_b ? word_sign : 0)));
}

int compare_words(uint32_t a, uint32_t b) {
    auto key = [](uint32_t w) -> int64_t {
        if ((w >> 24) == 0) return 0;
        auto magnitude = static_cast<int64_t>(w & ~word_sign);
        return (w & word_sign) ? -magnitude : magnitude;
    };
    int64_t ka = key(a), kb = key(b);
    return ka < kb ? -1 : ka > kb ? 1 : 0;
}

}  // namespace

Value single_add(NumEnv& env, const Value& a, const Value& b) {
    return add_signed(env, a, b, false);
}

Value single_sub(NumEnv& env, const Value& a, const Value& b) {
    return add_signed(env, a, b, true);
}

// The 24 x 24-bit product is kept to its upper 32 bits: 24 mantissa bits and an extension
// byte, with no sticky bit for the 16 bits below.
Value single_mul(NumEnv& env, const Value& a, const Value& b) {
    if (a.b[7] == 0 || b.b[7] == 0) return single_zero();
    bool neg = sign_bit(a) != sign_bit(b);
    int exp = a.b[7] + b.b[7] - 129;
    if (exp < 0) return single_zero();
    if (exp > 0xFF) return overflow(env, Prec::Single, neg);
    uint32_t product =
        static_cast<uint32_t>((uint64_t{mantissa_of(a)} * mantissa_of(b)) >> 16);
    if (product & 0x80000000u)
        ++exp;
    else
        product <<= 1;
    return round_single(env, product, exp, neg);
}

// 32 quotient bits by restoring division; the remainder is dropped.
Value single_div(NumEnv& env, const Value& a, const Value& b) {
    if (b.b[7] == 0) return division_by_zero(env, Prec::Single, a.b[7] != 0 && sign_bit(a));
    if (a.b[7] == 0) return single_zero();
    bool neg = sign_bit(a) != sign_bit(b);
    int exp = a.b[7] - b.b[7] + 128;
    if (exp < 0) return single_zero();
    if (exp > 0xFF) return overflow(env, Prec::Single, neg);
    uint32_t q = static_cast<uint32_t>((uint64_t{mantissa_of(a)} << 31) / mantissa_of(b));
    if (q & 0x80000000u)
        ++exp;
    else
        q <<= 1;
    return round_single(env, q, exp, neg);
}

// Every zero is equal; otherwise the sign, then exponent and mantissa as one unsigned number.
int single_compare(const Value& a, const Value& b) {
    return compare_words(word_of(a), word_of(b));
}

// |n| <= 32768 fits the 24-bit mantissa: no rounding.
Value single_from_int(int16_t n) {
    if (n == 0) return single_zero();
    bool neg = n < 0;
    uint32_t m = neg ? static_cast<uint32_t>(-int32_t{n}) : static_cast<uint32_t>(n);
    int s = std::countl_zero(m);
    return pack_single(m << (s - 8), 160 - s, neg);
}

}  // namespace basic::fp

namespace basic {

uint32_t single_word_add(NumEnv& env, uint32_t a, uint32_t b) { return fp::add_words(env, a, b); }

int single_word_compare(uint32_t a, uint32_t b) { return fp::compare_words(a, b); }

}  // namespace basic
