// Graphics GET and PUT: the image format in the array, the five actions, the viewport checks.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "core_session.h"
#include "graphics_pixels.h"
#include "runtime/extension.h"

namespace basic {
namespace {

int pixel(Session& s, int x, int y) { return cga4_pixel(s, x, y); }

// A 4 x 3 picture with every colour: colour (x + y) mod 4 at (10 + x, 20 + y).
const char* picture =
    "SCREEN 1\nFOR Y=0 TO 2:FOR X=0 TO 3:PSET (10+X,20+Y),(X+Y) MOD 4:NEXT:NEXT\n";

// The two header words are the row width in bits (20) and the number of rows (10); pixels start at
// V+4. Colour 3 in bits 7-6 gives 192, and colour 1 at pixel 9 gives 1 * 16 = 16. Row 9 starts 9 *
// 3 = 27 bytes in, where colour 2 at pixel 1 gives 32. V+34 is the first byte past the 4 + 30
// used, so it must stay 0.
TEST(GraphicsBlocks, GetWritesTheHeaderAndRowsFromBitSeven) {
    Session s(install_extension);
    std::string out = s.type(
        "SCREEN 1\nDIM A%(20)\nPSET (0,0),3\nPSET (9,0),1\nPSET (1,9),2\nGET (0,0)-(9,9),A%\n"
        "V=VARPTR(A%(0))\nPRINT A%(0);A%(1);PEEK(V+4);PEEK(V+5);PEEK(V+6);PEEK(V+4+27);PEEK(V+34)\n"
        "PSET (3,2),2\nGET (3,2)-(12,11),A%\nPRINT PEEK(V+4)\n");
    // Ten pixels of two bits: 20 bits, 3 bytes a row; pixel 9 is bits 5-4 of byte 2.
    EXPECT_NE(out.find(" 20  10  192  0  16  32  0 \n"), std::string::npos) << out;
    // Column 3 is the last pixel of a screen byte, yet it must land in bits 7-6 of the image: 2 *
    // 64 = 128. Rows are shifted to the left edge, not copied as whole bytes.
    EXPECT_NE(out.find(" 128 \n"), std::string::npos) << out;
}

TEST(GraphicsBlocks, PutActionsCombineEachPixel) {
    struct Case {
        const char* action;
        int (*expected)(int screen, int image);
    };
    // The empty action stands for the default, which is XOR. At x = 1, y = 1 the screen holds 3
    // and the image 2, so PSET gives 2, PRESET 1, AND 2, OR 3 and XOR 1.
    const Case cases[] = {
        {",PSET", [](int, int i) { return i; }},      {",PRESET", [](int, int i) { return 3 - i; }},
        {",AND", [](int p, int i) { return p & i; }}, {",OR", [](int p, int i) { return p | i; }},
        {",XOR", [](int p, int i) { return p ^ i; }}, {"", [](int p, int i) { return p ^ i; }},
    };
    for (const Case& c : cases) {
        Session s(install_extension);
        // The screen under the target: colour (x + 2y) mod 4 at (50 + x, 60 + y).
        s.type(std::string(picture) +
               "DIM A%(10)\nGET (10,20)-(13,22),A%\n"
               "FOR Y=0 TO 2:FOR X=0 TO 3:PSET (50+X,60+Y),(X+2*Y) MOD 4:NEXT:NEXT\n"
               "PSET (49,60),1:PSET (54,60),2\nPUT (50,60),A%" +
               c.action + "\n");
        EXPECT_EQ(s.status, 0) << c.action;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(pixel(s, 50 + x, 60 + y), c.expected((x + 2 * y) % 4, (x + y) % 4))
                    << c.action << " " << x << "," << y;
        // Columns 50 to 53 start and end inside a screen byte, so 49 and 54 share bytes with the
        // image and show whether the edges are masked.
        EXPECT_EQ(pixel(s, 49, 60), 1);  // pixels beside the image keep their colours
        EXPECT_EQ(pixel(s, 54, 60), 2);
    }
}

TEST(GraphicsBlocks, XorTwiceRestoresTheScreen) {
    Session s(install_extension);
    // The filled box covers the picture, so the image is 10 x 10 pixels of colour 2, and the first
    // PUT onto the box turns its target to 0.
    s.type(std::string(picture) + "LINE (0,0)-(40,40),2,BF\nDIM A%(50)\nGET (8,18)-(17,27),A%\n");
    std::array<uint8_t, 0x4000> before;
    for (size_t i = 0; i < before.size(); ++i)
        before[i] = (*s.machine.memory)[0xB8000 + i];
    s.type("PUT (5,5),A%\n");
    EXPECT_NE(pixel(s, 7, 7), pixel(s, 7, 7) ^ 3);
    bool changed = false;
    // Without this check a PUT that drew nothing would also pass the comparison after the second
    // one.
    for (size_t i = 0; i < before.size(); ++i)
        changed |= before[i] != (*s.machine.memory)[0xB8000 + i];
    EXPECT_TRUE(changed);
    s.type("PUT (5,5),A%\n");
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(before[i], (*s.machine.memory)[0xB8000 + i]) << i;
}

// Here the width word counts 10 bits, one per pixel in each plane, so a plane's row takes 2 bytes
// and the planes start at V+4, V+6, V+8 and V+10. Colours 2, 3, 6 and 7 set plane 1 to 51, and 4
// to 7 set plane 2 to 15. Plane 3 shows 0 because colours 8 and 9 fall in its second byte.
TEST(GraphicsBlocks, PlanarImagesHoldOneRowPerPlane) {
    Session s(install_extension);
    std::string out = s.type(
        "SCREEN 7\nDIM A%(20)\nFOR X=0 TO 9:PSET (X,0),X:NEXT\nGET (0,0)-(9,1),A%\n"
        "V=VARPTR(A%(0))\nPRINT A%(0);A%(1);PEEK(V+4);PEEK(V+5);PEEK(V+6);PEEK(V+8);PEEK(V+10)\n"
        "PUT (100,50),A%,PSET\nFOR X=0 TO 9:PRINT POINT(100+X,50);:NEXT\n");
    // Plane 0 of row 0 holds the odd colours: pixels 1,3,5,7 then 9 (bit 6 of the second byte).
    EXPECT_NE(out.find(" 10  2  85  64  51  15  0 \n"), std::string::npos) << out;
    // Column 100 is not a multiple of 8, so the image must be shifted across bytes in all four
    // planes to read back unchanged.
    EXPECT_NE(out.find(" 0  1  2  3  4  5  6  7  8  9 "), std::string::npos) << out;
}

// World y 0 is physical row 199, so GET takes rows 196 to 199. PUT's point is then the lower left
// corner of the image, which fills rows 96 to 99.
TEST(GraphicsBlocks, UnderAWindowRowsRunUpwards) {
    Session s(install_extension);
    s.type("SCREEN 1\nPSET (0,199),3\nPSET (1,198),2\nWINDOW (0,0)-(319,199)\nDIM A%(10)\n"
           "GET (0,0)-(3,3),A%\nPUT (100,100),A%,PSET\n");
    EXPECT_EQ(s.status, 0);
    EXPECT_EQ(pixel(s, 100, 99), 3);  // world y 100 is physical row 99
    EXPECT_EQ(pixel(s, 101, 98), 2);
}

TEST(GraphicsBlocks, Errors) {
    struct Case {
        const char* lines;
        uint8_t code;
    };
    // A%(10) has 11 elements, 22 bytes, too few for a 10 x 10 image. The 2 x 2 images put at
    // column 319 or row 199 would need column 320 or row 200.
    const Case cases[] = {
        {"DIM A%(10)\nGET (0,0)-(1,1),A%\n", err::illegal_function_call},
        {"SCREEN 1\nDIM A%(10)\nGET (0,0)-(320,1),A%\n", err::illegal_function_call},
        {"SCREEN 1\nVIEW SCREEN (10,10)-(50,50)\nDIM A%(10)\nGET (5,10)-(12,12),A%\n",
         err::illegal_function_call},
        {"SCREEN 1\nDIM A%(10)\nGET (0,0)-(9,9),A%\n", err::illegal_function_call},  // 34 bytes
        {"SCREEN 1\nGET (0,0)-(1,1),B%\n", err::illegal_function_call},
        {"SCREEN 1\nDIM A$(10)\nGET (0,0)-(1,1),A$\n", err::type_mismatch},
        {"SCREEN 1\nDIM A%(10)\nGET (0,0)-(1,1),A%\nPUT (319,0),A%\n", err::illegal_function_call},
        {"SCREEN 1\nDIM A%(10)\nGET (0,0)-(1,1),A%\nPUT (0,0),A%,NOT\n", err::syntax},
        {"SCREEN 1\nDIM A%(10)\nGET (0,0)-(1,1),A%\nPUT (0,199),A%\n", err::illegal_function_call},
    };
    for (const Case& c : cases) {
        Session s(install_extension);
        s.type(c.lines);
        EXPECT_EQ(s.status, 1) << c.lines;
        EXPECT_EQ(s.in.err_code, c.code) << c.lines;
    }
}

// Columns 317 to 319 are on the screen and only 320 is outside, so clipping would leave three
// coloured pixels. All must stay 0: the fit is checked before drawing.
TEST(GraphicsBlocks, APutThatDoesNotFitDrawsNothing) {
    Session s(install_extension);
    s.type("SCREEN 1\nLINE (0,0)-(3,3),3,BF\nDIM A%(10)\nGET (0,0)-(3,3),A%\nCLS\nPUT "
           "(317,10),A%,PSET\n");
    EXPECT_EQ(s.in.err_code, err::illegal_function_call);
    for (int x = 310; x < 320; ++x)
        EXPECT_EQ(pixel(s, x, 10), 0) << x;
}

}  // namespace
}  // namespace basic
