// CIRCLE: circles, ellipses, arcs and sectors from a midpoint generator in doubled
// coordinates; arcs are ranges of positions counted counter-clockwise, k units an octant.
#include "exec/exec.h"
#include "exec/text_reader.h"
#include "expr/eval.h"
#include "graphics/graphics.h"
#include "text/tokens.h"

namespace basic {
namespace {

constexpr uint16_t whole_curve_end = 65535;

// An arc end: its position and whether a radius line is drawn to it.
struct ArcEnd {
    uint16_t position = 0;
    bool radius_line = false;
};

struct Circle {
    GraphicsPoint centre;
    int16_t radius = 0;
    int16_t octant = 0;  // k: position units in an eighth of the curve
    ArcEnd start, end;
    int16_t aspect = 256;     // f / 256
    bool horizontal = false;  // f applies to the horizontal coordinates
};

// Singles by their stored bytes: 2 pi, 1 / (2 pi) and the square root of one half.
Value two_pi() {
    return Value::single_bytes(0xDB, 0x0F, 0x49, 0x83);
}
Value one_turn_per_radian() {
    return Value::single_bytes(0x83, 0xF9, 0x22, 0x7E);
}
Value half_root_two() {
    return Value::single_bytes(0xF3, 0x04, 0x35, 0x80);
}

Value single_argument(Interp& in, TextPos& pos) {
    eval_expression(in, pos);
    require_numeric(in);
    return to_single(in.num, in.acc);
}

int16_t read_radius(Interp& in, TextPos& pos) {
    Value r = single_argument(in, pos);
    if (sign_of(r) < 0) raise_error(in, err::illegal_function_call);
    if (in.graphics.window_active) r = multiply_numbers(in.num, r, in.graphics.x_scale);
    return cint(r);
}

// An angle in radians to a position: angle / 2 pi of the eight octants.  A negative angle
// asks for a radius line.
ArcEnd read_angle(Interp& in, TextPos& pos, int16_t octant) {
    Value a = single_argument(in, pos);
    ArcEnd e;
    if (sign_of(a) < 0) {
        e.radius_line = true;
        a = num_neg(a);
    }
    if (compare_numbers(in.num, a, two_pi()) > 0) raise_error(in, err::illegal_function_call);
    Value turns = multiply_numbers(in.num, a, one_turn_per_radian());
    Value p = multiply_numbers(in.num, multiply_numbers(in.num, turns, Value::integer(8)),
                               Value::integer(octant));
    e.position = static_cast<uint16_t>(cint(p));
    return e;
}

// An aspect up to 1 flattens the vertical axis; above 1 the horizontal one.
void read_aspect(Interp& in, TextPos& pos, Circle& c) {
    Value a = single_argument(in, pos);
    Value one = Value::integer(1);
    if (compare_numbers(in.num, a, one) <= 0) {
        c.aspect = cint(multiply_numbers(in.num, a, Value::integer(256)));
        c.horizontal = false;
    } else {
        c.aspect = cint(divide_numbers(in.num, Value::integer(256), a));
        c.horizontal = true;
    }
}

Circle read_circle(Interp& in, TextPos& pos) {
    const GraphicsDevice& d = require_graphics(in);
    Circle c;
    if (current_char(in, pos) == tok::minus) {
        next_char(in, pos);
        c.centre = in.graphics.last;
    } else {
        c.centre = read_coordinate(in, pos);
    }
    expect_char(in, pos, ',');
    c.radius = read_radius(in, pos);
    c.octant = cint(multiply_numbers(in.num, Value::integer(c.radius), half_root_two()));
    c.end.position = whole_curve_end;
    c.aspect = static_cast<int16_t>(d.aspect);
    uint8_t colour = default_colour(in);
    if (argument_after_comma(in, pos)) colour = eval_byte(in, pos);
    if (argument_after_comma(in, pos)) c.start = read_angle(in, pos, c.octant);
    if (argument_after_comma(in, pos)) c.end = read_angle(in, pos, c.octant);
    if (argument_after_comma(in, pos)) read_aspect(in, pos, c);
    expect_statement_end(in, pos);
    d.set_colour(in, colour);
    return c;
}

// The curve is symmetric: the magnitude is scaled and rounded, then the sign put back.
int scaled(const Circle& c, int v) {
    if (c.aspect == 256) return v;
    int magnitude = ((v < 0 ? -v : v) * c.aspect + 128) / 256;
    return v < 0 ? -magnitude : magnitude;
}

bool in_arc(const Circle& c, uint16_t p) {
    if (c.end.position >= c.start.position) return p >= c.start.position && p <= c.end.position;
    return p <= c.end.position || p >= c.start.position;
}

// One of the eight points: a radius line when it is an end that asks for one, else a pixel
// of the arc.
void circle_point(Interp& in, Circle& c, int dx, int dy, int position) {
    if (c.horizontal)
        dx = scaled(c, dx);
    else
        dy = scaled(c, dy);
    GraphicsPoint p{static_cast<int16_t>(c.centre.x + dx), static_cast<int16_t>(c.centre.y + dy)};
    uint16_t at = static_cast<uint16_t>(position);
    for (ArcEnd* e : {&c.start, &c.end}) {
        if (!e->radius_line || e->position != at) continue;
        e->radius_line = false;
        draw_line(in, c.centre, p);
        return;
    }
    if (in_arc(c, at)) plot_point(in, p);
}

// The symmetric points of (x, y), x >= y, counter-clockwise from the positive x axis (screen
// rows grow downwards, so "up" is a negative dy).
void eight_points(Interp& in, Circle& c, int x, int y) {
    int k = c.octant;
    circle_point(in, c, x, -y, y);
    circle_point(in, c, y, -x, 2 * k - y);
    circle_point(in, c, -y, -x, 2 * k + y);
    circle_point(in, c, -x, -y, 4 * k - y);
    circle_point(in, c, -x, y, 4 * k + y);
    circle_point(in, c, -y, x, 6 * k - y);
    circle_point(in, c, y, x, 6 * k + y);
    circle_point(in, c, x, y, 8 * k - y);
}

// Midpoint steps on the doubled radius; every second step is a pixel step.
void generate(Interp& in, Circle& c) {
    int16_t x2 = static_cast<int16_t>(2 * c.radius), y2 = 0, error = 0;
    for (;;) {
        break_if_pending(in);
        if (y2 % 2 == 0) {
            eight_points(in, c, (x2 + 1) / 2, (y2 + 1) / 2);
            if (y2 >= x2) return;
        }
        error = static_cast<int16_t>(error + 2 * y2 + 1);
        if (error >= 0) {
            error = static_cast<int16_t>(error - (2 * x2 - 1));
            --x2;
        }
        ++y2;
    }
}

}  // namespace

TextPos stmt_circle(Interp& in, TextPos pos) {
    Circle c = read_circle(in, pos);
    in.graphics.style = 0xFFFF;
    generate(in, c);
    return pos;
}

}  // namespace basic
