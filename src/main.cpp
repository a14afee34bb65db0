// Picks the host, builds the machine and starts the interpreter.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "console/console.h"
#include "exec/exec.h"
#include "expr/output.h"
#include "files/program_files.h"
#include "numbers/numbers.h"
#include "runtime/cyrillic.h"
#include "runtime/extension.h"
#include "runtime/memory.h"

namespace {

using namespace basic;

struct CommandLine {
    std::string program;
    bool help = false;
    bool version = false;
    std::string bad_option;
};

CommandLine parse_command_line(int argc, char** argv) {
    CommandLine cl;
    int i = 1;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) cl.help = true;
        else if (std::strcmp(argv[i], "--version") == 0) cl.version = true;
        else if (std::strcmp(argv[i], "--") == 0) {
            ++i;
            break;
        } else cl.bad_option = argv[i];
    }
    if (i < argc && argv[i][0] != '/' && argv[i][0] != '-') cl.program = argv[i];
    return cl;
}

void print_usage() {
    std::printf(
        "Использование: basic [--help] [--version] [программа] [/S:n] [/C:n] [/F:n] [/M:n[,m]] [/D]\n"
        "  программа   текстовый файл программы на БЕЙСИКе: загружается и сразу выполняется\n"
        "  --help      эта справка\n"
        "  --version   номер версии\n"
        "Без программы открывается диалог с подсказкой БЕЙСИК:\n"
        "Когда ввод или вывод перенаправлен, строки читаются из стандартного ввода,\n"
        "а по его окончании работа завершается.\n");
}

// Sizes of the parts start-up lays out between the interpreter state and the program.
Addr control_blocks_end(const Interp& in) {
    const StartupSettings& s = in.settings;
    uint32_t p = layout::state_size;
    p += 140;                                          // note queue
    if (s.comm_buffer != 0) p += 2u * (28 + 12 + s.comm_buffer + 140);  // two serial ports
    p += 2u * (s.file_count + 1);                      // file pointer table
    p += 179;                                          // control block of file 0
    p += static_cast<uint32_t>(s.file_count) * (188 + s.record_length);
    if (in.stdin_redirected) p += 53;
    if (in.stdout_redirected) p += 53;
    return static_cast<Addr>(p);
}

void lay_out_memory(Interp& in) {
    Addr blocks_end = control_blocks_end(in);
    uint16_t top = 0xFFF0;
    uint32_t free_bytes = top - (blocks_end + 1u);
    uint16_t stack = static_cast<uint16_t>(free_bytes / 8 > 512 ? 512 : free_bytes / 8);
    layout_data_area(in, blocks_end, top, stack);
}

void print_banner(Interp& in) {
    print_text(in, cyr<"БЕЙСИК версия ">());
    output_bytes(in, BASIC_VERSION);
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

int run_interpreter(Interp& in, const CommandLine& cl) {
    try {
        try {
            if (!cl.program.empty()) {
                std::string bytes;
                if (!read_file(cl.program, bytes)) raise_error(in, err::file_not_found);
                begin_text_load(in, bytes, true);
            } else if (!in.stdin_redirected && !in.stdout_redirected) {
                print_banner(in);
            }
        } catch (const BasicError& e) {
            error_entry(in, e.code);
        }
        in.current_line = cl.program.empty() ? direct_mode_line : startup_line;
        direct_mode(in);
    } catch (const ExitProcess& e) {
        console_flush(in);
        return e.status;
    } catch (const ToPrompt&) {
        console_flush(in);
        return 1;
    }
}

} // namespace

int main(int argc, char** argv) {
    CommandLine cl = parse_command_line(argc, argv);
    if (!cl.bad_option.empty()) {
        std::fprintf(stderr, "basic: неизвестный ключ %s (см. basic --help)\n",
                     cl.bad_option.c_str());
        return 2;
    }
    if (cl.help) {
        print_usage();
        return 0;
    }
    if (cl.version) {
        std::printf("БЕЙСИК %s\n", BASIC_VERSION);
        return 0;
    }
    Machine machine;
    Interp in(machine);
    in.stdin_redirected = !isatty(0);
    in.stdout_redirected = !isatty(1);
    install_extension(in);
    lay_out_memory(in);
    return run_interpreter(in, cl);
}
