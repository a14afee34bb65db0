// The run loop's decoded statements (see decoded_statements.cpp).
#pragma once
#include <cstdint>

#include "runtime/interp.h"

namespace basic {

// Runs the statement whose first character `c` is at `pos` from its decoded form, decoding
// it when it has been started before; `next` is then where the statement ends (or jumps to).
// False when the statement table must run it from its text.
bool run_decoded_statement(Interp& in, TextPos pos, uint8_t c, TextPos& next);

} // namespace basic
