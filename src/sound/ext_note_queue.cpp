// The note queue and the sound driver: queuing with the foreground and background rules, the
// consumer that counts the notes down on fast ticks (a thread of its own on the real clock),
// the fast tick handler on the timer interrupt, and stopping all sound.
#include <chrono>
#include <utility>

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

uint16_t count_of(const Interp& in) { return in.mem.word(header(field_count)); }

struct Note {
    uint16_t duration = 0;
    uint16_t divisor = 0;
};

// The queue's own operations expect the mask held.
void append_note(Interp& in, Note n) {
    put_byte(in, static_cast<uint8_t>(n.duration >> 8));
    put_byte(in, static_cast<uint8_t>(n.duration));
    put_byte(in, static_cast<uint8_t>(n.divisor >> 8));
    put_byte(in, static_cast<uint8_t>(n.divisor));
    in.mem.set_word(header(field_count), static_cast<uint16_t>(count_of(in) + 4));
}

Note take_note(Interp& in) {
    Note n;
    n.duration = static_cast<uint16_t>(take_byte(in) << 8);
    n.duration = static_cast<uint16_t>(n.duration | take_byte(in));
    n.divisor = static_cast<uint16_t>(take_byte(in) << 8);
    n.divisor = static_cast<uint16_t>(n.divisor | take_byte(in));
    in.mem.set_word(header(field_count), static_cast<uint16_t>(count_of(in) - 4));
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

void write_tone_divisor(Machine& m, uint16_t divisor) {
    port_write(m, port_pit_channel2, static_cast<uint8_t>(divisor));
    port_write(m, port_pit_channel2, static_cast<uint8_t>(divisor >> 8));
}

unsigned notes_waiting_locked(const Interp& in) {
    unsigned notes = count_of(in) / 4u;
    if (in.sound.music.articulation != articulation::legato) notes /= 2;
    return notes;
}

// The consumer's fast tick, with the mask held: the countdown, and when the note is over the
// next one from the queue.  A foreground statement waiting to queue the next note keeps the
// speaker on, so that its note follows without a gap; otherwise an empty queue ends the
// music.  A note of no duration ends at the next tick.  True when the interpreter's side has
// something to catch up with.
bool consume_fast_tick(Interp& in) {
    SoundState& s = in.sound;
    if (!s.consuming) return false;
    if (s.countdown != 0 && --s.countdown != 0) return false;
    s.note_over = true;
    if (count_of(in) != 0) {
        Note n = take_note(in);
        s.sounding = n.divisor;
        s.countdown = n.duration;
        s.waiting = 0;
        s.speaker_stale = true;
    } else if (!s.waiting) {
        s.sounding = 0;
        s.speaker_stale = true;
        s.consuming = false;
        s.queue_done = true;
    }
    return true;
}

// The interpreter's side, with the mask held: the speaker ports show what the consumer sounds.
void update_speaker_ports(Interp& in) {
    SoundState& s = in.sound;
    if (!s.speaker_stale) return;
    s.speaker_stale = false;
    if (s.sounding == 0) {
        set_speaker(in.machine, false);
    } else {
        write_tone_divisor(in.machine, s.sounding);
    }
}

// The fast tick handler: the consumer's tick on the virtual clock, the ports, the PLAY event
// and the end of the music; on every 32nd tick the operating system's tick, so that the time
// of day keeps running.
void fast_tick(Interp& in, Machine& m) {
    SoundState& s = in.sound;
    {
        std::lock_guard<std::mutex> masked(s.mask);
        if (m.timer.virtual_clock) consume_fast_tick(in);
        update_speaker_ports(in);
        bool over = std::exchange(s.note_over, false);
        if (std::exchange(s.queue_done, false)) give_back_timer(in);
        if (over && s.background) play_notes_left(in, notes_waiting_locked(in));
    }
    s.divider = static_cast<uint8_t>((s.divider + fast_ticks_per_tick - 1) % fast_ticks_per_tick);
    if (s.divider == 0) {
        if (s.previous_tick) s.previous_tick(m);
    } else {
        port_write(m, port_pic, end_of_interrupt);
    }
}

// When a machine clock count comes on the host's steady clock.
std::chrono::steady_clock::time_point time_of(const Machine& m, uint64_t clocks) {
    return m.timer.origin + std::chrono::nanoseconds(clocks * 125000 / 128);
}

// The consumer on the real clock: fast ticks on absolute deadlines while music plays.  A tick
// that changed something wakes the interpreter, whose fast tick handler catches up.
void run_consumer(std::stop_token stop, Interp& in) {
    SoundState& s = in.sound;
    Machine& m = in.machine;
    std::unique_lock<std::mutex> masked(s.mask);
    while (!stop.stop_requested()) {
        if (!s.consuming) {
            s.consumer_wake.wait(masked, stop, [&] { return s.consuming; });
            continue;
        }
        uint64_t now = clock_now(m);
        if (now < s.next_consumer_tick) {
            auto deadline = time_of(m, s.next_consumer_tick);
            masked.unlock();
            std::this_thread::sleep_until(deadline);
            masked.lock();
            continue;
        }
        bool changed = false;
        for (uint32_t n = 0; n < max_catch_up_ticks && s.consuming && now >= s.next_consumer_tick; ++n) {
            s.next_consumer_tick += fast_tick_divisor;
            changed |= consume_fast_tick(in);
        }
        if (now >= s.next_consumer_tick) s.next_consumer_tick = now + fast_tick_divisor;
        if (!changed) continue;
        if (s.speaker_stale) m.timer.tone_hz.store(s.sounding ? timer_hz / s.sounding : 0);
        masked.unlock();
        post_attention(m, attention::timer);
        masked.lock();
    }
}

// With the mask held.  The fast tick takes the timer interrupt and channel 0 runs at its rate;
// unless a foreground statement kept the speaker on, channel 2 becomes a square wave on the
// speaker.  The next note sounds and the consumer counts it down.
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
    Note n = take_note(in);
    write_tone_divisor(m, n.divisor);
    s.sounding = n.divisor;
    s.countdown = n.duration;
    s.waiting = 0;
    s.speaker_stale = false;
    s.queue_done = false;
    if (!s.consuming) {
        s.consuming = true;
        s.next_consumer_tick = clock_now(m) + fast_tick_divisor;
    }
    if (m.timer.virtual_clock) return;
    if (!s.consumer.joinable())
        s.consumer = std::jthread([&in](std::stop_token stop) { run_consumer(stop, in); });
    s.consumer_wake.notify_one();
}

