// The significant-character reader and its companions.
#include "exec/text_reader.h"

#include <cstring>

namespace basic {
namespace {

// Decodes the constant whose lead byte is at `pos` into the constant register: the value
// bytes the type holds, zeros in the rest of the register.
void decode_constant(Interp& in, TextPos pos, uint8_t lead) {
    in.const_marker = lead;
    std::memset(in.const_value, 0, sizeof in.const_value);
    auto at = [&](int i) { return in.mem[static_cast<TextPos>(pos + 1 + i)]; };
    int length;
    in.const_type = ValType::Integer;
    if (lead >= 0x11 && lead <= 0x1A) {  // the digits 0 to 9 in one byte
        in.const_value[0] = static_cast<uint8_t>(lead - 0x11);
        length = 0;
    } else if (lead == 0x0F) {
        in.const_value[0] = at(0);
        length = 1;
    } else if (lead == 0x1D) {
        in.const_type = ValType::Single;
        for (int i = 0; i < 4; ++i) in.const_value[i] = at(i);
        length = 4;
    } else if (lead == 0x1F) {
        in.const_type = ValType::Double;
        for (int i = 0; i < 8; ++i) in.const_value[i] = at(i);
        length = 8;
    } else {  // 0x0B, 0x0C, 0x0D, 0x0E, 0x1C
        in.const_value[0] = at(0);
        in.const_value[1] = at(1);
        length = 2;
    }
    in.after_const = static_cast<TextPos>(pos + 1 + length);
}

} // namespace

// One case per control code, so the line end, the marks and the constants each cost a jump.
uint8_t settle_char(Interp& in, TextPos& pos) {
    for (;;) {
        uint8_t c = in.mem[pos];
        switch (c) {
        case ' ':
        case 0x09:
        case 0x0A:
            ++pos;
            continue;
        case 0x10:  // resume mark: continue after the constant, examined afresh
            pos = in.after_const;
            continue;
        case 0x1E:  // repeat mark: the same constant again
            return in.const_marker;
        case 0x0B: case 0x0C: case 0x0D: case 0x0E: case 0x0F:
        case 0x11: case 0x12: case 0x13: case 0x14: case 0x15:
        case 0x16: case 0x17: case 0x18: case 0x19: case 0x1A:
        case 0x1C: case 0x1D: case 0x1F:
            decode_constant(in, pos, c);
            pos = layout::repeat_mark;
            return c;
        default:  // 0, the bytes without meaning and every plain character
            return c;
        }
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
