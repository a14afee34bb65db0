// Console state: the console's output column and width, where the character output routine
// sends its characters (console, printer or a file's control block), the printers' columns,
// and the host side of the console stream (buffered UTF-8 output, the input stream).
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace basic {

// Where output characters go at the moment.  PRINT #n and WRITE #n select a file's control
// block, LPRINT the printer; the end of every output statement returns to the console.
enum class OutputTo : uint8_t { console, printer, file };

// A host file the interpreter writes, closed when the state goes.
struct HostFile {
    std::FILE* f = nullptr;
    HostFile() = default;
    HostFile(const HostFile&) = delete;
    HostFile& operator=(const HostFile&) = delete;
    ~HostFile() {
        if (f) std::fclose(f);
    }
};

constexpr uint8_t printer_count = 3;
constexpr uint8_t no_wrap_width = 255;

// The printers LPT1-LPT3 as the printer output counts them, and the host file that stands
// for LPT1 until printers are mapped to host devices.
struct PrinterState {
    uint8_t column[printer_count] = {};
    uint8_t width[printer_count] = {80, 80, 80};
    std::string lpt1_path = "LPT1.TXT";  // host setting: where LPT1 output is written
    HostFile lpt1_file;
    bool lpt1_after_cr = false;          // a line feed right after a CR is the same line end
};

struct ConsoleState {
    uint8_t column = 0;   // 0-based output column of the console
    uint8_t width = 80;   // console line width (40 or 80; 255 = no wrapping)

    OutputTo output_to = OutputTo::console;
    uint16_t output_file = 0;  // control block of the current output file (OutputTo::file)

    PrinterState printer;

    // Set by INPUT; and LINE INPUT;: the CR that ends the reply is not echoed.
    bool same_line_input = false;

    // INPUT$ from the keyboard: an extended key reads as two characters, 0 and its scan code;
    // the scan code waits here for the next read.
    bool scan_code_pending = false;
    uint8_t pending_scan_code = 0;

    // The console is the emulated screen (a terminal or headless host shows it): output goes
    // through the screen routine and lines come from the screen editor.
    bool on_screen = false;

    // Host side of the console stream.
    std::string pending;             // UTF-8 output not yet written
    bool after_cr = false;           // a line feed right after a CR is the same line end
    std::FILE* input = stdin;        // where lines and INPUT$ characters are read
    std::FILE* output = stdout;
    bool echo_input = true;          // echo what is read (off for an interactive terminal)
    std::string* capture = nullptr;  // tests: output collected here instead of `output`
};

// The column of the last print zone that a comma may start on the console: for width 80 it
// is 56, for width 40 it is 14.
constexpr uint8_t last_zone_start(uint8_t width) {
    return static_cast<uint8_t>(width - width % 14 - 14);
}

} // namespace basic
