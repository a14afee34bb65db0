// The clock, the interval timer's channels and the BIOS tick.
#include "platform/timer.h"

#include "platform/bios_data.h"
#include "platform/machine.h"

namespace basic {

namespace {

constexpr uint16_t pit_control_port = 0x43;

// Ports 0x40-0x42 give channels 0-2. Port 0x43 would index past the array, so callers must deal
// with it first.
PitChannel& channel_of(Machine& m, uint16_t port) { return m.timer.pit[port & 3]; }

// The count a channel shows now: it runs down from its reload value once per clock.
uint16_t current_count(const Machine& m, const PitChannel& ch) {
    uint32_t period = channel_period(ch);
    uint64_t elapsed = clock_now(m) - ch.loaded_at;
    // With period 1000 and 2300 clocks elapsed it shows 700. A full period of 65536 becomes 0 in
    // 16 bits, just as it is written.
    return static_cast<uint16_t>(period - elapsed % period);
}

// A newly loaded divisor takes effect at once: channel 0 restarts its period, channel 2 its
// tone.
void reload_done(Machine& m, int index) {
    PitChannel& ch = m.timer.pit[index];
    ch.loaded_at = clock_now(m);
    if (index == 0) m.timer.next_tick = ch.loaded_at + channel_period(ch);
    if (index == 2) speaker_gate_changed(m);
}

// Bits 7-6 pick the channel, 5-4 the access and 3-1 the mode: 0xB6 is channel 2, low then high
// byte, mode 3.
void write_control(Machine& m, uint8_t value) {
    int index = value >> 6;
    if (index == 3) return;  // read-back command: not on this timer
    PitChannel& ch = m.timer.pit[index];
    uint8_t access = (value >> 4) & 3;
    // Access 0 freezes the count for reading and leaves the channel's access and mode as they
    // were.
    if (access == 0) {
        ch.latch = current_count(m, ch);
        ch.latched = true;
        ch.read_high_next = false;
        return;
    }
    ch.access = access;
    ch.mode = (value >> 1) & 7;
    if (ch.mode > 5) ch.mode -= 4;  // modes 6 and 7 are 2 and 3
    ch.write_high_next = false;
    ch.read_high_next = false;
    if (index == 2) speaker_gate_changed(m);
}

// With access 3 the low byte only waits in pending_low, and the old divisor runs on until the high
// byte comes: 0xC7 then 0xDB loads 0xDBC7, or 56263. Single-byte access keeps the other half and
// reloads at once.
void write_count(Machine& m, uint16_t port, uint8_t value) {
    int index = port & 3;
    PitChannel& ch = channel_of(m, port);
    if (ch.access == 1) {
        ch.reload = static_cast<uint16_t>((ch.reload & 0xFF00) | value);
    } else if (ch.access == 2) {
        ch.reload = static_cast<uint16_t>((ch.reload & 0x00FF) | (value << 8));
    } else if (!ch.write_high_next) {
        ch.pending_low = value;
        ch.write_high_next = true;
        return;
    } else {
        ch.reload = static_cast<uint16_t>(ch.pending_low | (value << 8));
        ch.write_high_next = false;
    }
    reload_done(m, index);
}

uint8_t read_count(Machine& m, uint16_t port) {
    PitChannel& ch = channel_of(m, port);
    uint16_t count = ch.latched ? ch.latch : current_count(m, ch);
    bool high = ch.access == 2 || (ch.access == 3 && ch.read_high_next);
    if (ch.access == 3) ch.read_high_next = !ch.read_high_next;
    // The flip-flop has already turned here, so a two-byte read drops the latch only after its
    // high byte; single-byte access drops it after one read.
    if (ch.latched && (ch.access != 3 || !ch.read_high_next)) ch.latched = false;
    return static_cast<uint8_t>(high ? count >> 8 : count);
}

} // namespace

uint64_t clock_now(const Machine& m) {
    if (m.timer.virtual_clock) return m.timer.virtual_now;
    // Whole units and remainder are scaled apart, which keeps the products small without losing
    // precision: 1,000,000 ns is 8 units, or 1024 clocks.
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                  std::chrono::steady_clock::now() - m.timer.origin)
                  .count();
    // 1,024,000 clocks per 10^9 ns = 128 clocks per 125,000 ns.
    return static_cast<uint64_t>(ns) / 125000 * 128 + static_cast<uint64_t>(ns) % 125000 * 128 / 125000;
}

