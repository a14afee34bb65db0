// String descriptors, temporaries and string space.
#pragma once
#include <cstdint>

#include "runtime/interp.h"

namespace basic {

struct StringRef {
    uint8_t length = 0;
    Addr text = 0;
};

StringRef read_descriptor(const Interp& in, Addr descriptor);
// Allocates `length` bytes in string space (collecting when needed; error 14 when full).
Addr allocate_string(Interp& in, uint8_t length);
// Makes a new temporary string holding `bytes` and leaves it in the accumulator; error 16 when
// the ten temporaries are in use.
void make_temporary(Interp& in, const uint8_t* bytes, uint16_t length);
// Releases the newest temporary if `descriptor` is it, and returns the string's bytes.
StringRef free_temporary(Interp& in, Addr descriptor);

} // namespace basic
