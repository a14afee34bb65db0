// x ^ y in single precision: binary powers for whole exponents, EXP and LOG otherwise.
#include "numbers/float_core.h"
#include "numbers/numbers.h"

namespace basic {

using namespace fp;

namespace {

// Repeated squaring; a negative base gets its sign from the odd factors by itself.
Value binary_power(NumEnv& env, Value x, int32_t n) {
    Value r = single_one();
    for (;;) {
        if (n & 1) r = single_mul(env, r, x);
        n >>= 1;
        if (n == 0) return r;
        x = single_mul(env, x, x);
    }
}

bool is_whole(const Value& v) {
    return single_compare(num_int(v), v) == 0;
}

Value power_of_positive_exponent(NumEnv& env, const Value& x, const Value& y) {
    bool whole = is_whole(y);
    if (whole && single_compare(y, single_from_unsigned(32768)) < 0)
        return binary_power(env, x, float_to_int24(y));
    Value r = num_exp(env, single_mul(env, y, num_log(env, num_abs(x))));
    if (x.negative_float() && (float_to_int24(y) & 1)) r = flip_sign(r);
    return r;
}

Value power_single(NumEnv& env, const Value& x, const Value& y) {
    if (is_zero(y)) return single_one();
    if (is_zero(x)) {
        if (y.negative_float()) return division_by_zero(env, Prec::Single, false);
        return zero_of(Prec::Single);
    }
    Value ay = num_abs(y);
    if (x.negative_float() && (ay.b[7] >= 0x99 || !is_whole(ay)))
        raise_error(err::illegal_function_call);
    Value r = power_of_positive_exponent(env, x, ay);
    return y.negative_float() ? single_div(env, single_one(), r) : r;
}

}  // namespace

Value power_numbers(NumEnv& env, const Value& x, const Value& y) {
    Value sx = to_single(env, x), sy = to_single(env, y);
    env.overflow_mode = 1;
    Value r = power_single(env, sx, sy);
    env.overflow_mode = 0;
    return r;
}

}  // namespace basic
