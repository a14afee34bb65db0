// DRAW: moves, scale, angles with their kept sub-pixel remainders, M, B and N, colours, P
// and X, and the errors of the command language.
#include <gtest/gtest.h>

#include <string>

#include "core_session.h"
#include "graphics_pixels.h"
#include "runtime/extension.h"

namespace basic {
namespace {

int pixel(Session& s, int x, int y) { return cga4_pixel(s, x, y); }

// Counts lit pixels over the whole 320 by 200 screen, to show that nothing was drawn beyond the
// pixels a test checks singly.
int count(Session& s) {
    int n = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            n += pixel(s, x, y) != 0;
    return n;
}

// Runs DRAW in SCREEN 1 (last point at the centre, 160,100) and returns "x,y" of the last
// point afterwards.
std::string end_point(Session& s, const std::string& commands) {
    // The POINT values are printed last, so the wanted text is the last line. The newline search
    // below starts before the closing newline; otherwise it would find that one and leave an empty
    // line.
    std::string out = s.type("SCREEN 1\n" + commands + "\nPRINT POINT(0);\",\";POINT(1)\n");
    size_t at = out.rfind('\n', out.size() - 2);
    std::string line = out.substr(at == std::string::npos ? 0 : at + 1);
    std::string r;
    for (char c : line)
        if (c != ' ' && c != '\n') r += c;
    return r;
}

TEST(GraphicsDraw, MovesScalesAndTheirEndPoints) {
    struct Case {
        const char* commands;
        const char* end;
    };
    // A length is multiplied by the scale, 4 by default, and divided by 4: S8R10 gives 80 / 4 = 20
    // pixels and S2R3 gives 6 / 4 = 1. In TA45R1R1 each move is about 0.71 across and 0.59 up; the
    // sums 1.41 and 1.18 lead to 161,99, while dropping the fraction after each move would leave
    // 160,100.
    const Case cases[] = {
        {"DRAW \"U\"", "160,99"},
        {"DRAW \"R10U\"", "170,99"},
        {"DRAW \"D3L4\"", "156,103"},
        {"DRAW \"E2F3G4H5\"", "156,100"},
        {"DRAW \"BM100,100\"", "100,100"},
        {"DRAW \"NR10\"", "160,100"},
        {"DRAW \"S8R10\"", "180,100"},
        {"DRAW \"S2R3\"", "161,100"},
        {"DRAW \"S4R3\"", "163,100"},
        {"DRAW \"S3L3\"", "158,100"},  // -9 / 4 truncates toward zero
        {"DRAW \"M+5,-5\"", "165,95"},
        {"DRAW \"M5,5\"", "5,5"},
        {"DRAW \"r 1 0 u 2\"", "170,98"},
        {"DRAW \"TA90R10\"", "160,92"},   // 10 * 5/6 up, the half pixel kept
        {"DRAW \"TA90U10\"", "148,100"},  // 10 / (5/6) to the left
        {"DRAW \"A2R10\"", "150,100"},
        {"DRAW \"TA-90R6\"", "160,105"},
        {"DRAW \"A1R10A0R1\"", "161,92"},
        {"DRAW \"TA45R1R1\"", "161,99"},  // the remainders carry from move to move
    };
    for (const Case& c : cases) {
        // Scale and angle outlast a DRAW statement, so each case needs its own session.
        Session s(install_extension);
        EXPECT_EQ(end_point(s, c.commands), c.end) << c.commands;
    }
}

TEST(GraphicsDraw, LinesFromTheLastPoint) {
    Session s(install_extension);
    // R5 covers x 10 to 15, six pixels, and D2 adds two below the shared corner, which makes the
    // eight counted; a stroke left by BM would raise the count.
    s.type("SCREEN 1\nDRAW \"BM10,10R5D2\"\n");
    for (int x = 10; x <= 15; ++x)
        EXPECT_EQ(pixel(s, x, 10), 3) << x;
    EXPECT_EQ(pixel(s, 15, 12), 3);
    EXPECT_EQ(count(s), 8);
    Session n(install_extension);
    // N returns to the start after its stroke, so both arms share (10,10): 6 + 6 - 1 = 11 pixels.
    n.type("SCREEN 1\nDRAW \"BM10,10NR5NU5\"\n");
    EXPECT_EQ(count(n), 11);
    EXPECT_EQ(pixel(n, 10, 5), 3);
}

TEST(GraphicsDraw, ColoursGoThroughTheDevice) {
    Session s(install_extension);
    s.type("SCREEN 1\nDRAW \"BM10,10C2L5BM20,10C9R5\"\n");
    EXPECT_EQ(pixel(s, 5, 10), 2);
    EXPECT_EQ(pixel(s, 25, 10), 3);  // colours above 3 are the maximum
    Session two(install_extension);
    // Byte 0 holds pixels 0 to 7 with the leftmost in the top bit. LINE sets them, then L5 from x
    // 10 clears 5 to 10, which leaves 11111000.
    two.type("SCREEN 2\nLINE (0,0)-(20,0),1\nDRAW \"BM10,0C2L5\"\n");
    uint8_t row = (*two.machine.memory)[0xB8000 + 0];  // pixels 0..7
    EXPECT_EQ(row, 0xF8);                              // 5..7 drawn in colour 2, that is 0
}

TEST(GraphicsDraw, AbsoluteMoveIgnoresViewAndWindow) {
    Session s(install_extension);
    // BM5,5 goes to physical column 5 although the view starts at 10, so POINT(0), counted from
    // the view's origin, is 5 - 10 = -5. PSET (0,0) then lands on physical (10,10).
    std::string out = s.type("SCREEN 1\nVIEW (10,10)-(100,100)\nDRAW \"BM5,5\"\nPRINT POINT(0)\n"
                             "PSET (0,0),1\nDRAW \"M+5,0\"\n");
    EXPECT_NE(out.find("-5 \n"), std::string::npos) << out;
    // A relative move starts at the last point PSET left, in the colour it drew with.
    for (int x = 10; x <= 15; ++x)
        EXPECT_EQ(pixel(s, x, 10), 1) << x;
}

TEST(GraphicsDraw, PaintFromTheLastPoint) {
    Session s(install_extension);
    // P2,3 fills with colour 2 up to border colour 3; R2 then draws x 5 to 7 in the colour set by
    // C1.
    s.type("SCREEN 1\nLINE (0,0)-(20,20),3,B\nDRAW \"BM5,5C1P2,3R2\"\n");
    EXPECT_EQ(pixel(s, 10, 10), 2);
    EXPECT_EQ(pixel(s, 19, 19), 2);
    EXPECT_EQ(pixel(s, 21, 5), 0);
    EXPECT_EQ(pixel(s, 6, 5), 1);  // the line after P keeps the drawing colour
}

TEST(GraphicsDraw, SubstringsByNameAndByVarptr) {
    Session s(install_extension);
    // The two X commands run A$ twice, 10 to the right, and D1 goes one down, to 170,101. U and L
    // then both read 3 from N, which ends at 167,98.
    std::string out = s.type("SCREEN 1\nA$=\"R5\"\nDRAW \"XA$;D1\"\nDRAW \"X\"+VARPTR$(A$)\n"
                             "N=3\nDRAW \"U=N;L=\"+VARPTR$(N)\nPRINT POINT(0);POINT(1)\n");
    EXPECT_NE(out.find(" 167  98 \n"), std::string::npos) << out;
}

TEST(GraphicsDraw, ScaleAndAngleLastUntilTheViewportIsReset) {
    struct Case {
        const char* commands;
        const char* end;
    };
    // At S8 one unit is two pixels, hence 162, and A2 turns R1 to the left, hence 159. An end at
    // 161 means the defaults apply again.
    const Case cases[] = {
        {"DRAW \"S8\"\nDRAW \"R1\"", "162,100"},
        {"DRAW \"S8\"\nVIEW\nDRAW \"R1\"", "161,100"},
        {"DRAW \"A2\"\nDRAW \"R1\"", "159,100"},
        {"DRAW \"A2\"\nSCREEN 1,0\nDRAW \"R1\"", "161,100"},  // a new mode
        {"DRAW \"B\"\nDRAW \"R1\"", "161,100"},
    };
    for (const Case& c : cases) {
        Session s(install_extension);
        EXPECT_EQ(end_point(s, c.commands), c.end) << c.commands;
    }
    Session b(install_extension);
    b.type("SCREEN 1\nDRAW \"B\"\nDRAW \"R1\"\n");
    // R1 lights 160 and 161; a B still in force would leave the screen blank.
    EXPECT_EQ(count(b), 2);  // the move flags do not outlive their statement
}

TEST(GraphicsDraw, Errors) {
    struct Case {
        const char* lines;
        uint8_t code;
    };
    // Where a command has a range, the values lie just outside it: S takes 1 to 255, A stops at 3
    // and TA at 360 either way. The overflow case fails because 40000 does not fit a 16-bit
    // integer.
    const Case cases[] = {
        {"DRAW \"U\"\n", err::illegal_function_call},
        {"SCREEN 1\nDRAW \"Q\"\n", err::illegal_function_call},
        {"SCREEN 1\nDRAW \"S0\"\n", err::illegal_function_call},
        {"SCREEN 1\nDRAW \"S256\"\n", err::illegal_function_call},
        {"SCREEN 1\nDRAW \"S\"\n", err::illegal_function_call},
        {"SCREEN 1\nDRAW \"A4\"\n", err::illegal_function_call},
        {"SCREEN 1\nDRAW \"AR\"\n", err::illegal_function_call},
        {"SCREEN 1\nDRAW \"TA361\"\n", err::illegal_function_call},
        {"SCREEN 1\nDRAW \"TA-361\"\n", err::illegal_function_call},
        {"SCREEN 1\nDRAW \"T5\"\n", err::illegal_function_call},
        {"SCREEN 1\nDRAW \"TA\"\n", err::illegal_function_call},
        {"SCREEN 1\nDRAW \"M5\"\n", err::illegal_function_call},
        {"SCREEN 1\nDRAW \"P1\"\n", err::illegal_function_call},
        {"SCREEN 1\nDRAW \"P1,256\"\n", err::illegal_function_call},
        {"SCREEN 1\nDRAW \"C\"\n", err::illegal_function_call},
        {"SCREEN 1\nDRAW \"C256\"\n", err::illegal_function_call},
        {"SCREEN 1\nDRAW 5\n", err::type_mismatch},
        {"SCREEN 1\nA=1\nDRAW \"XA;\"\n", err::type_mismatch},
        {"SCREEN 1\nA!=40000\nDRAW \"U=A!;\"\n", err::overflow},
    };
    for (const Case& c : cases) {
        Session s(install_extension);
        s.type(c.lines);
        EXPECT_EQ(s.status, 1) << c.lines;
        EXPECT_EQ(s.in.err_code, c.code) << c.lines;
    }
}

}  // namespace
}  // namespace basic
