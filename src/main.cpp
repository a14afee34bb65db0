// Picks the host, builds the machine and starts the interpreter.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/hosts.h"
#include "platform/cassette.h"
#include "platform/service.h"
#include "runtime/extension.h"
#include "runtime/interp.h"
#include "runtime/version.h"

namespace {

// What the command line asked for, filled by parse_command_line and then read by main. Main treats
// an empty printer or cassette path as "not given" and leaves the default alone.
struct CommandLine {
    bool help = false;
    bool version = false;
    // Also set by --keys, --keys-file, --screen-dump and --screen-png, so it can be true together
    // with `window`; main then lets the window win.
    bool headless = false;
    bool window = false;
    bool no_decode = false;  // every statement and expression read from the program text
    basic::HostOptions host;
    std::string printer_file;  // where LPT1's output goes ("" keeps the default)
    std::string cassette_file;  // the tape image in the cassette recorder ("" the default)
    std::string com_paths[2];  // the host devices COM1 and COM2 are connected to
    // Non-empty makes main print this text and return 2 before it looks at help or version.
    std::string bad_option;
    std::vector<std::string> rest;  // the program and the start-up options
};

// Reads the whole file in binary mode, so line ends arrive unchanged. If the file cannot be
// opened, `text` keeps its old contents; an empty file succeeds with empty text.
bool read_text_file(const std::string& path, std::string& text) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::ostringstream s;
    s << f.rdbuf();
    text = s.str();
    return true;
}

// A host option "--name" or "--name=value"; false when `arg` is not it.
bool option_value(std::string_view arg, std::string_view name, std::string* value) {
    // substr clips an argument shorter than the name, so the comparison just fails; past this line
    // the argument is at least as long as the name, which keeps the next substr in range.
    if (arg.substr(0, name.size()) != name) return false;
    std::string_view rest = arg.substr(name.size());
    // A null `value` marks a plain switch, which must match exactly: "--help=1" is refused here
    // and ends up as a bad option.
    if (value == nullptr) return rest.empty();
    // The '=' must follow the name directly. For "--keys-file=a" tested against "--keys" the rest
    // is "-file=a", so it is not taken as --keys and the chain goes on to --keys-file. "--keys="
    // does match and gives an empty value.
    if (rest.empty() || rest[0] != '=') return false;
    *value = std::string(rest.substr(1));
    return true;
}

// Tries the options one after another and stops at the first match; an argument that matches none
// becomes the bad option.
void parse_host_option(CommandLine& cl, std::string_view a) {
    std::string file;
    if (option_value(a, "--help", nullptr)) cl.help = true;
    else if (option_value(a, "--version", nullptr)) cl.version = true;
    else if (option_value(a, "--headless", nullptr)) cl.headless = true;
    else if (option_value(a, "--keys", &cl.host.keys)) cl.headless = true;
    else if (option_value(a, "--keys-file", &file)) {
        cl.headless = true;
        // An unreadable file is reported like an unknown option, with the whole argument as the
        // text shown.
        if (!read_text_file(file, cl.host.keys)) cl.bad_option = std::string(a);
    } else if (option_value(a, "--screen-dump", &cl.host.screen_dump)) cl.headless = true;
    else if (option_value(a, "--dump-attributes", nullptr)) cl.host.dump_attributes = true;
    else if (option_value(a, "--window", nullptr)) cl.window = true;
    else if (option_value(a, "--no-decode", nullptr)) cl.no_decode = true;
    else if (option_value(a, "--screen-png", &cl.host.screen_png)) {
        cl.headless = true;
        // The second test keeps a bad option noted earlier, so this one does not replace it in the
        // message.
        if (cl.host.screen_png.empty() && cl.bad_option.empty()) cl.bad_option = std::string(a);
    } else if (option_value(a, "--font8", &cl.host.font8_path)) {
        if (cl.host.font8_path.empty() && cl.bad_option.empty()) cl.bad_option = std::string(a);
    } else if (option_value(a, "--font14", &cl.host.font14_path)) {
        if (cl.host.font14_path.empty() && cl.bad_option.empty()) cl.bad_option = std::string(a);
    }
    else if (option_value(a, "--printer", &cl.printer_file)) {
        // An empty name is refused because main could not tell it from the option being absent.
        if (cl.printer_file.empty() && cl.bad_option.empty()) cl.bad_option = std::string(a);
    } else if (option_value(a, "--cassette", &cl.cassette_file)) {
        if (cl.cassette_file.empty() && cl.bad_option.empty()) cl.bad_option = std::string(a);
    } else if (option_value(a, "--com1", &cl.com_paths[0])) {
        if (cl.com_paths[0].empty() && cl.bad_option.empty()) cl.bad_option = std::string(a);
    } else if (option_value(a, "--com2", &cl.com_paths[1])) {
        if (cl.com_paths[1].empty() && cl.bad_option.empty()) cl.bad_option = std::string(a);
    } else if (cl.bad_option.empty()) cl.bad_option = std::string(a);
}

// Host options are recognised only before the first argument that does not start with "--". For
// "--window game.bas --help", window is set and `rest` receives "game.bas" and "--help".
CommandLine parse_command_line(int argc, char** argv) {
    CommandLine cl;
    int i = 1;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        // A bare "--" ends the host options and is itself dropped, so a program whose name starts
        // with "--" can still be given after it.
        if (std::strcmp(argv[i], "--") == 0) {
            ++i;
            break;
        }
        parse_host_option(cl, argv[i]);
    }
    for (; i < argc; ++i) cl.rest.emplace_back(argv[i]);
    return cl;
}

