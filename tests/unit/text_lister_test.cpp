// The lister: stored lines back into text, the line walker, and the debugging dump.
#include <string>

#include "text_fixture.h"

namespace basic::testing {
namespace {

// Compares listings with the text expected for them, mostly by way of relist: typed text is
// tokenized, the stored bytes are copied back into memory, listed and turned into UTF-8, so a
// failure can come from the tokenizer as well as from the lister. Other tests write stored bytes
// into memory themselves to fix an exact layout. CoreLister knows the core keywords, and ExtLister
// attaches the extension's hooks too. Each test gets a new interpreter, but the cases within a
// test reuse the same scratch memory.
struct ListCase {
    const char* typed;
    const char* listed;
};

// Takes the base fixture, so that it serves both keyword sets. A mismatch does not stop the loop,
// and the typed text in the message tells which row failed.
void expect_listings(TextFixture& f, std::initializer_list<ListCase> cases) {
    for (const ListCase& c : cases)
        EXPECT_EQ(f.relist(c.typed), c.listed) << "typed: " << c.typed;
}

using CoreLister = TextFixture;
using ExtLister = ExtTextFixture;

TEST_F(CoreLister, BlanksBetweenKeywordsAndWords) {
    // A blank is put between a constant and a keyword that follows it, as in 1THEN, and is not
    // doubled where one was typed. FORI=1 shows that not every missing blank is filled in.
    expect_listings(*this, {
                               {"IF X=1THEN 20", "IF X=1 THEN 20"},
                               {"GO SUB100", "GOSUB 100"},
                               {"?1;&H10", "PRINT 1;&H10"},
                               {"PRINTЯX", "PRINT X"},
                               {"print x", "PRINT X"},
                               {"?A;B", "PRINT A;B"},
                               {"FORI=1", "FORI=1"},
                               {"FOR I=1TO 9STEP 2", "FOR I=1 TO 9 STEP 2"},
                               {"IF A>B AND C<>0THEN 9", "IF A>B AND C<>0 THEN 9"},
                               {"X=LEFT$(A$,1)+CHR$(65)", "X=LEFT$(A$,1)+CHR$(65)"},
                               {"DEF FNA(X)=X*2:Y=FNA(3)", "DEF FNA(X)=X*2:Y=FNA(3)"},
                               {"X=1FNA", "X=1 FNA"},
                               {"X=USR0(1)", "X=USR0(1)"},
                               {"PRINT TAB(5)\"A\"SPC(2)", "PRINT TAB(5)\"A\"SPC(2)"},
                               {"X=1MOD 3", "X=1 MOD 3"},
                           });
}

TEST_F(CoreLister, SpecialFormsListAsTyped) {
    // No row may change. A colon must not appear before ELSE or the apostrophe, but one that was
    // typed, as in PRINT:ELSE, must stay. 10ELSE gets no blank, although 0THEN does in the test
    // above.
    expect_listings(*this, {
                               {"' note", "' note"},
                               {"A=1 'c:d", "A=1 'c:d"},
                               {"'hi", "'hi"},
                               {"PRINT:ELSE", "PRINT:ELSE"},
                               {"IF A THEN 100 ELSE 200", "IF A THEN 100 ELSE 200"},
                               {"IF A THEN 10ELSE 20", "IF A THEN 10ELSE 20"},
                               {"WHILE X<3", "WHILE X<3"},
                               {"REM Спи:PRINT", "REM Спи:PRINT"},
                               {"REMЯX", "REMЯX"},  // no blank put into comment or DATA text
                               {"DATAЯ1", "DATAЯ1"},
                               {"DATA Эх, 1:READ A", "DATA Эх, 1:READ A"},
                               {"PRINT \"Ой:\":GOTO 5", "PRINT \"Ой:\":GOTO 5"},
                           });
}

TEST_F(CoreLister, ConstantsListSoThatTheyReadBack) {
    // The spelling may change but not the value: &17 is octal and gains its O, and 7% loses a sign
    // that an integer does not need. The decimals pass through stored forms of different length: 1
    // is the single byte 12h, 256 is 1Ch and two more bytes.
    expect_listings(*this, {
                               {"X=&17", "X=&O17"},
                               {"X=&H1F+&h0+&O177777", "X=&H1F+&H0+&O177777"},
                               {"X=0+9+10+255+256+32767", "X=0+9+10+255+256+32767"},
                               {"GOTO 65529", "GOTO 65529"},
                               {"X=7%", "X=7"},
                           });
}

TEST_F(CoreLister, FloatConstantsKeepTheirType) {
    // A type sign is written where the digits alone would read back as another type: 5! without it
    // would be an integer. 1.5 needs none, and in 1E+20 and 1D+20 the exponent letter carries the
    // type.
    expect_listings(*this, {
                               {"X=1.5", "X=1.5"},
                               {"X=40000", "X=40000!"},
                               {"X=5!", "X=5!"},
                               {"X=1.5#", "X=1.5#"},
                               {"X=5#", "X=5#"},
                               {"X=1E+20", "X=1E+20"},
                               {"X=1D+20", "X=1D+20"},
                               {"X=.5", "X=.5"},
                           });
}

TEST_F(CoreLister, AnAddressReferenceListsAsTheLineItPointsAt) {
    const Addr line = 0x4000;  // a stored line 500, its reference addresses the 0 before it
    in.mem.set_word(line, 0x4006);
    in.mem.set_word(line + 2, 500);
    in.mem[line + 4] = 0x81;
    const Addr before = line - 1;
    // The reference is 0Dh and then the address, low byte first: FFh 3Fh for 3FFFh. The line
    // number lies three bytes further on, at 4002h, past the 0 and the link word.
    EXPECT_EQ(list_bytes({0x89, ' ', 0x0D, static_cast<uint8_t>(before),
                          static_cast<uint8_t>(before >> 8)}),
              "GOTO 500");
}

TEST_F(CoreLister, LongLinesAreCutAt255Characters) {
    Bytes stored(150, tok::print);  // "PRINT PRINT ..." is 899 characters
    std::string text = list_bytes(stored);
    // In full, 150 words of 5 letters and 149 blanks would be 750 + 149 = 899 characters.
    ASSERT_EQ(text.size(), 255u);
    EXPECT_EQ(text.substr(0, 12), "PRINT PRINT ");
    // The end mark follows the 255 characters, so the buffer must hold 256 bytes.
    EXPECT_EQ(in.mem[layout::input_buffer + 255], 0);
}

TEST_F(CoreLister, ListLineWritesTheNumberAndOneBlankUnlessATabStarts) {
    const Addr line = 0x4000;
    in.mem.set_word(line + 2, 65529);
    const uint8_t text[] = {0x91, ' ', 0x12, 0};
    for (int i = 0; i < 4; ++i)
        in.mem[line + 4 + i] = text[i];
    EXPECT_EQ(list_line(in, line), "65529 PRINT 1");
    // The tab replaces the PRINT token, so only the blank and the 1 are left after it.
    in.mem[line + 4] = '\t';
    EXPECT_EQ(list_line(in, line), "65529\t 1");
}

TEST_F(CoreLister, TokensWithoutAKeywordListAsTheirBytes) {
    // FEh is a prefix and is shown together with its second byte. With the extension's hooks FE81
    // would list as FILES, so this needs the core fixture.
    EXPECT_EQ(list_bytes({'A', 0x9F, 0xFE, 0x81}), "A <9F> <FE81>");
}

TEST_F(ExtLister, ExtensionKeywords) {
    expect_listings(*this,
                    {
                        {"FILES", "FILES"},
                        {"X=CVI(A$)+TIMER", "X=CVI(A$)+TIMER"},
                        {"PRINT ERDEV$", "PRINT ERDEV$"},
                        {"OPEN\"R\",1,\"F\":FIELD#1,2AS A$", "OPEN\"R\",1,\"F\":FIELD#1,2AS A$"},
                        {"LINE(0,0)-(9,9):CIRCLE(5,5),3", "LINE(0,0)-(9,9):CIRCLE(5,5),3"},
                    });
}

TEST_F(CoreLister, WalkingPassesOverConstantsAndLiteralText) {
    struct WalkCase {
        const char* name;
        Bytes text;  // a stored text; its end is the first 0 after it
    };
    // Each row would mislead a plain search for 0. Two value bytes follow 1Ch and eight follow
    // 1Fh, so zeros among them are data. In a comment, a string or DATA the same lead bytes are
    // ordinary characters, and the 0 right after them is the real end.
    const WalkCase cases[] = {
        {"integer with a zero value byte", {0x91, ' ', 0x1C, 0x00, 0x01}},
        {"double with zero bytes", {0x1F, 0, 0, 0, 0, 0, 0, 0, 0x81}},
        {"function token", {'X', 0xE7, 0xFF, 0x81}},
        {"prefix-like byte ending a comment", {0x8F, ' ', 0xFF}},
        {"constant-like byte ending a string", {0x91, '"', 0x1F}},
        {"prefix-like byte in DATA", {0x84, ' ', 0xFE}},
    };
    for (const WalkCase& c : cases) {
        TextPos p = scratch_text;
        for (uint8_t b : c.text)
            in.mem[p++] = b;
        in.mem[p] = 0;
        in.mem[static_cast<TextPos>(p + 1)] = 0x55;  // the next line must not be swallowed
        EXPECT_EQ(line_text_end(in, scratch_text), p) << c.name;
    }
}

TEST_F(ExtLister, DumpShowsBytesWithTokenNames) {
    Bytes stored = crunch("PRINT 256;\"Я\":FILES:GOTO 10");
    TextPos p = scratch_text;
    for (uint8_t b : stored)
        in.mem[p++] = b;
    in.mem[p] = 0;
    // Values are stored low byte first, so 00 01 is 256. The 10 after GOTO has the lead byte 0Eh
    // of a line reference, not that of an integer.
    EXPECT_EQ(dump_line(in, scratch_text),
              "91:PRINT ' ' 1C 00 01=256 ';\"Я\":' FE81:FILES ':' 89:GOTO ' ' 0E 0A 00=line 10");
}

}  // namespace
}  // namespace basic::testing
