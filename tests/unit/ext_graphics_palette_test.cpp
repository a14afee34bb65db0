// PALETTE and PALETTE USING: register values per adapter type, checks before any change.
#include <gtest/gtest.h>

#include <string>

#include "core_session.h"
#include "runtime/extension.h"

namespace basic {
namespace {

// Points into the session's attribute registers: 0 to 15 hold the palette and 0x11 the overscan.
// The pointer must not outlive the session.
const uint8_t* registers(Session& s) {
    return s.machine.video.ega.attr.data();
}

TEST(GraphicsPalette, RegisterValuesByAdapterType) {
    struct Case {
        const char* lines;
        int reg, value;
    };
    // In SCREEN 1, 2 and 7 bit 3 is copied rather than moved: 9 = 01001 becomes 11001 = 0x19, and
    // 12 = 01100 becomes 11100 = 0x1C. Both -1 and 255 leave a register as it was.
    const Case cases[] = {
        {"SCREEN 9\nPALETTE 1,63\n", 1, 63},  // enhanced display: unchanged
        {"SCREEN 9\nPALETTE 1,63\nPALETTE 1,-1\n", 1, 63},
        {"SCREEN 9\nPALETTE 1,63\nPALETTE 1,255\n", 1, 63},
        {"SCREEN 9\nPALETTE 15,0\n", 15, 0},
        {"SCREEN 7\nPALETTE 2,9\n", 2, 0x19},  // bit 3 of the colour into bit 4
        {"SCREEN 7\nPALETTE 2,5\n", 2, 0x05},
        {"SCREEN 2\nPALETTE 1,12\n", 1, 0x1C},
        {"SCREEN 1\nPALETTE 3,2\n", 3, 0x02},
        {"SCREEN 1\nPALETTE 0,9\n", 0x11, 0x19},        // attribute 0 sets the overscan too
        {"SCREEN 9\nPALETTE 6,1\nPALETTE\n", 6, 0x14},  // back to the defaults
        {"SCREEN 9\nPALETTE 8,1\nSCREEN 7\nSCREEN 9\n", 8, 0x38},
    };
    for (const Case& c : cases) {
        Session s(install_extension);
        s.type(c.lines);
        EXPECT_EQ(s.status, 0) << c.lines;
        EXPECT_EQ(registers(s)[c.reg], c.value) << c.lines;
        // The interpreter's own copy is compared for registers 0 to 15 only, which leaves out the
        // overscan case at 0x11.
        if (c.reg < 16) {
            EXPECT_EQ(s.in.graphics.palette[c.reg], c.value) << c.lines;
        }
    }
}

TEST(GraphicsPalette, FourColourEnhancedModeMapsAttributesToRegisters) {
    Session s(install_extension);
    // Has to be set before SCREEN 9, which offers four colours with 64 KB. Bit 1 of the attribute
    // becomes bit 2 of the register number, so 2 goes to register 4 and 3 to register 5.
    s.machine.options.video.ega_memory_kb = 64;
    s.type("SCREEN 9\nPALETTE 2,5\nPALETTE 3,63\n");
    EXPECT_EQ(s.status, 0);
    EXPECT_EQ(registers(s)[4], 5);
    EXPECT_EQ(registers(s)[5], 63);
}

TEST(GraphicsPalette, UsingSetsEveryAttributeButSkipsMinusOne) {
    Session s(install_extension);
    // Reading starts at A%(4), so attribute i takes 20 - (4 + i) = 16 - i.
    s.type("SCREEN 9\nDIM A%(20)\nFOR I=0 TO 20:A%(I)=20-I:NEXT\nA%(5)=-1\nPALETTE USING A%(4)\n");
    EXPECT_EQ(s.status, 0);
    for (int i = 0; i < 16; ++i) {
        int expected = i == 1 ? 0x01 : 16 - i;  // attribute 1 is A%(5): left as it was
        EXPECT_EQ(registers(s)[i], expected) << i;
    }
}

TEST(GraphicsPalette, UsingChecksEveryEntryFirst) {
    Session s(install_extension);
    // Only the last entry is out of range. Registers 0 and 14 keep their defaults although their
    // own entries are valid, so nothing is written until the whole array has passed.
    s.type("SCREEN 9\nDIM A%(15)\nFOR I=0 TO 15:A%(I)=9:NEXT\nA%(15)=64\nPALETTE USING A%(0)\n");
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(s.in.err_code, err::illegal_function_call);
    EXPECT_EQ(registers(s)[0], 0x00);
    EXPECT_EQ(registers(s)[14], 0x3E);
}

TEST(GraphicsPalette, Errors) {
    struct Case {
        const char* lines;
        uint8_t code;
    };
    // The limits follow the mode: colours end at 63 in SCREEN 9 and at 15 in SCREEN 7, and SCREEN
    // 2 has attributes 0 and 1 only. DIM A%(10) gives 11 elements where 16 are needed, and A(20)
    // is not an integer array.
    const Case cases[] = {
        {"SCREEN 9\nPALETTE 16,0\n", err::illegal_function_call},
        {"SCREEN 9\nPALETTE 1,64\n", err::illegal_function_call},
        {"SCREEN 9\nPALETTE 1,-2\n", err::illegal_function_call},
        {"SCREEN 9\nPALETTE 256,1\n", err::illegal_function_call},
        {"SCREEN 7\nPALETTE 1,16\n", err::illegal_function_call},
        {"SCREEN 2\nPALETTE 2,1\n", err::illegal_function_call},
        {"SCREEN 9\nPALETTE 1,2,3\n", err::syntax},
        {"SCREEN 9\nPALETTE 1\n", err::syntax},
        {"SCREEN 9\nDIM A%(10)\nPALETTE USING A%(0)\n", err::illegal_function_call},
        {"SCREEN 9\nDIM A(20)\nPALETTE USING A(0)\n", err::type_mismatch},
    };
    for (const Case& c : cases) {
        Session s(install_extension);
        s.type(c.lines);
        EXPECT_EQ(s.status, 1) << c.lines;
        EXPECT_EQ(s.in.err_code, c.code) << c.lines;
    }
    Session cga(install_extension);
    cga.machine.options.video.adapter = Adapter::cga;
    cga.type("PALETTE 1,1\n");
    EXPECT_EQ(cga.in.err_code, err::illegal_function_call);
}

}  // namespace
}  // namespace basic
