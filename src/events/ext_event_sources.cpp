// Where events come from: trap keys seen by the keyboard filter, the ON TIMER countdown in the
// user timer tick, and the background music's notes-left report.  They run at interrupt level
// and only mark traps occurred; the dispatch happens at the next statement boundary.
#include "events/events.h"

#include "console/screen.h"
#include "platform/machine.h"

namespace basic {
namespace {

uint32_t read_long(const Interp& in, Addr a) {
    return in.mem.word(a) | (static_cast<uint32_t>(in.mem.word(static_cast<Addr>(a + 2))) << 16);
}

void write_long(Interp& in, Addr a, uint32_t v) {
    in.mem.set_word(a, static_cast<uint16_t>(v));
    in.mem.set_word(static_cast<Addr>(a + 2), static_cast<uint16_t>(v >> 16));
}

// The keyboard filter found trap key `key` while a program runs.  A trap that is on or held
// takes the key (it never reaches the key buffer); a switched-off trap leaves it alone.
bool take_trap_key(Interp& in, uint8_t key) {
    uint8_t e = static_cast<uint8_t>(event::key1 + key - 1);
    if (!(trap_status(in, e) & (trap::on | trap::stop))) return false;
    event_occurred(in, e);
    return true;
}

// The pen pressed (`device` 0) or trigger k held (`device` 1 + k): a trap that is on takes
// the press; the pen's only when it has a handler line.
bool take_device_press(Interp& in, uint8_t device) {
    uint8_t e = device == 0 ? event::pen : static_cast<uint8_t>(event::strig0 + device - 1);
    if (!(trap_status(in, e) & trap::on)) return false;
    event_occurred(in, e);
    return device != 0 || in.mem.word(static_cast<Addr>(trap_record(e) + 1)) != 0;
}

} // namespace

void count_timer_tick(Interp& in) {
    if (in.mem[layout::timer_active] == 0) return;
    uint32_t left = read_long(in, layout::timer_countdown);
    if (left > 0) --left;
    if (left == 0) {
        left = read_long(in, layout::timer_interval);
        event_occurred(in, event::timer);
    }
    write_long(in, layout::timer_countdown, left);
}

void set_timer_interval(Interp& in, uint32_t ticks) {
    write_long(in, layout::timer_interval, ticks);
    write_long(in, layout::timer_countdown, ticks);
}

void run_timer_countdown(Interp& in, bool run) {
    in.mem[layout::timer_active] = run ? 1 : 0;
    if (run) write_long(in, layout::timer_countdown, read_long(in, layout::timer_interval));
}

void play_notes_left(Interp& in, unsigned notes) {
    if (notes < in.mem[layout::play_threshold]) event_occurred(in, event::play);
}

void install_event_handlers(Interp& in) {
    in.screen.links.key_trap = take_trap_key;
    in.screen.links.key_trap_statement = stmt_key_trap;
    in.screen.links.device_trap = take_device_press;
    Machine& m = in.machine;
    InterruptHandler previous = m.timer.user_tick;
    m.timer.user_tick = [&in, previous](Machine& machine) {
        count_timer_tick(in);
        poll_pen_and_triggers(in);
        if (previous) previous(machine);
    };
}

} // namespace basic
