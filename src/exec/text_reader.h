// The text reader every statement and the evaluator use: the significant-character reader with
// its handling of embedded constants, expect-character, and the line-number reader.
//
// A text position points at the character in hand.  Reading a constant decodes it into the
// constant register and leaves the position on the repeat mark of the interpreter state;
// reading on meets the resume mark and continues after the constant.
#pragma once
#include <cstdint>

#include "runtime/interp.h"

namespace basic {

inline bool is_statement_end(uint8_t c) { return c == 0 || c == ':'; }
inline bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }
inline bool is_constant_lead(uint8_t c) {
    return (c >= 0x0B && c <= 0x0F) || (c >= 0x11 && c <= 0x1A) || c == 0x1C || c == 0x1D ||
           c == 0x1F;
}

// The bytes that follow a constant's lead byte in the text.
inline unsigned constant_length(uint8_t lead) {
    if (lead >= 0x11 && lead <= 0x1A) return 0;
    if (lead == 0x0F) return 1;
    if (lead == 0x1D) return 4;
    if (lead == 0x1F) return 8;
    return 2;
}

// Without reading anything into the interpreter state (for the decoders, which read the text
// ahead): the first position from `p` that is no blank, TAB or line feed, and the position
// after the character at `p` as the reader moves past it (a constant with its bytes).
inline TextPos skip_text_blanks(const Interp& in, TextPos p) {
    while (in.mem[p] == ' ' || in.mem[p] == 0x09 || in.mem[p] == 0x0A) ++p;
    return p;
}
inline TextPos after_text_char(const Interp& in, TextPos p) {
    uint8_t c = in.mem[p];
    return static_cast<TextPos>(p + 1 + (is_constant_lead(c) ? constant_length(c) : 0));
}

// The rest of the reader, for a byte at `pos` that is a blank or a control code: passes over
// blanks, TABs and line feeds, steps through the constant marks and returns the character.
uint8_t settle_char(Interp& in, TextPos& pos);

// Advances by one, passes over blanks, TABs and line feeds, and returns the character there.
// Most bytes of a program are plain characters and tokens; they cost one test.
inline uint8_t next_char(Interp& in, TextPos& pos) {
    uint8_t c = in.mem[++pos];
    if (c > ' ') [[likely]]
        return c;
    if (c == ' ') {  // one blank between words is the next most common case
        c = in.mem[++pos];
        if (c > ' ') return c;
    }
    if (c == 0) return c;  // the end of the line
    return settle_char(in, pos);
}

// The character at `pos`, with the same rules, without advancing past it.
inline uint8_t current_char(Interp& in, TextPos& pos) {
    uint8_t c = in.mem[pos];
    if (c > ' ' || c == 0) [[likely]]
        return c;
    return settle_char(in, pos);
}

// If the current character is `c`, reads on past it; otherwise error 2.
void expect_char(Interp& in, TextPos& pos, uint8_t c);

struct LineNumberRead {
    uint16_t value = 0;        // the number, or a line address for a 0x0D constant
    uint8_t marker = 0;        // 0x0E or 0x0D when the number came from a reference constant
    bool digits = false;       // anything was read
    bool too_large = false;    // a digit would have taken the value above 65529
};

// Reads a line number at the current character (a 0x0E/0x0D constant or decimal digits) and
// leaves `pos` on the first significant character after it.  With `allow_dot`, "." gives the
// dot line.
LineNumberRead read_line_number(Interp& in, TextPos& pos, bool allow_dot = false);

// The value of the constant in the constant register: 0x0D gives the number of the line it
// points at and 0x0E its number, both as singles; the others their own value and type.
Value constant_value(Interp& in);

} // namespace basic
