// The printers LPT1-LPT3 as the core drives them: each keeps a print-head column and a line
// width.  LPT1 writes to a host text file (the printer setting) until printers are mapped to
// host devices; LPT2 and LPT3 are the extension's.
#pragma once
#include <cstdint>

#include "runtime/interp.h"

namespace basic {

// Sends one byte to printer `index` (0 = LPT1): a character from 0x20 up advances the column,
// a CR returns it to 0; when the column reaches the width (not 255) a CR is sent as well.
void printer_put(Interp& in, uint8_t index, uint8_t c);

// Writes LPT1's buffered output to its host file.
void printer_flush(Interp& in);

// LPOS(n): the column, counted from 1, of printer n (0 and 1 LPT1, 2 LPT2, 3 LPT3).
TextPos fn_lpos(Interp& in, TextPos pos);

} // namespace basic
