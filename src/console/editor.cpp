// The full-screen line editor: the key loop of a line input, the translation of extended
// keys, and Enter, which reads the logical line at the cursor back from the screen.
#include <algorithm>
#include <iterator>

#include "console/editor_parts.h"

namespace basic {
namespace {

constexpr uint8_t code_cr = 13;
constexpr uint8_t message_end = 0xFF;  // left on its row by an error message
constexpr size_t max_line_length = 254;

struct ExtendedKey {
    uint8_t scan;
    uint8_t code;
};

// Extended keys and the editing codes they stand for; the others are ignored.
constexpr ExtendedKey extended_keys[] = {
    {0x47, 11},  // Home
    {0x48, 30},  // Up
    {0x4B, 29},  // Left
    {0x4D, 28},  // Right
    {0x50, 31},  // Down
    {0x1C, 10},  // Ctrl-Enter
    {0x74, 6},   // Ctrl-Right
    {0x73, 2},   // Ctrl-Left
    {0x76, 1},   // Ctrl-PgDn
    {0x52, 18},  // Insert
    {0x53, 127}, // Delete
    {0x4F, 14},  // End
    {0x75, 5},   // Ctrl-End
    {0x77, 12},  // Ctrl-Home
};

// Keys that leave insert mode before they act.
constexpr uint8_t insert_off_codes[] = {13, 2, 6, 5, 3, 11, 12, 28, 29, 30, 31, 14, 127, 27};

struct EditRow {
    uint8_t code;
    EditFn fn;
};

constexpr EditRow edit_keys[] = {
    {0, edit_ignore},
    {2, edit_previous_word},
    {3, edit_abandon},
    {5, edit_erase_to_end},
    {6, edit_next_word},
    {8, edit_backspace},
    {9, edit_tab},
    {10, edit_line_feed},
    {11, edit_pass_to_screen},   // home
    {12, edit_pass_to_screen},   // clear the screen
    {13, edit_enter},
    {14, edit_to_end},
    {18, edit_toggle_insert},
    {27, edit_erase_line},
    {28, edit_pass_to_screen},   // cursor right, left, up, down
    {29, edit_pass_to_screen},
    {30, edit_pass_to_screen},
    {31, edit_pass_to_screen},
    {127, edit_delete},
};

EditFn action_of(uint8_t code) {
    for (const EditRow& row : edit_keys)
        if (row.code == code) return row.fn;
    return edit_type;
}

// The next key as an editing code; 0 for an extended key the editor does not know.
uint8_t next_edit_code(Interp& in) {
    sync_cursor(in);
    show_cursor(in, in.screen.insert_mode);
    KeyCode k = read_key(in);
    hide_cursor(in);
    if (k.code != 0) return k.code;
    for (const ExtendedKey& e : extended_keys)
        if (e.scan == k.scan) return e.code;
    return 0;
}

bool row_has_marker(Interp& in, uint8_t row) {
    for (uint8_t c = 1; c <= in.screen.width; ++c)
        if (read_cell(in, row, c).ch == message_end) return true;
    return false;
}

void begin_input(Interp& in, LineForm form) {
    ScreenState& s = in.screen;
    s.input_row = s.row;
    s.input_col = s.col;
    s.input_high = form == LineForm::direct ? static_cast<uint8_t>(s.width + 1) : s.col;
    if (row_has_marker(in, s.row)) blank_cells(in, s.row, 1, s.width);
    if (s.row > window_top) s.row_end[s.row - 1] = 1;
}

// The input start follows the cursor on its row; once the cursor leaves that row the
// whole row counts.
void track_input_start(Interp& in) {
    ScreenState& s = in.screen;
    if (s.row != s.input_row) {
        s.input_high = static_cast<uint8_t>(s.width + 1);
        return;
    }
    s.input_col = std::min(s.input_col, s.col);
    s.input_high = std::max(s.input_high, s.col);
}

// Reads the logical line at the cursor back from the screen (step by step as Enter does).
std::string collect_line(Interp& in) {
    ScreenState& s = in.screen;
    uint8_t first = first_row_of_line(in, s.row), last = last_row_of_line(in, first);
    std::string text;
    for (uint8_t r = first; r <= last && text.size() < max_line_length; ++r) {
        uint8_t from = r == first && r == s.input_row ? s.input_col : 1;
        int to = s.width;
        if (r == s.input_row && s.row_end[r]) to = std::min<int>(to, s.input_high - 1);
        for (int c = from; c <= to && text.size() < max_line_length; ++c) {
            uint8_t ch = read_cell(in, r, static_cast<uint8_t>(c)).ch;
            text += static_cast<char>(ch == 0 ? ' ' : ch);
        }
    }
    size_t end = text.find_last_not_of(std::string_view(" \0", 2));
    text.resize(end == std::string::npos ? 0 : end + 1);
    return text;
}

// The cursor goes below the logical line; after INPUT; it stays after the reply instead.
void leave_line(Interp& in, bool keep_on_row) {
    if (keep_on_row) return cursor_to_line_end(in);
    screen_move_cursor(in, last_row_of_line(in, in.screen.row), 1);
    screen_put(in, code_cr);
}

} // namespace

bool screen_read_line(Interp& in, std::string& line, LineForm form) {
    line.clear();
    begin_input(in, form);
    for (;;) {
        uint8_t code = next_edit_code(in);
        track_input_start(in);
        if (std::find(std::begin(insert_off_codes), std::end(insert_off_codes), code) !=
            std::end(insert_off_codes))
            in.screen.insert_mode = false;
        EditOutcome outcome = action_of(code)(in, code);
        if (outcome == EditOutcome::entered) {
            line = collect_line(in);
            leave_line(in, in.console.same_line_input);
            return true;
        }
        if (outcome == EditOutcome::abandoned) {
            leave_line(in, false);
            return false;
        }
    }
}

} // namespace basic
