// SQR, LOG, EXP, SIN, COS, TAN and ATN in single precision: argument reductions and
// polynomial tables on the stored constant bytes, every step in the core's own arithmetic.
// The values stay in their stored words (float_words.h) from the argument to the result.
#include <utility>

#include "numbers/float_words.h"
#include "numbers/numbers.h"

namespace basic {

using namespace fp;

namespace {

// A single constant from its stored bytes, low byte first.
constexpr uint32_t sw(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
    return uint32_t{b0} | (uint32_t{b1} << 8) | (uint32_t{b2} << 16) | (uint32_t{b3} << 24);
}

// Polynomial tables: coefficients highest power first.
constexpr uint32_t exp_coeffs[] = {sw(0x7C, 0x88, 0x59, 0x74), sw(0xE0, 0x97, 0x26, 0x77),
                                   sw(0xC4, 0x1D, 0x1E, 0x7A), sw(0x5E, 0x50, 0x63, 0x7C),
                                   sw(0x1A, 0xFE, 0x75, 0x7E), sw(0x18, 0x72, 0x31, 0x80),
                                   sw(0x00, 0x00, 0x00, 0x81)};
constexpr uint32_t log_p_coeffs[] = {sw(0x9A, 0xF7, 0x19, 0x83), sw(0x24, 0x63, 0x43, 0x83),
                                     sw(0x75, 0xCD, 0x8D, 0x84), sw(0xA9, 0x7F, 0x83, 0x82)};
constexpr uint32_t log_q_coeffs[] = {sw(0x00, 0x00, 0x00, 0x81), sw(0xE2, 0xB0, 0x4D, 0x83),
                                     sw(0x0A, 0x72, 0x11, 0x83), sw(0xF4, 0x04, 0x35, 0x7F)};
constexpr uint32_t sin_coeffs[] = {sw(0xFB, 0xD7, 0x1E, 0x86), sw(0x65, 0x26, 0x99, 0x87),
                                   sw(0x58, 0x34, 0x23, 0x87), sw(0xE1, 0x5D, 0xA5, 0x86),
                                   sw(0xDB, 0x0F, 0x49, 0x83)};
constexpr uint32_t atn_step_coeffs[] = {sw(0xD7, 0xB3, 0x5D, 0x81), sw(0x00, 0x00, 0x80, 0x81)};
constexpr uint32_t atn_coeffs[] = {sw(0x62, 0x35, 0x83, 0x7E), sw(0x50, 0x24, 0x4C, 0x7E),
                                   sw(0x79, 0xA9, 0xAA, 0x7F), sw(0x00, 0x00, 0x00, 0x81)};

constexpr uint32_t one = sw(0x00, 0x00, 0x00, 0x81);
constexpr uint32_t log2_e = sw(0x3B, 0xAA, 0x38, 0x81);
constexpr uint32_t ln_2 = sw(0x18, 0x72, 0x31, 0x80);
constexpr uint32_t half_pi = sw(0xDB, 0x0F, 0x49, 0x81);
constexpr uint32_t sixth_pi = sw(0x92, 0x0A, 0x06, 0x80);
constexpr uint32_t tan_15 = sw(0xA2, 0x30, 0x09, 0x7F);
constexpr uint32_t two_pi = sw(0xDB, 0x0F, 0x49, 0x83);
constexpr uint32_t sqrt_3 = atn_step_coeffs[0];
// 1 / (2 pi) as the double 0B 44 4E 6E 83 F9 22 7E.
constexpr uint64_t inverse_two_pi = 0x7E22F9836E4E440B;

constexpr uint64_t double_of(uint8_t exponent) {  // 0.5 * 2^(exponent - 128)
    return uint64_t{exponent} << 56;
}
constexpr uint32_t set_exponent(uint32_t w, uint32_t e) {
    return (w & 0xFFFFFF) | ((e & 0xFF) << 24);
}

// Horner's rule, coefficients highest power first.  The steps are unrolled and inlined, so
// that each coefficient is a constant where it is added.
template <size_t N, size_t... K>
[[gnu::always_inline]] inline uint32_t horner_steps(NumEnv& env, const uint32_t (&c)[N], uint32_t u,
                                                    std::index_sequence<K...>) {
    uint32_t r = c[0];
    ((r = add_single_words(env, mul_single_words(env, r, u), c[K + 1])), ...);
    return r;
}

template <size_t N>
[[gnu::always_inline]] inline uint32_t horner(NumEnv& env, const uint32_t (&c)[N], uint32_t u) {
    return horner_steps(env, c, u, std::make_index_sequence<N - 1>{});
}

template <size_t N> uint32_t odd_poly(NumEnv& env, const uint32_t (&c)[N], uint32_t x) {
    return mul_single_words(env, horner(env, c, mul_single_words(env, x, x)), x);
}

// The argument converted to single.
uint32_t single_arg(NumEnv& env, const Value& x) {
    if (x.type == ValType::Single) return word_of_single(x);
    return word_of_single(to_single(env, x));
}

// The low two bits of a whole double.
unsigned low_bits(uint64_t whole) {
    int e = static_cast<int>(whole >> 56);
    if (e == 0 || e > double_bias_int + 1) return 0;
    uint64_t mant = (whole & double_mantissa) | double_sign;
    int k = double_bias_int - e;
    uint64_t magnitude = k <= 0 ? mant << -k : k >= 64 ? 0 : mant >> k;
    return static_cast<unsigned>(magnitude & 3);
}

// sin(2 pi t) for t >= 0 turns, through quarter turns folded into 0..1/4 of a turn.
uint32_t sin_turns(NumEnv& env, uint64_t t) {
    uint64_t quarters = scale_double_word(env, t, 2);  // times 4
    uint64_t whole = floor_double_word(quarters);
    uint64_t f = sub_double_words(env, quarters, whole);
    unsigned q = low_bits(whole);
    if (q & 1) f = sub_double_words(env, double_of(0x81), f);
    uint32_t u = single_word_of_double_word(env, scale_double_word(env, f, -2));  // over 4
    uint32_t r = (u >> 24) < 0x74 ? mul_single_words(env, two_pi, u) : odd_poly(env, sin_coeffs, u);
    return (q & 2) ? flip_single_word(r) : r;
}

uint32_t sin_word(NumEnv& env, uint32_t x) {
    if ((x >> 24) < 0x77) return x;
    if (x & single_sign) return flip_single_word(sin_word(env, x ^ single_sign));
    return sin_turns(env, mul_double_words(env, double_word_of_single(x), inverse_two_pi));
}

// cos x = sin(x + pi/2): a quarter turn added, reduced to its fraction.
uint32_t cos_word(NumEnv& env, uint32_t x) {
    uint64_t turns = mul_double_words(env, double_word_of_single(x & ~single_sign), inverse_two_pi);
    uint64_t t = add_double_words(env, turns, double_of(0x7F));
    return sin_turns(env, sub_double_words(env, t, floor_double_word(t)));
}

uint32_t halve(uint32_t r) {
    return (r >> 24) <= 1 ? 0 : r - (uint32_t{1} << 24);
}

// An error 5 for a negative argument (a zero with its sign bit set counts as zero).
void require_not_negative(uint32_t x) {
    if ((x >> 24) != 0 && (x & single_sign)) raise_error(err::illegal_function_call);
}

}  // namespace

namespace fp {

// log2 of the mantissa by P/Q, plus the binary exponent, times ln 2.
uint32_t log_single_word(NumEnv& env, uint32_t x) {
    require_not_negative(x);
    if ((x >> 24) == 0) raise_error(err::illegal_function_call);
    if (x == one) return 0;
    uint32_t e = single_word_of_int(static_cast<int16_t>((x >> 24) - 128));
    uint32_t m = set_exponent(x, 0x80);
    uint32_t p = horner(env, log_p_coeffs, m);
    uint32_t q = horner(env, log_q_coeffs, m);
    return mul_single_words(env, add_single_words(env, e, div_single_words(env, p, q)), ln_2);
}

// 2^y with y = x log2 e: the polynomial for the fraction times the power of two.
uint32_t exp_single_word(NumEnv& env, uint32_t x) {
    uint32_t y = mul_single_words(env, x, log2_e);
    if ((y >> 24) >= 0x88) {
        if (y & single_sign) return 0;
        return single_overflow_word(env, false);
    }
    if ((y >> 24) < 0x68) return one;
    int32_t n = int24_of_single_word(y);
    if (n + 129 > 0xFF) return single_overflow_word(env, false);
    uint32_t f = sub_single_words(env, y, single_word_of_int(static_cast<int16_t>(n)));
    uint32_t scale = set_exponent(0, static_cast<uint32_t>(n + 129));
    return mul_single_words(env, horner(env, exp_coeffs, f), scale);
}

}  // namespace fp

namespace {

// Four Newton steps on the mantissa brought to 0.5..2, then half the exponent back.
uint32_t sqr_word(NumEnv& env, uint32_t x) {
    require_not_negative(x);
    uint32_t e = x >> 24;
    if (e == 0) return 0;
    uint32_t y = set_exponent(x, 0x80 + (e & 1));
    uint32_t r = y;
    for (int i = 0; i < 4; ++i)
        r = halve(add_single_words(env, div_single_words(env, y, r), r));
    return set_exponent(r, (r >> 24) + (e >> 1) - 64);
}

uint32_t tan_word(NumEnv& env, uint32_t x) {
    uint32_t s = sin_word(env, x);
    return div_single_words(env, s, cos_word(env, x));
}

// Reduced to 0..tan 15 degrees by the reciprocal and the 30-degree step, then the odd table.
uint32_t atn_word(NumEnv& env, uint32_t x) {
    bool neg = (x & single_sign) != 0;
    x &= ~single_sign;
    bool reciprocal = (x >> 24) >= 0x81;
    if (reciprocal) x = div_single_words(env, one, x);
    bool stepped = compare_single_words(x, tan_15) > 0;
    if (stepped) {
        uint32_t top = horner(env, atn_step_coeffs, x);
        x = div_single_words(env, top, add_single_words(env, x, sqrt_3));
    }
    uint32_t r = odd_poly(env, atn_coeffs, x);
    if (stepped) r = add_single_words(env, r, sixth_pi);
    if (reciprocal) r = sub_single_words(env, half_pi, r);
    return neg ? flip_single_word(r) : r;
}

}  // namespace

Value num_sqr(NumEnv& env, const Value& arg) {
    return single_of_word(sqr_word(env, single_arg(env, arg)));
}

Value num_log(NumEnv& env, const Value& arg) {
    return single_of_word(log_single_word(env, single_arg(env, arg)));
}

Value num_exp(NumEnv& env, const Value& arg) {
    return single_of_word(exp_single_word(env, single_arg(env, arg)));
}

Value num_sin(NumEnv& env, const Value& arg) {
    return single_of_word(sin_word(env, single_arg(env, arg)));
}

Value num_cos(NumEnv& env, const Value& arg) {
    return single_of_word(cos_word(env, single_arg(env, arg)));
}

Value num_tan(NumEnv& env, const Value& arg) {
    return single_of_word(tan_word(env, single_arg(env, arg)));
}

Value num_atn(NumEnv& env, const Value& arg) {
    return single_of_word(atn_word(env, single_arg(env, arg)));
}

bool single_function_word(NumEnv& env, uint8_t number, uint32_t x, uint32_t& out) {
    bool negative = (x >> 24) != 0 && (x & single_sign) != 0;
    switch (number) {
    case 0x07:
        if (negative) return false;
        out = sqr_word(env, x);
        return true;
    case 0x09: out = sin_word(env, x); return true;
    case 0x0A:
        if (negative || (x >> 24) == 0) return false;
        out = log_single_word(env, x);
        return true;
    case 0x0B: out = exp_single_word(env, x); return true;
    case 0x0C: out = cos_word(env, x); return true;
    case 0x0D: out = tan_word(env, x); return true;
    case 0x0E: out = atn_word(env, x); return true;
    default: return false;
    }
}

}  // namespace basic
