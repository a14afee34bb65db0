// Speed of the software floating point: the four operations and comparison on singles and
// doubles, the conversions the functions lean on, the single-precision functions and the power
// operator, and free-format text.
#include <benchmark/benchmark.h>

#include <vector>

#include "numbers/numbers.h"

namespace {

using namespace basic;

// The spelling of the literal picks the operand type for the benches: a trailing # marks a double,
// and whole numbers such as 1234 serve as integers. The NumEnv is a throwaway, separate from the
// one the timed loop uses.
Value parse(const char* text) {
    NumEnv env;
    return parse_number(env, reinterpret_cast<const uint8_t*>(text)).value;
}

using Binary = Value (*)(NumEnv&, const Value&, const Value&);

void binary(benchmark::State& state, Binary op, const char* a, const char* b) {
    NumEnv env;
    Value x = parse(a), y = parse(b);
    for (auto _ : state) {
        Value r = op(env, x, y);
        benchmark::DoNotOptimize(r);
        // Marks x as possibly changed, so the compiler cannot compute the operation once and reuse
        // the result in later iterations.
        benchmark::DoNotOptimize(x);
    }
}

void add(benchmark::State& state, const char* a, const char* b) {
    binary(state, add_numbers, a, b);
}
void multiply(benchmark::State& state, const char* a, const char* b) {
    binary(state, multiply_numbers, a, b);
}
void divide(benchmark::State& state, const char* a, const char* b) {
    binary(state, divide_numbers, a, b);
}

void compare(benchmark::State& state, const char* a, const char* b) {
    NumEnv env;
    Value x = parse(a), y = parse(b);
    // compare_numbers yields an int rather than a Value, so it does not fit Binary and needs its
    // own copy of the loop.
    for (auto _ : state) {
        int c = compare_numbers(env, x, y);
        benchmark::DoNotOptimize(c);
        benchmark::DoNotOptimize(x);
    }
}

void format(benchmark::State& state, const char* a) {
    NumEnv env;
    Value x = parse(a);
    for (auto _ : state) {
        NumText t = format_number(env, x);
        benchmark::DoNotOptimize(t);
        benchmark::DoNotOptimize(x);
    }
}

using Unary = Value (*)(NumEnv&, const Value&);

// One function over the arguments 1..1000 (the range a benchmark loop like K = 1 TO 1000
// sweeps), so that every branch of the argument reduction takes its share.
void sweep(benchmark::State& state, Unary f, const char* scale) {
    NumEnv env;
    Value factor = parse(scale);
    std::vector<Value> args;
    // The arguments are built before the timed loop, so this multiplication is not measured. A
    // scale of .01 gives about 0.01 to 10, and .08 gives about 0.08 to 80.
    for (uint16_t k = 1; k <= 1000; ++k)
        args.push_back(multiply_numbers(env, single_from_unsigned(k), factor));
    for (auto _ : state) {
        for (const Value& x : args) {
            Value r = f(env, x);
            benchmark::DoNotOptimize(r);
        }
    }
    // One iteration is a whole sweep of 1000 calls, so the reported time is per sweep while the
    // items rate counts single calls.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(args.size()));
}

Value square(NumEnv& env, const Value& x) {
    return power_numbers(env, x, Value::integer(2));
}
Value power_two_and_a_half(NumEnv& env, const Value& x) {
    // Parsed on the first call only; later calls pay just the check that the static is
    // initialised.
    static const Value two_and_a_half = parse("2.5");
    return power_numbers(env, x, two_and_a_half);
}

void conversion(benchmark::State& state, Unary f, const char* a) {
    NumEnv env;
    Value x = parse(a);
    for (auto _ : state) {
        Value r = f(env, x);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(x);
    }
}

Value floor_of(NumEnv&, const Value& x) {
    return num_int(x);
}
// Wraps the result in a Value to fit Unary. The narrowing to 16 bits holds for the argument used,
// -1234.567, but would drop the high bits of a larger result.
Value int24_of(NumEnv&, const Value& x) {
    return Value::integer(static_cast<int16_t>(float_to_int24(x)));
}
Value double_of_integer(NumEnv&, const Value& x) {
    return to_double(x);
}

// The operands have opposite signs and binary exponents of 0 and -12, so the addition has to align
// the mantissas and subtract.
BENCHMARK_CAPTURE(add, single_add, "1.234567", "-0.0004321");
BENCHMARK_CAPTURE(add, double_add, "1.23456789012345#", "-0.000432109876#");
BENCHMARK_CAPTURE(add, integer_add, "1234", "4321");
BENCHMARK_CAPTURE(multiply, single_multiply, "1.234567", "-765.4321");
BENCHMARK_CAPTURE(multiply, double_multiply, "1.23456789012345#", "-765.4321#");
BENCHMARK_CAPTURE(divide, single_divide, "1.234567", "-765.4321");
BENCHMARK_CAPTURE(divide, double_divide, "1.23456789012345#", "-765.4321#");
// The operands agree up to the last digit, so neither sign nor exponent can settle the comparison.
BENCHMARK_CAPTURE(compare, single_compare, "1.234567", "1.234568");
BENCHMARK_CAPTURE(compare, double_compare, "1.23456789012345#", "1.23456789012346#");
BENCHMARK_CAPTURE(compare, mixed_compare, "1.234567", "2");
BENCHMARK_CAPTURE(conversion, single_int, floor_of, "-1234.567");
BENCHMARK_CAPTURE(conversion, double_int, floor_of, "-1234.56789012345#");
BENCHMARK_CAPTURE(conversion, single_to_int24, int24_of, "-1234.567");
BENCHMARK_CAPTURE(conversion, integer_to_double, double_of_integer, "-12345");
// to_single already has the Unary signature, so it needs no adapter like those above.
BENCHMARK_CAPTURE(conversion, double_to_single, to_single, "1.23456789012345#");
BENCHMARK_CAPTURE(sweep, sin, num_sin, "1");
BENCHMARK_CAPTURE(sweep, cos, num_cos, "1");
BENCHMARK_CAPTURE(sweep, tan, num_tan, "1");
BENCHMARK_CAPTURE(sweep, atn, num_atn, ".01");
BENCHMARK_CAPTURE(sweep, log, num_log, "1");
// With this scale the largest result is e^80, about 5.5E34, which still fits a single; e^1000
// would overflow.
BENCHMARK_CAPTURE(sweep, exp, num_exp, ".08");
BENCHMARK_CAPTURE(sweep, sqr, num_sqr, "1");
BENCHMARK_CAPTURE(sweep, square, square, "1");
BENCHMARK_CAPTURE(sweep, power_fraction, power_two_and_a_half, ".01");
BENCHMARK_CAPTURE(format, single_text, "3.141593");
BENCHMARK_CAPTURE(format, single_text_exponential, "1.234567E-20");
BENCHMARK_CAPTURE(format, double_text, "3.141592653589793#");
BENCHMARK_CAPTURE(format, integer_text, "-12345");

}  // namespace

// Defines main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
