// Loading programs: the text form, read line by line through the direct-mode loop.
#pragma once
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

} // namespace basic
