// Pushing, searching and removing run-time stack frames.
#include "exec/frames.h"

#include "runtime/memory.h"

namespace basic {

// Walks the stack upward from in.sp, innermost frame first, the high byte of each kind word
// telling how far to step. Neither search moves in.sp, so the caller decides what to discard. The
// searches and the pop depend on the exact offsets the pushes leave.
FrameSearch search_for_frame(Interp& in, Addr variable) {
    FrameSearch r;
    Addr p = in.sp;
    for (;;) {
        uint8_t kind = in.mem[static_cast<Addr>(p + 1)];
        if (kind == frame_while) {
            p = static_cast<Addr>(p + while_frame_size);
        } else if (kind == frame_for) {
            // Offset 2 holds the loop variable's address; with impossible_variable the walk passes
            // the FOR frames and can reach the GOSUB below them.
            if (variable == 0 || in.mem.word(static_cast<Addr>(p + 2)) == variable) {
                r.frame = p;
                r.found = true;
                return r;
            }
            p = static_cast<Addr>(p + for_frame_size);
        } else {
            // A frame of another kind has no size known here, so the walk cannot go past it.
            r.frame = p;
            r.found_gosub = kind == frame_gosub;
            return r;
        }
    }
}

FrameSearch search_while_frame(Interp& in, TextPos wend_pos) {
    FrameSearch r;
    Addr p = in.sp;
    for (;;) {
        uint8_t kind = in.mem[static_cast<Addr>(p + 1)];
        if (kind == frame_for) {
            p = static_cast<Addr>(p + for_frame_size);
        } else if (kind == frame_while) {
            // The WEND position identifies the loop, so frames of inner loops left by a jump are
            // passed over.
            if (in.mem.word(static_cast<Addr>(p + 2)) == wend_pos) {
                r.frame = p;
                r.found = true;
                return r;
            }
            p = static_cast<Addr>(p + while_frame_size);
        } else {
            r.frame = p;
            r.found_gosub = kind == frame_gosub;
            return r;
        }
    }
}

void push_gosub_frame(Interp& in, Addr trap, uint16_t line, TextPos text) {
    push_word(in, text);
    push_word(in, line);
    push_word(in, trap);
    // Pushed last to lie lowest, which puts trap at +2, line at +4 and text at +6.
    push_word(in, static_cast<uint16_t>(frame_gosub << 8));
}

GosubFrame pop_gosub_frame(Interp& in, Addr frame) {
    GosubFrame g;
    if (frame <= 0xFFFF - gosub_frame_size) [[likely]] {  // whole below the segment's end
        const uint8_t* f = in.mem.base + frame;
        g.trap = static_cast<Addr>(f[2] | f[3] << 8);
        g.line = static_cast<uint16_t>(f[4] | f[5] << 8);
        g.text = static_cast<TextPos>(f[6] | f[7] << 8);
        in.sp = static_cast<Addr>(frame + gosub_frame_size);
        return g;
    }
    // Here addresses wrap: for a frame at 0xFFFC, text comes from 0x0002 and sp becomes 0x0004.
    g.trap = in.mem.word(static_cast<Addr>(frame + 2));
    g.line = in.mem.word(static_cast<Addr>(frame + 4));
    g.text = in.mem.word(static_cast<Addr>(frame + 6));
    in.sp = static_cast<Addr>(frame + gosub_frame_size);
    return g;
}

} // namespace basic
