// The double routines that work in a 64-bit register, and the conversions on registers (INT,
// the 24-bit whole part, integers to floats, doubles rounded to single), against the unpacked
// routines: every result byte and every overflow or division-by-zero message must agree.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "numbers/float_core.h"
#include "numbers/float_words.h"
#include "numbers_test_support.h"

namespace basic::test {
namespace {

constexpr uint64_t mantissa_bits = (uint64_t{1} << 55) - 1;

Value double_of(uint64_t mantissa, uint8_t exponent, bool neg) {
    return dbl_word((mantissa & mantissa_bits) | (neg ? uint64_t{1} << 55 : 0) |
                    (uint64_t{exponent} << 56));
}

// Operands on the edges: zeros with stray mantissa bytes, both signs, the largest and smallest
// exponents, mantissas that carry, cancel or end in exact halves, exponents 56 and 57 apart
// (the last alignment that counts and the first that does not), and the exponents around the
// unit bit of a 56-bit whole number.
std::vector<Value> edge_operands() {
    const uint64_t mantissas[] = {
        0,
        mantissa_bits,
        1,
        uint64_t{0x80},
        uint64_t{1} << 54,
        mantissa_bits - 1,
        0x0055555555555555 & mantissa_bits,
        uint64_t{0xFF} << 47,
        0x00000000FFFFFFFF,
        0x0000008000000000,
        0x00000000000000FF,
        0x007FFFFF00000000,
    };
    const uint8_t exponents[] = {0x00, 0x01, 0x02, 0x38, 0x39, 0x3A, 0x48, 0x7F,
                                 0x80, 0x81, 0xB7, 0xB8, 0xB9, 0xC0, 0xFE, 0xFF};
    std::vector<Value> v;
    for (uint64_t m : mantissas)
        for (uint8_t e : exponents)
            for (bool neg : {false, true})
                v.push_back(double_of(m, e, neg));
    return v;
}

Value random_double(TestRandom& s, uint8_t exponent) {
    uint64_t m = s.next64();
    switch (s.next() % 4) {  // trailing zero bits: exact halves and short mantissas
    case 0:
        m &= ~uint64_t{0xFFFF};
        break;
    case 1:
        m &= ~uint64_t{0xFFFFFFFF};
        break;
    default:
        break;
    }
    return double_of(m, exponent, s.next() & 1);
}

template <class Op> Outcome run(Op op, const Value& a, const Value& b) {
    return outcome_of([&](NumEnv& env) { return op(env, a, b); });
}

void expect_same(const Value& a, const Value& b) {
    std::string where = hex(a) + " , " + hex(b);
    EXPECT_EQ(run(fp::double_add, a, b), run(fp::general_double_add, a, b)) << "add " << where;
    EXPECT_EQ(run(fp::double_sub, a, b), run(fp::general_double_sub, a, b)) << "sub " << where;
    EXPECT_EQ(run(fp::double_mul, a, b), run(fp::general_double_mul, a, b)) << "mul " << where;
    EXPECT_EQ(run(fp::double_div, a, b), run(fp::general_double_div, a, b)) << "div " << where;
    EXPECT_EQ(fp::double_compare(a, b), fp::general_double_compare(a, b)) << "compare " << where;
}

TEST(DoubleRegister, EdgeOperandsAgreeWithTheGeneralRoutines) {
    std::vector<Value> ops = edge_operands();
    for (const Value& a : ops) {
        for (const Value& b : ops) {
            expect_same(a, b);
            if (HasFailure()) return;
        }
    }
}

TEST(DoubleRegister, NearbyExponentsAgreeWithTheGeneralRoutines) {
    TestRandom s;
    for (int i = 0; i < 100000; ++i) {
        uint8_t e = static_cast<uint8_t>(1 + s.next() % 255);
        int d = static_cast<int>(s.next() % 60);
        uint8_t f = static_cast<uint8_t>(e > d ? e - d : e);
        Value a = random_double(s, e), b = random_double(s, f);
        if (i & 1) std::swap(a, b);
        expect_same(a, b);
        if (HasFailure()) return;
    }
}

// A double scaled by a power of two: what multiplying by 2, 4, 8 or dividing by them gives,
// overflow message and underflow to zero included.
TEST(DoubleRegister, ScalingByAPowerOfTwoIsTheMultiplicationOrDivision) {
    for (const Value& a : edge_operands()) {
        for (int k : {-3, -2, -1, 1, 2, 3}) {
            Value power = double_of(0, static_cast<uint8_t>(0x81 + (k < 0 ? -k : k)), false);
            Outcome general = k > 0 ? run(fp::general_double_mul, a, power)
                                    : run(fp::general_double_div, a, power);
            Outcome scaled = outcome_of([&](NumEnv& env) {
                return fp::double_of_word(fp::scale_double_word(env, fp::word_of_double(a), k));
            });
            EXPECT_EQ(scaled, general) << hex(a) << " k " << k;
        }
        if (HasFailure()) return;
    }
}

// Products just below a power of two and quotients of nearly equal mantissas, whose rounding
// carries into the next exponent, with exponent pairs at both ends of the range.
TEST(DoubleRegister, RoundingIntoTheNextExponentAgreesWithTheGeneralRoutines) {
    TestRandom s;
    int carried = 0;
    for (int i = 0; i < 40000; ++i) {
        uint64_t ma = (uint64_t{1} << 55) | (s.next64() & mantissa_bits);
        unsigned __int128 limit = (static_cast<unsigned __int128>(1) << ((i & 1) ? 112 : 111)) - 1;
        auto mb = static_cast<uint64_t>(limit / ma) - s.next() % 3;
        if (mb >> 56 || !(mb >> 55)) continue;
        uint32_t ea = 1 + s.next() % 255;
        uint32_t target = (i & 2) ? 128 + s.next() % 4 : 380 + s.next() % 6;
        uint32_t eb = target > ea ? std::min<uint32_t>(target - ea, 255) : 1;
        bool na = s.next() & 1, nb = s.next() & 1;
        Value a = double_of(ma, static_cast<uint8_t>(ea), na);
        Value b = double_of(mb, static_cast<uint8_t>(eb), nb);
        expect_same(a, b);
        expect_same(double_of(ma - 1, static_cast<uint8_t>(ea), na),
                    double_of(ma, static_cast<uint8_t>(eb), nb));
        NumEnv env;
        Value p = fp::general_double_mul(env, a, b);
        // A product of these mantissas comes out a power of two only by the carry.
        uint64_t w = 0;
        for (int k = 6; k >= 0; --k)
            w = (w << 8) | p.b[k];
        carried += p.b[7] != 0 && (w & mantissa_bits) == 0;
        if (HasFailure()) return;
    }
    EXPECT_GT(carried, 1000);
}

// INT of singles and doubles, the 24-bit whole part of floats (a double counts by its single
// view) and the double rounded to single, over the edge operands and a spread of random ones
// around the exponents where the fraction bits run out.
TEST(DoubleRegister, ConversionsAgreeWithTheGeneralRoutines) {
    std::vector<Value> ops = edge_operands();
    TestRandom s;
    for (int i = 0; i < 20000; ++i)
        ops.push_back(random_double(s, static_cast<uint8_t>(0x70 + s.next() % 0x50)));
    for (const Value& d : ops) {
        Value single = Value::single_bytes(d.b[4], d.b[5], d.b[6], d.b[7]);
        EXPECT_EQ(hex(num_int(d)), hex(fp::general_floor(d))) << hex(d);
        EXPECT_EQ(num_int(d).type, ValType::Double) << hex(d);
        EXPECT_EQ(hex(num_int(single)), hex(fp::general_floor(single))) << hex(single);
        EXPECT_EQ(num_int(single).type, ValType::Single) << hex(single);
        EXPECT_EQ(float_to_int24(single), fp::general_float_to_int24(single)) << hex(single);
        EXPECT_EQ(float_to_int24(d), fp::general_float_to_int24(d)) << hex(d);
        auto rounded = [&](auto convert) {
            return outcome_of([&](NumEnv& env) { return convert(env, d); });
        };
        EXPECT_EQ(rounded(fp::double_to_single), rounded(fp::general_double_to_single)) << hex(d);
        if (HasFailure()) return;
    }
}

TEST(DoubleRegister, EveryIntegerConvertsAsTheGeneralPacker) {
    NumEnv env;
    for (int n = -32768; n <= 32767; ++n) {
        auto i = static_cast<int16_t>(n);
        uint64_t magnitude = static_cast<uint64_t>(n < 0 ? -n : n);
        ASSERT_EQ(hex(to_double(Value::integer(i))),
                  hex(fp::from_whole(env, magnitude, n < 0, fp::Prec::Double)))
            << n;
        ASSERT_EQ(to_double(Value::integer(i)).type, ValType::Double);
        if (n >= -128 && n <= 127) {
            ASSERT_EQ(hex(single_from_signed_byte(static_cast<int8_t>(n))),
                      hex(fp::general_single_from_int(i)))
                << n;
        }
    }
    for (int n = 0; n <= 65535; ++n) {
        ASSERT_EQ(hex(single_from_unsigned(static_cast<uint16_t>(n))),
                  hex(fp::from_whole(env, static_cast<uint64_t>(n), false, fp::Prec::Single)))
            << n;
    }
}

}  // namespace
}  // namespace basic::test
