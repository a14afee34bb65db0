// The extension's start-up: options, data area layout, banner, and the exit path.
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "console/console.h"
#include "console/screen.h"
#include "exec/exec.h"
#include "expr/output.h"
#include "files/files.h"
#include "files/ext_com.h"
#include "files/ext_disk.h"
#include "files/printer.h"
#include "files/program_files.h"
#include "numbers/numbers.h"
#include "platform/dos.h"
#include "runtime/cyrillic.h"
#include "runtime/extension.h"
#include "runtime/memory.h"
#include "sound/sound.h"
#include "runtime/version.h"

namespace basic {
namespace {

constexpr uint16_t default_memory_top = 0xFFFE;
constexpr uint16_t free_memory_units = 0xA000;  // 16-byte units the host lends the interpreter
constexpr uint16_t note_queue_size = 140;
constexpr uint16_t redirect_block = 53;

struct Options {
    std::string program;
};

bool is_option(const std::string& a) {
    return a.size() >= 2 && (a[0] == '/' || a[0] == '-') &&
           std::isalpha(static_cast<unsigned char>(a[1])) && (a.size() == 2 || a[2] == ':');
}

// An unsigned decimal number; a comma (or nothing) right after the colon gives 0.
uint16_t option_number(Interp& in, const std::string& text, size_t& i) {
    uint32_t v = 0;
    size_t start = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        v = v * 10 + static_cast<uint32_t>(text[i] - '0');
        if (v > 0xFFFF) raise_error(in, err::overflow);
        ++i;
    }
    if (i == start && i < text.size() && text[i] != ',') raise_error(in, err::syntax);
    return static_cast<uint16_t>(v);
}

void apply_option(Interp& in, const std::string& a) {
    StartupSettings& s = in.settings;
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(a[1])));
    if (letter == 'D') {
        if (a.size() != 2) raise_error(in, err::syntax);
        s.double_functions = true;
        return;
    }
    if (a.size() < 3 || a[2] != ':') raise_error(in, err::syntax);
    size_t i = 3;
    uint16_t n = option_number(in, a, i);
    switch (letter) {
    case 'S': s.record_length = n; break;
    case 'C': s.comm_buffer = n; break;
    case 'F':
        if (n >= 17) raise_error(in, err::illegal_function_call);
        s.file_count = static_cast<uint8_t>(n);
        break;
    case 'M':
        s.memory_top = n;
        s.memory_given = true;
        if (i < a.size() && a[i] == ',') {
            ++i;
            s.block_units = option_number(in, a, i);
            if (s.block_units < 4096 && static_cast<uint32_t>(s.block_units) * 16 < n)
                raise_error(in, err::out_of_memory);
            if (s.block_units >= free_memory_units) raise_error(in, err::out_of_memory);
        }
        break;
    default: raise_error(in, err::syntax);
    }
    if (i != a.size()) raise_error(in, err::syntax);
}

Options read_command_line(Interp& in, const std::vector<std::string>& args) {
    Options o;
    for (const std::string& a : args) {
        if (is_option(a)) apply_option(in, a);
        else if (o.program.empty()) o.program = a;
        else raise_error(in, err::syntax);
    }
    return o;
}

// Where the file pointer table goes: after the interpreter state, the note queue and the
// serial ports' blocks and queues.
uint32_t file_table_start(const Interp& in) {
    return layout::state_size + note_queue_size + com_area_size(in);
}

// The end of the fixed blocks: the file pointer table and the file control blocks follow the
// queues, then the redirect blocks of the standard handles.
uint32_t control_blocks_end(const Interp& in) {
    uint32_t p = file_table_start(in) + file_table_size(in.settings);
    if (in.stdin_redirected) p += redirect_block;
    if (in.stdout_redirected) p += redirect_block;
    return p;
}

void print_banner(Interp& in) {
    print_text(in, cyr<"БЕЙСИК версия ">());
    output_bytes(in, version_text);
    output_new_line(in);
    NumText t = format_line_number(static_cast<uint16_t>(in.string_top - in.program_start - 2));
    output_bytes(in, std::string_view(t.text + 1, t.length - 1));
    print_text(in, cyr<" БАЙТ ДОСТУПНО">());
    output_new_line(in);
}

bool read_file(const std::string& path, std::string& bytes) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::ostringstream s;
    s << f.rdbuf();
    bytes = s.str();
    return true;
}

// Start-up up to the first prompt or the named program's run; errors here end the process.
// Returns where a tokenized program named on the command line starts running (0: none).
TextPos start_up(Interp& in, const std::vector<std::string>& args) {
    in.current_line = startup_line;
    Options o = read_command_line(in, args);
    if (in.settings.double_functions) install_double_functions(in);
    lay_out_memory(in);
    bool redirected = in.stdin_redirected || in.stdout_redirected;
    screen_startup(in, !redirected && o.program.empty());
    if (!o.program.empty()) {
        std::string bytes;
        if (!read_file(o.program, bytes)) raise_error(in, err::file_not_found);
        try {
            return load_program(in, bytes, true);
        } catch (const ToReadEntry&) {
            return 0;  // a text program: its lines come through the direct-mode loop
        }
    }
    in.current_line = direct_mode_line;
    if (!in.stdin_redirected && !in.stdout_redirected) print_banner(in);
    return 0;
}

// The one way back to the operating system: open files closed, buffered output written, the
// printer file flushed, and the screen left with the key line off.
int leave_interpreter(Interp& in, int status) {
    // A file that cannot be written at exit is lost, and Ctrl-Break may end the wait for a
    // serial port's last bytes; either way that file is closed and the others still are.
    for (unsigned attempt = 0; attempt <= in.settings.file_count; ++attempt) {
        try {
            close_all_files(in);  // buffers flushed, end-of-file marks written
            break;
        } catch (const BasicError&) {
        } catch (const ToPrompt&) {
        }
    }
    stop_all_sound(in);
    if (in.console.on_screen) set_key_line(in, false);
    printer_flush(in);
    console_flush(in);
    return status;
}

} // namespace

void lay_out_memory(Interp& in) {
    uint32_t blocks_end = control_blocks_end(in);
    uint32_t top = in.settings.memory_given ? in.settings.memory_top : default_memory_top;
    if (blocks_end + 1 >= top) raise_error(in, err::out_of_memory);
    build_com_ports(in, static_cast<Addr>(layout::state_size + note_queue_size));
    build_file_table(in, static_cast<Addr>(file_table_start(in)));
    uint32_t free_bytes = (top - (blocks_end + 1)) & ~0xFu;
    uint32_t stack = free_bytes / 8 > 512 ? 512 : free_bytes / 8;
    if (free_bytes < stack + 256) raise_error(in, err::out_of_memory);
    layout_data_area(in, static_cast<Addr>(blocks_end), static_cast<Addr>(top),
                     static_cast<uint16_t>(stack));
}

int start_interpreter(Interp& in, const std::vector<std::string>& args) {
    const char* marker = std::getenv(shell_marker_variable);
    if (marker && std::string(marker) == "2") {
        output_bytes(in, cyr<"Рекурсивный вызов Бейсика запрещен">());
        output_new_line(in);
        console_flush(in);
        return 1;
    }
    TextPos run_first = 0;
    try {
        try {
            run_first = start_up(in, args);
        } catch (const BasicError& e) {
            error_entry(in, e.code);
        }
        direct_mode(in, run_first);
    } catch (const ExitProcess& e) {
        return leave_interpreter(in, e.status);
    } catch (const ToPrompt&) {  // an error entry that could not end the process itself
        return leave_interpreter(in, 1);
    }
}

} // namespace basic
