// The interval timer, the speaker gate, the BIOS tick on the virtual clock and the display
// status port.
#include <gtest/gtest.h>

#include "platform/bios_data.h"
#include "platform/machine.h"
#include "platform/service.h"

namespace basic {
namespace {

// Checks the timer channels, the BIOS tick and the display status on a virtual clock, so results
// do not depend on the host's speed. advance_virtual_clock moves time in timer input clocks, and
// the tests then call service to let the ticks that are due run. Divisors go in through the port
// bus by way of program_channel, and results are read from BIOS memory, ports or counting hooks.
MachineOptions virtual_machine() {
    MachineOptions o;
    o.virtual_clock = true;
    return o;
}

uint32_t tick_count(Machine& m) {
    // The low word comes first in memory. The high word is widened to 32 unsigned bits before the
    // shift so that its top bit cannot reach a sign bit.
    return mem_read_word(m, bda::tick_count) | uint32_t{mem_read_word(m, bda::tick_count + 2)} << 16;
}

void set_tick_count(Machine& m, uint32_t ticks) {
    mem_write_word(m, bda::tick_count, static_cast<uint16_t>(ticks));
    mem_write_word(m, bda::tick_count + 2, static_cast<uint16_t>(ticks >> 16));
}

// The control byte must name the same channel as the argument and select low-then-high access,
// because the divisor follows as two writes to one port.
void program_channel(Machine& m, int channel, uint8_t control, uint16_t divisor) {
    port_write(m, 0x43, control);
    port_write(m, static_cast<uint16_t>(0x40 + channel), static_cast<uint8_t>(divisor));
    port_write(m, static_cast<uint16_t>(0x40 + channel), static_cast<uint8_t>(divisor >> 8));
}

TEST(Speaker, ReportsClockOverDivisorWhileGatedOn) {
    // The tone is 1,024,000 clocks a second over the divisor, rounded down: 1,024,000 / 2327 gives
    // 440. Divisor 0 counts as 65,536, and the quotient 15.6 is reported as 15.
    struct Case {
        uint16_t divisor;
        uint32_t hz;
    } cases[] = {{2327, 440}, {1280, 800}, {27675, 37}, {2, 512000}, {0, 15}};
    for (const Case& c : cases) {
        Machine m(virtual_machine());
        program_channel(m, 2, 0xB6, c.divisor);
        EXPECT_EQ(speaker_tone_hz(m), 0u) << "gate still closed";
        // Bit 0 gates the timer channel and bit 1 lets its output reach the speaker. Both are
        // needed for a tone, so clearing bit 0 alone is enough to silence it below.
        port_write(m, 0x61, port_read(m, 0x61) | 3);
        EXPECT_EQ(speaker_tone_hz(m), c.hz) << "divisor " << c.divisor;
        EXPECT_EQ(m.timer.tone_hz.load(), c.hz);
        port_write(m, 0x61, port_read(m, 0x61) & ~1);
        EXPECT_EQ(speaker_tone_hz(m), 0u) << "gate closed again";
    }
}

TEST(Speaker, NeedsTheSquareWaveMode) {
    Machine m(virtual_machine());
    // With the gate opened first, the mode in the control byte is all that decides whether there
    // is a tone.
    port_write(m, 0x61, 3);
    program_channel(m, 2, 0xB0, 1280);  // mode 0: a one-shot, no tone
    EXPECT_EQ(speaker_tone_hz(m), 0u);
    program_channel(m, 2, 0xB6, 1280);
    EXPECT_EQ(speaker_tone_hz(m), 800u);
}

TEST(Pit, LatchedCountRunsDown) {
    Machine m(virtual_machine());
    program_channel(m, 2, 0xB6, 1000);
    advance_virtual_clock(m, 100);
    port_write(m, 0x43, 0x80);  // latch channel 2
    // Time goes on after the latch to show that the latched value stands still: 1000 - 100 = 900
    // is read, and only a new latch sees 1000 - 400 = 600.
    advance_virtual_clock(m, 300);
    uint16_t low = port_read(m, 0x42), high = port_read(m, 0x42);
    EXPECT_EQ(low | high << 8, 900);
    port_write(m, 0x43, 0x80);
    uint16_t later = port_read(m, 0x42) | port_read(m, 0x42) << 8;
    EXPECT_EQ(later, 600);
}

TEST(Ticks, AdvanceTheBiosCountOnTheVirtualClock) {
    Machine m(virtual_machine());
    EXPECT_EQ(tick_count(m), 0u);
    advance_virtual_clock(m, 10ull * normal_tick_divisor);
    service(m);
    EXPECT_EQ(tick_count(m), 10u);
    // Idle waits jump straight to the next deadline, so a second of waiting is quick.
    for (int i = 0; i < 100; ++i) idle_wait(m);
    EXPECT_GT(tick_count(m), 10u + 18u);
    // However the waits divided the time, the count must match the elapsed clocks, with no tick
    // lost or run twice.
    EXPECT_EQ(tick_count(m), clock_now(m) / normal_tick_divisor);
}

TEST(Ticks, LongPauseRunsAtMostTheCatchUpLimit) {
    Machine m(virtual_machine());
    int user_ticks = 0;
    m.timer.user_tick = [&](Machine&) { ++user_ticks; };
    // A thousand periods pass in one step, as when the host was suspended; the excess ticks are
    // dropped and not saved for later.
    advance_virtual_clock(m, 1000ull * normal_tick_divisor);
    service(m);
    EXPECT_EQ(user_ticks, static_cast<int>(max_catch_up_ticks));
    // The next tick is one period after the pause, not a backlog.
    user_ticks = 0;
    advance_virtual_clock(m, normal_tick_divisor);
    service(m);
    EXPECT_EQ(user_ticks, 1);
}

TEST(Ticks, MaskedTimerLineRunsNoHandler) {
    Machine m(virtual_machine());
    // Bit 0 of the mask register is the timer's line, IRQ 0.
    port_write(m, 0x21, port_read(m, 0x21) | 1);
    advance_virtual_clock(m, 5ull * normal_tick_divisor);
    service(m);
    EXPECT_EQ(tick_count(m), 0u);
}

TEST(Ticks, FastDivisorRunsTheTimerInterrupt32TimesPerTick) {
    Machine m(virtual_machine());
    int fast = 0;
    m.timer.timer_interrupt = [&](Machine&) { ++fast; };
    program_channel(m, 0, 0x36, 1758);
    // 32 periods of 1758 clocks, 56,256 in all, fall due in a single service call.
    advance_virtual_clock(m, 1758ull * 32);
    service(m);
    EXPECT_EQ(fast, 32);
}

TEST(Ticks, MidnightWrapsTheCountAndSetsTheFlag) {
    Machine m(virtual_machine());
    // One tick short of midnight. The handler is then called directly, so the clock need not move.
    set_tick_count(m, ticks_per_day - 1);
    bios_timer_interrupt(m);
    EXPECT_EQ(tick_count(m), 0u);
    EXPECT_EQ(mem_read(m, bda::midnight), 1);
}

TEST(Display, RetraceBitComesAndGoesWhileAProgramPolls) {
    for (uint16_t status : {uint16_t{0x3DA}, uint16_t{0x3BA}}) {
        MachineOptions o = virtual_machine();
        if (status == 0x3BA) o.video.adapter = Adapter::mda;
        Machine m(o);
        int set = 0, clear = 0;
        // Nothing here advances the clock, so the polling itself must make time pass, or a program
        // waiting for retrace would hang. The conditional picks which counter to raise; bit 3 is
        // the retrace bit, and it is clear for the larger part of a frame.
        for (int i = 0; i < 2000; ++i) (port_read(m, status) & 8 ? set : clear)++;
        EXPECT_GT(set, 0) << status;
        EXPECT_GT(clear, set) << status;
    }
}

} // namespace
} // namespace basic
