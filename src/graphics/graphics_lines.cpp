// Points and lines inside the viewport: the clipping of a segment to the view rectangle, the
// stepping of a styled line from pixel to pixel, boxes and filled boxes.
#include <algorithm>
#include <utility>

#include "graphics/graphics.h"

namespace basic {
namespace {

namespace outcode {
constexpr uint8_t left = 1, right = 2, top = 4, bottom = 8;
}

struct Segment {
    int x0, y0, x1, y1;
};

uint8_t outcode_of(const GraphicsState& g, int x, int y) {
    uint8_t code = 0;
    if (x < g.view_left) code |= outcode::left;
    if (x > g.view_right) code |= outcode::right;
    if (y < g.view_top) code |= outcode::top;
    if (y > g.view_bottom) code |= outcode::bottom;
    return code;
}

// num / den rounded to nearest, halves upwards.
int rounded_quotient(long long num, long long den) {
    if (den < 0) num = -num, den = -den;
    long long twice = 2 * num + den, d = 2 * den;
    long long q = twice / d;
    if (twice % d != 0 && twice < 0) --q;
    return static_cast<int>(q);
}

// Moves (x0, y0) onto the first edge its code names: left, right, top, bottom.
void move_to_edge(const GraphicsState& g, Segment& s, uint8_t code) {
    int dx = s.x1 - s.x0, dy = s.y1 - s.y0;
    if (code & (outcode::left | outcode::right)) {
        int edge = (code & outcode::left) ? g.view_left : g.view_right;
        s.y0 += rounded_quotient(static_cast<long long>(dy) * (edge - s.x0), dx);
        s.x0 = edge;
    } else {
        int edge = (code & outcode::top) ? g.view_top : g.view_bottom;
        s.x0 += rounded_quotient(static_cast<long long>(dx) * (edge - s.y0), dy);
        s.y0 = edge;
    }
}

// Cohen-Sutherland: false when nothing of the segment is in the view.  Each pass clears an
// edge of the code; a segment that rounding keeps bouncing off a corner is not drawn.
bool clip_segment(const GraphicsState& g, Segment& s) {
    for (int pass = 0; pass < 8; ++pass) {
        uint8_t c0 = outcode_of(g, s.x0, s.y0), c1 = outcode_of(g, s.x1, s.y1);
        if (!(c0 | c1)) return true;
        if (c0 & c1) return false;
        if (!c0) {
            std::swap(s.x0, s.x1);
            std::swap(s.y0, s.y1);
            c0 = c1;
        }
        move_to_edge(g, s, c0);
    }
    return false;
}

// The next bit of the style pattern, rotated out of its top.
bool next_style_bit(GraphicsState& g) {
    bool bit = (g.style & 0x8000) != 0;
    g.style = static_cast<uint16_t>(g.style << 1 | (bit ? 1 : 0));
    return bit;
}

// Bresenham along the major axis, the segment going down the screen.
void step_line(Interp& in, const Segment& s) {
    GraphicsState& g = in.graphics;
    int dx = std::abs(s.x1 - s.x0), dy = s.y1 - s.y0, x_step = s.x1 >= s.x0 ? 1 : -1;
    bool x_major = dx >= dy;
    int major = x_major ? dx : dy, minor = x_major ? dy : dx, error = major / 2;
    int x = s.x0, y = s.y0;
    for (int i = 0; i <= major; ++i) {
        if (next_style_bit(g)) {
            g.device->locate(in, x, y);
            g.device->plot(in);
        }
        error += minor;
        if (error >= major && major != 0) {
            error -= major;
            if (x_major)
                ++y;
            else
                x += x_step;
        }
        if (x_major)
            x += x_step;
        else
            ++y;
    }
}

}  // namespace

bool inside_view(const Interp& in, GraphicsPoint p) {
    return outcode_of(in.graphics, p.x, p.y) == 0;
}

void plot_point(Interp& in, GraphicsPoint p) {
    if (!inside_view(in, p)) return;
    in.graphics.device->locate(in, p.x, p.y);
    in.graphics.device->plot(in);
}

void draw_line(Interp& in, GraphicsPoint a, GraphicsPoint b) {
    Segment s{a.x, a.y, b.x, b.y};
    if (!clip_segment(in.graphics, s)) return;
    if (s.y0 > s.y1) s = {s.x1, s.y1, s.x0, s.y0};
    step_line(in, s);
}

// Top, bottom, left and right side; the style runs on from side to side.
void draw_box(Interp& in, GraphicsPoint a, GraphicsPoint b) {
    draw_line(in, {a.x, a.y}, {b.x, a.y});
    draw_line(in, {a.x, b.y}, {b.x, b.y});
    draw_line(in, {a.x, a.y}, {a.x, b.y});
    draw_line(in, {b.x, a.y}, {b.x, b.y});
}

void fill_box(Interp& in, GraphicsPoint a, GraphicsPoint b) {
    const GraphicsState& g = in.graphics;
    int left = std::max<int>(std::min(a.x, b.x), g.view_left);
    int right = std::min<int>(std::max(a.x, b.x), g.view_right);
    int top = std::max<int>(std::min(a.y, b.y), g.view_top);
    int bottom = std::min<int>(std::max(a.y, b.y), g.view_bottom);
    for (int y = top; y <= bottom && left <= right; ++y) {
        g.device->locate(in, left, y);
        g.device->fill_run(in, right - left + 1);
    }
}

}  // namespace basic
