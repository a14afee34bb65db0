// SQR, LOG, EXP, SIN, COS, TAN and ATN in single precision: argument reductions and
// polynomial tables on the stored constant bytes, every step in the core's own arithmetic.
#include "numbers/float_core.h"
#include "numbers/numbers.h"

namespace basic {

using namespace fp;

namespace {

using Bytes = uint8_t[4];

// A polynomial table: coefficients highest power first, as stored bytes.
struct Poly {
    const Bytes* c;
    int n;
};

constexpr Bytes exp_coeffs[] = {{0x7C, 0x88, 0x59, 0x74}, {0xE0, 0x97, 0x26, 0x77},
                                {0xC4, 0x1D, 0x1E, 0x7A}, {0x5E, 0x50, 0x63, 0x7C},
                                {0x1A, 0xFE, 0x75, 0x7E}, {0x18, 0x72, 0x31, 0x80},
                                {0x00, 0x00, 0x00, 0x81}};
constexpr Bytes log_p_coeffs[] = {{0x9A, 0xF7, 0x19, 0x83},
                                  {0x24, 0x63, 0x43, 0x83},
                                  {0x75, 0xCD, 0x8D, 0x84},
                                  {0xA9, 0x7F, 0x83, 0x82}};
constexpr Bytes log_q_coeffs[] = {{0x00, 0x00, 0x00, 0x81},
                                  {0xE2, 0xB0, 0x4D, 0x83},
                                  {0x0A, 0x72, 0x11, 0x83},
                                  {0xF4, 0x04, 0x35, 0x7F}};
constexpr Bytes sin_coeffs[] = {{0xFB, 0xD7, 0x1E, 0x86},
                                {0x65, 0x26, 0x99, 0x87},
                                {0x58, 0x34, 0x23, 0x87},
                                {0xE1, 0x5D, 0xA5, 0x86},
                                {0xDB, 0x0F, 0x49, 0x83}};
constexpr Bytes atn_step_coeffs[] = {{0xD7, 0xB3, 0x5D, 0x81}, {0x00, 0x00, 0x80, 0x81}};
constexpr Bytes atn_coeffs[] = {{0x62, 0x35, 0x83, 0x7E},
                                {0x50, 0x24, 0x4C, 0x7E},
                                {0x79, 0xA9, 0xAA, 0x7F},
                                {0x00, 0x00, 0x00, 0x81}};

constexpr Poly exp_poly{exp_coeffs, 7};
constexpr Poly log_p{log_p_coeffs, 4};
constexpr Poly log_q{log_q_coeffs, 4};
constexpr Poly sin_poly{sin_coeffs, 5};
constexpr Poly atn_step{atn_step_coeffs, 2};
constexpr Poly atn_poly{atn_coeffs, 4};

Value constant(const Bytes& b) {
    return sng(b[0], b[1], b[2], b[3]);
}
Value log2_e() {
    return sng(0x3B, 0xAA, 0x38, 0x81);
}
Value ln_2() {
    return sng(0x18, 0x72, 0x31, 0x80);
}
Value half_pi() {
    return sng(0xDB, 0x0F, 0x49, 0x81);
}
Value sixth_pi() {
    return sng(0x92, 0x0A, 0x06, 0x80);
}
Value tan_15() {
    return sng(0xA2, 0x30, 0x09, 0x7F);
}
Value two_pi() {
    return sng(0xDB, 0x0F, 0x49, 0x83);
}
Value inverse_two_pi() {
    static constexpr uint8_t b[8] = {0x0B, 0x44, 0x4E, 0x6E, 0x83, 0xF9, 0x22, 0x7E};
    return Value::double_bytes(b);
}
Value double_of(uint8_t exponent) {  // 0.5 * 2^(exponent - 128)
    uint8_t b[8] = {0, 0, 0, 0, 0, 0, 0, exponent};
    return Value::double_bytes(b);
}

Value horner(NumEnv& env, Poly p, const Value& u) {
    Value r = constant(p.c[0]);
    for (int k = 1; k < p.n; ++k)
        r = single_add(env, single_mul(env, r, u), constant(p.c[k]));
    return r;
}

Value odd_poly(NumEnv& env, Poly p, const Value& x) {
    return single_mul(env, horner(env, p, single_mul(env, x, x)), x);
}

Value single_arg(NumEnv& env, const Value& x) {
    return to_single(env, x);
}

// The low two bits of a whole double.
unsigned low_bits(const Value& whole) {
    Unpacked u = unpack(whole);
    if (u.exp == 0 || frac_bits(u, Prec::Double) < -1) return 0;
    return static_cast<unsigned>(magnitude_floor(u, Prec::Double) & 3);
}

// sin(2 pi t) for t >= 0 turns, through quarter turns folded into 0..1/4 of a turn.
Value sin_turns(NumEnv& env, const Value& t) {
    Value quarters = double_mul(env, t, double_of(0x83));
    Value whole = num_int(quarters);
    Value f = double_sub(env, quarters, whole);
    unsigned q = low_bits(whole);
    if (q & 1) f = double_sub(env, double_of(0x81), f);
    Value u = double_to_single(env, double_div(env, f, double_of(0x83)));
    Value r = u.b[7] < 0x74 ? single_mul(env, two_pi(), u) : odd_poly(env, sin_poly, u);
    return (q & 2) ? flip_sign(r) : r;
}

Value halve(const Value& r) {
    if (r.b[7] <= 1) return zero_of(Prec::Single);
    return with_exponent(r, static_cast<uint8_t>(r.b[7] - 1));
}

}  // namespace

// Four Newton steps on the mantissa brought to 0.5..2, then half the exponent back.
Value num_sqr(NumEnv& env, const Value& arg) {
    Value x = single_arg(env, arg);
    if (sign_of(x) < 0) raise_error(err::illegal_function_call);
    if (sign_of(x) == 0) return zero_of(Prec::Single);
    uint8_t e = x.b[7];
    Value y = with_exponent(x, static_cast<uint8_t>(0x80 + (e & 1)));
    Value r = y;
    for (int i = 0; i < 4; ++i)
        r = halve(single_add(env, single_div(env, y, r), r));
    return with_exponent(r, static_cast<uint8_t>(r.b[7] + (e >> 1) - 64));
}

// log2 of the mantissa by P/Q, plus the binary exponent, times ln 2.
Value num_log(NumEnv& env, const Value& arg) {
    Value x = single_arg(env, arg);
    if (sign_of(x) <= 0) raise_error(err::illegal_function_call);
    if (single_compare(x, single_one()) == 0) return zero_of(Prec::Single);
    Value e = to_single(env, Value::integer(static_cast<int16_t>(x.b[7] - 128)));
    Value m = with_exponent(x, 0x80);
    Value ratio = single_div(env, horner(env, log_p, m), horner(env, log_q, m));
    return single_mul(env, single_add(env, e, ratio), ln_2());
}

// 2^y with y = x log2 e: the polynomial for the fraction times the power of two.
Value num_exp(NumEnv& env, const Value& arg) {
    Value x = single_arg(env, arg);
    Value y = single_mul(env, x, log2_e());
    if (y.b[7] >= 0x88) {
        if (y.negative_float()) return zero_of(Prec::Single);
        return overflow(env, Prec::Single, false);
    }
    if (y.b[7] < 0x68) return single_one();
    int32_t n = float_to_int24(y);
    if (n + 129 > 0xFF) return overflow(env, Prec::Single, false);
    Value f = single_sub(env, y, to_single(env, Value::integer(static_cast<int16_t>(n))));
    Value scale = sng(0x00, 0x00, 0x00, static_cast<uint8_t>(n + 129));
    return single_mul(env, horner(env, exp_poly, f), scale);
}

Value num_sin(NumEnv& env, const Value& arg) {
    Value x = single_arg(env, arg);
    if (x.b[7] < 0x77) return x;
    if (x.negative_float()) return flip_sign(num_sin(env, flip_sign(x)));
    return sin_turns(env, double_mul(env, to_double(x), inverse_two_pi()));
}

// cos x = sin(x + pi/2): a quarter turn added, reduced to its fraction.
Value num_cos(NumEnv& env, const Value& arg) {
    Value x = num_abs(single_arg(env, arg));
    Value t = double_add(env, double_mul(env, to_double(x), inverse_two_pi()), double_of(0x7F));
    return sin_turns(env, double_sub(env, t, num_int(t)));
}

Value num_tan(NumEnv& env, const Value& arg) {
    Value x = single_arg(env, arg);
    return single_div(env, num_sin(env, x), num_cos(env, x));
}

// Reduced to 0..tan 15 degrees by the reciprocal and the 30-degree step, then the odd table.
Value num_atn(NumEnv& env, const Value& arg) {
    Value x = single_arg(env, arg);
    bool neg = x.negative_float();
    x = num_abs(x);
    bool reciprocal = x.b[7] >= 0x81;
    if (reciprocal) x = single_div(env, single_one(), x);
    bool stepped = single_compare(x, tan_15()) > 0;
    if (stepped) {
        Value sqrt_3 = constant(atn_step_coeffs[0]);
        x = single_div(env, horner(env, atn_step, x), single_add(env, x, sqrt_3));
    }
    Value r = odd_poly(env, atn_poly, x);
    if (stepped) r = single_add(env, r, sixth_pi());
    if (reciprocal) r = single_sub(env, half_pi(), r);
    return neg ? flip_sign(r) : r;
}

}  // namespace basic
