// Event trapping: the trap states and the pending count, ON TIMER on the virtual clock, trap
// keys from the keyboard, dispatch only in a running program outside error handlers, RETURN
// re-arming, the run-state reset, and the statements' errors.
#include <gtest/gtest.h>

#include <functional>

#include <memory>
#include <vector>

#include "core_session.h"
#include "events/events.h"
#include "platform/service.h"
#include "runtime/extension.h"
#include "text/text.h"

namespace basic {
namespace {

// Under the virtual clock, time follows the statements executed and not the computer's speed,
// which is what lets the tests below expect exact tick counts.
MachineOptions on_virtual_clock() {
    MachineOptions o;
    o.virtual_clock = true;
    return o;
}

// 0x3B is 59: when this key is not trapped, INKEY$ returns character 0 followed by character 59,
// as a test below checks.
constexpr KeyEvent key_f1{0x3B, false, 0, 0x3B, 0};
constexpr KeyEvent key_f2{0x3C, false, 0, 0x3C, 0};

// A session with the extension on the virtual clock, so that ticks come at fixed statement
// counts and timing is the same on every run.
struct EventSession : Session {
    // A program that waits for an event that never comes is halted after this many ticks
    // (nearly two minutes of machine time) instead of hanging the test.
    static constexpr uint32_t tick_limit = 2000;

    // Once serviced, the virtual clock keeps asking for attention and moves per statement.
    EventSession() : Session(install_extension, on_virtual_clock()) {
        // The handler already installed is kept and called first. Replacing it outright would cut
        // off the interpreter's own work at each tick, and with it the events under test.
        InterruptHandler previous = machine.timer.user_tick;
        // The count is shared because the lambda outlives the constructor and may be copied; all
        // copies must advance the same number.
        auto ticks = std::make_shared<uint32_t>(0);
        machine.timer.user_tick = [previous, ticks](Machine& m) {
            if (previous) previous(m);
            // Equality, not "at least", so that the halt is requested once and not again at each
            // later tick.
            if (++*ticks == tick_limit) post_attention(m, attention::quit);
        };
        post_attention(machine, attention::timer);
    }

    // Types the program, then RUN and `after`; returns what was printed after the echoed RUN
    // line.  The prompt after the last line is not printed: the input has ended there.
    std::string run(const std::string& program, const std::string& after = "") {
        type(program);
        // Marked after the program has been typed, so that the echo of its lines is not part of
        // the result.
        size_t from = output.size();
        try {
            type("RUN\n" + after);
        } catch (const MachineHalt&) {
            // The halt is recorded as a failure without ending the helper, so the caller still
            // gets, and shows, what the program had printed by then.
            ADD_FAILURE() << "halted after " << tick_limit << " ticks";
        }
        const std::string head = "БЕЙСИК:\nRUN\n";
        // Checked before it is cut off by length; otherwise an unexpected prompt or echo would
        // shift the result unnoticed.
        EXPECT_EQ(output.substr(from, head.size()), head);
        return output.substr(from + head.size());
    }

    // Does `act` at the `tick`-th user timer tick from now, after the interpreter's own tick.
    void at_tick(uint32_t tick, std::function<void(Machine&)> act) {
        // Each call wraps the handler present at that moment and counts from zero, so several
        // actions can be scheduled one after another. Because `previous` runs first, a change made
        // by `act` at tick 3 comes after that tick's polling of the devices and is first seen at
        // tick 4.
        InterruptHandler previous = machine.timer.user_tick;
        auto seen = std::make_shared<uint32_t>(0);
        machine.timer.user_tick = [previous, seen, tick, act](Machine& m) {
            if (previous) previous(m);
            if (++*seen == tick) act(m);
        };
    }

    // Presses `keys` at the `tick`-th user timer tick from now, as a typist would.
    void press_at_tick(uint32_t tick, std::vector<KeyEvent> keys) {
        // The keys are captured by value, since the parameter is gone when the tick comes. They
        // are all posted within one tick, in the order given. The call has to precede `run`, which
        // returns only after the program has ended.
        at_tick(tick, [keys](Machine& m) {
            for (const KeyEvent& k : keys) post_key(m, k);
        });
    }

