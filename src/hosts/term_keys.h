// Decodes what a terminal sends (UTF-8 text, control bytes, xterm and Linux console escape
// sequences) into PC key events.  Ctrl-C is the Ctrl-Break key.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/keyboard.h"

namespace basic {

struct TermKey {
    KeyEvent key;
    bool ctrl_break = false;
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
