// CLS, COLOR and LOCATE, and the functions CSRLIN, POS and SCREEN(row, col [, z]).
#include <array>

#include "console/screen_parts.h"
#include "exec/text_reader.h"
#include "expr/eval.h"
#include "platform/machine.h"

namespace basic {
namespace {

// Parses and carries out CLS, COLOR and LOCATE, and answers CSRLIN, POS and SCREEN from the cursor
// state or a cell. COLOR and LOCATE first collect their operands through byte_arguments, which
// marks the omitted ones, so a syntax error comes before any setting changes. color_statement
// picks the operand rules from the BIOS mode. Statements return the text position after their
// operands; functions leave their result in in.acc.
constexpr uint8_t highest_foreground = 31;
constexpr uint8_t highest_colour = 15;
constexpr uint8_t highest_scan_line = 31;

[[noreturn]] void illegal(Interp& in) { raise_error(in, err::illegal_function_call); }

// Up to `N` optional byte arguments separated by commas; more are error 2.  With
// `trailing_comma_missing`, a comma that ends the statement is error 22.
template <size_t N>
std::array<OptionalByte, N> byte_arguments(Interp& in, TextPos& pos,
                                           bool trailing_comma_missing = false) {
    std::array<OptionalByte, N> arg{};
    for (size_t i = 0;; ++i) {
        // Reached when a comma follows the Nth argument, so COLOR 1,2,3, in text mode fails even
        // with nothing after the last comma.
        if (i == N) raise_error(in, err::syntax);
        arg[i] = optional_byte(in, pos);
        if (!next_argument(in, pos)) return arg;
        if (trailing_comma_missing && is_statement_end(current_char(in, pos)))
            raise_error(in, err::missing_operand);
    }
}

uint8_t given_or(const OptionalByte& a, uint8_t current) { return a.given ? a.value : current; }

// A monochrome display through an EGA shows reverse video only with a dark foreground.
uint8_t mono_background(uint8_t fg, uint8_t bg) {
    bool reverse = bg == 7 || bg == 15;
    // Foregrounds 0, 8, 16 and 24 count as dark: 0 on 7 keeps background 7, but 7 on 7 gets
    // background 0.
    bool dark = (fg & 7) == 0;
    return reverse && dark ? bg : 0;
}

void color_text(Interp& in, TextPos& pos, bool ega) {
    ScreenState& s = in.screen;
    auto arg = byte_arguments<3>(in, pos);
    uint8_t fg = given_or(arg[0], s.foreground);
    uint8_t bg = given_or(arg[1], s.background);
    uint8_t border = given_or(arg[2], s.border);
    // Checked before the first store, so a bad value leaves the old colours in force.
    if (fg > highest_foreground || bg > highest_colour || border > highest_colour) illegal(in);
    if (ega && s.bios_mode == 0x07) bg = mono_background(fg, bg);
    s.foreground = fg;
    s.background = bg;
    s.border = border;
    // Foregrounds 16 to 31 set the blink bit and the background keeps three bits: 30 on 1 gives
    // 0x80 + 0x10 + 0x0E = 0x9E.
    s.attr = static_cast<uint8_t>((fg >= 16 ? 0x80 : 0) | (bg % 8) << 4 | fg % 16);
    s.blank_attr = s.attr;
    // Bit 3 of the background has no room in the attribute and goes out as 16 on top of the
    // border: border 4 with background 9 sends 20.
    video_set_colour(in.machine, 0, static_cast<uint8_t>(border + 16 * ((bg >> 3) & 1)));
}

// SCREEN 1: the background colour register (8..15 with the intensity bit 16), the palette,
// and two more values for the same service.
void color_medium(Interp& in, TextPos& pos) {
    ScreenState& s = in.screen;
    auto arg = byte_arguments<4>(in, pos);
    if (arg[0].given) {
        s.background = arg[0].value;
        uint8_t bg = arg[0].value;
        video_set_colour(in.machine, 0, static_cast<uint8_t>(bg >= 8 ? bg + 16 : bg));
    }
    if (arg[1].given) {
        s.cga_palette = arg[1].value;
        video_set_colour(in.machine, 1, arg[1].value);
    }
    for (uint8_t sub = 2; sub <= 3; ++sub)
        if (arg[sub].given) video_set_colour(in.machine, sub, arg[sub].value);
    // Set even when no argument is given; later clears and scrolls then fill with colour 0.
    s.blank_attr = 0;
}

// EGA modes: the foreground is an attribute of the mode, the background a display colour
// written into palette entry 0.
void color_ega(Interp& in, TextPos& pos) {
    ScreenState& s = in.screen;
    auto arg = byte_arguments<2>(in, pos);
    uint8_t highest_attr = s.bios_mode == 0x0F ? 3 : 15;
    bool full_colour = s.bios_mode == 0x10;
    if (arg[0].given && (arg[0].value < 1 || arg[0].value > highest_attr)) illegal(in);
    if (arg[1].given && arg[1].value >= (full_colour ? 64 : 16)) illegal(in);
    if (arg[0].given) {
        s.foreground = arg[0].value;
        s.attr = arg[0].value;
    }
    if (arg[1].given) {
        uint8_t c = arg[1].value;
        s.background = c;
        // Moves the intensity bit from bit 3 to bit 4, so 9 becomes 17, while s.background keeps
        // the 9. Mode 0x10 takes 0 to 63 unchanged.
        if (!full_colour) c = static_cast<uint8_t>((c & 7) | (c & 8) << 1);
        video_set_palette_register(in.machine, 0, c);
    }
}

TextPos color_statement(Interp& in, TextPos pos, bool ega) {
    uint8_t mode = in.screen.bios_mode;
    if (text_mode(in)) color_text(in, pos, ega);
    else if (mode == 0x04 || mode == 0x05) color_medium(in, pos);
    else if (ega && ega_mode(mode)) color_ega(in, pos);
    else illegal(in);
    return pos;
}

uint8_t last_row(const Interp& in) { return in.screen.key_line ? window_bottom : key_line_row; }

void check_cell(Interp& in, uint8_t row, uint8_t col) {
    if (row < 1 || row > last_row(in) || col < 1 || col > in.screen.width) illegal(in);
}

} // namespace

OptionalByte optional_byte(Interp& in, TextPos& pos) {
    uint8_t c = current_char(in, pos);
    // Stays on the comma or end it finds, so that next_argument can decide whether the list goes
    // on.
    if (c == ',' || is_statement_end(c)) return {};
    return {true, eval_byte(in, pos)};
}

bool next_argument(Interp& in, TextPos& pos) {
    uint8_t c = current_char(in, pos);
    if (is_statement_end(c)) return false;
    if (c != ',') raise_error(in, err::syntax);
    next_char(in, pos);
    return true;
}

TextPos stmt_cls(Interp& in, TextPos pos) {
    if (!is_statement_end(current_char(in, pos))) raise_error(in, err::syntax);
    // A true result means the viewport was the whole job, so screen_clear and its homing of the
    // cursor are skipped; a null link or false falls through to it.
    if (!text_mode(in) && in.screen.links.clear_viewport && in.screen.links.clear_viewport(in))
        return pos;
    screen_clear(in);
    return pos;
}

TextPos stmt_color(Interp& in, TextPos pos) { return color_statement(in, pos, false); }
TextPos stmt_color_ega(Interp& in, TextPos pos) { return color_statement(in, pos, true); }

TextPos stmt_locate(Interp& in, TextPos pos) {
    ScreenState& s = in.screen;
    auto arg = byte_arguments<5>(in, pos, true);
    uint8_t row = given_or(arg[0], s.row), col = given_or(arg[1], s.col);
    check_cell(in, row, col);
    // Tested before the move, so a bad scan line leaves the cursor where it was.
    if ((arg[3].given && arg[3].value > highest_scan_line) ||
        (arg[4].given && arg[4].value > highest_scan_line))
        illegal(in);
    screen_move_cursor(in, row, col);
    if (!arg[2].given && !arg[3].given && !arg[4].given) return pos;
    if (arg[2].given) s.cursor_on = arg[2].value != 0;
    // The start line is stored modulo 16, so 20 becomes 4; the end line is stored as given.
    if (arg[3].given) s.cursor_start = arg[3].value % 16;
    if (arg[4].given) s.cursor_end = arg[4].value;
    hide_cursor(in);
    return pos;
}

void operand_csrlin(Interp& in, TextPos& pos) {
    next_char(in, pos);
    in.acc = Value::integer(in.screen.row);
}

TextPos fn_pos(Interp& in, TextPos pos) {
    expect_char(in, pos, '(');
    // The argument must be a valid expression, but its value is ignored.
    eval_expression(in, pos);
    expect_char(in, pos, ')');
    in.acc = Value::integer(in.screen.col);
    return pos;
}

void operand_screen(Interp& in, TextPos& pos) {
    next_char(in, pos);
    expect_char(in, pos, '(');
    uint8_t row = eval_byte(in, pos);
    expect_char(in, pos, ',');
    uint8_t col = eval_byte(in, pos);
    bool attribute = false;
    if (current_char(in, pos) == ',') {
        next_char(in, pos);
        // Any non-zero integer selects the attribute, -1 included.
        attribute = eval_integer(in, pos) != 0;
    }
    expect_char(in, pos, ')');
    // Comes after the closing parenthesis, so a syntax error is reported ahead of a bad cell.
    check_cell(in, row, col);
    CharAttr cell = read_cell(in, row, col);
    in.acc = Value::integer(attribute ? cell.attr : cell.ch);
}

} // namespace basic
