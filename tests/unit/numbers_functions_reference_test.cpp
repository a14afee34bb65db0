// SQR, LOG, EXP, SIN, COS, TAN, ATN and the power operator against a reference copy of their
// argument reductions and polynomials written with the unpacked routines only: running them
// on registers must not change a result byte, a message or an error.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "numbers/float_core.h"
#include "numbers_test_support.h"
#include "runtime/error.h"

namespace basic::test {
namespace {

using namespace fp;

// ---- The reference: every step through the unpacked routines -------------------------------

namespace ref {

using Bytes = uint8_t[4];

// Coefficients run from the highest power down to the constant term, since horner starts at c[0].
// The count n is kept by hand beside the table and must match its length.
struct Poly {
    const Bytes* c;
    int n;
};

// Powers of two: the polynomial gives 2^f for the fraction f that exp leaves. The constant term is
// exactly 1, so a whole power of two comes out exact.
constexpr Bytes exp_coeffs[] = {{0x7C, 0x88, 0x59, 0x74}, {0xE0, 0x97, 0x26, 0x77},
                                {0xC4, 0x1D, 0x1E, 0x7A}, {0x5E, 0x50, 0x63, 0x7C},
                                {0x1A, 0xFE, 0x75, 0x7E}, {0x18, 0x72, 0x31, 0x80},
                                {0x00, 0x00, 0x00, 0x81}};
// Numerator of a quotient that gives the base-2 logarithm of a mantissa in [0.5, 1); at 0.5 the
// quotient is about -1.
constexpr Bytes log_p_coeffs[] = {{0x9A, 0xF7, 0x19, 0x83},
                                  {0x24, 0x63, 0x43, 0x83},
                                  {0x75, 0xCD, 0x8D, 0x84},
                                  {0xA9, 0x7F, 0x83, 0x82}};
constexpr Bytes log_q_coeffs[] = {{0x00, 0x00, 0x00, 0x81},
                                  {0xE2, 0xB0, 0x4D, 0x83},
                                  {0x0A, 0x72, 0x11, 0x83},
                                  {0xF4, 0x04, 0x35, 0x7F}};
// Sine of an angle counted in turns, in odd powers. The last coefficient is 2 pi, the slope at
// zero.
constexpr Bytes sin_coeffs[] = {{0xFB, 0xD7, 0x1E, 0x86},
                                {0x65, 0x26, 0x99, 0x87},
                                {0x58, 0x34, 0x23, 0x87},
                                {0xE1, 0x5D, 0xA5, 0x86},
                                {0xDB, 0x0F, 0x49, 0x83}};
// The square root of 3, then -1: horner makes sqrt(3) * x - 1 of them, and atn uses the first
// again in the divisor.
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
Value inverse_two_pi() {
    static constexpr uint8_t b[8] = {0x0B, 0x44, 0x4E, 0x6E, 0x83, 0xF9, 0x22, 0x7E};
    return Value::double_bytes(b);
}
// A power of two with a clear mantissa: 0x81 is 1, 0x83 is 4 and 0x7F is 0.25.
Value double_of(uint8_t exponent) {
    uint8_t b[8] = {0, 0, 0, 0, 0, 0, 0, exponent};
    return Value::double_bytes(b);
}

Value add(NumEnv& env, const Value& a, const Value& b) {
    return general_single_add(env, a, b);
}
Value sub(NumEnv& env, const Value& a, const Value& b) {
    return general_single_add(env, a, flip_sign(b));
}
Value mul(NumEnv& env, const Value& a, const Value& b) {
    return general_single_mul(env, a, b);
}
Value div(NumEnv& env, const Value& a, const Value& b) {
    return general_single_div(env, a, b);
}
Value from_int(int16_t n) {
    return general_single_from_int(n);
}

// Brings an argument to single as the functions do first. Rounding a double can itself report
// overflow through env, and a string ends in a type mismatch.
Value single_arg(NumEnv& env, const Value& x) {
    switch (x.type) {
    case ValType::Integer:
        return from_int(x.int_value());
    case ValType::Double:
        return general_double_to_single(env, x);
    case ValType::Single:
        return Value::single_bytes(x.b[4], x.b[5], x.b[6], x.b[7]);
    default:
        raise_error(err::type_mismatch);
    }
}
// Exact, because a single occupies the top four bytes of a double. The low four must be cleared,
// or leftover bytes would count as mantissa.
Value widen(const Value& single) {
    Value d = single;
    d.b[0] = d.b[1] = d.b[2] = d.b[3] = 0;
    d.type = ValType::Double;
    return d;
}

// Evaluates ((c0 * u + c1) * u + c2) and so on, rounding to single after each multiplication and
// each addition. Regrouping the steps would change result bytes. The table needs at least one
// coefficient.
Value horner(NumEnv& env, Poly p, const Value& u) {
    Value r = constant(p.c[0]);
    for (int k = 1; k < p.n; ++k)
        r = add(env, mul(env, r, u), constant(p.c[k]));
    return r;
}
Value odd_poly(NumEnv& env, Poly p, const Value& x) {
    return mul(env, horner(env, p, mul(env, x, x)), x);
}

// The low two bits of the magnitude of a whole double, which number the quarter turn. The sign is
// ignored, so sin_turns needs an argument that is not negative.
unsigned low_bits(const Value& whole) {
    Unpacked u = unpack(whole);
    // Past this point the lowest mantissa bit is worth 4 or more, so both wanted bits are zero and
    // no shift is needed.
    if (u.exp == 0 || frac_bits(u, Prec::Double) < -1) return 0;
    return static_cast<unsigned>(magnitude_floor(u, Prec::Double) & 3);
}

// Sine of t turns, folded into the first quarter. For t = 0.375, quarters is 1.5, q is 1 and f is
// 0.5; mirrored it stays 0.5, u is 0.125 turn and the result is about 0.7071.
Value sin_turns(NumEnv& env, const Value& t) {
    Value quarters = general_double_mul(env, t, double_of(0x83));
    Value whole = general_floor(quarters);
    Value f = general_double_sub(env, quarters, whole);
    unsigned q = low_bits(whole);
    // Odd quarters run backwards, so the fraction is measured from their far end. At t = 0.25 this
    // turns f = 0 into 1, the peak of the sine.
    if (q & 1) f = general_double_sub(env, double_of(0x81), f);
    Value u = general_double_to_single(env, general_double_div(env, f, double_of(0x83)));
    Value two_pi = sng(0xDB, 0x0F, 0x49, 0x83);
    // For tiny u the higher terms are skipped and the slope 2 pi alone is used.
    Value r = u.b[7] < 0x74 ? mul(env, two_pi, u) : odd_poly(env, sin_poly, u);
    return (q & 2) ? flip_sign(r) : r;
}

// Halves by lowering the exponent. Exponents 0 and 1 give a plain zero, since lowering 0 would
// wrap round to 255.
Value halve(const Value& r) {
    if (r.b[7] <= 1) return zero_of(Prec::Single);
    return with_exponent(r, static_cast<uint8_t>(r.b[7] - 1));
}

Value sqr(NumEnv& env, const Value& arg) {
    Value x = single_arg(env, arg);
    if (sign_of(x) < 0) raise_error(err::illegal_function_call);
    if (sign_of(x) == 0) return zero_of(Prec::Single);
    uint8_t e = x.b[7];
    // Keeps the parity of the exponent, so y lies in [0.5, 2) and the part taken out is an even
    // power of two with an exact root.
    Value y = with_exponent(x, static_cast<uint8_t>(0x80 + (e & 1)));
    Value r = y;
    // Newton's iteration r = (y / r + r) / 2, started from y itself. The fixed count of four is
    // part of the result: another count could change the last bits.
    for (int i = 0; i < 4; ++i)
        r = halve(add(env, div(env, y, r), r));
    // Puts back half the exponent taken out. For 4, e is 0x83 and r is 1 with exponent 0x81, so
    // 129 + 65 - 64 = 130, or 0x82, which is 2.
    return with_exponent(r, static_cast<uint8_t>(r.b[7] + (e >> 1) - 64));
}

// Splits x into 2^e * m, adds e to the base-2 logarithm of m and multiplies by ln 2. For 8, e is 4
// and m is 0.5, giving (4 - 1) * 0.6931, about 2.079.
Value log(NumEnv& env, const Value& arg) {
    Value x = single_arg(env, arg);
    if (sign_of(x) <= 0) raise_error(err::illegal_function_call);
    // LOG(1) must be exactly zero; the sum of e = 1 and a rounded quotient near -1 need not cancel
    // fully.
    if (general_single_compare(x, single_one()) == 0) return zero_of(Prec::Single);
    Value e = from_int(static_cast<int16_t>(x.b[7] - 128));
    Value m = with_exponent(x, 0x80);
    Value p = horner(env, log_p, m);
    Value q = horner(env, log_q, m);
    return mul(env, add(env, e, div(env, p, q)), sng(0x18, 0x72, 0x31, 0x80));
}

// Computes 2^y with y = x * log2(e), split into a whole n and a fraction f. For x = 1, y is
// 1.4427, so 2^0.4427 = 1.3591 is scaled by 2 to 2.7183.
Value exp(NumEnv& env, const Value& arg) {
    Value x = single_arg(env, arg);
    Value y = mul(env, x, sng(0x3B, 0xAA, 0x38, 0x81));
    // Exponent 0x88 means a magnitude of 128 or more. Large negative powers vanish without a
    // message; large positive ones report overflow.
    if (y.b[7] >= 0x88) {
        if (y.negative_float()) return zero_of(Prec::Single);
        return overflow(env, Prec::Single, false);
    }
    if (y.b[7] < 0x68) return single_one();
    int32_t n = general_float_to_int24(y);
    // The scale's exponent byte holds at most 255, so n may reach 126. An n of 127 would need 256
    // and counts as overflow.
    if (n + 129 > 0xFF) return overflow(env, Prec::Single, false);
    Value f = sub(env, y, from_int(static_cast<int16_t>(n)));
    Value scale = sng(0x00, 0x00, 0x00, static_cast<uint8_t>(n + 129));
    return mul(env, horner(env, exp_poly, f), scale);
}

Value sin(NumEnv& env, const Value& arg) {
    Value x = single_arg(env, arg);
    // Below 2^-10 the argument is its own sine and is returned byte for byte, stray mantissa bytes
    // of a zero included.
    if (x.b[7] < 0x77) return x;
    // Recurses once at most, as the flipped argument is positive. This also keeps sin_turns away
    // from negative turns.
    if (x.negative_float()) return flip_sign(sin(env, flip_sign(x)));
    return sin_turns(env, general_double_mul(env, widen(x), inverse_two_pi()));
}

// A cosine is the sine a quarter turn later: 0x7F adds 0.25. Whole turns are then dropped, leaving
// t in [0, 1).
Value cos(NumEnv& env, const Value& arg) {
    Value x = num_abs(single_arg(env, arg));
    Value t = general_double_add(env, general_double_mul(env, widen(x), inverse_two_pi()),
                                 double_of(0x7F));
    return sin_turns(env, general_double_sub(env, t, general_floor(t)));
}

Value tan(NumEnv& env, const Value& arg) {
    // Converted once here, so an overflow in rounding a double is reported a single time and not
    // again by sin and cos.
    Value x = single_arg(env, arg);
    Value s = sin(env, x);
    return div(env, s, cos(env, x));
}

Value atn(NumEnv& env, const Value& arg) {
    Value x = single_arg(env, arg);
    bool neg = x.negative_float();
    x = num_abs(x);
    bool reciprocal = x.b[7] >= 0x81;
    if (reciprocal) x = div(env, single_one(), x);
    // The limit is tan(pi/12), about 0.26795. Above it, (sqrt(3) * x - 1) / (x + sqrt(3)) lowers
    // the angle by pi/6.
    bool stepped = general_single_compare(x, sng(0xA2, 0x30, 0x09, 0x7F)) > 0;
    if (stepped) {
        Value top = horner(env, atn_step, x);
        x = div(env, top, add(env, x, constant(atn_step_coeffs[0])));
    }
    Value r = odd_poly(env, atn_poly, x);
    if (stepped) r = add(env, r, sng(0x92, 0x0A, 0x06, 0x80));
    if (reciprocal) r = sub(env, sng(0xDB, 0x0F, 0x49, 0x81), r);
    return neg ? flip_sign(r) : r;
}

// Takes the bits of n from the lowest up: for n = 5, x and then x^4 are multiplied into r. A
// negative n would never shift down to zero.
Value binary_power(NumEnv& env, Value x, int32_t n) {
    Value r = single_one();
    for (;;) {
        if (n & 1) r = mul(env, r, x);
        n >>= 1;
        // Leaving before the next squaring matters: an unused square could overflow and report a
        // message the result doesn't deserve.
        if (n == 0) return r;
        x = mul(env, x, x);
    }
}

bool is_whole(const Value& v) {
    return general_single_compare(general_floor(v), v) == 0;
}

Value power_of_positive_exponent(NumEnv& env, const Value& x, const Value& y) {
    NumEnv quiet;
    // Built with its own environment, so making the constant leaves the caller's env alone.
    Value limit = from_whole(quiet, 32768, false, Prec::Single);
    if (is_whole(y) && general_single_compare(y, limit) < 0)
        return binary_power(env, x, general_float_to_int24(y));
    Value r = exp(env, mul(env, y, log(env, num_abs(x))));
    // The logarithm took the magnitude of x, so an odd exponent has to restore the sign. The test
    // on x comes first, which keeps exponents too large for 24 bits out of the conversion.
    if (x.negative_float() && (general_float_to_int24(y) & 1)) r = flip_sign(r);
    return r;
}

Value power_single(NumEnv& env, const Value& x, const Value& y) {
    // Tested before the base, so 0 ^ 0 is 1.
    if (is_zero(y)) return single_one();
    if (is_zero(x)) {
        if (y.negative_float()) return division_by_zero(env, Prec::Single, false);
        return zero_of(Prec::Single);
    }
    Value ay = num_abs(y);
    // A negative base needs a whole exponent below 2^24, which is what exponent byte 0x99 stands
    // for; from there on parity can't be read from 24 bits.
    if (x.negative_float() && (ay.b[7] >= 0x99 || !is_whole(ay)))
        raise_error(err::illegal_function_call);
    Value r = power_of_positive_exponent(env, x, ay);
    return y.negative_float() ? div(env, single_one(), r) : r;
}

Value power(NumEnv& env, const Value& x, const Value& y) {
    Value sx = single_arg(env, x), sy = single_arg(env, y);
    // Set after both conversions, so an overflow while rounding an argument to single still runs
    // under the mode the caller had.
    env.overflow_mode = 1;
    Value r = power_single(env, sx, sy);
    env.overflow_mode = 0;
    return r;
}

}  // namespace ref

// ---- The arguments --------------------------------------------------------------------------

Value single_word(uint32_t w) {
    // The lowest byte comes first and the exponent sits in the top byte, so 0x81000000 is 1 and
    // 0x81800000 is -1.
    return sgl(static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w >> 16),
               static_cast<uint8_t>(w >> 24));
}

// Singles of both signs at every exponent, most of them where the reductions branch (around
// 1, around the quarter-turn and overflow limits), stray zeros, the whole numbers a counting
// loop gives, and a few integers and doubles that are converted first.
std::vector<Value> arguments() {
    std::vector<Value> v;
    TestRandom s;
    for (int i = 0; i < 3000; ++i) {
        uint32_t r = s.next();
        uint32_t e = (i % 3 == 0) ? s.next() % 256 : 0x68 + s.next() % 0x30;
        if ((r & 0x700) == 0) r &= 0xFFFF0000;  // short mantissas: exact halves and wholes
        v.push_back(single_word((r & 0xFFFFFF) | (e << 24)));
    }
    for (uint16_t k = 1; k <= 300; ++k)
        v.push_back(single_from_unsigned(k));
    // Among these are 2 pi, pi and pi/2, the value near 88.72 where EXP's y reaches about 128, and
    // the arctangent step limit with its next neighbour above.
    for (uint32_t w : {0x00000000u, 0x00800000u, 0x00123456u, 0x81000000u, 0x81800000u, 0xFF7FFFFFu,
                       0xFFFFFFFFu, 0x01000000u, 0x87317218u, 0x88317218u, 0x83490FDBu, 0x81490FDBu,
                       0x82490FDBu, 0x7F0930A2u, 0x7F0930A3u})
        v.push_back(single_word(w));
    for (int16_t n : {-32768, -1000, -1, 0, 1, 2, 7, 89, 32767})
        v.push_back(Value::integer(n));
    // Clearing the top exponent bit leaves at most 0x7F, hence magnitudes below one half.
    for (int i = 0; i < 40; ++i)
        v.push_back(dbl_word(s.next64() & ~(uint64_t{0x80} << 56)));  // doubles below 1
    for (uint64_t e = 0x70; e < 0x98; ++e)
        v.push_back(dbl_word((s.next64() & ((uint64_t{1} << 56) - 1)) | (e << 56)));
    v.push_back(dbl_word(0xFF7FFFFFFFFFFFFF));  // rounds to single past the largest: overflow
    return v;
}

using Fn = Value (*)(NumEnv&, const Value&);

TEST(FunctionsReference, EveryFunctionAgreesWithTheUnpackedReference) {
    struct Case {
        const char* name;
        Fn fast, reference;
    } cases[] = {
        {"SQR", num_sqr, ref::sqr}, {"LOG", num_log, ref::log}, {"EXP", num_exp, ref::exp},
        {"SIN", num_sin, ref::sin}, {"COS", num_cos, ref::cos}, {"TAN", num_tan, ref::tan},
        {"ATN", num_atn, ref::atn},
    };
    std::vector<Value> args = arguments();
    // A string must end in the same error on both sides.
    args.push_back(Value::string(1));
    for (const Case& c : cases) {
        for (const Value& x : args) {
            Outcome fast = outcome_of([&](NumEnv& env) { return c.fast(env, x); });
            Outcome reference = outcome_of([&](NumEnv& env) { return c.reference(env, x); });
            ASSERT_EQ(fast, reference) << c.name << " " << hex(x) << " type " << int(x.type);
        }
    }
}

// The power operator over bases from the same spread and exponents of every kind: small
// whole numbers (as integers and singles, both signs), halves, random singles, whole numbers
// at and past the binary-power limit, and zero; negative bases meet error 5.  Bases next to
// 1 and -1 take every exponent: their large powers neither overflow nor vanish, so binary
// powers and EXP(y * LOG(x)) tell apart; -1 and 2 themselves are among them.
TEST(FunctionsReference, PowersAgreeWithTheUnpackedReference) {
    std::vector<Value> near_one;
    for (uint32_t w : {0x81000001u, 0x80FFFFFFu, 0x81800001u, 0x80FFFFFEu, 0x81000123u, 0x80FFF000u,
                       0x81800000u, 0x82000000u})
        near_one.push_back(single_word(w));
    std::vector<Value> bases = arguments();
    std::vector<Value> exponents;
    for (int16_t n = -40; n <= 40; ++n) {
        exponents.push_back(Value::integer(n));
        exponents.push_back(single_from_int(n));
    }
    // 32767 and 32768 lie on both sides of the binary-power limit; 16777217 and 1E20 lie past what
    // a negative base accepts.
    for (const char* text :
         {".5", "-.5", "2.5", "1E-3", "100", "1001", "12345", "32767", "-32767", "32768", "-32768",
          "32769", "-1000001", "1E7", "16777217", "1E20", "-3.75"})
        exponents.push_back(num(text));
    TestRandom s;
    for (int i = 0; i < 40; ++i)
        exponents.push_back(single_word((s.next() & 0xFFFFFF) | ((0x70 + s.next() % 0x20) << 24)));
    int checked = 0;
    // An ASSERT in a lambda leaves just the lambda, so the loops below check HasFailure themselves
    // to stop.
    auto expect_same = [&](const Value& x, const Value& y) {
        Outcome fast = outcome_of([&](NumEnv& env) {
            Value r = power_numbers(env, x, y);
            // Reached when no error was raised: the operator must have put the overflow mode back
            // to 0.
            EXPECT_EQ(env.overflow_mode, 0);
            return r;
        });
        Outcome reference = outcome_of([&](NumEnv& env) { return ref::power(env, x, y); });
        ASSERT_EQ(fast, reference) << hex(x) << " ^ " << hex(y);
        ++checked;
    };
    for (const Value& x : near_one) {
        for (const Value& y : exponents)
            expect_same(x, y);
        if (HasFailure()) return;
    }
    // Every base with a few exponents, and a few bases with every exponent.
    for (size_t i = 0; i < bases.size(); ++i) {
        // Every 37th base meets all exponents. The others meet one in 23, with the starting place
        // moving along from base to base.
        for (size_t j = 0; j < exponents.size(); ++j)
            if (i % 37 == 0 || (i + j) % 23 == 0) expect_same(bases[i], exponents[j]);
        if (HasFailure()) return;
    }
    // Guards against a change to the lists or the sampling that would leave the test passing on
    // few pairs.
    EXPECT_GT(checked, 10000);
}

}  // namespace
}  // namespace basic::test
