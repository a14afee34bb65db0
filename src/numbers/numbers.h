// The numeric core: integer, single and double values in their stored byte layouts, the
// accumulator's value type, conversions, arithmetic, comparison and number text.  No host
// floating point is used for BASIC values.
//
// Every routine takes its operands by value and returns the result; the caller keeps the
// accumulator.  BASIC errors (5, 6, 11, 13, 2) are raised with raise_error; floating overflow
// and division by zero are not errors: they go through NumEnv::message and the result is the
// largest magnitude.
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
    // A single from its four stored bytes (low mantissa byte first, exponent last).
    static Value single_bytes(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
        Value r;
        r.b[4] = b0;
        r.b[5] = b1;
        r.b[6] = b2;
        r.b[7] = b3;
        r.type = ValType::Single;
        return r;
    }
    // A double from its eight stored bytes.
    static Value double_bytes(const uint8_t* p) {
        Value r;
        for (int i = 0; i < 8; ++i)
            r.b[i] = p[i];
        r.type = ValType::Double;
        return r;
    }
    // A numeric value of type `t` from its stored bytes (variables, arrays, program constants,
    // MKI$/MKS$/MKD$ strings): 2, 4 or 8 bytes as the type code says.
    static Value from_bytes(ValType t, const uint8_t* p) {
        Value r;
        r.type = t;
        int n = static_cast<int>(t);
        uint8_t* dst = r.stored();
        for (int i = 0; i < n; ++i)
            dst[i] = p[i];
        return r;
    }
    // The first stored byte: offset 0 for a double, 4 for the other types.
    uint8_t* stored() { return b + (type == ValType::Double ? 0 : 4); }
    const uint8_t* stored() const { return b + (type == ValType::Double ? 0 : 4); }
    // Writes the type's 2, 4 or 8 stored bytes (numeric types only).
    void store_bytes(uint8_t* out) const {
        int n = static_cast<int>(type);
        for (int i = 0; i < n; ++i)
            out[i] = stored()[i];
    }

    int16_t int_value() const { return static_cast<int16_t>(b[4] | (b[5] << 8)); }
    uint16_t descriptor() const { return static_cast<uint16_t>(b[4] | (b[5] << 8)); }
    uint8_t exponent() const { return b[7]; }  // floats: 0 means zero
    bool negative_float() const { return (b[6] & 0x80) != 0; }
    bool is_string() const { return type == ValType::String; }
    bool is_numeric() const { return type != ValType::String; }
    bool is_float() const { return type == ValType::Single || type == ValType::Double; }
};

// What the numeric core keeps between operations: the overflow-message mode (0 every time,
// 1 once then 2, 2 never), where the overflow and division-by-zero messages go (the
// interpreter's console-output routine) and the random seed.  `message` receives error code
// 6 or 11; it prints the message text and a new line as a warning, not as an error.
struct NumEnv {
    uint8_t overflow_mode = 0;
    void (*message)(void* ctx, uint8_t code) = nullptr;
    void* ctx = nullptr;
    uint8_t seed[3] = {0x52, 0xC7, 0x4F};  // random seed, low byte first
};

// ---- Type test, sign, conversions (the accumulator's own operations) ---------------------

// -1, 0 or +1; a float whose exponent byte is 0 is zero.  Error 13 for a string.
int sign_of(const Value& v);

Value to_single(NumEnv& env, const Value& v);  // integer exact, double rounded; error 13
Value to_double(const Value& v);               // exact; error 13 for a string
Value to_integer(const Value& v);              // the CINT rule; error 6 out of range, 13
int16_t cint(const Value& v);                  // the same, as a plain number
// The CINT rule without its error: false, `out` unspecified, where it would give error 6.
bool cint_in_range(const Value& v, int16_t& out);
// Converts to the given type code (assignment, DEF FN results, READ/INPUT, FOR); a string
// target requires a string (error 13), a numeric target a number (error 13).
Value convert_to(NumEnv& env, const Value& v, ValType target);
Value single_from_unsigned(uint16_t n);  // 0..65535 exactly (ERL, VARPTR, line numbers)
Value single_from_signed_byte(int8_t n);
// floor(x) of a single (a double is first cut to its single view) as a 24-bit two's-complement
// number; meaningful for |x| < 2^23, callers check the range first.
int32_t float_to_int24(const Value& v);
// The evaluator's address rule: -32768..32767 by CINT, 32768..65535.x reduced by 65536 first;
// anything else error 6.  Used by HEX$, OCT$, PEEK, POKE and friends.
uint16_t to_unsigned16(NumEnv& env, const Value& v);

