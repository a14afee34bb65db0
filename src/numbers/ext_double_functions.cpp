// Double-precision SQR, LOG, EXP, SIN, COS, TAN, ATN and ^ for the /D option: Cody and Waite
// argument reductions and approximations, every step in the core's double arithmetic.  The
// extension's function and operator dispatch handlers call these for double arguments.
#include "numbers/float_core.h"
#include "numbers/float_words.h"
#include "numbers/numbers.h"

namespace basic {

using namespace fp;

namespace {

// The byte tables hold the mantissa lowest byte first and the exponent last, in excess 128. The
// mantissa lies from 0.5 up to 1, and the sign takes the place of its leading one bit, so zero
// mantissa bytes with exponent 0x81 mean 1.0.
constexpr uint8_t log2_e[8] = {0xF1, 0x17, 0x5C, 0x29,
                               0x3B, 0xAA, 0x38, 0x81};  // 1.4426950408889634
constexpr uint8_t half_pi[8] = {0xC2, 0x68, 0x21, 0xA2,
                                0xDA, 0x0F, 0x49, 0x81};  // 1.5707963267948966
constexpr uint8_t sixth_pi[8] = {0x2C, 0x9B, 0x6B, 0xC1,
                                 0x91, 0x0A, 0x06, 0x80};  // 0.52359877559829887
constexpr uint8_t sqrt3[8] = {0x54, 0x65, 0xC2, 0x42,
                              0xD7, 0xB3, 0x5D, 0x81};  // 1.7320508075688773
constexpr uint8_t sqrt3_minus_1[8] = {0xA7, 0xCA, 0x84, 0x85,
                                      0xAE, 0x67, 0x3B, 0x80};  // 0.73205080756887729
constexpr uint8_t tan_15[8] = {0xB2, 0x6A, 0xF6, 0xF4,
                               0xA2, 0x30, 0x09, 0x7F};  // 0.26794919243112271
constexpr uint8_t half_sqrt2[8] = {0x65, 0xDE, 0xF9, 0x33,
                                   0xF3, 0x04, 0x35, 0x80};  // 0.70710678118654752
constexpr uint8_t inv_pi[8] = {0x15, 0x44, 0x4E, 0x6E,
                               0x83, 0xF9, 0x22, 0x7F};                      // 0.31830988618379067
// c1 + c2 is ln 2. c1 is 355/512, only nine significant bits, so its product with a binary
// exponent is exact and c2 supplies the remainder.
constexpr uint8_t c1[8] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x31, 0x80};  // 0.693359375
constexpr uint8_t c2[8] = {0x2B, 0x65, 0x08, 0xE3,
                           0x82, 0x80, 0xDE, 0x74};  // -0.0002121944400546905
// The same split for pi: pi_c1 is 3217/1024, twelve significant bits. The argument limit in
// sine_of keeps the multiplier within 43 bits, so the product fits the 56-bit mantissa exactly.
constexpr uint8_t pi_c1[8] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x49, 0x82};  // 3.1416015625
constexpr uint8_t pi_c2[8] = {0xF0, 0x2C, 0xF7, 0x5C,
                              0x7A, 0x77, 0x95, 0x70};  // -8.908910206761538e-6

