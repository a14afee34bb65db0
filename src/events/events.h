// Event trapping: the trap table and the pending count in the data area, the trap states and
// their transitions, the dispatch of a pending trap at a statement boundary, the statements
// that set and switch traps, and the sources that make events occur.
#pragma once
#include <cstdint>

#include "runtime/interp.h"

namespace basic {

// Event numbers: the index of each trap record in the table.
namespace event {
constexpr uint8_t com1 = 0;     // COM(1), COM(2): 0, 1 (a character received)
constexpr uint8_t pen = 2;      // the light-pen switch pressed
constexpr uint8_t key1 = 3;     // KEY(n): key1 + n - 1, n = 1..31
constexpr uint8_t strig0 = 34;  // STRIG(0), (2), (4), (6): 34..37
constexpr uint8_t play = 38;    // the music queue fell below the threshold
constexpr uint8_t timer = 39;   // the interval has passed
constexpr uint8_t count = 40;
} // namespace event

// Status bits of a trap record.  A trap is counted in the pending count when its status is
// exactly on + occurred.
namespace trap {
constexpr uint8_t on = 0x01;        // trapping enabled
constexpr uint8_t stop = 0x02;      // held: occurrences are remembered, not dispatched
constexpr uint8_t occurred = 0x04;  // happened and not yet dispatched
constexpr uint8_t counted = on | occurred;
} // namespace trap

namespace layout {
constexpr uint16_t pending_events = events_base;        // byte: counted traps
constexpr uint16_t timer_active = events_base + 1;      // byte: 0 = the countdown stands
constexpr uint16_t play_threshold = events_base + 2;    // byte: the n of ON PLAY(n)
constexpr uint16_t timer_interval = events_base + 4;    // 32-bit tick count
constexpr uint16_t timer_countdown = events_base + 8;   // 32-bit tick count
// 40 records of 3 bytes: the status byte and the handler line's address (0 = none).
constexpr uint16_t trap_table = events_base + 0x10;
constexpr uint16_t trap_record_size = 3;
constexpr uint16_t events_end = trap_table + trap_record_size * event::count;
static_assert(events_end <= events_base + 0x100);
} // namespace layout

constexpr Addr trap_record(uint8_t event_number) {
    return static_cast<Addr>(layout::trap_table + layout::trap_record_size * event_number);
}

inline uint8_t trap_status(const Interp& in, uint8_t event_number) {
    return in.mem[trap_record(event_number)];
}

// ---- State operations (ext_trap_table.cpp) --------------------------------------------------

// Each keeps the pending count equal to the number of records whose status is on + occurred.
void trap_on(Interp& in, Addr record);
void trap_off(Interp& in, Addr record);
void trap_stop(Interp& in, Addr record);
// Sets occurred; ignored unless the trap is on or held.  What every event source calls.
void event_occurred(Interp& in, uint8_t event_number);
// Clears the hold after the trap's handler returned.
void rearm_trap(Interp& in, Addr record);
// The run-state reset: every trap off with no handler, nothing pending, the timer stopped.
void reset_event_traps(Interp& in);

// Before a statement: when a trap is pending, a program runs and no error handler is active,
// pushes an event GOSUB frame returning to `pos` and returns the position before the handler
// line; otherwise returns `pos`.
TextPos dispatch_events(Interp& in, TextPos pos);

// ---- Event sources (ext_event_sources.cpp) --------------------------------------------------

// The background music routine reports how many notes are left in the queue after a note.
void play_notes_left(Interp& in, unsigned notes);
// One tick of the user timer: the ON TIMER countdown.
void count_timer_tick(Interp& in);
// ON TIMER(n): both the interval and the countdown become `ticks`.
void set_timer_interval(Interp& in, uint32_t ticks);
// TIMER ON and STOP restart the countdown from the full interval; TIMER OFF stops it.
void run_timer_countdown(Interp& in, bool run);
// Attaches the keyboard filter's trap keys, KEY(n) ON|OFF|STOP and the timer tick.
void install_event_handlers(Interp& in);

// ---- Statements (ext_trap_statements.cpp) ---------------------------------------------------

// The extension's ON: the event forms, else ON ERROR and ON n GOTO/GOSUB as the core has them.
TextPos stmt_on_events(Interp& in, TextPos pos);
// The extension's RETURN: re-arms the trap named by the GOSUB frame, then returns.
TextPos stmt_return_events(Interp& in, TextPos pos);
// KEY(n) ON|OFF|STOP, with `pos` on the "(".
TextPos stmt_key_trap(Interp& in, TextPos pos);
TextPos stmt_timer(Interp& in, TextPos pos);  // TIMER ON|OFF|STOP
TextPos stmt_com(Interp& in, TextPos pos);    // COM(n) ON|OFF|STOP
TextPos stmt_pen(Interp& in, TextPos pos);    // PEN ON|OFF|STOP
TextPos stmt_strig(Interp& in, TextPos pos);  // STRIG(n) ON|OFF|STOP
TextPos stmt_play(Interp& in, TextPos pos);   // PLAY ON|OFF|STOP (from the PLAY statement)

} // namespace basic
