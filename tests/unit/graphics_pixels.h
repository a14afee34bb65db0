// Pixels read straight from video memory, for the graphics tests.
#pragma once
#include <cstdint>

#include "core_session.h"

namespace basic {

// A pixel of the four-colour mode: even rows from B800:0000, odd rows from B800:2000, 80
// bytes a row, four pixels a byte with the leftmost in bits 7-6.
inline int cga4_pixel(Session& s, int x, int y) {
    uint32_t at = 0xB8000 + (y & 1) * 0x2000 + (y / 2) * 80 + x / 4;
    return ((*s.machine.memory)[at] >> (6 - 2 * (x % 4))) & 3;
}

// The two-colour mode: eight pixels a byte.
inline int cga2_pixel(Session& s, int x, int y) {
    uint32_t at = 0xB8000 + (y & 1) * 0x2000 + (y / 2) * 80 + x / 8;
    return ((*s.machine.memory)[at] >> (7 - x % 8)) & 1;
}

// A planar pixel: one bit in each plane at byte y * row + x / 8.
inline int ega_pixel(Session& s, int x, int y, int row_bytes) {
    int colour = 0;
    for (int p = 0; p < 4; ++p)
        if (s.machine.video.ega.plane(p)[y * row_bytes + x / 8] & (0x80 >> (x % 8)))
            colour |= 1 << p;
    return colour;
}

} // namespace basic
