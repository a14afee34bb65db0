// What the screen, keyboard and editor files share: cell access on the active page, the
// window's scrolling with its row-end table, and facts of the current mode.
#pragma once
#include <cstdint>

#include "console/screen.h"
#include "platform/video.h"

namespace basic {

// The character and attribute at a cell of the active page.
CharAttr read_cell(Interp& in, uint8_t row, uint8_t col);
void write_cell(Interp& in, uint8_t row, uint8_t col, CharAttr cell);
// Blanks columns `from`..`to` of a row with the blank attribute.
void blank_cells(Interp& in, uint8_t row, uint8_t from, uint8_t to);
inline bool is_empty_cell(uint8_t ch) { return ch == ' ' || ch == 0; }

// Puts the BIOS cursor of the active page where the interpreter's cursor is, and the
// console column with it.
void sync_cursor(Interp& in);

// Scrolls rows 1..24 up by one; the row-end table and the input start row move with them.
void scroll_window_up(Interp& in);
// Opens a blank row below `row` by moving the rows under it down (the last one is lost), or
// by scrolling the window up when `row` is the bottom row (the rows and the cursor move up).
// The new row ends its logical line.  Returns the new row's number, or 0 on row 25.
uint8_t open_row_below(Interp& in, uint8_t row);

// The first and last rows of the logical line that holds `row`.
uint8_t first_row_of_line(const Interp& in, uint8_t row);
uint8_t last_row_of_line(const Interp& in, uint8_t row);

// Facts of the current BIOS mode.
bool text_mode(const Interp& in);
bool ega_mode(uint8_t bios_mode);
uint8_t max_page(Interp& in, uint8_t bios_mode);
bool monochrome_display(Interp& in);

// Blanks the row-end table (every row ends its logical line) and homes the cursor.
void reset_window(Interp& in);

// Shows the hardware cursor with its normal or insert shape, or hides it.
void show_cursor(Interp& in, bool insert_shape);
void hide_cursor(Interp& in);

// Statement helpers: an optional byte argument before a comma or the end, and the comma
// that may follow it.
struct OptionalByte {
    bool given = false;
    uint8_t value = 0;
};
OptionalByte optional_byte(Interp& in, TextPos& pos);
// Passes a comma; false at the end of the statement.  Any other character is error 2.
bool next_argument(Interp& in, TextPos& pos);

} // namespace basic
