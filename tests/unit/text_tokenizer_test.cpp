// The tokenizer: typed lines and the exact bytes they are stored as.
#include <string>

#include "text_fixture.h"

namespace basic::testing {
namespace {

// One typed line paired with the bytes it must become. The zeros that end a stored line are left
// out of the expected bytes: A=5 is listed as three bytes, although zeros follow them in the
// buffer.
struct CrunchCase {
    const char* typed;
    Bytes stored;
};

// Every case shares one expectation line, so the typed text is added to the message to show which
// row failed. A mismatch does not stop the loop, but an exception from crunch does, and the rows
// after it go unchecked. Both sides are compared as hex so that a failure prints readable bytes.
void expect_cases(TextFixture& f, std::initializer_list<CrunchCase> cases) {
    for (const CrunchCase& c : cases)
        EXPECT_EQ(hex(f.crunch(c.typed)), hex(c.stored)) << "typed: " << c.typed;
}

using CoreTokenizer = TextFixture;
using ExtTokenizer = ExtTextFixture;

// A keyword followed by more name characters stays a name, as in PRINTX, while ? becomes PRINT
// even right before a letter. Letters outside quotes are stored in upper case. A single digit
// becomes one byte, 0x11 plus the digit, so 5 gives 0x16; 10 takes 0x0F and one byte, 256 takes
// 0x1C and two bytes, low byte first. A minus sign is its own operator, so -1 is 0xEA 0x12, and >=
// is two tokens.
TEST_F(CoreTokenizer, KeywordsNamesAndOperators) {
    expect_cases(
        *this,
        {
            {"A=5", {'A', 0xE7, 0x16}},
            {"PRINT 10", {0x91, ' ', 0x0F, 0x0A}},
            {"PRINT 256", {0x91, ' ', 0x1C, 0x00, 0x01}},
            {"X=-1", {'X', 0xE7, 0xEA, 0x12}},
            {"print x", {0x91, ' ', 'X'}},
            {"PRINTX", {'P', 'R', 'I', 'N', 'T', 'X'}},
            {"FORM=1", {'F', 'O', 'R', 'M', 0xE7, 0x12}},
            {"NEXT I.2", {0x83, ' ', 'I', '.', '2'}},
            {"?a;", {0x91, 'A', ';'}},
            {"A=B+C-D*E/F^G\\H",
             {'A', 0xE7, 'B', 0xE9, 'C', 0xEA, 'D', 0xEB, 'E', 0xEC, 'F', 0xED, 'G', 0xF4, 'H'}},
            {"IF A>=B OR A<>C",
             {0x8B, ' ', 'A', 0xE6, 0xE7, 'B', ' ', 0xEF, ' ', 'A', 0xE8, 0xE6, 'C'}},
            {"X=A MOD 3 XOR NOT B",
             {'X', 0xE7, 'A', ' ', 0xF3, ' ', 0x14, ' ', 0xF0, ' ', 0xD3, ' ', 'B'}},
            {"X=LEFT$(A$,1)", {'X', 0xE7, 0xFF, 0x81, '(', 'A', '$', ',', 0x12, ')'}},
            {"X=lof(1)+sgn(y)",
             {'X', 0xE7, 0xFF, 0xA5, '(', 0x12, ')', 0xE9, 0xFF, 0x84, '(', 'Y', ')'}},
            {"INPUT#1,A", {0x85, '#', 0x12, ',', 'A'}},
            {"INP(1)", {0xFF, 0x90, '(', 0x12, ')'}},
            {"DEFINT A-Z", {0xAD, ' ', 'A', 0xEA, 'Z'}},
            {"DEFFNA", {'D', 'E', 'F', 'F', 'N', 'A'}},
            {"LOCK", {'L', 'O', 'C', 'K'}},  // LOC matched first and was refused: no other entry
            {"FILES", {'F', 'I', 'L', 'E', 'S'}},  // extension keywords need the extension
        });
}

// These are recognised even with a name character right behind them: FNA is the FN token and the
// letter A. The tokens for TAB and SPC include the opening parenthesis, so only the closing one
// appears in the stored bytes, whereas VARPTR keeps its parenthesis as a separate character.
TEST_F(CoreTokenizer, KeywordsThatStandWhateverFollows) {
    expect_cases(*this, {
                            {"FNA", {0xD1, 'A'}},
                            {"X=FNA(1)", {'X', 0xE7, 0xD1, 'A', '(', 0x12, ')'}},
                            {"USR0", {0xD0, 0x11}},
                            {"PRINT TAB(5)SPC(2)", {0x91, ' ', 0xCE, 0x16, ')', 0xD2, 0x13, ')'}},
                            {"X=VARPTR(A)", {'X', 0xE7, 0xDA, '(', 'A', ')'}},
                        });
}

// A blank does not end the state a name leaves behind, so the 2 in "A 2" style input stays a
// character. The parenthesis does end it, and the 1 in A(1) becomes 0x12.
TEST_F(CoreTokenizer, NumbersAfterANameAreCharacters) {
    expect_cases(*this, {
                            {"A1 2", {'A', '1', ' ', '2'}},
                            {"A .5", {'A', ' ', '.', '5'}},
                            {"A(1)", {'A', '(', 0x12, ')'}},
                        });
}

TEST_F(CoreTokenizer, LineReferences) {
    expect_cases(
        *this,
        {
            {"GOTO 10", {0x89, ' ', 0x0E, 0x0A, 0x00}},
            {"IF A THEN 100 ELSE 200",
             {0x8B, ' ', 'A', ' ', 0xCD, ' ', 0x0E, 100, 0, ' ', ':', 0xA1, ' ', 0x0E, 200, 0}},
            {"ON X GOTO 10,20,30",
             {0x95, ' ', 'X', ' ', 0x89, ' ', 0x0E, 10, 0, ',', 0x0E, 20, 0, ',', 0x0E, 30, 0}},
            {"IF ERL=100 THEN", {0x8B, ' ', 0xD4, 0xE7, 0x0E, 100, 0, ' ', 0xCD}},
            {"LIST 10-20", {0x93, ' ', 0x0E, 10, 0, 0xEA, 0x0E, 20, 0}},
            {"LIST .", {0x93, ' ', '.'}},
            {"GOSUB 1 0 :A=1", {0x8D, ' ', 0x0E, 10, 0, ' ', ':', 'A', 0xE7, 0x12}},
            {"RESTORE 65529", {0x8C, ' ', 0x0E, 0xF9, 0xFF}},
            // The digit that would pass 65529 begins the next number.
            {"GOTO 65530", {0x89, ' ', 0x0E, 0x99, 0x19, 0x0E, 0x00, 0x00}},
            {"RETURN 5", {0x8E, ' ', 0x0E, 5, 0}},
            {"RESUME 0", {0xA8, ' ', 0x0E, 0, 0}},
            {"ON ERROR GOTO 0", {0x95, ' ', 0xA7, ' ', 0x89, ' ', 0x0E, 0, 0}},
            {"PRINT 10:GOTO 10", {0x91, ' ', 0x0F, 10, ':', 0x89, ' ', 0x0E, 10, 0}},
            {"GOTO X 5", {0x89, ' ', 'X', ' ', '5'}},
        });
}

// The spaced forms yield the same token as the joined ones, and the blanks between the two words
// are not stored. The two differ in what may follow: GO SUB accepts a digit at once, while GO TO
// does not and is then left as plain letters.
TEST_F(CoreTokenizer, GoSpellings) {
    expect_cases(*this, {
                            {"GO SUB 100", {0x8D, ' ', 0x0E, 100, 0}},
                            {"GO  TO 100", {0x89, ' ', 0x0E, 100, 0}},
                            {"GO TO 100", {0x89, ' ', 0x0E, 100, 0}},
                            {"go sub100", {0x8D, 0x0E, 100, 0}},
                            {"GO TO100", {'G', 'O', ' ', 'T', 'O', '1', '0', '0'}},
                            {"GOTO100", {'G', 'O', 'T', 'O', '1', '0', '0'}},
                            {"GOSUB100", {'G', 'O', 'S', 'U', 'B', '1', '0', '0'}},
                            {"GO ", {'G', 'O', ' '}},
                        });
}

// Quoted text, remarks and DATA keep their case and are not searched for keywords. A colon ends
// DATA only outside quotes, but never ends a remark. The apostrophe form is stored as a colon, REM
// and 0xD9, except inside DATA, where it is an ordinary character. Each Cyrillic letter becomes
// one byte, which can equal a token: 0xCD here is also THEN, so a reader of stored lines must
// track quotes and DATA.
TEST_F(CoreTokenizer, StringsRemAndData) {
    expect_cases(
        *this, {
                   {"A$=\"Lo:w\"", {'A', '$', 0xE7, '"', 'L', 'o', ':', 'w', '"'}},
                   {"PRINT \"open", {0x91, ' ', '"', 'o', 'p', 'e', 'n'}},
                   {"REM Go:PRINT", {0x8F, ' ', 'G', 'o', ':', 'P', 'R', 'I', 'N', 'T'}},
                   {"' hi", {0x3A, 0x8F, 0xD9, ' ', 'h', 'i'}},
                   {"A=1 'x:y", {'A', 0xE7, 0x12, ' ', ':', 0x8F, 0xD9, 'x', ':', 'y'}},
                   {"DATA abc, 12", {0x84, ' ', 'a', 'b', 'c', ',', ' ', '1', '2'}},
                   {"DATA \"a:b\",c:print 1",
                    {0x84, ' ', '"', 'a', ':', 'b', '"', ',', 'c', ':', 0x91, ' ', 0x12}},
                   {"DATA 'x", {0x84, ' ', '\'', 'x'}},
                   {"DATA Эх", {0x84, ' ', 0xCD, 0xE5}},
                   {"PRINT \"Я\";Я", {0x91, ' ', '"', 0xCF, '"', ';'}},  // outside quotes: dropped
               });
}

// ELSE always brings its own colon, so a typed colon before it gives two. WHILE is followed by
// 0xE9, the same byte as the plus operator.
TEST_F(CoreTokenizer, SpecialForms) {
    expect_cases(*this,
                 {
                     {"WHILE X", {0xB1, 0xE9, ' ', 'X'}},
                     {"PRINT:ELSE", {0x91, ':', ':', 0xA1}},
                     {"IF A THEN 10ELSE 20",
                      {0x8B, ' ', 'A', ' ', 0xCD, ' ', 0x0E, 10, 0, ':', 0xA1, ' ', 0x0E, 20, 0}},
                     {"A\x01\tB", {'A', ' ', '\t', 'B'}},  // a control character becomes a blank
                 });
}

// The prefix byte records the base, 0x0C for hex and 0x0B for octal, and the value follows as 16
// bits, low byte first. Octal 17 is 15, hence 0x0F.
TEST_F(CoreTokenizer, HexAndOctalConstants) {
    expect_cases(*this, {
                            {"X=&H1F", {'X', 0xE7, 0x0C, 0x1F, 0x00}},
                            {"X=&17", {'X', 0xE7, 0x0B, 0x0F, 0x00}},
                            {"X=&o17", {'X', 0xE7, 0x0B, 0x0F, 0x00}},
                            {"X=&hffff", {'X', 0xE7, 0x0C, 0xFF, 0xFF}},
                        });
    // The largest value that fits in two bytes is &HFFFF; one more is an error and is not cut
    // down.
    EXPECT_THROW(crunch("X=&H10000"), BasicError);
}

// Singles are 0x1D and four bytes, doubles 0x1F and eight. The exponent comes last, offset by
// 0x80, and the top mantissa bit is implied: 40000 is 0x9C40, stored as 0x40 0x1C with exponent
// 0x90 for 2 to the 16th. The E of ELSE right after a digit must not be taken for an exponent.
TEST_F(CoreTokenizer, FloatConstantsTakeTheParsersType) {
    expect_cases(*this, {
                            {"X=1.5", {'X', 0xE7, 0x1D, 0x00, 0x00, 0x40, 0x81}},
                            {"X=40000", {'X', 0xE7, 0x1D, 0x00, 0x40, 0x1C, 0x90}},
                            {"X=5!", {'X', 0xE7, 0x1D, 0x00, 0x00, 0x20, 0x83}},
                            {"X=1.5#", {'X', 0xE7, 0x1F, 0, 0, 0, 0, 0, 0, 0x40, 0x81}},
                            {"X=1ELSE 9", {'X', 0xE7, 0x12, ':', 0xA1, ' ', 0x0E, 9, 0}},
                        });
    // 35 doubles of nine bytes each: the last one no longer fits.
    std::string doubles;
    for (int i = 0; i < 35; ++i)
        doubles += "1#";
    // Dropping the first "1#" leaves 34 doubles, 34 times 9 being 306 bytes; the 35th would bring
    // the line to 315, one over the limit of 314.
    EXPECT_EQ(crunch_bytes(doubles.substr(2)).size(), 306u);
    EXPECT_THROW(crunch_bytes(doubles), BasicError);
}

TEST_F(CoreTokenizer, ReturnsTheStoredLengthAndEndsWithThreeZeros) {
    // The buffer is filled with nonzero bytes first, so zeros found later must have been written
    // by the call.
    for (int i = 0; i < 8; ++i)
        in.mem[static_cast<Addr>(layout::crunch_buffer + i)] = 0x55;
    // The result is not the plain count of token bytes: A=5 stores three and returns eight.
    EXPECT_EQ(crunch_text(in, "A=5"), 5 + 3);
    for (int i = 3; i < 6; ++i)
        EXPECT_EQ(in.mem[static_cast<Addr>(layout::crunch_buffer + i)], 0);
    EXPECT_EQ(in.mem[layout::crunch_colon], ':');
}

TEST_F(CoreTokenizer, The315thByteIsLineBufferOverflow) {
    const Addr after_buffer = layout::crunch_buffer + layout::crunch_buffer_size;
    // A marker just past the buffer, checked at the end, shows that neither the longest line nor
    // the rejected ones write beyond it.
    in.mem[after_buffer] = 0x55;

    // Each ? is stored as one byte, so the string length equals the stored length.
    EXPECT_EQ(crunch_bytes(std::string(314, '?')).size(), 314u);
    EXPECT_EQ(in.mem[static_cast<Addr>(after_buffer - 1)], 0);
    try {
        crunch_bytes(std::string(315, '?'));
        // Reached only if nothing was thrown. The try block is used because the error code matters
        // here, not just the exception type.
        ADD_FAILURE() << "no error";
    } catch (const BasicError& e) {
        EXPECT_EQ(e.code, err::line_buffer_overflow);
    }
    // An expansion that passes the limit in the middle of a multi-byte item fails the same.
    EXPECT_THROW(crunch_bytes(std::string(311, '?') + "ELSE 10"), BasicError);
    EXPECT_EQ(in.mem[after_buffer], 0x55);
}

// Extension keywords take two bytes, with 0xFE or 0xFD in front. COM needs its parenthesis, so
// COM1 stays a name. The dollar sign is part of DATE$ but is stored separately after ERDEV. LOCK,
// plain letters without the extension, is a token here.
TEST_F(ExtTokenizer, ExtensionKeywords) {
    expect_cases(
        *this,
        {
            {"FILES", {0xFE, 0x81}},
            {"LOCK #1", {0xFE, 0xA7, ' ', '#', 0x12}},
            {"X=CVI(A$)", {'X', 0xE7, 0xFD, 0x81, '(', 'A', '$', ')'}},
            {"PRINT ERDEV$", {0x91, ' ', 0xFE, 0x95, '$'}},
            {"T=TIMER:D$=DATE$", {'T', 0xE7, 0xFE, 0x94, ':', 'D', '$', 0xE7, 0xFE, 0x8D}},
            {"COM(1) ON", {0xFE, 0x90, '(', 0x12, ')', ' ', 0x95}},
            {"COMMON A", {0xFE, 0x8B, ' ', 'A'}},
            {"COM1", {'C', 'O', 'M', '1'}},
            {"CHAIN 10", {0xFE, 0x8C, ' ', 0x0F, 10}},  // an extension keyword ends line numbers
            {"X=EXTERR(0)", {'X', 0xE7, 0xFD, 0x8B, '(', 0x11, ')'}},
            {"PCOPY 1,2:UNLOCK", {0xFE, 0xA5, ' ', 0x12, ',', 0x13, ':', 0xFE, 0xA8}},
            {"PRINTX", {'P', 'R', 'I', 'N', 'T', 'X'}},
        });
}

}  // namespace
}  // namespace basic::testing
