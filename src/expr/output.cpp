// The character output routine and new line: every character of PRINT, WRITE, LPRINT, the
// messages and the prompts passes through here on its way to the console, the printer or
// the current file, each with its own column and line width.
#include "expr/output.h"

#include "console/console.h"
#include "files/cassette.h"
#include "files/files.h"
#include "files/printer.h"

namespace basic {
namespace {

constexpr uint8_t tab_stop = 8;

Addr fcb_field(const Interp& in, uint16_t offset) {
    return static_cast<Addr>(in.console.output_file + offset);
}

// The console's own rules: TAB becomes blanks to the next multiple of 8, and a printable
// character that arrives at the end of the line starts a new one first.
void console_char(Interp& in, uint8_t c) {
    ConsoleState& con = in.console;
    if (c == '\t') {
        for (int n = tab_stop - con.column % tab_stop; n > 0; --n) console_char(in, ' ');
        return;
    }
    if (c >= ' ' && con.width != no_wrap_width && con.column >= con.width) output_new_line(in);
    console_put(in, c);
}

// A file or device keeps its column in its control block: 0 after a CR, one more for every
// character from 0x20 up.  The core's devices SCRN, LPT1 and CAS1 are served here, the
// extension's devices (COM1, COM2) through their device table, and disk files through hook
// point 0xE3.  A cassette file keeps its place in the data block there instead, a device of
// the extension its column itself.
void file_char(Interp& in, uint8_t c) {
    uint8_t device = in.mem[fcb_field(in, fcb::device)];
    if (device == device_code::cas1) return cassette_write_char(in, in.console.output_file, c);
    if (is_extension_device(device)) {  // it keeps the column itself
        DeviceRequest op{DeviceOp::write_char, device, in.console.output_file, c};
        return device_operation(in, op);
    }
    if (device == device_code::scrn) {
        console_char(in, c);
    } else if (device == device_code::lpt1_core) {
        printer_put(in, 0, c);
    } else {
        HookCall call{0, c, in.console.output_file};
        raise_hook(in, in.hooks, Hook::file_write_char, call);
    }
    uint8_t& column = in.mem[fcb_field(in, fcb::column)];
    if (device == device_code::lpt1_core) column = in.console.printer.column[0];
    else if (c == '\r') column = 0;
    else if (c >= ' ') ++column;
}

} // namespace

void output_char(Interp& in, uint8_t c) {
    HookCall call{0, c};
    if (raise_hook(in, in.hooks, Hook::output_char, call) == HookResult::Complete) return;
    switch (in.console.output_to) {
    case OutputTo::console: return console_char(in, call.ch);
    case OutputTo::printer: return printer_put(in, 0, call.ch);
    case OutputTo::file: return file_char(in, call.ch);
    }
}

void output_new_line(Interp& in) {
    HookCall call{};
    if (raise_hook(in, in.hooks, Hook::output_new_line, call) == HookResult::Complete) return;
    output_char(in, '\r');
}

void output_fresh_line(Interp& in) {
    if (output_column(in) != 0) output_new_line(in);
}

void output_bytes(Interp& in, std::string_view bytes) {
    for (char c : bytes) output_char(in, static_cast<uint8_t>(c));
}

uint8_t output_column(const Interp& in) {
    switch (in.console.output_to) {
    case OutputTo::console: return in.console.column;
    case OutputTo::printer: return in.console.printer.column[0];
    case OutputTo::file: return in.mem[fcb_field(in, fcb::column)];
    }
    return 0;
}

uint8_t output_width(const Interp& in) {
    switch (in.console.output_to) {
    case OutputTo::console: return in.console.width;
    case OutputTo::printer: return in.console.printer.width[0];
    case OutputTo::file:
        if (in.mem[fcb_field(in, fcb::device)] == device_code::disk) return no_wrap_width;
        return in.mem[fcb_field(in, fcb::width)];
    }
    return no_wrap_width;
}

OutputSelection::OutputSelection(Interp& in, OutputTo to, Addr file) : in_(in) {
    in.console.output_to = to;
    in.console.output_file = file;
}

OutputSelection::~OutputSelection() {
    in_.console.output_to = OutputTo::console;
    in_.console.output_file = 0;
}

} // namespace basic
