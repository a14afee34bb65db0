// Screen, editor and keyboard state: the screen mode and pages, colours, the cursor, the
// row-end table of the line editor, the soft-key expansion in progress, the key line, the
// light pen and joystick state, and the places where later subsystems (sound, graphics,
// events, devices) attach to the screen.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "runtime/data_area.h"
#include "runtime/layout.h"

namespace basic {

struct Interp;

namespace layout {
// The soft-key table: F1..F10, then F11 and F12, each up to 15 characters and a zero byte.
constexpr uint16_t soft_keys = console_base;
constexpr uint16_t soft_key_size = 16;
constexpr uint16_t soft_key_count = 12;
// The user-defined trap keys 15..25: a keyboard-flags byte and a scan code each.
constexpr uint16_t trap_keys = soft_keys + soft_key_size * soft_key_count;
constexpr uint16_t trap_key_count = 11;
static_assert(trap_keys + 2 * trap_key_count <= console_base + 0x200);
} // namespace layout

constexpr uint8_t text_rows = 25;
constexpr uint8_t key_line_row = 25;
constexpr uint8_t window_top = 1;
constexpr uint8_t window_bottom = 24;

// What Read key is delivering from: nothing, one trailing blank after a keyword, or the
// characters of a soft key or keyword.
namespace expansion {
constexpr uint8_t none = 0;
constexpr uint8_t trailing_blank = 1;
constexpr uint8_t running = 0xFF;
} // namespace expansion

// Where subsystems that come after the screen attach.  Each is optional; null means the
// screen goes on without it.
struct ScreenLinks {
    void (*beep)(Interp&) = nullptr;          // BEL on the screen
    void (*stop_sound)(Interp&) = nullptr;    // Ctrl-Break empties the note queue
    void (*mode_changed)(Interp&) = nullptr;  // graphics state and palette after a mode change
    // CLS in a graphics mode: returns true when it cleared only an active viewport.
    bool (*clear_viewport)(Interp&) = nullptr;
    // The keyboard filter found trap key `key` (1..31) while a program runs: returns true
    // when the trap is on and was made pending, so that the key is consumed.
    bool (*key_trap)(Interp&, uint8_t key) = nullptr;
    // KEY(n) ON|OFF|STOP, with `pos` on the "(".
    TextPos (*key_trap_statement)(Interp&, TextPos) = nullptr;
    // WIDTH #n,w and WIDTH "device",w, with `pos` on the first argument.
    TextPos (*width_device)(Interp&, TextPos) = nullptr;
    // The polls found the pen pressed (`device` 0) or trigger k held (`device` 1 + k):
    // returns true when a trap took the press, so that no latch keeps it.
    bool (*device_trap)(Interp&, uint8_t device) = nullptr;
};

// The light pen and the joystick triggers as the interpreter sees them: the polling switches,
// the pen's positions and latch, the last stick sample and the trigger latches.
struct PenPosition {
    uint16_t x = 0;
    uint8_t y = 0, row = 0, col = 0;  // row and column from 0
};

struct PenStickState {
    bool pen_on = false;        // PEN ON: the pen is polled at each tick
    bool pen_switch = false;    // the switch as the last poll saw it
    bool pen_latch = false;     // pressed, and no pen trap took the press
    PenPosition activation;     // where the pen was last pressed
    PenPosition current;        // where it was last seen
    std::array<uint8_t, 4> stick{};  // A x, A y, B x, B y of the last STICK(0)
    bool strig_on = false;      // STRIG ON: the triggers are polled at each tick
    std::array<int8_t, 4> trigger_latch{};  // -1: pressed since last read
};

struct ScreenState {
    ScreenState() { row_end.fill(1); }

    // Mode and pages.
    uint8_t bios_mode = 3;
    uint8_t active_page = 0;   // written to
    uint8_t visual_page = 0;   // shown
    uint8_t width = 80;

    // Colours: the colour numbers given, the attribute characters are written with and the
    // attribute used for clearing and scrolling.
    uint8_t foreground = 7, background = 0, border = 0;
    uint8_t attr = 7, blank_attr = 7;
    uint8_t blank_char = ' ';
    uint8_t cga_palette = 0;   // SCREEN 1: the palette last selected

    // The cursor, 1-based, and its shape.
    uint8_t row = 1, col = 1;
    uint8_t cursor_start = 7, cursor_end = 7;
    bool cursor_on = false;    // LOCATE ,,1: shown while a program runs

    // One flag per row 1..25 (index 0 unused): non-zero when the row ends its logical line.
    std::array<uint8_t, text_rows + 1> row_end{};
    bool cr_clears = false;    // LIST: each CR blanks the rest of its row first

    // Line input: where it began, the highest column reached on that row, insert mode.
    uint8_t input_row = 0;     // 0 once it has scrolled off the top
    uint8_t input_col = 1;
    uint8_t input_high = 1;
    bool insert_mode = false;

    // Keyboard.
    bool key_line = true;
    uint8_t expansion_state = expansion::none;
    bool expanding_keyword = false;
    Addr expansion_pos = 0;             // next soft-key byte in the data area
    std::string_view keyword_rest;      // rest of an Alt+letter keyword
    bool printer_echo = false;          // Ctrl-PrtSc
    bool extended_prefix = false;       // the last scan code was 0xE0 or 0xE1
    bool enhanced_keyboard = false;     // the extended keyboard services are used
    bool ctrl_z = false;                // Ctrl+Z seen (ends a run with redirected output)

    PenStickState devices;

    ScreenLinks links;
};

} // namespace basic
