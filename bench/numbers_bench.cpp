// Speed of the software floating point: the four operations and comparison on singles and
// doubles, and free-format text.
#include <benchmark/benchmark.h>

#include "numbers/numbers.h"

namespace {

using namespace basic;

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

BENCHMARK_CAPTURE(add, single_add, "1.234567", "-0.0004321");
BENCHMARK_CAPTURE(add, double_add, "1.23456789012345#", "-0.000432109876#");
BENCHMARK_CAPTURE(add, integer_add, "1234", "4321");
BENCHMARK_CAPTURE(multiply, single_multiply, "1.234567", "-765.4321");
BENCHMARK_CAPTURE(multiply, double_multiply, "1.23456789012345#", "-765.4321#");
BENCHMARK_CAPTURE(divide, single_divide, "1.234567", "-765.4321");
BENCHMARK_CAPTURE(divide, double_divide, "1.23456789012345#", "-765.4321#");
BENCHMARK_CAPTURE(compare, single_compare, "1.234567", "1.234568");
BENCHMARK_CAPTURE(compare, double_compare, "1.23456789012345#", "1.23456789012346#");
BENCHMARK_CAPTURE(compare, mixed_compare, "1.234567", "2");
BENCHMARK_CAPTURE(format, single_text, "3.141593");
BENCHMARK_CAPTURE(format, single_text_exponential, "1.234567E-20");
BENCHMARK_CAPTURE(format, double_text, "3.141592653589793#");
BENCHMARK_CAPTURE(format, integer_text, "-12345");

}  // namespace

BENCHMARK_MAIN();
