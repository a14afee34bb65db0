// The character output routine, new line, and the output statements.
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

TextPos stmt_print(Interp& in, TextPos pos);
TextPos stmt_lprint(Interp& in, TextPos pos);
TextPos stmt_write(Interp& in, TextPos pos);

// Input statements.
TextPos stmt_input(Interp& in, TextPos pos);
TextPos stmt_line(Interp& in, TextPos pos);  // LINE INPUT (LINE for graphics comes later)
TextPos stmt_read(Interp& in, TextPos pos);
TextPos stmt_restore(Interp& in, TextPos pos);
TextPos stmt_data(Interp& in, TextPos pos);

} // namespace basic
