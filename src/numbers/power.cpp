// x ^ y in single precision: binary powers for whole exponents, EXP and LOG otherwise.
#include "numbers/float_words.h"
#include "numbers/numbers.h"

namespace basic {

using namespace fp;

namespace {

constexpr uint32_t one = 0x81000000;
constexpr uint32_t power_limit = single_word_of_whole(32768, false);

// Repeated squaring from 1; a negative base gets its sign from the odd factors by itself.
// The first factor is taken as it is: 1 times any nonzero single or clean zero is that value
// exactly, with no message.
uint32_t binary_power(NumEnv& env, uint32_t x, int32_t n) {
    uint32_t r = one;
    bool first = true;
    for (;;) {
        if (n & 1) {
            r = first ? x : mul_single_words(env, r, x);
            first = false;
        }
        n >>= 1;
        if (n == 0) return r;
        x = mul_single_words(env, x, x);
    }
}

// INT(v) = v: a zero or a value without fraction bits; below 1 in magnitude never.
bool is_whole(uint32_t v) {
    uint32_t e = v >> 24;
    if (e == 0 || e >= single_bias_int) return true;
    if (e <= 0x80) return false;
    return (v & ((uint32_t{1} << (single_bias_int - e)) - 1)) == 0;
}

uint32_t power_of_positive_exponent(NumEnv& env, uint32_t x, uint32_t y) {
    if (is_whole(y) && compare_single_words(y, power_limit) < 0)
        return binary_power(env, x, int24_of_single_word(y));
    uint32_t log_x = log_single_word(env, x & ~single_sign);
    uint32_t r = exp_single_word(env, mul_single_words(env, y, log_x));
    if ((x & single_sign) && (int24_of_single_word(y) & 1)) r = flip_single_word(r);
    return r;
}

uint32_t power_single(NumEnv& env, uint32_t x, uint32_t y) {
    if ((y >> 24) == 0) return one;
    if ((x >> 24) == 0) {
        if (y & single_sign) return word_of_single(division_by_zero(env, Prec::Single, false));
        return 0;
    }
    uint32_t ay = y & ~single_sign;
    if ((x & single_sign) && ((ay >> 24) >= 0x99 || !is_whole(ay)))
        raise_error(err::illegal_function_call);
    uint32_t r = power_of_positive_exponent(env, x, ay);
    return (y & single_sign) ? div_single_words(env, one, r) : r;
}

}  // namespace

bool power_single_word(NumEnv& env, uint32_t x, uint32_t y, uint32_t& out) {
    uint32_t ay = y & ~single_sign;
    if ((y >> 24) != 0 && (x >> 24) != 0 && (x & single_sign) &&
        ((ay >> 24) >= 0x99 || !is_whole(ay)))
        return false;
    out = power_single(env, x, y);
    return true;
}

Value power_numbers(NumEnv& env, const Value& x, const Value& y) {
    uint32_t sx = word_of_single(to_single(env, x));
    uint32_t sy = word_of_single(to_single(env, y));
    env.overflow_mode = 1;
    uint32_t r = power_single(env, sx, sy);
    env.overflow_mode = 0;
    return single_of_word(r);
}

}  // namespace basic
