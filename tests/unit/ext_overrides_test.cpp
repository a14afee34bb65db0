// The extension's side of the boundary: the override tables, the extension statement table.
#include <gtest/gtest.h>

#include <set>

#include "core_session.h"
#include "runtime/extension.h"

namespace basic {
namespace {

TEST(Overrides, TheExtensionFillsExactlyItsTwentyOneStatements) {
    const std::set<uint8_t> listed = {0xC0, 0xC8, 0xC9, 0x8E, 0x8D, 0x95, 0xC6,
                                      0xC7, 0xC4, 0xC5, 0xB7, 0xA0, 0x85, 0xB0,
                                      0xB8, 0xB9, 0xA9, 0xBB, 0x9E, 0xBA, 0xBF};
    Session core;
    Session ext(install_extension);
    for (unsigned t = first_statement_token; t <= last_statement_token; ++t) {
        EXPECT_EQ(core.in.overrides.statement[t - first_statement_token], nullptr);
        EXPECT_EQ(ext.in.overrides.statement[t - first_statement_token] != nullptr,
                  listed.count(static_cast<uint8_t>(t)) == 1)
            << std::hex << t;
    }
}

TextPos marked_tron(Interp& in, TextPos pos) {
    in.trace = 0x5A;
    return pos;
}

TEST(Overrides, AnOverriddenStatementRunsInsteadOfTheCoresEvenInDirectMode) {
    Session s(install_extension);
    s.type("TRON\n");
    EXPECT_EQ(s.in.trace, 1);
    s.in.overrides.statement[0xA2 - first_statement_token] = marked_tron;
    s.type("TRON\n");
    EXPECT_EQ(s.in.trace, 0x5A);
}

// Runs the stored bytes as a direct line and returns the error code it ended with.
uint8_t run_bytes(Session& s, std::initializer_list<uint8_t> bytes) {
    s.in.stdin_redirected = s.in.stdout_redirected = false;  // errors return to the prompt
    Addr p = layout::crunch_buffer;
    for (uint8_t b : bytes) s.in.mem[p++] = b;
    for (int i = 0; i < 3; ++i) s.in.mem[p++] = 0;
    s.in.err_code = 0;
    try {
        run_from(s.in, layout::crunch_colon);
    } catch (const ToPrompt&) {
    }
    return s.in.err_code;
}

TEST(ExtensionStatements, ReservedTokensAndErdevAsAStatement) {
    Session s(install_extension);
    EXPECT_EQ(run_bytes(s, {0xFE, 0xA0}), err::advanced_feature);
    EXPECT_EQ(run_bytes(s, {0xFE, 0xA6}), err::advanced_feature);
    EXPECT_EQ(run_bytes(s, {0xFE, 0x95}), err::syntax);
    EXPECT_EQ(run_bytes(s, {0xFE, 0x41}), err::syntax);
    Session core;
    EXPECT_EQ(run_bytes(core, {0xFE, 0xA0}), err::syntax);  // the core alone knows no 0xFE
}

} // namespace
} // namespace basic
