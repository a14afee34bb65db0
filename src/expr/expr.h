// Expressions, variables, strings, user functions, and the output and input statements.
#pragma once
#include <cstdint>

#include "runtime/interp.h"

namespace basic {

// Compacts string space: every string a descriptor still refers to is moved to the top, the
// space of the others is freed (the room check and string allocation call it).
void collect_string_space(Interp& in);
// Releases every temporary string descriptor.
void release_temporaries(Interp& in);
// Clears the user-function call state: no function is being evaluated, no parameter block
// is active, saved or under construction.
void reset_expression_state(Interp& in);

// Makes every place remembered by the name lookups stale.  Whatever moves, adds or removes a
// variable record, rewrites program text or changes what a name means (the default types)
// calls it; the run-state reset does it through reset_expression_state.
inline void forget_variable_places(Interp& in) { ++in.expr.places_generation; }

} // namespace basic