// The text is itself the printf format, so a literal percent sign added to it must be doubled.
void print_usage() {
    std::printf(
        "Использование: basic [ключи] [программа] [/S:n] [/C:n] [/F:n] [/M:n[,m]] [/D]\n"
        "\n"
        "  программа  текстовый файл программы: загружается и сразу выполняется\n"
        "  /S:n       наибольшая длина записи файлов прямого доступа (128)\n"
        "  /C:n       размер буфера приёма каждого последовательного порта (256; 0 - без портов)\n"
        "  /F:n       наибольший номер файла, не более 16 (3)\n"
        "  /M:n[,m]   верхняя граница области данных и размер её блока в 16-байтовых единицах\n"
        "  /D         функции двойной точности для аргументов двойной точности\n"
        "  Ключи запуска можно писать и через дефис: -S:n, -F:n, -D.\n"
        "\n"
        "  --help               эта справка\n"
        "  --version            номер версии\n"
        "  --headless           без экрана: для проверок и пакетной работы\n"
        "  --keys=КЛАВИШИ       (без экрана) что набрать: текст, {F1}, {UP}, {C-C} ...\n"
        "  --keys-file=ФАЙЛ     (без экрана) клавиши из файла\n"
        "  --screen-dump=ФАЙЛ   (без экрана) записать экран в конце работы (- стандартный вывод)\n"
        "  --dump-attributes    к снимку экрана добавить атрибуты\n"
        "  --screen-png=ФАЙЛ    (без экрана или в окне) записать экран в конце работы\n"
        "                       как изображение PNG\n"
        "  --window             показывать экран в окне (SDL2), а не в терминале\n"
        "  --font8=ФАЙЛ         шрифт PSF для знаков высотой 8 точек\n"
        "                       (/usr/share/consolefonts/FullCyrSlav-VGA8.psf.gz)\n"
        "  --font14=ФАЙЛ        шрифт PSF для знаков высотой 14 точек\n"
        "                       (/usr/share/consolefonts/FullCyrSlav-VGA14.psf.gz)\n"
        "  --printer=ФАЙЛ       куда пишется вывод на принтер LPT1 (LPT1.TXT в текущем каталоге)\n"
        "  --cassette=ФАЙЛ      образ ленты магнитофона CAS1: (CAS1.TAP в текущем каталоге)\n"
        "  --com1=УСТРОЙСТВО    к чему подключён порт COM1: последовательный порт или\n"
        "                       псевдотерминал (без ключа к порту ничего не подключено)\n"
        "  --com2=УСТРОЙСТВО    то же для порта COM2\n"
        "  --no-decode          (для диагностики) всегда читать текст программы, без\n"
        "                       разобранных заранее форм; вывод должен быть тем же\n"
        "\n"
        "В терминале открывается полноэкранный диалог с подсказкой БЕЙСИК:. Когда\n"
        "стандартный ввод или вывод перенаправлен, строки читаются из стандартного ввода\n"
        "и каждая повторяется в выводе; по концу ввода работа завершается с кодом 0,\n"
        "а ошибка, не перехваченная программой, завершает её с кодом 1.\n");
}

} // namespace

int main(int argc, char** argv) {
    CommandLine cl = parse_command_line(argc, argv);
    // Tested before help and version, so a wrong option beside --help still gives the error and
    // status 2.
    if (!cl.bad_option.empty()) {
        std::fprintf(stderr, "basic: неизвестный ключ %s (справка: basic --help)\n",
                     cl.bad_option.c_str());
        return 2;
    }
    if (cl.help) {
        print_usage();
        return 0;
    }
    if (cl.version) {
        std::printf("БЕЙСИК %s\n", basic::version_text);
        return 0;
    }
    // Both standard input and standard output must be terminals; redirecting either one selects
    // line mode unless a headless or window host was asked for.
    bool terminal = isatty(0) && isatty(1);
    basic::MachineOptions options;
    bool screen_host = cl.headless || cl.window;
    // --screen-png sets headless even beside --window, so the window has to be excluded here to
    // keep the virtual clock out of a window run.
    options.virtual_clock = cl.headless && !cl.window;
    // com_paths has two entries, so serial_port::count must not exceed two. Ports without an
    // option get an empty path.
    for (int port = 0; port < basic::serial_port::count; ++port)
        options.serial_paths[port] = cl.com_paths[port];
    basic::Machine machine(options);
    if (!cl.cassette_file.empty()) basic::set_cassette_file(machine, cl.cassette_file);
    basic::Interp in(machine);
    in.expr.decoding = !cl.no_decode;
    // With a host chosen, piped input does not count as redirected: the two flags are the exact
    // opposite of on_screen, and echo follows them.
    in.stdin_redirected = !terminal && !screen_host;
    in.stdout_redirected = !terminal && !screen_host;
    in.console.on_screen = terminal || screen_host;
    in.console.echo_input = in.stdin_redirected;
    if (!cl.printer_file.empty()) in.console.printer.lpt1_path = cl.printer_file;
    basic::install_extension(in);
    // Wrapped as a callable so that either main or the host can start it. It captures `in` and
    // `cl` by reference, and both outlive the call because main returns only afterwards.
    auto interpreter = [&] { return basic::start_interpreter(in, cl.rest); };
    if (!in.console.on_screen) {
        // The ticker has to be a named object: it lives to the end of this block, so it is
        // destroyed only after the interpreter has returned its status.
        basic::ClockTicker ticker(machine);  // timer ticks run while a program computes
        return interpreter();
    }
    // The window is tested first because headless may be set as well. The terminal is left only
    // when neither was chosen, and on_screen then guarantees that both standard streams are
    // terminals.
    auto kind = cl.window     ? basic::HostKind::window
                : cl.headless ? basic::HostKind::headless
                              : basic::HostKind::terminal;
    return basic::run_with_host(kind, cl.host, machine, interpreter);
}
