// The console stream, the character output routine and the layout rules of PRINT, LPRINT and
// WRITE: print zones, TAB and SPC, the fit test at the line width.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "console/console.h"
#include "core_session.h"
#include "direct_output.h"
#include "expr/output.h"

namespace basic {
namespace {

// The capture pointer leads to `out` in the same object, so a Console must stay where it was
// built. `machine` stands before `in` because `in` is constructed on it.
struct Console {
    Machine machine;
    Interp in{machine};
    std::string out;
    Console() { in.console.capture = &out; }
    std::string flushed() {
        console_flush(in);
        return out;
    }
};

TEST(ConsoleStream, WritesUtf8AndOneLineFeedPerLineEnd) {
    Console c;
    // The order of the pair matters: 0D 0A comes out as one line feed, while 0A 0D comes out as
    // two.
    for (uint8_t b : {0x41, 0xB0, 0xEF, 0x0D, 0x0A, 0x42, 0x0A, 0x0D, 0xFF})
        console_put(c.in, b);
    EXPECT_EQ(c.flushed(), "AАя\nB\n\n");
    // The 0xFF that ends a message is not written but takes its cell, like on the screen.
    EXPECT_EQ(c.in.console.column, 1);
}

TEST(ConsoleStream, ReadsLinesAsEightBitTextAndEchoesThem) {
    Console c;
    std::string typed = "ПРИВЕТ\r\nA\n\nlast";
    // The stream reads `typed` in place, so the string must outlive it. A CR LF pair ends one
    // line, and the last line counts although no line end follows it; its echo gains one.
    std::FILE* f = fmemopen(typed.data(), typed.size(), "r");
    c.in.console.input = f;
    std::string line;
    std::vector<std::string> lines;
    while (console_read_line(c.in, line)) lines.push_back(line);
    std::fclose(f);
    EXPECT_EQ(lines, (std::vector<std::string>{"\xBF\xC0\xB8\xB2\xB5\xC2", "A", "", "last"}));
    EXPECT_EQ(c.flushed(), "ПРИВЕТ\nA\n\nlast\n");
}

TEST(ConsoleStream, OutputWaitsForAReadOrAFlush) {
    Console c;
    console_put(c.in, 'X');
    EXPECT_EQ(c.out, "");
    EXPECT_EQ(c.flushed(), "X");
}

TEST(OutputChar, APrintableCharacterAtTheWidthStartsANewLine) {
    Console c;
    c.in.console.width = 40;
    // Forty characters fill the line but do not break it: the line end waits until a further
    // printable character needs a cell.
    output_bytes(c.in, std::string(40, 'x'));
    EXPECT_EQ(c.in.console.column, 40);
    output_char(c.in, 7);  // control characters pass without the test
    output_char(c.in, 'y');
    EXPECT_EQ(c.flushed(), std::string(40, 'x') + "\a\ny");
}

TEST(OutputChar, TabGoesToTheNextMultipleOfEight) {
    Console c;
    // AB ends at column 2, so the TAB gives 6 blanks up to 8; C ends at 9 and gets 7 up to 16.
    output_bytes(c.in, "AB\tC\tD");
    output_bytes(c.in, std::string(7, '-') + "\tE");
    // At a multiple of 8 already, a TAB still moves on to the next one.
    EXPECT_EQ(c.flushed(), "AB      C       D-------        E");
}

TEST(OutputChar, FreshLineOnlyAwayFromTheLeftEdge) {
    Console c;
    output_fresh_line(c.in);
    output_char(c.in, 'A');
    output_fresh_line(c.in);
    output_fresh_line(c.in);
    EXPECT_EQ(c.flushed(), "A\n");
}


std::string blanks(int n) { return std::string(n, ' '); }

struct PrintCase {
    const char* statement;
    std::string expected;
};

TEST(Print, SeparatorsZonesTabSpcAndTheFitTest) {
    // Print zones are 14 wide: A and a comma give 13 blanks, but a 14-character item already ends
    // on a zone start, so the comma moves a whole zone further. TAB counts columns from 1, and 85
    // wraps to 5, hence 4 blanks, while SPC(85) gives 5. In the fit test a number counts with its
    // sign cell and trailing blank, so 12345 needs 7 cells: 73 + 7 = 80 fits, 74 + 7 = 81 does
    // not.
    const PrintCase cases[] = {
        {"PRINT 1;2;3", " 1  2  3 \n"},
        {"PRINT \"A\";\"B\"", "AB\n"},
        {"PRINT -1", "-1 \n"},
        {"PRINT", "\n"},
        {"PRINT \"X\";:PRINT \"Y\"", "XY\n"},
        {"PRINT \"A\",\"B\"", "A" + blanks(13) + "B\n"},
        {"PRINT ,\"B\"", blanks(14) + "B\n"},
        {"PRINT \"ABCDEFGHIJKLMN\",\"B\"", "ABCDEFGHIJKLMN" + blanks(14) + "B\n"},
        {"PRINT 1,:PRINT \"|\"", " 1 " + blanks(11) + "|\n"},
        // From the last zone start (56 for width 80) a comma starts a new line.
        {"PRINT SPC(54);\"A\",\"B\"", blanks(54) + "A" + blanks(1) + "B\n"},
        {"PRINT SPC(55);\"A\",\"B\"", blanks(55) + "A\nB\n"},
        {"PRINT TAB(10);\"X\"", blanks(9) + "X\n"},
        {"PRINT \"ABCDEFGHIJKL\";TAB(5);\"X\"", "ABCDEFGHIJKL\n" + blanks(4) + "X\n"},
        {"PRINT \"ABCD\";TAB(5);\"X\"", "ABCDX\n"},
        {"PRINT TAB(0);\"X\";TAB(-3);\"Y\"", "X\nY\n"},  // column 1 lies behind
        {"PRINT TAB(85);\"X\"", blanks(4) + "X\n"},
        {"PRINT \"A\";SPC(0);\"B\"", "AB\n"},
        {"PRINT SPC(85);\"X\"", blanks(5) + "X\n"},
        {"PRINT SPC(3):PRINT \"|\"", blanks(3) + "|\n"},
        // The fit test: an item that would pass column 80 starts a new line first.
        {"PRINT SPC(78);\"ABCDE\"", blanks(78) + "\nABCDE\n"},
        {"PRINT SPC(75);\"ABCDE\"", blanks(75) + "ABCDE\n"},
        {"PRINT SPC(73);12345", blanks(73) + " 12345 \n"},
        {"PRINT SPC(74);12345", blanks(74) + "\n 12345 \n"},
    };
    for (const PrintCase& c : cases) EXPECT_EQ(printed(c.statement), c.expected) << c.statement;
}

TEST(Print, AnItemLongerThanTheLineWrapsCharacterByCharacter) {
    std::string x10(10, 'X');
    // B$ has 8 * 10 + 5 = 85 characters. No line could hold it, so it starts at column 0 without
    // an empty line before it and breaks after 80.
    std::string statement = "A$=\"" + x10 + "\":B$=A$+A$+A$+A$+A$+A$+A$+A$+\"12345\":PRINT B$";
    EXPECT_EQ(printed(statement), std::string(80, 'X') + "\n12345\n");
}

TEST(Print, TabAndSpcNeedTheirClosingBracket) {
    EXPECT_EQ(printed("PRINT TAB(3"), "СИНТАКСИЧЕСКАЯ ОШИБКА\n");
}

TEST(Write, QuotesStringsAndSeparatesWithCommas) {
    // Numbers come without the blanks of PRINT, and a semicolon is written as a comma. The comma
    // goes out before the next operand is looked for, so it precedes the error message.
    const PrintCase cases[] = {
        {"WRITE 1,\"A\",-2.5", "1,\"A\",-2.5\n"},
        {"WRITE", "\n"},
        {"WRITE 1;\"X,Y\";.5", "1,\"X,Y\",.5\n"},
        {"WRITE 1,", "1,\nОТСУТСТВУЕТ ОПЕРАНД\n"},
        {"WRITE 1 \"A\"", "1\nСИНТАКСИЧЕСКАЯ ОШИБКА\n"},
    };
    for (const PrintCase& c : cases) EXPECT_EQ(printed(c.statement), c.expected) << c.statement;
}

TEST(Lprint, WritesToThePrinterFileWithItsOwnColumn) {
    std::string path = ::testing::TempDir() + "lpt1_test.txt";
    {
        Session s;
        s.in.console.printer.lpt1_path = path;
        // AB and the 3 with its two blanks take 5 cells, Я the sixth, and the comma adds 8 blanks
        // up to 14. LPOS counts from 1, so it gives 3 after AB and 1 after the line end.
        std::string out = s.type("LPRINT \"AB\";:LPRINT LPOS(0);\"Я\",\"Z\"\nPRINT LPOS(1)\n");
        EXPECT_NE(out.find("PRINT LPOS(1)\n 1 \n"), std::string::npos) << out;
    }
    // The Session has ended with its block, so the file is read back after its writer is gone.
    std::ifstream f(path, std::ios::binary);
    std::stringstream text;
    text << f.rdbuf();
    EXPECT_EQ(text.str(), "AB 3 Я" + blanks(8) + "Z\n");
    std::remove(path.c_str());
}

TEST(Lprint, LposTakesPrinterNumbersUpToThree) {
    EXPECT_EQ(printed("PRINT LPOS(3)"), " 1 \n");
    EXPECT_EQ(printed("PRINT LPOS(4)"), "НЕДОПУСТИМОЕ ЗНАЧЕНИЕ ПАРАМЕТРА\n");
}

} // namespace
} // namespace basic
