// What each editing key does to the screen.  The screen is the buffer: characters move
// between the cells of a logical line, wrapping from the last column of a row to the first
// of the next row of the same line.
#include "console/editor_parts.h"

namespace basic {
namespace {

constexpr uint8_t code_bel = 7, code_lf = 10;
constexpr uint8_t tab_width = 8;

uint8_t width(const Interp& in) { return in.screen.width; }

bool is_word_char(uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

uint8_t char_at_cursor(Interp& in) { return read_cell(in, in.screen.row, in.screen.col).ch; }

// One position left, wrapping to the last column of the row above; false at the window's
// top-left corner.
bool step_left(Interp& in) {
    ScreenState& s = in.screen;
    if (s.col > 1) {
        --s.col;
    } else if (s.row > window_top) {
        --s.row;
        s.col = width(in);
    } else {
        return false;
    }
    return true;
}

// One position right, wrapping to column 1 of the next row; false at the window's
// bottom-right corner.
bool step_right(Interp& in) {
    ScreenState& s = in.screen;
    if (s.col < width(in)) {
        ++s.col;
    } else if (s.row < window_bottom) {
        ++s.row;
        s.col = 1;
    } else {
        return false;
    }
    return true;
}

CharAttr blank_cell(const Interp& in) { return {in.screen.blank_char, in.screen.blank_attr}; }

// Removes the character at `row`, `col`: the rest of the logical line moves left by one.
void delete_at(Interp& in, uint8_t row, uint8_t col) {
    uint8_t last = last_row_of_line(in, row);
    for (uint8_t r = row; r <= last; ++r) {
        for (uint8_t c = r == row ? col : 1; c < width(in); ++c)
            write_cell(in, r, c, read_cell(in, r, static_cast<uint8_t>(c + 1)));
        CharAttr tail = r < last ? read_cell(in, static_cast<uint8_t>(r + 1), 1) : blank_cell(in);
        write_cell(in, r, width(in), tail);
    }
}

void lower_high_column(Interp& in, uint8_t row) {
    ScreenState& s = in.screen;
    if (row == s.input_row && s.input_high > 1) --s.input_high;
}

// Makes room for one character at the cursor: the rest of the logical line moves right by
// one, and a row is opened below it when its last character would be pushed out.
void open_gap_at_cursor(Interp& in) {
    ScreenState& s = in.screen;
    uint8_t last = last_row_of_line(in, s.row);
    if (!is_empty_cell(read_cell(in, last, width(in)).ch)) {
        if (uint8_t fresh = open_row_below(in, last)) s.row_end[fresh - 1] = 0;
        last = last_row_of_line(in, s.row);
    }
    for (uint8_t r = last; r >= s.row; --r) {
        uint8_t from = r == s.row ? s.col : 1;
        for (uint8_t c = width(in); c > from; --c)
            write_cell(in, r, c, read_cell(in, r, static_cast<uint8_t>(c - 1)));
        if (r > s.row) write_cell(in, r, 1, read_cell(in, static_cast<uint8_t>(r - 1), width(in)));
    }
    if (s.row == s.input_row && s.input_high < width(in)) ++s.input_high;
}

void insert_char(Interp& in, uint8_t c) {
    open_gap_at_cursor(in);
    screen_put(in, c);
}

} // namespace

EditOutcome edit_tab(Interp& in, uint8_t) {
    ScreenState& s = in.screen;
    uint8_t target = static_cast<uint8_t>(((s.col - 1) / tab_width + 1) * tab_width + 1);
    if (target > width(in)) target = width(in);
    if (target <= s.col) return EditOutcome::go_on;
    if (!s.insert_mode) {
        screen_move_cursor(in, s.row, target);
        return EditOutcome::go_on;
    }
    for (int n = target - s.col; n > 0; --n) insert_char(in, ' ');
    return EditOutcome::go_on;
}

// Insert mode: the rest of the row goes onto a new row opened below, which takes over the
// row's end flag; the cursor stays.
EditOutcome edit_line_feed(Interp& in, uint8_t) {
    ScreenState& s = in.screen;
    if (!s.insert_mode) {
        screen_put(in, code_lf);
        return EditOutcome::go_on;
    }
    uint8_t flag = s.row_end[s.row];
    uint8_t fresh = open_row_below(in, s.row);
    if (!fresh) return EditOutcome::go_on;
    s.row_end[fresh] = flag;
    s.row_end[s.row] = 0;
    for (uint8_t c = s.col; c <= width(in); ++c) {
        write_cell(in, fresh, static_cast<uint8_t>(c - s.col + 1), read_cell(in, s.row, c));
        write_cell(in, s.row, c, blank_cell(in));
    }
    sync_cursor(in);
    return EditOutcome::go_on;
}

// Backspace at column 1 reaches back into the row above only when that row continues into
// this one; at the start of a logical line there is nothing to delete.
EditOutcome edit_backspace(Interp& in, uint8_t) {
    ScreenState& s = in.screen;
    if (s.col > 1) {
        --s.col;
    } else if (s.row > window_top && s.row <= window_bottom && s.row_end[s.row - 1] == 0) {
        --s.row;
        s.col = width(in);
    } else {
        return EditOutcome::go_on;
    }
    delete_at(in, s.row, s.col);
    lower_high_column(in, s.row);
    sync_cursor(in);
    return EditOutcome::go_on;
}

EditOutcome edit_delete(Interp& in, uint8_t) {
    delete_at(in, in.screen.row, in.screen.col);
    lower_high_column(in, in.screen.row);
    sync_cursor(in);
    return EditOutcome::go_on;
}

EditOutcome edit_toggle_insert(Interp& in, uint8_t) {
    in.screen.insert_mode = !in.screen.insert_mode;
    return EditOutcome::go_on;
}

EditOutcome edit_previous_word(Interp& in, uint8_t) {
    if (step_left(in)) {
        bool moved = true;
        while (moved && !is_word_char(char_at_cursor(in))) moved = step_left(in);
        while (moved && is_word_char(char_at_cursor(in))) moved = step_left(in);
        if (moved) step_right(in);
    }
    sync_cursor(in);
    return EditOutcome::go_on;
}

EditOutcome edit_next_word(Interp& in, uint8_t) {
    bool moved = true;
    while (moved && is_word_char(char_at_cursor(in))) moved = step_right(in);
    while (moved && !is_word_char(char_at_cursor(in))) moved = step_right(in);
    sync_cursor(in);
    return EditOutcome::go_on;
}

EditOutcome edit_erase_to_end(Interp& in, uint8_t) {
    ScreenState& s = in.screen;
    uint8_t last = last_row_of_line(in, s.row);
    for (uint8_t r = s.row; r <= last; ++r) blank_cells(in, r, r == s.row ? s.col : 1, width(in));
    sync_cursor(in);
    return EditOutcome::go_on;
}

void cursor_to_line_end(Interp& in) {
    ScreenState& s = in.screen;
    s.row = last_row_of_line(in, s.row);
    uint8_t c = width(in);
    while (c >= 1 && is_empty_cell(read_cell(in, s.row, c).ch)) --c;
    s.col = c < width(in) ? static_cast<uint8_t>(c + 1) : width(in);
    sync_cursor(in);
}

EditOutcome edit_to_end(Interp& in, uint8_t) {
    cursor_to_line_end(in);
    return EditOutcome::go_on;
}

// Esc: the whole logical line, a prompt on it included.
EditOutcome edit_erase_line(Interp& in, uint8_t) {
    ScreenState& s = in.screen;
    uint8_t first = first_row_of_line(in, s.row), last = last_row_of_line(in, s.row);
    for (uint8_t r = first; r <= last; ++r) blank_cells(in, r, 1, width(in));
    screen_move_cursor(in, first, 1);
    return EditOutcome::go_on;
}

EditOutcome edit_abandon(Interp&, uint8_t) { return EditOutcome::abandoned; }
EditOutcome edit_enter(Interp&, uint8_t) { return EditOutcome::entered; }
EditOutcome edit_ignore(Interp&, uint8_t) { return EditOutcome::go_on; }

EditOutcome edit_pass_to_screen(Interp& in, uint8_t code) {
    screen_put(in, code);
    return EditOutcome::go_on;
}

// BEL only sounds, so it takes no room in insert mode.
EditOutcome edit_type(Interp& in, uint8_t code) {
    if (in.screen.insert_mode && code != code_bel) insert_char(in, code);
    else screen_put(in, code);
    return EditOutcome::go_on;
}

} // namespace basic
