// The numeric core: integer, single and double values in their stored byte layouts, the
// accumulator's value type, conversions, arithmetic, comparison and number text.  No host
// floating point is used for BASIC values.
#pragma once
#include <cstddef>
#include <cstdint>

namespace basic {

// Type codes; each equals the number of bytes a value of the type occupies.
enum class ValType : uint8_t { Integer = 2, String = 3, Single = 4, Double = 8 };

// A value in the accumulator's layout: 8 bytes in the double layout (low byte first).  A
// single occupies bytes 4..7, an integer bytes 4..5, and a string holds the address of its
// descriptor in bytes 4..5.
struct Value {
    uint8_t b[8] = {};
    ValType type = ValType::Integer;

    static Value integer(int16_t v) {
        Value r;
        r.b[4] = static_cast<uint8_t>(v);
        r.b[5] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
        r.type = ValType::Integer;
        return r;
    }
    static Value string(uint16_t descriptor) {
        Value r = integer(static_cast<int16_t>(descriptor));
        r.type = ValType::String;
        return r;
    }
    int16_t int_value() const { return static_cast<int16_t>(b[4] | (b[5] << 8)); }
    uint16_t descriptor() const { return static_cast<uint16_t>(b[4] | (b[5] << 8)); }
    bool is_string() const { return type == ValType::String; }
    bool is_numeric() const { return type != ValType::String; }
};

// What the numeric core keeps between operations: the overflow-message mode (0 every time,
// 1 once then 2, 2 never) and where the overflow and division-by-zero messages go (the
// interpreter's console-output routine).  `message` receives error code 6 or 11; it prints the
// message text and a new line as a warning, not as an error.
struct NumEnv {
    uint8_t overflow_mode = 0;
    void (*message)(void* ctx, uint8_t code) = nullptr;
    void* ctx = nullptr;
};

// ---- Number text ---------------------------------------------------------------------------

// Text produced by a formatter: plain bytes, not zero-terminated inside `length`.
struct NumText {
    char text[64] = {};
    uint8_t length = 0;
};

enum class ParseMode : uint8_t { Default, Double };

struct ParseResult {
    Value value;
    const uint8_t* end;  // the first byte not taken by the number
};

// Reads a decimal number (or an &H/&O constant) at `text`, passing over blanks, TABs and line
// feeds between its characters; a ':' or 0 ends it.  Default mode starts as an integer (the
// tokenizer, INPUT into integer/single variables); Double mode starts as a double (VAL).
// Raises error 6 / error 2 for bad &-constants; exponent overflow is the overflow message.
ParseResult parse_number(NumEnv& env, const uint8_t* text, ParseMode mode = ParseMode::Default);

// Free-format text (PRINT, STR$, WRITE, the lister): leading blank or '-'.
NumText format_number(NumEnv& env, const Value& v);

// Unsigned 16-bit line number: a blank, then the digits.
NumText format_line_number(uint16_t n);

} // namespace basic

namespace basic {
// The random-number generator back to its initial state (every run-state reset).
void reset_random(NumEnv& env);
} // namespace basic
