// The note queue and the sound driver: queuing with the foreground and background rules, the
// fast tick handler that plays the queue, and stopping all sound.
#include "events/events.h"
#include "platform/machine.h"
#include "platform/service.h"
#include "sound/sound.h"

namespace basic {
namespace {

constexpr uint16_t port_pic = 0x20, port_pit_channel0 = 0x40, port_pit_channel2 = 0x42;
constexpr uint16_t port_pit_control = 0x43, port_system = 0x61;
constexpr uint8_t end_of_interrupt = 0x20;
constexpr uint8_t channel0_square_wave = 0x36, channel2_square_wave = 0xB6;
constexpr uint8_t speaker_bits = 0x03;  // gate channel 2, speaker data
constexpr uint8_t fast_ticks_per_tick = 32;

// Header fields of the ring queue, as word offsets from its start.
constexpr uint16_t field_capacity = 0, field_count = 2, field_read = 4, field_write = 6,
                   field_end = 8, field_start = 10;

Addr header(uint16_t field) { return static_cast<Addr>(layout::note_queue + field); }

void empty_queue(Interp& in) {
    in.mem.set_word(header(field_capacity), layout::note_queue_capacity);
    in.mem.set_word(header(field_count), 0);
    in.mem.set_word(header(field_read), layout::note_queue_buffer);
    in.mem.set_word(header(field_write), layout::note_queue_buffer);
    in.mem.set_word(header(field_end), layout::note_queue_end);
    in.mem.set_word(header(field_start), layout::note_queue_buffer);
}

// One byte in at the write position, or out at the read position, wrapping at the end.
void put_byte(Interp& in, uint8_t b) {
    Addr w = in.mem.word(header(field_write));
    in.mem[w] = b;
    if (++w >= in.mem.word(header(field_end))) w = in.mem.word(header(field_start));
    in.mem.set_word(header(field_write), w);
}

uint8_t take_byte(Interp& in) {
    Addr r = in.mem.word(header(field_read));
    uint8_t b = in.mem[r];
    if (++r >= in.mem.word(header(field_end))) r = in.mem.word(header(field_start));
    in.mem.set_word(header(field_read), r);
    return b;
}

struct Note {
    uint16_t duration = 0;
    uint16_t divisor = 0;
};

void append_note(Interp& in, Note n) {
    put_byte(in, static_cast<uint8_t>(n.duration >> 8));
    put_byte(in, static_cast<uint8_t>(n.duration));
    put_byte(in, static_cast<uint8_t>(n.divisor >> 8));
    put_byte(in, static_cast<uint8_t>(n.divisor));
    in.mem.set_word(header(field_count), static_cast<uint16_t>(note_queue_count(in) + 4));
}

Note take_note(Interp& in) {
    Note n;
    n.duration = static_cast<uint16_t>(take_byte(in) << 8);
    n.duration = static_cast<uint16_t>(n.duration | take_byte(in));
    n.divisor = static_cast<uint16_t>(take_byte(in) << 8);
    n.divisor = static_cast<uint16_t>(n.divisor | take_byte(in));
    in.mem.set_word(header(field_count), static_cast<uint16_t>(note_queue_count(in) - 4));
    return n;
}

void program_channel(Machine& m, uint8_t control, uint16_t port, uint16_t divisor) {
    port_write(m, port_pit_control, control);
    port_write(m, port, static_cast<uint8_t>(divisor));
    port_write(m, port, static_cast<uint8_t>(divisor >> 8));
}

void set_speaker(Machine& m, bool on) {
    uint8_t v = port_read(m, port_system);
    uint8_t next = on ? static_cast<uint8_t>(v | speaker_bits)
                      : static_cast<uint8_t>(v & ~speaker_bits);
    if (next != v) port_write(m, port_system, next);
}

// The timer interrupt goes back to the operating system's handler at its own rate.
void give_back_timer(Interp& in) {
    in.sound.fast_tick_active = false;
    program_channel(in.machine, channel0_square_wave, port_pit_channel0, normal_tick_divisor);
}

// The next note from the queue sounds: its divisor on channel 2, its countdown set.
void sound_next_note(Interp& in) {
    Note n = take_note(in);
    port_write(in.machine, port_pit_channel2, static_cast<uint8_t>(n.divisor));
    port_write(in.machine, port_pit_channel2, static_cast<uint8_t>(n.divisor >> 8));
    in.sound.countdown = n.duration;
    in.sound.waiting = 0;
}

// The note that sounded is over.  A foreground statement waiting to queue the next keeps the
// speaker and the fast tick running, so that its note follows without a gap.
void note_ended(Interp& in) {
    SoundState& s = in.sound;
    if (note_queue_count(in) != 0) {
        sound_next_note(in);
    } else if (!s.waiting) {
        set_speaker(in.machine, false);
        give_back_timer(in);
    }
    if (s.background) play_notes_left(in, notes_waiting(in));
}

// The fast tick: the note's countdown, and on every 32nd tick the operating system's tick so
// that the time of day keeps running.  A note of no duration ends at the next tick.
void fast_tick(Interp& in, Machine& m) {
    SoundState& s = in.sound;
    if (s.countdown == 0 || --s.countdown == 0) note_ended(in);
    s.divider = static_cast<uint8_t>((s.divider + fast_ticks_per_tick - 1) % fast_ticks_per_tick);
    if (s.divider == 0) {
        if (s.previous_tick) s.previous_tick(m);
    } else {
        port_write(m, port_pic, end_of_interrupt);
    }
}

// The fast tick takes the timer interrupt and channel 0 runs at its rate; unless a
// foreground statement kept the speaker on, channel 2 becomes a square wave on the speaker.
void start_playing(Interp& in) {
    SoundState& s = in.sound;
    Machine& m = in.machine;
    if (!s.fast_tick_active) {
        s.fast_tick_active = true;
        program_channel(m, channel0_square_wave, port_pit_channel0, fast_tick_divisor);
    }
    if (!s.waiting) {
        port_write(m, port_pit_control, channel2_square_wave);
        set_speaker(m, true);
    }
    sound_next_note(in);
}

// One turn of a waiting loop: the interrupt handlers run (the fast tick among them).  False
// once Ctrl-Break is pending; the run loop then acts on it.
bool wait_turn(Interp& in) {
    idle_wait(in.machine);
    return !in.break_flag.load();
}

} // namespace

uint16_t note_queue_count(const Interp& in) { return in.mem.word(header(field_count)); }

unsigned notes_waiting(const Interp& in) {
    unsigned notes = note_queue_count(in) / 4u;
    if (in.sound.music.articulation != articulation::legato) notes /= 2;
    return notes;
}

bool queue_note(Interp& in, uint16_t divisor, uint16_t duration) {
    SoundState& s = in.sound;
    if (!s.background) {
        while (note_queue_count(in) != 0)
            if (!wait_turn(in)) return false;
        while (s.countdown != 0) {
            s.waiting = 0xFF;
            if (!wait_turn(in)) return false;
        }
    }
    if (divisor == 0) divisor = rest_divisor;
    while (note_queue_count(in) >= layout::note_queue_capacity)
        if (!wait_turn(in)) return false;
    append_note(in, {duration, divisor});
    if (s.background && s.countdown != 0) return true;
    start_playing(in);
    return true;
}

void stop_all_sound(Interp& in) {
    SoundState& s = in.sound;
    s.countdown = 0;
    s.waiting = 0;
    empty_queue(in);
    set_speaker(in.machine, false);
    if (s.fast_tick_active) give_back_timer(in);
}

void reset_sound(Interp& in) {
    stop_all_sound(in);
    in.sound.background = 0;
    in.sound.music = MusicState{};
}

void install_sound(Interp& in) {
    Machine& m = in.machine;
    in.sound.previous_tick = m.timer.timer_interrupt;
    m.timer.timer_interrupt = [&in](Machine& machine) {
        if (in.sound.fast_tick_active) {
            fast_tick(in, machine);
        } else if (in.sound.previous_tick) {
            in.sound.previous_tick(machine);
        }
    };
    in.screen.links.beep = sound_beep;
    in.screen.links.stop_sound = stop_all_sound;
    empty_queue(in);
}

} // namespace basic
