// Character cells in the graphics modes.  A cell is `char_height` pixel rows high and one
// byte (two-colour and planar modes) or two bytes (four-colour mode) wide; colour bit 7 draws
// by exclusive or.
#include "platform/video_graphics.h"

#include <algorithm>
#include <cstring>

#include "platform/bios_data.h"
#include "platform/machine.h"

namespace basic {

namespace {

// Draws, recognises and scrolls character cells directly in pixel memory. The entry points turn a
// cell position into pixel rows; line_offset plus a byte column gives the address, and video_byte
// resolves it to a plane or to CGA memory, so the loops are the same for both layouts. Drawing
// goes from glyph through pattern_bytes to the screen, while reading rebuilds a pattern and
// compares it with the same font. Writing and reading take a page number, but scrolling takes its
// page from the BIOS data.
bool planar(const ModeInfo& info) { return info.base == 0xA0000; }
// Four-colour CGA rows hold 80 bytes for 40 columns, hence two bytes a cell; the planar 40-column
// mode still needs only one byte in each plane.
int bytes_per_cell(const ModeInfo& info) { return !planar(info) && info.columns == 40 ? 2 : 1; }
int row_bytes(const ModeInfo& info) { return planar(info) ? info.columns : 80; }

// Offset of pixel row y (0-based, whole screen) in the page, before the byte column.
uint32_t line_offset(const ModeInfo& info, int y) {
    if (planar(info)) return static_cast<uint32_t>(y * row_bytes(info));
    // CGA memory is interleaved: even rows start at 0, odd rows at 0x2000. Row 9 lies at 0x2000 +
    // 4 * 80 = 0x2140.
    return static_cast<uint32_t>((y & 1) * 0x2000 + (y >> 1) * 80);
}

// The byte at `offset` of one plane (planar) or of the CGA memory.
uint8_t& video_byte(Machine& m, const ModeInfo& info, int plane, uint32_t offset) {
    if (planar(info)) return m.video.ega.plane(plane)[offset % m.video.ega.plane_size];
    // The mask wraps offsets within the 16 KB of CGA memory, as the modulo does at the end of a
    // plane.
    return (*m.memory)[info.base + (offset & 0x3FFF)];
}

int plane_count(const ModeInfo& info) { return planar(info) ? 4 : 1; }

uint8_t fill_byte(const ModeInfo& info, int plane, uint8_t colour) {
    if (planar(info)) return (colour >> plane) & 1 ? 0xFF : 0x00;
    // Multiplying by 0x55 repeats the two-bit colour in all four pixels of the byte: colour 2
    // gives 0xAA.
    if (info.columns == 40) return static_cast<uint8_t>((colour & 3) * 0x55);
    return colour & 1 ? 0xFF : 0x00;
}

const uint8_t* glyph(const Machine& m, const ModeInfo& info, uint8_t ch) {
    return info.char_height == 14 ? &m.video.font14[ch * 14u] : &m.video.font8[ch * 8u];
}

// One glyph row as the bytes of a cell: four-colour cells spread each pattern bit into a
// two-bit pixel of the colour.
void pattern_bytes(const ModeInfo& info, int plane, uint8_t bits, uint8_t colour, uint8_t out[2]) {
    if (bytes_per_cell(info) == 1) {
        out[0] = planar(info) ? ((colour >> plane) & 1 ? bits : 0) : (colour & 1 ? bits : 0);
        return;
    }
    uint16_t wide = 0;
    // The leftmost pattern bit lands in the top two bits of `wide`. Bits 0xC0 in colour 2 give
    // 0x8000 | 0x2000 = 0xA000, so out becomes 0xA0, 0x00.
    for (int b = 0; b < 8; ++b)
        if (bits & (0x80 >> b)) wide |= static_cast<uint16_t>((colour & 3) << (14 - 2 * b));
    out[0] = static_cast<uint8_t>(wide >> 8);
    out[1] = static_cast<uint8_t>(wide);
}

void draw_cell(Machine& m, const ModeInfo& info, uint32_t page, int row, int col, uint8_t ch,
               uint8_t colour) {
    const uint8_t* g = glyph(m, info, ch);
    int width = bytes_per_cell(info);
    for (int line = 0; line < info.char_height; ++line) {
        uint32_t at = page + line_offset(info, row * info.char_height + line) + col * width;
        for (int p = 0; p < plane_count(info); ++p) {
            uint8_t bytes[2];
            pattern_bytes(info, p, g[line], colour, bytes);
            for (int i = 0; i < width; ++i) {
                uint8_t& target = video_byte(m, info, p, at + i);
                // Without bit 7 the cell is overwritten, background included; with it, drawing the
                // same character twice restores the old pixels.
                target = (colour & 0x80) ? target ^ bytes[i] : bytes[i];
            }
        }
    }
}

uint32_t page_base(const Machine& m, const ModeInfo& info, uint8_t page) {
    (void)m;
    return static_cast<uint32_t>(page) * info.page_size;
}

} // namespace

void graphics_scroll(Machine& m, const ModeInfo& info, int lines, uint8_t fill, ScrollWindow w) {
    uint32_t page = mem_read_word(m, bda::page_start);
    int h = info.char_height, width = bytes_per_cell(info);
    int height = w.bottom - w.top + 1;
    int count = std::abs(lines);
    // Zero lines, or at least the window's height, leaves nothing to copy and fills the whole
    // window.
    if (count == 0 || count >= height) count = height;
    int first = w.left * width, last = (w.right + 1) * width;
    for (int i = 0; i < height * h; ++i) {
        bool up = lines > 0;
        // Rows are visited from the edge the text moves towards, so each source row is read before
        // it is overwritten.
        int dst_y = up ? w.top * h + i : (w.bottom + 1) * h - 1 - i;
        int src_y = up ? dst_y + count * h : dst_y - count * h;
        // Scrolling 25 rows of height 8 by one copies 24 * 8 = 192 pixel rows and fills the last
        // 8.
        bool from_screen = i < (height - count) * h;
        for (int p = 0; p < plane_count(info); ++p)
            for (int x = first; x < last; ++x) {
                uint8_t v = from_screen ? video_byte(m, info, p, page + line_offset(info, src_y) + x)
                                        : fill_byte(info, p, fill);
                video_byte(m, info, p, page + line_offset(info, dst_y) + x) = v;
            }
    }
}

void graphics_write_chars(Machine& m, const ModeInfo& info, uint8_t page, CursorState at,
                          uint8_t ch, uint8_t colour, uint16_t count) {
    uint32_t base = page_base(m, info, page);
    // Output stops at the right edge; unlike text mode, it does not run on into the next row.
    for (int col = at.col; col < info.columns && count > 0; ++col, --count)
        draw_cell(m, info, base, at.row, col, ch, colour);
}

uint8_t graphics_read_char(Machine& m, const ModeInfo& info, uint8_t page, CursorState at) {
    uint32_t base = page_base(m, info, page);
    int width = bytes_per_cell(info);
    uint8_t cell[14];
    for (int line = 0; line < info.char_height; ++line) {
        uint32_t a = base + line_offset(info, at.row * info.char_height + line) + at.col * width;
        uint16_t bits = 0;
        // Planes are combined by OR, so a pixel of any non-zero colour counts as set. In two-byte
        // cells the first byte goes into the high half.
        for (int p = 0; p < plane_count(info); ++p)
            for (int i = 0; i < width; ++i) bits |= static_cast<uint16_t>(video_byte(m, info, p, a + i) << (8 * (width - 1 - i)));
        uint8_t pattern = static_cast<uint8_t>(bits);
        if (width == 2) {  // a pixel is set when either of its two bits is
            pattern = 0;
            for (int b = 0; b < 8; ++b)
                if ((bits >> (14 - 2 * b)) & 3) pattern |= static_cast<uint8_t>(0x80 >> b);
        }
        cell[line] = pattern;
    }
    // The search runs upwards, so the lowest code wins when glyphs are identical; 0 also stands
    // for no match.
    for (int c = 0; c < 256; ++c)
        if (std::memcmp(cell, glyph(m, info, static_cast<uint8_t>(c)), info.char_height) == 0)
            return static_cast<uint8_t>(c);
    return 0;
}

} // namespace basic