    // The number of events that are ready to be taken, not of all that occurred: one held by STOP
    // is remembered in its record but not counted here.
    uint8_t pending() const { return in.mem[layout::pending_events]; }
    // The first byte of a trap record is its status; the word after it, read by tests below at
    // offset 1, is the address of the handler's line, or 0 for none.
    uint8_t status(uint8_t e) const { return in.mem[trap_record(e)]; }
};

// ---- The state operations ---------------------------------------------------------------------

enum class Op { on, off, stop, occurred, rearm };

struct StateCase {
    const char* name;
    uint8_t before;
    Op op;
    uint8_t after;
    int pending_after;  // starting from 1 when `before` is counted, else 0
};

// The rule that ties the two numbers together: a trap is counted just when it is on, has occurred
// and is not stopped, that is, when its status equals ON | OCC.
constexpr uint8_t ON = trap::on, STOP = trap::stop, OCC = trap::occurred;

// Applies one operation to one prepared trap and looks at both values, because the dispatcher
// depends on their agreement. If STOP set its bit on a counted trap but left the count at 1, an
// event would seem ready although no record could be taken.
TEST(TrapStates, EachOperationMovesStatusAndPendingCountTogether) {
    const StateCase cases[] = {
        {"on from off", 0, Op::on, ON, 0},
        {"on releases a held occurrence", ON | STOP | OCC, Op::on, ON | OCC, 1},
        {"on keeps a counted trap counted once", ON | OCC, Op::on, ON | OCC, 1},
        {"off forgets a counted occurrence", ON | OCC, Op::off, 0, 0},
        {"off forgets a held occurrence", ON | STOP | OCC, Op::off, 0, 0},
        {"stop holds a counted occurrence", ON | OCC, Op::stop, ON | STOP | OCC, 0},
        {"stop from off", 0, Op::stop, STOP, 0},
        {"occurred while on is counted", ON, Op::occurred, ON | OCC, 1},
        {"occurred while held is remembered", ON | STOP, Op::occurred, ON | STOP | OCC, 0},
        {"occurred while stopped from off", STOP, Op::occurred, STOP | OCC, 0},
        {"occurred while off is ignored", 0, Op::occurred, 0, 0},
        {"occurred twice counts once", ON | OCC, Op::occurred, ON | OCC, 1},
        {"re-arm after a quiet handler", ON | STOP, Op::rearm, ON, 0},
        {"re-arm with an occurrence meanwhile", ON | STOP | OCC, Op::rearm, ON | OCC, 1},
    };
    for (const StateCase& c : cases) {
        // A new session for each case, so that neither the record nor the count carries over.
        EventSession s;
        Addr record = trap_record(event::timer);
        s.in.mem[record] = c.before;
        // The status was written straight into memory, past the operations that keep the count, so
        // the count has to be set to match it by hand.
        s.in.mem[layout::pending_events] = c.before == (ON | OCC) ? 1 : 0;
        switch (c.op) {
        case Op::on: trap_on(s.in, record); break;
        case Op::off: trap_off(s.in, record); break;
        case Op::stop: trap_stop(s.in, record); break;
        // This one takes the event's number and finds the record itself; the other four are given
        // the record's address.
        case Op::occurred: event_occurred(s.in, event::timer); break;
        case Op::rearm: rearm_trap(s.in, record); break;
        }
        EXPECT_EQ(s.status(event::timer), c.after) << c.name;
        EXPECT_EQ(s.pending(), c.pending_after) << c.name;
    }
}

// ---- ON TIMER -------------------------------------------------------------------------------

// Each handler call records the BIOS tick count; the start is recorded right after TIMER ON.
const std::string timer_program =
    "10 DEF SEG=0:DIM T(10)\n"
    "20 ON TIMER(1) GOSUB 100:TIMER ON:T(0)=PEEK(&H46C)+256*PEEK(&H46D)\n"
    "30 IF N<4 THEN 30\n"
    "40 FOR I=1 TO N:PRINT T(I)-T(I-1);:NEXT:PRINT\n"
    "50 END\n"
    "100 N=N+1:T(N)=PEEK(&H46C)+256*PEEK(&H46D):RETURN\n";

// T(0) is the tick count at TIMER ON and the handler stores one more at each call; four calls give
// four differences. Equal differences of 18 show that the time spent in the handler does not add
// up from one interval to the next.
TEST(OnTimer, OneSecondIntervalCallsTheHandlerEveryEighteenTicks) {
    EventSession s;
    EXPECT_EQ(s.run(timer_program), " 18  18  18  18 \n");
}

TEST(OnTimer, TimerOffStopsTheCallsAndStopHoldsOneUntilOn) {
    EventSession s;
    std::string out = s.run(
        "10 ON TIMER(1) GOSUB 100:TIMER ON\n"
        "20 IF N<2 THEN 20\n"
        "30 TIMER OFF:FOR I=1 TO 20000:NEXT:PRINT \"OFF\";N\n"
        "40 TIMER ON:TIMER STOP:FOR I=1 TO 20000:NEXT:PRINT \"STOP\";N\n"
        "50 TIMER ON:PRINT \"ON\";N\n"
        "60 END\n"
        "100 N=N+1:RETURN\n");
    // 20000 loop passes are several intervals: OFF lets none through, STOP keeps one.
    EXPECT_EQ(out, "OFF 2 \nSTOP 2 \nON 3 \n");
}

TEST(OnTimer, ReturnToALineReArmsTheTrapToo) {
    EventSession s;
    std::string out = s.run(
        "10 ON TIMER(1) GOSUB 100:TIMER ON\n"
        "20 GOTO 20\n"
        "30 IF N<3 THEN 20\n"
        "40 PRINT N:END\n"
        "100 N=N+1:RETURN 30\n");
    EXPECT_EQ(out, " 3 \n");
}

// D is the current nesting depth and M the greatest seen. The first call waits through several
// intervals, which leave one remembered occurrence, and notes the tick in A as it ends; the second
// call notes B as it starts. B-A is 0 only if no tick passed between them.
TEST(OnTimer, AnOccurrenceDuringItsOwnHandlerIsTakenRightAfterReturn) {
    EventSession s;
    std::string out = s.run(
        "10 DEF SEG=0:ON TIMER(1) GOSUB 100:TIMER ON\n"
        "20 IF N<2 THEN 20\n"
        "30 PRINT M;B-A:END\n"
        "100 N=N+1:D=D+1:IF D>M THEN M=D\n"
        "110 IF N=1 THEN FOR I=1 TO 20000:NEXT:A=PEEK(&H46C)\n"
        "120 IF N=2 THEN B=PEEK(&H46C)\n"
        "130 D=D-1:RETURN\n");
    // Never nested in itself (depth 1), and entered again within the same tick.
    EXPECT_EQ(out, " 1  0 \n");
}

// ---- Trap keys ------------------------------------------------------------------------------

TEST(OnKey, APressedTrapKeyCallsTheHandlerAndNeverReachesTheKeyBuffer) {
    // K=1 shows one call for one press, and the empty INKEY$ shows that the trap consumed the key
    // instead of also passing it on.
    EventSession s;
    s.press_at_tick(5, {key_f1});
    std::string out = s.run(
        "10 ON KEY(1) GOSUB 100:KEY(1) ON\n"
        "20 IF K=0 THEN 20\n"
        "30 PRINT K;LEN(INKEY$):END\n"
        "100 K=K+1:RETURN\n");
    EXPECT_EQ(out, " 1  0 \n");
}

// Naming a handler does not arm the trap. K stays 0 and the key arrives through INKEY$ as two
// characters, 0 and 59.
TEST(OnKey, WithoutKeyOnTheKeyIsAnOrdinaryKey) {
    EventSession s;
    s.press_at_tick(5, {key_f1});
    std::string out = s.run(
        "10 ON KEY(1) GOSUB 100\n"
        "20 A$=INKEY$:IF A$=\"\" THEN 20\n"
        "30 PRINT K;ASC(A$);ASC(MID$(A$,2)):END\n"
        "100 K=K+1:RETURN\n");
    EXPECT_EQ(out, " 0  0  59 \n");
}

TEST(OnKey, KeyOnWithoutHandlerTakesTheKeyAndKeepsItPending) {
    EventSession s;
    s.press_at_tick(5, {key_f1});
    std::string out = s.run(
        "10 KEY(1) ON\n"
        "20 FOR I=1 TO 3000:NEXT\n"
        "30 PRINT LEN(INKEY$):END\n");
    EXPECT_EQ(out, " 0 \n");
    // With no handler line to call, the dispatcher leaves the occurrence as it is, and END does
    // not clear it either, so both values can still be read after the program.
    EXPECT_EQ(s.status(event::key1), ON | OCC);
    EXPECT_EQ(s.pending(), 1);
}

// The press falls within the loop, so "A" still shows 0. KEY(1) ON then makes it count, and the
// handler runs before the next PRINT, which shows 1.
TEST(OnKey, KeyStopHoldsThePressUntilKeyOn) {
    EventSession s;
    s.press_at_tick(5, {key_f1});
    std::string out = s.run(
        "10 ON KEY(1) GOSUB 100:KEY(1) ON:KEY(1) STOP\n"
        "20 FOR I=1 TO 3000:NEXT\n"
        "30 PRINT \"A\";K:KEY(1) ON:PRINT \"B\";K:END\n"
        "100 K=K+1:RETURN\n");
    EXPECT_EQ(out, "A 0 \nB 1 \n");
}

TEST(OnKey, TwoKeysAtOnceNestTheHigherEventInsideTheLower) {
    EventSession s;
    s.press_at_tick(5, {key_f2, key_f1});
    std::string out = s.run(
        "10 ON KEY(1) GOSUB 100:ON KEY(2) GOSUB 200:KEY(0) ON\n"
        "20 IF N<2 THEN 20\n"
        "30 PRINT:END\n"
        "100 PRINT \"1<\";:PRINT \">1\";:N=N+1:RETURN\n"
        "200 PRINT \"2<\";:PRINT \">2\";:N=N+1:RETURN\n");
    EXPECT_EQ(out, "1<2<>2>1\n");
}

// KEY(0) reaches all 31 records, including numbers that are refused when named singly, such as 26.
// The pen and the first trigger are checked to show that the loop does not spill over into other
// events.
TEST(OnKey, KeyZeroSwitchesAllThirtyOneKeyTraps) {
    EventSession s;
    s.type("KEY(0) ON\n");
    for (uint8_t e = event::key1; e < event::key1 + 31; ++e) EXPECT_EQ(s.status(e), ON) << int(e);
    EXPECT_EQ(s.status(event::pen), 0);
    EXPECT_EQ(s.status(event::strig0), 0);
    s.type("KEY(0) STOP\n");
    for (uint8_t e = event::key1; e < event::key1 + 31; ++e)
        EXPECT_EQ(s.status(e), ON | STOP) << int(e);
}

// ---- Where events are not taken -------------------------------------------------------------

TEST(Dispatch, DirectModeLeavesTheEventPendingUntilTheProgramContinues) {
    EventSession s;
    std::string out = s.run(
        "10 ON TIMER(1) GOSUB 100:TIMER ON:STOP\n"
        "20 PRINT \"N\";N:END\n"
        "100 N=N+1:RETURN\n",
        "FOR I=1 TO 20000:NEXT:PRINT N\nCONT\n");
    EXPECT_EQ(out,
              "ОСТАНОВ В СТРОКЕ 10\nБЕЙСИК:\nFOR I=1 TO 20000:NEXT:PRINT N\n 0 \nБЕЙСИК:\n"
              "CONT\nN 1 \n");
}

TEST(Dispatch, NoEventInsideAnErrorHandlerUntilResume) {
    EventSession s;
    std::string out = s.run(
        "10 ON ERROR GOTO 100:ON TIMER(1) GOSUB 200:TIMER ON\n"
        "20 ERROR 5\n"
        "100 FOR I=1 TO 20000:NEXT:PRINT \"H\";T:RESUME 110\n"
        "110 PRINT \"R\";T:END\n"
        "200 T=T+1:RETURN\n");
    EXPECT_EQ(out, "H 0 \nR 1 \n");
}

// ---- The run-state reset --------------------------------------------------------------------

TEST(Reset, RunClearAndProgramEditsSwitchEveryTrapOff) {
    // The four ways are a plain CLEAR, a RUN that reaches only END, storing a program line, and
    // NEW. Each gets its own session, since the first reset would leave nothing for the next to
    // clear.
    for (const char* reset : {"CLEAR\n", "RUN 60\n", "70 REM\n", "NEW\n"}) {
        EventSession s;
        s.run("10 ON KEY(1) GOSUB 50:KEY(1) ON:ON TIMER(1) GOSUB 50:TIMER ON\n"
              "20 TIMER STOP:FOR I=1 TO 5000:NEXT:END\n"
              "50 RETURN\n60 END\n");
        // Makes sure there is something to reset: the timer is on, held and has occurred. Without
        // this, the zeros expected below could simply be values that had not been set.
        ASSERT_EQ(s.status(event::timer), ON | STOP | OCC) << reset;
        s.type(reset);
        for (uint8_t e = 0; e < event::count; ++e) {
            EXPECT_EQ(s.status(e), 0) << reset << int(e);
            // The handler address must go together with the status; after an edit or NEW it could
            // point at text that has moved or gone.
            EXPECT_EQ(s.in.mem.word(static_cast<Addr>(trap_record(e) + 1)), 0) << reset << int(e);
        }
        EXPECT_EQ(s.pending(), 0) << reset;
        EXPECT_EQ(s.in.mem[layout::timer_active], 0) << reset;
    }
}

// ---- Errors ---------------------------------------------------------------------------------

// Runs one direct line and returns the error code it ended with (0 for none).
uint8_t error_of(Session& s, std::string_view line) {
    s.in.stdin_redirected = s.in.stdout_redirected = false;  // errors return to the prompt
    crunch_text(s.in, line);
    // Cleared first, because a line that succeeds need not touch it and the code of the previous
    // case would be returned.
    s.in.err_code = 0;
    s.in.current_line = direct_mode_line;
    try {
        // The crunched line is run directly, without the prompt loop. An error leaves by throwing
        // ToPrompt, which is caught and dropped because the code is already in `err_code`.
        run_from(s.in, layout::crunch_colon);
    } catch (const ToPrompt&) {
    }
    return s.in.err_code;
}

TEST(EventStatements, BadNumbersKeywordsAndLines) {
    struct Case {
        const char* line;
        uint8_t error;
    };
    // The codes are 2 for syntax, 5 for a value out of range, 8 for a line that does not exist and
    // 13 for a wrong type. Many cases sit on a limit: TIMER accepts 86400, the seconds in a day,
    // and refuses 86401; PLAY accepts 32 and refuses 0 and 33. GOSUB 0 is accepted, as it means no
    // handler.
    const Case cases[] = {
        {"ON KEY(1) GOSUB 10", 0},        {"ON KEY(31) GOSUB 0", 0},
        {"ON KEY(27) GOSUB 10", 5},       {"ON KEY(0) GOSUB 10", 5},
        {"ON KEY(256) GOSUB 10", 5},      {"ON KEY(1) GOTO 10", 2},
        {"ON KEY 1 GOSUB 10", 2},         {"ON KEY(1) GOSUB 20", 8},
        {"ON KEY(1) GOSUB", 2},           {"ON TIMER(86400) GOSUB 10", 0},
        {"ON TIMER(0) GOSUB 10", 5},      {"ON TIMER(86401) GOSUB 10", 5},
        {"ON TIMER(-1) GOSUB 10", 5},     {"ON TIMER(\"A\") GOSUB 10", 13},
        {"ON PLAY(32) GOSUB 10", 0},      {"ON PLAY(0) GOSUB 10", 5},
        {"ON PLAY(33) GOSUB 10", 5},      {"ON COM(2) GOSUB 10", 0},
        {"ON COM(3) GOSUB 10", 5},        {"ON STRIG(6) GOSUB 10", 0},
        {"ON STRIG(1) GOSUB 10", 5},      {"ON STRIG(8) GOSUB 10", 5},
        {"ON PEN GOSUB 10", 0},           {"ON PEN(1) GOSUB 10", 2},
        {"KEY(0) OFF", 0},                {"KEY(26) ON", 5},
        {"KEY(1) FOO", 2},                {"KEY(1) ON 5", 2},
        {"KEY(1)", 2},                    {"TIMER STOP", 0},
        {"TIMER", 2},                     {"TIMER ON,", 2},
        {"COM(1) ON", 0},                 {"COM ON", 2},
        {"COM(0) ON", 5},                 {"STRIG(2) STOP", 0},
        {"STRIG(3) ON", 5},               {"STRIG ON", 0},
        {"PEN STOP", 0},                  {"PEN", 2},
        {"STRIG STOP", 2},                {"STRIG ON 1", 2},
        {"PLAY OFF", 0},                  {"PLAY STOP 1", 2},
        {"ON 256 GOTO 10", 5},            {"ON 1 GOSUB 20", 8},
    };
    EventSession s;
    s.type("10 RETURN\n");
    for (const Case& c : cases) EXPECT_EQ(error_of(s, c.line), c.error) << c.line;
}

TEST(EventStatements, OnEventSetsOnlyTheHandlerAndItsSettings) {
    EventSession s;
    s.type("10 RETURN\n20 RETURN\nON KEY(2) GOSUB 20:ON PLAY(7) GOSUB 10:ON TIMER(10) GOSUB 10\n");
    Addr line20 = s.in.mem.word(s.in.program_start);
    EXPECT_EQ(s.in.mem.word(static_cast<Addr>(trap_record(event::key1 + 1) + 1)), line20);
    // ON KEY only names the handler; the trap stays off until KEY(2) ON.
    EXPECT_EQ(s.status(event::key1 + 1), 0);
    EXPECT_EQ(s.in.mem[layout::play_threshold], 7);
    // Ten seconds are 180 + 2 = 182 ticks, with 12/5 cut to 2 by integer division: 18.2 ticks a
    // second. For one second the fraction is lost, which gives the 18 seen in the timer test.
    EXPECT_EQ(s.in.mem.word(layout::timer_interval), 18 * 10 + 12 / 5);
    s.type("ON KEY(2) GOSUB 0\n");
    EXPECT_EQ(s.in.mem.word(static_cast<Addr>(trap_record(event::key1 + 1) + 1)), 0);
}

// ---- Light pen, joysticks and triggers --------------------------------------------------------

TEST(PenStickStrig, ArgumentsAndSwitchesWithNoDeviceConnected) {
    // PEN and STRIG give error 5 before their ON and after their OFF, while STICK needs no switch.
    // RESUME NEXT goes on with the following statement of the same line, so one line can show both
    // the refusal and the values after switching on. Arguments just past the end (10, 8 and 4) are
    // refused as well.
    EventSession s;
    EXPECT_EQ(s.run("10 ON ERROR GOTO 100\n"
                    "20 PRINT PEN(0): PEN ON: PRINT PEN(0); PEN(3); PEN(6): PRINT PEN(10)\n"
                    "30 PRINT STRIG(0): STRIG ON: PRINT STRIG(0); STRIG(7): PRINT STRIG(8)\n"
                    "40 PRINT STICK(1); STICK(0); STICK(3): PRINT STICK(4)\n"
                    "50 PEN OFF: PRINT PEN(1): STRIG OFF: PRINT STRIG(1): END\n"
                    "100 PRINT \"ERROR\"; ERR: RESUME NEXT\n"),
              "ERROR 5 \n 0  0  1 \nERROR 5 \n"
              "ERROR 5 \n 0  0 \nERROR 5 \n"
              " 0  0  0 \nERROR 5 \n"
              "ERROR 5 \nERROR 5 \n");
}

// Both model values must give the same readings, whichever way the sticks are reached. STICK(0)
// samples the axes and the others return that sample: the first STICK(1) is 0 because nothing has
// been sampled yet, and after STICK(0) has returned 10 it gives 200.
TEST(PenStickStrig, SticksThroughTheJoystickServiceOrTheGamePort) {
    for (uint8_t model : {uint8_t{0xFC}, uint8_t{0xFF}}) {
        MachineOptions o = on_virtual_clock();
        o.model = model;
        Session s(install_extension, o);
        s.machine.devices.axis[0] = 10;
        s.machine.devices.axis[1] = 200;
        s.machine.devices.axis[3] = 0;
        std::string out = s.type("PRINT STICK(1); STICK(0); STICK(1); STICK(2); STICK(3)\n");
        EXPECT_NE(out.find(" 0  10  200  0  0 "), std::string::npos) << +model << out;
    }
}

// The first press, ticks 3 to 5, belongs to STRIG(0) and STRIG(1), so the loops on STRIG(3) wait
// for the second one, at tick 20, and for its release at 25. Both presses are then over but still
// latched: STRIG(0) and STRIG(2) give -1 once and 0 on the next read, while STRIG(1) and STRIG(3)
// show the present state, 0.
TEST(PenStickStrig, APressBetweenTwoReadsIsSeenOnceAndHoldingOnlyWhileHeld) {
    EventSession s;
    s.at_tick(3, [](Machine& m) { m.devices.buttons = 0x10; });
    s.at_tick(5, [](Machine& m) { m.devices.buttons = 0; });
    s.at_tick(20, [](Machine& m) { m.devices.buttons = 0x40; });
    s.at_tick(25, [](Machine& m) { m.devices.buttons = 0; });
    EXPECT_EQ(s.run("10 STRIG ON\n"
                    "20 IF STRIG(3) = 0 THEN 20\n"
                    "30 IF STRIG(3) THEN 30\n"
                    "40 PRINT STRIG(0); STRIG(0); STRIG(1); STRIG(2); STRIG(2); STRIG(3)\n"),
              "-1  0  0 -1  0  0 \n");
}

TEST(PenStickStrig, ATriggerTrapTakesThePressAndThePenLatchesWhereItWasPressed) {
    EventSession s;
    // Held for one tick's poll: one call of the handler.
    s.at_tick(3, [](Machine& m) { m.devices.buttons = 0x20; });
    s.at_tick(4, [](Machine& m) { m.devices.buttons = 0; });
    // The device counts rows and columns from 0 and PEN from 1, so row 6 and column 37 are read as
    // 7 and 38.
    s.at_tick(6, [](Machine& m) {
        m.devices.pen_x = 300;
        m.devices.pen_y = 50;
        m.devices.pen_row = 6;
        m.devices.pen_col = 37;
        m.devices.pen_down = true;
    });
    // The pen moves while still down. PEN(1), PEN(2), PEN(6) and PEN(7) must keep the place of the
    // press (300, 50, 7, 38), while PEN(4), PEN(5), PEN(8) and PEN(9) follow to 20, 50, 7, 3.
    s.at_tick(8, [](Machine& m) {
        m.devices.pen_x = 20;
        m.devices.pen_col = 2;
    });
    s.at_tick(10, [](Machine& m) { m.devices.pen_down = false; });
    EXPECT_EQ(s.run("10 ON STRIG(4) GOSUB 100: STRIG(4) ON: PEN ON\n"
                    "20 IF PEN(3) = 0 THEN 20\n"
                    "30 IF PEN(3) THEN 30\n"
                    "40 PRINT STRIG(4); PEN(0); PEN(0); PEN(3)\n"
                    "50 FOR I=1 TO 9: PRINT PEN(I);: NEXT: PRINT: END\n"
                    "100 PRINT \"TRIGGER\": RETURN\n"),
              "TRIGGER\n"
              " 0 -1  0  0 \n"
              " 300  50  0  20  50  7  38  7  3 \n");
}

} // namespace
} // namespace basic
