// PRINT USING: the format-string scanner's fields and literals, and the statement's reuse of
// the format, its separators and its errors.
#include <gtest/gtest.h>

#include <string>

#include "core_session.h"
#include "direct_output.h"
#include "expr/print_using.h"

namespace basic {
namespace {

// Scans just the field at the start of the format; `length` in the result tells how far it
// reached.
UsingField scan(const std::string& format) {
    return scan_using_field(reinterpret_cast<const uint8_t*>(format.data()), format.size(), 0);
}

constexpr uint8_t A = using_flag::always;

// `length` counts the format characters used up, `before` and `after` count print positions. The
// point belongs to `after`, so ##.## gives 2 and 3, and ##. gives 2 and 1.
struct NumericCase {
    const char* format;
    uint8_t length, flags, before, after;
};

TEST(UsingScanner, NumericFieldsCountTheirPositions) {
    // A leading +, **, $$ and a comma before the point count as positions: **$#.# has 4 before the
    // point. A trailing sign or the four carets lengthen the field without adding positions, so
    // ##.##^^^^ is 9 long but still 2 and 3.
    const NumericCase cases[] = {
        {"##.##", 5, A, 2, 3},
        {"#", 1, A, 1, 0},
        {".##", 3, A, 0, 3},
        {"##.", 3, A, 2, 1},
        {"+#", 2, A | using_flag::plus, 2, 0},
        {"+.#", 3, A | using_flag::plus, 1, 2},
        {"#-", 2, A | using_flag::trailing_sign, 1, 0},
        {"#+", 2, A | using_flag::trailing_sign | using_flag::plus, 1, 0},
        {"+#-", 2, A | using_flag::plus, 2, 0},  // one sign only: the '-' is a literal
        {"**#", 3, A | using_flag::asterisks, 3, 0},
        {"$$#", 3, A | using_flag::dollar, 3, 0},
        {"**$#.#", 6, A | using_flag::asterisks | using_flag::dollar, 4, 2},
        {"**", 2, A | using_flag::asterisks, 2, 0},
        {"#,###", 5, A | using_flag::commas, 5, 0},
        {"##,.#", 5, A | using_flag::commas, 3, 2},
        {"#.#,", 3, A, 1, 2},  // after the point a comma ends the field
        {"##.##^^^^", 9, A | using_flag::exponential, 2, 3},
        {"#^^^", 1, A, 1, 0},  // three carets are literals
        {"$$#$", 3, A | using_flag::dollar, 3, 0},
    };
    for (const NumericCase& c : cases) {
        UsingField f = scan(c.format);
        EXPECT_EQ(f.kind, UsingKind::numeric) << c.format;
        EXPECT_EQ(f.length, c.length) << c.format;
        EXPECT_EQ(f.flags, c.flags) << c.format;
        EXPECT_EQ(f.before, c.before) << c.format;
        EXPECT_EQ(f.after, c.after) << c.format;
    }
}

TEST(UsingScanner, StringFieldsAndLiterals) {
    // `width` and `ch` are compared only for the kinds that use them; the 0 in other rows is a
    // filler, not an expected value.
    struct Case {
        const char* format;
        UsingKind kind;
        uint8_t length, width, ch;
    };
    // The second row is a backslash, two blanks and a backslash, which gives 4 cells since both
    // ends count. An underscore turns the next character into a literal, and stands for itself at
    // the end of the format. A single $, * or - opens no field, so it has length 1 and the # after
    // it is left for the next scan.
    const Case cases[] = {
        {"!", UsingKind::string_fixed, 1, 1, 0},
        {"\\  \\", UsingKind::string_fixed, 4, 4, 0},
        {"\\\\", UsingKind::string_fixed, 2, 2, 0},
        {"&", UsingKind::string_all, 1, 0, 0},
        {"\\ X\\", UsingKind::literal, 1, 0, '\\'},  // only blanks may stand between
        {"_#", UsingKind::literal, 2, 0, '#'},
        {"_", UsingKind::literal, 1, 0, '_'},
        {"$#", UsingKind::literal, 1, 0, '$'},
        {"*#", UsingKind::literal, 1, 0, '*'},
        {"+X", UsingKind::literal, 1, 0, '+'},
        {".X", UsingKind::literal, 1, 0, '.'},
        {"-#", UsingKind::literal, 1, 0, '-'},
        {",#", UsingKind::literal, 1, 0, ','},
        {"^", UsingKind::literal, 1, 0, '^'},
    };
    for (const Case& c : cases) {
        UsingField f = scan(c.format);
        EXPECT_EQ(f.kind, c.kind) << c.format;
        EXPECT_EQ(f.length, c.length) << c.format;
        if (c.kind == UsingKind::string_fixed) {
            EXPECT_EQ(f.width, c.width) << c.format;
        }
        if (c.kind == UsingKind::literal) {
            EXPECT_EQ(f.ch, c.ch) << c.format;
        }
    }
}


TEST(PrintUsing, FormatReusedLiteralsAndSeparators) {
    struct Case {
        const char* statement;
        const char* expected;
    };
    // Literals after a field are printed up to the next field even when the values have run out.
    // For &-& with AB, an empty string and C the output is AB, -, nothing, then from the start
    // again C and -, and it stops at the second &. Without values, AB# prints AB and stops at its
    // field.
    const Case cases[] = {
        {"PRINT USING \"X=#  \";1;2", "X=1  X=2  \n"},
        {"PRINT USING \"#,\";1,2", " 1 2\n"},
        {"PRINT USING \"(##)\";5;:PRINT \"!\"", "( 5)!\n"},
        {"PRINT USING \"[!]\";\"ABC\",\"XY\"", "[A][X]\n"},
        {"PRINT USING \"\\  \\|\";\"ABCDEF\";\"AB\"", "ABCD|AB  |\n"},
        {"PRINT USING \"&-&\";\"AB\";\"\";\"C\"", "AB-C-\n"},
        {"PRINT USING \"_##\";1", "#1\n"},
        {"PRINT \"A\";USING \"##\";1", "A 1\n"},
        {"PRINT USING \"AB#\";:PRINT \"C\"", "ABC\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(printed(c.statement), c.expected) << c.statement;
}

TEST(PrintUsing, ErrorsAfterWhatWasPrinted) {
    struct Case {
        const char* statement;
        const char* expected;
    };
    // A format without a field could never use up the waiting value, so this is an error instead
    // of an endless repetition. Literals already printed stay, and the message starts on a fresh
    // line.
    const Case cases[] = {
        {"PRINT USING \"_#_#\";1", "##\nНЕДОПУСТИМОЕ ЗНАЧЕНИЕ ПАРАМЕТРА\n"},
        {"PRINT USING \"ABC\";1", "ABC\nНЕДОПУСТИМОЕ ЗНАЧЕНИЕ ПАРАМЕТРА\n"},
        {"PRINT USING \"\";1", "НЕДОПУСТИМОЕ ЗНАЧЕНИЕ ПАРАМЕТРА\n"},
        {"PRINT USING \"##\",1", "СИНТАКСИЧЕСКАЯ ОШИБКА\n"},
        {"PRINT USING \"##\";1 \"A\"", " 1\nСИНТАКСИЧЕСКАЯ ОШИБКА\n"},
        {"PRINT USING \"##\";\"A\"", "НЕСООТВЕТСТВИЕ ТИПОВ\n"},
        {"PRINT USING \"<!>\";1", "<\nНЕСООТВЕТСТВИЕ ТИПОВ\n"},
        {"PRINT USING 5;1", "НЕСООТВЕТСТВИЕ ТИПОВ\n"},
        // 24 digit positions are the most a field may have.
        {"PRINT USING \"############.############\";1", "НЕДОПУСТИМОЕ ЗНАЧЕНИЕ ПАРАМЕТРА\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(printed(c.statement), c.expected) << c.statement;
    // The point counts as a position: 11 + 1 + 12 = 24 is still accepted, and the line end makes
    // 25 bytes. One more digit, as in the last row above, gives 25 positions and fails.
    EXPECT_EQ(printed("PRINT USING \"###########.############\";1").size(), 25u);
}

} // namespace
} // namespace basic
