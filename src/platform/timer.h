// The machine's clock, the programmable interval timer (channels 0 and 2), the speaker gate and
// the timer interrupt.  Time is counted in clocks of the timer's 1,024,000 Hz input.
#pragma once
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

namespace basic {

struct Machine;

constexpr uint32_t timer_hz = 1024000;
constexpr uint16_t normal_tick_divisor = 56263;  // the operating system's 18.2 Hz tick
constexpr uint32_t ticks_per_day =
    static_cast<uint32_t>(86400ull * timer_hz / normal_tick_divisor);
// A long pause runs the timer interrupt at most this often at once; the rest is dropped.
constexpr uint32_t max_catch_up_ticks = 64;

// One handler of an emulated interrupt.  The interpreter replaces a slot and chains to the
// previous handler itself, as it would through the vector table.
using InterruptHandler = std::function<void(Machine&)>;

struct PitChannel {
    uint16_t reload = 0;          // 0 counts 65536
    uint8_t mode = 3;             // 2 rate generator, 3 square wave
    uint8_t access = 3;           // 1 low byte, 2 high byte, 3 low then high
    bool write_high_next = false;
    bool read_high_next = false;
    bool latched = false;
    uint16_t latch = 0;
    uint8_t pending_low = 0;
    uint64_t loaded_at = 0;       // clock when the count was last loaded
};

struct TimerState {
    bool virtual_clock = false;
    uint64_t virtual_now = 0;
    uint32_t virtual_step = 256;  // clocks the virtual clock moves per service()
    std::chrono::steady_clock::time_point origin = std::chrono::steady_clock::now();

    std::array<PitChannel, 3> pit;
    uint64_t next_tick = 0;       // deadline of the next channel-0 interrupt
    uint64_t next_frame = 0;      // deadline of the next screen snapshot
    std::atomic<uint64_t> wake_at{0};  // earliest deadline, for the host's timer thread

    InterruptHandler timer_interrupt;  // vector 8: the BIOS tick unless replaced
    InterruptHandler user_tick;        // vector 1Ch: called by the BIOS tick
    std::atomic<uint32_t> tone_hz{0};  // the speaker's tone now (0 = silent), for audio hosts
};

// The current time in timer clocks since the machine was made.
uint64_t clock_now(const Machine& machine);
void advance_virtual_clock(Machine& machine, uint64_t clocks);

// Length of one period of a channel in clocks.
uint32_t channel_period(const PitChannel& channel);

// The tone the speaker sounds: the channel-2 frequency while the gate and the speaker data bit
// of port 0x61 are on and channel 2 runs as a square wave; otherwise 0.
uint32_t speaker_tone_hz(const Machine& machine);

// The BIOS timer interrupt: counts the tick (with the midnight flag) and calls the user tick.
void bios_timer_interrupt(Machine& machine);

// Runs the timer interrupt once for every channel-0 period that has passed (at most
// max_catch_up_ticks), honouring the interrupt controller's mask.
void run_due_ticks(Machine& machine);

// Ports 0x40-0x43 and the effects of port 0x61 on the speaker.
uint8_t pit_read(Machine& machine, uint16_t port);
void pit_write(Machine& machine, uint16_t port, uint8_t value);
void speaker_gate_changed(Machine& machine);

// Sets the tick count to the time of day, as the operating system does at boot.
void set_ticks_from_time_of_day(Machine& machine, uint32_t seconds_since_midnight);

} // namespace basic
