// A stored line as readable bytes with token names, for finding where the tokenizer and the
// lister disagree.
#include <cstdio>

#include "numbers/numbers.h"
#include "text/charset.h"
#include "text/text.h"

namespace basic {
namespace {

// Walks a stored line item by item, gathering plain characters into a run that is written in
// quotes as soon as an item of another kind, or the end of the line, is reached. Other items
// become hex bytes, followed by a value for constants or a keyword for tokens. The text flags
// carried along the walk decide whether a byte is read literally or as a token.
std::string hex_bytes(const Interp& in, TextPos from, TextPos to, const char* sep) {
    std::string s;
    char buf[4];
    for (TextPos p = from; p != to; ++p) {
        std::snprintf(buf, sizeof buf, "%02X", in.mem[p]);
        if (p != from) s += sep;
        s += buf;
    }
    return s;
}

// Expects a lead byte that constant_value_bytes accepts, since any lead not matched earlier is
// read as a floating-point value. Words are shown signed, so 0C FF FF gives -1.
std::string constant_value_text(Interp& in, TextPos p) {
    uint8_t lead = in.mem[p];
    uint16_t word = in.mem.word(static_cast<TextPos>(p + 1));
    if (lead >= 0x11 && lead <= 0x1A) return std::to_string(lead - 0x11);
    switch (lead) {
    case 0x0B:
    case 0x0C:
    case 0x1C:
        return std::to_string(static_cast<int16_t>(word));
    case 0x0D:
        return "address " + std::to_string(word);
    case 0x0E:
        return "line " + std::to_string(word);
    case 0x0F:
        return std::to_string(in.mem[static_cast<TextPos>(p + 1)]);
    }
    Value v;
    v.type = lead == 0x1D ? ValType::Single : ValType::Double;
    // A single fills only v.b[4] to v.b[7]: i = 4 reads the byte at p + 1 and i = 7 the one at p +
    // 4.
    int first = lead == 0x1D ? 4 : 0;
    for (int i = first; i < 8; ++i)
        v.b[i] = in.mem[static_cast<TextPos>(p + 1 + i - first)];
    NumText t = format_number(in.num, v);
    return std::string(t.text, t.length) + (lead == 0x1D ? "!" : "#");
}

// One item that is not a plain character.
std::string item_text(Interp& in, TextPos p, TextPos next, bool literal) {
    uint8_t b = in.mem[p];
    if (!literal && constant_value_bytes(b) >= 0)
        return hex_bytes(in, p, next, " ") + "=" + constant_value_text(in, p);
    if (b < 0x80 || literal) return hex_bytes(in, p, next, "");
    uint8_t prefix = b >= ext_function_prefix ? b : 0;
    uint8_t token = prefix ? in.mem[static_cast<TextPos>(p + 1)] : b;
    std::string_view name = token_keyword(in, prefix, token);
    return hex_bytes(in, p, next, "") + ":" + (name.empty() ? std::string("?") : std::string(name));
}

// Characters shown inside a quoted run; the others are shown as hex bytes.
bool is_plain_char(uint8_t b) {
    // The apostrophe delimits runs in the output, so it is shown as hex 27 instead.
    return b >= 0x20 && b != '\'' && b != 0x7F;
}

}  // namespace

std::string dump_line(Interp& in, TextPos text) {
    std::string out;
    std::string run;  // plain characters waiting to be written as one quoted run
    auto flush = [&] {
        if (run.empty()) return;
        if (!out.empty()) out += ' ';
        out += "'" + to_utf8(run) + "'";
        run.clear();
    };
    uint8_t flags = 0;
    for (TextPos p = text; in.mem[p] != 0;) {
        // next_text_item updates `flags`, but this item must be judged by the state it begins in.
        uint8_t before = flags;
        TextPos next = next_text_item(in, p, flags);
        uint8_t b = in.mem[p];
        bool literal = before & (text_flag::in_quotes | text_flag::in_data | text_flag::in_rem);
        // From 0x80 up a byte is a character only in literal text; elsewhere it is a token.
        bool plain = is_plain_char(b) && (b < 0x80 || literal);
        if (plain) {
            run += static_cast<char>(b);
        } else {
            flush();
            if (!out.empty()) out += ' ';
            out += item_text(in, p, next, literal);
        }
        p = next;
    }
    flush();
    return out;
}

}  // namespace basic
