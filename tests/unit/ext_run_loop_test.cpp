// Sessions with the extension installed: the redirected-handle exit, jumps and the store.
#include <gtest/gtest.h>

#include "core_session.h"
#include "runtime/extension.h"
#include "text/program_store.h"

namespace basic {
namespace {

TEST(RunLoop, UntrappedErrorEndsARedirectedSessionWithStatusOne) {
    Session s(install_extension);
    std::string out = s.type("10 GOTO 30\nRUN\nPRINT 1\n");
    EXPECT_EQ(out, "БЕЙСИК:\n10 GOTO 30\nRUN\nНЕСУЩЕСТВУЮЩИЙ НОМЕР В СТРОКЕ 10\n");
    EXPECT_EQ(s.status, 1);
}

TEST(RunLoop, JumpRewritesTheReferenceAsAnAddressAndEditsTurnItBack) {
    Session s(install_extension);
    s.type("10 GOTO 20\n20 END\nRUN\n");
    Addr line10 = s.in.program_start;
    // link, number, GOTO, blank, then the reference constant
    EXPECT_EQ(s.in.mem[static_cast<Addr>(line10 + 6)], 0x0D);
    Addr line20 = s.in.mem.word(line10);
    EXPECT_EQ(s.in.mem.word(static_cast<Addr>(line10 + 7)), line20 - 1);
    EXPECT_TRUE(s.in.pointers_present);
    s.type("30 REM\n");
    EXPECT_EQ(s.in.mem[static_cast<Addr>(line10 + 6)], 0x0E);
    EXPECT_EQ(s.in.mem.word(static_cast<Addr>(line10 + 7)), 20);
}

TEST(RunLoop, ForLoopReenteredDoesNotGrowTheStack) {
    Session s(install_extension);
    s.type("10 N=N+1:FOR I=1 TO 2\n20 IF N<10000 THEN 10\n30 NEXT\nRUN\n");
    // Every re-entry replaced the loop's frame; once it ended only the bottom mark is left.
    EXPECT_EQ(s.in.sp, s.in.memory_top - 2);
    EXPECT_EQ(s.status, 0);
}

TEST(ProgramStore, LinesStayOrderedAndLinkedThroughReplaceAndDelete) {
    Session s(install_extension);
    s.type("30 PRINT 256\n10 X=1\n20 Y=2\n20 Y=22222\n10\n");
    std::vector<uint16_t> numbers;
    for (Addr l = s.in.program_start; s.in.mem.word(l) != 0; l = s.in.mem.word(l)) {
        numbers.push_back(s.in.mem.word(static_cast<Addr>(l + 2)));
        EXPECT_EQ(s.in.mem.word(l), next_line_address(s.in, static_cast<Addr>(l + 4)));
    }
    EXPECT_EQ(numbers, (std::vector<uint16_t>{20, 30}));
}

} // namespace
} // namespace basic
