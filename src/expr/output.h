// The character output routine, new line, and the output statements.  Output goes to the
// current output: the console, the printer (LPRINT) or an open file's control block; each
// keeps its own column and line width, and the routines ask the current one for them.
#pragma once
#include <cstdint>
#include <string_view>

#include "runtime/interp.h"

namespace basic {

// Every character of console, printer and file output passes through here.
void output_char(Interp& in, uint8_t c);
// New line on the current output.
void output_new_line(Interp& in);
// A new line unless the current output is at its left edge.
void output_fresh_line(Interp& in);
void output_bytes(Interp& in, std::string_view bytes);
// Column (0-based) of the current output.
uint8_t output_column(const Interp& in);
// Line width of the current output; 255 (no wrapping) for disk files.
uint8_t output_width(const Interp& in);

// Makes `to` the current output for the rest of a statement (a file: its control block at
// `file`).  The console is current again when the selection goes out of scope, so also when
// the statement ends in an error.
class OutputSelection {
public:
    OutputSelection(Interp& in, OutputTo to, Addr file = 0);
    ~OutputSelection();
    OutputSelection(const OutputSelection&) = delete;
    OutputSelection& operator=(const OutputSelection&) = delete;

private:
    Interp& in_;
};

// The item list of PRINT and LPRINT (USING included) at the character in hand, to the
// current output.  Returns where the statement ends.
TextPos print_list(Interp& in, TextPos pos);

// PRINT USING: `pos` is on the USING token.  Defined in print_using.cpp.
TextPos print_using(Interp& in, TextPos pos);

TextPos stmt_print(Interp& in, TextPos pos);
TextPos stmt_lprint(Interp& in, TextPos pos);
TextPos stmt_write(Interp& in, TextPos pos);

// Input statements (expr/input.cpp, expr/read_data.cpp).
TextPos stmt_input(Interp& in, TextPos pos);
TextPos stmt_line(Interp& in, TextPos pos);  // LINE INPUT (LINE for graphics comes later)
TextPos stmt_read(Interp& in, TextPos pos);
TextPos stmt_restore(Interp& in, TextPos pos);
TextPos stmt_data(Interp& in, TextPos pos);

// INPUT$(n [, [#]f]) as an operand: `pos` is on the character after the INPUT token; the
// string is left in the accumulator and the position after ")" returned.
TextPos fn_input_dollar(Interp& in, TextPos pos);

} // namespace basic