// One turn of a waiting loop: the interrupt handlers run (the fast tick among them).  False
// once Ctrl-Break is pending; the run loop then acts on it.
bool wait_turn(Interp& in) {
    idle_wait(in.machine);
    return !in.break_flag.load();
}

// Waits, in foreground mode, until the queue is empty and the note that sounds is over.
bool wait_for_foreground_turn(Interp& in) {
    SoundState& s = in.sound;
    while (note_queue_count(in) != 0)
        if (!wait_turn(in)) return false;
    for (;;) {
        {
            std::lock_guard<std::mutex> masked(s.mask);
            if (s.countdown == 0) return true;
            s.waiting = 0xFF;
        }
        if (!wait_turn(in)) return false;
    }
}

} // namespace

uint16_t note_queue_count(const Interp& in) {
    std::lock_guard<std::mutex> masked(in.sound.mask);
    return count_of(in);
}

unsigned notes_waiting(const Interp& in) {
    std::lock_guard<std::mutex> masked(in.sound.mask);
    return notes_waiting_locked(in);
}

bool queue_note(Interp& in, uint16_t divisor, uint16_t duration) {
    SoundState& s = in.sound;
    if (!s.background && !wait_for_foreground_turn(in)) return false;
    if (divisor == 0) divisor = rest_divisor;
    while (note_queue_count(in) >= layout::note_queue_capacity)
        if (!wait_turn(in)) return false;
    std::lock_guard<std::mutex> masked(s.mask);
    append_note(in, {duration, divisor});
    if (s.background && s.countdown != 0) return true;
    start_playing(in);
    return true;
}

void stop_all_sound(Interp& in) {
    SoundState& s = in.sound;
    std::lock_guard<std::mutex> masked(s.mask);
    s.countdown = 0;
    s.waiting = 0;
    s.consuming = false;
    s.sounding = 0;
    s.speaker_stale = false;
    s.note_over = false;
    s.queue_done = false;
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
