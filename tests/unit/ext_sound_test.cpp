// SOUND, BEEP and the background note queue on the virtual clock: argument rules, the note
// that sounds and for how many fast ticks, the foreground wait and the background queue, and
// the queue emptied by the run-state reset and by an error.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ext_sound_session.h"

namespace basic {
namespace {

// Reload value of timer channel 0 while a note sounds. Thirty-two of these fast ticks make one
// clock tick, which is why durations given in clock ticks are multiplied by 32.
constexpr uint16_t fast_divisor = 1758;

// 36 is just below the lowest frequency accepted, 37. 40000 overflows a signed 16-bit integer and
// is error 6, while a duration out of range is error 5. The arguments are checked before anything
// sounds, so the speaker stays silent and the queue empty.
TEST(SoundStatement, RefusesBadFrequenciesAndDurations) {
    struct Case {
        const char* line;
        uint8_t code;
    } cases[] = {
        {"SOUND 36,1", 5},        {"SOUND 0,1", 5},          {"SOUND 40000,1", 6},
        {"SOUND 440,65536", 5},   {"SOUND 440,-65536", 5},   {"SOUND 1000,100000", 5},
        {"SOUND 440", 2},         {"SOUND 440,\"A\"", 13},   {"SOUND \"A\",1", 13},
    };
    for (const Case& c : cases) {
        SoundSession s;
        s.type(std::string(c.line) + "\n");
        EXPECT_EQ(s.in.err_code, c.code) << c.line;
        EXPECT_EQ(s.status, 1) << c.line;
        EXPECT_EQ(s.tone(), 0u) << c.line;
        EXPECT_EQ(note_queue_count(s.in), 0) << c.line;
    }
}

// Durations are clock ticks times 32, fractions included: .5 gives 16. 3000 * 32 = 96000 is held
// at 65535, while 2047 * 32 = 65504 still fits. Negative values are taken as unsigned 16-bit
// numbers: frequency -1 is 65535 Hz, divisor 15, and duration -1 is -32, or 65504.
TEST(SoundStatement, SoundsTheDivisorForTheDurationInFastTicks) {
    struct Case {
        const char* line;
        uint16_t divisor;
        uint16_t fast_ticks;
    } cases[] = {
        {"SOUND 37,1", 27675, 32},     {"SOUND 440,18", 2327, 576},
        {"SOUND 1000,3000", 1024, 65535}, {"SOUND 32767,1", 31, 32},
        {"SOUND -1,1", 15, 32},        {"SOUND 440,-1", 2327, 65504},
        {"SOUND 440,.5", 2327, 16},    {"SOUND 800,2047", 1280, 65504},
    };
    for (const Case& c : cases) {
        SoundSession s;
        s.type(std::string(c.line) + "\n");
        EXPECT_EQ(s.status, 0) << c.line << ": " << s.output;
        // Channel 2 drives the speaker and holds the note's divisor; channel 0, checked last, sets
        // the pace of the fast ticks.
        EXPECT_EQ(s.machine.timer.pit[2].reload, c.divisor) << c.line;
        EXPECT_EQ(s.tone(), timer_hz / c.divisor) << c.line;
        EXPECT_EQ(s.machine.timer.tone_hz.load(), timer_hz / c.divisor) << c.line;
        // The statement's own tick may have passed already: at most one tick of it.
        EXPECT_LE(s.in.sound.countdown, c.fast_ticks) << c.line;
        EXPECT_GE(s.in.sound.countdown + 1, c.fast_ticks) << c.line;
        EXPECT_EQ(s.machine.timer.pit[0].reload, fast_divisor) << c.line;
    }
}

TEST(SpeakerTone, LastsExactlyTheNotesFastTicksThenTheTimerIsGivenBack) {
    SoundSession s;
    // With nothing sounding the note starts inside the call, so the first interrupt already counts
    // against its five ticks.
    ASSERT_TRUE(queue_note(s.in, 2327, 5));
    for (int tick = 1; tick < 5; ++tick) {
        s.next_tick();
        EXPECT_EQ(s.tone(), 440u) << "fast tick " << tick;
    }
    // The fifth tick ends the note. With the queue empty it also turns the speaker off and sets
    // channel 0 back to its normal rate.
    s.next_tick();
    EXPECT_EQ(s.tone(), 0u);
    EXPECT_EQ(s.machine.timer.tone_hz.load(), 0u);
    EXPECT_FALSE(s.in.sound.fast_tick_active);
    EXPECT_EQ(s.machine.timer.pit[0].reload, normal_tick_divisor);
}

TEST(SpeakerTone, TheClockTickRunsOnEveryThirtySecondFastTick) {
    SoundSession s;
    // The low word of the BIOS tick counter. The difference is cut to 16 bits so that a wrap of
    // the counter between the two readings does no harm.
    uint16_t before = mem_read_word(s.machine, 0x46C);
    // 200 ticks outlast the 96 run below; if the note ended sooner, the timer would return to its
    // normal rate and the count would be wrong. 96 / 32 = 3 clock ticks.
    ASSERT_TRUE(queue_note(s.in, 2327, 200));
    for (int tick = 0; tick < 96; ++tick) s.next_tick();
    EXPECT_EQ(static_cast<uint16_t>(mem_read_word(s.machine, 0x46C) - before), 3);
}

TEST(Foreground, TheNextNoteWaitsForTheLastAndFollowsWithoutAGap) {
    SoundSession s;
    std::vector<uint32_t> tones;
    // The recorder takes the driver's place and calls it first, so each tone is the one left after
    // that interrupt. It refers to local variables and must not be called once they are gone.
    InterruptHandler driver = s.machine.timer.timer_interrupt;
    s.machine.timer.timer_interrupt = [&](Machine& m) {
        driver(m);
        tones.push_back(speaker_tone_hz(m));
    };
    ASSERT_TRUE(queue_note(s.in, 2327, 4));
    uint64_t start = clock_now(s.machine);
    // In the foreground this call waits inside queue_note until the first note is over, then
    // starts the second itself. That is why all four interrupts, even the one that ends the first
    // note, still record 440 Hz and the full countdown of 4 remains.
    ASSERT_TRUE(queue_note(s.in, 1164, 4));
    // It returned once the first note's four ticks were over, with the second sounding.
    EXPECT_GE(clock_now(s.machine) - start, 3u * fast_divisor);
    EXPECT_LE(clock_now(s.machine) - start, 4u * fast_divisor + 256);
    ASSERT_EQ(tones.size(), 4u);
    for (uint32_t t : tones) EXPECT_EQ(t, 440u) << "the speaker stayed on";
    EXPECT_EQ(s.tone(), timer_hz / 1164);
    EXPECT_EQ(s.in.sound.countdown, 4);
}

TEST(Background, QueueHoldsThirtyTwoNotesBehindTheOneSoundingAndTheNextWaits) {
    SoundSession s;
    s.in.sound.background = 0xFF;
    uint64_t start = clock_now(s.machine);
    // The first note leaves the queue to sound, and the other 32 fill it: 32 * 4 = 128 bytes. The
    // virtual clock must not have moved, since only a wait would advance it here.
    for (uint16_t n = 0; n < 33; ++n) ASSERT_TRUE(queue_note(s.in, 100 + n, 10));
    EXPECT_EQ(clock_now(s.machine), start) << "nothing waited";
    EXPECT_EQ(note_queue_count(s.in), 128);
    EXPECT_EQ(s.machine.timer.pit[2].reload, 100);
    // The 34th note has no room until the first ends after ten ticks. Then 101 sounds, 102 is the
    // oldest waiting and 200 takes the freed place, so the count is 128 again.
    ASSERT_TRUE(queue_note(s.in, 200, 10));
    EXPECT_GE(clock_now(s.machine) - start, 9u * fast_divisor);
    EXPECT_LE(clock_now(s.machine) - start, 10u * fast_divisor + 256);
    EXPECT_EQ(s.machine.timer.pit[2].reload, 101) << "the second note sounds";
    EXPECT_EQ(note_queue_count(s.in), 128);
    std::vector<QueuedNote> q = s.queued();
    EXPECT_EQ(q.front(), (QueuedNote{102, 10}));
    EXPECT_EQ(q.back(), (QueuedNote{200, 10}));
}

TEST(Background, NotesPlayInTheOrderQueued) {
    SoundSession s;
    s.in.sound.background = 0xFF;
    // The 0 is queued as a rest and is heard as rest_divisor.
    const uint16_t divisors[] = {2327, 0, 1164, 1280};
    for (uint16_t d : divisors) ASSERT_TRUE(queue_note(s.in, d, 2));
    std::vector<uint16_t> heard;
    for (int tick = 0; tick < 8; ++tick) {
        // Each note lasts two ticks, so the divisor is read at ticks 0, 2, 4 and 6, once per note
        // and before the tick that counts it down.
        if (tick % 2 == 0) heard.push_back(s.machine.timer.pit[2].reload);
        s.next_tick();
    }
    EXPECT_EQ(heard, (std::vector<uint16_t>{2327, rest_divisor, 1164, 1280}));
    EXPECT_EQ(s.tone(), 0u);
}

TEST(Waits, CtrlBreakEndsTheWaitAndQueuesNothing) {
    SoundSession s;
    // Without a note sounding, the second call would have nothing to wait for and would never meet
    // the break flag.
    ASSERT_TRUE(queue_note(s.in, 2327, 100));
    s.in.break_flag = 1;
    // False tells the caller that the note was dropped. The break ends only the wait: the first
    // note's divisor stays in channel 2.
    EXPECT_FALSE(queue_note(s.in, 1164, 100));
    EXPECT_EQ(note_queue_count(s.in), 0);
    EXPECT_EQ(s.machine.timer.pit[2].reload, 2327);
}

TEST(SoundStatement, DurationZeroStopsTheNoteAndEmptiesTheQueue) {
    SoundSession s;
    // SOUND adds no rest, so each statement is one entry: the first sounds and two wait, 8 bytes.
    s.type("PLAY \"MB\":SOUND 440,100:SOUND 500,100:SOUND 600,100\n");
    ASSERT_EQ(note_queue_count(s.in), 8);
    ASSERT_NE(s.tone(), 0u);
    // The frequency is still required, but no new note starts. The timer also goes back to its
    // normal rate at once, without waiting for a tick.
    s.type("SOUND 440,0\n");
    EXPECT_EQ(note_queue_count(s.in), 0);
    EXPECT_EQ(s.tone(), 0u);
    EXPECT_EQ(s.in.sound.countdown, 0);
    EXPECT_FALSE(s.in.sound.fast_tick_active);
    EXPECT_EQ(s.machine.timer.pit[0].reload, normal_tick_divisor);
}

TEST(Beep, SoundsEightHundredHertzForFourClockTicks) {
    const char* lines[] = {"BEEP", "PRINT CHR$(7);"};
    for (const char* line : lines) {
        SoundSession s;
        s.type(std::string(line) + "\n");
        EXPECT_EQ(s.status, 0) << line;
        EXPECT_EQ(s.tone(), 800u) << line;
        EXPECT_EQ(s.machine.timer.pit[2].reload, 1280) << line;
        // Four clock ticks are 4 * 32 = 128 fast ticks, of which one may have passed already.
        EXPECT_GE(s.in.sound.countdown + 1, 128) << line;
    }
}

TEST(RunStateReset, StopsTheMusicAndRestoresTheMusicDefaults) {
    const char* lines[] = {"CLEAR", "NEW", "RUN"};
    for (const char* line : lines) {
        SoundSession s;
        // Each setting is moved away from its default, L ending at 1, so that every value checked
        // below proves a restore. The whole notes in background mode keep the queue filled until
        // the reset.
        s.type("PLAY \"MBO2L8T200MSL1CDEFG\"\n");
        ASSERT_NE(note_queue_count(s.in), 0) << line;
        s.type(std::string(line) + "\n");
        EXPECT_EQ(note_queue_count(s.in), 0) << line;
        EXPECT_EQ(s.tone(), 0u) << line;
        EXPECT_FALSE(s.in.sound.fast_tick_active) << line;
        EXPECT_EQ(s.in.sound.background, 0) << line;
        const MusicState& m = s.in.sound.music;
        EXPECT_EQ(m.octave, 4) << line;
        EXPECT_EQ(m.length, 4) << line;
        EXPECT_EQ(m.tempo, 120) << line;
        EXPECT_EQ(m.articulation, articulation::normal) << line;
    }
}

TEST(Errors, AnUntrappedErrorStopsTheMusic) {
    SoundSession s;
    // Background mode lets ERROR run while notes are still waiting; the test after this one raises
    // the same error with a handler set.
    s.type("PLAY \"MBL1CDEFG\":ERROR 5\n");
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(note_queue_count(s.in), 0);
    EXPECT_EQ(s.tone(), 0u);
    EXPECT_FALSE(s.in.sound.fast_tick_active);
}

TEST(Errors, ATrappedErrorLeavesTheMusicPlaying) {
    SoundSession s;
    // Neither the trapped error nor the END in the handler empties the queue.
    s.type("10 ON ERROR GOTO 30\n20 PLAY \"MBL1CDEFG\":ERROR 5\n30 END\nRUN\n");
    EXPECT_EQ(s.status, 0) << s.output;
    EXPECT_NE(note_queue_count(s.in), 0);
    EXPECT_NE(s.tone(), 0u);
}

// The result counts notes, not queue entries, so normal and legato playing give the same 3. The
// argument makes no difference. After MF the result is 0, so the last case saves the count in X
// first.
TEST(PlayFunction, CountsTheNotesWaitingInBackgroundOnly) {
    struct Case {
        const char* line;
        const char* printed;
    } cases[] = {
        {"PLAY \"MBL1CDEF\":PRINT PLAY(0)", " 3 "},     // C sounds; 3 notes of 2 entries wait
        {"PLAY \"MBMLL1CDEF\":PRINT PLAY(1)", " 3 "},   // legato: one entry a note
        {"PLAY \"MBMSL1CDEFGAB\":PRINT PLAY(9)", " 6 "},
        {"PLAY \"MBL1\":PRINT PLAY(0)", " 0 "},
        {"PLAY \"L64C\":PRINT PLAY(0)", " 0 "},        // foreground
        {"PLAY \"MBL1CDEF\":X=PLAY(0):PLAY \"MF\":PRINT X;PLAY(0)", " 3  0 "},
    };
    for (const Case& c : cases) {
        SoundSession s;
        std::string out = s.type(std::string(c.line) + "\n");
        EXPECT_NE(out.find(std::string("\n") + c.printed + "\n"), std::string::npos)
            << c.line << ": " << out;
    }
}

} // namespace
} // namespace basic

