// The 8086: hand-assembled routines run on the machine's memory, checked for their results
// and for the flags the processor leaves.
#include <gtest/gtest.h>

#include <vector>

#include "platform/cpu8086.h"
#include "platform/machine.h"

namespace basic {
namespace {

using namespace cpu_flag;
using Code = std::vector<uint8_t>;

constexpr uint16_t code_segment = 0x2000, code_offset = 0x0100;

// A machine, a processor on the scratch stack with DS = ES = 0x3000, and a routine entered
// with a far call; routines end with RETF (0xCB).
MachineOptions virtual_machine() {
    MachineOptions o;
    o.virtual_clock = true;
    return o;
}

struct Routine {
    Machine m{virtual_machine()};
    CpuState cpu;

    Routine() {
        cpu.segs[cpu_seg::ds] = cpu.segs[cpu_seg::es] = 0x3000;
        cpu.flags = fixed_ones;
        cpu_use_scratch_stack(cpu);
    }
    void load(uint16_t segment, uint16_t offset, const Code& code) {
        for (size_t i = 0; i < code.size(); ++i)
            mem_write(m, linear(segment, static_cast<uint16_t>(offset + i)), code[i]);
    }
    CpuStop run(const Code& code, uint32_t budget = 10000) {
        load(code_segment, code_offset, code);
        cpu_far_call(m, cpu, code_segment, code_offset);
        return cpu_run(m, cpu, budget);
    }
    // `code` with a far return after it.
    CpuStop run_to_retf(Code code) {
        code.push_back(0xCB);
        return run(code);
    }
    uint16_t& reg(int r) { return cpu.regs[r]; }
    uint8_t data(uint16_t offset) { return mem_read(m, linear(0x3000, offset)); }
    void set_data(uint16_t offset, const Code& bytes) { load(0x3000, offset, bytes); }
};

struct FlagCase {
    const char* name;
    Code code;             // RETF is added
    uint16_t ax, bx, cx, dx;
    uint16_t want_ax, want_dx;
    uint16_t checked;      // the flags compared
    uint16_t want_flags;
};

constexpr uint16_t all = cf | pf | af | zf | sf | of;

const FlagCase flag_cases[] = {
    {"ADD AL,BL 7F+1", {0x00, 0xD8}, 0x007F, 0x01, 0, 0, 0x0080, 0, all, of | sf | af},
    {"ADD AX,BX FFFF+1", {0x01, 0xD8}, 0xFFFF, 0x01, 0, 0, 0x0000, 0, all, cf | zf | af | pf},
    {"SUB AL,BL 80-1", {0x28, 0xD8}, 0x0080, 0x01, 0, 0, 0x007F, 0, all, of | af},
    {"SUB AL,BL 0-1", {0x28, 0xD8}, 0x0000, 0x01, 0, 0, 0x00FF, 0, all, cf | sf | af | pf},
    {"STC; ADC AL,BL 0F+0+1", {0xF9, 0x10, 0xD8}, 0x000F, 0x00, 0, 0, 0x0010, 0, all, af},
    {"STC; ADC AX,BX 7FFF+0+1", {0xF9, 0x11, 0xD8}, 0x7FFF, 0, 0, 0, 0x8000, 0, all,
     of | sf | af | pf},
    {"STC; SBB AX,BX 0-0-1", {0xF9, 0x19, 0xD8}, 0, 0, 0, 0, 0xFFFF, 0, all, cf | sf | af | pf},
    {"CMP AL,BL leaves AL", {0x38, 0xD8}, 0x0005, 0x07, 0, 0, 0x0005, 0, cf | zf | sf, cf | sf},
    {"STC; XOR AL,AL", {0xF9, 0x30, 0xC0}, 0x00FF, 0, 0, 0, 0x0000, 0, cf | of | zf | pf, zf | pf},
    {"STC; INC AL keeps CF", {0xF9, 0xFE, 0xC0}, 0x00FF, 0, 0, 0, 0x0000, 0, cf | zf | af,
     cf | zf | af},
    {"DEC AX 8000", {0x48}, 0x8000, 0, 0, 0, 0x7FFF, 0, of | sf, of},
    {"NEG AL 80", {0xF6, 0xD8}, 0x0080, 0, 0, 0, 0x0080, 0, cf | of, cf | of},
    {"NEG AL 0", {0xF6, 0xD8}, 0x0000, 0, 0, 0, 0x0000, 0, cf | zf, zf},
    {"SHL AL,1 C0", {0xD0, 0xE0}, 0x00C0, 0, 0, 0, 0x0080, 0, cf | of, cf},
    {"SHL AL,1 40", {0xD0, 0xE0}, 0x0040, 0, 0, 0, 0x0080, 0, cf | of | sf, of | sf},
    {"SHR AL,1 81", {0xD0, 0xE8}, 0x0081, 0, 0, 0, 0x0040, 0, cf | of, cf | of},
    {"SAR AL,1 81", {0xD0, 0xF8}, 0x0081, 0, 0, 0, 0x00C0, 0, cf | of | sf, cf | sf},
    {"ROL AL,CL 81 by 4", {0xD2, 0xC0}, 0x0081, 0, 4, 0, 0x0018, 0, cf, 0},
    {"ROR AL,1 01", {0xD0, 0xC8}, 0x0001, 0, 0, 0, 0x0080, 0, cf | of, cf | of},
    {"STC; RCR AL,1 01", {0xF9, 0xD0, 0xD8}, 0x0001, 0, 0, 0, 0x0080, 0, cf | of, cf | of},
    {"RCL AX,1 8000", {0xD1, 0xD0}, 0x8000, 0, 0, 0, 0x0000, 0, cf | of, cf | of},
    {"SHL AX,CL by 17", {0xD3, 0xE0}, 0xFFFF, 0, 17, 0, 0x0000, 0, cf | zf, zf},
    {"SHL AX,CL by 0 keeps flags", {0xF9, 0xD3, 0xE0}, 0x1234, 0, 0, 0, 0x1234, 0, cf, cf},
    {"MUL BL 80*2", {0xF6, 0xE3}, 0x0080, 2, 0, 0, 0x0100, 0, cf | of, cf | of},
    {"MUL BX 1234*10", {0xF7, 0xE3}, 0x1234, 0x10, 0, 0, 0x2340, 0x0001, cf | of, cf | of},
    {"IMUL BL -1*2", {0xF6, 0xEB}, 0x00FF, 2, 0, 0, 0xFFFE, 0, cf | of, 0},
    {"IMUL BL 64*2", {0xF6, 0xEB}, 0x0040, 2, 0, 0, 0x0080, 0, cf | of, cf | of},
    {"IMUL BX -2*3", {0xF7, 0xEB}, 0xFFFE, 3, 0, 0, 0xFFFA, 0xFFFF, cf | of, 0},
    {"DIV BL 263/16", {0xF6, 0xF3}, 0x0107, 0x10, 0, 0, 0x0710, 0, 0, 0},
    {"DIV BX 12345h/100h", {0xF7, 0xF3}, 0x2345, 0x100, 0, 0x0001, 0x0123, 0x0045, 0, 0},
    {"IDIV BX -7/2", {0xF7, 0xFB}, 0xFFF9, 2, 0, 0xFFFF, 0xFFFD, 0xFFFF, 0, 0},
    {"IDIV BL -7/2", {0xF6, 0xFB}, 0xFFF9, 2, 0, 0, 0xFFFD, 0, 0, 0},
    {"ADD; DAA 19+28", {0x00, 0xD8, 0x27}, 0x0019, 0x28, 0, 0, 0x0047, 0, cf | af, af},
    {"ADD; DAA 99+01", {0x00, 0xD8, 0x27}, 0x0099, 0x01, 0, 0, 0x0000, 0, cf | zf, cf | zf},
    {"SUB; DAS 10-01", {0x28, 0xD8, 0x2F}, 0x0010, 0x01, 0, 0, 0x0009, 0, cf | af, af},
    {"SUB; DAS 00-01", {0x28, 0xD8, 0x2F}, 0x0000, 0x01, 0, 0, 0x0099, 0, cf, cf},
    {"ADD; AAA 08+09", {0x00, 0xD8, 0x37}, 0x0008, 0x09, 0, 0, 0x0107, 0, cf | af, cf | af},
    {"SUB; AAS 02-05", {0x28, 0xD8, 0x3F}, 0x0102, 0x05, 0, 0, 0x0007, 0, cf | af, cf | af},
    {"AAM 63", {0xD4, 0x0A}, 0x003F, 0, 0, 0, 0x0603, 0, 0, 0},
    {"AAD 6,3", {0xD5, 0x0A}, 0x0603, 0, 0, 0, 0x003F, 0, 0, 0},
    {"CBW 80", {0x98}, 0x0080, 0, 0, 0, 0xFF80, 0, 0, 0},
    {"CWD 8000", {0x99}, 0x8000, 0, 0, 0, 0x8000, 0xFFFF, 0, 0},
    {"SAHF; LAHF", {0xB4, 0xD5, 0x9E, 0xB4, 0x00, 0x9F}, 0, 0, 0, 0, 0xD700, 0, all,
     cf | pf | af | zf | sf},
};

TEST(Cpu8086, ArithmeticResultsAndFlags) {
    for (const FlagCase& t : flag_cases) {
        Routine r;
        r.reg(cpu_reg::ax) = t.ax;
        r.reg(cpu_reg::bx) = t.bx;
        r.reg(cpu_reg::cx) = t.cx;
        r.reg(cpu_reg::dx) = t.dx;
        ASSERT_EQ(r.run_to_retf(t.code), CpuStop::returned) << t.name;
        EXPECT_EQ(r.reg(cpu_reg::ax), t.want_ax) << t.name;
        EXPECT_EQ(r.reg(cpu_reg::dx), t.want_dx) << t.name;
        EXPECT_EQ(r.cpu.flags & t.checked, t.want_flags) << t.name;
    }
}

// LEA AX,[...] through every addressing form, with BX=1000 SI=20 DI=300 BP=4000.
TEST(Cpu8086, AddressingModes) {
    struct Case {
        const char* name;
        Code code;
        uint16_t want;
    };
    const Case cases[] = {
        {"[BX+SI]", {0x8D, 0x00}, 0x1020},
        {"[BX+DI+8]", {0x8D, 0x41, 0x08}, 0x1308},
        {"[BP+SI-2]", {0x8D, 0x42, 0xFE}, 0x401E},
        {"[BP+DI+1234]", {0x8D, 0x83, 0x34, 0x12}, 0x5534},
        {"[SI]", {0x8D, 0x04}, 0x0020},
        {"[DI+FFFF]", {0x8D, 0x85, 0xFF, 0xFF}, 0x02FF},
        {"[1234]", {0x8D, 0x06, 0x34, 0x12}, 0x1234},
        {"[BP+0]", {0x8D, 0x46, 0x00}, 0x4000},
        {"[BX+F000] wraps", {0x8D, 0x87, 0x00, 0xF0}, 0x0000},
    };
    for (const Case& t : cases) {
        Routine r;
        r.reg(cpu_reg::bx) = 0x1000;
        r.reg(cpu_reg::si) = 0x20;
        r.reg(cpu_reg::di) = 0x300;
        r.reg(cpu_reg::bp) = 0x4000;
        ASSERT_EQ(r.run_to_retf(t.code), CpuStop::returned) << t.name;
        EXPECT_EQ(r.reg(cpu_reg::ax), t.want) << t.name;
    }
}

// [BX] reads DS, [BP] reads SS, prefixes pick ES and CS; a word at offset FFFF takes its high
// byte from offset 0 of the same segment; DS=FFFF reaches the bottom of memory.
TEST(Cpu8086, SegmentsAndOverrides) {
    Routine r;
    r.cpu.segs[cpu_seg::es] = 0x4000;
    r.reg(cpu_reg::bx) = 0x10;
    mem_write(r.m, linear(0x3000, 0x10), 0x11);
    mem_write(r.m, linear(0x4000, 0x10), 0x22);
    mem_write(r.m, linear(code_segment, 0x10), 0x33);
    mem_write(r.m, linear(0x3000, 0xFFFF), 0x44);
    mem_write(r.m, linear(0x3000, 0x0000), 0x55);
    mem_write(r.m, 0x00600, 0x66);
    ASSERT_EQ(r.run({
                  0x8A, 0x07,              // MOV AL,[BX]
                  0x26, 0x8A, 0x27,        // MOV AH,ES:[BX]
                  0x89, 0xC6,              // MOV SI,AX
                  0x2E, 0x8A, 0x0F,        // MOV CL,CS:[BX]
                  0x8B, 0x16, 0xFF, 0xFF,  // MOV DX,[FFFF]
                  0x89, 0xE5,              // MOV BP,SP
                  0x8A, 0x6E, 0x03,        // MOV CH,[BP+3]: high byte of the return segment
                  0xB8, 0xFF, 0xFF,        // MOV AX,FFFF
                  0x8E, 0xD8,              // MOV DS,AX
                  0xA0, 0x10, 0x06,        // MOV AL,[0610]: linear 100600, which is 00600
                  0xCB,
              }),
              CpuStop::returned);
    EXPECT_EQ(r.reg(cpu_reg::si), 0x2211);
    EXPECT_EQ(r.reg(cpu_reg::cx), 0x0033 | (cpu_return_segment & 0xFF00));
    EXPECT_EQ(r.reg(cpu_reg::dx), 0x5544);
    EXPECT_EQ(r.reg(cpu_reg::ax) & 0xFF, 0x66);
}

TEST(Cpu8086, RepeatedStringInstructions) {
    // REP MOVSB forward over an overlap repeats the first byte; REP MOVSW with DF set copies
    // downwards; REPNE SCASB stops on the byte found; REPE CMPSB on the first difference.
    Routine r;
    r.set_data(0x200, {'A', 'B', 'C', 'D', 'E'});
    r.reg(cpu_reg::si) = 0x200;
    r.reg(cpu_reg::di) = 0x201;
    r.reg(cpu_reg::cx) = 4;
    ASSERT_EQ(r.run({0xFC, 0xF3, 0xA4, 0xCB}), CpuStop::returned);
    for (uint16_t i = 0; i < 5; ++i) EXPECT_EQ(r.data(0x200 + i), 'A') << i;
    EXPECT_EQ(r.reg(cpu_reg::si), 0x204);
    EXPECT_EQ(r.reg(cpu_reg::di), 0x205);
    EXPECT_EQ(r.reg(cpu_reg::cx), 0);

    Routine down;
    down.set_data(0x300, {1, 2, 3, 4, 5, 6});
    down.reg(cpu_reg::si) = 0x304;
    down.reg(cpu_reg::di) = 0x404;
    down.reg(cpu_reg::cx) = 3;
    ASSERT_EQ(down.run({0xFD, 0xF3, 0xA5, 0xFC, 0xCB}), CpuStop::returned);
    for (uint16_t i = 0; i < 6; ++i) EXPECT_EQ(down.data(0x400 + i), i + 1) << i;
    EXPECT_EQ(down.reg(cpu_reg::si), 0x2FE);
    EXPECT_EQ(down.reg(cpu_reg::di), 0x3FE);

    Routine scan;
    scan.set_data(0x500, {'x', 'y', 'z', 'w'});
    scan.reg(cpu_reg::ax) = 'z';
    scan.reg(cpu_reg::di) = 0x500;
    scan.reg(cpu_reg::cx) = 4;
    ASSERT_EQ(scan.run({0xF2, 0xAE, 0xCB}), CpuStop::returned);
    EXPECT_EQ(scan.reg(cpu_reg::di), 0x503);
    EXPECT_EQ(scan.reg(cpu_reg::cx), 1);
    EXPECT_TRUE(scan.cpu.flags & zf);

    Routine cmp;
    cmp.set_data(0x600, {'a', 'b', 'c'});
    cmp.set_data(0x700, {'a', 'b', 'x'});
    cmp.reg(cpu_reg::si) = 0x600;
    cmp.reg(cpu_reg::di) = 0x700;
    cmp.reg(cpu_reg::cx) = 3;
    ASSERT_EQ(cmp.run({0xF3, 0xA6, 0xCB}), CpuStop::returned);
    EXPECT_EQ(cmp.reg(cpu_reg::cx), 0);
    EXPECT_EQ(cmp.reg(cpu_reg::si), 0x603);
    EXPECT_FALSE(cmp.cpu.flags & zf);
    EXPECT_TRUE(cmp.cpu.flags & cf);  // 'c' < 'x'
}

TEST(Cpu8086, CallsAndReturnsWithPopCounts) {
    // PUSH 7; PUSH 9; CALL FAR 2000:0200 (which adds the two and returns with RETF 4);
    // CALL 0300 (near, RET 2 after one push); the stack ends where it began.
    Routine r;
    r.load(code_segment, 0x200, {0x55, 0x89, 0xE5, 0x8B, 0x46, 0x06, 0x03, 0x46, 0x08,
                                 0x5D, 0xCA, 0x04, 0x00});  // PUSH BP .. ADD AX,[BP+8] .. RETF 4
    r.load(code_segment, 0x300, {0x41, 0xC2, 0x02, 0x00});  // INC CX; RET 2
    uint16_t sp = cpu_stack_top;
    ASSERT_EQ(r.run({0xB8, 0x07, 0x00, 0x50, 0xB8, 0x09, 0x00, 0x50,  // push 7, push 9
                     0x9A, 0x00, 0x02, 0x00, 0x20,                      // CALL FAR 2000:0200
                     0x53, 0xE8, 0xEF, 0x01,                            // PUSH BX; CALL 0300
                     0xCB}),
              CpuStop::returned);
    EXPECT_EQ(r.reg(cpu_reg::ax), 16);
    EXPECT_EQ(r.reg(cpu_reg::cx), 1);
    EXPECT_EQ(r.reg(cpu_reg::sp), sp);
    EXPECT_EQ(r.cpu.segs[cpu_seg::cs], cpu_return_segment);
    EXPECT_EQ(r.cpu.ip, cpu_return_offset);
}

TEST(Cpu8086, LoopsAndConditionalJumps) {
    struct Case {
        const char* name;
        Code code;
        uint16_t want_ax, want_cx;
    };
    const Case cases[] = {
        // MOV CX,5; XOR AX,AX; L: ADD AX,CX; LOOP L
        {"LOOP sums 5..1", {0xB9, 0x05, 0x00, 0x31, 0xC0, 0x01, 0xC8, 0xE2, 0xFC}, 15, 0},
        // MOV CX,0; JCXZ over INC AX
        {"JCXZ", {0xB9, 0x00, 0x00, 0xE3, 0x01, 0x40}, 0, 0},
        // MOV CX,9; L: INC AX; CMP AX,3; LOOPNE L
        {"LOOPNE stops on equal", {0xB9, 0x09, 0x00, 0x40, 0x3D, 0x03, 0x00, 0xE0, 0xFA}, 3, 6},
        // MOV AX,-1; CMP AX,1; JL +1; INC AX  (signed less: taken)
        {"JL signed", {0xB8, 0xFF, 0xFF, 0x3D, 0x01, 0x00, 0x7C, 0x01, 0x40}, 0xFFFF, 0},
        // MOV AX,-1; CMP AX,1; JB +1; INC AX  (unsigned below: not taken)
        {"JB unsigned", {0xB8, 0xFF, 0xFF, 0x3D, 0x01, 0x00, 0x72, 0x01, 0x40}, 0, 0},
    };
    for (const Case& t : cases) {
        Routine r;
        ASSERT_EQ(r.run_to_retf(t.code), CpuStop::returned) << t.name;
        EXPECT_EQ(r.reg(cpu_reg::ax), t.want_ax) << t.name;
        EXPECT_EQ(r.reg(cpu_reg::cx), t.want_cx) << t.name;
    }
}

TEST(Cpu8086, InterruptThroughAVectorOfTheProgram) {
    // Vector 60h -> 2000:0400: INC AX; IRET.  The caller's flags come back.
    Routine r;
    r.load(code_segment, 0x400, {0x40, 0xCF});
    set_vector(r.m, 0x60, code_segment, 0x400);
    ASSERT_EQ(r.run({0xFD, 0xF9, 0xCD, 0x60, 0xCB}), CpuStop::returned);
    EXPECT_EQ(r.reg(cpu_reg::ax), 1);
    EXPECT_EQ(r.cpu.flags & (cf | df | if_), cf | df);
    EXPECT_EQ(r.reg(cpu_reg::sp), cpu_stack_top);
}

TEST(Cpu8086, StopsWithoutRunningOn) {
    struct Case {
        const char* name;
        Code code;
        CpuStop want;
        uint16_t want_ip;  // where CS:IP is left
    };
    const Case cases[] = {
        {"unknown opcode", {0x90, 0x0F, 0xCB}, CpuStop::unknown_opcode, code_offset + 1},
        {"186 instruction", {0x60}, CpuStop::unknown_opcode, code_offset},
        {"DIV by zero", {0xF6, 0xF3, 0xCB}, CpuStop::divide_error, code_offset},
        {"quotient too big", {0xB8, 0x00, 0x10, 0xB3, 0x02, 0xF6, 0xF3}, CpuStop::divide_error,
         code_offset + 5},
        {"endless loop", {0xEB, 0xFE}, CpuStop::budget, code_offset},
        {"HLT", {0xF4, 0xCB}, CpuStop::waiting, code_offset + 1},
        {"INT 13h", {0xCD, 0x13}, CpuStop::unserved_interrupt, code_offset},
        {"INT 21h function 4Ch", {0xB4, 0x4C, 0xCD, 0x21}, CpuStop::unserved_interrupt,
         code_offset + 2},
    };
    for (const Case& t : cases) {
        Routine r;
        EXPECT_EQ(r.run(t.code, 1000), t.want) << t.name;
        EXPECT_EQ(r.cpu.segs[cpu_seg::cs], code_segment) << t.name;
        EXPECT_EQ(r.cpu.ip, t.want_ip) << t.name;
    }
}

TEST(Cpu8086, PortsAndRomServices) {
    // OUT to the system control port and IN back through DX; INT 10h 0Fh reports the mode;
    // INT 16h 01h finds no key (ZF set).
    Routine r;
    ASSERT_EQ(r.run({0xB4, 0x0F, 0xCD, 0x10, 0x89, 0xC6,  // MOV AH,0F; INT 10h; MOV SI,AX
                     0xB4, 0x01, 0xCD, 0x16,              // MOV AH,01; INT 16h
                     0xBA, 0x61, 0x00, 0xB0, 0x00, 0xEE,  // MOV DX,61; MOV AL,0; OUT DX,AL
                     0xEC, 0xCB}),                        // IN AL,DX
              CpuStop::returned);
    EXPECT_EQ(r.reg(cpu_reg::si), 0x5003);  // 80 columns, mode 3
    EXPECT_TRUE(r.cpu.flags & zf);
    EXPECT_EQ(r.reg(cpu_reg::ax) & 0x03, 0);
}

} // namespace
} // namespace basic
