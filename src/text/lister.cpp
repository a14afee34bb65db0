// The lister's detokenizer: one stored line back into text in the input line buffer, with
// keywords spelled out, constants written so that they tokenize back to the same bytes, and
// a blank put between a keyword and a name or number that follow it directly.
#include <string_view>

#include "numbers/numbers.h"
#include "text/text.h"

namespace basic {
namespace {

// Spacing states: what the last thing written was.
constexpr uint8_t after_other = 0;  // punctuation, an operator, FN, USR, TAB(, SPC(
constexpr uint8_t after_word = 1;   // a letter, digit, "." or constant
constexpr uint8_t after_keyword = 0xFF;

constexpr uint8_t literal_flags = text_flag::in_quotes | text_flag::in_data | text_flag::in_rem;

struct Listing {
    uint16_t length = 0;
};

void emit(Interp& in, Listing& out, uint8_t ch) {
    if (out.length < list_text_limit)
        in.mem[static_cast<Addr>(layout::input_buffer + out.length++)] = ch;
}

void emit_text(Interp& in, Listing& out, std::string_view s) {
    for (char ch : s)
        emit(in, out, static_cast<uint8_t>(ch));
}

uint8_t written(const Interp& in, const Listing& out, int back) {
    return in.mem[static_cast<Addr>(layout::input_buffer + out.length - back)];
}

bool is_word_char(uint8_t c) {
    return is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '.';
}

// A plain character: a blank goes between a keyword and a word that follows it directly.
void list_char(Interp& in, Listing& out, uint8_t c) {
    if (is_word_char(c)) {
        if (in.text.list_spacing == after_keyword) emit(in, out, ' ');
        in.text.list_spacing = after_word;
    } else {
        in.text.list_spacing = after_other;
    }
    emit(in, out, c);
}

// A byte of a string, REM or DATA text.  The stored comment form colon, REM, apostrophe
// lists as the apostrophe alone.  Bytes of the upper half count as letters, so that a word
// after a Cyrillic letter does not get a blank put into it.
void list_literal(Interp& in, Listing& out, uint8_t c, uint8_t flags) {
    if (c < 0x80) return list_char(in, out, c);
    bool comment = c == tok::apostrophe && (flags & text_flag::in_rem) && out.length >= 4 &&
                   written(in, out, 4) == ':' && written(in, out, 3) == 'R' &&
                   written(in, out, 2) == 'E' && written(in, out, 1) == 'M';
    if (comment) {
        out.length = static_cast<uint16_t>(out.length - 4);
        return list_char(in, out, '\'');
    }
    in.text.list_spacing = after_word;
    emit(in, out, c);
}

// ---- Constants -------------------------------------------------------------------------

// The digits of a 16-bit value in base 8 or 16, without leading zeros.
void emit_radix(Interp& in, Listing& out, uint16_t v, unsigned bits) {
    constexpr std::string_view digits = "0123456789ABCDEF";
    int shift = 15 / bits * bits;
    while (shift > 0 && (v >> shift) == 0)
        shift -= bits;
    for (; shift >= 0; shift -= bits)
        emit(in, out, digits[(v >> shift) & ((1u << bits) - 1)]);
}

// Free-format text without its sign position, with the suffix that keeps the type when the
// text alone would read back as another type.
void emit_number(Interp& in, Listing& out, const Value& v) {
    NumText t = format_number(in.num, v);
    std::string_view s(t.text, t.length);
    if (!s.empty() && s[0] == ' ') s.remove_prefix(1);
    emit_text(in, out, s);
    bool has_exponent = s.find_first_of("DE") != std::string_view::npos;
    if (v.type == ValType::Single && !has_exponent && s.find('.') == std::string_view::npos)
        emit(in, out, '!');
    if (v.type == ValType::Double && !has_exponent) emit(in, out, '#');
}

void emit_unsigned(Interp& in, Listing& out, uint16_t n) {
    NumText t = format_line_number(n);
    emit_text(in, out, std::string_view(t.text + 1, t.length - 1));
}

void emit_integer(Interp& in, Listing& out, int16_t n) {
    if (n >= 0) return emit_unsigned(in, out, static_cast<uint16_t>(n));
    emit_number(in, out, Value::integer(n));  // only from a damaged or foreign program file
}

void list_constant(Interp& in, Listing& out, TextPos p) {
    uint8_t lead = in.mem[p];
    uint16_t word = in.mem.word(static_cast<TextPos>(p + 1));
    if (in.text.list_spacing == after_keyword) emit(in, out, ' ');
    in.text.list_spacing = after_word;
    if (lead >= 0x11 && lead <= 0x1A) return emit_integer(in, out, lead - 0x11);
    switch (lead) {
    case 0x0B:
        emit_text(in, out, "&O");
        return emit_radix(in, out, word, 3);
    case 0x0C:
        emit_text(in, out, "&H");
        return emit_radix(in, out, word, 4);
    case 0x0D:  // the address of the 0 before the line's link; its number follows the link
        return emit_unsigned(in, out, in.mem.word(static_cast<Addr>(word + 3)));
    case 0x0E:
        return emit_unsigned(in, out, word);
    case 0x0F:
        return emit_integer(in, out, in.mem[static_cast<TextPos>(p + 1)]);
    case 0x1C:
        return emit_integer(in, out, static_cast<int16_t>(word));
    }
    Value v;
    v.type = lead == 0x1D ? ValType::Single : ValType::Double;
    int first = lead == 0x1D ? 4 : 0;
    for (int i = first; i < 8; ++i)
        v.b[i] = in.mem[static_cast<TextPos>(p + 1 + i - first)];
    emit_number(in, out, v);
}

// ---- Tokens ----------------------------------------------------------------------------

// A token without a keyword (only from a damaged or foreign file): its hex bytes in brackets.
void emit_unknown_token(Interp& in, Listing& out, uint8_t prefix, uint8_t token) {
    emit(in, out, '<');
    if (prefix != 0) emit_radix(in, out, prefix, 4);
    emit_radix(in, out, token, 4);
    emit(in, out, '>');
}

void list_token(Interp& in, Listing& out, uint8_t prefix, uint8_t token) {
    if (prefix == 0 && token == tok::else_ && out.length > 0) --out.length;  // its colon
    if (uint8_t op = prefix == 0 ? operator_char(token) : 0) {
        emit(in, out, op);
        in.text.list_spacing = after_other;
        return;
    }
    if (in.text.list_spacing != after_other) emit(in, out, ' ');
    std::string_view text = token_keyword(in, prefix, token);
    if (text.empty()) {
        emit_unknown_token(in, out, prefix, token);
    } else {
        emit_text(in, out, text);
    }
    bool spaced = prefix != 0 ||
                  (token != tok::fn && token != tok::usr && token != tok::tab && token != tok::spc);
    in.text.list_spacing = spaced ? after_keyword : after_other;
}

// Lists the item at `p`, which begins in the text state `flags_before` and ends before
// `next`, and returns where the next item begins.
TextPos list_item(Interp& in, Listing& out, TextPos p, TextPos next, uint8_t flags_before) {
    uint8_t b = in.mem[p];
    if (flags_before & literal_flags) {
        list_literal(in, out, b, flags_before);
    } else if (constant_value_bytes(b) >= 0) {
        list_constant(in, out, p);
    } else if (b < 0x80) {
        list_char(in, out, b);
    } else if (b >= ext_function_prefix) {
        uint8_t t = in.mem[static_cast<TextPos>(p + 1)];
        list_token(in, out, b, b == function_prefix ? static_cast<uint8_t>(0x80 | t) : t);
    } else {
        list_token(in, out, 0, b);
        if (b == tok::while_ && in.mem[next] == tok::plus) ++next;
    }
    return next;
}

}  // namespace

std::string_view token_keyword(Interp& in, uint8_t prefix, uint8_t token) {
    TokenText found;
    HookCall call;
    call.ch = prefix != 0 ? prefix : token;
    call.value = prefix != 0 ? token : 0;
    call.data = &found;
    if (raise_hook(in, in.hooks, Hook::list_token, call) == HookResult::Complete) return found.text;
    const KeywordRow* row = find_token(core_keywords(), prefix, token);
    return row ? row->text : std::string_view{};
}

uint16_t detokenize_line(Interp& in, TextPos text) {
    Listing out;
    in.text.list_spacing = after_other;
    in.text.list_quote = 0;
    for (TextPos p = text; in.mem[p] != 0 && out.length < list_text_limit;) {
        uint8_t before = in.text.list_quote;
        TextPos next = next_text_item(in, p, in.text.list_quote);
        p = list_item(in, out, p, next, before);
    }
    in.mem[static_cast<Addr>(layout::input_buffer + out.length)] = 0;
    return out.length;
}

std::string detokenized_text(Interp& in, TextPos text) {
    uint16_t n = detokenize_line(in, text);
    return std::string(reinterpret_cast<const char*>(&in.mem[layout::input_buffer]), n);
}

std::string list_line(Interp& in, Addr line) {
    NumText number = format_line_number(in.mem.word(static_cast<Addr>(line + 2)));
    std::string s(number.text + 1, number.length - 1);
    TextPos text = static_cast<TextPos>(line + 4);
    if (in.mem[text] != 0x09) s += ' ';
    return s + detokenized_text(in, text);
}

}  // namespace basic
