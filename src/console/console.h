// The console as the interpreter sees it: a character sink for output and a line source for
// the direct-mode loop and INPUT.  With redirected standard handles these are the standard
// streams (UTF-8 outside, the 8-bit set inside); with a terminal, the screen and editor.
#pragma once
#include <cstdint>
#include <string>

#include "runtime/interp.h"

namespace basic {

// Writes one character to the console (screen or redirected standard output).  A carriage
// return is a new line; the console keeps its column in `in.console.column`.
void console_put(Interp& in, uint8_t c);

// Reads one logical line (without its end) into `line`.  Returns false at the end of input.
bool console_read_line(Interp& in, std::string& line);

// Writes everything buffered to the host (before any read and at exit).
void console_flush(Interp& in);

} // namespace basic
