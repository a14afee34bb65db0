// Program text: the tokenizer that turns a typed line into its stored form in the crunch
// buffer, walking stored text item by item, the lister that turns a stored line back into
// text, and a debugging dump of stored bytes.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/interp.h"
#include "text/tokens.h"

namespace basic {

// ---- Tokenizer --------------------------------------------------------------------------

// Most text bytes one tokenized line may hold; the crunch buffer has three zero bytes more.
constexpr uint16_t crunch_text_limit = layout::crunch_buffer_size - 3;

// Tokenizes the text at `text` (up to its terminating 0, the line number already read off)
// into the crunch buffer, followed by three zero bytes, and returns the stored length of the
// line: 5 + the text bytes written.  Error 23 when a 315th text byte would be written;
// errors of the number parser pass through.  Raises hook point 0x93 for a word that is no
// core keyword (see `crunch_no_keyword` below).
uint16_t crunch_line(Interp& in, TextPos text);

// Copies `line` (8-bit bytes, at most 255) into the input line buffer and tokenizes it
// there, as the direct-mode loop does with a typed line.
uint16_t crunch_text(Interp& in, std::string_view line);

// Hook point 0x93 (`Hook::crunch_no_keyword`): `pos` holds the position of the word's first
// letter.  A handler that finds a keyword there completes with `ch` = its prefix byte (0xFE
// or 0xFD), `value` = its token byte and `pos` = the position after its letters; the
// tokenizer writes both bytes.  Continue makes the word a name.

// ---- Walking stored text ----------------------------------------------------------------

// Number of value bytes after a constant's lead byte, or -1 when `lead` leads no constant.
constexpr int constant_value_bytes(uint8_t lead) {
    if (lead >= 0x11 && lead <= 0x1A) return 0;
    switch (lead) {
    case 0x0F:
        return 1;
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x0E:
    case 0x1C:
        return 2;
    case 0x1D:
        return 4;
    case 0x1F:
        return 8;
    default:
        return -1;
    }
}

// Where a walk stands: inside a string, REM text or DATA text every byte stands for itself
// (a byte there that looks like a constant or a prefix is a plain character).
namespace text_flag {
constexpr uint8_t in_quotes = 0x01;
constexpr uint8_t in_data = 0x02;
constexpr uint8_t in_rem = 0x04;
}  // namespace text_flag

// Steps over the item at `pos` (a character, a token with its prefix, or a constant with its
// value bytes), updates `flags` and returns the position of the next item.  Not for the 0
// that ends the text.
TextPos next_text_item(const Interp& in, TextPos pos, uint8_t& flags);

// Position of the 0 that ends the stored text starting at `text`.
TextPos line_text_end(const Interp& in, TextPos text);

// ---- Lister ----------------------------------------------------------------------------

// Most characters the lister writes for one line's text; the rest is cut off.
constexpr uint16_t list_text_limit = 255;

// Detokenizes the stored text at `text` into the input line buffer (at most 255 characters,
// then a 0) and returns the number of characters.  Uses the lister's spacing and text states
// of `in.text`.  Raises hook point 0xA3 before each token is expanded (see `TokenText`).
uint16_t detokenize_line(Interp& in, TextPos text);

// The same, as a string of 8-bit bytes.
std::string detokenized_text(Interp& in, TextPos text);

// The listed form of the stored line whose link field is at `line`: its number in decimal,
// a blank unless the text begins with a TAB, and the detokenized text.
std::string list_line(Interp& in, Addr line);

// Hook point 0xA3 (`Hook::list_token`): `ch` holds the token (or its prefix byte), `value`
// the byte after a prefix, and `data` points at a TokenText.  A handler that knows the
// keyword sets `text` and completes.
struct TokenText {
    std::string_view text;
};

// The keyword a token is written as, through the core lists and hook point 0xA3 (extension
// tokens); empty when no list knows it.
std::string_view token_keyword(Interp& in, uint8_t prefix, uint8_t token);

// ---- Debugging -------------------------------------------------------------------------

// The stored text at `text` as readable UTF-8: runs of plain characters in quotes, tokens as
// their hex bytes and keyword (91:PRINT, FF81:LEFT$), constants as their bytes and value
// (1C 00 01=256, 0E 0A 00=line 10).  For finding where tokenizer and lister disagree.
std::string dump_line(Interp& in, TextPos text);

}  // namespace basic
