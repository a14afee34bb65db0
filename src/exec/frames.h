// Frames on the run-time stack: GOSUB (8 bytes), FOR (20) and WHILE (8), each beginning at
// its lowest address with a kind word whose high byte is its statement's token.
#pragma once
#include <cstdint>

#include "runtime/interp.h"

namespace basic {

constexpr uint8_t frame_gosub = 0x8D, frame_for = 0x82, frame_while = 0xB1;
constexpr uint16_t gosub_frame_size = 8, for_frame_size = 20, while_frame_size = 8;
constexpr Addr impossible_variable = 0xFFFF;  // RETURN's search: no FOR frame matches

struct FrameSearch {
    Addr frame = 0;          // the frame found, or the frame where the search stopped
    bool found = false;      // a matching FOR (or WHILE) frame
    bool found_gosub = false;  // stopped at a GOSUB frame
};

// FOR search: passes WHILE frames, matches the FOR frame of `variable` (any FOR frame when 0),
// stops at any other frame.
FrameSearch search_for_frame(Interp& in, Addr variable);
// WHILE search: passes FOR frames and other WHILE frames, matches the WHILE frame whose WEND
// position is `wend_pos`, stops at any other frame.
FrameSearch search_while_frame(Interp& in, TextPos wend_pos);

struct GosubFrame {
    Addr trap = 0;
    uint16_t line = 0;
    TextPos text = 0;
};
void push_gosub_frame(Interp& in, Addr trap, uint16_t line, TextPos text);
// Removes the GOSUB frame at `frame` and every frame above it.
GosubFrame pop_gosub_frame(Interp& in, Addr frame);

} // namespace basic