constexpr uint8_t atn_coeffs[][8] = {
    {0x3A, 0xD3, 0xE0, 0xB5, 0x85, 0x1D, 0xA2, 0x7C},  // -0.03957893591546196
    {0x93, 0xF4, 0xF6, 0x37, 0x10, 0x24, 0x6A, 0x7C},  // 0.057163298944428525
    {0x21, 0x51, 0xFA, 0x0C, 0x14, 0x4B, 0x88, 0x7D},  // -0.06654945053677658
    {0xD2, 0x6B, 0x6C, 0x8F, 0x49, 0x87, 0x1D, 0x7D},  // 0.076918196381987079
    {0x14, 0x0B, 0x8A, 0x84, 0x7B, 0x2E, 0xBA, 0x7D},  // -0.090908970815922119
    {0x9D, 0x71, 0x50, 0xAA, 0x38, 0x8E, 0x63, 0x7D},  // 0.11111110944516938
    {0xD1, 0x1A, 0x16, 0x92, 0x24, 0x49, 0x92, 0x7E},  // -0.14285714284553814
    {0xB2, 0xA9, 0xCC, 0xCC, 0xCC, 0xCC, 0x4C, 0x7E},  // 0.19999999999996882
    {0xA9, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0x7F},  // -0.33333333333333332
};
constexpr uint8_t exp_p[][8] = {
    {0xF1, 0x90, 0x34, 0x57, 0x21, 0x5A, 0x04, 0x72},  // 3.1555192765684646e-5
    {0x2D, 0x95, 0x50, 0x91, 0x5F, 0x3A, 0x78, 0x79},  // 0.0075753180159422777
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x7F},  // 0.25
};
// The constant term 0.5 is not in the table; dbl_exp multiplies the Horner result by z once more
// and then adds it.
constexpr uint8_t exp_q[][8] = {
    {0xA9, 0x22, 0x28, 0x67, 0x18, 0x9B, 0x49, 0x6C},  // 7.5104028399870046e-7
    {0xFB, 0xA6, 0x46, 0xE1, 0x62, 0x78, 0x25, 0x76},  // 0.00063121894374398504
    {0xF6, 0xCF, 0xFE, 0x8E, 0x42, 0xB9, 0x68, 0x7C},  // 0.056817302698551222
};
constexpr uint8_t log_a[][8] = {
    {0x47, 0xE9, 0xB5, 0x9A, 0xAD, 0x20, 0xCA, 0x80},  // -0.78956112887491257
    {0x65, 0x7F, 0xB5, 0x00, 0x51, 0x12, 0x03, 0x85},  // 16.383943563021534
    {0xD2, 0xAC, 0x9D, 0x95, 0xF8, 0x3F, 0x80, 0x87},  // -64.124943423745581
};
constexpr uint8_t log_b[][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x81},  // 1.0
    {0x77, 0x70, 0x3E, 0x5B, 0x02, 0xAC, 0x8E, 0x86},  // -35.667977739034646
    {0xEF, 0x33, 0xA9, 0xD0, 0x1F, 0x04, 0x1C, 0x89},  // 312.03222091924533
    {0xBC, 0x83, 0x6C, 0xE0, 0xF4, 0x5F, 0xC0, 0x8A},  // -769.4993210849488
};
constexpr uint8_t sin_r[][8] = {
    {0xA6, 0xFC, 0x9E, 0x4C, 0xFB, 0x07, 0x44, 0x50},  // 2.7204790957888846e-15
    {0xDF, 0x4C, 0x42, 0xE0, 0x06, 0x21, 0xD7, 0x58},  // -7.6429178068910468e-13
    {0x80, 0xA1, 0x56, 0x43, 0xE3, 0x91, 0x30, 0x60},  // 1.6058936490371589e-10
    {0x5B, 0x05, 0xEE, 0x5A, 0x2A, 0x32, 0xD7, 0x67},  // -2.5052106798274585e-8
    {0x18, 0x83, 0x27, 0x29, 0x1D, 0xEF, 0x38, 0x6E},  // 2.7557319210152756e-6
    {0xD1, 0xF0, 0x09, 0xD0, 0x00, 0x0D, 0xD0, 0x74},  // -0.0001984126984120184
    {0x80, 0x85, 0x88, 0x88, 0x88, 0x88, 0x08, 0x7A},  // 0.008333333333333165
    {0xA6, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0x7E},  // -0.16666666666666665
};

Value d(const uint8_t (&b)[8]) {
    return Value::double_bytes(b);
}
Value d_half() {
    return d({0, 0, 0, 0, 0, 0, 0, 0x80});
}
Value d_one() {
    return d({0, 0, 0, 0, 0, 0, 0, 0x81});
}
// Widening to 64 bits before negating keeps the most negative int32_t from overflowing. Any 32-bit
// magnitude fits the 56-bit mantissa, so the local environment never has anything to report.
Value d_int(int32_t n) {
    NumEnv quiet;
    return from_whole(quiet, static_cast<uint64_t>(n < 0 ? -int64_t{n} : n), n < 0, Prec::Double);
}

