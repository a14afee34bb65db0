// The text screen: the screen routine's wrapping, scrolling and control codes, and the
// statements and functions SCREEN, WIDTH, CLS, COLOR, LOCATE, PCOPY, CSRLIN, POS, SCREEN().
#include "screen_harness.h"

namespace basic::testing {
namespace {

using Screen = ScreenFixture;

// Ten labels of 8 cells fill the 80 columns: the key digit, up to 6 characters of text, and
// blanks. The last blank is missing here because row_text gives a row without its trailing blanks.
const std::string full_key_line =
    "1LIST   2RUN←   3LOAD\"  4SAVE\"  5CONT←  6,\"LPT1 7TRON←  8TROFF← 9KEY    0SCREEN";

TEST_F(Screen, EightyOneCharactersContinueOnTheNextRowAsOneLogicalLine) {
    ASSERT_EQ(run(R"(PRINT STRING$(81,"A");)"), no_error);
    EXPECT_EQ(row_text(1), std::string(80, 'A'));
    EXPECT_EQ(row_text(2), "A");
    EXPECT_EQ(cursor_row(), 2);
    EXPECT_EQ(cursor_col(), 2);
    // A 0 in row_end says that the row continues in the next one, a nonzero value that the logical
    // line ends there.
    EXPECT_EQ(in.screen.row_end[1], 0);
    EXPECT_NE(in.screen.row_end[2], 0);
    EXPECT_EQ(in.console.column, 1);  // the console column is the cursor's
}

TEST_F(Screen, PrintOnTheBottomRowScrollsRowsOneToTwentyFourOnly) {
    // The 90 characters fill row 23 and 10 cells of row 24; the line end then scrolls, so the text
    // is found one row higher and row 24 is empty.
    ASSERT_EQ(run(R"(LOCATE 23,1:PRINT STRING$(90,"B"))"), no_error);
    EXPECT_EQ(row_text(22), std::string(80, 'B'));
    EXPECT_EQ(row_text(23), std::string(10, 'B'));
    EXPECT_EQ(row_text(24), "");
    EXPECT_EQ(in.screen.row_end[22], 0);  // the row-end table moved with the rows
    EXPECT_NE(in.screen.row_end[23], 0);
    EXPECT_EQ(row_text(25), full_key_line);
    EXPECT_EQ(cursor_row(), 24);
    EXPECT_EQ(attr_at(25, 1), 0x07);  // key digit in the current attribute
    EXPECT_EQ(attr_at(25, 2), 0x70);  // label text in reverse video
}

TEST_F(Screen, RowTwentyFiveBelongsToTheKeyLineUntilKeyOff) {
    // While the key line is shown, LOCATE refuses its row; KEY OFF both blanks the row and opens
    // it.
    EXPECT_EQ(run("LOCATE 25,1"), err::illegal_function_call);
    ASSERT_EQ(run("KEY OFF"), no_error);
    EXPECT_EQ(row_text(25), "");
    ASSERT_EQ(run(R"(LOCATE 25,1:PRINT "Z")"), no_error);
    EXPECT_EQ(row_text(25), "Z");
    EXPECT_EQ(cursor_row(), 24);  // moving down from row 25 scrolls the window
    EXPECT_EQ(row_text(25), "Z");
}

TEST_F(Screen, LocateMovesTheCursorAndRejectsBadArguments) {
    ASSERT_EQ(run("LOCATE 5,7"), no_error);
    EXPECT_EQ(operand_int(operand_csrlin, "CSRLIN"), 5);
    // fn_pos is called directly, so the buffer holds only the argument that would follow the name
    // POS. The result is left in the accumulator.
    crunch_text(in, "(0)");
    TextPos pos = layout::crunch_buffer;
    current_char(in, pos);
    fn_pos(in, pos);
    EXPECT_EQ(in.acc.int_value(), 7);
    // Empty arguments keep the current row and column; the last two set the first and last line of
    // the cursor shape.
    ASSERT_EQ(run("LOCATE ,,1,3,4"), no_error);
    EXPECT_EQ(cursor_row(), 5);
    EXPECT_EQ(in.screen.cursor_start, 3);
    EXPECT_EQ(in.screen.cursor_end, 4);
    ASSERT_EQ(run("LOCATE ,,,20"), no_error);
    EXPECT_EQ(in.screen.cursor_start, 4);  // start is kept modulo 16
    // The range of the start line is tested before the reduction modulo 16: 20 passes above, 32
    // fails here. A comma with nothing after it is a missing operand, a sixth argument a syntax
    // error.
    const struct {
        const char* line;
        uint8_t code;
    } cases[] = {
        {"LOCATE 0,1", err::illegal_function_call},  {"LOCATE 1,81", err::illegal_function_call},
        {"LOCATE 1,1,1,32", err::illegal_function_call}, {"LOCATE 1,1,", err::missing_operand},
        {"LOCATE 1,1,1,1,1,1", err::syntax},          {"LOCATE 300", err::illegal_function_call},
    };
    for (const auto& c : cases) EXPECT_EQ(run(c.line), c.code) << c.line;
    EXPECT_EQ(cursor_row(), 5);  // a rejected LOCATE moves nothing
    EXPECT_EQ(cursor_col(), 7);
}

TEST_F(Screen, ColorGivesTheAttributeOfTextAndOfTheClearedScreen) {
    ASSERT_EQ(run(R"(COLOR 14,1:CLS:PRINT "X";)"), no_error);
    EXPECT_EQ(attr_at(1, 1), 0x1E);
    EXPECT_EQ(attr_at(10, 40) & 0x70, 0x10);  // blue background everywhere
    EXPECT_EQ(attr_at(25, 2), 0x07);          // labels are not reverse on a coloured background
    // Adding 16 to the foreground asks for blinking, which is bit 7 of the attribute: 0x80 + 0x10
    // + 0x0E = 0x9E.
    ASSERT_EQ(run(R"(COLOR 16+14,1:PRINT "Y";)"), no_error);
    EXPECT_EQ(attr_at(1, 2), 0x9E);
    ASSERT_EQ(run(R"(LOCATE 24,1:PRINT)"), no_error);
    EXPECT_EQ(attr_at(24, 1), 0x9E);  // scrolling fills with the blank attribute
    const struct {
        const char* line;
        uint8_t code;
    } cases[] = {
        {"COLOR 32", err::illegal_function_call}, {"COLOR 1,16", err::illegal_function_call},
        {"COLOR 1,1,16", err::illegal_function_call}, {R"(COLOR "A")", err::type_mismatch},
        {"COLOR 1,2,3,4", err::syntax},
    };
    for (const auto& c : cases) EXPECT_EQ(run(c.line), c.code) << c.line;
    // COLOR 1,16 has a good first argument, yet the attribute is unchanged: nothing may be stored
    // until the whole list is accepted.
    EXPECT_EQ(in.screen.attr, 0x9E);
}

TEST_F(Screen, ColorInTheGraphicsModes) {
    // In SCREEN 1 the two arguments of COLOR are the background and the palette.
    ASSERT_EQ(run("SCREEN 1:COLOR 1,0"), no_error);
    EXPECT_EQ(in.screen.background, 1);
    EXPECT_EQ(in.screen.cga_palette, 0);
    EXPECT_EQ(in.screen.blank_attr, 0);
    EXPECT_EQ(run("SCREEN 2:COLOR 1"), err::illegal_function_call);
}

TEST_F(Screen, ActivePageIsWrittenWhileTheVisualPageIsShown) {
    // The third and fourth arguments are the active and the visual page. The text goes to page 1
    // while row_text reads the shown page 0, so row 1 looks empty until the next SCREEN shows page
    // 1.
    ASSERT_EQ(run(R"(SCREEN 0,1,1,0:CLS:PRINT "PAGE1")"), no_error);
    EXPECT_EQ(row_text(1), "");
    EXPECT_EQ(row_text(25), full_key_line);
    ASSERT_EQ(run("SCREEN ,,1,1"), no_error);
    EXPECT_EQ(row_text(1), "PAGE1");
    EXPECT_EQ(in.screen.bios_mode, 3);  // no mode change: the pages kept their contents
    // At 80 columns the pages are 0 to 3, so 4 is refused in either place, and SCREEN 1 refuses
    // page 1. SCREEN 7 fails here because the extension forms are not switched on.
    const struct {
        const char* line;
        uint8_t code;
    } cases[] = {
        {"SCREEN 3", err::illegal_function_call},     {"SCREEN 7", err::illegal_function_call},
        {"SCREEN 0,1,4", err::illegal_function_call}, {"SCREEN 0,1,0,4", err::illegal_function_call},
        {"SCREEN 1,0,1", err::illegal_function_call}, {"SCREEN 0,1,0,0,0", err::syntax},
        {"SCREEN 256", err::illegal_function_call},
    };
    for (const auto& c : cases) EXPECT_EQ(run(c.line), c.code) << c.line;
    EXPECT_EQ(row_text(1), "PAGE1");  // nothing changed by a rejected SCREEN
}

TEST_F(Screen, ModeChangeResetsColoursPagesAndTheWindow) {
    // The last SCREEN changes its second argument from 1 to 0, which takes the BIOS mode from 3 to
    // 2. That is a real mode change, so the omitted pages fall back to 0 instead of being kept.
    ASSERT_EQ(run(R"(COLOR 2,1:SCREEN 0,1,1,1:PRINT "X":SCREEN 0,0)"), no_error);
    EXPECT_EQ(in.screen.bios_mode, 2);
    EXPECT_EQ(in.screen.active_page, 0);
    EXPECT_EQ(in.screen.visual_page, 0);
    EXPECT_EQ(in.screen.attr, 7);
    EXPECT_EQ(cursor_row(), 1);
    EXPECT_EQ(row_text(25), full_key_line);
}

TEST_F(Screen, ExtensionFormsKnowTheEgaModes) {
    // Must come first, since without these forms a mode such as SCREEN 7 is refused.
    use_extension_forms();
    ASSERT_EQ(run("SCREEN 9"), no_error);
    EXPECT_EQ(in.screen.bios_mode, 0x10);
    EXPECT_EQ(in.screen.attr, 15);
    EXPECT_EQ(run("COLOR 16"), err::illegal_function_call);
    ASSERT_EQ(run("COLOR 3,63"), no_error);
    EXPECT_EQ(in.screen.attr, 3);
    EXPECT_EQ(run("SCREEN 10"), err::illegal_function_call);  // needs a monochrome display
    ASSERT_EQ(run("SCREEN 7,,7,7"), no_error);
    EXPECT_EQ(in.screen.width, 40);
    ASSERT_EQ(run("WIDTH 80"), no_error);
    EXPECT_EQ(in.screen.bios_mode, 0x0E);  // SCREEN 8
}

TEST_F(Screen, PcopyCopiesOnePageOfTheMode) {
    ASSERT_EQ(run(R"(PRINT "COPY")"), no_error);
    // The statement is called with its argument text alone. Page 1 has to be shown before row_text
    // can see the copy.
    ASSERT_EQ(run_arguments(stmt_pcopy, "0,1"), no_error);
    ASSERT_EQ(run("SCREEN ,,1,1"), no_error);
    EXPECT_EQ(row_text(1), "COPY");
    EXPECT_EQ(row_text(25), full_key_line);
    EXPECT_EQ(run_arguments(stmt_pcopy, "0,4"), err::illegal_function_call);
    EXPECT_EQ(run_arguments(stmt_pcopy, "0"), err::syntax);
    ASSERT_EQ(run("WIDTH 40"), no_error);
    EXPECT_EQ(run_arguments(stmt_pcopy, "0,7"), no_error);  // 40 columns: pages 0..7
}

TEST_F(Screen, ScreenFunctionReadsTheActivePage) {
    ASSERT_EQ(run(R"(CLS:PRINT "A")"), no_error);
    EXPECT_EQ(operand_int(operand_screen, "SCREEN(1,1)"), 'A');
    EXPECT_EQ(operand_int(operand_screen, "SCREEN(1,1,1)"), 7);
    EXPECT_EQ(operand_int(operand_screen, "SCREEN(1,1,0)"), 'A');
    EXPECT_EQ(cursor_row(), 2);  // the interpreter's cursor stays where output left it
    // Row 25 is refused while the key line is on, the same rule as for LOCATE, and can be read
    // after KEY OFF.
    EXPECT_THROW(operand(operand_screen, "SCREEN(25,1)"), BasicError);
    EXPECT_THROW(operand(operand_screen, "SCREEN(1,81)"), BasicError);
    ASSERT_EQ(run("KEY OFF"), no_error);
    EXPECT_EQ(operand_int(operand_screen, "SCREEN(25,1)"), ' ');
}

TEST_F(Screen, WidthSwitchesToThePartnerMode) {
    ASSERT_EQ(run("WIDTH 40"), no_error);
    EXPECT_EQ(in.screen.bios_mode, 1);
    EXPECT_EQ(in.console.width, 40);
    EXPECT_EQ(row_text(25), "1LIST   2RUN←   3LOAD\"  4SAVE\"  5CONT←");
    ASSERT_EQ(run("WIDTH 80"), no_error);
    EXPECT_EQ(in.screen.bios_mode, 3);
    EXPECT_EQ(run("WIDTH 60"), err::illegal_function_call);
    // SCREEN 2 and SCREEN 1 are partners, so WIDTH alone switches between these graphics modes in
    // both directions.
    ASSERT_EQ(run("SCREEN 2:WIDTH 40"), no_error);
    EXPECT_EQ(in.screen.bios_mode, 4);  // SCREEN 1
    ASSERT_EQ(run("WIDTH 80"), no_error);
    EXPECT_EQ(in.screen.bios_mode, 6);
}

TEST_F(Screen, PokedVideoMemoryShowsOnTheScreen) {
    // A cell is a character byte and an attribute byte, so row 2 starts at offset 80 * 2 = 160 and
    // its first attribute is at 161.
    ASSERT_EQ(run("DEF SEG=&HB800:POKE 160,65:POKE 161,&H1F"), no_error);
    EXPECT_EQ(row_text(2), "A");
    EXPECT_EQ(attr_at(2, 1), 0x1F);
    EXPECT_EQ(operand_int(operand_screen, "SCREEN(2,1)"), 'A');
}

TEST_F(Screen, CursorCodesAndFormFeed) {
    ASSERT_EQ(run("LOCATE 2,1:PRINT CHR$(29);"), no_error);
    EXPECT_EQ(cursor_row(), 1);
    EXPECT_EQ(cursor_col(), 80);
    ASSERT_EQ(run("PRINT CHR$(28);"), no_error);  // right at the last column: as a line feed
    EXPECT_EQ(cursor_row(), 2);
    EXPECT_EQ(in.screen.row_end[1], 0);
    // Up from row 2 gives row 1, a second up stays there, and down returns to row 2.
    ASSERT_EQ(run("PRINT CHR$(30);CHR$(30);CHR$(31);"), no_error);
    EXPECT_EQ(cursor_row(), 2);
    // CHR$(11) moves to the top left corner, so C lands in row 1 although AB was printed in row 2.
    ASSERT_EQ(run(R"(PRINT "AB";CHR$(11);"C";CHR$(10);)"), no_error);
    EXPECT_EQ(row_text(1), "C");
    EXPECT_EQ(cursor_row(), 2);
    ASSERT_EQ(run("PRINT CHR$(1);CHR$(12);"), no_error);
    EXPECT_EQ(row_text(1), "");
    EXPECT_EQ(row_text(2), "");
    EXPECT_EQ(cursor_row(), 1);
    EXPECT_NE(in.screen.row_end[1], 0);  // the screen is cleared with its row-end table
}

TEST_F(Screen, CarriageReturnClearsTheRowWhileListing) {
    ASSERT_EQ(run(R"(PRINT "OLD TEXT ON THIS ROW")"), no_error);
    screen_move_cursor(in, 1, 1);
    // With the flag set, the line end blanks the rest of the row, so nothing of the old text is
    // left behind NEW.
    in.screen.cr_clears = true;
    ASSERT_EQ(run(R"(PRINT "NEW")"), no_error);
    EXPECT_EQ(row_text(1), "NEW");
    // With the flag off the N overwrites one cell and EW remains from before; a clearing line end
    // would leave just N.
    in.screen.cr_clears = false;
    screen_move_cursor(in, 1, 1);
    ASSERT_EQ(run(R"(PRINT "N")"), no_error);
    EXPECT_EQ(row_text(1), "NEW");
}

} // namespace
} // namespace basic::testing
