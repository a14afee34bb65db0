// PSET, PRESET and LINE (with B, BF and a style pattern); LINE INPUT shares LINE's token and
// goes on to the input statement.
#include "exec/exec.h"
#include "exec/text_reader.h"
#include "expr/eval.h"
#include "expr/output.h"
#include "graphics/graphics.h"
#include "text/tokens.h"

namespace basic {
namespace {

TextPos point_statement(Interp& in, TextPos pos, uint8_t fallback_colour) {
    GraphicsPoint p = read_coordinate(in, pos);
    set_colour_argument(in, pos, fallback_colour);
    expect_statement_end(in, pos);
    plot_point(in, p);
    return pos;
}

enum class BoxOption : uint8_t { none, box, filled };

struct LineOptions {
    uint8_t colour = 0;
    BoxOption box = BoxOption::none;
    bool styled = false;
    uint16_t style = 0xFFFF;
};

// True when an argument stands at `pos` (not an empty place before a comma or the end).
bool argument_given(Interp& in, TextPos& pos) {
    uint8_t c = current_char(in, pos);
    return c != ',' && !is_statement_end(c);
}

// Reads ",B" or ",BF" after the colour place.
BoxOption read_box_option(Interp& in, TextPos& pos) {
    if (!argument_given(in, pos)) return BoxOption::none;
    if (current_char(in, pos) != 'B') raise_error(in, err::syntax);
    if (next_char(in, pos) != 'F') return BoxOption::box;
    next_char(in, pos);
    return BoxOption::filled;
}

// [, [colour] [, [B | BF] [, style]]]
LineOptions read_line_options(Interp& in, TextPos& pos) {
    LineOptions o;
    o.colour = default_colour(in);
    if (current_char(in, pos) != ',') return o;
    next_char(in, pos);
    if (argument_given(in, pos)) o.colour = eval_byte(in, pos);
    if (current_char(in, pos) != ',') return o;
    next_char(in, pos);
    o.box = read_box_option(in, pos);
    if (current_char(in, pos) != ',') return o;
    next_char(in, pos);
    o.styled = true;
    o.style = static_cast<uint16_t>(eval_integer(in, pos));
    return o;
}

void draw_line_figure(Interp& in, GraphicsPoint a, GraphicsPoint b, const LineOptions& o) {
    in.graphics.device->set_colour(in, o.colour);
    in.graphics.style = o.styled ? o.style : 0xFFFF;
    if (o.box == BoxOption::filled)
        fill_box(in, a, b);
    else if (o.box == BoxOption::box)
        draw_box(in, a, b);
    else
        draw_line(in, a, b);
    in.graphics.style = 0xFFFF;
}

}  // namespace

TextPos stmt_pset_ext(Interp& in, TextPos pos) {
    return point_statement(in, pos, default_colour(in));
}
TextPos stmt_preset_ext(Interp& in, TextPos pos) {
    return point_statement(in, pos, 0);
}

TextPos stmt_line_ext(Interp& in, TextPos pos) {
    if (current_char(in, pos) == tok::input) return stmt_line(in, pos);
    require_graphics(in);
    if (current_char(in, pos) == '@') next_char(in, pos);
    GraphicsPoint a = in.graphics.last;
    if (current_char(in, pos) != tok::minus) a = read_coordinate(in, pos);
    expect_char(in, pos, tok::minus);
    GraphicsPoint b = read_coordinate(in, pos);
    LineOptions options = read_line_options(in, pos);
    expect_statement_end(in, pos);
    draw_line_figure(in, a, b, options);
    return pos;
}

}  // namespace basic
