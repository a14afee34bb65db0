// Inside the numeric core: the decimal digits of a float, shared by the free-format and the
// PRINT USING formatters.
#pragma once
#include <cstdint>

#include "numbers/numbers.h"

namespace basic::fp {

// A positive float brought to s * 10^e with 10^(P-1) <= s < 10^P (P 7 for single, 16 for
// double), s in the value's own precision.
struct Scaled {
    Value s;
    int e = 0;
    int precision = 7;
};
Scaled scale_to_digits(NumEnv& env, const Value& magnitude);

// s / 10^drop rounded to a whole number, computed exactly from the stored bits of s; an
// exact half goes to even at drop 0 (S's own binary fraction) and up otherwise.
uint64_t round_scaled(const Value& s, int drop);

// Appends helpers over NumText.
void put(NumText& t, char c);
void put_digits(NumText& t, uint64_t n, int min_digits);
int digit_count(uint64_t n);

}  // namespace basic::fp
