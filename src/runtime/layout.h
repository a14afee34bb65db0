// Fixed places inside the interpreter-state block at the bottom of the data area.  Text
// pointers, string descriptors and the tokenizer's output point at these, so they are data-area
// offsets and not C++ objects.  Each subsystem owns one range and lays out its own fixed
// buffers inside it (see its header).
#pragma once
#include <cstdint>

namespace basic::layout {

constexpr uint16_t template_size = 142;   // copied from the initial-variables template
constexpr uint16_t cleared_size = 2647;   // cleared after the template at start-up
constexpr uint16_t state_size = template_size + cleared_size;  // end of the state block

// Run loop: the constant re-read marks, a repeat mark followed directly by a resume mark.
constexpr uint16_t repeat_mark = 0x0010;  // holds 0x1E
constexpr uint16_t resume_mark = 0x0011;  // holds 0x10

// Subsystem ranges.
constexpr uint16_t numbers_base = 0x0020;     // number text buffer (0x0020..0x007F)
constexpr uint16_t input_buffer = 0x0100;     // the line editor's buffer, 256 bytes + 0
constexpr uint16_t input_buffer_size = 0x0100;
constexpr uint16_t crunch_colon = 0x020F;     // always ':'; a direct line starts here
constexpr uint16_t crunch_buffer = 0x0210;    // 314 bytes of tokens and three zero bytes
constexpr uint16_t crunch_buffer_size = 317;
constexpr uint16_t strings_base = 0x0360;     // temporary descriptors and string scratch (..0x03FF)
constexpr uint16_t expr_base = 0x0400;        // variables, user functions (..0x04FF)
constexpr uint16_t exec_base = 0x0500;        // run loop, errors, control flow (..0x05FF)
constexpr uint16_t dummy_trap_record = 0x0500;  // always zero: the trap record of a plain GOSUB
constexpr uint16_t console_base = 0x0600;     // editor, soft keys, screen (..0x07FF)
constexpr uint16_t events_base = 0x0800;      // event trap table (..0x08FF)
constexpr uint16_t graphics_base = 0x0900;    // graphics, draw, palette (..0x09FF)
constexpr uint16_t files_base = 0x0A00;       // file names, loader state (..0x0AE4)

static_assert(files_base < state_size);

} // namespace basic::layout
