// The text screen, the keyboard with its soft keys, and the full-screen line editor: the
// screen routine that all console output ends in, the screen statements and functions, Read
// key with its expansions, the key line, and the line reader of the direct-mode loop and
// INPUT.  Positions are 1-based (row 1..25, column 1..width) everywhere here.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/interp.h"

namespace basic {

// ---- Start-up ------------------------------------------------------------------------

// Adopts the BIOS mode found on the machine, loads the default soft keys, clears the screen
// and draws the key line (when `key_line` is on).
void screen_startup(Interp& in, bool key_line = true);
void load_default_soft_keys(Interp& in);

// ---- The screen routine ------------------------------------------------------------------

// One character to the screen at the cursor: BEL, CR, LF, form feed and the cursor codes
// 28..31 and 11 act; every other code is written with the current attribute.  Keeps the
// row-end table and the console column (`in.console.column`) up to date.
void screen_put(Interp& in, uint8_t c);

// Clears the active page as CLS does in text modes, homes the cursor, resets the row-end
// table and redraws the key line.
void screen_clear(Interp& in);

// Moves the cursor (and the BIOS cursor of the active page) to `row`, `col`.
void screen_move_cursor(Interp& in, uint8_t row, uint8_t col);

// After a program line has been written for editing (EDIT, the syntax-error re-display):
// ends it as a new line does, without an empty row when its text filled the last row, and
// puts the cursor at column 1 of the line's first row.
void screen_place_edit_cursor(Interp& in);

// Output to the printer of one console character while printer echo is on (Ctrl-PrtSc),
// a CR followed by a LF.  Called for console output before the screen routine.
void printer_echo_char(Interp& in, uint8_t c);

// ---- Statements and functions ----------------------------------------------------------

// The core forms (text modes and SCREEN 1 and 2).
TextPos stmt_cls(Interp& in, TextPos pos);
TextPos stmt_screen(Interp& in, TextPos pos);
TextPos stmt_width(Interp& in, TextPos pos);
TextPos stmt_color(Interp& in, TextPos pos);
TextPos stmt_locate(Interp& in, TextPos pos);
TextPos stmt_key(Interp& in, TextPos pos);
TextPos stmt_pcopy(Interp& in, TextPos pos);  // extension statement 0xFE 0xA5

// The forms that know the EGA modes, the trap keys 15..25 and F11/F12: the extension's
// overrides of SCREEN, COLOR and KEY (installed by `install_screen_extension`).
TextPos stmt_screen_ega(Interp& in, TextPos pos);
TextPos stmt_color_ega(Interp& in, TextPos pos);
TextPos stmt_key_ext(Interp& in, TextPos pos);

// The screen's width operation (WIDTH w, and WIDTH "SCRN:",w): 40 or 80, else error 5.
void screen_set_width(Interp& in, uint8_t w);

// The light pen, the joysticks and their triggers.  PEN ON|OFF and STRIG ON|OFF as the
// core's statements, with `pos` after the keyword; the switches the trap statements also set.
TextPos stmt_pen_switch(Interp& in, TextPos pos);
TextPos stmt_strig_switch(Interp& in, TextPos pos);
void set_pen_polling(Interp& in, bool on);
void set_trigger_polling(Interp& in, bool on);
// PEN(n), STICK(n), STRIG(n), with `pos` after the function's token.
TextPos fn_pen(Interp& in, TextPos pos);
TextPos fn_stick(Interp& in, TextPos pos);
TextPos fn_strig(Interp& in, TextPos pos);
// One timer tick's poll of the pen and the triggers, while they are switched on.
void poll_pen_and_triggers(Interp& in);

// POS(x), core function 0x11: `pos` is after the token; returns the position after ")".
TextPos fn_pos(Interp& in, TextPos pos);
// Keyword operands, `pos` on the token: CSRLIN (0xDB), SCREEN( (0xC8), INKEY$ (0xDE).
void operand_csrlin(Interp& in, TextPos& pos);
void operand_screen(Interp& in, TextPos& pos);
void operand_inkey(Interp& in, TextPos& pos);

// ---- Keyboard ----------------------------------------------------------------------------

// A key as Read key returns it: a character code, or code 0 with the scan code of an
// extended key.
struct KeyCode {
    uint8_t code = 0;
    uint8_t scan = 0;
};

// True when Read key would return at once: a break is pending, an expansion is delivering,
// or the BIOS holds a key.
bool key_available(Interp& in);
// Waits for one key (testing the break flag, which gives code 3), delivering soft-key and
// Alt+letter keyword expansions one character at a time.
KeyCode read_key(Interp& in);
// The INKEY$ string of the next key, or empty when none is waiting.  Never waits.
std::string inkey(Interp& in);

// Redraws row 25 from the soft keys, or blanks it when the key line is off.
void draw_key_line(Interp& in);
void set_key_line(Interp& in, bool on);
// Soft key `index` (0 = F1 .. 11 = F12) as stored.
std::string_view soft_key(const Interp& in, uint8_t index);
void set_soft_key(Interp& in, uint8_t index, std::string_view text);

// Installs the keyboard interrupt filter (trap keys, Ctrl-PrtSc printer echo, Ctrl+Z) and
// the Ctrl-Break handler on the machine; with an enhanced keyboard the extended keyboard
// services are used from then on.
void install_keyboard_handlers(Interp& in);

// ---- The line editor ---------------------------------------------------------------------

// The direct form (the direct-mode loop: the whole row counts from the start) or the
// statement form (INPUT and LINE INPUT: only what was typed after the prompt).
enum class LineForm : uint8_t { direct, statement };

// Reads one logical line from the screen into `line` (8-bit bytes, at most 254).  Returns
// false when the user abandoned it with Ctrl-C or Ctrl-Break (`line` is then empty).  The
// callers raise hook point 0xA6 (direct mode) or 0xA7 (INPUT) before they ask for a line.
bool screen_read_line(Interp& in, std::string& line, LineForm form = LineForm::direct);

// ---- The extension ---------------------------------------------------------------------

// Fills the statement overrides of SCREEN, COLOR and KEY with their EGA and
// trap-key forms and installs the keyboard handlers.  Defined in ext_screen.cpp.
void install_screen_extension(Interp& in);

} // namespace basic
