// Frames from snapshots: what the video BIOS and video memory hold, drawn as a monitor shows
// it (text with attributes, blink and cursor; the CGA and EGA graphics modes; their colours),
// and frames as PNG files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "hosts/frame_render.h"
#include "hosts/png_image.h"
#include "platform/machine.h"
#include "platform/service.h"

namespace basic {
namespace {

// The colours of the colour display, written out: black, blue, green, cyan, red, magenta,
// brown, light grey, then the bright ones.
constexpr uint32_t colours16[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                    0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                    0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

Machine make_machine(Adapter adapter, Display display = Display::enhanced) {
    MachineOptions o;
    o.virtual_clock = true;
    o.video.adapter = adapter;
    o.video.display = display;
    return Machine(o);
}

// Glyph rows that differ per code: code c has row r = c ^ (r * 0x11), and 'X' a cross.
ScreenFonts test_fonts() {
    ScreenFonts f;
    for (int c = 0; c < 256; ++c) {
        for (int r = 0; r < 8; ++r)
            f.font8[c * 8 + r] = static_cast<uint8_t>(c ^ (r * 0x11));
        for (int r = 0; r < 14; ++r)
            f.font14[c * 14 + r] = static_cast<uint8_t>(c ^ (r * 0x11));
    }
    return f;
}

void put_char(Machine& m, uint8_t row, uint8_t col, uint8_t ch, uint8_t attr) {
    video_set_cursor(m, 0, row, col);
    video_write_char_attr(m, 0, ch, attr, 1);
}

Frame render(Machine& m, BlinkPhase phase = {}, const ScreenFonts& fonts = test_fonts()) {
    Frame f;
    render_frame(make_snapshot(m), fonts, phase, f);
    return f;
}

// Checks one cell against the glyph rows: set bits in `fg`, clear ones in `bg`.
void expect_cell(const Frame& f, int x0, int y0, int height, const uint8_t* rows, uint32_t fg,
                 uint32_t bg) {
    for (int r = 0; r < height; ++r)
        for (int b = 0; b < 8; ++b)
            ASSERT_EQ(f.at(x0 + b, y0 + r), rows[r] & (0x80 >> b) ? fg : bg)
                << "row " << r << " pixel " << b;
}

TEST(Frame, CgaColourTextCellsShowGlyphInTheirColours) {
    Machine m = make_machine(Adapter::cga);
    ScreenFonts fonts = test_fonts();
    put_char(m, 1, 2, 'A', 0x1E);     // yellow on blue
    put_char(m, 24, 79, 0xB6, 0x4F);  // Ж, white on red, in the last cell
    video_set_cursor(m, 0, 10, 0);
    Frame f = render(m);
    ASSERT_EQ(f.width, 640);
    ASSERT_EQ(f.height, 200);
    expect_cell(f, 16, 8, 8, &fonts.font8['A' * 8], colours16[14], colours16[1]);
    expect_cell(f, 632, 192, 8, &fonts.font8[0xB6 * 8], colours16[15], colours16[4]);
}

TEST(Frame, FortyColumnTextIsHalfAsWide) {
    Machine m = make_machine(Adapter::cga);
    video_set_mode(m, 1);
    ScreenFonts fonts = test_fonts();
    put_char(m, 0, 39, 'z', 0x02);
    video_set_cursor(m, 0, 10, 0);
    Frame f = render(m);
    ASSERT_EQ(f.width, 320);
    expect_cell(f, 312, 0, 8, &fonts.font8['z' * 8], colours16[2], 0);
}

TEST(Frame, EnhancedDisplayTextUsesTallCellsAndTheSixtyFourColours) {
    Machine m = make_machine(Adapter::ega, Display::enhanced);
    ScreenFonts fonts = test_fonts();
    put_char(m, 0, 0, 'B', 0x06);  // palette register 6 holds 14h: brown
    put_char(m, 3, 5, 'C', 0x79);  // light blue (39h) on light grey
    video_set_cursor(m, 0, 10, 0);
    Frame f = render(m);
    ASSERT_EQ(f.width, 640);
    ASSERT_EQ(f.height, 350);
    expect_cell(f, 0, 0, 14, &fonts.font14['B' * 14], colours16[6], 0);
    expect_cell(f, 40, 42, 14, &fonts.font14['C' * 14], colours16[9], colours16[7]);
    // A palette register changed to another of the 64 colours: 2Ah is green at two thirds,
    // red and blue at one third.
    video_set_palette_register(m, 6, 0x2A);
    Frame g = render(m);
    expect_cell(g, 0, 0, 14, &fonts.font14['B' * 14], 0x55AA55, 0);
}

TEST(Frame, BlinkingCharactersComeAndGoUnlessBlinkIsOff) {
    Machine m = make_machine(Adapter::cga);
    ScreenFonts fonts = test_fonts();
    put_char(m, 0, 0, 'K', 0x9F);  // blinking white on blue
    video_set_cursor(m, 0, 5, 5);
    uint8_t blank[8] = {};
    expect_cell(render(m, {true, true}), 0, 0, 8, &fonts.font8['K' * 8], colours16[15],
                colours16[1]);
    expect_cell(render(m, {true, false}), 0, 0, 8, blank, colours16[15], colours16[1]);
    // Without blink, bit 7 makes the background bright and the character stays.
    port_write(m, 0x3D8, 0x09);
    expect_cell(render(m, {true, false}), 0, 0, 8, &fonts.font8['K' * 8], colours16[15],
                colours16[9]);
}

TEST(Frame, CursorCoversItsScanLinesInTheCellsColour) {
    Machine m = make_machine(Adapter::cga);
    ScreenFonts fonts = test_fonts();
    put_char(m, 4, 7, ' ', 0x0A);
    video_set_cursor(m, 0, 4, 7);
    uint8_t with_cursor[8];
    for (int r = 0; r < 8; ++r)
        with_cursor[r] = r >= 6 ? 0xFF : fonts.font8[' ' * 8 + r];
    expect_cell(render(m, {true, true}), 56, 32, 8, with_cursor, colours16[10], 0);
    expect_cell(render(m, {false, true}), 56, 32, 8, &fonts.font8[' ' * 8], colours16[10], 0);
    // A block cursor, then a hidden one.
    video_set_cursor_shape(m, 0, 7);
    uint8_t block[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    expect_cell(render(m), 56, 32, 8, block, colours16[10], 0);
    video_set_cursor_shape(m, 0x20, 7);
    expect_cell(render(m), 56, 32, 8, &fonts.font8[' ' * 8], colours16[10], 0);
}

TEST(Frame, MonochromeAttributesUnderlineReverseAndHide) {
    Machine m = make_machine(Adapter::mda);
    ScreenFonts fonts = test_fonts();
    put_char(m, 0, 0, 'u', 0x01);
    put_char(m, 0, 1, 'r', 0x70);
    put_char(m, 0, 2, 'h', 0x00);
    put_char(m, 0, 3, 'b', 0x0F);
    video_set_cursor(m, 0, 20, 0);
    Frame f = render(m);
    ASSERT_EQ(f.width, 640);
    ASSERT_EQ(f.height, 350);
    uint8_t underlined[14], nothing[14] = {};
    std::copy_n(&fonts.font14['u' * 14], 14, underlined);
    underlined[13] = 0xFF;
    uint32_t normal = f.at(0, 13), bright = 0;
    ASSERT_NE(normal, 0u);
    expect_cell(f, 0, 0, 14, underlined, normal, 0);
    expect_cell(f, 8, 0, 14, &fonts.font14['r' * 14], 0, normal);
    expect_cell(f, 16, 0, 14, nothing, 0, 0);
    for (int x = 24; x < 32 && !bright; ++x)
        for (int y = 0; y < 14; ++y)
            bright = std::max(bright, f.at(x, y));
    EXPECT_GT(bright & 0xFF, normal & 0xFF) << "intensity makes the character brighter";
}

// Four-colour pixels 0..3 in the first byte of row 0 and of row 1 (the odd half at 2000h).
TEST(Frame, CgaFourColourModeInterleavesRowsAndUsesThePalettes) {
    Machine m = make_machine(Adapter::cga);
    video_set_mode(m, 4);
    (*m.memory)[0xB8000] = 0x1B;  // pixels 0 1 2 3
    (*m.memory)[0xBA000] = 0xE4;  // pixels 3 2 1 0
    port_write(m, 0x3D9, 0x31);   // palette 1 bright, background blue
    Frame f = render(m);
    ASSERT_EQ(f.width, 320);
    ASSERT_EQ(f.height, 200);
    uint32_t shown[4] = {colours16[1], colours16[11], colours16[13], colours16[15]};
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(f.at(x, 0), shown[x]) << x;
        EXPECT_EQ(f.at(x, 1), shown[3 - x]) << x;
    }
    EXPECT_EQ(f.at(0, 2), colours16[1]);
    EXPECT_EQ(f.border, colours16[1]);
    port_write(m, 0x3D9, 0x00);  // palette 0, dim: green, red, brown
    Frame g = render(m);
    EXPECT_EQ(g.at(1, 0), colours16[2]);
    EXPECT_EQ(g.at(2, 0), colours16[4]);
    EXPECT_EQ(g.at(3, 0), colours16[6]);
}

TEST(Frame, CgaTwoColourModeShowsTheForegroundOnBlack) {
    Machine m = make_machine(Adapter::cga);
    video_set_mode(m, 6);
    (*m.memory)[0xBA000 + 80 * 99 + 79] = 0x01;  // the last pixel of row 199
    Frame f = render(m);
    ASSERT_EQ(f.width, 640);
    ASSERT_EQ(f.height, 200);
    EXPECT_EQ(f.at(639, 199), colours16[15]);
    EXPECT_EQ(f.at(638, 199), 0u);
    EXPECT_EQ(f.at(639, 198), 0u);
}

// Colour number n at pixel n of row 3, written straight into the planes.
void put_planar_colours(Machine& m, int row_bytes) {
    for (int n = 0; n < 16; ++n)
        for (int p = 0; p < 4; ++p)
            if (n >> p & 1)
                m.video.ega.plane(p)[3 * row_bytes + n / 8] |=
                    static_cast<uint8_t>(0x80 >> (n % 8));
}

TEST(Frame, EgaPlanarModesShowTheSixteenColoursThroughThePalette) {
    struct Case {
        uint8_t mode;
        int width, height;
    } cases[] = {{0x0D, 320, 200}, {0x0E, 640, 200}, {0x10, 640, 350}};
    for (const Case& c : cases) {
        Machine m = make_machine(Adapter::ega);
        video_set_mode(m, c.mode);
        put_planar_colours(m, c.width / 8);
        Frame f = render(m);
        ASSERT_EQ(f.width, c.width) << int(c.mode);
        ASSERT_EQ(f.height, c.height) << int(c.mode);
        for (int n = 0; n < 16; ++n)
            EXPECT_EQ(f.at(n, 3), colours16[n]) << int(c.mode) << " colour " << n;
        EXPECT_EQ(f.at(0, 2), 0u);
        // PALETTE 1, 4 turns colour 1 red.
        video_set_palette_register(m, 1, 0x04);
        EXPECT_EQ(render(m).at(1, 3), colours16[4]) << int(c.mode);
    }
}

TEST(Frame, GraphicsModeTextComesFromTheMachinesFont) {
    Machine m = make_machine(Adapter::cga);
    ScreenFonts fonts = test_fonts();
    std::copy(fonts.font8.begin(), fonts.font8.end(), m.video.font8.begin());
    video_set_mode(m, 6);
    put_char(m, 2, 3, 'W', 0x01);
    Frame f = render(m);
    expect_cell(f, 24, 16, 8, &fonts.font8['W' * 8], colours16[15], 0);
}

TEST(Frame, BlinkPhasesFollowTheFrameCount) {
    // 60 frames a second: the cursor flips every 8 frames, blinking characters every 16.
    EXPECT_TRUE(blink_phase_at(0).cursor_on);
    EXPECT_FALSE(blink_phase_at(8 * 1000 / 60 + 1).cursor_on);
    EXPECT_TRUE(blink_phase_at(8 * 1000 / 60 + 1).characters_on);
    EXPECT_TRUE(blink_phase_at(16 * 1000 / 60 + 1).cursor_on);
    EXPECT_FALSE(blink_phase_at(16 * 1000 / 60 + 1).characters_on);
    EXPECT_TRUE(blink_phase_at(32 * 1000 / 60 + 1).characters_on);
}

#if BASIC_HAVE_PNG
TEST(Frame, PngFilesHoldTheFramesPixels) {
    Machine m = make_machine(Adapter::ega);
    video_set_mode(m, 0x0D);
    put_planar_colours(m, 40);
    Frame f = render(m);
    std::string path = (std::filesystem::temp_directory_path() / "basic_frame_test.png").string();
    std::string error;
    ASSERT_TRUE(write_png(path, f, error)) << error;
    Frame back;
    ASSERT_TRUE(read_png(path, back, error)) << error;
    std::remove(path.c_str());
    EXPECT_EQ(back.width, 320);
    EXPECT_EQ(back.height, 200);
    EXPECT_EQ(back.pixels, f.pixels);
    EXPECT_FALSE(write_png("no-such-directory/x.png", f, error));
    EXPECT_NE(error.find("no-such-directory/x.png"), std::string::npos);
}
#endif

}  // namespace
}  // namespace basic
