// The data area's memory checks and the run-state reset.
#pragma once
#include <cstdint>

#include "runtime/interp.h"

namespace basic {

// Lays out an empty data area: program start after `control_blocks_end`, string space and
// stack below `memory_top`, `stack_size` bytes of stack.  Used by start-up and by tests.
void layout_data_area(Interp& in, Addr control_blocks_end, Addr memory_top, uint16_t stack_size);

// A proposed new end of the array area (or of the program text) must not pass the string
// bottom; string space is collected once and the test repeated, then error 7.
void room_check(Interp& in, uint32_t new_end);

// The failing side of stack_check: the saved stack level goes to memory top - 2, error 7.
[[noreturn]] void stack_overflow(Interp& in);

// A request for `words` stack words: the stack pointer must stay at least string space top +
// 2*words + 218; otherwise the saved stack level is reset to memory top - 2 and error 7.
inline void stack_check(Interp& in, uint16_t words) {
    uint32_t need = static_cast<uint32_t>(in.string_top) + 2u * words + 218u;
    if (in.sp < need) [[unlikely]]
        stack_overflow(in);
}

// Push and pop words on the emulated machine stack (no check; callers use stack_check first).
inline void push_word(Interp& in, uint16_t w) {
    in.sp = static_cast<Addr>(in.sp - 2);
    in.mem.set_word(in.sp, w);
}
inline uint16_t pop_word(Interp& in) {
    uint16_t w = in.mem.word(in.sp);
    in.sp = static_cast<Addr>(in.sp + 2);
    return w;
}

// Empties the run-time stack (run-state reset step 9 and the error entry's reset).
void reset_stack(Interp& in);

// The run-state reset of RUN, CLEAR, NEW and every program edit.  Returns `pos`.
TextPos reset_run_state(Interp& in, TextPos pos);

// NEW: an empty program, then the run-state reset.
void clear_program(Interp& in);

} // namespace basic
