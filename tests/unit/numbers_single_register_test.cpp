// The single routines that work in a 32-bit register against the shared unpacked routines:
// every result byte and every overflow or division-by-zero message must agree.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "numbers/float_core.h"
#include "numbers_test_support.h"

namespace basic::test {
namespace {

using fp::flip_sign;

// Operands that sit on the edges: zeros with stray mantissa bytes, both signs, the largest
// and smallest exponents, mantissas that carry or cancel, halves that round to even, and
// exponents 24 and 25 apart (the last alignment that still counts, and the first that does not).
std::vector<Value> edge_operands() {
    const uint8_t mantissas[][3] = {
        {0x00, 0x00, 0x00}, {0xFF, 0xFF, 0x7F}, {0x01, 0x00, 0x00}, {0xFF, 0xFF, 0xFF},
        {0x00, 0x00, 0x40}, {0x80, 0x00, 0x00}, {0x7F, 0x00, 0x00}, {0x55, 0x55, 0x55},
        {0xFE, 0xFF, 0x7F}, {0x00, 0x80, 0x00},
    };
    const uint8_t exponents[] = {0x00, 0x01, 0x02, 0x19, 0x1A, 0x40, 0x7F, 0x80, 0x81,
                                 0x98, 0x99, 0x9A, 0xB0, 0xB1, 0xC0, 0xFE, 0xFF};
    std::vector<Value> v;
    for (const auto& m : mantissas)
        for (uint8_t e : exponents)
            for (uint8_t sign : {0x00, 0x80})
                v.push_back(sgl(m[0], m[1], static_cast<uint8_t>(m[2] ^ sign), e));
    return v;
}

// A repeatable stream of operand pairs with exponents close together, where alignment,
// carries, cancellation and rounding all happen.
struct PairStream : TestRandom {
    Value value(uint8_t exponent) {
        uint32_t r = next();
        if ((r & 0xF00) == 0) r &= 0xFFFF00FF;  // more trailing zero bits: exact halves
        return sgl(static_cast<uint8_t>(r), static_cast<uint8_t>(r >> 8),
                   static_cast<uint8_t>(r >> 16), exponent);
    }
};

template <class Op>
Outcome run(Op op, const Value& a, const Value& b) {
    return outcome_of([&](NumEnv& env) { return op(env, a, b); });
}

void expect_same(const Value& a, const Value& b) {
    auto fast_sub = [](NumEnv& e, const Value& x, const Value& y) {
        return fp::single_sub(e, x, y);
    };
    auto general_sub = [](NumEnv& e, const Value& x, const Value& y) {
        return fp::general_single_add(e, x, flip_sign(y));
    };
    std::string where = hex(a) + " , " + hex(b);
    EXPECT_EQ(run(fp::single_add, a, b), run(fp::general_single_add, a, b)) << "add " << where;
    EXPECT_EQ(run(fast_sub, a, b), run(general_sub, a, b)) << "sub " << where;
    EXPECT_EQ(run(fp::single_mul, a, b), run(fp::general_single_mul, a, b)) << "mul " << where;
    EXPECT_EQ(run(fp::single_div, a, b), run(fp::general_single_div, a, b)) << "div " << where;
    EXPECT_EQ(fp::single_compare(a, b), fp::general_single_compare(a, b)) << "compare " << where;
}

TEST(SingleRegister, EdgeOperandsAgreeWithTheGeneralRoutines) {
    std::vector<Value> ops = edge_operands();
    for (const Value& a : ops)
        for (const Value& b : ops)
            expect_same(a, b);
}

TEST(SingleRegister, NearbyExponentsAgreeWithTheGeneralRoutines) {
    PairStream s;
    for (int i = 0; i < 100000; ++i) {
        uint8_t e = static_cast<uint8_t>(1 + s.next() % 255);
        int d = static_cast<int>(s.next() % 27);
        uint8_t f = static_cast<uint8_t>(e > d ? e - d : e);
        Value a = s.value(e), b = s.value(f);
        if (i & 1) std::swap(a, b);
        expect_same(a, b);
        if (HasFailure()) return;
    }
}

// The word routines FOR loops step with, against add and compare on Values.
uint32_t word_of(const Value& v) {
    return uint32_t{v.b[4]} | uint32_t{v.b[5]} << 8 | uint32_t{v.b[6]} << 16 |
           uint32_t{v.b[7]} << 24;
}

void expect_same_words(const Value& a, const Value& b) {
    std::string where = hex(a) + " , " + hex(b);
    MessageLog word_log, value_log;
    uint32_t sum = single_word_add(word_log.env, word_of(a), word_of(b));
    Value expected = fp::general_single_add(value_log.env, a, b);
    EXPECT_EQ(sum, word_of(expected)) << "add " << where;
    EXPECT_EQ(word_log.codes, value_log.codes) << "add " << where;
    EXPECT_EQ(single_word_compare(word_of(a), word_of(b)), fp::general_single_compare(a, b))
        << "compare " << where;
}

TEST(SingleRegister, WordRoutinesAgreeWithTheGeneralRoutines) {
    std::vector<Value> ops = edge_operands();
    for (const Value& a : ops)
        for (const Value& b : ops)
            expect_same_words(a, b);
    PairStream s;
    for (int i = 0; i < 100000; ++i) {
        uint8_t e = static_cast<uint8_t>(1 + s.next() % 255);
        int d = static_cast<int>(s.next() % 27);
        uint8_t f = static_cast<uint8_t>(e > d ? e - d : e);
        Value a = s.value(e), b = s.value(f);
        if (i & 1) std::swap(a, b);
        expect_same_words(a, b);
        if (HasFailure()) return;
    }
}

// Whole numbers, the values of counters and sums: every pair of a spread of them, up to and
// past 2^24, with both signs and with fractions next to them, through the word routines and
// the four operations.
TEST(SingleRegister, WholeNumbersAgreeWithTheGeneralRoutines) {
    std::vector<Value> ops;
    NumEnv env;
    for (double d : {1.0, 2.0, 3.0, 7.0, 255.0, 256.0, 1000.0, 32767.0, 65535.0, 99999.0,
                     4194303.0, 8388607.0, 8388608.0, 8388609.0, 16777215.0, 16777216.0,
                     33554430.0, 0.5, 1.5, 2.25, 1e9}) {
        for (double sign : {1.0, -1.0}) {
            ParseResult r = parse_number(env, reinterpret_cast<const uint8_t*>(
                                                  std::to_string(d * sign).c_str()));
            ops.push_back(to_single(env, r.value));
        }
    }
    for (int n = -40; n <= 40; ++n) ops.push_back(fp::single_from_int(static_cast<int16_t>(n)));
    for (const Value& a : ops) {
        for (const Value& b : ops) {
            expect_same_words(a, b);
            expect_same(a, b);
        }
    }
}

// Products just below a power of two and quotients of nearly equal mantissas: their rounding
// carries into the next exponent, which at the top of the range meets the overflow rule.
// Half of the exponent pairs put the product at the top of the range, half at the bottom,
// where the zero rule applies.
TEST(SingleRegister, RoundingIntoTheNextExponentAgreesWithTheGeneralRoutines) {
    TestRandom s;
    int carried = 0;
    auto mantissa_value = [](uint32_t m, uint32_t e, bool neg) {
        return sgl(static_cast<uint8_t>(m), static_cast<uint8_t>(m >> 8),
                   static_cast<uint8_t>(((m >> 16) & 0x7F) | (neg ? 0x80 : 0)),
                   static_cast<uint8_t>(e));
    };
    for (int i = 0; i < 40000; ++i) {
        uint32_t ma = 0x800000 | (s.next() & 0x7FFFFF);
        // The largest mantissa whose product with ma stays below 2^48 or 2^47, less a little.
        uint64_t limit = (i & 1) ? (uint64_t{1} << 48) - 1 : (uint64_t{1} << 47) - 1;
        uint64_t mb = limit / ma - (s.next() % 3);
        if (mb < 0x800000 || mb > 0xFFFFFF) continue;
        uint32_t ea = 1 + s.next() % 255;
        uint32_t sum_target = (i & 2) ? 128 + s.next() % 4 : 380 + s.next() % 6;
        uint32_t eb = sum_target > ea ? sum_target - ea : 1;
        if (eb > 255) eb = 255;
        bool na = s.next() & 1, nb = s.next() & 1;
        Value a = mantissa_value(ma, ea, na), b = mantissa_value(static_cast<uint32_t>(mb), eb, nb);
        expect_same(a, b);
        // The quotient of two mantissas one apart, just below 1 or just above.
        Value c = mantissa_value(ma - 1, ea, na), d = mantissa_value(ma, eb, nb);
        expect_same(c, d);
        NumEnv env;
        Value p = fp::general_single_mul(env, a, b);
        // A product of these mantissas comes out a power of two only by the carry.
        carried += p.b[7] != 0 && (p.b[6] & 0x7F) == 0 && p.b[5] == 0 && p.b[4] == 0;
        if (HasFailure()) return;
    }
    EXPECT_GT(carried, 1000);
}

TEST(SingleRegister, EveryIntegerConvertsAsTheGeneralPacker) {
    for (int n = -32768; n <= 32767; ++n) {
        auto i = static_cast<int16_t>(n);
        ASSERT_EQ(hex(fp::single_from_int(i)), hex(fp::general_single_from_int(i))) << n;
        ASSERT_EQ(fp::single_from_int(i).type, ValType::Single);
    }
}

}  // namespace
}  // namespace basic::test
