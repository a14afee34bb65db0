// The keyboard: soft-key and Alt+letter expansion, INKEY$, the KEY statement and the key
// line, Ctrl-Break, and the keyboard filter's trap keys and printer echo.
#include <vector>

#include "screen_harness.h"

namespace basic::testing {
namespace {

using Keys = ScreenFixture;

constexpr uint8_t scan_p = 0x19, scan_prtsc = 0x37;

TEST_F(Keys, SoftKeysTypeTheirStringsIntoTheEditor) {
    function_key(scan_f1);
    type("100\r");
    EXPECT_EQ(read_line(), "LIST 100");
    function_key(scan_f2);  // its CR enters the line
    EXPECT_EQ(read_line(), "RUN");
    EXPECT_EQ(row_text(1), "LIST 100");
    EXPECT_EQ(row_text(2), "RUN");
}

TEST_F(Keys, AltLetterTypesTheFirstKeywordOfTheLetterInDirectMode) {
    const struct {
        char letter;
        const char* typed;
    } cases[] = {{'P', "PRINT "}, {'A', "AUTO "}, {'E', "ELSE "}, {'H', "HEX$ "},
                 {'S', "SCREEN "}, {'X', "XOR "},  {'Q', "Q "},     {'Z', "Z "}};
    for (const auto& c : cases) {
        uint8_t scan = scan_of(static_cast<uint8_t>(c.letter));
        key(0, scan, bda::alt);
        type("1\r");
        EXPECT_EQ(read_line(), std::string(c.typed) + "1") << c.letter;
    }
}

TEST_F(Keys, InkeyTakesOneWaitingKeyAndNeverWaits) {
    in.current_line = 10;  // a running program
    EXPECT_EQ(operand_string(operand_inkey, "INKEY$"), "");
    type("A");
    EXPECT_EQ(operand_string(operand_inkey, "INKEY$"), "A");
    extended_key(scan_up);
    EXPECT_EQ(operand_string(operand_inkey, "INKEY$"), std::string("\0\x48", 2));
    key(0, scan_p, bda::alt);  // no keyword expansion while a program runs
    EXPECT_EQ(operand_string(operand_inkey, "INKEY$"), std::string("\0\x19", 2));
    function_key(scan_f2);  // one character of the soft key per call
    for (const char* expected : {"R", "U", "N", "\r", ""})
        EXPECT_EQ(operand_string(operand_inkey, "INKEY$"), expected);
}

TEST_F(Keys, EmptySoftKeyGivesTheExtendedKey) {
    ASSERT_EQ(run(R"(KEY 1,"")"), no_error);
    EXPECT_EQ(row_text(25).substr(0, 9), "1       2");
    function_key(scan_f1);
    EXPECT_EQ(operand_string(operand_inkey, "INKEY$"), std::string("\0\x3B", 2));
    function_key(scan_f1);  // the editor ignores it
    type("X\r");
    EXPECT_EQ(read_line(), "X");
}

TEST_F(Keys, KeyListShowsTheSoftKeysWithCrAsAnArrow) {
    ASSERT_EQ(run(R"(KEY 1,"HELLO"+CHR$(13))"), no_error);
    EXPECT_EQ(soft_key(in, 0), "HELLO\r");
    EXPECT_EQ(row_text(25).rfind("1HELLO← 2RUN←   3", 0), 0u);
    ASSERT_EQ(run("KEY LIST"), no_error);
    EXPECT_EQ(row_text(1), "F1 HELLO←");
    EXPECT_EQ(row_text(2), "F2 RUN←");
    EXPECT_EQ(row_text(6), "F6 ,\"LPT1:\"←");
    EXPECT_EQ(row_text(10), "F10 SCREEN 0,0,0←");
    EXPECT_EQ(row_text(11), "");
    use_extension_forms();  // with an enhanced keyboard: F11 and F12 too
    ASSERT_EQ(run("CLS:KEY 30,\"ELEVEN\":KEY LIST"), no_error);
    EXPECT_EQ(row_text(11), "F11 ELEVEN");
    EXPECT_EQ(row_text(12), "F12");
}

TEST_F(Keys, KeyStatementErrors) {
    ASSERT_EQ(run(R"(KEY 2,STRING$(20,"A"))"), no_error);
    EXPECT_EQ(soft_key(in, 1), std::string(15, 'A'));  // cut to 15 characters
    const struct {
        const char* line;
        uint8_t code;
    } cases[] = {
        {R"(KEY 11,"X")", err::illegal_function_call}, {R"(KEY 0,"X")", err::illegal_function_call},
        {R"(KEY 15,"A")", err::illegal_function_call}, {"KEY 1,5", err::type_mismatch},
        {"KEY ON 1", err::syntax},                      {R"(KEY 30,"X")", err::illegal_function_call},
    };
    for (const auto& c : cases) EXPECT_EQ(run(c.line), c.code) << c.line;
}

TEST_F(Keys, TrapKeyDefinitionsOfTheExtensionForm) {
    use_extension_forms();
    ASSERT_EQ(run("KEY 15,CHR$(4)+CHR$(46)"), no_error);  // Ctrl+C
    ASSERT_EQ(run("KEY 16,CHR$(1)+CHR$(30)"), no_error);  // either Shift counts as both
    ASSERT_EQ(run("KEY 17,CHR$(&H14)+CHR$(31)"), no_error);  // Scroll Lock never counts
    ASSERT_EQ(run(R"(KEY 18,"AB":KEY 18,"")"), no_error);
    const uint8_t expected[] = {4, 46, 3, 30, 4, 31, 0, 0};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(in.mem[layout::trap_keys + i], expected[i]) << i;
    EXPECT_EQ(run(R"(KEY 15,"A")"), err::illegal_function_call);
    EXPECT_EQ(run(R"(KEY 15,"ABC")"), err::illegal_function_call);
    EXPECT_EQ(run("KEY 26,\"\""), err::illegal_function_call);
}

TEST_F(Keys, KeyOffBlanksTheKeyLineAndKeyOnRedrawsIt) {
    ASSERT_EQ(run("KEY OFF"), no_error);
    EXPECT_EQ(row_text(25), "");
    EXPECT_FALSE(in.screen.key_line);
    ASSERT_EQ(run("WIDTH 40:KEY ON"), no_error);
    EXPECT_EQ(row_text(25), "1LIST   2RUN←   3LOAD\"  4SAVE\"  5CONT←");
    EXPECT_EQ(cursor_row(), 1);  // drawing the line leaves the cursor where it was
}

TEST_F(Keys, CtrlBreakAbandonsTheLineAndIsLeftToTheRunLoopByInkey) {
    post_ctrl_break(machine);
    bool abandoned = false;
    EXPECT_EQ(read_line(LineForm::direct, &abandoned), "");
    EXPECT_TRUE(abandoned);
    EXPECT_EQ(in.break_flag, 0);
    in.current_line = 10;
    post_ctrl_break(machine);
    EXPECT_EQ(operand_string(operand_inkey, "INKEY$"), "");
    EXPECT_NE(in.break_flag, 0);  // the program stops at the next statement
}

TEST_F(Keys, CtrlBreakCancelsAnExpansion) {
    in.current_line = 10;
    function_key(scan_f1);
    EXPECT_EQ(operand_string(operand_inkey, "INKEY$"), "L");
    post_ctrl_break(machine);
    poll_attention(machine);
    in.break_flag = 0;
    EXPECT_EQ(in.screen.expansion_state, expansion::none);
}

std::vector<uint8_t> trapped;  // keys the filter reported, by trap number

bool record_trap(Interp&, uint8_t key) {
    trapped.push_back(key);
    return key != 13;  // the trap of key 13 is off: that key goes on to the BIOS
}

TEST_F(Keys, FilterConsumesTrappedKeysWhileAProgramRuns) {
    trapped.clear();
    in.screen.links.key_trap = record_trap;
    use_extension_forms();
    ASSERT_EQ(run("KEY 15,CHR$(&H80)+CHR$(72)"), no_error);  // Up of the cursor block
    in.current_line = 10;
    function_key(scan_f1);          // key 1
    key(0, scan_up);                // keypad Up: key 11
    extended_key(scan_up);          // cursor-block Up: user key 15
    key(0, scan_right);             // key 13, not on: reaches the BIOS
    key('A', scan_of('A'));
    poll_attention(machine);
    EXPECT_EQ(trapped, (std::vector<uint8_t>{1, 11, 15, 13}));
    EXPECT_EQ(bios_keys_buffered(machine), 2);
    EXPECT_EQ(operand_string(operand_inkey, "INKEY$"), std::string("\0\x4D", 2));
    trapped.clear();
    in.current_line = direct_mode_line;  // no traps in direct mode
    function_key(scan_f1);
    poll_attention(machine);
    EXPECT_TRUE(trapped.empty());
}

TEST_F(Keys, CtrlPrtScTogglesPrinterEcho) {
    key(0, scan_prtsc, bda::ctrl);
    poll_attention(machine);
    EXPECT_TRUE(in.screen.printer_echo);
    key(0, scan_prtsc, bda::ctrl);
    poll_attention(machine);
    EXPECT_FALSE(in.screen.printer_echo);
    key('*', scan_prtsc);  // PrtSc without Ctrl
    poll_attention(machine);
    EXPECT_FALSE(in.screen.printer_echo);
}

TEST(KeysWithoutPrinter, CtrlPrtScNeedsAFirstPrinterPort) {
    MachineOptions o = headless_options();
    o.printers = 0;
    Machine machine(o);
    Interp in(machine);
    install_keyboard_handlers(in);
    KeyEvent e{scan_prtsc, false, bda::ctrl, 0x72, 0};
    keyboard_interrupt(machine, e);
    EXPECT_FALSE(in.screen.printer_echo);
}

} // namespace
} // namespace basic::testing
