// The extension's screen and keyboard: its versions of SCREEN, COLOR and KEY (EGA modes,
// trap keys 15..25, F11 and F12) and the keyboard handlers it installs at start-up.
#include "console/screen.h"

namespace basic {

void install_screen_extension(Interp& in) {
    install_keyboard_handlers(in);
}

} // namespace basic