// Horner's rule over a table, highest power first, on stored words.
template <size_t N> Value horner(NumEnv& env, const uint8_t (&table)[N][8], const Value& u) {
    uint64_t x = word_of_double(u);
    uint64_t r = word_of_double(d(table[0]));
    for (size_t k = 1; k < N; ++k)
        r = add_double_words(env, mul_double_words(env, r, x), word_of_double(d(table[k])));
    return double_of_word(r);
}

// x + x g P(g) with g = x^2: the odd series whose first term is kept exact.
template <size_t N> Value odd_series(NumEnv& env, const uint8_t (&table)[N][8], const Value& x) {
    // The table's last entry is the coefficient of x^3. Adding x last means the correction's
    // rounding errors are small beside the result.
    Value g = double_mul(env, x, x);
    return double_add(env, x, double_mul(env, x, double_mul(env, g, horner(env, table, g))));
}

// Lowering the exponent by one divides by two without rounding. Exponent 1 would drop to 0, which
// marks zero, and 0 would wrap to 255, so both give a proper zero.
Value halve(const Value& r) {
    if (r.b[7] <= 1) return zero_of(Prec::Double);
    return with_exponent(r, static_cast<uint8_t>(r.b[7] - 1));
}

// k counts the mantissa bits below the units bit, and unpack leaves eight spare bits under the
// mantissa, hence the shift by 8 + k. For 3.0, k is 54 and the units bit is set. A negative k
// means a multiple of two, and k of 56 or more a magnitude below one.
bool is_odd_whole(const Value& whole) {
    Unpacked u = unpack(whole);
    int k = frac_bits(u, Prec::Double);
    return u.exp != 0 && k >= 0 && k < 56 && ((u.m >> (8 + k)) & 1);
}

bool is_whole_double(const Value& v) {
    return double_compare(num_int(v), v) == 0;
}

// Halves go upward, not away from zero: 2.5 gives 3 and -2.5 gives -2.
Value nearest_whole(NumEnv& env, const Value& t) {
    return num_int(double_add(env, t, d_half()));
}

// sin or cos through x = n pi + r (cos: (n - 1/2) pi + r), |r| <= pi/2, sign by n's parity.
Value sine_of(NumEnv& env, const Value& arg, bool cosine) {
    // Cosine is even, so the sign can be dropped before the reduction.
    Value x = cosine ? num_abs(arg) : arg;
    // Exponent 0xAC starts at 2^43. Beyond this limit the product with pi_c1 would no longer be
    // sure to be exact, and the reduced argument would lose its meaning.
    if (x.b[7] >= 0xAC) raise_error(err::illegal_function_call);
    Value t = double_mul(env, x, d(inv_pi));
    if (cosine) t = double_add(env, t, d_half());
    Value n = nearest_whole(env, t);
    Value xn = cosine ? double_sub(env, n, d_half()) : n;
    // The exact product goes first, cancelling the leading digits, and the small correction
    // follows. For cos 0, n is 1 and xn is 0.5, so r is -pi/2; its sine is -1, and the odd n flips
    // it to 1.
    Value r = double_sub(env, double_sub(env, x, double_mul(env, xn, d(pi_c1))),
                         double_mul(env, xn, d(pi_c2)));
    Value s = odd_series(env, sin_r, r);
    return is_odd_whole(n) ? flip_sign(s) : s;
}

// Binary powers of a double for a whole exponent below 65536.
Value double_binary_power(NumEnv& env, Value x, uint32_t n) {
    Value r = d_one();
    for (;;) {
        if (n & 1) r = double_mul(env, r, x);
        n >>= 1;
        // Leaving before the next squaring avoids an overflow report for a power that is not
        // needed. With n = 5 the result takes x, skips x^2 and takes x^4.
        if (n == 0) return r;
        x = double_mul(env, x, x);
    }
}

