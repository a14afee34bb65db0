// The EGA planes behind segment A000: latches, read map, read and write modes, bit mask,
// map mask and logical functions, driven through the ports as the graphics code drives them.
#include <gtest/gtest.h>

#include "platform/machine.h"

namespace basic {
namespace {

constexpr uint32_t a000 = 0xA0000;

struct EgaFixture : ::testing::Test {
    Machine m{[] {
        MachineOptions o;
        o.virtual_clock = true;
        return o;
    }()};
    void SetUp() override { video_set_mode(m, 0x10); }

    void gc(uint8_t index, uint8_t value) {
        port_write(m, 0x3CE, index);
        port_write(m, 0x3CF, value);
    }
    void map_mask(uint8_t planes) {
        port_write(m, 0x3C4, 2);
        port_write(m, 0x3C5, planes);
    }
    uint8_t plane_byte(int plane, uint32_t offset) {
        gc(4, static_cast<uint8_t>(plane));
        return mem_read(m, a000 + offset);
    }
    // Writes the four planes of one byte with different values, through the map mask.
    void fill_planes(uint32_t offset, std::array<uint8_t, 4> values) {
        for (int p = 0; p < 4; ++p) {
            map_mask(static_cast<uint8_t>(1 << p));
            mem_write(m, a000 + offset, values[p]);
        }
        map_mask(0x0F);
    }
    std::array<uint8_t, 4> planes_at(uint32_t offset) {
        return {plane_byte(0, offset), plane_byte(1, offset), plane_byte(2, offset),
                plane_byte(3, offset)};
    }
};

TEST_F(EgaFixture, WriteModeZeroWritesEveryEnabledPlane) {
    mem_write(m, a000 + 10, 0xA5);
    EXPECT_EQ(planes_at(10), (std::array<uint8_t, 4>{0xA5, 0xA5, 0xA5, 0xA5}));
    map_mask(0x06);
    mem_write(m, a000 + 10, 0x3C);
    EXPECT_EQ(planes_at(10), (std::array<uint8_t, 4>{0xA5, 0x3C, 0x3C, 0xA5}));
}

TEST_F(EgaFixture, SetResetGivesEachPlaneAllOnesOrZeros) {
    gc(1, 0x0F);  // enable set/reset on all planes
    gc(0, 0x05);
    mem_write(m, a000 + 3, 0x12);  // the value itself does not matter
    EXPECT_EQ(planes_at(3), (std::array<uint8_t, 4>{0xFF, 0x00, 0xFF, 0x00}));
}

TEST_F(EgaFixture, BitMaskKeepsLatchedBits) {
    fill_planes(7, {0xF0, 0x0F, 0xFF, 0x00});
    mem_read(m, a000 + 7);  // load the latches
    gc(8, 0x3C);
    mem_write(m, a000 + 7, 0x00);
    EXPECT_EQ(planes_at(7), (std::array<uint8_t, 4>{0xC0, 0x03, 0xC3, 0x00}));
}

TEST_F(EgaFixture, WriteModeTwoPlotsAPixelInTheColour) {
    // The way a planar pixel is set: mode 2, the pixel's mask, a read, the colour.
    fill_planes(40, {0x00, 0xFF, 0xFF, 0x00});
    gc(5, 0x02);
    gc(8, 0x80);
    mem_read(m, a000 + 40);
    mem_write(m, a000 + 40, 0x09);
    gc(8, 0xFF);
    gc(5, 0x00);
    EXPECT_EQ(planes_at(40), (std::array<uint8_t, 4>{0x80, 0x7F, 0x7F, 0x80}));
}

TEST_F(EgaFixture, WriteModeOneCopiesTheLatches) {
    fill_planes(0, {0x11, 0x22, 0x44, 0x88});
    gc(5, 0x01);
    mem_read(m, a000 + 0);
    mem_write(m, a000 + 0x1000, 0xFF);
    gc(5, 0x00);
    EXPECT_EQ(planes_at(0x1000), (std::array<uint8_t, 4>{0x11, 0x22, 0x44, 0x88}));
}

TEST_F(EgaFixture, LogicalFunctionsCombineWithTheLatches) {
    struct Case {
        uint8_t function;
        uint8_t expected;
    } cases[] = {{0x08, 0x0C & 0x0A}, {0x10, 0x0C | 0x0A}, {0x18, 0x0C ^ 0x0A}};
    for (const Case& c : cases) {
        fill_planes(5, {0x0C, 0x0C, 0x0C, 0x0C});
        gc(3, c.function);
        mem_read(m, a000 + 5);
        mem_write(m, a000 + 5, 0x0A);
        gc(3, 0);
        EXPECT_EQ(plane_byte(0, 5), c.expected) << "function " << int(c.function);
    }
}

TEST_F(EgaFixture, RotationTurnsTheByteRight) {
    gc(3, 0x03);
    mem_write(m, a000 + 9, 0x81);
    gc(3, 0);
    EXPECT_EQ(plane_byte(2, 9), 0x30);
}

TEST_F(EgaFixture, ReadModeOneComparesColours) {
    // Pixels 0..7 of the byte in colours 9, 1, 9, 0, 8, 9, 9, 15.
    fill_planes(20, {0b11100111, 0b00000001, 0b00000001, 0b10101111});
    gc(5, 0x08);
    gc(2, 0x09);
    gc(7, 0x0F);
    EXPECT_EQ(mem_read(m, a000 + 20), 0b10100110);
    gc(7, 0x01);  // only plane 0 counts: every odd colour matches
    EXPECT_EQ(mem_read(m, a000 + 20), 0b11100111);
    gc(5, 0x00);
}

TEST_F(EgaFixture, PlaneMemoryFollowsTheAdaptersSize) {
    MachineOptions o;
    o.virtual_clock = true;
    o.video.ega_memory_kb = 64;
    Machine small(o);
    video_set_mode(small, 0x0E);
    mem_write(small, a000 + 0x10, 0x42);
    EXPECT_EQ(mem_read(small, a000 + 0x4010), 0x42);  // 16 KB per plane, repeated
}

} // namespace
} // namespace basic
