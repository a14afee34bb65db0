// The string functions of the core and the MID$ statement.
#include <algorithm>
#include <cstring>

#include "exec/text_reader.h"
#include "expr/eval_parts.h"
#include "expr/strings.h"
#include "expr/variables.h"

namespace basic {
namespace {

// `(` a string expression `,` a byte: the common start of LEFT$, RIGHT$ and MID$.  Returns the
// string's descriptor (still a live temporary, released by the function when done).
Addr string_and_byte(Interp& in, TextPos& pos, uint8_t& n) {
    expect_char(in, pos, '(');
    eval_expression(in, pos);
    require_string(in);
    Addr s = in.acc.descriptor();
    expect_char(in, pos, ',');
    n = eval_byte(in, pos);
    return s;
}

// The new string is made first and the argument released afterwards, so that the argument's
// text is still there to copy from.
void substring(Interp& in, Addr source, uint8_t from, uint8_t length) {
    Addr text = make_string(in, length);
    StringRef s = free_temporary(in, source);
    std::memmove(&in.mem[text], &in.mem[static_cast<Addr>(s.text + from)], length);
    push_temporary(in, {length, text});
}

void close_arguments(Interp& in, TextPos& pos) {
    expect_char(in, pos, ')');
    in.num.overflow_mode = 1;
}

// A byte-valued parenthesised argument.
uint8_t byte_argument(Interp& in, TextPos& pos) {
    paren_argument(in, pos);
    return accumulator_byte(in);
}

// A string of `n` copies of `c`.
void repeated(Interp& in, uint8_t n, uint8_t c) {
    Addr text = make_string(in, n);
    std::memset(&in.mem[text], c, n);
    push_temporary(in, {n, text});
}

void text_result(Interp& in, const NumText& t) {
    make_temporary(in, reinterpret_cast<const uint8_t*>(t.text), t.length);
}

TextPos radix_function(Interp& in, TextPos pos, NumText (*format)(NumEnv&, const Value&)) {
    paren_argument(in, pos);
    require_numeric(in);
    text_result(in, format(in.num, in.acc));
    return pos;
}

} // namespace

TextPos fn_left(Interp& in, TextPos pos) {
    uint8_t n;
    Addr s = string_and_byte(in, pos, n);
    close_arguments(in, pos);
    substring(in, s, 0, std::min(n, in.mem[s]));
    return pos;
}

TextPos fn_right(Interp& in, TextPos pos) {
    uint8_t n;
    Addr s = string_and_byte(in, pos, n);
    close_arguments(in, pos);
    uint8_t length = in.mem[s];
    uint8_t take = std::min(n, length);
    substring(in, s, static_cast<uint8_t>(length - take), take);
    return pos;
}

TextPos fn_mid(Interp& in, TextPos pos) {
    uint8_t m;
    Addr s = string_and_byte(in, pos, m);
    if (m == 0) raise_error(in, err::illegal_function_call);
    uint8_t n = 255;
    if (current_char(in, pos) == ',') {
        next_char(in, pos);
        n = eval_byte(in, pos);
    }
    close_arguments(in, pos);
    uint8_t length = in.mem[s];
    if (m > length) {
        substring(in, s, 0, 0);
        return pos;
    }
    substring(in, s, static_cast<uint8_t>(m - 1), std::min<uint8_t>(n, length - m + 1));
    return pos;
}

TextPos fn_len(Interp& in, TextPos pos) {
    paren_argument(in, pos);
    in.acc = Value::integer(take_string(in).length);
    return pos;
}

TextPos fn_asc(Interp& in, TextPos pos) {
    paren_argument(in, pos);
    StringRef s = take_string(in);
    if (s.length == 0) raise_error(in, err::illegal_function_call);
    in.acc = Value::integer(in.mem[s.text]);
    return pos;
}

TextPos fn_chr(Interp& in, TextPos pos) {
    uint8_t c = byte_argument(in, pos);
    repeated(in, 1, c);
    return pos;
}

TextPos fn_space(Interp& in, TextPos pos) {
    uint8_t n = byte_argument(in, pos);
    repeated(in, n, ' ');
    return pos;
}

TextPos fn_str(Interp& in, TextPos pos) {
    paren_argument(in, pos);
    require_numeric(in);
    text_result(in, format_number(in.num, in.acc));
    return pos;
}

TextPos fn_hex(Interp& in, TextPos pos) { return radix_function(in, pos, format_hex); }
TextPos fn_oct(Interp& in, TextPos pos) { return radix_function(in, pos, format_oct); }

TextPos fn_val(Interp& in, TextPos pos) {
    paren_argument(in, pos);
    StringRef s = take_string(in);
    in.acc = val_of_bytes(in.num, &in.mem[s.text], s.length);
    return pos;
}

TextPos fn_fre(Interp& in, TextPos pos) {
    paren_argument(in, pos);
    if (in.acc.is_string()) {
        take_string(in);
        collect_string_space(in);
    }
    in.acc = single_from_unsigned(free_bytes(in));
    return pos;
}

// INSTR([n,] x$, y$): the first position from n at which y$ occurs in x$, bytes compared
// exactly; 0 when n is past the end of x$ or y$ does not occur.
void operand_instr(Interp& in, TextPos& pos) {
    next_char(in, pos);
    expect_char(in, pos, '(');
    eval_expression(in, pos);
    uint8_t start = 1;
    if (in.acc.is_numeric()) {
        start = accumulator_byte(in);
        if (start == 0) raise_error(in, err::illegal_function_call);
        expect_char(in, pos, ',');
        eval_expression(in, pos);
    }
    require_string(in);
    Addr x = in.acc.descriptor();
    expect_char(in, pos, ',');
    eval_expression(in, pos);
    require_string(in);
    close_arguments(in, pos);
    StringRef y = free_temporary(in, in.acc.descriptor());
    StringRef s = free_temporary(in, x);
    int found = 0;
    if (start <= s.length) {
        found = start;
        for (; y.length != 0; ++found) {
            if (found + y.length - 1 > s.length) {
                found = 0;
                break;
            }
            if (std::memcmp(&in.mem[static_cast<Addr>(s.text + found - 1)], &in.mem[y.text],
                            y.length) == 0)
                break;
        }
    }
    in.acc = Value::integer(static_cast<int16_t>(found));
}

// STRING$(n, c): n copies of the character code c or of the first character of a string.
void operand_string(Interp& in, TextPos& pos) {
    next_char(in, pos);
    expect_char(in, pos, '(');
    uint8_t n = eval_byte(in, pos);
    expect_char(in, pos, ',');
    eval_expression(in, pos);
    uint8_t c;
    if (in.acc.is_string()) {
        StringRef s = take_string(in);
        if (s.length == 0) raise_error(in, err::illegal_function_call);
        c = in.mem[s.text];
    } else {
        c = accumulator_byte(in);
    }
    close_arguments(in, pos);
    repeated(in, n, c);
}

// MID$(v$, m [, n]) = r$: overwrites part of v$ in place; its length stays.  Text that lies in
// the program or the variable area is first copied into string space, so that the program
// text never changes.
TextPos stmt_mid(Interp& in, TextPos pos) {
    expect_char(in, pos, '(');
    VarRef var = find_variable(in, pos);
    if (var.type != ValType::String) raise_error(in, err::type_mismatch);
    StringRef v = read_descriptor(in, var.value);
    if (v.length != 0 && v.text >= in.program_start && v.text < in.arrays_end) {
        copy_to_temporary(in, var.value);
        assign_string(in, var.value);
    }
    expect_char(in, pos, ',');
    uint8_t m = eval_byte(in, pos);
    if (m == 0) raise_error(in, err::illegal_function_call);
    uint8_t n = 255;
    if (current_char(in, pos) == ',') {
        next_char(in, pos);
        n = eval_byte(in, pos);
    }
    expect_char(in, pos, ')');
    eval_after_equals(in, pos);
    StringRef r = take_string(in);
    v = read_descriptor(in, var.value);
    if (n == 0) return pos;
    if (m > v.length) raise_error(in, err::illegal_function_call);
    uint8_t count = std::min({n, r.length, static_cast<uint8_t>(v.length - m + 1)});
    std::memmove(&in.mem[static_cast<Addr>(v.text + m - 1)], &in.mem[r.text], count);
    return pos;
}

} // namespace basic
