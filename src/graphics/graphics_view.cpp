// The viewport and the world window: the physical extent, the window's scales and the
// conversions between world and physical coordinates, all in the numeric core's singles.
#include "exec/exec.h"
#include "graphics/graphics.h"

namespace basic {
namespace {

Value single_of(Interp& in, int16_t n) {
    return to_single(in.num, Value::integer(n));
}

// True only for a viewport set without the screen flag; with that flag, sizes and centring still
// use the whole device.
bool relative_view(const Interp& in) {
    return in.graphics.view_active && !in.graphics.view_screen;
}

// The world last point from the physical one, relative to the viewport.
void update_world_point(Interp& in) {
    GraphicsState& g = in.graphics;
    g.world_x = physical_to_world_x(in, static_cast<int16_t>(g.last.x - g.origin.x));
    g.world_y = physical_to_world_y(in, static_cast<int16_t>(g.last.y - g.origin.y));
}

}  // namespace

// The largest x offset, not a count of columns: a relative viewport from 10 to 109 gives 99.
// Outside a relative viewport the device is read, so it must not be null.
int16_t physical_width(const Interp& in) {
    const GraphicsState& g = in.graphics;
    return relative_view(in) ? static_cast<int16_t>(g.view_right - g.view_left) : g.device->max_x;
}

int16_t physical_height(const Interp& in) {
    const GraphicsState& g = in.graphics;
    return relative_view(in) ? static_cast<int16_t>(g.view_bottom - g.view_top) : g.device->max_y;
}

void update_window_scales(Interp& in) {
    GraphicsState& g = in.graphics;
    Value pw = single_of(in, physical_width(in)), ph = single_of(in, physical_height(in));
    // With no window the world corners follow the physical extent, so both scales come out as 1.
    if (!g.window_active) {
        g.window_x1 = g.window_y1 = single_of(in, 0);
        g.window_x2 = pw;
        g.window_y2 = ph;
    }
    g.x_scale = divide_numbers(in.num, pw, subtract_numbers(in.num, g.window_x2, g.window_x1));
    g.y_scale = divide_numbers(in.num, ph, subtract_numbers(in.num, g.window_y2, g.window_y1));
    // Must come last: the conversion reads the window corners, which may just have been replaced
    // above.
    update_world_point(in);
}

void centre_last_point(Interp& in) {
    GraphicsState& g = in.graphics;
    if (relative_view(in)) {
        // The + 1 turns the extent into a pixel count before halving: edges 10 and 109 give 10 +
        // 100 / 2 = 60.
        g.last.x = static_cast<int16_t>(g.view_left + (g.view_right - g.view_left + 1) / 2);
        g.last.y = static_cast<int16_t>(g.view_top + (g.view_bottom - g.view_top + 1) / 2);
    } else {
        g.last.x = static_cast<int16_t>((g.device->max_x + 1) / 2);
        g.last.y = static_cast<int16_t>((g.device->max_y + 1) / 2);
    }
    g.line_start = g.last;
    update_world_point(in);
}

void clear_draw_state(Interp& in) {
    in.graphics.draw = DrawState{};
}

void reset_viewport(Interp& in) {
    GraphicsState& g = in.graphics;
    clear_draw_state(in);
    g.style = 0xFFFF;
    // Cleared before the scales are computed, so that these use the device's full extent and
    // default window corners.
    g.view_active = g.view_screen = false;
    g.window_active = g.window_screen = false;
    g.origin = {};
    // In a text mode there is no extent to measure, so the edges, scales and last point keep their
    // values.
    if (!g.device) return;
    g.view_left = g.view_top = 0;
    g.view_right = g.device->max_x;
    g.view_bottom = g.device->max_y;
    update_window_scales(in);
    centre_last_point(in);
}

// The result counts from the window's x1 edge; the view origin is not added. With x1 = -1, x2 = 1
// and width 319 the scale is 159.5, so world 1 gives 319.
int16_t world_to_physical_x(Interp& in, const Value& wx) {
    const GraphicsState& g = in.graphics;
    return cint(multiply_numbers(in.num, subtract_numbers(in.num, wx, g.window_x1), g.x_scale));
}

// Plain WINDOW turns the y axis upwards: the top of the viewport is y2.
int16_t world_to_physical_y(Interp& in, const Value& wy) {
    const GraphicsState& g = in.graphics;
    if (g.window_screen)
        return cint(multiply_numbers(in.num, subtract_numbers(in.num, wy, g.window_y1), g.y_scale));
    // Zero or negative for points below y2: with y1 = -1, y2 = 1 and height 199, world -1 gives -2
    // * 99.5 = -199, returned as 199.
    int16_t down =
        cint(multiply_numbers(in.num, subtract_numbers(in.num, wy, g.window_y2), g.y_scale));
    // -32768 has no positive counterpart in 16 bits, so it is rejected before the negation.
    if (down == INT16_MIN) raise_error(in, err::overflow);
    return static_cast<int16_t>(-down);
}

// Works from the corners, not x_scale: with corners -1 and 1 and width 319, pixel 319 gives 319 *
// 2 / 319 - 1 = 1.
Value physical_to_world_x(Interp& in, int16_t px) {
    const GraphicsState& g = in.graphics;
    Value span = subtract_numbers(in.num, g.window_x2, g.window_x1);
    Value part = divide_numbers(in.num, multiply_numbers(in.num, Value::integer(px), span),
                                Value::integer(physical_width(in)));
    return add_numbers(in.num, part, g.window_x1);
}

Value physical_to_world_y(Interp& in, int16_t py) {
    const GraphicsState& g = in.graphics;
    Value span = subtract_numbers(in.num, g.window_y2, g.window_y1);
    Value part = divide_numbers(in.num, multiply_numbers(in.num, Value::integer(py), span),
                                Value::integer(physical_height(in)));
    // A screen window counts down from y1; otherwise row 0 is y2 and the last row is y1.
    if (g.window_screen) return add_numbers(in.num, part, g.window_y1);
    return subtract_numbers(in.num, g.window_y2, part);
}

}  // namespace basic
