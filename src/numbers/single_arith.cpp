// Single-precision add, subtract, multiply, divide, compare and integer conversion on the four
// stored bytes, held in a 32-bit register: the Value face of the word routines of
// float_words.h, and the word addition FOR loops and the evaluator step with.
#include "numbers/float_words.h"

namespace basic::fp {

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

uint32_t single_word_add(NumEnv& env, uint32_t a, uint32_t b) {
    return fp::add_single_words(env, a, b);
}

int single_word_compare(uint32_t a, uint32_t b) { return fp::compare_single_words(a, b); }

}  // namespace basic
