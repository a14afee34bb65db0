// The screen routine: one character at the cursor through the video BIOS, the control codes,
// wrapping at the line width, scrolling of rows 1..24 under the key line, and the row-end
// table that makes rows into the editor's logical lines.

#include "console/screen_parts.h"
#include "files/printer.h"
#include "platform/bios_data.h"
#include "platform/machine.h"

namespace basic {
namespace {

// Turns a byte into a glyph or a cursor action on the active page. screen_put looks it up in
// control_codes, runs the handler or printable, and sync_cursor then copies the new position to
// the BIOS. Rows and columns in in.screen count from 1. When line_down scrolls, scroll_window_up
// shifts row_end with the picture, so a handler must flag the row it leaves before calling
// line_down.
constexpr uint8_t code_bel = 7, code_lf = 10, code_home = 11, code_ff = 12, code_cr = 13;
constexpr uint8_t code_right = 28, code_left = 29, code_up = 30, code_down = 31;
constexpr uint8_t message_end = 0xFF;

uint8_t bottom_col(const Interp& in) { return in.screen.width; }

// The BIOS scrolls the page that the page-start word names; point it at the active page
// for the operation, and back at the shown page afterwards.
struct ActivePageStart {
    Machine& m;
    // Read before the constructor body overwrites the word; the destructor writes it back, so the
    // object has to live in a block that ends right after the scroll.
    uint16_t saved;
    explicit ActivePageStart(Interp& in)
        : m(in.machine), saved(mem_read_word(in.machine, bda::page_start)) {
        ModeInfo info = mode_info(m, in.screen.bios_mode);
        mem_write_word(m, bda::page_start,
                       static_cast<uint16_t>(in.screen.active_page * info.page_size));
    }
    ~ActivePageStart() { mem_write_word(m, bda::page_start, saved); }
};

ScrollWindow rows_window(const Interp& in, uint8_t top, uint8_t bottom) {
    return {static_cast<uint8_t>(top - 1), 0, static_cast<uint8_t>(bottom - 1),
            static_cast<uint8_t>(in.screen.width - 1)};
}

// Moves down one row: from the window bottom (or the key line row) the window scrolls and
// the cursor stays on row 24.
void line_down(Interp& in) {
    ScreenState& s = in.screen;
    if (s.row < window_bottom) {
        ++s.row;
        return;
    }
    s.row = window_bottom;
    scroll_window_up(in);
}

void carriage_return(Interp& in) {
    ScreenState& s = in.screen;
    // Blanks from the cursor on, so it has to come before col returns to 1; otherwise the text
    // just listed would be erased.
    if (s.cr_clears) blank_cells(in, s.row, s.col, bottom_col(in));
    s.row_end[s.row] = 1;
    s.col = 1;
    line_down(in);
}

// LF, and the wrap after the last column: the row continues on the next one.
void line_feed(Interp& in) {
    ScreenState& s = in.screen;
    // On row 24 the scroll in line_down shifts this 0 to row 23 and gives the fresh row 24 a 1, so
    // the two rows stay joined.
    s.row_end[s.row] = 0;
    s.col = 1;
    line_down(in);
}

void cursor_right(Interp& in) {
    // The wrap comes as soon as the last column is filled: after column 80 of row 5 the cursor is
    // at row 6, column 1.
    if (in.screen.col >= bottom_col(in)) return line_feed(in);
    ++in.screen.col;
}

void cursor_left(Interp& in) {
    ScreenState& s = in.screen;
    if (s.col > 1) {
        --s.col;
    } else if (s.row > window_top) {
        --s.row;
        s.col = bottom_col(in);
    }
}

void cursor_up(Interp& in) {
    if (in.screen.row > window_top) --in.screen.row;
}

void cursor_down(Interp& in) {
    if (in.screen.row < window_bottom) ++in.screen.row;
}

void cursor_home(Interp& in) {
    in.screen.row = window_top;
    in.screen.col = 1;
}

void beep(Interp& in) {
    if (in.screen.links.beep) in.screen.links.beep(in);
}

void printable(Interp& in, uint8_t c) {
    ScreenState& s = in.screen;
    if (c == message_end && !text_mode(in)) return;  // graphics modes have no glyph for it
    write_cell(in, s.row, s.col, {c, s.attr});
    cursor_right(in);
}

using ControlFn = void (*)(Interp&);

struct ControlRow {
    uint8_t code;
    ControlFn fn;
};

// The control codes the screen acts on; the others are written as characters.
constexpr ControlRow control_codes[] = {
    {code_bel, beep},           {code_cr, carriage_return}, {code_ff, screen_clear},
    {code_right, cursor_right}, {code_left, cursor_left},   {code_up, cursor_up},
    {code_down, cursor_down},   {code_home, cursor_home},   {code_lf, line_feed},
};

} // namespace

CharAttr read_cell(Interp& in, uint8_t row, uint8_t col) {
    video_set_cursor(in.machine, in.screen.active_page, static_cast<uint8_t>(row - 1),
                     static_cast<uint8_t>(col - 1));
    return video_read_char(in.machine, in.screen.active_page);
}

void write_cell(Interp& in, uint8_t row, uint8_t col, CharAttr cell) {
    video_set_cursor(in.machine, in.screen.active_page, static_cast<uint8_t>(row - 1),
                     static_cast<uint8_t>(col - 1));
    video_write_char_attr(in.machine, in.screen.active_page, cell.ch, cell.attr, 1);
}

void blank_cells(Interp& in, uint8_t row, uint8_t from, uint8_t to) {
    // An empty range must stop here: from 10 to 8 would give a count of -1, which becomes 65535 as
    // uint16_t.
    if (from > to) return;
    video_set_cursor(in.machine, in.screen.active_page, static_cast<uint8_t>(row - 1),
                     static_cast<uint8_t>(from - 1));
    video_write_char_attr(in.machine, in.screen.active_page, in.screen.blank_char,
                          in.screen.blank_attr, static_cast<uint16_t>(to - from + 1));
}

void sync_cursor(Interp& in) {
    ScreenState& s = in.screen;
    video_set_cursor(in.machine, s.active_page, static_cast<uint8_t>(s.row - 1),
                     static_cast<uint8_t>(s.col - 1));
    in.console.column = static_cast<uint8_t>(s.col - 1);
}

void scroll_window_up(Interp& in) {
    ScreenState& s = in.screen;
    {
        ActivePageStart page(in);
        video_scroll_up(in.machine, 1, s.blank_attr, rows_window(in, window_top, window_bottom));
    }
    for (uint8_t r = window_top; r < window_bottom; ++r) s.row_end[r] = s.row_end[r + 1];
    s.row_end[window_bottom] = 1;
    if (s.input_row > 0 && s.input_row <= window_bottom) --s.input_row;
}

uint8_t open_row_below(Interp& in, uint8_t row) {
    ScreenState& s = in.screen;
    if (row >= key_line_row) return 0;
    if (row == window_bottom) {
        scroll_window_up(in);
        --s.row;
        return window_bottom;
    }
    uint8_t below = static_cast<uint8_t>(row + 1);
    {
        ActivePageStart page(in);
        video_scroll_down(in.machine, 1, s.blank_attr, rows_window(in, below, window_bottom));
    }
    // Runs downwards so that each flag is read before it is replaced. The flag of `row` itself
    // stays: if it is 0, the new row becomes the end of that logical line.
    for (uint8_t r = window_bottom; r > below; --r) s.row_end[r] = s.row_end[r - 1];
    s.row_end[below] = 1;
    // A start on rows `below` to 23 moves down by one; on row 24 it is pushed out and becomes 0,
    // while a cursor on row 24 stays there.
    if (s.input_row >= below) s.input_row = s.input_row < window_bottom ? s.input_row + 1 : 0;
    if (s.row >= below && s.row < window_bottom) ++s.row;
    return below;
}

// The flag that matters is that of the row above. With row_end 1, 0, 0, 1 for rows 4 to 7, row 7
// leads back to row 5, and last_row_of_line leads from 5 to 7. Both return row 25 unchanged.
uint8_t first_row_of_line(const Interp& in, uint8_t row) {
    while (row > window_top && row <= window_bottom && in.screen.row_end[row - 1] == 0) --row;
    return row;
}

uint8_t last_row_of_line(const Interp& in, uint8_t row) {
    while (row < window_bottom && in.screen.row_end[row] == 0) ++row;
    return row;
}

void reset_window(Interp& in) {
    in.screen.row_end.fill(1);
    in.screen.row = window_top;
    in.screen.col = 1;
}

void screen_put(Interp& in, uint8_t c) {
    ControlFn fn = nullptr;
    for (const ControlRow& row : control_codes)
        if (row.code == c) fn = row.fn;
    if (fn) fn(in);
    else printable(in, c);
    sync_cursor(in);
}

void screen_clear(Interp& in) {
    ScreenState& s = in.screen;
    uint8_t fill = s.blank_attr;
    bool mda = in.machine.options.video.adapter == Adapter::mda && (fill & 0x70) == 0x70;
    // Text keeps the background bits and takes foreground 7 without blink, so 0x1E clears with
    // 0x17; an MDA with 0x70 in those bits keeps its attribute whole. blank_attr itself does not
    // change.
    if (text_mode(in) && !mda) fill = static_cast<uint8_t>((fill & 0x70) | 0x07);
    {
        ActivePageStart page(in);
        // A line count of 0 makes the BIOS blank the whole window. That includes row 25, so
        // draw_key_line has to follow.
        video_scroll_up(in.machine, 0, fill, rows_window(in, window_top, key_line_row));
    }
    reset_window(in);
    in.console.width = s.width;
    draw_key_line(in);
    sync_cursor(in);
}

void screen_move_cursor(Interp& in, uint8_t row, uint8_t col) {
    in.screen.row = row;
    in.screen.col = col;
    sync_cursor(in);
}

void screen_place_edit_cursor(Interp& in) {
    ScreenState& s = in.screen;
    if (s.col != 1) {
        screen_put(in, code_cr);
    } else if (s.row > window_top) {
        s.row_end[s.row - 1] = 1;  // the text filled its last row: no empty row after it
    }
    // Unless it is at the top, the cursor is now one row below the text. Text ending at row 5,
    // column 10 has moved it to row 6; if row 4 runs on into row 5, the edit cursor lands on row
    // 4, column 1.
    uint8_t last = s.row > window_top ? static_cast<uint8_t>(s.row - 1) : s.row;
    screen_move_cursor(in, first_row_of_line(in, last), 1);
}

void printer_echo_char(Interp& in, uint8_t c) {
    if (!in.screen.printer_echo) return;
    printer_put(in, 0, c);
    // The screen's carriage_return moves down by itself; the printer gets a line feed for that.
    if (c == code_cr) printer_put(in, 0, code_lf);
}

} // namespace basic
