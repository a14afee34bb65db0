// The pieces of the extension's frame that its start-up wires together.
#pragma once
#include "runtime/interp.h"

namespace basic {

// Runs the 0xFE-prefixed statement at `pos` (on the 0xFE byte) from the extension table.
TextPos ext_statement(Interp& in, TextPos pos);
// Hook 0x9F for 0xFD-prefixed functions: the value in the accumulator, `call.pos` after it.
HookResult ext_function(Interp& in, HookCall& call);
// Fills the statement and function override tables from the extension's lists.
void install_overrides(Interp& in);

} // namespace basic
