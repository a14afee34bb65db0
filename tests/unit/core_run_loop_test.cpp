// The run loop and the direct-mode loop, run in-process with and without the extension.
#include <gtest/gtest.h>

#include "core_session.h"
#include "text/program_store.h"

namespace basic {
namespace {

TEST(RunLoop, CoreAloneRunsAProgram) {
    Session s;
    std::string out = s.type("10 A=1:B=2\n20 END\nTRON\nRUN\n");
    EXPECT_EQ(out, "БЕЙСИК:\n10 A=1:B=2\n20 END\nTRON\nБЕЙСИК:\nRUN\n[10][20]\n");
    EXPECT_EQ(s.status, 0);
}

} // namespace
} // namespace basic
