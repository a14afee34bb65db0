// Stored layouts, conversions between the three types and the whole-number functions.
#include <gtest/gtest.h>

#include "numbers_test_support.h"
#include "runtime/error.h"

namespace basic::test {
namespace {

// Pins the stored bytes of the numeric types and the rules for passing from one type to another.
// Widening must be exact, narrowing rounds halves away from zero, and a value outside the target's
// range either raises overflow or, from Double to Single, logs a message and becomes the maximum.
// The conversions to 24-bit integers and to addresses follow rules of their own, and the
// whole-number functions are checked last. error_of gives 0 when nothing was raised, which lets
// one table mix good and failing input.
TEST(NumberLayout, IntegersConvertToTheStoredSingleBytes) {
    // 10 is 0.625 * 2^4, so the exponent byte is 0x84 and the top mantissa byte A0, stored as 20
    // because the sign replaces its leading 1. For -256 the same bit is set, giving 80.
    struct Case {
        int16_t n;
        const char* bytes;
    } cases[] = {
        {1, "00 00 00 81"},     {-1, "00 00 80 81"}, {10, "00 00 20 84"},  {-32768, "00 00 80 90"},
        {32767, "00 FE 7F 8F"}, {0, "00 00 00 00"},  {255, "00 00 7F 88"}, {-256, "00 00 80 89"},
    };
    NumEnv env;
    for (const Case& c : cases) {
        EXPECT_EQ(hex(to_single(env, Value::integer(c.n))), c.bytes) << c.n;
        // Each byte prints as two digits and a space, so 12 characters skip the four low bytes.
        // The upper four must equal the Single form.
        EXPECT_EQ(hex(to_double(Value::integer(c.n))).substr(12), c.bytes) << c.n;
    }
}

TEST(NumberLayout, ParsedConstantsHaveTheirDocumentedBytes) {
    EXPECT_EQ(hex(num("0.5")), "00 00 00 80");
    // 1000000 is F4240 in hexadecimal, 20 bits long, hence exponent 0x94 and mantissa F4 24 00,
    // with F4 stored as 74 for a positive number.
    EXPECT_EQ(hex(num("1000000")), "00 24 74 94");
    EXPECT_EQ(hex(num("0.1#")), "CD CC CC CC CC CC 4C 7D");
    EXPECT_EQ(hex(num("0.1")), "CD CC 4C 7D");
}

TEST(NumberLayout, BytesRoundTripThroughValues) {
    const uint8_t d[8] = {1, 2, 3, 4, 5, 6, 7, 0x88};
    Value v = Value::from_bytes(ValType::Double, d);
    uint8_t out[8] = {};
    v.store_bytes(out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 8), std::vector<uint8_t>(d, d + 8));
    // The same eight bytes are read at other widths: an Integer takes the first two, low byte
    // first, and a Single the first four, so neither depends on what follows.
    Value i = Value::from_bytes(ValType::Integer, d);
    EXPECT_EQ(i.int_value(), 0x0201);
    Value s = Value::from_bytes(ValType::Single, d);
    EXPECT_EQ(hex(s), "01 02 03 04");
}

TEST(Conversions, DoubleToSingleRoundsHalvesAwayFromZero) {
    NumEnv env;
    EXPECT_EQ(hex(to_single(env, num("0.1#"))), "CD CC 4C 7D");
    const uint8_t half_up[8] = {0, 0, 0, 0x80, 0x00, 0x00, 0x00, 0x81};  // 1 + 2^-25
    // Narrowing drops the four low bytes, and the highest bit among them decides: 80 00 00 00
    // rounds up and 7F FF FF FF down. A tie goes away from zero, so 1 plus half a unit ends in 01,
    // where Single addition would round it to the even 00.
    const uint8_t below[8] = {0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x00, 0x81};
    const uint8_t carry[8] = {0, 0, 0, 0x80, 0xFF, 0xFF, 0x7F, 0x81};  // into the exponent
    const uint8_t neg[8] = {0, 0, 0, 0x80, 0x00, 0x00, 0x80, 0x81};
    EXPECT_EQ(hex(to_single(env, Value::double_bytes(half_up))), "01 00 00 81");
    EXPECT_EQ(hex(to_single(env, Value::double_bytes(below))), "00 00 00 81");
    // Rounding up a mantissa of all ones leaves it empty and raises the exponent from 81 to 82, so
    // the result is 2.
    EXPECT_EQ(hex(to_single(env, Value::double_bytes(carry))), "00 00 00 82");
    EXPECT_EQ(hex(to_single(env, Value::double_bytes(neg))), "01 00 80 81");
}

TEST(Conversions, NarrowingTheLargestDoubleOverflowsToTheLargestSingle) {
    MessageLog log;
    // The mantissa is all ones and the exponent already FF, so the carry from rounding has nowhere
    // to go.
    const uint8_t max[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF};
    EXPECT_EQ(hex(to_single(log.env, Value::double_bytes(max))), "FF FF 7F FF");
    EXPECT_EQ(log.count(err::overflow), 1);
}

TEST(Conversions, SingleWidensExactly) {
    NumEnv env;
    Value single_tenth = num("0.1");
    Value d = to_double(single_tenth);
    // Widening only puts four zero bytes below the mantissa. The rounding error of the Single 0.1
    // stays in the value, and therefore it differs from 0.1#.
    EXPECT_EQ(hex(d), "00 00 00 00 CD CC 4C 7D");
    EXPECT_NE(compare_numbers(env, single_tenth, num("0.1#")), 0);
}

TEST(Conversions, CintRoundsHalvesAwayFromZeroWithinRange) {
    // The range is tested after rounding: -32768.4 becomes -32768 and passes, while 32767.5
    // becomes 32768 and fails. The marker 99999 lies outside the 16-bit range, so it cannot be
    // mistaken for a result.
    struct Case {
        const char* x;
        int expected;  // 99999 = error 6
    } cases[] = {
        {"2.5", 3},         {"-2.5", -3},           {"2.4", 2},           {"-0.4", 0},
        {"32767.4", 32767}, {"32767.5", 99999},     {"-32768.4", -32768}, {"-32768.6", 99999},
        {"40000", 99999},   {"-32767.5", -32768},   {"65535", 99999},     {"1E10", 99999},
        {"-32768", -32768}, {"12345678.9#", 99999}, {"1.5#", 2},          {"0.5", 1},
    };
    for (const Case& c : cases) {
        int got = 0;
        int code = error_of([&] { got = cint(num(c.x)); });
        if (c.expected == 99999) {
            EXPECT_EQ(code, err::overflow) << c.x;
        } else {
            EXPECT_EQ(code, 0) << c.x;
            EXPECT_EQ(got, c.expected) << c.x;
        }
    }
}

TEST(Conversions, ConvertToATypeCode) {
    NumEnv env;
    EXPECT_EQ(convert_to(env, num("2.5"), ValType::Integer).int_value(), 3);
    EXPECT_EQ(error_of([&] { convert_to(env, num("40000"), ValType::Integer); }), err::overflow);
    // Numbers and strings never convert into each other, in either direction. String to String is
    // allowed and keeps its descriptor.
    EXPECT_EQ(error_of([&] { convert_to(env, Value::string(100), ValType::Single); }),
              err::type_mismatch);
    EXPECT_EQ(error_of([&] { convert_to(env, num("1"), ValType::String); }), err::type_mismatch);
    EXPECT_EQ(convert_to(env, Value::string(100), ValType::String).descriptor(), 100);
    EXPECT_EQ(convert_to(env, num("5"), ValType::Double).type, ValType::Double);
}

TEST(Conversions, UnsignedAndByteQuantitiesToSingle) {
    // The argument is taken as unsigned: 65535 must not turn into -1 as it would through a 16-bit
    // Integer.
    EXPECT_EQ(hex(single_from_unsigned(65535)), "00 FF 7F 90");
    EXPECT_EQ(hex(single_from_unsigned(65529)), hex(num("65529")));
    EXPECT_EQ(hex(single_from_unsigned(0)), "00 00 00 00");
    EXPECT_EQ(hex(single_from_signed_byte(-128)), "00 00 80 88");
    EXPECT_EQ(hex(single_from_signed_byte(127)), hex(num("127!")));
}

TEST(Conversions, FloatTo24BitFloor) {
    // This conversion goes down to the next whole number, unlike cint, so even -0.001 gives -1.
    // 8388607 is 2^23 - 1, the top of the signed 24-bit range.
    EXPECT_EQ(float_to_int24(num("2.5")), 2);
    EXPECT_EQ(float_to_int24(num("-2.5")), -3);
    EXPECT_EQ(float_to_int24(num("-0.001")), -1);
    EXPECT_EQ(float_to_int24(num("8388607")), 8388607);
    EXPECT_EQ(float_to_int24(num("-3")), -3);
}

TEST(Conversions, AddressRuleWrapsTheUpperHalf) {
    NumEnv env;
    // Addresses may be written signed or unsigned, so -32768 to 65535 is accepted and -1 means the
    // same as 65535. Only values past either end are errors.
    EXPECT_EQ(to_unsigned16(env, num("65535")), 0xFFFF);
    EXPECT_EQ(to_unsigned16(env, num("-1")), 0xFFFF);
    EXPECT_EQ(to_unsigned16(env, num("32768")), 0x8000);
    EXPECT_EQ(to_unsigned16(env, num("40000#")), 40000);
    EXPECT_EQ(error_of([&] { to_unsigned16(env, num("65536")); }), err::overflow);
    EXPECT_EQ(error_of([&] { to_unsigned16(env, num("-32769")); }), err::overflow);
}

TEST(WholeNumbers, IntAndFixKeepTheType) {
    // INT goes down and FIX toward zero, so they part only for negative numbers with a fraction.
    // 1E10 is too large for a Single to hold a fraction and comes back unchanged.
    struct Case {
        const char* x;
        const char* int_text;
        const char* fix_text;
    } cases[] = {
        {"2.5", " 2", " 2"},
        {"-2.5", "-3", "-2"},
        {"-0.5", "-1", " 0"},
        {"1E10", " 1E+10", " 1E+10"},
        {"-123.75#", "-124", "-123"},
        {"0.999", " 0", " 0"},
        {"-8388607.5#", "-8388608", "-8388607"},
        {"7", " 7", " 7"},
    };
    for (const Case& c : cases) {
        Value x = num(c.x);
        EXPECT_EQ(print(num_int(x)), c.int_text) << c.x;
        EXPECT_EQ(print(num_fix(x)), c.fix_text) << c.x;
        // The text alone would not show a change of type, since an Integer 2 and a Single 2 print
        // alike.
        EXPECT_EQ(num_int(x).type, x.type) << c.x;
    }
}

TEST(WholeNumbers, SignsAbsAndNegation) {
    EXPECT_EQ(num_sgn(num("-0.001#")).type, ValType::Integer);
    EXPECT_EQ(num_sgn(num("-0.001#")).int_value(), -1);
    EXPECT_EQ(num_sgn(num("0")).int_value(), 0);
    EXPECT_EQ(num_sgn(sgl(1, 2, 3, 0)).int_value(), 0);  // exponent 0: zero
    EXPECT_EQ(num_sgn(num("7.5")).int_value(), 1);
    // 32768 has no Integer form, so both functions must switch to Single for this one operand
    // instead of wrapping back to -32768.
    for (Value v : {num_abs(Value::integer(-32768)), num_neg(Value::integer(-32768))}) {
        EXPECT_EQ(v.type, ValType::Single);
        EXPECT_EQ(hex(v), "00 00 00 90");
    }
    EXPECT_EQ(num_neg(Value::integer(5)).int_value(), -5);
    EXPECT_EQ(hex(num_neg(num("1.5"))), "00 00 C0 81");
    EXPECT_EQ(hex(num_abs(num("-1.5#"))), "00 00 00 00 00 00 40 81");
    // Negating zero must not leave a sign bit in the stored bytes.
    EXPECT_EQ(hex(num_neg(num("0!"))), "00 00 00 00");
    EXPECT_EQ(error_of([] { num_abs(Value::string(1)); }), err::type_mismatch);
    EXPECT_EQ(error_of([] { sign_of(Value::string(1)); }), err::type_mismatch);
}

// Whole singles take a shortcut past the rounding: each one of the range is itself.
TEST(Conversions, CintOfEveryWholeSingleIsThatNumber) {
    NumEnv env;
    // The counter is an int because a 16-bit one could not pass 32767 to end the loop. The
    // assertion stops at the first wrong number instead of reporting thousands.
    for (int n = -32768; n <= 32767; ++n)
        ASSERT_EQ(cint(to_single(env, Value::integer(static_cast<int16_t>(n)))), n) << n;
}

}  // namespace
}  // namespace basic::test
