// PAINT: border-bounded fills inside the viewport, tiles, and the run queue in free memory.
#include <gtest/gtest.h>

#include <string>

#include "core_session.h"
#include "graphics_pixels.h"
#include "runtime/extension.h"
#include "runtime/memory.h"

namespace basic {
namespace {

int pixel4(Session& s, int x, int y) { return cga4_pixel(s, x, y); }
int pixel2(Session& s, int x, int y) { return cga2_pixel(s, x, y); }

int count4(Session& s, int colour) {
    int n = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            n += pixel4(s, x, y) == colour;
    return n;
}

TEST(GraphicsPaint, FillsTheInsideOfABoxUpToItsBorder) {
    Session s(install_extension);
    s.type("SCREEN 1\nLINE (10,10)-(30,20),3,B\nPAINT (15,15),1,3\n");
    for (int y = 9; y <= 21; ++y)
        for (int x = 9; x <= 31; ++x) {
            bool edge = (x == 10 || x == 30) && y >= 10 && y <= 20;
            edge |= (y == 10 || y == 20) && x >= 10 && x <= 30;
            bool inside = x > 10 && x < 30 && y > 10 && y < 20;
            EXPECT_EQ(pixel4(s, x, y), edge ? 3 : inside ? 1 : 0) << x << "," << y;
        }
    EXPECT_EQ(count4(s, 1), 19 * 9);
}

TEST(GraphicsPaint, AnotherBorderColourLeaksOverTheWholeScreen) {
    Session s(install_extension);
    // Nothing on the screen has colour 2, so the fill stops only at the screen edges and paints
    // over the colour 3 lines of the box as well.
    s.type("SCREEN 1\nLINE (10,10)-(30,20),3,B\nPAINT (15,15),1,2\n");
    EXPECT_EQ(count4(s, 1), 320 * 200);
}

TEST(GraphicsPaint, WallsAreWalkedAroundInBothDirections) {
    // A box with a wall hanging from the top and one standing on the bottom: the fill has to
    // go down under the first and back up over the second.
    Session s(install_extension);
    s.type("SCREEN 1\nLINE (0,0)-(60,60),3,B\nLINE (30,0)-(30,50),3\nLINE (45,10)-(45,60),3\n"
           "PAINT (10,10),2,3\n");
    // The inside is 59 by 59. The first wall takes rows 1 to 50 of it and the second rows 10 to
    // 59, 50 pixels each; their remaining pixels belong to the box border.
    EXPECT_EQ(count4(s, 2), 59 * 59 - 50 - 50);
    EXPECT_EQ(pixel4(s, 50, 5), 2);
    EXPECT_EQ(pixel4(s, 59, 59), 2);
    EXPECT_EQ(pixel4(s, 61, 10), 0);
}

TEST(GraphicsPaint, InsideACircle) {
    Session s(install_extension);
    s.type("SCREEN 1\nCIRCLE (160,100),50,3\nPAINT (160,100),2,3\n");
    EXPECT_EQ(pixel4(s, 160, 100), 2);
    EXPECT_EQ(pixel4(s, 160, 59), 2);
    EXPECT_EQ(pixel4(s, 160, 58), 3);  // the top of the curve, semi-axis 42
    EXPECT_EQ(pixel4(s, 160, 57), 0);
    // Along the row the radius is the full 50, so the curve sits at x 210, between this probe and
    // the next.
    EXPECT_EQ(pixel4(s, 209, 100), 2);
    EXPECT_EQ(pixel4(s, 211, 100), 0);
}

TEST(GraphicsPaint, StartOnTheBorderOrOutsideTheViewDoesNothing) {
    Session s(install_extension);
    // The start pixel already has the border colour 3, so there is nothing to fill.
    s.type("SCREEN 1\nPSET (50,50),3\nPAINT (50,50),1,3\n");
    EXPECT_EQ(count4(s, 1), 0);
    Session v(install_extension);
    v.type("SCREEN 1\nVIEW SCREEN (100,100)-(200,150)\nPAINT (10,10),1\n");
    EXPECT_EQ(count4(v, 1), 0);
}

TEST(GraphicsPaint, StaysInsideTheViewport) {
    Session s(install_extension);
    s.type(
        "SCREEN 1\nVIEW SCREEN (100,100)-(200,150)\nPAINT (150,120),2\nPRINT POINT(0);POINT(1)\n");
    // With no border in the way the fill reaches the viewport edges, which belong to it: 100 to
    // 200 is 101 columns and 100 to 150 is 51 rows.
    EXPECT_EQ(count4(s, 2), 101 * 51);
    EXPECT_EQ(pixel4(s, 100, 100), 2);
    EXPECT_EQ(pixel4(s, 99, 120), 0);
    EXPECT_EQ(pixel4(s, 201, 120), 0);
    // PAINT leaves its start point as the last point.
    EXPECT_NE(s.output.find(" 150  120 \n"), std::string::npos) << s.output;
}

TEST(GraphicsPaint, TwoColourTileMakesACheckerboard) {
    Session s(install_extension);
    // &HAA lights the even columns and &H55 the odd ones, in alternate rows, so a pixel is lit
    // when x + y is even. The steps 7 and 3 below are odd, so the samples meet both parities.
    s.type("SCREEN 2\nPAINT (10,10),CHR$(&HAA)+CHR$(&H55)\n");
    EXPECT_EQ(s.status, 0);
    for (int y = 0; y < 200; y += 7)
        for (int x = 0; x < 640; x += 3)
            EXPECT_EQ(pixel2(s, x, y), (x + y) % 2 == 0 ? 1 : 0) << x << "," << y;
}

TEST(GraphicsPaint, FourColourTileBytesHoldFourPixels) {
    Session s(install_extension);
    // &H1B is 00 01 10 11, the colours 0, 1, 2, 3 from left to right. The pattern counts from
    // screen column 0, not from the start at x 5. Its own pixels of colour 3 equal the border
    // colour, yet the fill carries on past them.
    s.type("SCREEN 1\nLINE (0,0)-(40,20),3,B\nPAINT (5,5),CHR$(&H1B)+CHR$(&H1B),3\n");
    for (int y = 1; y < 20; ++y)
        for (int x = 1; x < 40; ++x)
            EXPECT_EQ(pixel4(s, x, y), x % 4) << x << "," << y;
    EXPECT_EQ(pixel4(s, 41, 5), 0);
}

TEST(GraphicsPaint, Errors) {
    struct Case {
        const char* lines;
        uint8_t code;
    };
    // The third argument, the background, must be a string with at least one byte. A tile with
    // three rows in succession equal to it is refused.
    const Case cases[] = {
        {"PAINT (1,1)\n", err::illegal_function_call},
        {"SCREEN 1\nPAINT (1,1),\"\"\n", err::illegal_function_call},
        {"SCREEN 1\nPAINT (1,1),STRING$(65,1)\n", err::illegal_function_call},
        {"SCREEN 1\nPAINT (1,1),256\n", err::illegal_function_call},
        {"SCREEN 1\nPAINT (1,1),1,-1\n", err::illegal_function_call},
        {"SCREEN 1\nPAINT (1,1),\"A\",,1\n", err::illegal_function_call},
        {"SCREEN 1\nPAINT (1,1),\"A\",,\"\"\n", err::illegal_function_call},
        {"SCREEN 2\nPAINT (1,1),CHR$(&HAA)+CHR$(&HAA)+CHR$(&HAA),,CHR$(&HAA)\n",
         err::illegal_function_call},
        {"SCREEN 1\nPAINT (1,1),1,\"A\"\n", err::type_mismatch},
        {"SCREEN 1\nPAINT 1,1\n", err::syntax},
    };
    for (const Case& c : cases) {
        Session s(install_extension);
        s.type(c.lines);
        EXPECT_EQ(s.status, 1) << c.lines;
        EXPECT_EQ(s.in.err_code, c.code) << c.lines;
    }
}

TEST(GraphicsPaint, TwoRowsMatchingTheBackgroundAreAllowed) {
    Session s(install_extension);
    // Rows 0 and 1 equal the background &HAA but row 2 does not, one match fewer than the tile
    // refused in Errors.
    s.type("SCREEN 2\nPAINT (1,1),CHR$(&HAA)+CHR$(&HAA)+CHR$(0),,CHR$(&HAA)\n");
    EXPECT_EQ(s.status, 0);
    EXPECT_EQ(pixel2(s, 0, 0), 1);
    EXPECT_EQ(pixel2(s, 0, 2), 0);
}

TEST(GraphicsPaint, TheQueueLivesInFreeMemory) {
    // About a hundred free bytes hold sixteen runs: a comb of 159 teeth needs more.
    Session s(install_extension);
    layout_data_area(s.in, 0x1400, 0x1400 + 512 + 120, 512);
    // The lines at even x leave gaps one pixel wide that join only in rows 191 to 199. Once the
    // fill gets down there it meets the foot of many gaps, and their runs have to wait in the
    // queue.
    s.type("SCREEN 1\nFOR X=0 TO 318 STEP 2:LINE (X,0)-(X,190),3:NEXT\nPAINT (1,0),1,3\n");
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(s.in.err_code, err::out_of_memory);
    EXPECT_EQ(pixel4(s, 1, 0), 1);  // what was painted stays painted
    // With the default memory the same comb fills completely.
    Session big(install_extension);
    big.type("SCREEN 1\nFOR X=0 TO 318 STEP 2:LINE (X,0)-(X,190),3:NEXT\nPAINT (1,0),1,3\n");
    EXPECT_EQ(big.status, 0);
    // The 160 lines keep their 191 pixels each; the rest of the screen is filled.
    EXPECT_EQ(count4(big, 1), 320 * 200 - 160 * 191);
}

TEST(GraphicsPaint, TooLittleFreeMemoryIsRefusedAtTheStart) {
    Session s(install_extension);
    // The area ends 112 bytes lower than in the comb test. The zero count below shows that the
    // refusal comes before the first pixel is painted.
    layout_data_area(s.in, 0x1400, 0x1400 + 512 + 8, 512);
    s.type("SCREEN 1\nPAINT (1,1),1\n");
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(s.in.err_code, err::out_of_memory);
    EXPECT_EQ(count4(s, 1), 0);
}

}  // namespace
}  // namespace basic
