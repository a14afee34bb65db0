// The graphics state: the device selected for the screen mode (its pixel routines, limits and
// the current position and colour), the last point, the viewport and the world window.
#pragma once
#include <array>
#include <cstdint>

#include "numbers/numbers.h"

namespace basic {

struct Interp;

// Pixel class of a mode: no graphics, eight pixels per byte (a bit per plane), four per byte.
enum class PixelClass : uint8_t { none = 0, one_bit = 1, two_bit = 2 };

// One row per graphics mode: how pixels are found, read and written in its video memory.
struct GraphicsDevice {
    void (*locate)(Interp&, int x, int y);  // current position from physical x, y
    void (*row_up)(Interp&);
    void (*row_down)(Interp&);
    uint8_t (*read_pixel)(Interp&);  // colour number at the current position
    void (*plot)(Interp&);           // current colour at the current position
    void (*set_colour)(Interp&, uint8_t colour);
    void (*fill_run)(Interp&, int count);      // count pixels rightwards from the position
    uint8_t (*colour_number)(uint8_t colour);  // what read_pixel gives after set_colour
    uint32_t video_base;                       // linear start of the mode's video memory
    int16_t max_x, max_y;
    uint8_t max_colour;
    uint8_t write_mode;               // graphics-controller mode value (planar modes)
    uint16_t aspect, inverse_aspect;  // CIRCLE's default aspect ratio x 256 and 65536/that
    uint8_t plane_step, planes;
    uint8_t row_bytes;
    PixelClass pixel_class;
};

struct GraphicsPoint {
    int16_t x = 0, y = 0;
};

// DRAW's lasting state: cleared whenever the viewport is set or reset.
struct DrawState {
    uint8_t scale = 0;                             // quarter pixels; 0: unscaled
    uint8_t move_flags = 0;                        // the next movement: don't draw, don't move
    Value cos_term, sin_x_term, sin_y_term;        // c, -sin * aspect, sin / aspect (singles)
    uint8_t fraction_x = 0x80, fraction_y = 0x80;  // sub-pixel remainders of rotated moves
};

struct GraphicsState {
    const GraphicsDevice* device = nullptr;  // null: a text mode

    // The current position and colour of the device.
    uint32_t addr = 0;  // byte offset from the page start
    uint8_t mask = 0x80;
    uint8_t colour = 0;  // CGA: the colour's byte pattern; planar: plane bits

    GraphicsPoint last;  // the last point, absolute physical
    GraphicsPoint line_start;
    int16_t view_left = 0, view_right = 0, view_top = 0, view_bottom = 0;
    bool view_active = false, view_screen = false;
    GraphicsPoint origin;  // added to absolute coordinates

    Value window_x1, window_y1, window_x2, window_y2;  // singles
    bool window_active = false, window_screen = false;
    Value x_scale, y_scale;   // physical pixels per world unit
    Value world_x, world_y;   // the last point in world coordinates
    uint16_t style = 0xFFFF;  // line style pattern
    DrawState draw;
    std::array<uint8_t, 17> palette{};  // the EGA's palette registers and overscan
};

}  // namespace basic
