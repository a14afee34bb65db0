// Coordinate arguments: [STEP](x, y) through the world window and the view origin to a
// physical point, which becomes the last point; and the optional colour argument.
#include "exec/exec.h"
#include "exec/text_reader.h"
#include "expr/eval.h"
#include "expr/output.h"
#include "graphics/graphics.h"
#include "platform/service.h"
#include "text/tokens.h"

namespace basic {
namespace {

int16_t checked_sum(Interp& in, int a, int b) {
    int sum = a + b;
    if (sum < INT16_MIN || sum > INT16_MAX) raise_error(in, err::overflow);
    return static_cast<int16_t>(sum);
}

Value numeric_argument(Interp& in, TextPos& pos) {
    eval_expression(in, pos);
    require_numeric(in);
    return in.acc;
}

GraphicsPoint physical_point(Interp& in, const Value& x, const Value& y, bool step) {
    GraphicsState& g = in.graphics;
    int16_t px = cint(x), py = cint(y);
    if (step) return {checked_sum(in, g.last.x, px), checked_sum(in, g.last.y, py)};
    return {checked_sum(in, g.origin.x, px), checked_sum(in, g.origin.y, py)};
}

// Under a window the world point is kept, then mapped and moved by the view origin.
GraphicsPoint world_point(Interp& in, const Value& x, const Value& y, bool step) {
    GraphicsState& g = in.graphics;
    Value wx = to_single(in.num, x), wy = to_single(in.num, y);
    if (step) {
        wx = add_numbers(in.num, g.world_x, wx);
        wy = add_numbers(in.num, g.world_y, wy);
    }
    g.world_x = wx;
    g.world_y = wy;
    return {checked_sum(in, g.origin.x, world_to_physical_x(in, wx)),
            checked_sum(in, g.origin.y, world_to_physical_y(in, wy))};
}

}  // namespace

GraphicsPoint coordinate_from_values(Interp& in, const Value& x, const Value& y, bool step) {
    GraphicsState& g = in.graphics;
    GraphicsPoint p =
        g.window_active ? world_point(in, x, y, step) : physical_point(in, x, y, step);
    g.last = g.line_start = p;
    g.draw.fraction_x = g.draw.fraction_y = 0x80;
    return p;
}

GraphicsPoint read_coordinate(Interp& in, TextPos& pos) {
    require_graphics(in);
    bool step = current_char(in, pos) == tok::step;
    if (step) next_char(in, pos);
    expect_char(in, pos, '(');
    Value x = numeric_argument(in, pos);
    expect_char(in, pos, ',');
    Value y = numeric_argument(in, pos);
    expect_char(in, pos, ')');
    return coordinate_from_values(in, x, y, step);
}

// In the two-plane modes a foreground above 3 is folded, not clamped: bit 2 becomes bit 1.
uint8_t default_colour(const Interp& in) {
    uint8_t fg = in.screen.foreground;
    const GraphicsDevice* d = in.graphics.device;
    if (!d || d->planes != 2 || fg <= 3) return fg;
    return static_cast<uint8_t>(((fg >> 1) & 2) | (fg & 1));
}

bool argument_after_comma(Interp& in, TextPos& pos) {
    if (current_char(in, pos) != ',') return false;
    uint8_t c = next_char(in, pos);
    return c != ',' && !is_statement_end(c);
}

void expect_statement_end(Interp& in, TextPos& pos) {
    if (!is_statement_end(current_char(in, pos))) raise_error(in, err::syntax);
}

void set_colour_argument(Interp& in, TextPos& pos, uint8_t fallback) {
    uint8_t colour = argument_after_comma(in, pos) ? eval_byte(in, pos) : fallback;
    in.graphics.device->set_colour(in, colour);
}

}  // namespace basic
