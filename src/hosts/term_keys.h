// Decodes what a terminal sends (UTF-8 text, control bytes, xterm and Linux console escape
// sequences) into PC key events.  Ctrl-C is the Ctrl-Break key.  The mouse reports of xterm's
// extended mode (ESC [ < button ; column ; row M or m) come out as mouse events.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/keyboard.h"

namespace basic {

// Where the mouse is, in text cells from 0, and whether its left button is held.
struct TermMouse {
    int row = 0, col = 0;
    bool left_down = false;
};

struct TermKey {
    TermKey() = default;
    TermKey(KeyEvent k, bool brk) : key(k), ctrl_break(brk) {}
    KeyEvent key;
    bool ctrl_break = false;
    bool is_mouse = false;  // `mouse` holds a mouse report, `key` nothing
    TermMouse mouse;
};

class TermKeyDecoder {
public:
    // Decodes every complete key in `bytes` (after what was left over before).
    void feed(std::string_view bytes, std::vector<TermKey>& out);
    // A lone Esc or the start of a sequence is waiting for more bytes.
    bool pending() const { return !buffer_.empty(); }
    // No more bytes came: what waits is a key of its own (the Esc key, or plain bytes).
    void flush(std::vector<TermKey>& out);

private:
    std::string buffer_;
};

} // namespace basic