Value power_double(NumEnv& env, const Value& x, const Value& y) {
    // This test comes before the one for a zero base, so 0 ^ 0 is 1.
    if (is_zero(y)) return d_one();
    if (is_zero(x)) {
        if (y.negative_float()) raise_error(err::division_by_zero);
        return zero_of(Prec::Double);
    }
    bool whole = is_whole_double(y);
    if (x.negative_float() && !whole) raise_error(err::illegal_function_call);
    Value ay = num_abs(y);
    if (whole && double_compare(ay, d_int(65535)) <= 0) {
        Value r = double_binary_power(env, x, static_cast<uint32_t>(cint(to_single(env, ay))));
        return y.negative_float() ? double_div(env, d_one(), r) : r;
    }
    // A negative x gets here only with a whole y beyond 65535 in magnitude. The logarithm needs
    // the magnitude, and an odd y puts the sign back afterwards.
    Value r = dbl_exp(env, double_mul(env, y, dbl_log(env, num_abs(x))));
    return x.negative_float() && is_odd_whole(y) ? flip_sign(r) : r;
}

}  // namespace

Value dbl_sqr(NumEnv& env, const Value& arg) {
    Value x = to_double(arg);
    if (sign_of(x) < 0) raise_error(err::illegal_function_call);
    if (sign_of(x) == 0) return zero_of(Prec::Double);
    uint8_t e = x.b[7];
    // The exponent's parity stays with y, which lies from 0.5 up to 2, so that the rest of the
    // exponent is even and can be halved exactly.
    Value y = with_exponent(x, static_cast<uint8_t>(0x80 + (e & 1)));
    Value r = y;
    // Newton's step averages r and y / r. The relative error is at most about 0.42 at the start
    // and is roughly squared and halved each time, so five steps exceed 56 bits.
    for (int i = 0; i < 5; ++i)
        r = halve(double_add(env, double_div(env, y, r), r));
    // Puts back half of the removed exponent. For 9 the exponent is 0x84 and y is 0.5625; the root
    // 0.75 has exponent 0x80, and 66 - 64 raises it to 0x82, which is 3.
    return with_exponent(r, static_cast<uint8_t>(r.b[7] + (e >> 1) - 64));
}

// x = 2^N f with f reduced around sqrt(2)/2; log = N ln 2 + 2 atanh(z/2) in two parts.
Value dbl_log(NumEnv& env, const Value& arg) {
    Value x = to_double(arg);
    if (sign_of(x) <= 0) raise_error(err::illegal_function_call);
    int n = x.b[7] - 128;
    Value f = with_exponent(x, 0x80);
    // Above sqrt(2)/2, z becomes 2(f - 1)/(f + 1). Otherwise 2f replaces f and n drops by one,
    // giving 2(2f - 1)/(2f + 1). For x = 1, f is 0.5 and n falls from 1 to 0, so z and the
    // logarithm are exactly zero.
    Value num = double_sub(env, f, d_half()), den;
    if (double_compare(f, d(half_sqrt2)) > 0) {
        num = double_sub(env, num, d_half());
        den = double_add(env, halve(f), d_half());
    } else {
        --n;
        den = double_add(env, halve(num), d_half());
    }
    Value z = double_div(env, num, den);
    Value w = double_mul(env, z, z);
    Value ratio = double_div(env, horner(env, log_a, w), horner(env, log_b, w));
    Value r = double_add(env, z, double_mul(env, z, double_mul(env, w, ratio)));
    Value xn = d_int(n);
    // The small terms are summed first and the exact n * c1 is added last, so that the low digits
    // survive.
    return double_add(env, double_add(env, double_mul(env, xn, d(c2)), r),
                      double_mul(env, xn, d(c1)));
}

