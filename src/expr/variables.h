// Variable names and the packed records of simple variables, arrays and user functions, as the
// variable, array, string and user-function routines share them.
//
// Simple record: type, first name character (bit 7 set for a user function), second character
// or 0, count n of further characters, the n characters (bit 7 set), the value.
// Array record: the same header, then a length word L (bytes that follow it), the number of
// dimensions d, d sizes (the last dimension first) and the elements.
#pragma once
#include <cstdint>
#include <cstring>

#include "expr/eval.h"
#include "expr/expr.h"
#include "runtime/interp.h"

namespace basic {

constexpr uint8_t max_extra_name_chars = 38;

inline uint8_t type_size(ValType t) { return static_cast<uint8_t>(t); }

struct VarName {
    uint8_t first = 0;   // bit 7 set for a user-function name
    uint8_t second = 0;  // 0 for a one-character name
    uint8_t extra_count = 0;
    uint8_t extra[max_extra_name_chars] = {};  // further characters, bit 7 set
    ValType type = ValType::Single;
    TextPos end = 0;  // the text position just after the name and its suffix

    uint8_t header_size() const { return static_cast<uint8_t>(4 + extra_count); }
};

// Reads the name at the character in hand (a letter, else error 2) and its type suffix, and
// leaves `pos` on the first significant character after it.  `function_name` marks the first
// character as a user function's.
VarName read_name(Interp& in, TextPos& pos, bool function_name = false);

// ---- Records ---------------------------------------------------------------------------------

inline Addr record_value(const Interp& in, Addr record) {
    return static_cast<Addr>(record + 4 + in.mem[static_cast<Addr>(record + 3)]);
}
inline Addr simple_record_end(const Interp& in, Addr record) {
    return static_cast<Addr>(record_value(in, record) + in.mem[record]);
}
inline Addr array_record_end(const Interp& in, Addr record) {
    Addr body = record_value(in, record);
    return static_cast<Addr>(body + 2 + in.mem.word(body));
}
// Where an array's elements begin.
inline Addr array_elements(const Interp& in, Addr record) {
    Addr body = record_value(in, record);
    return static_cast<Addr>(body + 3 + 2 * in.mem[static_cast<Addr>(body + 2)]);
}

bool record_matches(const Interp& in, Addr record, const VarName& name);
// Writes the header of a record for `name` at `record`.
void write_record_header(Interp& in, Addr record, const VarName& name);

// The simple record for `name`: the active parameter block first while a user function is
// being evaluated, then the simple-variable area.  0 when there is none.
Addr find_simple_record(const Interp& in, const VarName& name);
// Appends a zeroed simple record to the simple-variable area (moving the array area up, after
// the room check) and returns its address.
Addr create_simple_record(Interp& in, const VarName& name);
// The record of a name: found (the active block first) or created as a simple variable.
Addr simple_record_for(Interp& in, const VarName& name);
// The array record for `name`, or 0.
Addr find_array_record(const Interp& in, const VarName& name);

// ---- Lookup ----------------------------------------------------------------------------------

enum class Lookup : uint8_t {
    Create,  // assignment, INPUT, READ, FOR: missing variables are created
    Read,    // the evaluator: a missing simple variable is not created (value 0 = none)
    Dim,     // DIM: subscripts are bounds, the array must not exist
};

// The variable or array element named at `pos`.  In Read mode a missing simple variable gives
// `value == 0`.  A name in the program text remembers where it was found, so that running the
// same text again skips the record search.
VarRef lookup_variable(Interp& in, TextPos& pos, Lookup mode);

// The array element of the array `name` whose subscript list begins at `pos` (the opening
// bracket in hand).  `place`, when given, is where the record of the name that starts at
// text position `at` is remembered.
VarRef lookup_array_element(Interp& in, TextPos& pos, const VarName& name, Lookup mode,
                            VarPlace* place = nullptr, TextPos at = 0);

// Copies a value of type `t` between the accumulator and the data area.
void load_value(Interp& in, Addr value, ValType t);
void store_value(Interp& in, Addr value, ValType t);

// The accumulator stored into the numeric value at `value` of type `t` when it already holds
// that type (converting it would only clear the bytes the type does not use); false, with
// nothing done, otherwise.  Values lie below string space and the stack, never across the end
// of the segment, so their bytes are written straight.
inline bool store_same_type(Interp& in, Addr value, ValType t) {
    Value& v = in.acc;
    if (v.type != t) return false;
    uint8_t* p = in.mem.base + value;
    if (t == ValType::Integer) {
        v = Value::integer(v.int_value());
        p[0] = v.b[4];
        p[1] = v.b[5];
    } else if (t == ValType::Single) {
        v.b[0] = v.b[1] = v.b[2] = v.b[3] = 0;
        std::memcpy(p, v.b + 4, 4);
    } else if (t == ValType::Double) {
        std::memcpy(p, v.b, 8);
    } else {
        return false;
    }
    return true;
}

// Stores the string of the accumulator into the descriptor at `target` with the assignment
// rules (buffers copied, program text used in place, temporaries adopted, variables copied).
void assign_string(Interp& in, Addr target);

} // namespace basic
