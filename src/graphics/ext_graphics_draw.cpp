// DRAW: the graphics command language run by the command string engine.  Moves are scaled
// in quarter pixels and rotated in singles, keeping their sub-pixel remainders.
#include <iterator>

#include "exec/exec.h"
#include "graphics/graphics.h"
#include "sound/command_string.h"

namespace basic {
namespace {

// One-shot bits in move_flags: B and N set them, and finish_move clears both after the next move.
// With both set, that move neither draws nor changes the last point.
constexpr uint8_t no_draw_flag = 0x80, no_move_flag = 0x40;

bool is_letter(uint8_t c) {
    return c >= 'A' && c <= 'Z';
}

Value one_half() {
    return Value::single_bytes(0x00, 0x00, 0x00, 0x80);
}
Value radians_per_degree() {
    return Value::single_bytes(0x35, 0xFA, 0x0E, 0x7B);
}

// The mode's aspect ratio: 5/6 in 320 x 200, 5/12 in 640 x 200, 187/256 in 640 x 350.
Value draw_aspect(Interp& in) {
    const GraphicsDevice& d = *in.graphics.device;
    if (d.max_y == 349) return divide_numbers(in.num, Value::integer(187), Value::integer(256));
    return divide_numbers(in.num, Value::integer(5), Value::integer(d.max_x == 319 ? 6 : 12));
}

void require_given(Interp& in, CommandArg arg) {
    if (!arg.given) raise_error(in, err::illegal_function_call);
}

// When this is false, move_by adds the scaled integers directly and the kept fractions pass
// through unchanged.
bool rotating(const DrawState& s) {
    return s.cos_term.b[6] != 0 || s.sin_y_term.exponent() != 0;
}

// A rotated displacement in 1/256 pixel, rounded: its whole part, the fraction added to the
// kept remainder (a carry is one more pixel).
int16_t rotated_part(Interp& in, const Value& v, uint8_t& fraction) {
    Value scaled =
        add_numbers(in.num, multiply_numbers(in.num, v, Value::integer(256)), one_half());
    // Shift and mask split a negative value downwards, so the fraction is never negative. With 128
    // kept, -1.25 pixels is -320: whole -2, fraction 192. The sum 320 leaves 64 and carries one,
    // giving -1.
    int32_t fixed = float_to_int24(scaled);
    int whole = fixed >> 8;
    int sum = fraction + (fixed & 0xFF);
    fraction = static_cast<uint8_t>(sum);
    return static_cast<int16_t>(whole + (sum >> 8));
}

// S counts quarters, so 4 is actual size and 0 means no scaling. Division drops the remainder
// towards zero and it is not kept: 5 at S3 is 15 / 4 = 3.
int16_t scale_move(const DrawState& s, int16_t d) {
    if (s.scale == 0) return d;
    return static_cast<int16_t>(static_cast<int16_t>(d * s.scale) / 4);
}

// Draws (unless B) from the last point to `target` and moves there (unless N).
void finish_move(Interp& in, GraphicsPoint target, uint8_t fx, uint8_t fy) {
    GraphicsState& g = in.graphics;
    if (!(g.draw.move_flags & no_draw_flag)) {
        g.style = 0xFFFF;
        draw_line(in, g.last, target);
    }
    // N keeps the old fractions along with the old point, so the next move starts from exactly the
    // same sub-pixel place.
    if (!(g.draw.move_flags & no_move_flag)) {
        g.last = target;
        g.draw.fraction_x = fx;
        g.draw.fraction_y = fy;
    }
    g.draw.move_flags = 0;
}

void move_by(Interp& in, int16_t dx, int16_t dy) {
    GraphicsState& g = in.graphics;
    dx = scale_move(g.draw, dx);
    dy = scale_move(g.draw, dy);
    // Work on copies, since finish_move decides whether the new remainders are stored.
    uint8_t fx = g.draw.fraction_x, fy = g.draw.fraction_y;
    if (rotating(g.draw)) {
        // Both sums need the unrotated dx and dy, so they are captured before either is
        // overwritten. At 90 degrees with aspect 5/6, R12 becomes 10 pixels up and U12 becomes
        // 14.4 to the left.
        Value vx = Value::integer(dx), vy = Value::integer(dy);
        Value ry = add_numbers(in.num, multiply_numbers(in.num, vy, g.draw.cos_term),
                               multiply_numbers(in.num, vx, g.draw.sin_x_term));
        Value rx = add_numbers(in.num, multiply_numbers(in.num, vx, g.draw.cos_term),
                               multiply_numbers(in.num, vy, g.draw.sin_y_term));
        dy = rotated_part(in, ry, fy);
        dx = rotated_part(in, rx, fx);
    }
    finish_move(in, {static_cast<int16_t>(g.last.x + dx), static_cast<int16_t>(g.last.y + dy)}, fx,
                fy);
}

// DX and DY give the direction. A diagonal applies the full count to both axes, so E10 goes 10
// right and 10 up before scaling.
template <int DX, int DY> void command_move(Interp& in, CommandReader&, CommandArg arg) {
    move_by(in, static_cast<int16_t>(DX * arg.value), static_cast<int16_t>(DY * arg.value));
}

// M x,y: a physical point as given, or with a sign on x a displacement.
void command_move_to(Interp& in, CommandReader& r, CommandArg) {
    // The sign must be seen before the number is read. Only x decides: M 10,-5 is still a physical
    // point.
    uint8_t c = peek_command_char(in, r);
    bool relative = c == '+' || c == '-';
    int16_t x = read_command_number(in, r);
    if (take_command_char(in, r) != ',') raise_error(in, err::illegal_function_call);
    int16_t y = read_command_number(in, r);
    if (relative) return move_by(in, x, y);
    // A physical point is neither scaled nor rotated, and its remainders restart at half a pixel
    // (128 / 256). B and N still apply.
    finish_move(in, {x, y}, 0x80, 0x80);
}

void command_no_draw(Interp& in, CommandReader&, CommandArg) {
    in.graphics.draw.move_flags |= no_draw_flag;
}
void command_no_move(Interp& in, CommandReader&, CommandArg) {
    in.graphics.draw.move_flags |= no_move_flag;
}

// Stores the terms that later moves multiply by. The sine is scaled by the aspect for y and
// divided by it for x, so turned figures keep their shape; the negation makes positive angles
// counter-clockwise on rows that grow downwards.
void set_angle(Interp& in, int16_t degrees) {
    DrawState& s = in.graphics.draw;
    Value theta = multiply_numbers(in.num, Value::integer(degrees), radians_per_degree());
    Value a = draw_aspect(in), sine = num_sin(in.num, theta);
    s.cos_term = num_cos(in.num, theta);
    s.sin_x_term = multiply_numbers(in.num, num_neg(sine), a);
    s.sin_y_term = divide_numbers(in.num, sine, a);
}

// Quarter turns: A3 is 270 degrees.
void command_angle(Interp& in, CommandReader&, CommandArg arg) {
    require_given(in, arg);
    if (arg.value < 0 || arg.value > 3) raise_error(in, err::illegal_function_call);
    set_angle(in, static_cast<int16_t>(arg.value * 90));
}

// TA n: any angle from -360 to 360 degrees.
void command_turn(Interp& in, CommandReader& r, CommandArg) {
    if (take_command_char(in, r) != 'A') raise_error(in, err::illegal_function_call);
    uint8_t c = peek_command_char(in, r);
    if (c == 0 || is_letter(c)) raise_error(in, err::illegal_function_call);
    int16_t n = read_command_number(in, r);
    if (n < -360 || n > 360) raise_error(in, err::illegal_function_call);
    // Negative angles become their positive equivalent: -90 is 270.
    set_angle(in, static_cast<int16_t>(n < 0 ? n + 360 : n));
}

void command_colour(Interp& in, CommandReader&, CommandArg arg) {
    require_given(in, arg);
    if (arg.value < 0 || arg.value > 255) raise_error(in, err::illegal_function_call);
    in.graphics.device->set_colour(in, static_cast<uint8_t>(arg.value));
}

void command_scale(Interp& in, CommandReader&, CommandArg arg) {
    require_given(in, arg);
    if (arg.value < 1 || arg.value > 255) raise_error(in, err::illegal_function_call);
    // Zero cannot be stored here, because scale_move would take it as unscaled.
    in.graphics.draw.scale = static_cast<uint8_t>(arg.value);
}

// Takes the full integer so the range is tested before narrowing; 256 would otherwise become
// colour 0.
uint8_t paint_colour(Interp& in, int16_t n) {
    if (n < 0 || n > 255) raise_error(in, err::illegal_function_call);
    return static_cast<uint8_t>(n);
}

// P p,b: fills around the last point; the drawing colour stays what it was.
void command_paint(Interp& in, CommandReader& r, CommandArg) {
    uint8_t c = peek_command_char(in, r);
    if (c == 0 || is_letter(c)) raise_error(in, err::illegal_function_call);
    uint8_t paint = paint_colour(in, read_command_number(in, r));
    if (take_command_char(in, r) != ',') raise_error(in, err::illegal_function_call);
    c = peek_command_char(in, r);
    if (c == 0 || is_letter(c)) raise_error(in, err::illegal_function_call);
    uint8_t border = paint_colour(in, read_command_number(in, r));
    // The fill sets the device colour for the pixels it changes, so the drawing colour is saved
    // around it.
    uint8_t colour = in.graphics.colour;
    paint_area(in, in.graphics.last, paint, border);
    in.graphics.colour = colour;
}

// The flag tells whether the engine reads a number before the call. M, T and P have it false
// because they read their own arguments through the reader.
constexpr CommandRow draw_commands[] = {
    {'U', true, command_move<0, -1>},
    {'D', true, command_move<0, 1>},
    {'L', true, command_move<-1, 0>},
    {'R', true, command_move<1, 0>},
    {'E', true, command_move<1, -1>},
    {'F', true, command_move<1, 1>},
    {'G', true, command_move<-1, 1>},
    {'H', true, command_move<-1, -1>},
    {'M', false, command_move_to},
    {'B', false, command_no_draw},
    {'N', false, command_no_move},
    {'A', true, command_angle},
    {'T', false, command_turn},
    {'C', true, command_colour},
    {'S', true, command_scale},
    {'P', false, command_paint},
    {'X', false, command_execute_substring},
};
static_assert(std::size(draw_commands) == 17);

}  // namespace

TextPos stmt_draw(Interp& in, TextPos pos) {
    // Must come first: draw_aspect and command_colour use the device pointer without testing it.
    require_graphics(in);
    // Drops a B or N left pending by an earlier string. Angle and scale are not reset, so they
    // carry over between statements.
    in.graphics.draw.move_flags = 0;
    run_command_string(in, pos, draw_commands);
    return pos;
}

}  // namespace basic
