// The /D option's double-precision functions and power: accuracy to the last digit, the
// reductions' edge cases and their errors.
#include <gtest/gtest.h>

#include <cmath>

#include "numbers_test_support.h"
#include "runtime/error.h"

namespace basic::test {
namespace {

using Fn = Value (*)(NumEnv&, const Value&);

// Measures the double-precision functions against the host's long double mathematics, then checks
// known results to 16 printed digits and the errors for arguments outside each function's domain.
// In the sweep from_host carries a point through decimal text into a Double, the function runs in
// a fresh environment, and host_value brings argument and result back for comparison. The exact
// cases matter as much as the sweep, since a result such as sqr(4) must print without stray
// digits.
Value from_host(long double x) {
    char text[64];
    std::snprintf(text, sizeof text, "%.19LgD0", x);
    return num(text);
}

// Within two units of the 56th bit of the host's 64-bit reference.
TEST(DoubleFunctions, AccurateToTheLastBits) {
    struct Case {
        Fn f;
        long double (*host)(long double);
        long double from, to;
        int units;  // of 2^-56, relative
    } cases[] = {
        {dbl_sqr, [](long double x) { return std::sqrt(x); }, 1e-30L, 1e30L, 2},
        {dbl_log, [](long double x) { return std::log(x); }, 1e-3L, 1e6L, 2},
        {dbl_exp, [](long double x) { return std::exp(x); }, -85, 85, 2},
        {dbl_sin, [](long double x) { return std::sin(x); }, -20, 20, 2},
        {dbl_cos, [](long double x) { return std::cos(x); }, -20, 20, 2},
        {dbl_tan, [](long double x) { return std::tan(x); }, -1.5L, 1.5L, 3},
        {dbl_atn, [](long double x) { return std::atan(x); }, -30, 30, 2},
    };
    for (const Case& c : cases) {
        // Wide positive ranges are stepped by a constant factor. From 1e-30 to 1e30 in equal
        // steps, every point after the first would lie above 1e27 and small arguments would go
        // untested.
        bool geometric = c.from > 0 && c.to / c.from > 1000;
        for (int i = 0; i <= 400; ++i) {
            long double x = geometric ? c.from * std::pow(c.to / c.from, i / 400.0L)
                                      : c.from + (c.to - c.from) * i / 400.0L;
            Value v = from_host(x);
            NumEnv env;
            Value r = c.f(env, v);
            ASSERT_EQ(r.type, ValType::Double);
            // The reference is computed from the value as stored, not from x, so rounding in the
            // decimal conversion is not charged to the function.
            long double expected = c.host(host_value(v));
            // sin and tan pass through exactly 0 at the middle of their ranges, where a relative
            // error cannot be formed.
            if (expected == 0) continue;
            long double rel = std::fabs(host_value(r) - expected) / std::fabs(expected);
            // Near a zero of sin, cos or tan the absolute error is what counts.
            long double limit = std::ldexp(c.units, -56);
            // An expected sine of 0.001 gets a limit 1000 times wider, which amounts to a fixed
            // absolute error, while above 1 the limit stays relative. sqr and exp are held to the
            // relative limit even for tiny results.
            if (c.f != dbl_sqr && c.f != dbl_exp) limit /= std::min(std::fabs(expected), 1.0L);
            EXPECT_LE(rel, limit) << hex(v);
        }
    }
}

TEST(DoubleFunctions, PrintedWithSixteenDigits) {
    NumEnv env;
    EXPECT_EQ(print(dbl_sqr(env, num("2#"))), " 1.414213562373095");
    EXPECT_EQ(print(dbl_atn(env, num("1#"))), " .7853981633974483");
    EXPECT_EQ(print(dbl_exp(env, num("1#"))), " 2.718281828459045");
    EXPECT_EQ(print(dbl_log(env, num("10#"))), " 2.302585092994046");
    EXPECT_EQ(print(dbl_sqr(env, num("4#"))), " 2");
    EXPECT_EQ(print(dbl_log(env, num("1#"))), " 0");
    EXPECT_EQ(print(dbl_exp(env, num("0#"))), " 1");
    EXPECT_EQ(print(dbl_sin(env, num("0#"))), " 0");
    EXPECT_EQ(print(dbl_cos(env, num("0#"))), " 1");
    EXPECT_EQ(print(dbl_power(env, num("2#"), num("0.5#"))), " 1.414213562373095");
    EXPECT_EQ(print(dbl_power(env, num("-2#"), num("3"))), "-8");
    EXPECT_EQ(print(dbl_power(env, num("10#"), num("-2"))), " .01");
    // An odd exponent must keep the minus sign. Rounding in the stored 1.0001 is at most 2^-56 and
    // grows about 100001 times, to some 1.4e-12, which the limit of 1e-10 allows.
    long double big = host_value(dbl_power(env, num("-1.0001#"), num("100001")));
    EXPECT_LT(std::fabs(big / -std::pow(1.0001L, 100001.0L) - 1), 1e-10L);
}

TEST(DoubleFunctions, Errors) {
    NumEnv env;
    EXPECT_EQ(error_of([&] { dbl_sqr(env, num("-1#")); }), err::illegal_function_call);
    EXPECT_EQ(error_of([&] { dbl_log(env, num("0#")); }), err::illegal_function_call);
    // e^89 is about 4.5E38, beyond the largest Double of about 1.7E38, and is raised as an error.
    // e^-89 falls below the smallest nonzero value and quietly becomes 0.
    EXPECT_EQ(error_of([&] { dbl_exp(env, num("89#")); }), err::overflow);
    EXPECT_EQ(hex(dbl_exp(env, num("-89#"))), "00 00 00 00 00 00 00 00");
    EXPECT_EQ(error_of([&] { dbl_sin(env, num("1D14")); }), err::illegal_function_call);
    // Here 0^-1 raises the error, whereas power_numbers logs a message and returns the maximum.
    EXPECT_EQ(error_of([&] { dbl_power(env, num("0#"), num("-1#")); }), err::division_by_zero);
    EXPECT_EQ(error_of([&] { dbl_power(env, num("-8#"), num("0.5#")); }),
              err::illegal_function_call);
    EXPECT_EQ(print(dbl_power(env, num("0#"), num("0#"))), " 1");
    EXPECT_EQ(print(dbl_power(env, num("0#"), num("2#"))), " 0");
}

}  // namespace
}  // namespace basic::test
