// Construction of the interpreter state and the area-order invariant.
#include "runtime/interp.h"

#include <cassert>

namespace basic {

// Binds the state to the machine's data area and writes the fixed marker bytes; the base is set
// first because those writes go through it.
Interp::Interp(Machine& m) : machine(m) {
    mem.base = machine.data_area();
    mem[layout::repeat_mark] = 0x1E;
    mem[layout::resume_mark] = 0x10;
    mem[layout::crunch_colon] = ':';
}

// Equal neighbours mean empty areas; only the program text and the stack must take up room.
void check_area_order([[maybe_unused]] const Interp& in) {
    assert(in.program_start < in.variables_start);
    assert(in.variables_start <= in.arrays_start);
    assert(in.arrays_start <= in.arrays_end);
    assert(in.arrays_end <= in.string_bottom);
    assert(in.string_bottom <= in.string_top);
    assert(in.string_top < in.memory_top);
}

} // namespace basic
