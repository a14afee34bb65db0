// The binary operators: integer redo in single precision, alignment and rounding of floats,
// overflow and division by zero, integer division, logic and comparison.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "numbers_test_support.h"
#include "runtime/error.h"

namespace basic::test {
namespace {

// Runs the binary operators on operands given as decimal text or raw bytes and compares the
// result's type, printed text or stored bytes. Texts become values through num, and apply sends
// them to apply_operator by token, while later tests call the add, multiply, divide, compare and
// power routines directly. Failures show in two ways: error_of returns the code of a raised error,
// and MessageLog collects codes of messages after which a value still comes back. The environment
// carries overflow_mode from call to call, so table cases get a fresh one each.
Value apply(NumEnv& env, uint8_t token, const char* l, const char* r) {
    return apply_operator(env, token, num(l), num(r));
}

// The type is compared apart from the text because both are part of the rule: 32767 + 1 must print
// as 32768 and also have become Single. Texts carry a leading space where a minus sign would
// stand.
struct OpCase {
    const char* l;
    uint8_t token;
    const char* r;
    ValType type;
    const char* text;
};

TEST(Operators, IntegerResultsAndTheirPromotions) {
    const OpCase cases[] = {
        {"32767", op::plus, "1", ValType::Single, " 32768"},
        {"-32768", op::minus, "1", ValType::Single, "-32769"},
        {"200", op::times, "200", ValType::Single, " 40000"},
        {"-5", op::minus, "-32768", ValType::Integer, " 32763"},
        {"-32768", op::minus, "-32768", ValType::Integer, " 0"},
        {"7", op::divide, "2", ValType::Single, " 3.5"},
        {"7", op::int_divide, "2", ValType::Integer, " 3"},
        {"-7", op::int_divide, "2", ValType::Integer, "-3"},
        {"-7", op::mod, "2", ValType::Integer, "-1"},
        {"7.6", op::int_divide, "2", ValType::Integer, " 4"},
        {"100", op::minus, "1", ValType::Integer, " 99"},
        {"-181", op::times, "181", ValType::Integer, "-32761"},
        {"1.5", op::plus, "1", ValType::Single, " 2.5"},
        {"1.5", op::plus, "1#", ValType::Double, " 2.5"},
        {"3", op::and_, "1.6", ValType::Integer, " 2"},
        {"5", op::imp, "3", ValType::Integer, "-5"},
        {"5", op::eqv, "3", ValType::Integer, "-7"},
        {"12", op::or_, "3", ValType::Integer, " 15"},
        {"12", op::xor_, "10", ValType::Integer, " 6"},
    };
    for (const OpCase& c : cases) {
        NumEnv env;
        Value v = apply(env, c.token, c.l, c.r);
        EXPECT_EQ(v.type, c.type) << c.l << " op " << std::hex << int(c.token) << " " << c.r;
        EXPECT_EQ(print(v), c.text) << c.l << " op " << std::hex << int(c.token) << " " << c.r;
    }
    // NOT flips all 16 bits, so 0 becomes -1, the value the relations also use for true.
    EXPECT_EQ(num_not(Value::integer(0)).int_value(), -1);
}

TEST(Operators, IntegerOverflowsThatAreErrors) {
    NumEnv env;
    // The difference would be 32773, and here an error is expected, not the Single redo that 32767
    // + 1 gets. With -5 on the left the difference is 32763, which fits and stays Integer.
    EXPECT_EQ(error_of([&] { apply(env, op::minus, "5", "-32768"); }), err::overflow);
    // Logic and MOD need both operands within -32768 to 32767 and do not wrap larger ones.
    EXPECT_EQ(error_of([&] { apply(env, op::and_, "40000", "1"); }), err::overflow);
    EXPECT_EQ(error_of([&] { apply(env, op::mod, "1", "32768"); }), err::overflow);
    // The quotient 32768 has no 16-bit form, and this is raised as division by zero, not overflow.
    // MOD raises the same code although its remainder would be 0.
    EXPECT_EQ(error_of([&] { apply(env, op::int_divide, "-32768", "-1"); }), err::division_by_zero);
    EXPECT_EQ(error_of([&] { apply(env, op::mod, "-32768", "-1"); }), err::division_by_zero);
    // A string on either side is refused, so both operand positions are tried.
    EXPECT_EQ(error_of([&] { apply_operator(env, op::plus, Value::string(9), num("1")); }),
              err::type_mismatch);
    EXPECT_EQ(error_of([&] { apply_operator(env, op::times, num("1"), Value::string(9)); }),
              err::type_mismatch);
}

// The result takes its sign from the left operand, with zero counted as positive: bit 7 of the
// byte before the exponent separates 7F from FF. The integer operators also return the four-byte
// Single maximum here, and a Double operand gives the eight-byte one.
TEST(Operators, DivisionByZeroGivesTheLargestValueAndAMessage) {
    struct Case {
        const char* l;
        uint8_t token;
        const char* r;
        const char* bytes;
    } cases[] = {
        {"1", op::divide, "0", "FF FF 7F FF"},
        {"-1", op::divide, "0", "FF FF FF FF"},
        {"0", op::divide, "0", "FF FF 7F FF"},
        {"5", op::int_divide, "0", "FF FF 7F FF"},
        {"-5", op::mod, "0", "FF FF FF FF"},
        {"0", op::int_divide, "0", "FF FF 7F FF"},
        {"-1#", op::divide, "0", "FF FF FF FF FF FF FF FF"},
    };
    for (const Case& c : cases) {
        MessageLog log;
        Value v = apply(log.env, c.token, c.l, c.r);
        EXPECT_EQ(hex(v), c.bytes) << c.l << " " << c.r;
        // Comparing the whole list proves that one message was given and that no overflow message
        // came with it.
        EXPECT_EQ(log.codes, std::vector<int>{err::division_by_zero}) << c.l << " " << c.r;
    }
    MessageLog log;
    Value v = apply(log.env, op::mod, "0", "0");
    EXPECT_EQ(v.type, ValType::Integer);
    EXPECT_EQ(v.int_value(), 0);
    EXPECT_TRUE(log.codes.empty());
}

TEST(Operators, OverflowMessageFollowsTheMode) {
    MessageLog log;
    // The largest Single is about 1.7E38, so 1E38 * 10 cannot be held and the maximum with the
    // product's sign is returned.
    Value big = num("1E38"), ten = num("10");
    EXPECT_EQ(hex(multiply_numbers(log.env, big, ten)), "FF FF 7F FF");
    EXPECT_EQ(hex(multiply_numbers(log.env, num_neg(big), ten)), "FF FF FF FF");
    EXPECT_EQ(log.count(err::overflow), 2);  // mode 0: every time
    // Giving the message moves the mode from 1 to 2, and in mode 2 the second product adds nothing
    // to the log, so the count rises from 2 to 3 only.
    log.env.overflow_mode = 1;
    multiply_numbers(log.env, big, ten);
    multiply_numbers(log.env, big, ten);
    EXPECT_EQ(log.count(err::overflow), 3);  // mode 1: once, then silent
    EXPECT_EQ(log.env.overflow_mode, 2);
    MessageLog dlog;
    // Double has the same one-byte exponent as Single, so its range is no wider and 2E38 overflows
    // here too.
    Value dbig = num("1D38");
    EXPECT_EQ(hex(add_numbers(dlog.env, dbig, dbig)), "FF FF FF FF FF FF 7F FF");
    EXPECT_EQ(dlog.count(err::overflow), 1);
}

TEST(Operators, UnderflowIsSilentZero) {
    MessageLog log;
    // Exponent byte 1 is the smallest of a nonzero number. The square would be 2^-256, and the
    // subtraction below leaves 2^-151, one unit in the last place, which cannot be normalised
    // within the exponent range.
    Value tiny = sgl(0, 0, 0, 0x01);  // 2^-128
    EXPECT_EQ(hex(multiply_numbers(log.env, tiny, tiny)), "00 00 00 00");
    EXPECT_EQ(hex(divide_numbers(log.env, tiny, num("1E30"))), "00 00 00 00");
    EXPECT_EQ(hex(subtract_numbers(log.env, sgl(1, 0, 0, 0x01), tiny)), "00 00 00 00");
    EXPECT_TRUE(log.codes.empty());
}

// Single addition: the borrow, the sticky bit, ties to even and the carry into the exponent.
TEST(SingleArithmetic, AlignmentAndRounding) {
    // The bytes run from the lowest mantissa byte to the exponent, which is biased by 128 over a
    // mantissa from 1/2 up to 1. The mantissa's leading 1 is not stored, and the sign takes its
    // place. So 1 is 00 00 00 81, its last place is worth 2^-23, and 00 00 00 69 is 2^-24, exactly
    // half of that, which makes the ties in this table.
    struct Case {
        Value a, b;
        bool subtract;
        const char* bytes;
    } cases[] = {
        {sgl(0, 0, 0, 0x81), sgl(0xFF, 0xFF, 0x7F, 0x80), true, "00 00 00 69"},  // 1 - (1-2^-24)
        {sgl(0, 0, 0, 0x80), sgl(0, 0, 0, 0x81), true, "00 00 80 80"},           // .5 - 1 borrows
        {sgl(0, 0, 0, 0x81), sgl(0, 0, 0, 0x69), false, "00 00 00 81"},          // exact tie: even
        {sgl(1, 0, 0, 0x81), sgl(0, 0, 0, 0x69), false, "02 00 00 81"},          // tie, odd: up
        {sgl(0, 0, 0, 0x81), sgl(0x80, 0, 0, 0x69), false, "01 00 00 81"},       // sticky above tie
        {sgl(0, 0, 0, 0x81), sgl(0x01, 0, 0, 0x69), false, "01 00 00 81"},  // sticky from a byte
        {sgl(0xFF, 0xFF, 0x7F, 0x80), sgl(0, 0, 0, 0x68), false,
         "00 00 00 81"},  // carry to exponent
        {sgl(0xFF, 0xFF, 0x7F, 0x81), sgl(0xFF, 0xFF, 0x7F, 0x81), false, "FF FF 7F 82"},
        {sgl(0, 0, 0, 0x81), sgl(0, 0, 0, 0x68), false, "00 00 00 81"},  // 25 places: as is
        {sgl(0, 0, 0, 0x81), sgl(0, 0, 0, 0x81), true, "00 00 00 00"},
        {sgl(0xCD, 0xCC, 0x4C, 0x7E), sgl(0xCD, 0xCC, 0x4C, 0x7D), false, "9A 99 19 7F"},  // .2+.1
        {sgl(1, 2, 3, 0), sgl(0, 0, 0, 0x81), false, "00 00 00 81"},  // zero operand
    };
    for (const Case& c : cases) {
        NumEnv env;
        // A number with exponent byte 0 is zero whatever its mantissa holds, so the last case must
        // return the other operand untouched.
        Value r = c.subtract ? subtract_numbers(env, c.a, c.b) : add_numbers(env, c.a, c.b);
        EXPECT_EQ(hex(r), c.bytes) << hex(c.a) << (c.subtract ? " - " : " + ") << hex(c.b);
    }
}

TEST(SingleArithmetic, ProductIsTruncatedToItsUpperBits) {
    NumEnv env;
    // The exact product lies just above a tie; the 16 bits below are not formed, so the tie
    // rounds to even.
    Value a = sgl(0xBD, 0x22, 0x16, 0x81), b = sgl(0xCA, 0x5F, 0x70, 0x81);
    EXPECT_EQ(hex(multiply_numbers(env, a, b)), "BE F8 0C 82");
    EXPECT_EQ(hex(multiply_numbers(env, num("3"), num("-0.5"))), "00 00 C0 81");
    // The mantissa of 1/3 is AAAAAA followed by more A digits, so it rounds up to AAAAAB, and the
    // sign bit 0 over the leading 1 turns AA into 2A. 2/3 has the same mantissa with the exponent
    // one higher.
    EXPECT_EQ(hex(divide_numbers(env, num("1"), num("3"))), "AB AA 2A 7F");
    EXPECT_EQ(hex(divide_numbers(env, num("2"), num("3"))), "AB AA 2A 80");
    EXPECT_EQ(hex(divide_numbers(env, num("-6"), num("3"))), "00 00 80 82");
}

// Away from ties, a correctly aligned and rounded single result is the host's float result.
TEST(SingleArithmetic, AgreesWithTheHostAwayFromTies) {
    // A fixed seed makes a failure repeat with the same operands.
    std::mt19937 rng(7);
    std::uniform_int_distribution<uint32_t> mant(0, 0x7FFFFF);
    // These exponents keep every product and quotient well inside the range, so neither overflow
    // nor underflow enters the comparison. They differ by up to 32, which also covers sums whose
    // smaller operand lies wholly below the rounding place.
    std::uniform_int_distribution<int> expo(0x70, 0x90);
    int checked = 0, mismatches = 0;
    for (int i = 0; i < 20000; ++i) {
        Value a = sgl(0, 0, 0, 0), b = a;
        uint32_t ma = mant(rng), mb = mant(rng);
        // The signs repeat every 4 rounds and the operator every 3, so each 12 rounds pair every
        // sign combination with every operator.
        a = sgl(uint8_t(ma), uint8_t(ma >> 8), uint8_t((ma >> 16) | (i & 1 ? 0x80 : 0)),
                uint8_t(expo(rng)));
        b = sgl(uint8_t(mb), uint8_t(mb >> 8), uint8_t((mb >> 16) | (i & 2 ? 0x80 : 0)),
                uint8_t(expo(rng)));
        NumEnv env;
        int which = i % 3;
        Value r = which == 0   ? add_numbers(env, a, b)
                  : which == 1 ? multiply_numbers(env, a, b)
                               : divide_numbers(env, a, b);
        long double x = host_value(a), y = host_value(b);
        long double exact = which == 0 ? x + y : which == 1 ? x * y : x / y;
        // A host float also has 24 mantissa bits and rounds to nearest, so away from ties the cast
        // gives the one right answer.
        float host = static_cast<float>(exact);
        // The discarded part in ulps.  Products and quotients see only three bits of it, so
        // from 1/2 to 5/8 it is a tie; skip those and results close to a tie.
        int k = 0;
        // frexp puts the magnitude between 2^(k-1) and 2^k, so one unit of a 24-bit mantissa is
        // 2^(k-24). For 1 + 2^-24, k is 1 and the unit 2^-23, which leaves a fraction of 0.5, a
        // tie that is skipped.
        std::frexp(exact, &k);
        long double frac = std::fmod(std::fabs(exact) / std::ldexp(1.0L, k - 24), 1.0L);
        if (std::fabs(frac - 0.5L) < 1.0L / 256) continue;
        if (which != 0 && frac > 0.5L && frac < 0.625L + 1.0L / 256) continue;
        ++checked;
        // The counter is raised only when the values differ, and just the first five differences
        // are printed in full.
        if (host_value(r) != static_cast<long double>(host) && mismatches++ < 5)
            ADD_FAILURE() << which << " " << hex(a) << " " << hex(b) << " -> " << hex(r) << " "
                          << (double)host_value(r) << " host " << host;
    }
    // A lower bound on the cases compared keeps the test from passing because the skips above took
    // nearly everything.
    EXPECT_GT(checked, 17000);
    EXPECT_EQ(mismatches, 0);
}

TEST(DoubleArithmetic, ExactCasesAndRounding) {
    NumEnv env;
    Value tenth = num("0.1#");
    EXPECT_EQ(print(add_numbers(env, tenth, num("0.2#"))), " .3");
    EXPECT_EQ(print(multiply_numbers(env, tenth, num("10#"))), " 1");
    EXPECT_EQ(print(divide_numbers(env, num("1#"), num("3#"))), " .3333333333333333");
    EXPECT_EQ(hex(divide_numbers(env, num("1#"), num("3#"))), "AB AA AA AA AA AA 2A 7F");
    EXPECT_EQ(hex(subtract_numbers(env, num("1#"), tenth)), "66 66 66 66 66 66 66 80");
    // These neighbours need 44 mantissa bits to be told apart, so the difference 1 appears only if
    // nothing passes through Single.
    EXPECT_EQ(print(subtract_numbers(env, num("12345678901234#"), num("12345678901233#"))), " 1");
    // 1 + 2^-56: a tie in the rounding byte goes to even; one bit more rounds up.
    const uint8_t half_ulp[8] = {0, 0, 0, 0, 0, 0, 0, 0x49};
    // The lowest bit of this operand is worth 2^-111, far below the last place of 1. It can turn
    // the tie into a round up only if bits shifted out during alignment are remembered.
    const uint8_t above[8] = {1, 0, 0, 0, 0, 0, 0, 0x49};
    EXPECT_EQ(hex(add_numbers(env, num("1#"), Value::double_bytes(half_ulp))),
              "00 00 00 00 00 00 00 81");
    EXPECT_EQ(hex(add_numbers(env, num("1#"), Value::double_bytes(above))),
              "01 00 00 00 00 00 00 81");
}

// With 56 bits the host's long double (64 bits) holds every product of two doubles' halves
// exactly enough to check the rounding away from ties.
TEST(DoubleArithmetic, AgreesWithAnExactReferenceAwayFromTies) {
    std::mt19937_64 rng(11);
    int mismatches = 0;
    for (int i = 0; i < 5000; ++i) {
        uint8_t a[8], b[8];
        uint64_t ra = rng(), rb = rng();
        std::memcpy(a, &ra, 8);
        std::memcpy(b, &rb, 8);
        // Only the exponent byte is confined, to 0x70 through 0x8F. The sign bit in the byte
        // before it stays random, so the additions include true subtractions.
        a[7] = static_cast<uint8_t>(0x70 + (a[7] & 0x1F));
        b[7] = static_cast<uint8_t>(0x70 + (b[7] & 0x1F));
        NumEnv env;
        Value x = Value::double_bytes(a), y = Value::double_bytes(b);
        Value sum = add_numbers(env, x, y);
        long double exact = host_value(x) + host_value(y);
        long double err = std::fabs(host_value(sum) - exact);
        // The last stored byte is the exponent, and a 56-bit mantissa makes one unit 2^(exponent -
        // 128 - 56): for a sum between 1 and 2 the byte is 0x81 and the unit 2^-55.
        long double ulp = std::ldexp(1.0L, sum.b[7] - 128 - 56);
        // A correctly rounded sum is at most half a unit off, and the extra 0.1 percent leaves a
        // little room for rounding in the reference.
        mismatches += err > ulp / 2 * 1.001L;
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(Comparison, EveryZeroIsEqualAndSignsOrder) {
    NumEnv env;
    // Mixed operands are compared without narrowing the wider one. The Single 0.1 was rounded up
    // when stored, so it is greater than 0.1#, and with both negated the order reverses.
    struct Case {
        Value l, r;
        int expected;
    } cases[] = {
        {sgl(1, 2, 3, 0), Value::integer(0), 0},
        {sgl(1, 2, 0x83, 0), sgl(0, 0, 0, 0), 0},
        {num("-1"), num("0"), -1},
        {num("-1"), num("-2"), 1},
        {num("1.5"), num("1.25"), 1},
        {num("-1.5"), num("-1.25"), -1},
        {num("0.1"), num("0.1#"), 1},
        {num("-0.1"), num("-0.1#"), -1},
        {num("32767"), num("32768"), -1},
        {num("1D300"), num("1E38"), 1},  // the largest double against a single
        {Value::integer(-3), Value::integer(2), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compare_numbers(env, c.l, c.r), c.expected) << hex(c.l) << " vs " << hex(c.r);
    // The relation code is a sum of bits, 1 for greater, 2 for equal and 4 for less, so 5 is <>
    // and 6 is <=. The result is -1 when the outcome of the comparison is among them, otherwise 0.
    EXPECT_EQ(relation_numbers(env, 5, num("1"), num("2")).int_value(), -1);  // <>
    EXPECT_EQ(relation_numbers(env, 3, num("1"), num("2")).int_value(), 0);   // >=
    EXPECT_EQ(relation_numbers(env, 6, num("2"), num("2")).int_value(), -1);  // <=
    EXPECT_EQ(relation_numbers(env, 2, num("0.1"), num("0.1#")).int_value(), 0);
    EXPECT_EQ(error_of([&] { compare_numbers(env, Value::string(1), num("1")); }),
              err::type_mismatch);
}

TEST(Power, WholeExponentsAndSpecialCases) {
    // A negative base is allowed with a whole exponent and keeps its sign for odd ones: (-2)^3 =
    // -8 and (-2)^-1 = -.5. 0^0 counts as 1.
    struct Case {
        const char* x;
        const char* y;
        const char* text;
    } cases[] = {
        {"-2", "3", "-8"}, {"0", "0", " 1"},    {"2", "10", " 1024"},   {"2", "-2", " .25"},
        {"-3", "2", " 9"}, {"0", "5", " 0"},    {"10", "38", " 1E+38"}, {"1.5", "2", " 2.25"},
        {"7", "0", " 1"},  {"-2", "-1", "-.5"},
    };
    for (const Case& c : cases) {
        MessageLog log;
        Value r = power_numbers(log.env, num(c.x), num(c.y));
        EXPECT_EQ(r.type, ValType::Single);
        EXPECT_EQ(print(r), c.text) << c.x << "^" << c.y;
        EXPECT_TRUE(log.codes.empty()) << c.x << "^" << c.y;
        // The mode must be back at its starting value after the call, or later overflows in the
        // same environment would be reported differently.
        EXPECT_EQ(log.env.overflow_mode, 0);
    }
    MessageLog log;
    // A zero base with a negative exponent acts like 1/0: the positive maximum and one message,
    // not a raised error.
    EXPECT_EQ(hex(power_numbers(log.env, num("0"), num("-1"))), "FF FF 7F FF");
    EXPECT_EQ(log.codes, std::vector<int>{err::division_by_zero});
    NumEnv env;
    EXPECT_EQ(error_of([&] { power_numbers(env, num("-8"), num("0.3333333")); }),
              err::illegal_function_call);
    // 2E7 is a whole number, yet a negative base is refused with it, so being whole is not enough
    // for an exponent this large.
    EXPECT_EQ(error_of([&] { power_numbers(env, num("-2"), num("2E7")); }),
              err::illegal_function_call);
    MessageLog big;
    EXPECT_EQ(hex(power_numbers(big.env, num("10"), num("40"))), "FF FF 7F FF");
    EXPECT_EQ(big.count(err::overflow), 1);  // once per exponentiation
}

}  // namespace
}  // namespace basic::test
