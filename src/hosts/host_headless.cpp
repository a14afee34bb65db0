// The headless host: no display.  It types the keys of its script, ends the run when they are
// used up and the interpreter waits for another, and writes the final screen out.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "hosts/host_session.h"
#include "hosts/key_script.h"
#include "hosts/screen_dump.h"
#include "platform/service.h"

namespace basic {

namespace {

constexpr auto poll_interval = std::chrono::milliseconds(5);
// The interpreter must be seen waiting this long with nothing left to type.
constexpr int idle_polls_to_end = 4;
constexpr auto halt_grace = std::chrono::seconds(2);

struct HeadlessState {
    std::vector<TermKey> keys;
    size_t next = 0;
};

HeadlessState& state(HostSession& s) { return std::any_cast<HeadlessState&>(s.host_state); }

bool headless_open(HostSession& s) {
    std::string error;
    s.host_state = HeadlessState{};
    if (!parse_key_script(s.options.keys, state(s).keys, error)) {
        std::fprintf(stderr, "basic: неизвестная клавиша в сценарии: %s\n", error.c_str());
        return false;
    }
    return true;
}

void type_keys(HostSession& s) {
    HeadlessState& h = state(s);
    while (h.next < h.keys.size()) {
        const TermKey& k = h.keys[h.next];
        if (k.ctrl_break) {
            post_ctrl_break(s.machine);
        } else if (!post_key(s.machine, k.key)) {
            return;  // the queue is full: the rest later
        }
        ++h.next;
    }
}

void write_dump(HostSession& s) {
    if (s.options.screen_dump.empty()) return;
    ScreenSnapshot snap;
    take_snapshot(s.machine, snap, 0);
    std::string text = dump_screen(snap, s.options.dump_attributes);
    if (s.options.screen_dump == "-") {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    } else {
        std::ofstream(s.options.screen_dump, std::ios::binary) << text;
    }
}

void headless_run(HostSession& s) {
    auto start = std::chrono::steady_clock::now();
    int idle_polls = 0;
    bool quit_posted = false;
    while (!s.interpreter_done) {
        type_keys(s);
        bool typed_all = state(s).next == state(s).keys.size() && s.machine.keyboard.queue.empty();
        idle_polls = typed_all && s.machine.keyboard.waiting.load() ? idle_polls + 1 : 0;
        auto elapsed = std::chrono::steady_clock::now() - start;
        bool over_time = s.options.time_limit_seconds > 0 &&
                         elapsed > std::chrono::duration<double>(s.options.time_limit_seconds);
        if (!quit_posted && (idle_polls >= idle_polls_to_end || over_time)) {
            post_attention(s.machine, attention::quit);
            quit_posted = true;
            start = std::chrono::steady_clock::now();
        } else if (quit_posted && std::chrono::steady_clock::now() - start > halt_grace) {
            // The interpreter does not come back (a blocking read of its own): end here.
            write_dump(s);
            write_screen_png(s);
            std::_Exit(host_ended_status);
        }
        std::this_thread::sleep_for(poll_interval);
    }
}

void headless_close(HostSession& s) {
    write_dump(s);
    write_screen_png(s);
}

} // namespace

const HostOps headless_host = {"headless", headless_open, headless_run, headless_close};

} // namespace basic
