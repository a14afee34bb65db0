// INPUT and READ where the transcript alone does not show the fault: where assigned strings
// live, the DATA search over text that looks like tokens, Ctrl-Break while typing, and
// INPUT$ from the keyboard.
#include <gtest/gtest.h>

#include <string>

#include "core_session.h"
#include "screen_harness.h"

namespace basic {
namespace {

// The text after the line that starts the run (RUN or CONT).
std::string after(const std::string& out, const std::string& typed) {
    size_t at = out.find(typed + "\n");
    EXPECT_NE(at, std::string::npos) << out;
    return at == std::string::npos ? out : out.substr(at + typed.size() + 1);
}

TEST(Read, DataSearchPassesOverStringsRemAndDataTextThatLookLikeTokens) {
    // ┤ is the byte 0x84, the DATA token; ■ is 0xFE, the prefix of two-byte tokens.
    Session s;
    std::string out = s.type(
        "10 REM :┤8 ■\n"
        "20 A$=\":┤9\":DATA ■,5\n"
        "30 READ B$,C:PRINT B$;C\n"
        "RUN\n");
    EXPECT_EQ(after(out, "RUN"), "■ 5 \n");
}

TEST(Read, DataStringsStayInTheProgramWhileRepliesAreCopiedToStringSpace) {
    Session s;
    std::string out = s.type(
        "10 DATA HELLO\n"
        "20 READ A$:INPUT B$\n"
        "30 P=VARPTR(A$):Q=VARPTR(B$)\n"
        "40 PRINT PEEK(P+1)+256*PEEK(P+2)-P;PEEK(Q+1)+256*PEEK(Q+2)>60000;A$;B$\n"
        "RUN\n"
        "WORLD\n");
    // A$'s text lies before its own variable record (in the program), B$'s at the top.
    std::string shown = after(out, "RUN");
    EXPECT_EQ(shown.substr(0, 8), "? WORLD\n");
    EXPECT_EQ(shown.substr(8, 1), "-") << shown;
    EXPECT_EQ(shown.substr(shown.size() - 15), " -1 HELLOWORLD\n") << shown;
}

// Stands for Ctrl-Break pressed while the first reply is typed; later replies are read.
HookResult break_first_reply(Interp& in, HookCall& call) {
    if (in.cont_pos != 0) return HookResult::Continue;
    static_cast<std::string*>(call.data)->clear();
    in.break_flag = 1;
    return HookResult::Complete;
}

TEST(Input, CtrlBreakWhileTypingStopsAndContAsksAgain) {
    struct Case {
        const char* statement;
        const char* shown;  // after RUN
    } cases[] = {
        {"20 INPUT X:PRINT X", "A\n? \nОСТАНОВ В СТРОКЕ 20\nБЕЙСИК:\nCONT\n? 7\n 7 \n"},
        {"20 LINE INPUT \"L:\";X$:PRINT X$",
         "A\nL:\nОСТАНОВ В СТРОКЕ 20\nБЕЙСИК:\nCONT\nL:7\n7\n"},
    };
    for (const Case& c : cases) {
        Session s;
        s.in.hooks.attach(Hook::read_input_line, break_first_reply);
        std::string program = std::string("10 PRINT \"A\"\n") + c.statement + "\n";
        std::string out = s.type(program + "RUN\nCONT\n7\n");
        EXPECT_EQ(after(out, "RUN"), c.shown) << c.statement;
    }
}

using KeyboardInput = testing::ScreenFixture;

// INPUT$ from the keyboard: no echo, an extended key as 0 and its scan code.
TEST_F(KeyboardInput, InputDollarTakesKeysWithoutEcho) {
    in.console.on_screen = true;
    type("A");
    extended_key(testing::scan_up);
    type("B");
    ASSERT_EQ(run("A$=INPUT$(4):PRINT ASC(A$);ASC(MID$(A$,2));ASC(MID$(A$,3));MID$(A$,4)"),
              no_error);
    EXPECT_EQ(row_text(1), " 65  0  72 B");
}

// Ctrl-Break or Ctrl-C while the reply is edited on the screen stops the program at INPUT.
TEST_F(KeyboardInput, AbandonedReplyStopsAtTheStatement) {
    in.console.on_screen = true;
    in.current_line = 10;
    in.statement_start = layout::crunch_colon;
    type("12\x03");
    ASSERT_EQ(run("INPUT A"), no_error);  // ended by the stop
    EXPECT_EQ(row_text(2), "ОСТАНОВ В СТРОКЕ 10\u00A0");
    EXPECT_EQ(in.cont_pos, layout::crunch_colon);
    post_ctrl_break(machine);
    ASSERT_EQ(run("LINE INPUT A$"), no_error);
    // The reply starts on the message's row, which the editor blanks first (it ends in 0xFF).
    EXPECT_EQ(row_text(3), "ОСТАНОВ В СТРОКЕ 10\u00A0");
    EXPECT_EQ(in.break_flag, 0);
}

TEST_F(KeyboardInput, CtrlBreakWhileInputDollarWaitsStopsAtTheStatement) {
    in.console.on_screen = true;
    in.current_line = 10;
    in.statement_start = layout::crunch_colon;
    type("X");
    ASSERT_EQ(run("A$=INPUT$(1)"), no_error);
    post_ctrl_break(machine);
    ASSERT_EQ(run("A$=INPUT$(2)"), no_error);  // ended by the stop
    EXPECT_EQ(row_text(1), "^C");
    EXPECT_EQ(row_text(2), "ОСТАНОВ В СТРОКЕ 10\u00A0");  // 0xFF, the message's end mark
    EXPECT_EQ(in.cont_pos, layout::crunch_colon);  // CONT runs INPUT$ again
}

} // namespace
} // namespace basic
