// The hosts: what turns the emulated display and keyboard into a real terminal (ncursesw), a
// window (SDL2), or into files for tests (headless).  The host keeps the main
// thread; the interpreter runs on a thread of its own and owns the machine.
#pragma once
#include <functional>
#include <string>

#include "platform/machine.h"

namespace basic {

enum class HostKind : uint8_t { terminal, window, headless };

struct HostOptions {
    // Headless: the keys typed (the key-script notation of hosts/key_script.h).  When they
    // are used up and the interpreter waits for a key, the run ends.
    std::string keys;
    // Headless: where the final screen goes ("" nowhere, "-" standard output).
    std::string screen_dump;
    bool dump_attributes = false;
    // Headless: a run still going after this many seconds of real time ends (0: no limit).
    double time_limit_seconds = 0;
    // Headless and window: where the final screen goes as a PNG image ("" nowhere).
    std::string screen_png;
    // The console fonts of 8 and 14 lines ("" the default ones of hosts/psf_font.h).
    std::string font8_path, font14_path;
};

// Status of a run that the host ended (input used up, hang-up, time limit).
constexpr int host_ended_status = 0;
constexpr int host_failed_status = 2;

// Fills the graphics modes' character patterns from the fonts (before the interpreter runs);
// false with `error` when a font cannot be read.
bool load_machine_fonts(const HostOptions& options, Machine& machine, std::string& error);

// Starts `interpreter_main` on a worker thread, runs the host on this thread until the
// interpreter returns, and gives back its status after the terminal is restored.  A host
// that cannot start (no terminal) says why on standard error and returns host_failed_status
// without running the interpreter.
int run_with_host(HostKind kind, const HostOptions& options, Machine& machine,
                  std::function<int()> interpreter_main);

} // namespace basic
