// The window's keyboard as PC keys.  A key is known by its USB usage code (the physical key,
// whatever the layout), which is also what SDL's scancodes number.  Keys that type a
// character wait for the window's text input, so that the layout in use (Russian among
// them) decides the character; keys with Ctrl or Alt, and keys that type nothing, become
// PC keys at once, by their place on the US keyboard.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "hosts/pc_keys.h"

namespace basic {

// USB usage codes of the keys that the mapping names.
namespace usb {
constexpr int a = 4, z = 29, digit_1 = 30, digit_0 = 39, enter = 40, escape = 41, backspace = 42,
              tab = 43, space = 44, minus = 45, slash = 56, f1 = 58, f12 = 69, scroll_lock = 71,
              pause = 72, insert = 73, home = 74, page_up = 75, del = 76, end = 77, page_down = 78,
              right = 79, left = 80, down = 81, up = 82, keypad_divide = 84, keypad_plus = 87,
              keypad_enter = 88, keypad_1 = 89, keypad_9 = 97, keypad_0 = 98, keypad_period = 99,
              non_us_backslash = 100;
}  // namespace usb

struct WindowModifiers {
    bool shift = false, ctrl = false, alt = false;
    bool num_lock = false;
};

// What a key press does: nothing (a modifier, a key the PC lacks), nothing yet (its character
// comes as text input), a PC key, or the break key.
struct WindowKeyAction {
    enum Kind : uint8_t { none, wait_for_text, key, ctrl_break } kind = none;
    KeyEvent event;
};

WindowKeyAction window_key_down(int usb_code, WindowModifiers mods);

// The PC keys of the characters the window's text input delivered (UTF-8); characters the
// character set lacks are dropped.
std::vector<KeyEvent> window_text_keys(std::string_view utf8);

// The mouse as the light pen and the window's joysticks as the game port's.

// Where the pen touches with the mouse at pixel (x, y) of a frame of `width` x `height`
// pixels that shows `columns` x `rows` text cells: the pixel itself, and the cell from 0.
struct PenTouch {
    uint16_t x = 0, y = 0;
    uint8_t row = 0, col = 0;
};
PenTouch pen_touch(int x, int y, int width, int height, int columns, int rows);

// A joystick axis from -32768..32767 to the game port's 0..200, centred at 100.
int16_t stick_position(int value);
// The game-port bit of button `button` (0, 1) of joystick `device` (0, 1).
uint8_t stick_button_bit(int device, int button);

}  // namespace basic
