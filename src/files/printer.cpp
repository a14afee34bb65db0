// The printers: print-head columns and widths, and LPT1's host text file.
#include "files/printer.h"

#include <string>

#include "console/console.h"
#include "exec/text_reader.h"
#include "expr/eval.h"

namespace basic {
namespace {

// LPT1's host file, opened (and emptied) on first use.
std::FILE* lpt1_file(Interp& in) {
    PrinterState& p = in.console.printer;
    if (!p.lpt1_file.f) p.lpt1_file.f = std::fopen(p.lpt1_path.c_str(), "wb");
    if (!p.lpt1_file.f) raise_error(in, err::device_unavailable);
    return p.lpt1_file.f;
}

void send_byte(Interp& in, uint8_t index, uint8_t c) {
    if (index != 0) return;  // LPT2 and LPT3 have no host resource in the core
    std::string text;
    append_host_text(text, in.console.printer.lpt1_after_cr, c);
    std::FILE* f = lpt1_file(in);
    std::fwrite(text.data(), 1, text.size(), f);
    if (c == '\r') std::fflush(f);
}

} // namespace

void printer_put(Interp& in, uint8_t index, uint8_t c) {
    PrinterState& p = in.console.printer;
    send_byte(in, index, c);
    if (c == '\r') p.column[index] = 0;
    else if (c >= ' ') ++p.column[index];
    if (p.width[index] != no_wrap_width && p.column[index] >= p.width[index]) {
        send_byte(in, index, '\r');
        p.column[index] = 0;
    }
}

void printer_flush(Interp& in) {
    if (in.console.printer.lpt1_file.f) std::fflush(in.console.printer.lpt1_file.f);
}

TextPos fn_lpos(Interp& in, TextPos pos) {
    expect_char(in, pos, '(');
    uint8_t n = eval_byte(in, pos);
    expect_char(in, pos, ')');
    if (n > printer_count) raise_error(in, err::illegal_function_call);
    uint8_t index = n == 0 ? 0 : static_cast<uint8_t>(n - 1);
    in.acc = Value::integer(static_cast<int16_t>(in.console.printer.column[index] + 1));
    return pos;
}

} // namespace basic