// Built-in functions of the conversion family; each keeps or sets the result type as BASIC
// defines it and raises error 13 for a string.
Value num_int(const Value& v);  // INT: floor, same type
Value num_fix(const Value& v);  // FIX: toward zero, same type
Value num_sgn(const Value& v);  // SGN: integer -1/0/1
Value num_abs(const Value& v);  // ABS: ABS(-32768%) is the single 32768
Value num_neg(const Value& v);  // unary minus: -(-32768%) is the single 32768

// ---- Arithmetic and comparison -------------------------------------------------------------

// + - * / with promotion to the common type (integer overflow redone in single precision,
// integer "/" in single precision).  Error 13 for a string operand.
Value add_numbers(NumEnv& env, const Value& l, const Value& r);
Value subtract_numbers(NumEnv& env, const Value& l, const Value& r);
Value multiply_numbers(NumEnv& env, const Value& l, const Value& r);
Value divide_numbers(NumEnv& env, const Value& l, const Value& r);
// -1 if l < r, 0 if equal, +1 if l > r, after promotion; every zero compares equal.
int compare_numbers(NumEnv& env, const Value& l, const Value& r);
// Single + single and single comparison on stored words: the four stored bytes as one number,
// low byte first (exponent in bits 31..24).  The same results as add_numbers and
// compare_numbers on two singles, for loops that keep their values in memory.
uint32_t single_word_add(NumEnv& env, uint32_t a, uint32_t b);
int single_word_compare(uint32_t a, uint32_t b);
// + - * / (tokens 0xE9..0xEC) of two singles, or of two doubles: the routines add_numbers and
// its companions reach for operands of one float type.
Value single_arithmetic(NumEnv& env, uint8_t token, const Value& l, const Value& r);
Value double_arithmetic(NumEnv& env, uint8_t token, const Value& l, const Value& r);
// The outcome bit of a comparison (-1, 0, +1), as relation masks hold them: left greater 1,
// equal 2, left less 4.
inline uint8_t outcome_bit(int comparison) { return comparison > 0 ? 1 : comparison == 0 ? 2 : 4; }
// A relational operator given as its mask (> 1, = 2, < 4): the integer -1 or 0.
Value relation_numbers(NumEnv& env, uint8_t mask, const Value& l, const Value& r);
Value int_divide_numbers(NumEnv& env, const Value& l, const Value& r);  // "\"
Value mod_numbers(NumEnv& env, const Value& l, const Value& r);         // MOD
Value num_not(const Value& v);                                          // NOT: integer
// x ^ y in single precision (both converted to single): binary powers for whole exponents
// below 32768, otherwise EXP(y * LOG(x)); errors 5 for a negative base with a bad exponent.
Value power_numbers(NumEnv& env, const Value& x, const Value& y);

// Operator tokens of the binary operators, in the order of the precedence table.
namespace op {
constexpr uint8_t plus = 0xE9, minus = 0xEA, times = 0xEB, divide = 0xEC, power = 0xED;
constexpr uint8_t and_ = 0xEE, or_ = 0xEF, xor_ = 0xF0, eqv = 0xF1, imp = 0xF2;
constexpr uint8_t mod = 0xF3, int_divide = 0xF4;
constexpr uint8_t first = plus, last = int_divide;
}  // namespace op
// Binding strength of the binary operators 0xE9..0xF4, in token order.
constexpr uint8_t binary_precedence[] = {
    0x79, 0x79, 0x7C, 0x7C, 0x7F,  // + - * / ^
    0x50, 0x46, 0x3C, 0x32, 0x28,  // AND OR XOR EQV IMP
    0x7A, 0x7B,                    // MOD, integer division
};
constexpr uint8_t relation_precedence = 0x64;
constexpr uint8_t unary_minus_precedence = 0x7D;
constexpr uint8_t not_precedence = 0x5A;

// Applies binary operator `token` (0xE9..0xF4) to the two numeric operands, converting them
// as the operator requires.  Error 13 for a string operand.
Value apply_operator(NumEnv& env, uint8_t token, const Value& l, const Value& r);

// ---- Number text ---------------------------------------------------------------------------

// Text produced by a formatter: plain bytes, not zero-terminated inside `length`.
struct NumText {
    char text[64] = {};
    uint8_t length = 0;
};

enum class ParseMode : uint8_t { Default, Double };

struct ParseResult {
    Value value;
    const uint8_t* end;  // just past the last byte of the number; blanks after it are not taken
};

