// The field parser that INPUT, READ and INPUT # share: one field of a reply line or of DATA
// text, checked against the variable's type.
#pragma once
#include <cstdint>

#include "expr/strings.h"
#include "runtime/interp.h"

namespace basic {

// READ fields also end at a colon; INPUT fields only at a comma or the line's end.
enum class FieldMode : uint8_t { input, read };

struct Field {
    bool ok = false;  // the field fits the type and only blanks stand before its terminator
    Addr end = 0;     // the terminator: a comma, the 0 at the end, or (READ) a colon
    Value number;     // numeric fields
    StringRef text;   // string fields: the text where it lies
};

// Parses the field that starts at `p` (leading blanks are passed over) for a variable of
// type `type`.  A number that overflowed while it was read makes the field bad.
Field parse_field(Interp& in, Addr p, ValType type, FieldMode mode);

// Puts the field's value in the accumulator, ready for assign_variable.
void field_to_accumulator(Interp& in, const Field& f, ValType type);

// Reads one reply line for INPUT, LINE INPUT and the RANDOMIZE prompt into the input buffer
// (a comma stands before it).  Ctrl-Break while typing stops at the statement, so that CONT
// runs it again; the end of the input is error 62.  Returns the line's length.
uint8_t read_input_reply(Interp& in, bool same_line);

} // namespace basic
