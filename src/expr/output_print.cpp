// PRINT, LPRINT and WRITE: items and separators turned into characters for the current
// output, with print zones, TAB and SPC, and the fit test at the line width.
#include <string_view>

#include "exec/text_reader.h"
#include "expr/eval.h"
#include "expr/output.h"
#include "expr/strings.h"
#include "files/files.h"
#include "text/tokens.h"

namespace basic {
namespace {

constexpr uint8_t zone_width = 14;

void output_blanks(Interp& in, int count) {
    for (int i = 0; i < count; ++i) output_char(in, ' ');
}

std::string_view string_bytes(const Interp& in, StringRef s) {
    return {reinterpret_cast<const char*>(in.mem.base + s.text), s.length};
}

// An item that would run past the end of the line starts on a new one, unless the output
// is at its left edge or has no width.
void print_fitted(Interp& in, std::string_view text) {
    uint8_t width = output_width(in);
    int column = output_column(in);
    int length = static_cast<int>(text.size());
    if (width != no_wrap_width && column != 0 && column + length - 1 >= width)
        output_new_line(in);
    output_bytes(in, text);
}

// A number prints with its sign position in front and one blank after it.
void print_value(Interp& in) {
    if (in.acc.is_string()) {
        StringRef s = take_string(in);
        // The text stays in place after its temporary is released: output allocates nothing.
        return print_fitted(in, string_bytes(in, s));
    }
    NumText t = format_number(in.num, in.acc);
    t.text[t.length++] = ' ';
    print_fitted(in, std::string_view(t.text, t.length));
}

// A comma moves to the next print zone; on the console, from the last zone on, to a new line.
void print_comma(Interp& in) {
    uint8_t column = output_column(in);
    bool console = in.console.output_to == OutputTo::console;
    if (console && column >= last_zone_start(in.console.width)) return output_new_line(in);
    output_blanks(in, zone_width - column % zone_width);
}

// TAB(n) goes to column n (from 1), on a new line when the output is already beyond it;
// SPC(n) prints n blanks.  On an output with a width the count is taken modulo the width.
void print_tab_spc(Interp& in, TextPos& pos, uint8_t token) {
    next_char(in, pos);
    int n = eval_integer(in, pos);
    expect_char(in, pos, ')');
    if (token == tok::tab) --n;
    if (n < 0) n = 0;
    uint8_t width = output_width(in);
    if (width != no_wrap_width && width != 0) n %= width;
    if (token == tok::spc) return output_blanks(in, n);
    int column = output_column(in);
    if (n < column) {
        output_new_line(in);
        column = 0;
    }
    output_blanks(in, n - column);
}

// WRITE's form of an item: a number without its leading blank, a string in quotes.
void write_value(Interp& in) {
    if (in.acc.is_string()) {
        StringRef s = take_string(in);
        output_char(in, '"');
        output_bytes(in, string_bytes(in, s));
        output_char(in, '"');
        return;
    }
    NumText t = format_number(in.num, in.acc);
    std::string_view text(t.text, t.length);
    if (!text.empty() && text[0] == ' ') text.remove_prefix(1);
    output_bytes(in, text);
}

} // namespace

TextPos print_list(Interp& in, TextPos pos) {
    bool new_line_at_end = true;
    for (uint8_t c = current_char(in, pos); !is_statement_end(c); c = current_char(in, pos)) {
        if (c == tok::using_) return print_using(in, pos);
        new_line_at_end = false;
        if (c == ';') {
            next_char(in, pos);
        } else if (c == ',') {
            next_char(in, pos);
            print_comma(in);
        } else if (c == tok::tab || c == tok::spc) {
            print_tab_spc(in, pos, c);
        } else {
            eval_expression(in, pos);
            print_value(in);
            new_line_at_end = true;
        }
    }
    if (new_line_at_end) output_new_line(in);
    return pos;
}

TextPos stmt_print(Interp& in, TextPos pos) {
    if (current_char(in, pos) != '#') return print_list(in, pos);
    OutputSelection file(in, OutputTo::file, file_prefix(in, pos, true));
    return print_list(in, pos);
}

TextPos stmt_lprint(Interp& in, TextPos pos) {
    OutputSelection printer(in, OutputTo::printer);
    return print_list(in, pos);
}

namespace {

// The items of WRITE to the current output.
TextPos write_list(Interp& in, TextPos pos) {
    if (is_statement_end(current_char(in, pos))) {
        output_new_line(in);
        return pos;
    }
    for (;;) {
        eval_expression(in, pos);
        write_value(in);
        uint8_t c = current_char(in, pos);
        if (is_statement_end(c)) break;
        if (c != ',' && c != ';') raise_error(in, err::syntax);
        output_char(in, ',');
        next_char(in, pos);
    }
    output_new_line(in);
    return pos;
}

} // namespace

// Items are separated by commas in the output whether `,` or `;` stood between them; a
// separator at the end asks for another item, which the evaluator reports missing.
TextPos stmt_write(Interp& in, TextPos pos) {
    if (current_char(in, pos) == '#') {
        OutputSelection file(in, OutputTo::file, file_prefix(in, pos, true));
        return write_list(in, pos);
    }
    return write_list(in, pos);
}

} // namespace basic