void advance_virtual_clock(Machine& m, uint64_t clocks) {
    if (m.timer.virtual_clock) m.timer.virtual_now += clocks;
}

// The result is at least 1, so callers can divide by it.
uint32_t channel_period(const PitChannel& ch) { return ch.reload == 0 ? 0x10000u : ch.reload; }

uint32_t speaker_tone_hz(const Machine& m) {
    const PitChannel& ch = m.timer.pit[2];
    if ((m.system_control & 3) != 3 || ch.mode != 3) return 0;
    return timer_hz / channel_period(ch);
}

// Must run after a change to the gate bits or to channel 2's mode or divisor, since audio hosts
// see only the stored tone.
void speaker_gate_changed(Machine& m) {
    m.timer.tone_hz.store(speaker_tone_hz(m), std::memory_order_relaxed);
}

void bios_timer_interrupt(Machine& m) {
    uint32_t ticks = mem_read_word(m, bda::tick_count) |
                     (static_cast<uint32_t>(mem_read_word(m, bda::tick_count + 2)) << 16);
    // The count runs from 0 to ticks_per_day - 1; a larger value poked into memory also wraps at
    // the next tick.
    if (++ticks >= ticks_per_day) {
        ticks = 0;
        mem_write(m, bda::midnight, 1);
    }
    mem_write_word(m, bda::tick_count, static_cast<uint16_t>(ticks));
    mem_write_word(m, bda::tick_count + 2, static_cast<uint16_t>(ticks >> 16));
    // Called after the new count is stored, so the handler reads the current tick.
    if (m.timer.user_tick) m.timer.user_tick(m);
}

void run_due_ticks(Machine& m) {
    uint64_t now = clock_now(m);
    uint32_t period = channel_period(m.timer.pit[0]);
    uint32_t runs = 0;
    while (now >= m.timer.next_tick && runs < max_catch_up_ticks) {
        // Moved on before the handler runs, so that a handler reloading channel 0 keeps its own
        // new deadline. Adding to the old deadline, not to now, stops late calls from slowing the
        // tick rate. Masked ticks use up their period and are not made up later.
        m.timer.next_tick += period;
        ++runs;
        if ((m.pic_mask & 1) == 0 && m.timer.timer_interrupt) m.timer.timer_interrupt(m);
    }
    // After a pause too long to catch up with, the ticks start again from now.
    if (now >= m.timer.next_tick) m.timer.next_tick = now + period;
}

uint8_t pit_read(Machine& m, uint16_t port) {
    if (port == pit_control_port) return 0xFF;
    return read_count(m, port);
}

void pit_write(Machine& m, uint16_t port, uint8_t value) {
    if (port == pit_control_port) {
        write_control(m, value);
    } else {
        write_count(m, port, value);
    }
}

void set_ticks_from_time_of_day(Machine& m, uint32_t seconds) {
    // The product needs 64 bits, as a day's seconds times timer_hz exceeds 32. For 7200 seconds
    // the count is 131041: low word 65505, high word 1.
    uint32_t ticks = static_cast<uint32_t>(static_cast<uint64_t>(seconds) * timer_hz /
                                           normal_tick_divisor);
    mem_write_word(m, bda::tick_count, static_cast<uint16_t>(ticks));
    mem_write_word(m, bda::tick_count + 2, static_cast<uint16_t>(ticks >> 16));
}

} // namespace basic
