// The step of a NEXT whose loop's frame is on top of the stack, read straight (NEXT and the
// decoded NEXT share it).
#pragma once
#include <cstdint>

#include "exec/frames.h"
#include "numbers/float_words.h"
#include "runtime/interp.h"

namespace basic {

// One step of the loop of `variable` (0: the innermost) whose NEXT names it at `at`: true,
// with `next` where the run goes on (the loop's body, or `after` when the loop is done), when
// the loop's frame is on top and lies whole below the end of the segment; false, with nothing
// done, otherwise, and when an integer step leaves the range (the general step reports it).
[[gnu::always_inline]] inline bool next_on_top(Interp& in, TextPos at, Addr variable,
                                               TextPos after, TextPos& next) {
    Addr top = in.sp;
    if (top > 0xFFFF - for_frame_size) [[unlikely]]
        return false;
    uint8_t* f = in.mem.base + top;
    auto word_at = [](const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); };
    Addr var = word_at(f + 2);
    if (f[1] != frame_for || (variable != 0 && var != variable) || word_at(f + 4) != at)
        return false;
    uint8_t* v = in.mem.base + var;
    int cmp;
    if (f[7] == 0xFF) {
        int32_t n = static_cast<int16_t>(word_at(v)) + static_cast<int16_t>(word_at(f + 12));
        if (n < -32768 || n > 32767) return false;
        v[0] = static_cast<uint8_t>(n);
        v[1] = static_cast<uint8_t>(n >> 8);
        auto limit = static_cast<int16_t>(word_at(f + 14));
        cmp = n > limit ? 1 : n == limit ? 0 : -1;
    } else {
        auto dword_at = [](const uint8_t* p) {
            return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                   uint32_t{p[3]} << 24;
        };
        uint32_t n = fp::add_single_words(in.num, dword_at(v), dword_at(f + 8));
        v[0] = static_cast<uint8_t>(n);
        v[1] = static_cast<uint8_t>(n >> 8);
        v[2] = static_cast<uint8_t>(n >> 16);
        v[3] = static_cast<uint8_t>(n >> 24);
        cmp = fp::compare_single_words(n, dword_at(f + 12));
    }
    if (cmp != static_cast<int8_t>(f[6])) {
        in.current_line = word_at(f + 16);
        next = word_at(f + 18);
    } else {
        in.sp = static_cast<Addr>(top + for_frame_size);
        next = after;
    }
    return true;
}

} // namespace basic
