// CIRCLE: the extent of circles and ellipses, arcs, sectors, clipping and errors, checked in
// the interleaved four-colour memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core_session.h"
#include "graphics_pixels.h"
#include "runtime/extension.h"

namespace basic {
namespace {

int pixel(Session& s, int x, int y) { return cga4_pixel(s, x, y); }

// The starting values lie outside the screen on the opposite sides, so the first pixel found sets
// all four edges. An empty screen leaves count at 0.
struct Extent {
    int left = 9999, right = -1, top = 9999, bottom = -1, count = 0;
};

// Colour 0 counts as background, so a figure drawn in it would not be seen.
Extent drawn(Session& s) {
    Extent e;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            if (!pixel(s, x, y)) continue;
            e.left = std::min(e.left, x);
            e.right = std::max(e.right, x);
            e.top = std::min(e.top, y);
            e.bottom = std::max(e.bottom, y);
            ++e.count;
        }
    return e;
}

// The text in before is typed ahead of CIRCLE and has to end with a newline, or the two would join
// into one line.
Extent circle(const std::string& args, const std::string& before = "") {
    Session s(install_extension);
    s.type("SCREEN 1\n" + before + "CIRCLE " + args + "\n");
    EXPECT_EQ(s.status, 0) << args;
    return drawn(s);
}

TEST(GraphicsCircle, ExtentsOfCirclesAndEllipses) {
    struct Case {
        const char* args;
        int left, right, top, bottom;
    };
    // The radius stays whole on one axis and is scaled by f / 256 on the other: the vertical one
    // for aspects below 1, the horizontal one above. The division drops the fraction, so 6528 /
    // 256 = 25.5 becomes 25 and the rows run from 75 to 125.
    const Case cases[] = {
        // Default aspect 213/256 on the vertical axis: (50 * 213 + 128) / 256 = 42.
        {"(160,100),50", 110, 210, 58, 142},
        {"(160,100),50,,,,1", 110, 210, 50, 150},
        // Aspect 2: f = 128 on the horizontal axis, (50 * 128 + 128) / 256 = 25.
        {"(160,100),50,,,,2", 135, 185, 50, 150},
        // Aspect .5: f = 128 on the vertical axis.
        {"(160,100),50,,,,.5", 110, 210, 75, 125},
        {"(20,30),3,2,,,1", 17, 23, 27, 33},
    };
    for (const Case& c : cases) {
        Extent e = circle(c.args);
        EXPECT_EQ(e.left, c.left) << c.args;
        EXPECT_EQ(e.right, c.right) << c.args;
        EXPECT_EQ(e.top, c.top) << c.args;
        EXPECT_EQ(e.bottom, c.bottom) << c.args;
    }
}

// The count shows that no stray pixels appear around the centre.
TEST(GraphicsCircle, RadiusZeroPlotsTheCentreOnly) {
    Session s(install_extension);
    s.type("SCREEN 1\nCIRCLE (40,60),0,2\n");
    Extent e = drawn(s);
    EXPECT_EQ(e.count, 1);
    EXPECT_EQ(pixel(s, 40, 60), 2);
}

// Angles run anticlockwise from the right end, so 0 to pi is the upper half on the screen, and row
// 100 belongs to it through both end points.
TEST(GraphicsCircle, HalvesByStartAndEndAngle) {
    // k = CINT(50 * .7071068) = 35; pi is position 4k = 140, the left end of the curve.
    Session up(install_extension);
    up.type("SCREEN 1\nCIRCLE (160,100),50,,0,3.1416\n");
    Extent u = drawn(up);
    EXPECT_EQ(u.top, 58);
    EXPECT_EQ(u.bottom, 100);
    EXPECT_EQ(pixel(up, 210, 100), 3);
    EXPECT_EQ(pixel(up, 110, 100), 3);
    Session down(install_extension);
    // A start greater than the end makes the arc run on through the full turn to angle 0, which
    // gives the lower half.
    down.type("SCREEN 1\nCIRCLE (160,100),50,,3.1416,0\n");
    Extent d = drawn(down);
    EXPECT_EQ(d.top, 100);
    EXPECT_EQ(d.bottom, 142);
    EXPECT_EQ(d.left, 110);
    EXPECT_EQ(d.right, 210);
}

// The minus sign asks for a line from the centre to that end of the arc, and the angle itself is
// the absolute value. Zero cannot carry a sign, so -.0001 stands in for it. The upright line is 42
// pixels long, from row 100 to 58, because of the default aspect.
TEST(GraphicsCircle, NegativeAnglesDrawRadiusLines) {
    Session s(install_extension);
    s.type("SCREEN 1\nCIRCLE (160,100),50,1,-.0001,-1.5708\n");
    Extent e = drawn(s);
    EXPECT_EQ(e.left, 160);
    EXPECT_EQ(e.bottom, 100);
    EXPECT_EQ(e.top, 58);
    EXPECT_EQ(e.right, 210);
    for (int x = 160; x <= 210; ++x)
        EXPECT_EQ(pixel(s, x, 100), 1) << x;
    for (int y = 58; y <= 100; ++y)
        EXPECT_EQ(pixel(s, 160, y), 1) << y;
}

// The view ends at the centre's column, so the right half is cut off. Afterwards the last point is
// the centre, not the last pixel of the curve.
TEST(GraphicsCircle, ClippedByTheViewAndCentredOnTheLastPoint) {
    Session s(install_extension);
    std::string out = s.type("SCREEN 1\nVIEW SCREEN (0,0)-(160,199)\nCIRCLE "
                             "(160,100),50,,,,1\nPRINT POINT(0);POINT(1)\n");
    Extent e = drawn(s);
    EXPECT_EQ(e.right, 160);
    EXPECT_EQ(e.left, 110);
    EXPECT_NE(out.find(" 160  100 \n"), std::string::npos) << out;
    // PSET in colour 0 sets the last point without adding a pixel to the extent; radius 10 around
    // (50,50) then reaches 40 and 60.
    Extent m = circle("-,10,,,,1", "PSET (50,50),0\n");
    EXPECT_EQ(m.left, 40);
    EXPECT_EQ(m.bottom, 60);
}

// The centre maps to (160,100) and the radius to 2 * 10 = 20 pixels. Aspect 1 carries the same 20
// to the vertical axis.
TEST(GraphicsCircle, UnderAWindowTheRadiusTakesTheXScale) {
    // 319 pixels for 31.9 units: 10 pixels a unit.
    Extent e = circle("(16,10),2,,,,1", "WINDOW SCREEN (0,0)-(31.9,19.9)\n");
    EXPECT_EQ(e.left, 140);
    EXPECT_EQ(e.right, 180);
    EXPECT_EQ(e.top, 80);
    EXPECT_EQ(e.bottom, 120);
}

TEST(GraphicsCircle, Errors) {
    struct Case {
        const char* lines;
        uint8_t code;
    };
    // The angle limit is 2 pi, about 6.283, and it holds for the absolute value, so both 7 and
    // -6.3 fail. A radius of 40000 exceeds the 16-bit integer maximum of 32767, which is an
    // overflow and not an illegal call.
    const Case cases[] = {
        {"CIRCLE (10,10),5\n", err::illegal_function_call},
        {"SCREEN 1\nCIRCLE (10,10),-1\n", err::illegal_function_call},
        {"SCREEN 1\nCIRCLE (10,10),5,,7\n", err::illegal_function_call},
        {"SCREEN 1\nCIRCLE (10,10),5,,0,-6.3\n", err::illegal_function_call},
        {"SCREEN 1\nCIRCLE (10,10),5,256\n", err::illegal_function_call},
        {"SCREEN 1\nCIRCLE (10,10)\n", err::syntax},
        {"SCREEN 1\nCIRCLE (10,10),5,1,0,1,1,1\n", err::syntax},
        {"SCREEN 1\nCIRCLE (10,10),40000\n", err::overflow},
        {"SCREEN 1\nCIRCLE (10,10),A$\n", err::type_mismatch},
    };
    // Each case gets a new session, so neither the screen mode nor the error code carries over.
    for (const Case& c : cases) {
        Session s(install_extension);
        s.type(c.lines);
        EXPECT_EQ(s.status, 1) << c.lines;
        EXPECT_EQ(s.in.err_code, c.code) << c.lines;
    }
}

}  // namespace
}  // namespace basic
