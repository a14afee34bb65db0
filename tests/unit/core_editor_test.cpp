// The full-screen line editor: logical lines over several rows, the editing keys, Enter
// reading the logical line back from the screen, the direct and statement forms, Ctrl-C,
// and the cursor placement for editing a listed line.
#include "console/screen_parts.h"
#include "screen_harness.h"

namespace basic::testing {
namespace {

using Editor = ScreenFixture;

// Cursor codes as the keys deliver them.
#define RIGHT "\x1C"
#define LEFT "\x1D"
#define UP "\x1E"
#define HOME "\x0B"
#define END "\x0E"
#define INS "\x12"
#define DEL "\x7F"
#define CTRL_B "\x02"
#define CTRL_C "\x03"
#define CTRL_E "\x05"
#define CTRL_F "\x06"
#define CTRL_J "\x0A"

TEST_F(Editor, HundredCharactersMakeTwoRowsReadFromEitherRow) {
    std::string hundred;
    for (int i = 0; i < 100; ++i) hundred += static_cast<char>('A' + i % 26);
    type(hundred + "\r");
    EXPECT_EQ(read_line(), hundred);
    EXPECT_EQ(row_text(1), hundred.substr(0, 80));
    EXPECT_EQ(row_text(2), hundred.substr(80));
    EXPECT_EQ(cursor_row(), 3);
    type(hundred + UP "\r");  // Enter on the first of its two rows
    EXPECT_EQ(read_line(), hundred);
    EXPECT_EQ(cursor_row(), 5);  // below the whole logical line
}

TEST_F(Editor, EditingKeys) {
    const struct {
        const char* keys;
        std::string line;
    } cases[] = {
        {"ABC" LEFT LEFT DEL "\r", "AC"},
        {"ABC" LEFT LEFT INS "XY\r", "AXYBC"},
        {"ABC" LEFT LEFT INS "X" LEFT "Z\r", "AZBC"},  // a cursor key ends insert mode
        {"ABCDEF" LEFT LEFT LEFT CTRL_E "\r", "ABC"},
        {"AB" HOME END "C\r", "ABC"},
        {"AB\b\bC\r", "C"},
        {"\bX\r", "X"},  // Backspace at the start of the line deletes nothing
        {"A\tB\r", "A       B"},
        {"AB" HOME INS "\t\r", "        AB"},
        {"ABCD" LEFT LEFT INS CTRL_J "\r", "AB" + std::string(78, ' ') + "CD"},
        {"A" CTRL_J "B\r", "A" + std::string(79, ' ') + "B"},
        {"OLD\x1BNEW\r", "NEW"},  // Esc
        {"   \r", ""},
    };
    for (const auto& c : cases) {
        screen_clear(in);
        type(c.keys);
        EXPECT_EQ(read_line(), c.line) << c.keys;
        EXPECT_FALSE(in.screen.insert_mode) << c.keys;  // Enter ends insert mode
    }
}

TEST_F(Editor, ExtendedKeysStandForEditingCodes) {
    type("ABCD");
    extended_key(scan_left);
    extended_key(scan_left);
    extended_key(scan_insert);
    type("X");
    extended_key(scan_delete);  // also ends insert mode
    extended_key(scan_end);
    type("E");
    extended_key(scan_home);
    extended_key(scan_right);
    type("Y");
    extended_key(0x3F + 0x20);  // an extended key without an editing meaning
    type("\r");
    EXPECT_EQ(read_line(), "AYXDE");
}

TEST_F(Editor, WordMovesStopOnLettersAndDigits) {
    type("10 PRINT A$" LEFT LEFT LEFT LEFT LEFT LEFT LEFT CTRL_F "B");
    type(CTRL_B CTRL_B "?\r");
    EXPECT_EQ(read_line(), "10 ?RINT B$");
    screen_clear(in);
    type("AB" CTRL_B CTRL_B CTRL_B "Z\r");  // no further than the window's top-left corner
    EXPECT_EQ(read_line(), "ZB");
}

TEST_F(Editor, EnteringAListedLineReturnsTheWholeLine) {
    ASSERT_EQ(run(R"(PRINT "10 PRINT ";CHR$(34);"HELLO";CHR$(34))"), no_error);
    ASSERT_EQ(run(R"(PRINT "БЕЙСИК:")"), no_error);
    type(UP UP RIGHT RIGHT RIGHT RIGHT RIGHT RIGHT RIGHT RIGHT RIGHT RIGHT "J\r");
    EXPECT_EQ(read_line(), "10 PRINT \"JELLO\"");
    EXPECT_EQ(row_text(1), "10 PRINT \"JELLO\"");
    EXPECT_EQ(cursor_row(), 2);  // below the edited line
    EXPECT_EQ(cursor_col(), 1);
}

TEST_F(Editor, InsertIntoAFullRowOpensARowBelow) {
    ASSERT_EQ(run(R"(PRINT STRING$(79,"A");"Z";)"), no_error);  // row 1 full, cursor on row 2
    type(UP INS "X\r");
    std::string expected = "X" + std::string(79, 'A') + "Z";
    EXPECT_EQ(read_line(), expected);
    EXPECT_EQ(row_text(1), expected.substr(0, 80));
    EXPECT_EQ(row_text(2), "Z");
    EXPECT_EQ(in.screen.row_end[1], 0);
    EXPECT_NE(in.screen.row_end[2], 0);
}

TEST_F(Editor, InsertIntoTheFullBottomRowScrollsTheWindow) {
    ASSERT_EQ(run(R"(LOCATE 23,1:PRINT "TOP";)"), no_error);
    for (uint8_t c = 1; c <= 80; ++c) write_cell(in, 24, c, {c < 80 ? uint8_t('A') : uint8_t('Z'), 7});
    screen_move_cursor(in, 24, 1);
    type(INS "X\r");
    EXPECT_EQ(read_line(), "X" + std::string(79, 'A') + "Z");
    EXPECT_EQ(row_text(21), "TOP");  // once to open the row, once for the line's end
    EXPECT_EQ(row_text(23), "Z");
    EXPECT_EQ(row_text(24), "");
    EXPECT_EQ(row_text(25).substr(0, 5), "1LIST");
}

TEST_F(Editor, BackspaceAtColumnOneOfAContinuedRowDeletesTheLastCharacterAbove) {
    type(std::string(79, 'A') + "BCD" LEFT LEFT "\b");
    type("\r");
    EXPECT_EQ(read_line(), std::string(79, 'A') + "CD");
    EXPECT_EQ(row_text(2), "D");
}

TEST_F(Editor, StatementFormReadsOnlyWhatFollowsThePrompt) {
    ASSERT_EQ(run(R"(PRINT "NAME? ";)"), no_error);
    type("BOB\r");
    EXPECT_EQ(read_line(LineForm::statement), "BOB");
    EXPECT_EQ(row_text(1), "NAME? BOB");
    ASSERT_EQ(run(R"(PRINT "NAME? ";)"), no_error);
    type("X\x1B" "ANN\r");  // Esc erases the prompt with the line
    EXPECT_EQ(read_line(LineForm::statement), "ANN");
    EXPECT_EQ(row_text(2), "ANN");
}

TEST_F(Editor, SameLineInputLeavesTheCursorAfterTheReply) {
    in.console.same_line_input = true;
    ASSERT_EQ(run(R"(PRINT "? ";)"), no_error);
    type("42\r");
    EXPECT_EQ(read_line(LineForm::statement), "42");
    EXPECT_EQ(cursor_row(), 1);
    EXPECT_EQ(cursor_col(), 5);
}

TEST_F(Editor, CtrlCAbandonsTheLineBelowIt) {
    type(std::string(85, 'Q') + LEFT LEFT LEFT UP CTRL_C);
    bool abandoned = false;
    EXPECT_EQ(read_line(LineForm::direct, &abandoned), "");
    EXPECT_TRUE(abandoned);
    EXPECT_EQ(row_text(1), std::string(80, 'Q'));  // the text stays on the screen
    EXPECT_EQ(cursor_row(), 3);
    EXPECT_EQ(cursor_col(), 1);
}

TEST_F(Editor, ErrorMarkerRowIsBlankedBeforeInput) {
    ASSERT_EQ(run(R"(PRINT "ERROR";CHR$(255);)"), no_error);
    type("X\r");
    EXPECT_EQ(read_line(), "X");
    EXPECT_EQ(row_text(1), "      X");
}

TEST_F(Editor, EditCursorGoesToTheFirstRowOfTheDisplayedLine) {
    ASSERT_EQ(run(R"(PRINT "10 REM "+STRING$(90,"R");)"), no_error);
    screen_place_edit_cursor(in);
    EXPECT_EQ(cursor_row(), 1);
    EXPECT_EQ(cursor_col(), 1);
    screen_clear(in);
    ASSERT_EQ(run(R"(PRINT "20 REM "+STRING$(73,"R");)"), no_error);  // fills row 1 exactly
    EXPECT_EQ(cursor_row(), 2);
    screen_place_edit_cursor(in);
    EXPECT_EQ(cursor_row(), 1);
    EXPECT_NE(in.screen.row_end[1], 0);  // no empty row was joined to the line
    type("\r");
    EXPECT_EQ(read_line(), "20 REM " + std::string(73, 'R'));
}

} // namespace
} // namespace basic::testing
