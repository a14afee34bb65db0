// The sound driver's and the music language's variables: the note that sounds, the foreground
// wait, the fast-tick divider, and PLAY's octave, length, tempo and articulation.  The note
// queue itself lives in the data area (sound/sound.h).
#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/timer.h"

namespace basic {

namespace articulation {
constexpr uint8_t legato = 1;    // ML: the full length
constexpr uint8_t staccato = 2;  // MS: 3/4 of the length, then a rest
constexpr uint8_t normal = 3;    // MN: 7/8 of the length, then a rest
} // namespace articulation

struct MusicState {
    uint8_t octave = 4;
    uint8_t length = 4;          // the default length: 4 is a quarter note
    uint8_t tempo = 120;         // quarter notes per minute
    uint8_t articulation = articulation::normal;
};

// The note-queue consumer counts the notes down on the fast ticks.  On the real clock it runs
// on a thread of its own, so that the music keeps its time whatever the interpreter does;
// the fast tick handler on the interpreter's side then brings the emulated speaker ports up to
// date, signals the PLAY event and gives the timer back.  On the virtual clock the handler
// runs the consumer itself.  What both sides share is changed only with `mask` held, as the
// machine's code does with interrupts disabled: the note queue, the countdown, the waiting
// flag and the consumer's reports.
struct SoundState {
    mutable std::mutex mask;
    uint16_t countdown = 0;      // fast ticks left of the note that sounds; 0 = silent
    uint8_t waiting = 0;         // 0xFF while a foreground statement waits for the note to end
    bool consuming = false;      // the consumer counts: a note sounds or is awaited
    uint16_t sounding = 0;       // the divisor the consumer sounds, 0 with the speaker off
    bool speaker_stale = false;  // the ports do not show `sounding` yet
    bool note_over = false;      // a note ended since the handler last looked
    bool queue_done = false;     // the queue ran out: the timer goes back to its own handler
    uint64_t next_consumer_tick = 0;  // deadline of the consumer's next fast tick

    uint8_t background = 0;      // 0 music foreground (MF), 0xFF background (MB)
    uint8_t divider = 0;         // fast ticks modulo 32
    bool fast_tick_active = false;  // the fast tick handler owns the timer interrupt
    InterruptHandler previous_tick; // the timer handler the fast tick chains to
    MusicState music;

    std::condition_variable_any consumer_wake;
    std::jthread consumer;       // real clock only; started with the first note
};

} // namespace basic
