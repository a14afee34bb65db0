// Walking stored text item by item: constants are passed over with their value bytes and
// prefixed tokens with their second byte, while inside strings, REM and DATA text every
// byte is a character of its own (it may look like a constant lead or a prefix).
#include "text/text.h"

namespace basic {

TextPos next_text_item(const Interp& in, TextPos pos, uint8_t& flags) {
    uint8_t b = in.mem[pos];
    auto after = [pos](int n) { return static_cast<TextPos>(pos + n); };
    if (flags & text_flag::in_rem) return after(1);
    if (flags & text_flag::in_quotes) {
        if (b == '"') flags &= ~text_flag::in_quotes;
        return after(1);
    }
    if (b == '"') {
        flags |= text_flag::in_quotes;
        return after(1);
    }
    if (flags & text_flag::in_data) {
        if (b == ':') flags &= ~text_flag::in_data;
        return after(1);
    }
    if (int n = constant_value_bytes(b); n >= 0) return after(1 + n);
    if (b >= ext_function_prefix) return after(2);
    if (b == tok::data) flags |= text_flag::in_data;
    if (b == tok::rem) flags |= text_flag::in_rem;
    return after(1);
}

TextPos line_text_end(const Interp& in, TextPos text) {
    uint8_t flags = 0;
    while (in.mem[text] != 0)
        text = next_text_item(in, text, flags);
    return text;
}

}  // namespace basic
