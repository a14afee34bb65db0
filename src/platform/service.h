// The attention model: host threads post bits to the machine's attention word; the
// interpreter thread tests it once per statement and calls service(), which runs the
// emulated interrupt handlers (keyboard, Ctrl-Break, timer ticks) and publishes the screen.
// Waiting loops call idle_wait(), then test their own break flag.
#pragma once
#include <cstdint>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/machine.h"

namespace basic {

// Thrown on the interpreter thread when the host goes away (window closed, input of a
// headless run used up, hang-up).  It unwinds the interpreter to the host's thread start.
struct MachineHalt {};

// Any thread: sets attention bits and wakes the interpreter thread if it sleeps.
void post_attention(Machine& machine, uint32_t bits);

void service(Machine& machine);

// Interpreter thread, once per statement.
inline void poll_attention(Machine& machine) {
    if (machine.attention.load(std::memory_order_relaxed) != 0) service(machine);
}

// Sleeps until something needs attention or the next timer deadline, then services.  On the
// virtual clock the clock jumps to that deadline instead.
void idle_wait(Machine& machine);

// Copies the shown page and display state for the hosts (also done by service() at frame
// deadlines).  Host side: copies the latest snapshot if it is newer than `seen`.
void publish_screen(Machine& machine);
bool take_snapshot(Machine& machine, ScreenSnapshot& out, uint64_t seen);
ScreenSnapshot make_snapshot(Machine& machine);

// Posts the timer bit whenever a timer or frame deadline of the real clock passes, so that
// ticks run while the program computes.  Lives as long as the interpreter runs.
class ClockTicker {
public:
    explicit ClockTicker(Machine& machine);
    ~ClockTicker();
    ClockTicker(const ClockTicker&) = delete;
    ClockTicker& operator=(const ClockTicker&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::jthread thread_;  // last: started once the members it waits on exist
};

} // namespace basic
