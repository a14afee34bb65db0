// String descriptors, temporaries and string space.
//
// A string value is a 3-byte descriptor (length, text address).  Every string an expression
// produces gets one of ten temporary descriptor slots; the accumulator then holds the slot's
// address.  Text lives in string space (allocated downward from the string space top), in the
// program text (constants used in place) or in the interpreter's buffers.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/interp.h"

namespace basic {

struct StringRef {
    uint8_t length = 0;
    Addr text = 0;
};

StringRef read_descriptor(const Interp& in, Addr descriptor);
void write_descriptor(Interp& in, Addr descriptor, StringRef s);

// Allocates `length` bytes in string space (collecting when needed; error 14 when full) and
// returns the address of the first.
Addr allocate_string(Interp& in, uint8_t length);
// Makes a new temporary string holding `bytes` and leaves it in the accumulator; error 16 when
// the ten temporaries are in use.  `bytes` must not point into string space.
void make_temporary(Interp& in, const uint8_t* bytes, uint16_t length);
inline void make_temporary(Interp& in, std::string_view text) {
    make_temporary(in, reinterpret_cast<const uint8_t*>(text.data()),
                   static_cast<uint16_t>(text.size()));
}
// Allocates `length` bytes and describes them in the scratch descriptor (text left for the
// caller to fill, then `push_temporary`).  Returns the text address.
Addr make_string(Interp& in, uint8_t length);
// Pushes a temporary describing `s` (no copy; error 16 when all ten are in use) and leaves it
// in the accumulator.
void push_temporary(Interp& in, StringRef s);
// Releases the newest temporary if `descriptor` is it, and returns the string's bytes.  When
// its text is the newest in string space, that space is given back at once.
StringRef free_temporary(Interp& in, Addr descriptor);
// The accumulator's string (error 13 for a number), its temporary released.
StringRef take_string(Interp& in);
// The same, its bytes copied out.
std::string take_string_bytes(Interp& in);
// True when `descriptor` is one of the temporary slots in use.
bool is_temporary(const Interp& in, Addr descriptor);
// Copies the string into string space as a new temporary (the accumulator holds it).
void copy_to_temporary(Interp& in, Addr descriptor);

// A string constant of the text starting at `pos`, up to the line's end or either terminator,
// pushed as a temporary in place (no copy).  Returns the position where it ended (on the
// terminator or the 0).  With `,` as a terminator (unquoted INPUT and DATA items) trailing
// blanks are not part of the string.
TextPos string_constant(Interp& in, TextPos pos, uint8_t terminator = '"',
                        uint8_t other_terminator = '"');

// The free bytes between the array area and string space (FRE).
uint16_t free_bytes(const Interp& in);

// Garbage collection of string space (every live descriptor's text is moved to the top).
void collect_string_space(Interp& in);

} // namespace basic
