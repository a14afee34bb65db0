// The PC keyboard as the hosts type on it: which key makes which scan code, and what the BIOS
// stores for it with Shift, Ctrl or Alt held.  Letters follow the US layout; Cyrillic letters
// sit on the keys of the ЙЦУКЕН layout.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/keyboard.h"

namespace basic {

enum class PcKey : uint8_t {
    esc, backspace, tab, enter,
    f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
    home, up, page_up, left, right, end, down, page_down, insert, del,
};

struct Modifiers {
    bool shift = false, ctrl = false, alt = false;
};

KeyEvent pc_special_key(PcKey key, Modifiers mods);
// A typed character (Unicode).  None when the character set has no code for it.
std::optional<KeyEvent> pc_char_key(char32_t ch, Modifiers mods);
// Key names of the key scripts: "F1", "UP", "PGDN", "ENTER", ...
std::optional<PcKey> pc_key_named(std::string_view name);

} // namespace basic
