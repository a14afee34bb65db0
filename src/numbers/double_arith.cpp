// Double-precision add, subtract, multiply, divide and compare on the eight stored bytes held
// in a 64-bit register: the Value face of the word routines of float_words.h.
#include "numbers/float_words.h"

namespace basic::fp {

Value double_add(NumEnv& env, const Value& a, const Value& b) {
    return double_of_word(add_double_words(env, word_of_double(a), word_of_double(b)));
}

Value double_sub(NumEnv& env, const Value& a, const Value& b) {
    return double_of_word(sub_double_words(env, word_of_double(a), word_of_double(b)));
}

Value double_mul(NumEnv& env, const Value& a, const Value& b) {
    return double_of_word(mul_double_words(env, word_of_double(a), word_of_double(b)));
}

Value double_div(NumEnv& env, const Value& a, const Value& b) {
    return double_of_word(div_double_words(env, word_of_double(a), word_of_double(b)));
}

int double_compare(const Value& a, const Value& b) {
    return compare_double_words(word_of_double(a), word_of_double(b));
}

}  // namespace basic::fp
