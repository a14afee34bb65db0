// The console as the interpreter sees it: a character sink for output and a line source for
// the direct-mode loop and INPUT.  With redirected standard handles these are the standard
// streams (UTF-8 outside, the 8-bit set inside); with a terminal, the screen and editor.
#pragma once
#include <cstdint>
#include <string>

#include "runtime/interp.h"

namespace basic {

// Writes everything buffered to the host (before any read and at exit).
void console_flush(Interp& in);

// Output to the stream is written to the host in pieces of this size at least.
constexpr size_t console_flush_threshold = 4096;

// console_put for every character but printable ASCII to the stream.
void console_put_other(Interp& in, uint8_t c);

// Writes one character to the console (screen or redirected standard output).  A carriage
// return is a new line; the console keeps its column in `in.console.column`.  The byte 0xFF
// that ends a message takes its cell but is not written to the stream.  Printable ASCII to
// the stream, the commonest case, is the same byte in UTF-8 and one column on.
inline void console_put(Interp& in, uint8_t c) {
    ConsoleState& con = in.console;
    if (c < ' ' || c >= 0x80 || con.on_screen) [[unlikely]]
        return console_put_other(in, c);
    con.after_cr = false;
    con.pending.push_back(static_cast<char>(c));
    if (con.column < 255) ++con.column;
    if (con.pending.size() >= console_flush_threshold) [[unlikely]]
        console_flush(in);
}

// Reads one line (without its end) into `line`, in the 8-bit set, at most 254 characters,
// and echoes it (with its line end unless `in.console.same_line_input` is set).  Returns
// false at the end of input.  On the screen the line editor reads it; a line abandoned with
// Ctrl-C or Ctrl-Break is empty and leaves the break flag set.
bool console_read_line(Interp& in, std::string& line);

// Reads one character of keyboard input (INPUT$) without echo: from the keyboard when the
// console is the screen (an extended key reads as 0 and then its scan code, Ctrl-Break as
// code 3), else from the input stream, where a line end reads as CR.  Returns false at the
// end of the input stream.
bool console_read_char(Interp& in, uint8_t& c);

// Appends one byte of console or printer text in the host's form: UTF-8, a CR as a line
// feed, and a line feed right after a CR dropped (CR LF is one line end).  `after_cr`
// carries that state from byte to byte.
void append_host_text(std::string& out, bool& after_cr, uint8_t c);

} // namespace basic
