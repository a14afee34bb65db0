// Starting a run: the host's table entry, the interpreter's thread, the clock's ticker.
#include "hosts/hosts.h"

#include <cstdio>
#include <optional>
#include <thread>

#include <unistd.h>

#include "hosts/audio.h"
#include "hosts/host_session.h"
#include "platform/service.h"

namespace basic {

namespace {

// By host kind.
const HostOps* const host_table[] = {&terminal_host, &window_host, &headless_host};

void run_interpreter(HostSession& s, const std::function<int()>& interpreter_main) {
    try {
        s.status = interpreter_main();
    } catch (const MachineHalt&) {
        s.status = host_ended_status;
    }
    publish_screen(s.machine);
    s.interpreter_done = true;
}

} // namespace

int run_with_host(HostKind kind, const HostOptions& options, Machine& machine,
                  std::function<int()> interpreter_main) {
    const HostOps* host = host_table[static_cast<size_t>(kind)];
    if (!host) {
        std::fprintf(stderr, "basic: этот вид вывода пока не поддерживается\n");
        return host_failed_status;
    }
    HostSession session{machine, options};
    load_session_fonts(session, kind == HostKind::window);
    if (!host->open(session)) return host_failed_status;
    {
        std::optional<ClockTicker> ticker;
        if (!machine.timer.virtual_clock) ticker.emplace(machine);
        // The speaker is heard by someone at the keyboard, not in batch runs.
        std::optional<SpeakerAudio> audio;
        if (kind != HostKind::headless && isatty(STDIN_FILENO)) audio.emplace(machine);
        std::thread worker(run_interpreter, std::ref(session), std::cref(interpreter_main));
        host->run(session);
        worker.join();
    }
    host->close(session);
    return session.status;
}

} // namespace basic
