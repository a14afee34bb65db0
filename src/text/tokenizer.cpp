// The tokenizer: one pass over a typed line, writing keywords as tokens, numbers as embedded
// constants and names in upper case into the crunch buffer, and copying strings, REM text
// and DATA items as typed.
#include <cassert>

#include "numbers/numbers.h"
#include "text/text.h"

namespace basic {
namespace {

// Line-number modes: what a digit means at this point of the line.
constexpr uint8_t numbers_are_constants = 0;
constexpr uint8_t numbers_are_lines = 1;
constexpr uint8_t after_name = 0xFF;

constexpr uint8_t tab_char = 0x09;
constexpr uint8_t line_feed = 0x0A;

// The character in hand and how many text bytes have been written.
struct Crunch {
    TextPos src;
    uint16_t count = 0;
};

bool is_digit_char(uint8_t c) {
    return c >= '0' && c <= '9';
}
bool is_blank_char(uint8_t c) {
    return c == ' ' || c == tab_char || c == line_feed;
}
uint8_t at(const Interp& in, TextPos p) {
    return in.mem[p];
}

void put(Interp& in, Crunch& c, uint8_t b) {
    if (c.count >= crunch_text_limit) raise_error(in, err::line_buffer_overflow);
    in.mem[static_cast<Addr>(layout::crunch_buffer + c.count++)] = b;
}

void put_word(Interp& in, Crunch& c, uint8_t lead, uint8_t lo, uint8_t hi) {
    put(in, c, lead);
    put(in, c, lo);
    put(in, c, hi);
}

// Everything up to the end of the line, unchanged (REM text and comments).
void copy_rest(Interp& in, Crunch& c) {
    for (; at(in, c.src) != 0; ++c.src)
        put(in, c, at(in, c.src));
}

// What writing a character or a one-byte statement token does to the modes.
void note_written(Interp& in, Crunch& c, uint8_t b) {
    if (b == ':') {
        in.text.data_mode = 0;
        in.text.line_number_mode = numbers_are_constants;
    } else if (b == tok::data) {
        in.text.data_mode = 1;
        in.text.line_number_mode = numbers_are_lines;
    } else if (b == tok::rem) {
        copy_rest(in, c);
    }
}

void copy_char(Interp& in, Crunch& c, uint8_t b) {
    put(in, c, b);
    ++c.src;
    note_written(in, c, b);
}

// A string literal: through the closing quote, or to the end of the line.
void copy_string(Interp& in, Crunch& c) {
    put(in, c, '"');
    for (++c.src; at(in, c.src) != 0;) {
        uint8_t b = at(in, c.src++);
        put(in, c, b);
        if (b == '"') break;
    }
}

// ---- Words -----------------------------------------------------------------------------

bool letters_at(const Interp& in, TextPos p, char a, char b) {
    return to_upper_ascii(at(in, p)) == a &&
           to_upper_ascii(at(in, static_cast<TextPos>(p + 1))) == b;
}

// "GO", one blank, any one character, any blanks, then TO or UB: GOTO or GOSUB, whatever
// follows.  Returns the token and moves past it, or 0.
uint8_t match_go_rule(const Interp& in, Crunch& c) {
    TextPos p = c.src;
    if (!letters_at(in, p, 'G', 'O') || at(in, static_cast<TextPos>(p + 2)) != ' ') return 0;
    p = static_cast<TextPos>(p + 3);
    if (at(in, p) == 0) return 0;  // the character passed over must not be the line's end
    for (++p; at(in, p) == ' ';)
        ++p;
    uint8_t token = letters_at(in, p, 'T', 'O')   ? tok::goto_
                    : letters_at(in, p, 'U', 'B') ? tok::gosub
                                                  : 0;
    if (token != 0) c.src = static_cast<TextPos>(p + 2);
    return token;
}

void write_statement_token(Interp& in, Crunch& c, const KeywordRow& row) {
    in.text.line_number_mode = row.line_numbers ? numbers_are_lines : numbers_are_constants;
    if (row.token == tok::else_) put(in, c, ':');
    put(in, c, row.token);
    if (row.token == tok::while_) put(in, c, tok::plus);
    note_written(in, c, row.token);
}

void write_name(Interp& in, Crunch& c) {
    put(in, c, to_upper_ascii(at(in, c.src++)));
    for (uint8_t b; is_ascii_letter(b = at(in, c.src)) || is_digit_char(b) || b == '.'; ++c.src)
        put(in, c, to_upper_ascii(b));
    in.text.line_number_mode = after_name;
}

// The extension's keyword lists, through hook point 0x93.
bool write_extension_keyword(Interp& in, Crunch& c) {
    HookCall call;
    call.pos = c.src;
    if (raise_hook(in, in.hooks, Hook::crunch_no_keyword, call) != HookResult::Complete)
        return false;
    put(in, c, call.ch);
    put(in, c, static_cast<uint8_t>(call.value));
    c.src = call.pos;
    in.text.line_number_mode = numbers_are_constants;
    return true;
}

void crunch_word(Interp& in, Crunch& c) {
    if (uint8_t token = match_go_rule(in, c)) {
        put(in, c, token);
        in.text.line_number_mode = numbers_are_lines;
        return;
    }
    uint8_t letter = to_upper_ascii(at(in, c.src));
    KeywordMatch m = match_keyword(in, c.src, core_keywords().of(letter), true);
    if (!m.accepted) {
        if (!write_extension_keyword(in, c)) write_name(in, c);
        return;
    }
    c.src = m.end;
    if (m.row->prefix == function_prefix) {
        put(in, c, function_prefix);
        put(in, c, m.row->token);
        in.text.line_number_mode = numbers_are_constants;
        return;
    }
    write_statement_token(in, c, *m.row);
}

// ---- Numbers ---------------------------------------------------------------------------

// Digits as a line reference: accumulated while the value is at most 6552, so that a digit
// that would pass 65529 begins the next number.  Blanks between digits are passed over;
// blanks after the last digit stay for the main loop.
void crunch_line_reference(Interp& in, Crunch& c) {
    uint32_t value = 0;
    for (TextPos p = c.src;; ++p) {
        uint8_t b = at(in, p);
        if (is_blank_char(b)) continue;
        if (!is_digit_char(b) || value > 6552) break;
        value = value * 10 + (b - '0');
        c.src = static_cast<TextPos>(p + 1);
    }
    put_word(in, c, 0x0E, static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8));
}

// Runs the number parser at the character in hand and moves past what it took, leaving the
// blanks it passed over after the number for the main loop.
Value parse_constant(Interp& in, Crunch& c) {
    const uint8_t* start = &in.mem[c.src];
    ParseResult r = parse_number(in.num, start, ParseMode::Default);
    const uint8_t* end = r.end;
    while (end > start && is_blank_char(end[-1]))
        --end;
    assert(end > start);
    c.src = static_cast<TextPos>(c.src + (end > start ? end - start : 1));
    return r.value;
}

void write_integer(Interp& in, Crunch& c, const Value& v) {
    int16_t n = v.int_value();
    if (n >= 0 && n <= 9) {
        put(in, c, static_cast<uint8_t>(0x11 + n));
    } else if (n >= 10 && n <= 255) {
        put(in, c, 0x0F);
        put(in, c, static_cast<uint8_t>(n));
    } else {
        put_word(in, c, 0x1C, v.b[4], v.b[5]);
    }
}

void crunch_constant(Interp& in, Crunch& c) {
    Value v = parse_constant(in, c);
    if (v.type == ValType::Integer) return write_integer(in, c, v);
    if (v.type == ValType::Single) {
        put(in, c, 0x1D);
        for (int i = 4; i < 8; ++i)
            put(in, c, v.b[i]);
        return;
    }
    put(in, c, 0x1F);
    for (int i = 0; i < 8; ++i)
        put(in, c, v.b[i]);
}

void crunch_number(Interp& in, Crunch& c) {
    uint8_t b = at(in, c.src);
    if (in.text.line_number_mode == after_name ||
        (in.text.line_number_mode == numbers_are_lines && b == '.')) {
        put(in, c, b);
        ++c.src;
    } else if (in.text.line_number_mode == numbers_are_lines) {
        crunch_line_reference(in, c);
    } else {
        crunch_constant(in, c);
    }
}

// "&H" gives a hexadecimal constant, "&" with anything else an octal one; the number parser
// reads the digits.
void crunch_ampersand(Interp& in, Crunch& c) {
    TextPos p = static_cast<TextPos>(c.src + 1);
    while (at(in, p) == ' ')
        ++p;
    uint8_t lead = to_upper_ascii(at(in, p)) == 'H' ? 0x0C : 0x0B;
    Value v = parse_constant(in, c);
    put_word(in, c, lead, v.b[4], v.b[5]);
}

// ---- Everything else -------------------------------------------------------------------

void crunch_other(Interp& in, Crunch& c, uint8_t b) {
    if (in.text.line_number_mode == after_name) in.text.line_number_mode = numbers_are_constants;
    if (uint8_t token = operator_token(b)) {
        ++c.src;
        if (token != tok::apostrophe) return put(in, c, token);
        put(in, c, ':');
        put(in, c, tok::rem);
        put(in, c, tok::apostrophe);
        return copy_rest(in, c);
    }
    if (b == '&') return crunch_ampersand(in, c);
    copy_char(in, c, b >= 0x20 || b == tab_char || b == line_feed ? b : ' ');
}

void crunch_char(Interp& in, Crunch& c, uint8_t b) {
    if (b == '"') return copy_string(in, c);
    if (b == ' ' || in.text.data_mode) return copy_char(in, c, b);
    if (b >= 0x80) {  // outside strings, REM and DATA such bytes have no meaning
        ++c.src;
        return;
    }
    if (b == '?') {
        put(in, c, tok::print);
        ++c.src;
        in.text.line_number_mode = numbers_are_constants;
        return;
    }
    if (is_ascii_letter(b)) return crunch_word(in, c);
    if (is_digit_char(b) || b == '.') return crunch_number(in, c);
    crunch_other(in, c, b);
}

}  // namespace

uint16_t crunch_line(Interp& in, TextPos text) {
    Crunch c{text};
    in.text.data_mode = 0;
    in.text.line_number_mode = numbers_are_constants;
    while (uint8_t b = at(in, c.src))
        crunch_char(in, c, b);
    // The line's end and an end-of-program mark, so the buffer runs as a one-line program.
    for (int i = 0; i < 3; ++i)
        in.mem[static_cast<Addr>(layout::crunch_buffer + c.count + i)] = 0;
    return static_cast<uint16_t>(5 + c.count);
}

uint16_t crunch_text(Interp& in, std::string_view line) {
    assert(line.size() < layout::input_buffer_size);
    for (size_t i = 0; i < line.size(); ++i)
        in.mem[static_cast<Addr>(layout::input_buffer + i)] = static_cast<uint8_t>(line[i]);
    in.mem[static_cast<Addr>(layout::input_buffer + line.size())] = 0;
    return crunch_line(in, layout::input_buffer);
}

}  // namespace basic
