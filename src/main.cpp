// Picks the host, builds the machine and starts the interpreter.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/extension.h"
#include "runtime/interp.h"
#include "runtime/version.h"

namespace {

struct HostOptions {
    bool help = false;
    bool version = false;
    std::string bad_option;
    std::vector<std::string> rest;  // the program and the start-up options
};

HostOptions parse_host_options(int argc, char** argv) {
    HostOptions o;
    int i = 1;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        if (std::strcmp(argv[i], "--") == 0) {
            ++i;
            break;
        }
        if (std::strcmp(argv[i], "--help") == 0) o.help = true;
        else if (std::strcmp(argv[i], "--version") == 0) o.version = true;
        else if (o.bad_option.empty()) o.bad_option = argv[i];
    }
    for (; i < argc; ++i) o.rest.emplace_back(argv[i]);
    return o;
}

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
        "  --help     эта справка\n"
        "  --version  номер версии\n"
        "\n"
        "Без программы открывается диалог с подсказкой БЕЙСИК:. Когда стандартный ввод\n"
        "или вывод перенаправлен, строки читаются из стандартного ввода и каждая\n"
        "повторяется в выводе; по концу ввода работа завершается с кодом 0, а ошибка,\n"
        "не перехваченная программой, завершает её с кодом 1.\n");
}

} // namespace

int main(int argc, char** argv) {
    HostOptions o = parse_host_options(argc, argv);
    if (!o.bad_option.empty()) {
        std::fprintf(stderr, "basic: неизвестный ключ %s (справка: basic --help)\n",
                     o.bad_option.c_str());
        return 2;
    }
    if (o.help) {
        print_usage();
        return 0;
    }
    if (o.version) {
        std::printf("БЕЙСИК %s\n", basic::version_text);
        return 0;
    }
    basic::Machine machine;
    basic::Interp in(machine);
    in.stdin_redirected = !isatty(0);
    in.stdout_redirected = !isatty(1);
    in.console.echo_input = in.stdin_redirected;  // a terminal shows what is typed itself
    basic::install_extension(in);
    return basic::start_interpreter(in, o.rest);
}
