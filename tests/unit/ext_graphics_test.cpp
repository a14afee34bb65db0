// Points, lines, boxes, the viewport, the world window and PMAP, checked in video memory
// (interleaved CGA memory at B800, the EGA planes) and through POINT.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_session.h"
#include "graphics_pixels.h"
#include "runtime/extension.h"

namespace basic {
namespace {

// Runs the lines in a session of their own, for tests that need only the printed text and never
// look at video memory.
std::string session_output(const std::string& lines) {
    Session s(install_extension);
    return s.type(lines);
}

// The error a line ends with (redirected input makes the session end there).
uint8_t error_of(const std::string& lines) {
    Session s(install_extension);
    s.type(lines);
    // 0 stands for a session that ran out of input without an error, so a table case that wrongly
    // succeeds fails its comparison.
    return s.status == 1 ? s.in.err_code : 0;
}

TEST(GraphicsPoints, PsetWritesTheInterleavedFourColourLayout) {
    struct Case {
        int x, y, colour, expected;
    };
    const Case cases[] = {
        {10, 10, 3, 3},   {11, 11, 1, 1}, {0, 0, 2, 2},
        {319, 199, 1, 1}, {4, 7, 7, 3},  // colours from 4 up become the maximum colour
        {100, 50, 0, 0},
    };
    for (const Case& c : cases) {
        Session s(install_extension);
        // The screen is first filled with colour 1. That makes a plotted 0 visible, and it shows
        // whether writing one pixel damages the others that share its byte.
        s.type("SCREEN 1\nLINE (0,0)-(319,199),1,BF\nPSET (" + std::to_string(c.x) + "," +
               std::to_string(c.y) + ")," + std::to_string(c.colour) + "\n");
        EXPECT_EQ(cga4_pixel(s, c.x, c.y), c.expected) << c.x << "," << c.y;
        // The right-hand neighbour is checked, except at x 319, where 320 would be off the screen
        // and 318 is taken instead.
        int nx = c.x == 319 ? c.x - 1 : c.x + 1;
        EXPECT_EQ(cga4_pixel(s, nx, c.y), 1) << "neighbour of " << c.x;
    }
}

TEST(GraphicsPoints, TwoColourModeKeepsOnlyBitZeroBelowFour) {
    Session s(install_extension);
    // Colour 2 has bit 0 clear, so it erases the pixel (6,3) set just before, while 3 has it set
    // and draws. 9 is above the limit of that rule and becomes the maximum colour 1.
    s.type("SCREEN 2\nPSET (5,3),1\nPSET (6,3),1\nPSET (6,3),2\nPSET (7,4),3\nPSET (8,4),9\n");
    EXPECT_EQ(cga2_pixel(s, 5, 3), 1);
    EXPECT_EQ(cga2_pixel(s, 6, 3), 0);
    EXPECT_EQ(cga2_pixel(s, 7, 4), 1);
    EXPECT_EQ(cga2_pixel(s, 8, 4), 1);
}

TEST(GraphicsPoints, PresetDefaultsToColourZeroAndPsetToTheForeground) {
    Session s(install_extension);
    // An explicit colour makes PRESET behave like PSET; without one it erases, as (21,20) shows.
    s.type("SCREEN 1\nPSET (20,20)\nPSET (21,20)\nPRESET (21,20)\nPRESET (22,20),2\n");
    EXPECT_EQ(cga4_pixel(s, 20, 20), 3);  // foreground 7, clamped
    EXPECT_EQ(cga4_pixel(s, 21, 20), 0);
    EXPECT_EQ(cga4_pixel(s, 22, 20), 2);
}

TEST(GraphicsPoints, EgaPlanesGetOneBitOfTheColourEach) {
    struct Case {
        std::string screen;
        int row_bytes, x, y, colour, expected;
    };
    // The far corners catch a wrong row length, 40 bytes for 320 pixels and 80 for 640. The last
    // case gives colour 200, which is clamped to 15.
    const Case cases[] = {
        {"7", 40, 9, 3, 5, 5},       {"7", 40, 319, 199, 15, 15}, {"8", 80, 639, 199, 10, 10},
        {"9", 80, 639, 349, 12, 12}, {"9", 80, 17, 300, 200, 15},
    };
    for (const Case& c : cases) {
        Session s(install_extension);
        std::string xy = std::to_string(c.x) + "," + std::to_string(c.y);
        std::string out = s.type("SCREEN " + c.screen + "\nPSET (" + xy + ")," +
                                 std::to_string(c.colour) + "\nPRINT POINT(" + xy + ")\n");
        // Memory and POINT are checked separately, because a fault shared by writing and reading
        // would cancel out in POINT alone.
        EXPECT_EQ(ega_pixel(s, c.x, c.y, c.row_bytes), c.expected) << c.screen << " " << xy;
        EXPECT_NE(out.find(" " + std::to_string(c.expected) + " \n"), std::string::npos) << out;
        EXPECT_EQ(ega_pixel(s, c.x - 1, c.y, c.row_bytes), 0);
    }
}

TEST(GraphicsPoints, EgaDrawingGoesToTheActivePage) {
    // SCREEN 7 pages are 8 KB apart in each plane.
    Session s(install_extension);
    // Page 1 is active and page 0 visible. Colour 9 is 1001, so planes 0 and 3 get the bit at
    // 0x2000, 8 KB in, and plane 1 stays clear. Pixel 0 is the top bit, 0x80.
    s.type("SCREEN 7,,1,0\nPSET (0,0),9\nPRINT POINT(0,0)\n");
    EXPECT_EQ(s.machine.video.ega.plane(0)[0x2000], 0x80);
    EXPECT_EQ(s.machine.video.ega.plane(3)[0x2000], 0x80);
    EXPECT_EQ(s.machine.video.ega.plane(1)[0x2000], 0x00);
    EXPECT_EQ(s.machine.video.ega.plane(0)[0], 0x00);
    EXPECT_NE(s.output.find(" 9 \n"), std::string::npos) << s.output;
}

TEST(GraphicsPoints, TwoPlaneEgaModeUsesPlanesZeroAndTwo) {
    Session s(install_extension);
    s.machine.options.video.ega_memory_kb = 64;
    // Colours 0 to 3 read back as written, which needs both planes to work; 4 is clamped to 3.
    std::string out = s.type("SCREEN 9\nFOR C=0 TO 4:PSET (C,0),C:PRINT POINT(C,0);:NEXT\n");
    EXPECT_NE(out.find(" 0  1  2  3  3 "), std::string::npos) << out;
}

TEST(GraphicsPoints, TwoPlaneModesFoldTheDefaultColour) {
    // Foreground 4 (bit 2) becomes colour 2, foreground 5 colour 3; a colour given is clamped.
    Session s(install_extension);
    s.machine.options.video.ega_memory_kb = 64;
    // The same number 4 gives 2 as the foreground and 3 as an argument, so the default and the
    // explicit colour must not share one conversion. Pixels 2 and 3 show that LINE folds its
    // default as PSET does, and pixel 4 that foreground 2 stays 2.
    std::string out = s.type("SCREEN 9\nCOLOR 4\nPSET (0,0)\nPSET (1,0),4\nCOLOR 5\n"
                             "LINE (2,0)-(3,0)\nCOLOR 2\nPSET (4,0)\n"
                             "FOR X=0 TO 4:PRINT POINT(X,0);:NEXT\n");
    EXPECT_NE(out.find(" 2  3  3  3  2 "), std::string::npos) << out;
}

TEST(GraphicsPoints, MonochromeEgaModeWritesPlanePairs) {
    // Colour 2 goes to planes 2 and 3, colour 1 to planes 0 and 1; reading takes planes 2, 0.
    Session s(install_extension);
    s.machine.options.video.display = Display::monochrome;
    std::string out = s.type("SCREEN 10\nPSET (8,2),2\nPSET (9,2),1\nPRINT POINT(8,2);POINT(9,2)\n");
    EXPECT_EQ(s.status, 0) << out;
    const Ega& e = s.machine.video.ega;
    // Row 2 starts at 2 * 80 and x 8 is the first pixel of byte 1, hence 0x80; x 9 is the next
    // bit, 0x40. The plane number times plane_size selects the plane.
    EXPECT_EQ(e.planes[2 * e.plane_size + 2 * 80 + 1], 0x80);
    EXPECT_EQ(e.planes[3 * e.plane_size + 2 * 80 + 1], 0x80);
    EXPECT_EQ(e.planes[0 * e.plane_size + 2 * 80 + 1], 0x40);
    EXPECT_EQ(e.planes[1 * e.plane_size + 2 * 80 + 1], 0x40);
    EXPECT_NE(out.find(" 2  1 \n"), std::string::npos) << out;
}

TEST(GraphicsPoints, PointOutsideTheViewIsMinusOneAndLeavesTheLastPoint) {
    // The two readings off the screen come before POINT(0) and POINT(1), which still give the
    // point that PSET left.
    std::string out = session_output("SCREEN 1\nPSET (30,40),2\nPRINT "
                                     "POINT(30,40);POINT(-1,0);POINT(320,5);POINT(0);POINT(1)\n");
    EXPECT_NE(out.find(" 2 -1 -1  30  40 "), std::string::npos) << out;
}

TEST(GraphicsPoints, TheLastPointStartsAtTheScreenCentre) {
    // The centre is half the resolution: 320 by 200 gives 160,100 and 640 by 350 gives 320,175.
    EXPECT_NE(session_output("SCREEN 1\nPRINT POINT(0);POINT(1)\n").find(" 160  100 "),
              std::string::npos);
    EXPECT_NE(session_output("SCREEN 9\nPRINT POINT(0);POINT(1)\n").find(" 320  175 "),
              std::string::npos);
}

TEST(GraphicsPoints, StepIsRelativeToTheLastPoint) {
    Session s(install_extension);
    // The first STEP gives (10 + 5, 10 - 3) = (15,7) and becomes the new last point, so the second
    // gives (16,8).
    s.type("SCREEN 1\nPSET (10,10),1\nPSET STEP (5,-3),2\nPSET STEP(1,1),3\n");
    EXPECT_EQ(cga4_pixel(s, 15, 7), 2);
    EXPECT_EQ(cga4_pixel(s, 16, 8), 3);
}

// ---- Lines ----------------------------------------------------------------------------------

TEST(GraphicsLines, StyleDrawsEveryOtherPixelAndRunsAcrossTheSidesOfABox) {
    Session s(install_extension);
    // &HAAAA is 1010... from the top bit, so the first pixel is drawn and then each second one.
    // The loop looks at x 11 as well, one past the end.
    s.type("SCREEN 1\nLINE (0,0)-(10,0),3,,&HAAAA\n");
    for (int x = 0; x <= 11; ++x)
        EXPECT_EQ(cga4_pixel(s, x, 0), x % 2 == 0 && x <= 10 ? 3 : 0) << x;
    // Sides of three pixels, drawn top, bottom, left, right: the pattern 1010... goes on
    // from side to side instead of starting again.
    Session b(install_extension);
    b.type("SCREEN 1\nLINE (50,50)-(52,52),2,B,&HAAAA\n");
    // The pattern hands out 101 to the top, 010 to the bottom, 101 to the left and 010 to the
    // right. A 0 bit skips a pixel without erasing it: the right side skips (52,50), which stays
    // lit from the top side.
    const int expected[3][3] = {{2, 0, 2}, {0, 0, 2}, {2, 2, 0}};  // [y][x]
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(cga4_pixel(b, 50 + x, 50 + y), expected[y][x]) << x << "," << y;
}

TEST(GraphicsLines, BresenhamStartsWithHalfTheMajorDifference) {
    // Slope 1/2 from (0,5): the error term starts at 20 of 40, so y steps after every
    // second pixel beginning with the first: y = 5 + (x + 1) / 2.
    Session s(install_extension);
    s.type("SCREEN 1\nLINE (0,5)-(40,25),1\n");
    for (int x = 0; x <= 40; ++x) {
        EXPECT_EQ(cga4_pixel(s, x, 5 + (x + 1) / 2), 1) << x;
        // The pixel below must be blank, so a step down may not light two pixels in one column. At
        // x 1 and 2 the line is on row 6, and at x 3 on row 7.
        EXPECT_EQ(cga4_pixel(s, x, 5 + (x + 1) / 2 + 1), 0) << x;
    }
}

TEST(GraphicsLines, AClippedLineKeepsTheSlopeOfTheWholeLine) {
    // The line crosses the viewport corner to corner: the clipped part starts on (10,10) and
    // ends on (30,20), and the pixels between are those of the whole line.
    Session s(install_extension);
    // At x 10 the whole line is on row 5 + 11 / 2 = 10 and at x 30 on row 5 + 31 / 2 = 20, the two
    // corners of the viewport.
    s.type("SCREEN 1\nVIEW SCREEN (10,10)-(30,20)\nLINE (0,5)-(40,25),1\n");
    int drawn = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            drawn += cga4_pixel(s, x, y) != 0;
    // One pixel for each column from 10 to 30; more would mean drawing outside the viewport.
    EXPECT_EQ(drawn, 21);
    for (int x = 10; x <= 30; ++x)
        EXPECT_EQ(cga4_pixel(s, x, 5 + (x + 1) / 2), 1) << x;
}

TEST(GraphicsLines, BothEndsOutsideButCrossingDrawsTheVisiblePart) {
    Session s(install_extension);
    // No end of either line is on the screen, so dropping a line by its ends alone would draw
    // nothing. The probes are the first and last visible pixels.
    s.type("SCREEN 1\nLINE (-100,50)-(500,50),2\nLINE (70,-10)-(70,300),3\n");
    EXPECT_EQ(cga4_pixel(s, 0, 50), 2);
    EXPECT_EQ(cga4_pixel(s, 319, 50), 2);
    EXPECT_EQ(cga4_pixel(s, 70, 0), 3);
    EXPECT_EQ(cga4_pixel(s, 70, 199), 3);
}

TEST(GraphicsLines, FilledBoxCoversTheRectangleOnly) {
    Session s(install_extension);
    // The corners come in reverse order and have to be sorted. The loops below include a ring of
    // one pixel around the box, which must stay blank.
    s.type("SCREEN 1\nLINE (8,6)-(5,5),2,BF\n");
    for (int y = 4; y <= 7; ++y)
        for (int x = 4; x <= 9; ++x)
            EXPECT_EQ(cga4_pixel(s, x, y), (x >= 5 && x <= 8 && y >= 5 && y <= 6) ? 2 : 0)
                << x << "," << y;
}

TEST(GraphicsLines, LineWithoutAStartBeginsAtTheLastPointEvenOffTheView) {
    Session s(install_extension);
    // The PSET lies off the screen and draws nothing, but it still moves the last point, so the
    // line from there covers x 0 to 5. The loop for colour 2 stops at 4 because the next line
    // redraws (5,50).
    s.type("SCREEN 1\nPSET (-10,50),3\nLINE -(5,50),2\nLINE -STEP(0,2)\n");
    for (int x = 0; x <= 4; ++x)
        EXPECT_EQ(cga4_pixel(s, x, 50), 2) << x;
    EXPECT_EQ(cga4_pixel(s, 6, 50), 0);
    // The second line starts where the first ended, in the foreground colour.
    for (int y = 50; y <= 52; ++y)
        EXPECT_EQ(cga4_pixel(s, 5, y), 3) << y;
}

TEST(GraphicsLines, LineInputStillReadsALine) {
    // LINE INPUT begins with the same keyword as the drawing statement and must still reach the
    // input routine. The comma and the quotes have to arrive unchanged, and the bar marks where
    // the string ends.
    std::string out = session_output("LINE INPUT A$\nfirst, \"second\"\nPRINT A$;\"|\"\n");
    EXPECT_NE(out.find("first, \"second\"|"), std::string::npos) << out;
}

// ---- Viewport and window ----------------------------------------------------------------------

TEST(GraphicsView, RelativeViewMovesTheOriginAndScreenViewClips) {
    Session s(install_extension);
    // Coordinates are added to the view's corner: (0,0) is physical (10,10), and (91,0) is column
    // 101, one past the right edge, so it is clipped.
    s.type("SCREEN 1\nVIEW (10,10)-(100,100)\nPSET (0,0),3\nPSET (91,0),3\n");
    EXPECT_EQ(cga4_pixel(s, 10, 10), 3);
    EXPECT_EQ(cga4_pixel(s, 0, 0), 0);
    EXPECT_EQ(cga4_pixel(s, 101, 10), 0);
    Session t(install_extension);
    // With SCREEN the coordinates stay absolute, so (0,0) lies outside and is not drawn. It still
    // becomes the last point, as POINT(0) shows.
    std::string out =
        t.type("SCREEN 1\nVIEW SCREEN (10,10)-(100,100)\nPSET (0,0),3\nPRINT POINT(0)\n");
    EXPECT_EQ(cga4_pixel(t, 0, 0), 0);
    EXPECT_NE(out.find(" 0 \n"), std::string::npos) << out;
}

TEST(GraphicsView, ViewCentresTheLastPointRelativeToItsOrigin) {
    std::string out = session_output(
        "SCREEN 1\nVIEW (10,10)-(100,101)\nPRINT POINT(0);POINT(1)\n"
        "VIEW SCREEN (10,10)-(100,100)\nPRINT POINT(0);POINT(1)\nVIEW\nPRINT POINT(0)\n");
    // (100 - 10 + 1) / 2 = 45 from the left edge, (101 - 10 + 1) / 2 = 46 from the top.
    EXPECT_NE(out.find(" 45  46 \n"), std::string::npos) << out;
    // VIEW SCREEN takes the centre of the whole screen, not that of its rectangle.
    EXPECT_NE(out.find(" 160  100 \n"), std::string::npos) << out;
    EXPECT_NE(out.find(" 160 \n"), std::string::npos) << out;
}

TEST(GraphicsView, FillAndBorderColours) {
    Session s(install_extension);
    // The fill covers the rectangle with its edges, 10 to 20, and the border runs one pixel
    // outside it, on 9 and 21.
    s.type("SCREEN 1\nVIEW (10,10)-(20,20),1,2\n");
    EXPECT_EQ(cga4_pixel(s, 15, 15), 1);
    EXPECT_EQ(cga4_pixel(s, 10, 20), 1);
    for (auto [x, y] : std::vector<std::pair<int, int>>{{9, 9}, {21, 21}, {9, 15}, {15, 21}})
        EXPECT_EQ(cga4_pixel(s, x, y), 2) << x << "," << y;
    EXPECT_EQ(cga4_pixel(s, 8, 8), 0);
    EXPECT_EQ(cga4_pixel(s, 22, 15), 0);
    Session e(install_extension);
    // The left and top border would fall on column and row -1, off the screen. The other two sides
    // are still drawn at 11, and a border without a fill colour leaves the inside alone.
    e.type("SCREEN 1\nVIEW (0,0)-(10,10),,3\n");
    EXPECT_EQ(cga4_pixel(e, 11, 5), 3);
    EXPECT_EQ(cga4_pixel(e, 5, 11), 3);
    EXPECT_EQ(cga4_pixel(e, 5, 5), 0);
}

TEST(GraphicsView, ClsInsideAViewportClearsOnlyTheViewport) {
    Session s(install_extension);
    // The screen is filled before VIEW, so a CLS that ignored the viewport would also clear the
    // probes at 9 and 21.
    s.type("SCREEN 1\nLINE (0,0)-(319,199),3,BF\nVIEW (10,10)-(20,20)\nCLS\n");
    EXPECT_EQ(cga4_pixel(s, 15, 15), 0);
    EXPECT_EQ(cga4_pixel(s, 10, 10), 0);
    EXPECT_EQ(cga4_pixel(s, 9, 10), 3);
    EXPECT_EQ(cga4_pixel(s, 21, 21), 3);
}

TEST(GraphicsView, AModeChangeResetsTheViewport) {
    // 320 is the centre column in SCREEN 2. POINT(2) equals POINT(0), and PMAP returns 5
    // unchanged, because no window is left to convert with.
    std::string out = session_output("SCREEN 1\nVIEW (10,10)-(20,20)\nWINDOW (0,0)-(1,1)\nSCREEN "
                                     "2\nPRINT POINT(0);POINT(2);PMAP(5,0)\n");
    EXPECT_NE(out.find(" 320  320  5 \n"), std::string::npos) << out;
}

TEST(GraphicsWindow, PmapMapsWorldToPhysicalAndBack) {
    // The physical extent of the whole 320 x 200 screen is 319 by 199.
    std::string out = session_output(
        "SCREEN 1\nWINDOW (0,0)-(1,1)\nPRINT PMAP(.5,0);PMAP(1,1);PMAP(0,1);PMAP(1,0)\n"
        "WINDOW SCREEN (0,0)-(1,1)\nPRINT PMAP(0,1);PMAP(1,1)\n"
        "WINDOW (0,0)-(638,398)\nPRINT PMAP(100,2);PMAP(0,3);PMAP(199,3)\n");
    EXPECT_NE(out.find(" 160  0  199  319 \n"), std::string::npos) << out;
    EXPECT_NE(out.find(" 0  199 \n"), std::string::npos) << out;
    EXPECT_NE(out.find(" 200  398  0 \n"), std::string::npos) << out;
}

TEST(GraphicsWindow, CornersAreSortedAndWorldPointsPlot) {
    Session s(install_extension);
    std::string out = s.type("SCREEN 1\nWINDOW (319,199)-(0,0)\nPSET (10,20),2\nPRINT "
                             "POINT(2);POINT(3);POINT(0);POINT(1)\n");
    // The y axis points up: world y 20 is physical row 199 - 20.
    EXPECT_EQ(cga4_pixel(s, 10, 179), 2);
    // POINT(2) and POINT(3) give the last point in world units, POINT(0) and POINT(1) the same
    // point in physical ones.
    EXPECT_NE(out.find(" 10  20  10  179 \n"), std::string::npos) << out;
    Session t(install_extension);
    // With SCREEN y points down, so the rows are not mirrored; STEP adds to the last point in
    // world units.
    t.type("SCREEN 1\nWINDOW SCREEN (0,0)-(319,199)\nPSET (10,20),2\nPSET STEP (5,5),1\n");
    EXPECT_EQ(cga4_pixel(t, 10, 20), 2);
    EXPECT_EQ(cga4_pixel(t, 15, 25), 1);
}

TEST(GraphicsWindow, AWindowInsideARelativeViewScalesToTheViewport) {
    Session s(install_extension);
    // The view is 100 pixels in extent and the window 10 units, so one unit is 10 pixels: (5,5) is
    // (100 + 50, 50 + 50), and (10,10) falls on the last pixel of the view.
    s.type("SCREEN 1\nVIEW (100,50)-(200,150)\nWINDOW SCREEN (0,0)-(10,10)\nPSET (5,5),3\nPSET "
           "(10,10),1\n");
    EXPECT_EQ(cga4_pixel(s, 150, 100), 3);
    EXPECT_EQ(cga4_pixel(s, 200, 150), 1);
}

TEST(GraphicsWindow, PointOfAPixelLeavesTheLastPointAlone) {
    // Reading the pixel at (10,10) comes between PSET and the PRINT, so a POINT that moved the
    // last point would no longer print 50 and 50.
    std::string out = session_output("SCREEN 1\nWINDOW (0,0)-(100,100)\nPSET "
                                     "(50,50),1\nA=POINT(10,10)\nPRINT POINT(2);POINT(3);A\n");
    EXPECT_NE(out.find(" 50  50  0 \n"), std::string::npos) << out;
}

// ---- Errors -----------------------------------------------------------------------------------

TEST(GraphicsErrors, ArgumentsAndModes) {
    struct Case {
        const char* lines;
        uint8_t code;
    };
    // VIEW refuses a fill or border colour above the maximum, unlike PSET, which clamps it. VIEW
    // and WINDOW also refuse corners that share a coordinate, as the extent would be zero.
    // Overflow arises in three ways: 40000 does not fit a 16-bit integer, 32767 + 1 goes past it
    // through STEP, and world x 1000 at 319 pixels a unit is far beyond it.
    const Case cases[] = {
        {"PSET (1,1)\n", err::illegal_function_call},  // text mode
        {"LINE (0,0)-(1,1)\n", err::illegal_function_call},
        {"PRINT POINT(0)\n", err::illegal_function_call},
        {"VIEW\n", err::illegal_function_call},
        {"WINDOW\n", err::illegal_function_call},
        {"PRINT PMAP(0,0)\n", err::illegal_function_call},
        {"SCREEN 1\nPSET (1,1),256\n", err::illegal_function_call},
        {"SCREEN 1\nPSET (1,1),-1\n", err::illegal_function_call},
        {"SCREEN 1\nPRINT POINT(4)\n", err::illegal_function_call},
        {"SCREEN 1\nPRINT POINT(-1)\n", err::illegal_function_call},
        {"SCREEN 1\nPRINT PMAP(1,4)\n", err::illegal_function_call},
        {"SCREEN 1\nVIEW (0,0)-(320,10)\n", err::illegal_function_call},
        {"SCREEN 1\nVIEW (5,5)-(5,10)\n", err::illegal_function_call},
        {"SCREEN 1\nVIEW (-1,0)-(10,10)\n", err::illegal_function_call},
        {"SCREEN 1\nVIEW (0,0)-(10,10),4\n", err::illegal_function_call},
        {"SCREEN 1\nVIEW (0,0)-(10,10),,4\n", err::illegal_function_call},
        {"SCREEN 1\nWINDOW (1,1)-(1,5)\n", err::illegal_function_call},
        {"SCREEN 1\nWINDOW (1,1)-(5,1)\n", err::illegal_function_call},
        {"SCREEN 1\nPSET 1,1\n", err::syntax},
        {"SCREEN 1\nPSET (1,1\n", err::syntax},
        {"SCREEN 1\nLINE (0,0)(1,1)\n", err::syntax},
        {"SCREEN 1\nLINE (0,0)-(1,1),1,C\n", err::syntax},
        {"SCREEN 1\nVIEW (0,0)(5,5)\n", err::syntax},
        {"SCREEN 1\nPSET (40000,0)\n", err::overflow},
        {"SCREEN 1\nPSET (32767,0)\nPSET STEP(1,0)\n", err::overflow},
        {"SCREEN 1\nWINDOW (0,0)-(1,1)\nPSET (1000,0)\n", err::overflow},
        {"SCREEN 1\nPSET (1,1),\"A\"\n", err::type_mismatch},
    };
    for (const Case& c : cases)
        EXPECT_EQ(error_of(c.lines), c.code) << c.lines;
}

TEST(GraphicsErrors, ColoursAboveTheMaximumAreClampedNotRejected) {
    Session s(install_extension);
    // 255 is the highest colour accepted, and 256 is an error in the table of ArgumentsAndModes.
    s.type("SCREEN 1\nPSET (1,1),255\nLINE (2,2)-(3,2),200\n");
    EXPECT_EQ(s.status, 0);  // the input ran out, no error ended it
    EXPECT_EQ(cga4_pixel(s, 1, 1), 3);
    EXPECT_EQ(cga4_pixel(s, 3, 2), 3);
}

TEST(GraphicsReset, RunSwitchesTheWindowOffAndResetsTheView) {
    std::string out = session_output(
        "SCREEN 1\nVIEW (10,10)-(20,20)\nWINDOW (0,0)-(1,1)\n10 PRINT POINT(0);PMAP(7,0)\nRUN\n");
    EXPECT_NE(out.find(" 160  7 \n"), std::string::npos) << out;
}

}  // namespace
}  // namespace basic
