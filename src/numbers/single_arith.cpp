// Single-precision add, subtract, multiply, divide, compare and integer conversion on the four
// stored bytes, held in a 32-bit register: the Value face of the word routines of
// float_words.h, and the word addition FOR loops and the evaluator step with.
#include "numbers/float_words.h"

namespace basic::fp {

namespace {

// A nonzero single holding a whole number below 2^24 in magnitude, as that number.
inline bool whole_of_word(uint32_t w, int32_t& n) {
    uint32_t e = w >> 24;
    if (e < 129 || e > 152) return false;
    uint32_t m = (w & 0x7FFFFF) | single_sign;
    unsigned shift = 152 - e;
    if (m & ((uint32_t{1} << shift) - 1)) return false;
    auto whole = static_cast<int32_t>(m >> shift);
    n = (w & single_sign) ? -whole : whole;
    return true;
}

// Word addition with a shortcut for counters and sums of whole numbers: their exact sum is
// the rounded one.
uint32_t add_words(NumEnv& env, uint32_t wa, uint32_t wb) {
    uint32_t ea = wa >> 24, eb = wb >> 24;
    if (eb == 0) return ea == 0 ? 0 : wa;
    if (ea == 0 || eb >= ea + 25) return wb;
    if (ea >= eb + 25) return wa;
    if (int32_t x, y; whole_of_word(wa, x) && whole_of_word(wb, y)) {
        int32_t sum = x + y;
        if (sum == 0) return 0;
        bool neg = sum < 0;
        if (sum > -(1 << 24) && sum < (1 << 24))
            return single_word_of_whole(static_cast<uint32_t>(neg ? -sum : sum), neg);
    }
    return add_single_words(env, wa, wb);
}

}  // namespace

Value single_add(NumEnv& env, const Value& a, const Value& b) {
    return single_of_word(add_single_words(env, word_of_single(a), word_of_single(b)));
}

Value single_sub(NumEnv& env, const Value& a, const Value& b) {
    return single_of_word(sub_single_words(env, word_of_single(a), word_of_single(b)));
}

Value single_mul(NumEnv& env, const Value& a, const Value& b) {
    return single_of_word(mul_single_words(env, word_of_single(a), word_of_single(b)));
}

Value single_div(NumEnv& env, const Value& a, const Value& b) {
    return single_of_word(div_single_words(env, word_of_single(a), word_of_single(b)));
}

int single_compare(const Value& a, const Value& b) {
    return compare_single_words(word_of_single(a), word_of_single(b));
}

Value single_from_int(int16_t n) {
    return single_of_word(single_word_of_int(n));
}

}  // namespace basic::fp

namespace basic {

uint32_t single_word_add(NumEnv& env, uint32_t a, uint32_t b) { return fp::add_words(env, a, b); }

int single_word_compare(uint32_t a, uint32_t b) { return fp::compare_single_words(a, b); }

}  // namespace basic
