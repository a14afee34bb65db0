// INPUT and READ where the transcript alone does not show the fault: where assigned strings
// live, the DATA search over text that looks like tokens, and Ctrl-Break while typing.
#include <gtest/gtest.h>

#include <string>

#include "core_session.h"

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
    Session s;
    s.in.hooks[Hook::read_input_line] = break_first_reply;
    std::string out = s.type(
        "10 PRINT \"A\"\n"
        "20 INPUT X\n"
        "30 PRINT X\n"
        "RUN\n"
        "CONT\n"
        "7\n");
    EXPECT_EQ(after(out, "RUN"), "A\n? \nОСТАНОВ В СТРОКЕ 20\nБЕЙСИК:\nCONT\n? 7\n 7 \n");
}

} // namespace
} // namespace basic
