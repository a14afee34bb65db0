// The sound driver's and the music language's variables: the note that sounds, the foreground
// wait, the fast-tick divider, and PLAY's octave, length, tempo and articulation.  The note
// queue itself lives in the data area (sound/sound.h).
#pragma once
#include <cstdint>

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

struct SoundState {
    uint16_t countdown = 0;      // fast ticks left of the note that sounds; 0 = silent
    uint8_t waiting = 0;         // 0xFF while a foreground statement waits for the note to end
    uint8_t background = 0;      // 0 music foreground (MF), 0xFF background (MB)
    uint8_t divider = 0;         // fast ticks modulo 32
    bool fast_tick_active = false;  // the fast tick handler owns the timer interrupt
    InterruptHandler previous_tick; // the timer handler the fast tick chains to
    MusicState music;
};

} // namespace basic
