// The format strings of PRINT USING: what stands at a place of the format, a literal
// character or a field, and how wide the field is.
#pragma once
#include <cstddef>
#include <cstdint>

#include "numbers/numbers.h"

namespace basic {

enum class UsingKind : uint8_t {
    literal,       // `ch` is printed
    string_fixed,  // `!` (width 1) or `\ n blanks \` (width n + 2)
    string_all,    // `&`: the whole string
    numeric,       // digit positions, point, commas, `**`, `$$`, signs, `^^^^`
};

// A numeric field may have at most 24 digit positions before and after the point together.
constexpr uint8_t using_digit_limit = 25;

struct UsingField {
    UsingKind kind = UsingKind::literal;
    uint8_t length = 1;  // format characters taken
    uint8_t ch = 0;      // literal: the character
    uint8_t width = 0;   // string_fixed: the width
    uint8_t flags = 0;   // numeric: using_flag bits (numbers.h)
    uint8_t before = 0;  // numeric: positions before the point (`#`, `,`, `$$`, `**`, a `+`)
    uint8_t after = 0;   // numeric: the point and the `#` after it
};

// What stands at `format[i]` (i < length).
UsingField scan_using_field(const uint8_t* format, size_t length, size_t i);

} // namespace basic
