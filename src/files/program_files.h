// Loading programs: the tokenized and scrambled forms put into the program text area, the
// text form read line by line through the direct-mode loop.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "runtime/interp.h"

namespace basic {

// Starts loading `bytes` (a text program file's contents, 8-bit bytes) through the direct-mode
// loop: lines may end in CR LF or LF, a first line beginning "#!" is passed over, and a 0x1A
// byte ends the text.  Text in UTF-8 is converted to the 8-bit set, any other is taken byte
// for byte.  With `run_after` the program runs once loaded.
void begin_text_load(Interp& in, std::string_view bytes, bool run_after);

// The next line of the program being loaded into `line`; false (and the load over) at its end.
// At the end, hook point 0xDB may divert (`pos`): a CHAIN is complete and the chained program
// runs from there, without a return.
bool next_loaded_line(Interp& in, std::string& line);

// The first byte of a program file in the tokenized and in the scrambled form.
constexpr uint8_t tokenized_mark = 0xFF;
constexpr uint8_t scrambled_mark = 0xFE;

// Bytes that must stay free between a loaded program and the string space.
constexpr uint16_t program_load_headroom = 86;

// Whether clearing the program keeps the user's files open (RUN with a file name, LOAD ,R).
void set_keep_files(Interp& in, bool keep);
// After SAVE: the user's files closed unless they are kept.
void close_files_unless_kept(Interp& in);

// True when a program file's bytes hold the tokenized or the scrambled form.
bool is_tokenized_program(std::string_view bytes);

// The scrambling of programs saved with ,P, and its inverse.
void scramble_program(std::span<uint8_t> bytes);
void unscramble_program(std::span<uint8_t> bytes);

// The program text of a tokenized or scrambled file into the program text area, its links
// rebuilt, then the run-state reset.  Error 7, the program cleared, when it does not fit
// below the string bottom with the headroom.
void load_tokenized_program(Interp& in, std::string_view bytes);
// The steps after `length` bytes of program text have been put at the program start:
// unscrambled when `scrambled`, relinked, the variables placed after it, the run-state reset.
void settle_loaded_program(Interp& in, uint16_t length, bool scrambled);

// LOAD and RUN of a program file's bytes (tokenized, scrambled or text): the program is
// replaced; a text program goes on at the read entry (ToReadEntry is thrown); a tokenized one
// returns the position to run from (with `run_after`), or the prompt follows.
TextPos load_program(Interp& in, std::string_view bytes, bool run_after);

} // namespace basic
