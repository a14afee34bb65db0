// Picks the host, builds the machine and starts the interpreter.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("БЕЙСИК %s\n", BASIC_VERSION);
            return 0;
        }
    }
    std::printf("БЕЙСИК %s\n", BASIC_VERSION);
    return 0;
}
