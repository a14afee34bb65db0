// What one direct-mode statement writes, taken from a whole session.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "core_session.h"

namespace basic {

// The output of `statement` typed at the prompt: the echo of the typed line and the next
// prompt taken away.  The prompt begins on a fresh line, so output that ends without a new
// line gets one.
inline std::string printed(const std::string& statement) {
    Session s;
    std::string out = s.type(statement + "\nREM\n");
    std::string head = "БЕЙСИК:\n" + statement + "\n";
    std::string tail = "БЕЙСИК:\nREM\n";
    bool framed = out.size() >= head.size() + tail.size() && out.starts_with(head) &&
                  out.ends_with(tail);
    EXPECT_TRUE(framed) << out;
    if (!framed) return out;
    return out.substr(head.size(), out.size() - head.size() - tail.size());
}

} // namespace basic
