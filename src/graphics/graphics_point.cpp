// POINT(n): the last point, physical or world; POINT(x, y): the colour of a pixel, read
// without moving the last point.
#include "exec/exec.h"
#include "exec/text_reader.h"
#include "expr/eval.h"
#include "graphics/graphics.h"

namespace basic {
namespace {

Value numeric_argument(Interp& in, TextPos& pos) {
    eval_expression(in, pos);
    require_numeric(in);
    return in.acc;
}

// 0, 1: physical x, y relative to the view origin; 2, 3: the world point under a window.
Value last_point_part(Interp& in, int16_t which) {
    const GraphicsState& g = in.graphics;
    if (which < 0 || which > 3) raise_error(in, err::illegal_function_call);
    if (which >= 2 && g.window_active) return which == 2 ? g.world_x : g.world_y;
    if (which % 2 == 0) return Value::integer(static_cast<int16_t>(g.last.x - g.origin.x));
    return Value::integer(static_cast<int16_t>(g.last.y - g.origin.y));
}

// The colour at (x, y), or -1 outside the viewport; the graphics state is left as it was.
Value pixel_at(Interp& in, const Value& x, const Value& y) {
    GraphicsState saved = in.graphics;
    GraphicsPoint p = coordinate_from_values(in, x, y, false);
    int16_t colour = -1;
    if (inside_view(in, p)) {
        in.graphics.device->locate(in, p.x, p.y);
        colour = in.graphics.device->read_pixel(in);
    }
    in.graphics = saved;
    return Value::integer(colour);
}

}  // namespace

void operand_point(Interp& in, TextPos& pos) {
    next_char(in, pos);
    require_graphics(in);
    expect_char(in, pos, '(');
    Value first = numeric_argument(in, pos);
    if (current_char(in, pos) == ',') {
        next_char(in, pos);
        Value second = numeric_argument(in, pos);
        expect_char(in, pos, ')');
        in.acc = pixel_at(in, first, second);
        return;
    }
    expect_char(in, pos, ')');
    in.acc = last_point_part(in, cint(first));
}

}  // namespace basic
