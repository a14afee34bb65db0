// The run loop's decoded statements (see decoded_statements.cpp).
#pragma once
#include <cstdint>

#include "expr/compiled_expr.h"
#include "runtime/interp.h"

namespace basic {

// A FOR statement of a simple integer or single variable with decoded start, limit and step.
// The place of its matching NEXT is found by the forward scan the first time it runs and
// kept, as the text it depends on does not change within a places generation.
struct ForCode {
    Addr place = 0;
    ValType type = ValType::Single;
    ExprCode start, limit, step;
    bool has_step = false;
    TextPos body = 0;       // the end of the FOR statement: where the loop's body starts
    Value one;              // the step when none is given: 1 in the variable's type
    bool scanned = false;   // the fields below are known
    TextPos next_pos = 0;   // the character after the matching NEXT
    uint16_t next_line = 0; // the line holding it
    // When that NEXT names just this loop's variable (or none) and nothing follows: the
    // variable (0 for none) and the statement's end.
    bool next_simple = false;
    Addr next_variable = 0;
    TextPos next_end = 0;
};

// Runs a decoded FOR as the statement would: the frame, the first test, the jump.
TextPos run_for(Interp& in, ForCode& code);

// Runs the statement whose first character `c` is at `pos` from its decoded form, decoding
// it when it has been started before; `next` is then where the statement ends (or jumps to).
// False when the statement table must run it from its text.
bool run_decoded_statement(Interp& in, TextPos pos, uint8_t c, TextPos& next);

// The run loop's step from the end `end` of a statement (a colon or a line's end byte), after
// the work between statements: the line transition, then the next statement from its decoded
// form or from its text; `next` is where that statement ends.  False when the run loop must
// read the text there itself (the first time, the program's end, anything unusual).
bool run_following_statement(Interp& in, TextPos end, TextPos& next);

} // namespace basic
