// Text to number: decimal numbers with their type rules, exponents and suffixes, the &H/&O
// radix constants, and VAL.
#include <cstring>

#include "numbers/float_core.h"
#include "numbers/numbers.h"

namespace basic {

using namespace fp;

namespace {

bool is_blank(uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n';
}
bool is_digit(uint8_t c) {
    return c >= '0' && c <= '9';
}
uint8_t upper(uint8_t c) {
    return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c;
}

// The program-text reader as the parser sees it: blanks, TABs and line feeds are passed
// over, and ':' or 0 ends the text.  `end` is just past the last character taken.
struct Reader {
    const uint8_t* p;
    const uint8_t* end;

    const uint8_t* significant() const {
        const uint8_t* q = p;
        while (is_blank(*q))
            ++q;
        return q;
    }
    uint8_t peek() const {
        uint8_t c = *significant();
        return c == ':' ? 0 : c;
    }
    uint8_t peek_after() const {  // the significant character after the one in hand
        const uint8_t* q = significant();
        if (*q == 0) return 0;
        ++q;
        while (is_blank(*q))
            ++q;
        return *q == ':' ? 0 : *q;
    }
    void take() {
        p = significant() + 1;
        end = p;
    }
};

struct Number {
    Value v;
    int fraction_digits = 0;
    bool point = false;
    int exponent = 0;
};

Value ten_of(ValType t) {
    return t == ValType::Double ? power_of_ten(1) : sng(0x00, 0x00, 0x20, 0x84);
}

// value * 10 + d, in integer while it stays below 32768, in single while the value is
// below one million, then in double.
void accumulate(NumEnv& env, Value& v, int d) {
    if (v.type == ValType::Integer) {
        int n = v.int_value();
        if (n < 3277 && n * 10 + d <= 32767) {
            v = Value::integer(static_cast<int16_t>(n * 10 + d));
            return;
        }
        v = to_single(env, v);
    }
    if (v.type == ValType::Single && single_compare(v, sng(0x00, 0x24, 0x74, 0x94)) >= 0)
        v = to_double(v);
    Value digit = convert_to(env, Value::integer(static_cast<int16_t>(d)), v.type);
    v = add_numbers(env, multiply_numbers(env, v, ten_of(v.type)), digit);
}

void read_exponent(Reader& r, Number& n) {
    bool negative = false;
    if (r.peek() == '+' || r.peek() == '-') {
        negative = r.peek() == '-';
        r.take();
    }
    int e = 0;
    while (is_digit(r.peek())) {
        e = e >= 3276 ? 32767 : e * 10 + (r.peek() - '0');
        r.take();
    }
    n.exponent = negative ? -e : e;
}

// '!' '#' '%' after the number: taken, and the number ends.
void read_suffix(NumEnv& env, Reader& r, Number& n) {
    uint8_t c = r.peek();
    if (c == '!') n.v = to_single(env, n.v);
    if (c == '#') n.v = to_double(n.v);
    if (c == '!' || c == '#' || c == '%') r.take();
}

void read_mantissa(NumEnv& env, Reader& r, Number& n) {
    for (;;) {
        uint8_t c = upper(r.peek());
        if (is_digit(c)) {
            if (n.point) ++n.fraction_digits;
            accumulate(env, n.v, c - '0');
        } else if (c == '.' && !n.point) {
            n.point = true;
            if (n.v.type == ValType::Integer) n.v = to_single(env, n.v);
        } else if (c == 'E' || c == 'D') {
            uint8_t next = upper(r.peek_after());
            if (c == 'E' && (next == 'L' || next == 'Q')) return;  // ELSE, EQV follow
            if (c == 'D')
                n.v = to_double(n.v);
            else if (n.v.type != ValType::Double)
                n.v = to_single(env, n.v);
            r.take();
            read_exponent(r, n);
            read_suffix(env, r, n);
            return;
        } else {
            read_suffix(env, r, n);
            return;
        }
        r.take();
    }
}

// value * 10^k through the table of powers, in double; a single is rounded back.
Value scale(NumEnv& env, const Value& v, int k) {
    if (k == 0 || is_zero(v)) return v;
    bool was_double = v.type == ValType::Double;
    Prec p = was_double ? Prec::Double : Prec::Single;
    if (k >= 39) return overflow(env, p, false);
    Value d = to_double(v);
    if (k > 0) {
        d = double_mul(env, d, power_of_ten(k));
    } else if (-k <= 38) {
        d = double_div(env, d, power_of_ten(-k));
    } else {
        if (-k - 38 > 38) return zero_of(p);
        d = double_div(env, double_div(env, d, power_of_ten(-k - 38)), power_of_ten(38));
    }
    return was_double ? d : double_to_single(env, d);
}

Value apply_sign(const Value& v, bool negative) {
    if (!negative) return v;
    Value r = num_neg(v);
    bool minus_32768 =
        r.type == ValType::Single && r.b[4] == 0 && r.b[5] == 0 && r.b[6] == 0x80 && r.b[7] == 0x90;
    return minus_32768 ? Value::integer(-32768) : r;
}

}  // namespace

ParseResult parse_number(NumEnv& env, const uint8_t* text, ParseMode mode) {
    Reader r{text, text};
    if (r.peek() == '&') {
        r.take();
        return parse_radix_constant(r.p);
    }
    env.overflow_mode = 1;
    Number n;
    n.v = mode == ParseMode::Double ? to_double(Value::integer(0)) : Value::integer(0);
    bool negative = false;
    if (r.peek() == '-' || r.peek() == '+') {
        negative = r.peek() == '-';
        r.take();
    }
    read_mantissa(env, r, n);
    Value v = scale(env, n.v, n.exponent - n.fraction_digits);
    env.overflow_mode = 0;
    return {apply_sign(v, negative), r.end};
}

// &H: up to four hex digits, no blanks inside; &O or & alone: octal digits, blanks passed
// over.  No digits give 0.
ParseResult parse_radix_constant(const uint8_t* text) {
    Reader r{text, text};
    uint32_t value = 0;
    uint8_t c = upper(r.peek());
    if (c == 'H') {
        r.take();
        for (int count = 0;; ++count) {
            uint8_t h = upper(*r.p);
            int digit = is_digit(h) ? h - '0' : (h >= 'A' && h <= 'F') ? h - 'A' + 10 : -1;
            if (digit < 0) break;
            if (count == 4) raise_error(err::overflow);
            value = (value << 4) | static_cast<uint32_t>(digit);
            ++r.p;
            r.end = r.p;
        }
    } else {
        if (c == 'O') r.take();
        while (is_digit(r.peek())) {
            int digit = r.peek() - '0';
            if (digit > 7) raise_error(err::syntax);
            if (value & 0xE000) raise_error(err::overflow);
            value = (value << 3) | static_cast<uint32_t>(digit);
            r.take();
        }
    }
    return {Value::integer(static_cast<int16_t>(static_cast<uint16_t>(value))), r.end};
}

Value val_of_bytes(NumEnv& env, const uint8_t* s, size_t length) {
    if (length == 0) return Value::integer(0);
    uint8_t text[257];
    if (length > 256) length = 256;
    std::memcpy(text, s, length);
    text[length] = 0;
    return parse_number(env, text, ParseMode::Double).value;
}

}  // namespace basic