namespace basic {
namespace {

// On the real clock the queue is played by a thread of its own: the notes keep their time
// while the interpreter does not look, and the emulated ports catch up at its next tick.
TEST(RealClock, TheConsumerPlaysOnWhileTheInterpreterIsBusy) {
    Machine machine;
    Interp in{machine};
    install_extension(in);
    layout_data_area(in, 0x1400, 0xFFFE, 512);
    reset_run_state(in, 0);
    in.sound.background = 0xFF;
    // 150 fast ticks at about 582 a second take some 258 ms, so the second note sounds from about
    // 258 to 515 ms. The first sleep ends at 390 ms, near its middle, and the second at 910 ms,
    // well after the end.
    const uint16_t ticks = 150;  // about a quarter of a second each
    ASSERT_TRUE(queue_note(in, 2327, ticks));
    ASSERT_TRUE(queue_note(in, 1164, ticks));
    // The atomic tone_hz is read here because it follows the playing thread; the emulated ports
    // lag behind until the interpreter's next tick.
    EXPECT_EQ(machine.timer.tone_hz.load(), 440u);
    std::this_thread::sleep_for(std::chrono::milliseconds(390));
    EXPECT_EQ(machine.timer.tone_hz.load(), timer_hz / 1164) << "the second note sounds";
    std::this_thread::sleep_for(std::chrono::milliseconds(520));
    EXPECT_EQ(machine.timer.tone_hz.load(), 0u) << "the music is over";
    EXPECT_EQ(note_queue_count(in), 0);
    // Each idle wait gives the interpreter a chance to catch up with the finished music. The limit
    // of ten makes a timer that is never given back fail the test instead of hanging it.
    for (int n = 0; n < 10 && in.sound.fast_tick_active; ++n) idle_wait(machine);
    EXPECT_FALSE(in.sound.fast_tick_active);
    EXPECT_EQ(speaker_tone_hz(machine), 0u);
    EXPECT_EQ(machine.timer.pit[0].reload, normal_tick_divisor);
}

} // namespace
} // namespace basic