// Reads a decimal number (or an &H/&O constant) at `text`, passing over blanks, TABs and line
// feeds between its characters; a ':' or 0 ends it.  Default mode starts as an integer (the
// tokenizer, INPUT into integer/single variables); Double mode starts as a double (VAL).
// Raises error 6 / error 2 for bad &-constants; exponent overflow is the overflow message.
ParseResult parse_number(NumEnv& env, const uint8_t* text, ParseMode mode = ParseMode::Default);
// The digits of an &-constant; `text` is just after the '&' ("H10", "O17", "17"): an integer.
ParseResult parse_radix_constant(const uint8_t* text);
// VAL of a string's bytes: parsed in double mode; an empty string gives the integer 0.
Value val_of_bytes(NumEnv& env, const uint8_t* s, size_t length);

// Free-format text (PRINT, STR$, WRITE, the lister): leading blank or '-'.
NumText format_number(NumEnv& env, const Value& v);

// Unsigned 16-bit line number: a blank, then the digits.
NumText format_line_number(uint16_t n);

// HEX$ / OCT$ of a number (the to_unsigned16 rule): digits without a leading blank.
NumText format_hex(NumEnv& env, const Value& v);
NumText format_oct(NumEnv& env, const Value& v);

// PRINT USING numeric field flags.
namespace using_flag {
constexpr uint8_t always = 0x80;
constexpr uint8_t commas = 0x40;
constexpr uint8_t asterisks = 0x20;
constexpr uint8_t dollar = 0x10;
constexpr uint8_t plus = 0x08;
constexpr uint8_t trailing_sign = 0x04;
constexpr uint8_t exponential = 0x01;
}  // namespace using_flag

// PRINT USING numeric field: `before` counts the positions left of the point (digits, commas,
// "$$"/"**" and a leading '+'), `after` the point and the digits after it.  The caller checks
// before + after < 25 (error 5).  A number that does not fit comes back in full with '%'.
NumText format_using(NumEnv& env, const Value& v, uint8_t flags, uint8_t before, uint8_t after);

// ---- Functions and random numbers ----------------------------------------------------------

// Single-precision SQR LOG EXP SIN COS TAN ATN: the argument is converted to single first.
// SQR of a negative number and LOG of x <= 0 raise error 5.
Value num_sqr(NumEnv& env, const Value& x);
Value num_log(NumEnv& env, const Value& x);
Value num_exp(NumEnv& env, const Value& x);
Value num_sin(NumEnv& env, const Value& x);
Value num_cos(NumEnv& env, const Value& x);
Value num_tan(NumEnv& env, const Value& x);
Value num_atn(NumEnv& env, const Value& x);
// SQR, SIN, LOG, EXP, COS, TAN or ATN (function numbers 0x07, 0x09..0x0E) of a single's word
// (its four stored bytes read low byte first) into `out`, as the functions compute it; false,
// with nothing done, for an argument the function refuses with error 5.
bool single_function_word(NumEnv& env, uint8_t number, uint32_t x, uint32_t& out);
// x ^ y of two singles' words as the operator computes it; false, with nothing done, for the
// negative bases it refuses with error 5.
bool power_single_word(NumEnv& env, uint32_t x, uint32_t y, uint32_t& out);

// RND(x): x > 0 the next value, x = 0 the last one again, x < 0 reseeds from x first.
Value num_rnd(NumEnv& env, const Value& x);
// RANDOMIZE with a numeric value (error 13 for a string): an integer as it is, a float as the
// exclusive-or of its two upper words; sets the upper seed bytes and steps the generator.
void randomize_value(NumEnv& env, const Value& v);
// RANDOMIZE with the reply to its prompt, already a 16-bit number.
void randomize_seed(NumEnv& env, int16_t n);

// The random-number generator back to its initial state (every run-state reset).
void reset_random(NumEnv& env);

// ---- Double precision for the /D option (extension half, library basic_numbers_ext) --------

// Double argument, double result, accurate to the last digit.  SQR of a negative number and
// LOG of x <= 0 raise error 5; EXP past the largest double raises error 6 (a trappable
// error here); SIN and COS of |x| >= 2^43 raise error 5; TAN at a zero cosine is the
// division-by-zero rule.
Value dbl_sqr(NumEnv& env, const Value& x);
Value dbl_log(NumEnv& env, const Value& x);
Value dbl_exp(NumEnv& env, const Value& x);
Value dbl_sin(NumEnv& env, const Value& x);
Value dbl_cos(NumEnv& env, const Value& x);
Value dbl_tan(NumEnv& env, const Value& x);
Value dbl_atn(NumEnv& env, const Value& x);
// x ^ y with both operands made double: 0 ^ negative raises error 11, a negative base with a
// non-whole exponent error 5; whole exponents below 65536 by binary powers.
Value dbl_power(NumEnv& env, const Value& x, const Value& y);

}  // namespace basic
