// The processor: an 8086 in real mode running small machine-code routines (CALL, USR) on the
// machine's memory and ports.  Its state lives only as long as one call; the caller pushes a
// far return to a fixed address in the ROM, and the routine is over when it gets there.
//
// Interrupts: INT n goes through the vector table as on the real processor when the vector
// points to memory below the ROM (code a program installed); a vector into the ROM, or one
// left at 0000:0000, is served here by the platform's own services:
//   10h: 00h set mode, 02h/03h cursor, 06h/07h scroll, 08h read, 09h/0Ah write, 0Eh
//        teletype, 0Fh get mode;
//   16h: 00h/10h read a key, 01h/11h look at the next key, 02h shift flags;
//   21h: 02h character out, 09h string out, 2Ah date, 2Ch time, 30h version.
// Any other function ends the routine (CpuStop::unserved_interrupt), and so do INT 3 and
// INTO through a ROM vector.  A divide fault goes to vector 0 when the program set one,
// else it ends the routine (CpuStop::divide_error).
//
// Memory the calls use outside the data area: the stack, 1 KB just below the cassette block
// buffer at 0FE0:0000 (0FA0:0000..0FA0:03FF, linear FA00..FDFF), between the end of the
// environment block (0C00:0000, 8 KB) and that buffer.  Nothing else lives there, so a
// routine that pushes too much runs into free memory before it reaches the data area.
#pragma once
#include <cstdint>

#include "platform/machine.h"

namespace basic {

// Register numbers as the instruction encoding has them.
namespace cpu_reg {
constexpr int ax = 0, cx = 1, dx = 2, bx = 3, sp = 4, bp = 5, si = 6, di = 7;
}
namespace cpu_seg {
constexpr int es = 0, cs = 1, ss = 2, ds = 3;
}
namespace cpu_flag {
constexpr uint16_t cf = 0x0001, pf = 0x0004, af = 0x0010, zf = 0x0040, sf = 0x0080,
                   tf = 0x0100, if_ = 0x0200, df = 0x0400, of = 0x0800;
constexpr uint16_t fixed_ones = 0xF002;  // bits the 8086 always reads as 1
}

struct CpuState {
    uint16_t regs[8] = {};
    uint16_t segs[4] = {};
    uint16_t ip = 0;
    uint16_t flags = cpu_flag::fixed_ones | cpu_flag::if_;
};

enum class CpuStop : uint8_t {
    returned,            // CS:IP reached the return address
    budget,              // the instructions allowed ran; call again to go on
    waiting,             // HLT, or a key read with no key: let the machine run, then go on
    divide_error,        // DIV, IDIV or AAM failed and vector 0 has no routine of the program
    unknown_opcode,      // CS:IP stands on an instruction the 8086 does not have
    unserved_interrupt,  // INT n into the ROM for a function not served here
};

constexpr uint16_t cpu_return_segment = bios_segment, cpu_return_offset = 0xFFF0;
constexpr uint16_t cpu_stack_top = 0x0400;
constexpr uint16_t cpu_stack_segment = cassette_block_segment - cpu_stack_top / 16;  // 0FA0
static_assert(cpu_stack_segment == 0x0FA0);

// Runs from CS:IP for at most `budget` instructions (a REP string instruction counts once).
CpuStop cpu_run(Machine& machine, CpuState& cpu, uint32_t budget);

void cpu_push(Machine& machine, CpuState& cpu, uint16_t value);
// Sets SS:SP to the scratch stack (done first, before the arguments are pushed).
void cpu_use_scratch_stack(CpuState& cpu);
// Pushes the return address and enters segment:offset, as a far call would.
void cpu_far_call(Machine& machine, CpuState& cpu, uint16_t segment, uint16_t offset);

} // namespace basic