// e^x = 2^(n+1) * e^r / 2 with x = n ln 2 + r; e^r / 2 = 1/2 + g P / (Q - g P).
Value dbl_exp(NumEnv& env, const Value& arg) {
    Value x = to_double(arg);
    Value t = double_mul(env, x, d(log2_e));
    // Exponent 0x88 means |x log2 e| is at least 128, outside the format's range either way.
    // Underflow quietly gives zero; overflow raises an error.
    if (t.b[7] >= 0x88) {
        if (x.negative_float()) return zero_of(Prec::Double);
        raise_error(err::overflow);
    }
    // Below 2^-57 the argument cannot change a 56-bit 1.0. A zero argument also leaves here.
    if (t.b[7] <= 128 - 57) return d_one();
    int n = cint(t);
    Value xn = d_int(n);
    Value g =
        double_sub(env, double_sub(env, x, double_mul(env, xn, d(c1))), double_mul(env, xn, d(c2)));
    Value z = double_mul(env, g, g);
    Value gp = double_mul(env, g, horner(env, exp_p, z));
    Value q = double_add(env, double_mul(env, horner(env, exp_q, z), z), d_half());
    Value r = double_add(env, d_half(), double_div(env, gp, double_sub(env, q, gp)));
    // The extra one undoes the halving of e^r. For x = 1, n is 1 and r about 0.6796 with exponent
    // 0x80, so e is 0x82 and the result 0.6796 * 4 = 2.718. Using int lets both range tests see
    // the value before it is cut to a byte.
    int e = r.b[7] + n + 1;
    if (e > 0xFF) raise_error(err::overflow);
    if (e <= 0) return zero_of(Prec::Double);
    return with_exponent(r, static_cast<uint8_t>(e));
}

Value dbl_sin(NumEnv& env, const Value& x) {
    return sine_of(env, to_double(x), false);
}
Value dbl_cos(NumEnv& env, const Value& x) {
    return sine_of(env, to_double(x), true);
}

Value dbl_tan(NumEnv& env, const Value& arg) {
    Value x = to_double(arg);
    return double_div(env, sine_of(env, x, false), sine_of(env, x, true));
}

// The single version's reductions; the 30-degree step forms sqrt(3) x - 1 as
// ((sqrt(3) - 1) x - 1/2 - 1/2) + x so that no digits cancel.
Value dbl_atn(NumEnv& env, const Value& arg) {
    Value x = to_double(arg);
    bool neg = x.negative_float();
    x = num_abs(x);
    // Exponent 0x81 or more means a magnitude of at least 1, where atn x = pi/2 - atn(1/x) brings
    // the argument down to 1 or less.
    bool reciprocal = x.b[7] >= 0x81;
    if (reciprocal) x = double_div(env, d_one(), x);
    // Taking off 30 degrees leaves at most tan 15 degrees in magnitude, the range for the series.
    // For x = 1 the new argument is 0.732 / 2.732 = 0.268.
    bool stepped = double_compare(x, d(tan_15)) > 0;
    if (stepped) {
        Value a = double_sub(env, double_mul(env, x, d(sqrt3_minus_1)), d_half());
        Value top = double_add(env, double_sub(env, a, d_half()), x);
        x = double_div(env, top, double_add(env, x, d(sqrt3)));
    }
    Value r = odd_series(env, atn_coeffs, x);
    // The reductions are undone in reverse order: the 30 degrees were removed from the
    // reciprocal's angle, so they must return before the subtraction from pi/2.
    if (stepped) r = double_add(env, r, d(sixth_pi));
    if (reciprocal) r = double_sub(env, d(half_pi), r);
    return neg ? flip_sign(r) : r;
}

Value dbl_power(NumEnv& env, const Value& x, const Value& y) {
    Value dx = to_double(x), dy = to_double(y);
    // Mode 1 lets numeric_message pass on one report and then switches to silence, so a chain of
    // overflowing multiplications prints one message. A normal return leaves mode 0.
    env.overflow_mode = 1;
    Value r = power_double(env, dx, dy);
    env.overflow_mode = 0;
    return r;
}

}  // namespace basic
