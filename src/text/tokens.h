// Token values of the stored program text and the keyword lists that the tokenizer searches
// and the lister expands.  One row per keyword serves both directions.
#pragma once
#include <cassert>
#include <cstdint>
#include <span>
#include <string_view>

#include "runtime/interp.h"

namespace basic {

// Prefix bytes of the two-byte tokens.
constexpr uint8_t function_prefix = 0xFF;       // core functions: 0xFF, 0x80 + number
constexpr uint8_t ext_statement_prefix = 0xFE;  // extension statements and keywords
constexpr uint8_t ext_function_prefix = 0xFD;   // extension functions: 0xFD, 0x80 + number

// One-byte tokens the code names.  Statements 0x81-0xCA, other keywords 0xCC-0xDE,
// operators 0xE6-0xF4.
namespace tok {
constexpr uint8_t end = 0x81, for_ = 0x82, next = 0x83, data = 0x84, input = 0x85, dim = 0x86,
                  read = 0x87, let = 0x88, goto_ = 0x89, run = 0x8A, if_ = 0x8B, restore = 0x8C,
                  gosub = 0x8D, return_ = 0x8E, rem = 0x8F, stop = 0x90, print = 0x91, clear = 0x92,
                  list = 0x93, new_ = 0x94, on = 0x95, wait = 0x96, def = 0x97, poke = 0x98,
                  cont = 0x99, out = 0x9C, lprint = 0x9D, llist = 0x9E, width = 0xA0, else_ = 0xA1,
                  tron = 0xA2, troff = 0xA3, swap = 0xA4, erase = 0xA5, edit = 0xA6, error = 0xA7,
                  resume = 0xA8, delete_ = 0xA9, auto_ = 0xAA, renum = 0xAB, defstr = 0xAC,
                  defint = 0xAD, defsng = 0xAE, defdbl = 0xAF, line = 0xB0, while_ = 0xB1,
                  wend = 0xB2, call = 0xB3, write = 0xB7, option = 0xB8, randomize = 0xB9,
                  open = 0xBA, close = 0xBB, load = 0xBC, merge = 0xBD, save = 0xBE, color = 0xBF,
                  cls = 0xC0, motor = 0xC1, bsave = 0xC2, bload = 0xC3, sound = 0xC4, beep = 0xC5,
                  pset = 0xC6, preset = 0xC7, screen = 0xC8, key = 0xC9, locate = 0xCA;
constexpr uint8_t to = 0xCC, then = 0xCD, tab = 0xCE, step = 0xCF, usr = 0xD0, fn = 0xD1,
                  spc = 0xD2, not_ = 0xD3, erl = 0xD4, err = 0xD5, string = 0xD6, using_ = 0xD7,
                  instr = 0xD8, apostrophe = 0xD9, varptr = 0xDA, csrlin = 0xDB, point = 0xDC,
                  off = 0xDD, inkey = 0xDE;
constexpr uint8_t greater = 0xE6, equal = 0xE7, less = 0xE8, plus = 0xE9, minus = 0xEA,
                  times = 0xEB, divide = 0xEC, power = 0xED, and_ = 0xEE, or_ = 0xEF, xor_ = 0xF0,
                  eqv = 0xF1, imp = 0xF2, mod = 0xF3, int_divide = 0xF4;
}  // namespace tok

// A keyword: its full spelling in upper case, its token (after `prefix` when that is not 0)
// and whether the numbers after it are line references.
struct KeywordRow {
    std::string_view text;
    uint8_t prefix;
    uint8_t token;
    bool line_numbers = false;
};

// An operator character and its token, in the tokenizer's search order.
struct OperatorChar {
    uint8_t ch;
    uint8_t token;
};

inline constexpr OperatorChar operator_chars[] = {
    {'+', tok::plus},  {'-', tok::minus},       {'*', tok::times},       {'/', tok::divide},
    {'^', tok::power}, {'\\', tok::int_divide}, {'\'', tok::apostrophe}, {'>', tok::greater},
    {'=', tok::equal}, {'<', tok::less},
};

// The token of an operator character, or 0.
constexpr uint8_t operator_token(uint8_t ch) {
    for (const OperatorChar& op : operator_chars) {
        if (op.ch == ch) return op.token;
    }
    return 0;
}

// The character of an operator token, or 0.
constexpr uint8_t operator_char(uint8_t token) {
    for (const OperatorChar& op : operator_chars) {
        if (op.token == token) return op.ch;
    }
    return 0;
}

constexpr bool is_ascii_letter(uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
constexpr uint8_t to_upper_ascii(uint8_t c) {
    return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - ('a' - 'A')) : c;
}

// Rows of a table sorted by first letter, split into one list per letter A-Z.
struct LetterLists {
    std::span<const KeywordRow> rows;
    uint16_t start[27] = {};

    constexpr explicit LetterLists(std::span<const KeywordRow> all) : rows(all) {
        size_t i = 0;
        for (int letter = 0; letter <= 26; ++letter) {
            while (i < all.size() && all[i].text[0] < 'A' + letter)
                ++i;
            start[letter] = static_cast<uint16_t>(i);
        }
    }
    // The list of an upper-case letter, in search order.
    constexpr std::span<const KeywordRow> of(uint8_t letter) const {
        assert(letter >= 'A' && letter <= 'Z');
        int k = letter - 'A';
        return rows.subspan(start[k], start[k + 1] - start[k]);
    }
};

// True when the rows are sorted by their first letter (the lists above need that).
constexpr bool sorted_by_letter(std::span<const KeywordRow> rows) {
    for (size_t i = 1; i < rows.size(); ++i) {
        if (rows[i].text[0] < rows[i - 1].text[0]) return false;
    }
    return true;
}

// The core's keyword lists.
const LetterLists& core_keywords();

// How a list search ended: the first entry that matched (if any), where the text after it
// begins, and whether the character there let the keyword stand.
struct KeywordMatch {
    const KeywordRow* row = nullptr;
    TextPos end = 0;
    bool accepted = false;
};

// Searches `list` for the word at `word` (letters compared in upper case).  The first entry
// that matches decides: it stands unless a letter, digit or "." follows it.  With
// `core_exceptions`, entries ending in "(" and FN and USR stand whatever follows.
KeywordMatch match_keyword(const Interp& in, TextPos word, std::span<const KeywordRow> list,
                           bool core_exceptions);

// The first row of `lists` with this token (table order), or null.
const KeywordRow* find_token(const LetterLists& lists, uint8_t prefix, uint8_t token);

}  // namespace basic
