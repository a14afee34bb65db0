// Graphics GET and PUT: a rectangle of the screen to a numeric array and back, combined with
// the screen by PSET, PRESET, AND, OR or XOR.  The image is a width word (bits in the CGA
// modes, pixels in the planar ones), a height word, then the rows packed as in video memory.
#include <algorithm>

#include "exec/exec.h"
#include "exec/text_reader.h"
#include "expr/variables.h"
#include "graphics/graphics.h"
#include "text/tokens.h"

namespace basic {
namespace {

// How the mode packs an image row.
struct BlockFormat {
    // Selects which of the next two fields counts: planar formats read planes and leave
    // bits_per_pixel at 1, the others the reverse.
    bool planar = false;
    int bits_per_pixel = 1;  // CGA modes
    int planes = 1;          // planar modes: stored planes, one colour bit each
};

struct ImageArray {
    Addr data = 0;      // the first element
    uint16_t size = 0;  // bytes from there to the end of the array
};

// The video base decides the layout: at 0xB8000 pixels are packed 2 or 1 bits each by pixel class,
// at any other base the image has one bit row per plane.
BlockFormat block_format(const GraphicsDevice& d) {
    if (d.video_base != 0xB8000) return {true, 1, d.planes};
    return {false, d.pixel_class == PixelClass::two_bit ? 2 : 1, 1};
}

// Rows are padded to whole bytes, and in planar modes each plane's part is padded by itself. A
// width of 10 takes 3 bytes at 2 bits per pixel (20 bits), but 2 * 4 = 8 bytes with 4 planes.
int row_bytes(const BlockFormat& f, int width) {
    if (f.planar) return (width + 7) / 8 * f.planes;
    return (width * f.bits_per_pixel + 7) / 8;
}

ImageArray read_array(Interp& in, TextPos& pos) {
    VarName name = read_name(in, pos);
    if (name.type == ValType::String) raise_error(in, err::type_mismatch);
    Addr record = find_array_record(in, name);
    // The array must already exist; one that is not found is an error here.
    if (record == 0) raise_error(in, err::illegal_function_call);
    Addr data = array_elements(in, record);
    return {data, static_cast<uint16_t>(array_record_end(in, record) - data)};
}

GraphicsPoint corner_in_view(Interp& in, TextPos& pos) {
    GraphicsPoint p = read_coordinate(in, pos);
    if (!inside_view(in, p)) raise_error(in, err::illegal_function_call);
    return p;
}

// Under a plain WINDOW the y axis points up, so an image's rows, top row first as the world
// sees it, run upwards on the screen.
int row_step(const Interp& in) {
    return in.graphics.window_active && !in.graphics.window_screen ? -1 : 1;
}

// Moves the device's current point to x, y as a side effect.
uint8_t pixel_colour(Interp& in, int x, int y) {
    in.graphics.device->locate(in, x, y);
    return in.graphics.device->read_pixel(in);
}

// ---- Packing one pixel into a row and out of it -------------------------------------------------

void store_pixel(Interp& in, const BlockFormat& f, Addr row, int width, int i, uint8_t colour) {
    if (!f.planar) {
        int bit = i * f.bits_per_pixel;
        Addr a = static_cast<Addr>(row + bit / 8);
        int shift = 8 - f.bits_per_pixel - bit % 8;
        in.mem[a] = static_cast<uint8_t>(in.mem[a] | colour << shift);
        return;
    }
    int plane_bytes = (width + 7) / 8;
    for (int j = 0; j < f.planes; ++j)
        if (colour & (1 << j)) {
            // The planes of one row follow each other, plane 0 first. With width 12 (2 bytes per
            // plane), pixel 10 of plane 2 is in byte 2 * 2 + 1 = 5, mask 0x20.
            Addr a = static_cast<Addr>(row + j * plane_bytes + i / 8);
            in.mem[a] = static_cast<uint8_t>(in.mem[a] | 0x80 >> (i % 8));
        }
}

// The inverse of store_pixel; both must use the same bit order and the same width, since the width
// sets the distance between planes.
uint8_t image_pixel(Interp& in, const BlockFormat& f, Addr row, int width, int i) {
    if (!f.planar) {
        int bit = i * f.bits_per_pixel;
        int shift = 8 - f.bits_per_pixel - bit % 8;
        return static_cast<uint8_t>((in.mem[static_cast<Addr>(row + bit / 8)] >> shift) &
                                    ((1 << f.bits_per_pixel) - 1));
    }
    int plane_bytes = (width + 7) / 8;
    uint8_t colour = 0;
    for (int j = 0; j < f.planes; ++j)
        if (in.mem[static_cast<Addr>(row + j * plane_bytes + i / 8)] & (0x80 >> (i % 8)))
            colour |= static_cast<uint8_t>(1 << j);
    return colour;
}

// ---- PUT's actions ------------------------------------------------------------------------------

using Combine = uint8_t (*)(uint8_t screen, uint8_t image, uint8_t all_bits);

uint8_t put_pset(uint8_t, uint8_t i, uint8_t) {
    return i;
}
uint8_t put_preset(uint8_t, uint8_t i, uint8_t all) {
    // The complement also sets bits above the pixel's range, and the mask removes them: with 2
    // bits, colour 1 becomes 2.
    return static_cast<uint8_t>(~i & all);
}
uint8_t put_and(uint8_t p, uint8_t i, uint8_t) {
    return p & i;
}
uint8_t put_or(uint8_t p, uint8_t i, uint8_t) {
    return p | i;
}
uint8_t put_xor(uint8_t p, uint8_t i, uint8_t) {
    return p ^ i;
}

struct ActionRow {
    uint8_t token;
    Combine combine;
};

constexpr ActionRow put_actions[] = {
    {tok::pset, put_pset}, {tok::preset, put_preset}, {tok::and_, put_and},
    {tok::or_, put_or},    {tok::xor_, put_xor},
};

Combine read_action(Interp& in, TextPos& pos) {
    // Without an action the image is XORed, so a second identical PUT at the same place restores
    // the screen.
    if (current_char(in, pos) != ',') return put_xor;
    uint8_t c = next_char(in, pos);
    for (const ActionRow& row : put_actions)
        if (row.token == c) {
            next_char(in, pos);
            return row.combine;
        }
    raise_error(in, err::syntax);
}

}  // namespace

// Only looks at the first character; pos is a copy, so the caller's position stays put.
bool graphics_block_form(Interp& in, TextPos pos) {
    uint8_t c = current_char(in, pos);
    return c == '(' || c == tok::step || c == '@';
}

TextPos stmt_get_graphics(Interp& in, TextPos pos) {
    const GraphicsDevice& d = require_graphics(in);
    if (current_char(in, pos) == '@') next_char(in, pos);
    GraphicsPoint a = corner_in_view(in, pos);
    expect_char(in, pos, tok::minus);
    GraphicsPoint b = corner_in_view(in, pos);
    expect_char(in, pos, ',');
    ImageArray image = read_array(in, pos);
    expect_statement_end(in, pos);
    BlockFormat f = block_format(d);
    // The corners may come in any order, and both belong to the rectangle, hence the + 1 below.
    int left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    int width = std::abs(a.x - b.x) + 1, height = std::abs(a.y - b.y) + 1;
    // Four header bytes plus the rows: 10 by 5 pixels at 2 bits each need 4 + 5 * 3 = 19 bytes.
    // The test comes before the first write, so an array that is too small is left unchanged.
    uint32_t size = 4 + static_cast<uint32_t>(height) * row_bytes(f, width);
    if (size > 0xFFFF || size > image.size) raise_error(in, err::illegal_function_call);
    in.mem.set_word(image.data, static_cast<uint16_t>(f.planar ? width : width * f.bits_per_pixel));
    in.mem.set_word(static_cast<Addr>(image.data + 2), static_cast<uint16_t>(height));
    // With the y axis pointing up, the first stored row is the lowest on the screen: top 10 and
    // height 5 start at 14 and run to 10.
    int step = row_step(in), first_row = step > 0 ? top : top + height - 1;
    for (int r = 0; r < height; ++r) {
        Addr row = static_cast<Addr>(image.data + 4 + r * row_bytes(f, width));
        // Clears what the array held before, because store_pixel only sets bits; the padding bits
        // at the row's end stay 0.
        for (int i = 0; i < row_bytes(f, width); ++i)
            in.mem[static_cast<Addr>(row + i)] = 0;
        for (int i = 0; i < width; ++i)
            store_pixel(in, f, row, width, i, pixel_colour(in, left + i, first_row + r * step));
    }
    return pos;
}

TextPos stmt_put_graphics(Interp& in, TextPos pos) {
    const GraphicsDevice& d = require_graphics(in);
    if (current_char(in, pos) == '@') next_char(in, pos);
    GraphicsPoint at = corner_in_view(in, pos);
    expect_char(in, pos, ',');
    ImageArray image = read_array(in, pos);
    Combine combine = read_action(in, pos);
    expect_statement_end(in, pos);
    BlockFormat f = block_format(d);
    // Undoes the header's unit: a width word of 20 at 2 bits per pixel is 10 pixels.
    int width = in.mem.word(image.data) / (f.planar ? 1 : f.bits_per_pixel);
    int height = in.mem.word(static_cast<Addr>(image.data + 2)), step = row_step(in);
    // The given point is the image's left end of its first stored row; with a step of -1 the image
    // extends upwards from it.
    GraphicsPoint far{static_cast<int16_t>(at.x + width - 1),
                      static_cast<int16_t>(at.y + step * (height - 1))};
    // The given corner was tested when it was read, so the opposite one is tested here, before
    // anything is drawn. A zero width or height word, as in an array still holding zeros, is
    // refused too.
    if (width < 1 || height < 1 || !inside_view(in, far))
        raise_error(in, err::illegal_function_call);
    // The highest colour value of the format, needed by PRESET: 15 for 4 planes, 3 for 2 bits per
    // pixel.
    uint8_t all_bits = f.planar ? static_cast<uint8_t>((1 << f.planes) - 1)
                                : static_cast<uint8_t>((1 << f.bits_per_pixel) - 1);
    for (int r = 0; r < height; ++r) {
        Addr row = static_cast<Addr>(image.data + 4 + r * row_bytes(f, width));
        for (int i = 0; i < width; ++i) {
            int x = at.x + i, y = at.y + r * step;
            // The screen pixel is read before it is plotted over, as AND, OR and XOR need its old
            // colour.
            uint8_t result =
                combine(pixel_colour(in, x, y), image_pixel(in, f, row, width, i), all_bits);
            d.set_colour(in, result);
            d.locate(in, x, y);
            d.plot(in);
        }
    }
    return pos;
}

}  // namespace basic
