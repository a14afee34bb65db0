// The extension's screen and keyboard: its versions of SCREEN, COLOR and KEY (EGA modes,
// trap keys 15..25, F11 and F12) and the keyboard handlers it installs at start-up.
#include "console/screen.h"

namespace basic {

void install_screen_extension(Interp& in) {
    auto at = [&in](uint8_t token) -> StatementFn& {
        return in.overrides.statement[token - first_statement_token];
    };
    at(0xC8) = stmt_screen_ega;  // SCREEN
    at(0xBF) = stmt_color_ega;   // COLOR
    at(0xC9) = stmt_key_ext;     // KEY
    install_keyboard_handlers(in);
}

} // namespace basic
