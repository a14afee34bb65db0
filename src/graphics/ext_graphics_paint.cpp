// PAINT: a scan-line flood fill bounded by a border colour and the viewport, painting a
// colour or a tile pattern.  Runs still to be followed wait in a circular queue that occupies
// the free memory between the arrays and the string space.
#include "exec/exec.h"
#include "exec/text_reader.h"
#include "expr/eval.h"
#include "expr/strings.h"
#include "graphics/graphics.h"

namespace basic {
namespace {

constexpr uint16_t compact_below_bytes = 1000;
constexpr uint16_t queue_entry_bytes = 6;
constexpr uint16_t min_queue_bytes = 2 * queue_entry_bytes;
constexpr uint16_t go_up = 0x4000, go_down = 0x8000, row_bits = 0x3FFF;
constexpr int max_tile_bytes = 256;

struct Tile {
    int height = 0;                      // rows; 0: a solid colour
    uint8_t bytes[max_tile_bytes] = {};  // row by row, one byte per plane
};

struct Fill {
    uint8_t paint = 0, border = 0;  // colour numbers as the device reads them back
    const Tile* tile = nullptr;
    int planes = 1;  // tile bytes per row
};

struct Run {
    int left = 0, right = -1;
    bool changed = false;
};

struct RunQueue {
    Addr base = 0;
    uint16_t capacity = 0, head = 0, count = 0;
};

struct QueuedRun {
    int16_t left, right;
    uint16_t row_and_direction;
};

// ---- Arguments --------------------------------------------------------------------------------

// Tile rows from a string: the planar modes pad it to whole rows of one byte per plane.
void read_tile(Interp& in, Tile& tile, int planes, PixelClass cls) {
    StringRef s = take_string(in);
    int limit = planes == 1 ? 64 : planes == 2 ? 128 : 252;
    if (cls == PixelClass::two_bit) limit = 64;
    if (s.length == 0 || s.length > limit) raise_error(in, err::illegal_function_call);
    for (int i = 0; i < s.length; ++i)
        tile.bytes[i] = in.mem[static_cast<Addr>(s.text + i)];
    tile.height = (s.length + planes - 1) / planes;
}

// Three rows in a row equal to the background could never be told from unpainted ground.
void check_background(Interp& in, const Tile& tile, int planes, TextPos& pos) {
    eval_expression(in, pos);
    if (!in.acc.is_string()) raise_error(in, err::illegal_function_call);
    StringRef s = take_string(in);
    if (s.length == 0) raise_error(in, err::illegal_function_call);
    uint8_t ground[4] = {};
    for (int p = 0; p < planes && p < s.length; ++p)
        ground[p] = in.mem[static_cast<Addr>(s.text + p)];
    int same = 0;
    for (int row = 0; row < tile.height; ++row) {
        bool equal = true;
        for (int p = 0; p < planes; ++p)
            equal &= tile.bytes[row * planes + p] == ground[p];
        same = equal ? same + 1 : 0;
        if (same >= 3) raise_error(in, err::illegal_function_call);
    }
}

uint8_t colour_argument(Interp& in) {
    int16_t n = cint(in.acc);
    if (n < 0 || n > 255) raise_error(in, err::illegal_function_call);
    return static_cast<uint8_t>(n);
}

// ---- Pixels -----------------------------------------------------------------------------------

uint8_t pixel(Interp& in, int x, int y) {
    in.graphics.device->locate(in, x, y);
    return in.graphics.device->read_pixel(in);
}

// The colour the fill gives pixel (x, y): the paint colour, or the tile's bits for it.
uint8_t wanted_colour(Interp& in, const Fill& f, int x, int y) {
    if (!f.tile) return f.paint;
    const uint8_t* row = &f.tile->bytes[(y % f.tile->height) * f.planes];
    if (in.graphics.device->pixel_class == PixelClass::two_bit)
        return static_cast<uint8_t>((row[0] >> (6 - 2 * (x % 4))) & 3);
    uint8_t colour = 0;
    for (int p = 0; p < f.planes; ++p)
        colour |= static_cast<uint8_t>(((row[p] >> (7 - x % 8)) & 1) << p);
    return colour;
}

// Paints one pixel; true when it changed.
bool paint_pixel(Interp& in, const Fill& f, int x, int y) {
    uint8_t want = wanted_colour(in, f, x, y);
    if (pixel(in, x, y) == in.graphics.device->colour_number(want)) return false;
    in.graphics.device->set_colour(in, want);
    in.graphics.device->locate(in, x, y);
    in.graphics.device->plot(in);
    return true;
}

bool is_border(Interp& in, const Fill& f, int x, int y) {
    return pixel(in, x, y) == f.border;
}

// The run through (x, y): out to the border or the viewport's edge on both sides, painted.
Run paint_run(Interp& in, const Fill& f, int x, int y) {
    const GraphicsState& g = in.graphics;
    Run run;
    run.left = x;
    while (run.left > g.view_left && !is_border(in, f, run.left - 1, y))
        --run.left;
    for (run.right = run.left; run.right <= g.view_right && !is_border(in, f, run.right, y);
         ++run.right)
        run.changed |= paint_pixel(in, f, run.right, y);
    --run.right;
    return run;
}

// ---- The queue --------------------------------------------------------------------------------

RunQueue open_queue(Interp& in) {
    if (static_cast<uint16_t>(in.string_bottom - in.arrays_end) < compact_below_bytes)
        collect_string_space(in);
    uint16_t free_bytes = static_cast<uint16_t>(in.string_bottom - in.arrays_end);
    if (free_bytes < min_queue_bytes) raise_error(in, err::out_of_memory);
    return {in.arrays_end, static_cast<uint16_t>(free_bytes / queue_entry_bytes), 0, 0};
}

void push_run(Interp& in, RunQueue& q, int left, int right, int row, uint16_t direction) {
    if (q.count == q.capacity) raise_error(in, err::out_of_memory);
    uint16_t slot = static_cast<uint16_t>((q.head + q.count) % q.capacity);
    Addr a = static_cast<Addr>(q.base + slot * queue_entry_bytes);
    in.mem.set_word(a, static_cast<uint16_t>(left));
    in.mem.set_word(static_cast<Addr>(a + 2), static_cast<uint16_t>(right));
    in.mem.set_word(static_cast<Addr>(a + 4), static_cast<uint16_t>(row | direction));
    ++q.count;
}

QueuedRun pop_run(Interp& in, RunQueue& q) {
    Addr a = static_cast<Addr>(q.base + q.head * queue_entry_bytes);
    q.head = static_cast<uint16_t>((q.head + 1) % q.capacity);
    --q.count;
    return {static_cast<int16_t>(in.mem.word(a)),
            static_cast<int16_t>(in.mem.word(static_cast<Addr>(a + 2))),
            in.mem.word(static_cast<Addr>(a + 4))};
}

// ---- The fill ---------------------------------------------------------------------------------

// The row next to a run, across the run's extent: every run found that changed goes on in the
// same direction, and its overhangs beyond the parent are looked at in the other direction.
void scan_row(Interp& in, const Fill& f, RunQueue& q, const QueuedRun& parent, int row,
              uint16_t direction) {
    uint16_t back = direction == go_up ? go_down : go_up;
    for (int x = parent.left; x <= parent.right; ++x) {
        if (is_border(in, f, x, row)) continue;
        Run run = paint_run(in, f, x, row);
        if (run.changed) {
            push_run(in, q, run.left, run.right, row, direction);
            if (run.left < parent.left - 1) push_run(in, q, run.left, parent.left - 2, row, back);
            if (run.right > parent.right + 1)
                push_run(in, q, parent.right + 2, run.right, row, back);
        }
        x = run.right + 1;
    }
}

void follow_runs(Interp& in, const Fill& f, RunQueue& q) {
    const GraphicsState& g = in.graphics;
    while (q.count > 0) {
        break_if_pending(in);
        QueuedRun r = pop_run(in, q);
        int row = r.row_and_direction & row_bits;
        if ((r.row_and_direction & go_up) && row > g.view_top)
            scan_row(in, f, q, r, row - 1, go_up);
        if ((r.row_and_direction & go_down) && row < g.view_bottom)
            scan_row(in, f, q, r, row + 1, go_down);
    }
}

}  // namespace

void fill_from(Interp& in, const Fill& f, GraphicsPoint start) {
    RunQueue q = open_queue(in);
    if (!inside_view(in, start) || is_border(in, f, start.x, start.y)) return;
    Run first = paint_run(in, f, start.x, start.y);
    push_run(in, q, first.left, first.right, start.y, go_up | go_down);
    follow_runs(in, f, q);
}

void paint_area(Interp& in, GraphicsPoint start, uint8_t paint, uint8_t border) {
    const GraphicsDevice& d = require_graphics(in);
    fill_from(in, {d.colour_number(paint), d.colour_number(border), nullptr, 1}, start);
}

TextPos stmt_paint(Interp& in, TextPos pos) {
    const GraphicsDevice& d = require_graphics(in);
    GraphicsPoint start = read_coordinate(in, pos);
    Tile tile;
    int planes = d.pixel_class == PixelClass::two_bit ? 1 : d.planes;
    uint8_t paint = default_colour(in), border = 0;
    bool border_given = false;
    if (argument_after_comma(in, pos)) {
        eval_expression(in, pos);
        if (in.acc.is_string())
            read_tile(in, tile, planes, d.pixel_class);
        else
            paint = colour_argument(in);
    }
    if (argument_after_comma(in, pos)) {
        eval_expression(in, pos);
        require_numeric(in);
        border = colour_argument(in);
        border_given = true;
    }
    if (argument_after_comma(in, pos)) {
        if (!tile.height) raise_error(in, err::syntax);
        check_background(in, tile, planes, pos);
    }
    expect_statement_end(in, pos);
    if (!border_given) border = paint;
    fill_from(
        in,
        {d.colour_number(paint), d.colour_number(border), tile.height ? &tile : nullptr, planes},
        start);
    return pos;
}

}  // namespace basic
