// The significant-character reader and its companions.
#include "exec/text_reader.h"

#include <cstring>

namespace basic {
namespace {

// Decodes the constant whose lead byte is at `pos` into the constant register.
void decode_constant(Interp& in, TextPos pos, uint8_t lead) {
    in.const_marker = lead;
    std::memset(in.const_value, 0, sizeof in.const_value);
    TextPos p = static_cast<TextPos>(pos + 1);
    auto take = [&](int n) {
        for (int i = 0; i < n; ++i) in.const_value[i] = in.mem[static_cast<TextPos>(p + i)];
        p = static_cast<TextPos>(p + n);
    };
    if (lead >= 0x11 && lead <= 0x1A) {
        in.const_type = ValType::Integer;
        in.const_value[0] = static_cast<uint8_t>(lead - 0x11);
    } else if (lead == 0x0F) {
        in.const_type = ValType::Integer;
        take(1);
    } else if (lead == 0x1D) {
        in.const_type = ValType::Single;
        take(4);
    } else if (lead == 0x1F) {
        in.const_type = ValType::Double;
        take(8);
    } else {  // 0x0B, 0x0C, 0x0D, 0x0E, 0x1C
        in.const_type = ValType::Integer;
        take(2);
    }
    in.after_const = p;
}

} // namespace

uint8_t settle_char(Interp& in, TextPos& pos) {
    for (;;) {
        uint8_t c = in.mem[pos];
        if (c > ' ') return c;
        if (c == ' ' || c == 0x09 || c == 0x0A) {
            ++pos;
            continue;
        }
        if (c == 0x10) {  // resume mark: continue after the constant, examined afresh
            pos = in.after_const;
            continue;
        }
        if (c == 0x1E) return in.const_marker;  // repeat mark: the same constant again
        if (is_constant_lead(c)) {
            decode_constant(in, pos, c);
            pos = layout::repeat_mark;
            return c;
        }
        return c;  // 0 and the bytes without meaning
    }
}

void expect_char(Interp& in, TextPos& pos, uint8_t c) {
    if (current_char(in, pos) != c) raise_error(in, err::syntax);
    next_char(in, pos);
}

LineNumberRead read_line_number(Interp& in, TextPos& pos, bool allow_dot) {
    LineNumberRead r;
    uint8_t c = current_char(in, pos);
    if (c == 0x0E || c == 0x0D) {
        r.marker = c;
        r.value = static_cast<uint16_t>(in.const_value[0] | (in.const_value[1] << 8));
        r.digits = true;
        next_char(in, pos);
        return r;
    }
    if (allow_dot && c == '.') {
        r.value = in.dot_line;
        r.digits = true;
        next_char(in, pos);
        return r;
    }
    uint32_t v = 0;
    while (is_digit(c)) {
        uint32_t nv = v * 10 + (c - '0');
        if (v > 6552 || nv > max_line_number) {
            r.too_large = true;
            break;
        }
        v = nv;
        r.digits = true;
        c = next_char(in, pos);
    }
    r.value = static_cast<uint16_t>(v);
    return r;
}

} // namespace basic
