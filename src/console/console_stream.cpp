// The console over the standard streams, as with redirected standard handles: output in
// UTF-8 with CR written as a line feed, buffered until a read or the exit; input read a line
// (or a character) at a time from UTF-8 into the 8-bit set, each line echoed to the output so
// that the transcript shows what was typed.  When the console is the screen, output goes to
// the screen routine, lines come from the line editor and characters from the keyboard.
#include <cstdio>

#include "console/console.h"
#include "console/screen.h"
#include "text/charset.h"

namespace basic {
namespace {

constexpr uint8_t message_end = 0xFF;  // ends an error message; takes a cell, never written
constexpr size_t max_line_length = 254;

void advance_column(ConsoleState& con, uint8_t c) {
    if (c == '\r' || c == '\n') con.column = 0;
    else if (c >= ' ' && con.column < 255) ++con.column;
}

// The next Unicode character of the input stream (UTF-8), or -1 at its end.  A malformed
// sequence gives U+FFFD.
long read_unicode(std::FILE* f) {
    int c = std::getc(f);
    if (c == EOF) return -1;
    if (c < 0x80) return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0) return 0xFFFD;
    long u = c & (0x3F >> extra);
    for (int i = 0; i < extra; ++i) {
        int d = std::getc(f);
        if (d == EOF || (d & 0xC0) != 0x80) {
            if (d != EOF) std::ungetc(d, f);
            return 0xFFFD;
        }
        u = (u << 6) | (d & 0x3F);
    }
    return u;
}

uint8_t to_code(long u) {
    auto code = unicode_to_code(static_cast<char32_t>(u));
    return code ? *code : '?';
}

// After a CR, a LF that follows belongs to the same line end.
void drop_lf_after_cr(std::FILE* f) {
    int d = std::getc(f);
    if (d != '\n' && d != EOF) std::ungetc(d, f);
}

void echo_line(Interp& in, const std::string& line) {
    if (!in.console.echo_input) return;
    for (char ch : line) console_put(in, static_cast<uint8_t>(ch));
    if (!in.console.same_line_input) console_put(in, '\r');
}

} // namespace

void append_host_text(std::string& out, bool& after_cr, uint8_t c) {
    if (c < 0x80 && c != '\r' && c != '\n') [[likely]] {  // the same code in UTF-8
        after_cr = false;
        out.push_back(static_cast<char>(c));
        return;
    }
    bool lf_after_cr = after_cr && c == '\n';
    after_cr = c == '\r';
    if (lf_after_cr) return;
    if (c == '\r') out += '\n';
    else utf8_append(out, code_to_unicode(c));
}

void console_put_other(Interp& in, uint8_t c) {
    ConsoleState& con = in.console;
    if (con.on_screen) {
        printer_echo_char(in, c);
        screen_put(in, c);
        return;
    }
    if (c == message_end) {
        if (con.column < 255) ++con.column;
        return;
    }
    append_host_text(con.pending, con.after_cr, c);
    advance_column(con, c);
    if (con.pending.size() >= console_flush_threshold) console_flush(in);
}

void console_flush(Interp& in) {
    ConsoleState& con = in.console;
    if (con.pending.empty()) return;
    if (con.capture) {
        *con.capture += con.pending;
    } else {
        std::fwrite(con.pending.data(), 1, con.pending.size(), con.output);
        std::fflush(con.output);
    }
    con.pending.clear();
}

bool console_read_line(Interp& in, std::string& line) {
    if (in.console.on_screen) {
        // A line abandoned with Ctrl-C or Ctrl-Break reads as empty, and the break flag (which
        // the key itself has cleared) is set again to tell the caller.
        if (!screen_read_line(in, line, LineForm::statement)) {
            line.clear();
            in.break_flag = 1;
        }
        return true;
    }
    console_flush(in);
    line.clear();
    long u = read_unicode(in.console.input);
    if (u < 0) return false;
    for (; u >= 0 && u != '\n'; u = read_unicode(in.console.input)) {
        if (u == '\r') {
            drop_lf_after_cr(in.console.input);
            break;
        }
        if (line.size() < max_line_length) line += static_cast<char>(to_code(u));
    }
    echo_line(in, line);
    return true;
}

bool console_read_char(Interp& in, uint8_t& c) {
    ConsoleState& con = in.console;
    if (con.on_screen) {
        if (con.scan_code_pending) {
            con.scan_code_pending = false;
            c = con.pending_scan_code;
            return true;
        }
        KeyCode k = read_key(in);
        c = k.code;
        con.scan_code_pending = k.code == 0;
        con.pending_scan_code = k.scan;
        return true;
    }
    console_flush(in);
    long u = read_unicode(in.console.input);
    if (u < 0) return false;
    if (u == '\r') drop_lf_after_cr(in.console.input);
    c = u == '\n' ? '\r' : to_code(u);
    return true;
}

} // namespace basic
