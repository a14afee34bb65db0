// The event trap table: the state transitions of a trap record with the pending count kept in
// step, the reset of all traps, and the dispatch of a pending trap at a statement boundary.
#include <algorithm>

#include "events/events.h"
#include "exec/frames.h"
#include "runtime/memory.h"

namespace basic {
namespace {

constexpr uint16_t event_frame_words = 4;

bool counted(uint8_t status) { return status == trap::counted; }

// Writes a record's new status and moves the pending count by the change in counted records.
// The count never goes below 0.
void set_status(Interp& in, Addr record, uint8_t status) {
    uint8_t old = in.mem[record];
    in.mem[record] = status;
    uint8_t& pending = in.mem[layout::pending_events];
    if (counted(status) && !counted(old)) ++pending;
    if (!counted(status) && counted(old) && pending > 0) --pending;
}

// The first record (in event-number order) that is counted and has a handler line.
Addr takeable_record(Interp& in) {
    for (uint8_t e = 0; e < event::count; ++e) {
        Addr record = trap_record(e);
        if (counted(in.mem[record]) && in.mem.word(static_cast<Addr>(record + 1)) != 0)
            return record;
    }
    return 0;
}

} // namespace

void trap_on(Interp& in, Addr record) {
    set_status(in, record, static_cast<uint8_t>((in.mem[record] & trap::occurred) | trap::on));
}

void trap_off(Interp& in, Addr record) { set_status(in, record, 0); }

void trap_stop(Interp& in, Addr record) {
    set_status(in, record, static_cast<uint8_t>(in.mem[record] | trap::stop));
}

void event_occurred(Interp& in, uint8_t event_number) {
    Addr record = trap_record(event_number);
    uint8_t status = in.mem[record];
    if (status & (trap::on | trap::stop)) set_status(in, record, status | trap::occurred);
}

void rearm_trap(Interp& in, Addr record) {
    set_status(in, record, static_cast<uint8_t>(in.mem[record] & ~trap::stop));
}

void reset_event_traps(Interp& in) {
    std::fill(&in.mem[layout::events_base], &in.mem[layout::events_end], uint8_t{0});
    for (Addr a = layout::dummy_trap_record; a < layout::dummy_trap_record + 3; ++a) in.mem[a] = 0;
}

TextPos dispatch_events(Interp& in, TextPos pos) {
    if (in.mem[layout::pending_events] == 0) [[likely]]
        return pos;
    if (in.in_handler || in.current_line == direct_mode_line) return pos;
    Addr record = takeable_record(in);
    if (record == 0) return pos;
    set_status(in, record, static_cast<uint8_t>(in.mem[record] & ~trap::occurred));
    trap_stop(in, record);  // held while its handler runs
    stack_check(in, event_frame_words);
    push_gosub_frame(in, record, in.current_line, pos);
    return static_cast<TextPos>(in.mem.word(static_cast<Addr>(record + 1)) - 1);
}

} // namespace basic
