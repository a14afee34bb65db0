// Sound: the note queue in the data area and the driver that plays it on the fast timer tick,
// SOUND, BEEP, PLAY and PLAY(n).  All of it belongs to the extension half.
//
// The driver is the machine's own: while anything sounds it points the timer interrupt at the
// fast tick handler and runs channel 0 thirty-two times faster, writes each note's divisor to
// channel 2 and gates the speaker through port 0x61.  Hosts hear it by following the
// speaker's tone (Machine::timer.tone_hz).
#pragma once
#include <cstdint>

#include "runtime/interp.h"
#include "runtime/layout.h"

namespace basic {

namespace layout {
// The note queue: a 12-byte ring queue header (capacity, count, read position, write
// position, buffer end, buffer start; words) and 128 bytes of notes, right after the
// interpreter state.  A note is 4 bytes: duration high, duration low, divisor high, low.
constexpr uint16_t note_queue = state_size;
constexpr uint16_t note_queue_capacity = 128;
constexpr uint16_t note_queue_buffer = note_queue + 12;
constexpr uint16_t note_queue_end = note_queue_buffer + note_queue_capacity;
} // namespace layout

constexpr uint32_t fast_tick_divisor = 1758;  // 32 fast ticks per clock tick
constexpr uint16_t rest_divisor = 2;          // far above hearing: a rest
constexpr uint16_t lowest_sound_hz = 37;

// ---- The note queue and its driver (ext_note_queue.cpp) ----------------------------------

// Queues a note of `divisor` (0: a rest) for `duration` fast ticks, waiting as the music
// mode says.  False when Ctrl-Break ended a wait (nothing was queued).
bool queue_note(Interp& in, uint16_t divisor, uint16_t duration);
// Empties the queue and silences the speaker; the timer gets its own handler and rate back.
void stop_all_sound(Interp& in);
// Notes waiting in the queue: entries / 4, halved again when every note is two entries.
unsigned notes_waiting(const Interp& in);
// Bytes held in the note queue.
uint16_t note_queue_count(const Interp& in);
// The run-state reset: sound stopped, music defaults.
void reset_sound(Interp& in);
// Takes over the timer interrupt (the fast tick runs only while sound plays), the screen's
// beep and Ctrl-Break links.
void install_sound(Interp& in);

// ---- Statements and the function (ext_sound_statements.cpp, ext_play.cpp) -----------------

TextPos stmt_sound(Interp& in, TextPos pos);
TextPos stmt_beep(Interp& in, TextPos pos);
// PLAY string$; PLAY ON|OFF|STOP goes to the event traps.
TextPos stmt_play_music(Interp& in, TextPos pos);
// PLAY(n) in an expression, with `pos` on the "(" after its token; returns the position
// after the ")".
TextPos fn_play(Interp& in, TextPos pos);
// The beep of BEL and BEEP: 800 Hz for 128 fast ticks.
void sound_beep(Interp& in);

} // namespace basic
