// Expressions, variables, strings, user functions, and the output and input statements.
#pragma once
#include <cstdint>

#include "runtime/interp.h"

namespace basic {

// String space: one collection pass set (frees the space of strings no longer referenced).
void collect_string_space(Interp& in);
// Releases every temporary string descriptor.
void release_temporaries(Interp& in);
// Clears the user-function call state and the variable lookup mode.
void reset_expression_state(Interp& in);

} // namespace basic
