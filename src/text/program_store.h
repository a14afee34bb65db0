// The program store: stored lines in ascending order from the program start, found, stored,
// deleted and relinked; line references turned between numbers and addresses.
#pragma once
#include <cstdint>

#include "runtime/interp.h"

namespace basic {

struct LineSearch {
    bool found = false;
    Addr line = 0;  // link field of the line n, else of the first greater line, else the end mark
    Addr next = 0;  // when found: the following line's link field
};

// Walks from the line whose link field is at `from` (the program start when 0).
LineSearch find_line(Interp& in, uint16_t n, Addr from = 0);

// Past a stored line's text (from its first text byte) to the byte after its terminating 0,
// passing over embedded constants and prefixed tokens as units: the next line's link field.
Addr next_line_address(const Interp& in, Addr text);

void relink_from(Interp& in, Addr line);
void addresses_to_numbers(Interp& in);
void numbers_to_addresses(Interp& in);

// Stores (or with an empty text deletes) line `number` from the crunch buffer; `length` is the
// stored length the tokenizer reports (5 + the text bytes).  Ends with the run-state reset.
void store_line(Interp& in, uint16_t number, uint16_t length);

struct LineRange {
    Addr start = 0;      // link field of the first line not below the start number
    uint16_t first = 0;  // the start number
    uint16_t last = 0;   // the end number
};
// Parses `[start][-[end]]` at the character in hand.
LineRange parse_line_range(Interp& in, TextPos& pos);

} // namespace basic
