// Number text both ways: the parser's type rules and stops, &-constants, VAL, the free
// format, HEX$/OCT$ and the PRINT USING numeric fields.
#include <gtest/gtest.h>

#include <cstring>

#include "numbers_test_support.h"
#include "runtime/error.h"

namespace basic::test {
namespace {

// The cast keeps the address, so subtracting bytes(c.text) from the parser's end pointer gives the
// number of characters taken from the same literal.
const uint8_t* bytes(const char* s) {
    return reinterpret_cast<const uint8_t*>(s);
}

// The rows pair spellings on either side of a rule. Seven digits stay Single but eight become
// Double, and 32767 is an Integer while 32768 is not. An E followed by L or Q leaves a keyword
// unread, so "1ELSE" takes one byte, yet a bare "1E" takes both and is Single. Blanks between
// digits count as taken ("1 2 3" is 123 in 5 bytes), but a blank before something that is not part
// of the number does not ("12 +3" takes 2).
TEST(ParseNumber, TypeRulesAndStops) {
    struct Case {
        const char* text;
        ValType type;
        const char* printed;
        int length;  // bytes taken
    } cases[] = {
        {"1234567", ValType::Single, " 1234567", 7},
        {"12345678", ValType::Double, " 12345678", 8},
        {"1234567.5", ValType::Double, " 1234567.5", 9},
        {"1.5", ValType::Single, " 1.5", 3},
        {"12", ValType::Integer, " 12", 2},
        {"32767", ValType::Integer, " 32767", 5},
        {"32768", ValType::Single, " 32768", 5},
        {"40000", ValType::Single, " 40000", 5},
        {"-32768", ValType::Integer, "-32768", 6},
        {"-32768#", ValType::Double, "-32768", 7},
        {"1 2 3", ValType::Integer, " 123", 5},
        {"1\t0\n0", ValType::Integer, " 100", 5},
        {"1ELSE", ValType::Integer, " 1", 1},
        {"1EQV", ValType::Integer, " 1", 1},
        {"1el", ValType::Integer, " 1", 1},
        {"1E3", ValType::Single, " 1000", 3},
        {"1e+3", ValType::Single, " 1000", 4},
        {"25E-1", ValType::Single, " 2.5", 5},
        {"1D3", ValType::Double, " 1000", 3},
        {"12!", ValType::Single, " 12", 3},
        {"12#", ValType::Double, " 12", 3},
        {"12%", ValType::Integer, " 12", 3},
        {"1.5.5", ValType::Single, " 1.5", 3},
        {"12:34", ValType::Integer, " 12", 2},
        {"12 +3", ValType::Integer, " 12", 2},
        {".5", ValType::Single, " .5", 2},
        {"+7", ValType::Integer, " 7", 2},
        {"-1.5E2", ValType::Single, "-150", 6},
        {"1E", ValType::Single, " 1", 2},
        {"1E-50", ValType::Single, " 0", 5},
        {"0E99", ValType::Single, " 0", 4},
        {"12345678901234567890", ValType::Double, " 1.234567890123457D+19", 20},
        {"1.000000000000000001#", ValType::Double, " 1", 21},
    };
    for (const Case& c : cases) {
        NumEnv env;
        ParseResult r = parse_number(env, bytes(c.text));
        EXPECT_EQ(r.value.type, c.type) << c.text;
        // print goes through format_number, so this check relies on the free format as well; the
        // leading blank in the expected text stands where a minus sign would go.
        EXPECT_EQ(print(r.value), c.printed) << c.text;
        EXPECT_EQ(r.end - bytes(c.text), c.length) << c.text;
        // Out-of-range exponents such as those of "1E-50" and "0E99" must not leave the overflow
        // mode changed for whoever uses the environment next.
        EXPECT_EQ(env.overflow_mode, 0) << c.text;
    }
}

// The limit is passed in three ways: by an exponent just too large, by a five-digit exponent on a
// negative double, and by digits that push an acceptable-looking exponent over, since 9999999E32
// is 9.999999E38 and the largest value is about 1.7E38.
TEST(ParseNumber, ExponentOverflowPrintsOnceAndGivesTheLargest) {
    MessageLog log;
    Value v = parse_number(log.env, bytes("1E39")).value;
    // Bytes run from low to high: the last is the exponent FF, and the 7F before it has its top
    // bit, the sign, clear. With all mantissa bits set this is just under 2^127, or 1.701412E+38.
    EXPECT_EQ(hex(v), "FF FF 7F FF");
    EXPECT_EQ(print(v), " 1.701412E+38");
    MessageLog log2;
    EXPECT_EQ(hex(parse_number(log2.env, bytes("-1D99999")).value), "FF FF FF FF FF FF FF FF");
    MessageLog log3;
    EXPECT_EQ(hex(parse_number(log3.env, bytes("9999999E32")).value), "FF FF 7F FF");
    // Comparing the whole vector proves that one message was printed and no other; a separate log
    // for each number keeps a double message in one from hiding a missing one in another.
    for (const MessageLog* l : {&log, &log2, &log3})
        EXPECT_EQ(l->codes, std::vector<int>{6});
}

// Constants are 16-bit patterns read as signed integers, so &HFFFF and &177777 are both -1. A
// blank is skipped between octal digits ("&o1 7" is 15) but ends a hex constant ("&H1 2" is 1
// after 3 bytes). A prefix without digits gives 0 and is still taken.
TEST(ParseNumber, RadixConstants) {
    struct Case {
        const char* text;
        int value;
        int length;
    } cases[] = {
        {"&H10", 16, 4},    {"&h1f", 31, 4},       {"&17", 15, 3},   {"&O17", 15, 4},
        {"&HFFFF", -1, 6},  {"&H8000", -32768, 6}, {"&o1 7", 15, 5}, {"&H1 2", 1, 3},
        {"&177777", -1, 7}, {"&", 0, 1},           {"&HG", 0, 2},
    };
    for (const Case& c : cases) {
        NumEnv env;
        ParseResult r = parse_number(env, bytes(c.text));
        EXPECT_EQ(r.value.type, ValType::Integer) << c.text;
        EXPECT_EQ(r.value.int_value(), c.value) << c.text;
        EXPECT_EQ(r.end - bytes(c.text), c.length) << c.text;
    }
    NumEnv env;
    // Both overflow cases are 65536, the first value that needs a seventeenth bit. An 8 after &O
    // is a syntax error, unlike the G after &H above, which merely ends the constant.
    EXPECT_EQ(error_of([&] { parse_number(env, bytes("&H10000")); }), err::overflow);
    EXPECT_EQ(error_of([&] { parse_number(env, bytes("&O8")); }), err::syntax);
    EXPECT_EQ(error_of([&] { parse_number(env, bytes("&200000")); }), err::overflow);
    // This entry point is given the text after the ampersand.
    EXPECT_EQ(parse_radix_constant(bytes("H7F")).value.int_value(), 127);
}

TEST(ParseNumber, ValReadsInDoubleMode) {
    NumEnv env;
    // Empty text is the exception to double mode: it gives an Integer zero.
    Value empty = val_of_bytes(env, bytes(""), 0);
    EXPECT_EQ(empty.type, ValType::Integer);
    EXPECT_EQ(empty.int_value(), 0);
    // The length, not a terminator, bounds the text, so xyz lies outside it. The same digits read
    // in the default mode would be an Integer.
    Value twelve = val_of_bytes(env, bytes("12xyz"), 2);
    EXPECT_EQ(twelve.type, ValType::Double);
    EXPECT_EQ(print(twelve), " 12");
    // Exponent byte 7D is 125 - 128 = -3 and the mantissa is about 0.8, so the value is 0.8 / 8 =
    // .1 to full double precision; a value read as Single first would have other low bytes.
    EXPECT_EQ(hex(val_of_bytes(env, bytes(" .1"), 3)), "CD CC CC CC CC CC 4C 7D");
    EXPECT_EQ(print(val_of_bytes(env, bytes("1.25E3"), 6)), " 1250");
    EXPECT_EQ(val_of_bytes(env, bytes("1.25E3"), 6).type, ValType::Double);
    EXPECT_EQ(print(val_of_bytes(env, bytes("abc"), 3)), " 0");
    EXPECT_EQ(val_of_bytes(env, bytes("&HFF"), 4).int_value(), 255);
}

// Singles print up to 7 digits and doubles up to 16, after rounding the stored value and not the
// typed one: 999999.95! is held as 999999.9375 and so prints 999999.9. Small singles stay in fixed
// form while 7 decimals suffice, which is why .0000001 is fixed and .01234567 is not. A zero
// exponent byte means 0 whatever the mantissa holds.
TEST(FormatNumber, FreeFormat) {
    NumEnv env;
    struct Case {
        Value v;
        const char* text;
    } cases[] = {
        {divide_numbers(env, num("1"), num("3")), " .3333334"},
        {num("1E7"), " 1E+07"},
        {num("9999999"), " 9999999"},
        {num(".0000001"), " .0000001"},
        {num(".00000001"), " 1E-08"},
        {num(".01234567"), " 1.234567E-02"},
        {num("-32768"), "-32768"},
        {Value::integer(5), " 5"},
        {Value::integer(-5), "-5"},
        {Value::integer(0), " 0"},
        {sgl(1, 2, 3, 0), " 0"},
        {num("1.5E-8"), " 1.5E-08"},
        {num("123.456"), " 123.456"},
        {num("-0.5"), "-.5"},
        {num(".001"), " .001"},
        {num("100"), " 100"},
        {num("1E16#"), " 1D+16"},
        {num("1E15#"), " 1000000000000000"},
        {num("0.1#"), " .1"},
        {num("1.701412E38"), " 1.701412E+38"},
        {sgl(0, 0, 0, 1), " 2.938736E-39"},
        {sgl(0xFF, 0xFF, 0x7F, 0xFF), " 1.701412E+38"},
        {Value::double_bytes(
             std::array<uint8_t, 8>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF}.data()),
         " 1.701411834604692D+38"},
        {divide_numbers(env, num("2#"), num("3#")), " .6666666666666667"},
        {num("65529"), " 65529"},
        {num("1234567.5#"), " 1234567.5"},
        {num("999999.95!"), " 999999.9"},
        {num("9999999999999999.5#"), " 1D+16"},
        {num("99999995!"), " 9.999999E+07"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(print(c.v), c.text) << hex(c.v);
    // Line numbers go up past 32767, so this one must print as unsigned, not as a negative
    // integer.
    EXPECT_EQ(str(format_line_number(65529)), " 65529");
}

TEST(FormatNumber, HexAndOctal) {
    NumEnv env;
    // -1 and 65535 share the 16-bit pattern FFFF, so both are accepted; 65536 is the first value
    // refused.
    EXPECT_EQ(str(format_hex(env, num("-1"))), "FFFF");
    EXPECT_EQ(str(format_hex(env, num("65535"))), "FFFF");
    EXPECT_EQ(str(format_hex(env, num("0"))), "0");
    EXPECT_EQ(str(format_hex(env, num("255.4"))), "FF");
    EXPECT_EQ(str(format_oct(env, num("8"))), "10");
    EXPECT_EQ(str(format_oct(env, num("-1"))), "177777");
    EXPECT_EQ(error_of([&] { format_hex(env, num("65536")); }), err::overflow);
    EXPECT_EQ(error_of([&] { format_oct(env, Value::string(3)); }), err::type_mismatch);
}

TEST(FormatUsing, FieldsOfTheUsualKinds) {
    using namespace using_flag;
    struct Case {
        const char* value;
        uint8_t flags;
        // `before` counts the places left of the point, including those for a sign, dollar or
        // commas; `after` counts the point itself too, so 2 and 3 give " 3.14", five characters
        // wide. -12.5 needs three places before the point and gets two, hence the % in front.
        uint8_t before, after;
        const char* text;
    } cases[] = {
        {"3.14159", always, 2, 3, " 3.14"},
        {".5", always, 2, 3, " 0.50"},
        {"-.5", always, 2, 3, "-0.50"},
        {"123.456", always, 2, 3, "%123.46"},
        {"1E20", always, 2, 3, "% 1E+20"},
        {"5", always | asterisks, 3, 0, "**5"},
        {"5", always | dollar, 3, 0, " $5"},
        {"1234", always | commas, 5, 0, "1,234"},
        {"5", always | plus, 2, 0, "+5"},
        {"-5", always | trailing_sign, 1, 0, "5-"},
        {"5", always | trailing_sign, 1, 0, "5 "},
        {"5", always | plus | trailing_sign, 1, 0, "5+"},
        {"12.5", always, 2, 3, "12.50"},
        {"-12.5", always, 2, 3, "%-12.50"},
        {"0", always, 2, 3, " 0.00"},
        {"9.999", always, 2, 3, "10.00"},
        {"1234567", always | commas, 9, 0, "1,234,567"},
        {"12", always | commas, 5, 0, "   12"},
        {"-5", always | asterisks, 3, 0, "*-5"},
        {".5", always, 0, 3, ".50"},
        {"123456789!", always, 10, 0, " 123456800"},
        {"123456789#", always, 10, 0, " 123456789"},
        {"2.5", always, 1, 0, "3"},
        {".25", always, 1, 2, "0.3"},
        {".785398245", always, 1, 8, "0.7853982"},  // S = 7853982.5: to even, as PRINT
        {"123.456", always | exponential, 2, 3, " 1.23E+02"},
        {"-123.456", always | exponential, 2, 3, "-1.23E+02"},
        {"0", always | exponential, 2, 3, " 0.00E+00"},
        {"999.9", always | exponential, 2, 2, " 1.0E+03"},
        {"123.456#", always | exponential, 3, 4, " 12.346D+01"},
    };
    for (const Case& c : cases) {
        NumEnv env;
        Value v = num(c.value);
        // The value is parsed in the default mode, so a suffix in the row decides how many digits
        // survive: 123456789! prints as 123456800, with # in full. The cast to int is needed
        // because a stream would show a uint8_t as a character.
        EXPECT_EQ(str(format_using(env, v, c.flags, c.before, c.after)), c.text)
            << c.value << " flags " << std::hex << int(c.flags);
    }
}

}  // namespace
}  // namespace basic::test
