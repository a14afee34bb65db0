// VIEW, WINDOW and PMAP, and the graphics state's part in mode changes, CLS, RUN and NEW.
#include <algorithm>

#include "exec/exec.h"
#include "exec/text_reader.h"
#include "expr/eval.h"
#include "graphics/graphics.h"
#include "text/tokens.h"

namespace basic {
namespace {

// Keeps the rectangle that drawing is clipped to, the origin its coordinates are counted from and
// the world window laid over it, all in in.graphics. VIEW goes back to the whole screen, then may
// narrow it to two sorted corners and fill and frame them; WINDOW stores two sorted world corners;
// PMAP converts a value between world and physical coordinates. VIEW and WINDOW both recompute the
// window scales, which depend on the rectangle. install_graphics_extension hooks two functions
// into the screen code, so that mode changes and CLS keep this state in step.
struct Corners {
    GraphicsPoint a, b;
};

// (x, y) of plain integers, as VIEW takes them.
GraphicsPoint integer_pair(Interp& in, TextPos& pos) {
    expect_char(in, pos, '(');
    int16_t x = eval_integer(in, pos);
    expect_char(in, pos, ',');
    int16_t y = eval_integer(in, pos);
    expect_char(in, pos, ')');
    return {x, y};
}

// Sorted as unsigned numbers, so that a negative corner lies beyond the screen.
Corners view_corners(Interp& in, TextPos& pos, const GraphicsDevice& d) {
    GraphicsPoint a{};
    // With no first pair, as in VIEW -(x, y), the first corner is (0, 0).
    if (current_char(in, pos) != tok::minus) a = integer_pair(in, pos);
    expect_char(in, pos, tok::minus);
    GraphicsPoint b = integer_pair(in, pos);
    auto u = [](int16_t v) { return static_cast<uint16_t>(v); };
    uint16_t x1 = std::min(u(a.x), u(b.x)), x2 = std::max(u(a.x), u(b.x));
    uint16_t y1 = std::min(u(a.y), u(b.y)), y2 = std::max(u(a.y), u(b.y));
    // A coordinate of -1 is 65535 here and fails the upper limit, so negative numbers need no test
    // of their own. Corners that share a column or a row are refused as well.
    if (x1 == x2 || y1 == y2 || x2 > u(d.max_x) || y2 > u(d.max_y))
        raise_error(in, err::illegal_function_call);
    return {{static_cast<int16_t>(x1), static_cast<int16_t>(y1)},
            {static_cast<int16_t>(x2), static_cast<int16_t>(y2)}};
}

// A colour place after a comma: -1 when left empty; error 5 above the mode's maximum.
int view_colour(Interp& in, TextPos& pos, const GraphicsDevice& d) {
    // An empty place leaves `pos` on the next comma for the following call: after the corners,
    // ",,3" gives fill -1 and border 3.
    if (!argument_after_comma(in, pos)) return -1;
    uint8_t colour = eval_byte(in, pos);
    if (colour > d.max_colour) raise_error(in, err::illegal_function_call);
    return colour;
}

void set_view_rectangle(GraphicsState& g, GraphicsPoint a, GraphicsPoint b) {
    g.view_left = a.x;
    g.view_top = a.y;
    g.view_right = b.x;
    g.view_bottom = b.y;
}

// Needs a device, whose maximum x and y become the far corner; stmt_view makes sure of it with
// require_graphics.
void whole_screen_view(Interp& in) {
    GraphicsState& g = in.graphics;
    g.view_active = g.view_screen = false;
    g.origin = {};
    set_view_rectangle(g, {0, 0}, {g.device->max_x, g.device->max_y});
}

// The border is drawn a pixel outside the viewport, clipped by the whole screen only.
void draw_view_border(Interp& in, const Corners& c, int colour) {
    GraphicsState& g = in.graphics;
    GraphicsPoint top_left{g.view_left, g.view_top}, bottom_right{g.view_right, g.view_bottom};
    // draw_line clips to the view rectangle, so it is widened for the border and put back
    // afterwards. A viewport starting at x = 0 has its left side at -1, which is clipped away.
    set_view_rectangle(g, {0, 0}, {g.device->max_x, g.device->max_y});
    g.device->set_colour(in, static_cast<uint8_t>(colour));
    g.style = 0xFFFF;
    draw_box(in, {static_cast<int16_t>(c.a.x - 1), static_cast<int16_t>(c.a.y - 1)},
             {static_cast<int16_t>(c.b.x + 1), static_cast<int16_t>(c.b.y + 1)});
    set_view_rectangle(g, top_left, bottom_right);
}

void open_view(Interp& in, const Corners& c, bool screen, int fill, int border) {
    GraphicsState& g = in.graphics;
    // Set before the fill, because fill_box clips to this rectangle.
    set_view_rectangle(g, c.a, c.b);
    if (fill >= 0) {
        g.device->set_colour(in, static_cast<uint8_t>(fill));
        fill_box(in, c.a, c.b);
    }
    if (border >= 0) draw_view_border(in, c, border);
    g.view_active = true;
    g.view_screen = screen;
    // With a corner at (10, 20), the point (5, 5) lands on (15, 25); after VIEW SCREEN it stays at
    // (5, 5) and is only clipped.
    g.origin = screen ? GraphicsPoint{} : c.a;
}

Value single_argument(Interp& in, TextPos& pos) {
    eval_expression(in, pos);
    require_numeric(in);
    return to_single(in.num, in.acc);
}

void sort_pair(Interp& in, Value& low, Value& high) {
    int order = compare_numbers(in.num, low, high);
    // Equal edges would leave the window no extent to scale by.
    if (order == 0) raise_error(in, err::illegal_function_call);
    if (order > 0) std::swap(low, high);
}

void read_window(Interp& in, TextPos& pos) {
    GraphicsState& g = in.graphics;
    expect_char(in, pos, '(');
    Value x1 = single_argument(in, pos);
    expect_char(in, pos, ',');
    Value y1 = single_argument(in, pos);
    expect_char(in, pos, ')');
    expect_char(in, pos, tok::minus);
    expect_char(in, pos, '(');
    Value x2 = single_argument(in, pos);
    expect_char(in, pos, ',');
    Value y2 = single_argument(in, pos);
    expect_char(in, pos, ')');
    sort_pair(in, x1, x2);
    sort_pair(in, y1, y2);
    // Stored only once both pairs have been read and sorted, so an error in them keeps the earlier
    // corners.
    g.window_x1 = x1;
    g.window_y1 = y1;
    g.window_x2 = x2;
    g.window_y2 = y2;
}

// A new mode draws in its foreground colour until a statement names another.
void graphics_mode_changed(Interp& in) {
    // The device comes first: reset_palette takes the overscan from it and default_colour its
    // number of planes. It is null in text modes, hence the test before set_colour.
    select_graphics_device(in);
    reset_viewport(in);
    reset_palette(in);
    if (in.graphics.device) in.graphics.device->set_colour(in, default_colour(in));
}

// CLS with a viewport clears only the viewport; a whole-screen CLS re-centres the last point.
bool graphics_clear(Interp& in) {
    GraphicsState& g = in.graphics;
    if (!g.device) return false;
    if (!g.view_active) {
        centre_last_point(in);
        return false;
    }
    g.device->set_colour(in, 0);
    fill_box(in, {g.view_left, g.view_top}, {g.view_right, g.view_bottom});
    // True tells the caller that the viewport was erased here; false, that nothing was.
    return true;
}

}  // namespace

TextPos stmt_view(Interp& in, TextPos pos) {
    const GraphicsDevice& d = require_graphics(in);
    whole_screen_view(in);
    clear_draw_state(in);
    if (!is_statement_end(current_char(in, pos))) {
        bool screen = current_char(in, pos) == tok::screen;
        if (screen) next_char(in, pos);
        Corners c = view_corners(in, pos, d);
        int fill = view_colour(in, pos, d);
        int border = view_colour(in, pos, d);
        expect_statement_end(in, pos);
        open_view(in, c, screen, fill, border);
    }
    // The scales must fit the new rectangle before centre_last_point works out the world position
    // of the centre.
    update_window_scales(in);
    centre_last_point(in);
    return pos;
}

TextPos stmt_window(Interp& in, TextPos pos) {
    require_graphics(in);
    GraphicsState& g = in.graphics;
    bool active = !is_statement_end(current_char(in, pos));
    bool screen = false;
    if (active) {
        screen = current_char(in, pos) == tok::screen;
        if (screen) next_char(in, pos);
        read_window(in, pos);
        expect_statement_end(in, pos);
    }
    // WINDOW alone arrives with both flags false, which turns the window off. They are set before
    // the scales are recomputed.
    g.window_active = active;
    g.window_screen = screen;
    update_window_scales(in);
    return pos;
}

TextPos fn_pmap(Interp& in, TextPos pos) {
    require_graphics(in);
    expect_char(in, pos, '(');
    eval_expression(in, pos);
    require_numeric(in);
    // Taken out of the accumulator before the second argument is evaluated.
    Value v = to_single(in.num, in.acc);
    expect_char(in, pos, ',');
    int16_t n = eval_integer(in, pos);
    expect_char(in, pos, ')');
    switch (n) {
    case 0:
        in.acc = Value::integer(world_to_physical_x(in, v));
        break;
    case 1:
        in.acc = Value::integer(world_to_physical_y(in, v));
        break;
    case 2:
        in.acc = physical_to_world_x(in, cint(v));
        break;
    case 3:
        in.acc = physical_to_world_y(in, cint(v));
        break;
    default:
        raise_error(in, err::illegal_function_call);
    }
    return pos;
}

void install_graphics_extension(Interp& in) {
    in.screen.links.mode_changed = graphics_mode_changed;
    in.screen.links.clear_viewport = graphics_clear;
    // Called once directly, so that the mode already on gets its device, viewport and palette
    // without waiting for a change.
    graphics_mode_changed(in);
}

void reset_graphics_for_run(Interp& in) {
    reset_viewport(in);
}

}  // namespace basic
