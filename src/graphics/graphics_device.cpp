// The graphics device of each mode: interleaved CGA memory at B800 (four- and two-colour) and
// the EGA's planes behind A000, written through the graphics controller.
#include <iterator>

#include "exec/exec.h"
#include "graphics/graphics.h"
#include "platform/machine.h"

namespace basic {
namespace {

constexpr uint16_t gc_index_port = 0x3CE, gc_data_port = 0x3CF;
constexpr uint16_t odd_rows = 0x2000;       // CGA: odd rows start here
constexpr uint16_t even_row_back = 0x1FB0;  // CGA: odd row to the even row above, less 80

GraphicsState& gs(Interp& in) {
    return in.graphics;
}
const GraphicsDevice& dev(Interp& in) {
    return *in.graphics.device;
}

uint8_t& cga_byte(Interp& in) {
    return (*in.machine.memory)[dev(in).video_base + (gs(in).addr & 0x3FFF)];
}

uint32_t page_start(Interp& in, uint32_t page_size) {
    return static_cast<uint32_t>(in.screen.active_page) * page_size;
}

// ---- CGA, interleaved -----------------------------------------------------------------------

void cga4_locate(Interp& in, int x, int y) {
    gs(in).addr = static_cast<uint32_t>((y & 1) * odd_rows + (y >> 1) * 80 + x / 4);
    gs(in).mask = static_cast<uint8_t>(0xC0 >> 2 * (x % 4));
}

void cga2_locate(Interp& in, int x, int y) {
    gs(in).addr = static_cast<uint32_t>((y & 1) * odd_rows + (y >> 1) * 80 + x / 8);
    gs(in).mask = static_cast<uint8_t>(0x80 >> (x % 8));
}

void cga_row_up(Interp& in) {
    uint32_t& a = gs(in).addr;
    a = a >= odd_rows ? a - odd_rows : a + even_row_back;
}

void cga_row_down(Interp& in) {
    uint32_t& a = gs(in).addr;
    a = a >= odd_rows ? a - even_row_back : a + odd_rows;
}

uint8_t cga_read(Interp& in) {
    uint8_t mask = gs(in).mask, v = cga_byte(in) & mask;
    while (!(mask & 1))
        mask >>= 1, v >>= 1;
    return v;
}

void cga_plot(Interp& in) {
    uint8_t& b = cga_byte(in);
    b = static_cast<uint8_t>(b ^ ((b ^ gs(in).colour) & gs(in).mask));
}

uint8_t four_colour_number(uint8_t c) {
    return c > 3 ? 3 : c;
}
uint8_t two_colour_number(uint8_t c) {
    return c >= 4 ? 1 : c & 1;
}  // below 4 only bit 0 counts
uint8_t sixteen_colour_number(uint8_t c) {
    return c > 15 ? 15 : c;
}

void cga4_set_colour(Interp& in, uint8_t c) {
    gs(in).colour = static_cast<uint8_t>(four_colour_number(c) * 0x55);
}

void cga2_set_colour(Interp& in, uint8_t c) {
    gs(in).colour = two_colour_number(c) ? 0xFF : 0x00;
}

// One pixel to the right: the mask moves on by a pixel, into the next byte past bit 0.
void step_right(Interp& in, int bits) {
    GraphicsState& g = gs(in);
    g.mask = static_cast<uint8_t>(g.mask >> bits);
    if (g.mask) return;
    g.mask = bits == 2 ? 0xC0 : 0x80;
    ++g.addr;
}

void cga4_fill_run(Interp& in, int count) {
    for (int i = 0; i < count; ++i, step_right(in, 2))
        cga_plot(in);
}

void cga2_fill_run(Interp& in, int count) {
    for (int i = 0; i < count; ++i, step_right(in, 1))
        cga_plot(in);
}

// ---- EGA, planar ----------------------------------------------------------------------------

void gc_write(Interp& in, uint8_t index, uint8_t value) {
    port_write(in.machine, gc_index_port, index);
    port_write(in.machine, gc_data_port, value);
}

uint32_t ega_page_size(const GraphicsDevice& d) {
    return d.max_y == 199 ? (d.row_bytes == 40 ? 0x2000u : 0x4000u) : 0x8000u;
}

void ega_locate(Interp& in, int x, int y) {
    const GraphicsDevice& d = dev(in);
    gs(in).addr = page_start(in, ega_page_size(d)) + static_cast<uint32_t>(y * d.row_bytes + x / 8);
    gs(in).mask = static_cast<uint8_t>(0x80 >> (x % 8));
}

void ega_row_up(Interp& in) {
    gs(in).addr -= dev(in).row_bytes;
}
void ega_row_down(Interp& in) {
    gs(in).addr += dev(in).row_bytes;
}

// One bit per plane, from the highest plane down, assembled into the colour number.
uint8_t ega_read(Interp& in) {
    const GraphicsDevice& d = dev(in);
    uint8_t colour = 0;
    for (int p = (d.planes - 1) * d.plane_step; p >= 0; p -= d.plane_step) {
        gc_write(in, gc::read_map, static_cast<uint8_t>(p));
        uint8_t b = mem_read(in.machine, d.video_base + gs(in).addr);
        colour = static_cast<uint8_t>(colour << 1 | ((b & gs(in).mask) ? 1 : 0));
    }
    gc_write(in, gc::read_map, 0);
    return colour;
}

// Write mode 2: the latches are loaded by a read, then the colour goes to every plane under
// the bit mask.
void ega_plot(Interp& in) {
    const GraphicsDevice& d = dev(in);
    gc_write(in, gc::mode, d.write_mode);
    gc_write(in, gc::bit_mask, gs(in).mask);
    uint32_t a = d.video_base + gs(in).addr;
    mem_read(in.machine, a);
    mem_write(in.machine, a, gs(in).colour);
    gc_write(in, gc::bit_mask, 0xFF);
    gc_write(in, gc::mode, 0);
}

void ega16_set_colour(Interp& in, uint8_t c) {
    gs(in).colour = sixteen_colour_number(c);
}

// Two-plane modes: colours 0..3 go to planes 0 and 2 as pairs of plane bits.
void ega4_set_colour(Interp& in, uint8_t c) {
    constexpr uint8_t plane_bits[] = {0x00, 0x03, 0x0C, 0x0F};
    gs(in).colour = plane_bits[four_colour_number(c)];
}

void ega_fill_run(Interp& in, int count) {
    for (int i = 0; i < count; ++i, step_right(in, 1))
        ega_plot(in);
}

// ---- The rows ---------------------------------------------------------------------------------

struct DeviceRow {
    uint8_t bios_mode;
    GraphicsDevice device;
};

// clang-format off
// Routines: locate, row up, row down, read, plot, set colour, fill run, colour number; then
// video base, maximum x and y, maximum colour, write mode, aspect and its inverse, plane step,
// planes, bytes per row, pixel class.
constexpr GraphicsDevice cga4 = {
    cga4_locate, cga_row_up, cga_row_down, cga_read, cga_plot, cga4_set_colour, cga4_fill_run,
    four_colour_number, 0xB8000, 319, 199, 3, 0x00, 0xD5, 0x133, 1, 1, 80, PixelClass::two_bit};
constexpr GraphicsDevice cga2 = {
    cga2_locate, cga_row_up, cga_row_down, cga_read, cga_plot, cga2_set_colour, cga2_fill_run,
    two_colour_number, 0xB8000, 639, 199, 1, 0x00, 0x6B, 0x266, 1, 1, 80, PixelClass::one_bit};
constexpr GraphicsDevice ega_320x200 = {
    ega_locate, ega_row_up, ega_row_down, ega_read, ega_plot, ega16_set_colour, ega_fill_run,
    sixteen_colour_number, 0xA0000, 319, 199, 15, 0x02, 0xD5, 0x133, 1, 4, 40, PixelClass::one_bit};
constexpr GraphicsDevice ega_640x200 = {
    ega_locate, ega_row_up, ega_row_down, ega_read, ega_plot, ega16_set_colour, ega_fill_run,
    sixteen_colour_number, 0xA0000, 639, 199, 15, 0x02, 0x6B, 0x266, 1, 4, 80, PixelClass::one_bit};
constexpr GraphicsDevice ega_640x350_4 = {
    ega_locate, ega_row_up, ega_row_down, ega_read, ega_plot, ega4_set_colour, ega_fill_run,
    four_colour_number, 0xA0000, 639, 349, 3, 0x12, 0xBB, 0x15F, 2, 2, 80, PixelClass::one_bit};
constexpr GraphicsDevice ega_640x350_16 = {
    ega_locate, ega_row_up, ega_row_down, ega_read, ega_plot, ega16_set_colour, ega_fill_run,
    sixteen_colour_number, 0xA0000, 639, 349, 15, 0x02, 0xBB, 0x15F, 1, 4, 80, PixelClass::one_bit};

constexpr DeviceRow device_rows[] = {
    {0x04, cga4},        {0x05, cga4},          {0x06, cga2},           {0x0D, ega_320x200},
    {0x0E, ega_640x200}, {0x0F, ega_640x350_4}, {0x10, ega_640x350_16},
};
// clang-format on
static_assert(std::size(device_rows) == 7);

// Mode 0x10 on an EGA with 64 KB has only two planes to show.
bool small_ega_memory(Interp& in) {
    auto info = video_ega_info(in.machine);
    return info && info->memory_code == 0;
}

}  // namespace

void select_graphics_device(Interp& in) {
    in.graphics.device = nullptr;
    uint8_t mode = in.screen.bios_mode;
    if (mode == 0x10 && small_ega_memory(in)) {
        in.graphics.device = &ega_640x350_4;
        return;
    }
    for (const DeviceRow& row : device_rows)
        if (row.bios_mode == mode) in.graphics.device = &row.device;
}

const GraphicsDevice& require_graphics(Interp& in) {
    if (!in.graphics.device) raise_error(in, err::illegal_function_call);
    return *in.graphics.device;
}

}  // namespace basic
