// SQR, LOG, EXP, SIN, COS, TAN, ATN in single precision, and RND with RANDOMIZE.
#include <gtest/gtest.h>

#include <cmath>

#include "numbers_test_support.h"
#include "runtime/error.h"

namespace basic::test {
namespace {

using Fn = Value (*)(NumEnv&, const Value&);

// ATN(1) ends in DC, one unit above the nearest single to pi/4, so these bytes pin the routine's
// own rounding and not the ideal value. The argument 1E-4 is small enough for SIN to return it
// unchanged.
TEST(Functions, ExactValuesAndTheirDocumentedBytes) {
    struct Case {
        Fn f;
        const char* x;
        std::string bytes;
    } cases[] = {
        {num_sqr, "4", "00 00 00 82"},       {num_sqr, "0", "00 00 00 00"},
        {num_sqr, "16", "00 00 00 83"},      {num_sqr, "0.25", "00 00 00 80"},
        {num_log, "1", "00 00 00 00"},       {num_exp, "0", "00 00 00 81"},
        {num_exp, "-89", "00 00 00 00"},     {num_atn, "1", "DC 0F 49 80"},
        {num_sin, "0", "00 00 00 00"},       {num_cos, "0", "00 00 00 81"},
        {num_sin, "1E-4", hex(num("1E-4"))}, {num_atn, "0", "00 00 00 00"},
    };
    for (const Case& c : cases) {
        // A new log for each case, so a message from one can't be blamed on another. EXP(-89)
        // belongs here because underflow to zero is silent.
        MessageLog log;
        Value r = c.f(log.env, num(c.x));
        EXPECT_EQ(r.type, ValType::Single) << c.x;
        EXPECT_EQ(hex(r), c.bytes) << c.x;
        EXPECT_TRUE(log.codes.empty()) << c.x;
    }
}

TEST(Functions, PrintedResults) {
    NumEnv env;
    EXPECT_EQ(print(num_sqr(env, num("2"))), " 1.414214");
    // Differs from SQR(2) in the last digit: the exponent .5 isn't whole, so the power goes
    // through LOG and EXP and gathers their rounding.
    EXPECT_EQ(print(power_numbers(env, num("2"), num(".5"))), " 1.414213");
    EXPECT_EQ(print(num_atn(env, num("1"))), " .7853982");
    EXPECT_EQ(print(num_log(env, num("10"))), " 2.302585");
    EXPECT_EQ(print(num_exp(env, num("1"))), " 2.718282");
    EXPECT_EQ(print(num_sin(env, num("1.570796"))), " 1");
    EXPECT_EQ(print(num_tan(env, num(".7853982"))), " 1");
    EXPECT_EQ(print(num_sqr(env, num("2#"))), " 1.414214");  // without /D: single precision
    // The reciprocal of the argument is almost zero, so the result must lie next to -pi/2.
    EXPECT_LT(std::fabs(host_value(num_atn(env, num("-1E10"))) + 1.5707963L), 1e-6L);
    EXPECT_LT(std::fabs(host_value(num_cos(env, num("3.141593"))) + 1.0L), 1e-6L);
}

TEST(Functions, ErrorsAndOverflow) {
    NumEnv env;
    EXPECT_EQ(error_of([&] { num_sqr(env, num("-1")); }), err::illegal_function_call);
    EXPECT_EQ(error_of([&] { num_log(env, num("0")); }), err::illegal_function_call);
    EXPECT_EQ(error_of([&] { num_log(env, num("-2")); }), err::illegal_function_call);
    EXPECT_EQ(error_of([&] { num_sin(env, Value::string(1)); }), err::type_mismatch);
    MessageLog log;
    // Overflow is a message here and not an error: the call returns the largest positive single
    // and the code is found in the log. For 89, y is about 128.4, past the range of the exponent.
    EXPECT_EQ(hex(num_exp(log.env, num("89"))), "FF FF 7F FF");
    EXPECT_EQ(log.codes, std::vector<int>{err::overflow});
}

// The polynomial tables are good to a few units in the last place of a single.
TEST(Functions, CloseToTheHostLibrary) {
    struct Case {
        Fn f;
        long double (*host)(long double);
        double from, to;
        // EXP needs the widest margin. At x = 80, y is about 115.4, where singles are 2^-17 apart;
        // half of that times ln 2 is already a relative error near 2.6e-6.
        double tolerance;  // relative
    } cases[] = {
        {num_sqr, [](long double x) { return std::sqrt(x); }, 0.001, 1e6, 2e-7},
        {num_log, [](long double x) { return std::log(x); }, 0.01, 1e5, 2e-6},
        {num_exp, [](long double x) { return std::exp(x); }, -80, 80, 5e-6},  // y = x log2 e
        {num_sin, [](long double x) { return std::sin(x); }, -10, 10, 2e-6},
        {num_cos, [](long double x) { return std::cos(x); }, -10, 10, 2e-6},
        {num_atn, [](long double x) { return std::atan(x); }, -50, 50, 2e-7},
    };
    for (const Case& c : cases) {
        for (int i = 0; i <= 200; ++i) {
            double x = c.from + (c.to - c.from) * i / 200.0;
            char text[40];
            std::snprintf(text, sizeof text, "%.6g", x);
            Value v = num(text);
            NumEnv env;
            // The host function gets the value v really holds, so rounding in the text or in the
            // parser isn't charged to the routine under test.
            long double expected = c.host(host_value(v));
            long double got = host_value(c.f(env, v));
            // Relative for results above 1 and absolute below, so that a sine or logarithm near
            // zero doesn't demand impossible relative accuracy.
            long double scale = std::max(std::fabs(expected), 1.0L);
            EXPECT_LE(std::fabs(got - expected) / scale, c.tolerance) << text;
        }
    }
}

// Turns a random value back into the whole number it was made from. Scaling by a power of two is
// exact, so the sequence can be compared with ==.
constexpr long double two24 = 16777216.0L;

TEST(Random, SequenceAfterStartUpAndRandomize) {
    NumEnv env;
    Value one = num("1");
    EXPECT_EQ(host_value(num_rnd(env, one)) * two24, 2035917);
    EXPECT_EQ(host_value(num_rnd(env, one)) * two24, 10936412);
    EXPECT_EQ(host_value(num_rnd(env, one)) * two24, 14577071);
    // An argument of 0 repeats the value without advancing: 14577071 / 2^24 is .8688611, and
    // asking twice gives the same.
    EXPECT_EQ(print(num_rnd(env, num("0"))), " .8688611");  // the last value again
    EXPECT_EQ(print(num_rnd(env, num("0"))), " .8688611");
    NumEnv fresh;
    randomize_value(fresh, Value::integer(1));
    EXPECT_EQ(host_value(num_rnd(fresh, one)) * two24, 6875740);
    NumEnv from_float;
    randomize_value(from_float, num("1.5"));  // words 0000 and 8140: n = 8140
    NumEnv same;
    // 0x8140 doesn't fit a positive int16_t; the cast keeps its bits as -32448.
    randomize_seed(same, static_cast<int16_t>(0x8140));
    EXPECT_EQ(hex(num_rnd(from_float, one)), hex(num_rnd(same, one)));
    EXPECT_EQ(error_of([&] { randomize_value(env, Value::string(1)); }), err::type_mismatch);
}

// The sequence depends on the argument's mantissa and not on earlier draws: b has already advanced
// once, yet -1 gives it the same value as a.
TEST(Random, NegativeArgumentsRestartASequence) {
    NumEnv a, b;
    num_rnd(b, num("1"));
    Value first = num_rnd(a, num("-1"));
    EXPECT_EQ(hex(num_rnd(b, num("-1"))), hex(first));
    EXPECT_EQ(hex(num_rnd(a, num("-1"))), hex(first));
    EXPECT_EQ(hex(num_rnd(a, num("-2"))), hex(first));  // same three mantissa bytes as -1
    // -1.5 has other mantissa bytes than -1, so it must start elsewhere.
    EXPECT_NE(hex(num_rnd(a, num("-1.5"))), hex(first));
    for (int i = 0; i < 1000; ++i) {
        long double r = host_value(num_rnd(a, num("1")));
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 1);
    }
    // Returns to the start-up state even after reseeding and a thousand draws: the next value is
    // the first one of a new environment.
    reset_random(a);
    EXPECT_EQ(host_value(num_rnd(a, num("1"))) * two24, 2035917);
}

}  // namespace
}  // namespace basic::test
