// The 8086 instruction set: prefixes and ModR/M decoding, the arithmetic and the flags it
// leaves, shifts, multiplication and division, the string instructions, the stack and the
// transfers of control, ports and interrupts.  Single-step traps (TF) are not taken.
#include "platform/cpu8086.h"

#include <bit>
#include <utility>

#include "platform/cpu8086_internal.h"
#include "platform/machine.h"

namespace basic {
namespace {

using namespace cpu_flag;
using cpu_reg::ax, cpu_reg::cx, cpu_reg::dx, cpu_reg::bx, cpu_reg::sp, cpu_reg::bp,
    cpu_reg::si, cpu_reg::di;

// Bounds the prefix loop in step(). A segment filled with prefix bytes would otherwise keep one
// step going for ever as IP wraps round, and the budget would never be counted down.
constexpr int max_prefixes = 15;  // more before one instruction: not code
// CF, PF, AF, ZF, SF, TF, IF, DF and OF; the other bits of a popped word are dropped.
constexpr uint16_t poppable_flags = 0x0FD5;  // the flag bits POPF, IRET and SAHF can change

// Keeps the real flags and forces the constant bits, so a popped 0 gives F002 and a popped FFFF
// gives FFD7. Every path that loads the whole flag word from the stack goes through here.
uint16_t popped_flags(uint16_t v) {
    return static_cast<uint16_t>((v & poppable_flags) | fixed_ones);
}

// Only the low byte counts, for word results too: 0x0100 has even parity because its low byte is
// 0.
bool parity_even(uint32_t v) { return (std::popcount(v & 0xFF) & 1) == 0; }

// An operand a ModR/M byte names: a register or a place in memory.
struct Operand {
    // When false, `seg` holds the value of the segment register and not its number, so the address
    // stays the same if the instruction then loads DS or changes a base register.
    bool reg = false;
    uint8_t index = 0;  // register number when `reg`
    uint16_t seg = 0, off = 0;
};

// Executes instructions on a machine and a register state that it borrows by reference. Its own
// fields hold nothing beyond the current instruction and the reason for stopping, so a fresh
// object can carry on where an earlier one left off.
class Cpu {
public:
    Cpu(Machine& machine, CpuState& state) : m(machine), c(state) {}

    // The return address is tested before each instruction, so the bytes there are never executed,
    // and once more after the last one, so that a routine finishing exactly on its last allowed
    // instruction reports `returned`. With a budget of 0 nothing runs and only that last test is
    // made.
    CpuStop run(uint32_t budget) {
        for (; budget > 0; --budget) {
            if (at_return()) return CpuStop::returned;
            if (!step()) return stop;
        }
        return at_return() ? CpuStop::returned : CpuStop::budget;
    }

    // A word onto the stack at SS:SP (the offset wrapping in the segment).
    void push(uint16_t v) {
        // SP moves first, so it always points at the word pushed last. From SP = 0 the word goes
        // to offset FFFE of the same segment.
        c.regs[sp] = static_cast<uint16_t>(c.regs[sp] - 2);
        wr16(c.segs[cpu_seg::ss], c.regs[sp], v);
    }
    // A far call: CS and IP pushed, then the routine at segment:offset.
    void far_call(uint16_t segment, uint16_t offset) {
        // IP must already stand behind the calling instruction, as it becomes the return address.
        // CS goes first and IP last because the far return and IRET pop IP before CS.
        push(c.segs[cpu_seg::cs]);
        push(c.ip);
        c.segs[cpu_seg::cs] = segment;
        c.ip = offset;
    }

private:
    Machine& m;
    CpuState& c;
    // step() sets this before it returns false; run() reads it only then.
    CpuStop stop = CpuStop::budget;
    // Number of the segment register named by a prefix, -1 for none. Zero cannot mean "none",
    // since it is the number of ES.
    int seg_override = -1;
    uint8_t rep = 0;  // 0, 0xF2 (REPNE) or 0xF3 (REP, REPE)
    // Offset of the instruction's first byte, prefixes included. The stops that leave an
    // instruction undone put IP back here.
    uint16_t start_ip = 0;

    bool at_return() const {
        return c.segs[cpu_seg::cs] == cpu_return_segment && c.ip == cpu_return_offset;
    }

    // ---- memory, registers, flags ----------------------------------------------------------

    uint8_t rd8(uint16_t seg, uint16_t off) { return mem_read(m, linear(seg, off)); }
    // The second byte's offset wraps within the segment: a word at FFFF takes its high byte from
    // offset 0 of the same segment, not from the next linear address.
    uint16_t rd16(uint16_t seg, uint16_t off) {
        return static_cast<uint16_t>(rd8(seg, off) | rd8(seg, static_cast<uint16_t>(off + 1)) << 8);
    }
    void wr8(uint16_t seg, uint16_t off, uint8_t v) { mem_write(m, linear(seg, off), v); }
    void wr16(uint16_t seg, uint16_t off, uint16_t v) {
        wr8(seg, off, static_cast<uint8_t>(v));
        wr8(seg, static_cast<uint16_t>(off + 1), static_cast<uint8_t>(v >> 8));
    }
    uint32_t rd(uint16_t seg, uint16_t off, bool w) { return w ? rd16(seg, off) : rd8(seg, off); }
    void wr(uint16_t seg, uint16_t off, bool w, uint32_t v) {
        if (w) wr16(seg, off, static_cast<uint16_t>(v));
        else wr8(seg, off, static_cast<uint8_t>(v));
    }

    // Fetching advances IP, so the order of the fetches must follow the order of the bytes in the
    // instruction: ModR/M, displacement, then immediate.
    uint8_t fetch8() { return rd8(c.segs[cpu_seg::cs], c.ip++); }
    uint16_t fetch16() {
        uint16_t v = rd16(c.segs[cpu_seg::cs], c.ip);
        c.ip = static_cast<uint16_t>(c.ip + 2);
        return v;
    }
    uint32_t fetch(bool w) { return w ? fetch16() : fetch8(); }

    // Numbers 0 to 3 are the low bytes of AX, CX, DX and BX, 4 to 7 their high bytes. So 0 is AL,
    // 1 is CL and 4 is AH, as used throughout below; 5 gives regs[1] >> 8, which is CH.
    uint8_t get_r8(int i) const {
        uint16_t r = c.regs[i & 3];
        return static_cast<uint8_t>(i & 4 ? r >> 8 : r);
    }
    // Replaces one half of the word register and keeps the other: with AX = 1234, writing 0xFF to
    // number 4 gives FF34.
    void set_r8(int i, uint8_t v) {
        uint16_t& r = c.regs[i & 3];
        r = static_cast<uint16_t>(i & 4 ? (r & 0x00FF) | v << 8 : (r & 0xFF00) | v);
    }
    uint32_t get_reg(int i, bool w) const { return w ? c.regs[i] : get_r8(i); }
    void set_reg(int i, bool w, uint32_t v) {
        if (w) c.regs[i] = static_cast<uint16_t>(v);
        else set_r8(i, static_cast<uint8_t>(v));
    }
    // The segment of a data reference: the override prefix, else the instruction's default.
    uint16_t data_seg(int default_seg) const {
        // Stack accesses and the ES:DI side of the string instructions do not come through here,
        // so a prefix has no effect on them.
        return c.segs[seg_override >= 0 ? seg_override : default_seg];
    }

    bool flag(uint16_t f) const { return (c.flags & f) != 0; }
    void set_flag(uint16_t f, bool on) {
        c.flags = static_cast<uint16_t>(on ? c.flags | f : c.flags & ~f);
    }
    // Sets zero, sign and parity from a result of the given width. The masking comes first, so
    // bits carried above the operand cannot spoil the zero test; CF, OF and AF are left to the
    // caller.
    void set_szp(uint32_t r, bool w) {
        r &= w ? 0xFFFF : 0xFF;
        set_flag(zf, r == 0);
        set_flag(sf, (r & (w ? 0x8000 : 0x80)) != 0);
        set_flag(pf, parity_even(r));
    }

    // SP moves on only after the word is read. The caller stores the result after that, so POP SP
    // ends with the popped value and not with the incremented pointer.
    uint16_t pop() {
        uint16_t v = rd16(c.segs[cpu_seg::ss], c.regs[sp]);
        c.regs[sp] = static_cast<uint16_t>(c.regs[sp] + 2);
        return v;
    }

    // ---- ModR/M ----------------------------------------------------------------------------

    Operand decode(uint8_t modrm) {
        // Call this once for each ModR/M byte and before any immediate is fetched, because it
        // takes the displacement bytes from the code stream. A register operand has no such bytes
        // and returns at once.
        Operand o;
        int mod = modrm >> 6, rm = modrm & 7;
        if (mod == 3) {
            o.reg = true;
            o.index = static_cast<uint8_t>(rm);
            return o;
        }
        uint16_t off = 0;
        // Addresses built on BP default to the stack segment, the rest to DS; a segment prefix
        // overrides either.
        int base_seg = cpu_seg::ds;
        switch (rm) {
        case 0: off = static_cast<uint16_t>(c.regs[bx] + c.regs[si]); break;
        case 1: off = static_cast<uint16_t>(c.regs[bx] + c.regs[di]); break;
        case 2: off = static_cast<uint16_t>(c.regs[bp] + c.regs[si]); base_seg = cpu_seg::ss; break;
        case 3: off = static_cast<uint16_t>(c.regs[bp] + c.regs[di]); base_seg = cpu_seg::ss; break;
        case 4: off = c.regs[si]; break;
        case 5: off = c.regs[di]; break;
        case 6:
            // The place where plain [BP] would be encoded means a bare 16-bit address in DS
            // instead. [BP] itself is reached with a displacement of 0.
            if (mod == 0) {
                off = fetch16();
            } else {
                off = c.regs[bp];
                base_seg = cpu_seg::ss;
            }
            break;
        default: off = c.regs[bx]; break;
        }
        // The byte displacement is signed and the sum wraps in 16 bits: BX = 0010 with
        // displacement F0 (-16) gives offset 0000.
        if (mod == 1) off = static_cast<uint16_t>(off + static_cast<int8_t>(fetch8()));
        else if (mod == 2) off = static_cast<uint16_t>(off + fetch16());
        o.seg = data_seg(base_seg);
        o.off = off;
        return o;
    }
    uint32_t read_op(const Operand& o, bool w) {
        return o.reg ? get_reg(o.index, w) : rd(o.seg, o.off, w);
    }
    void write_op(const Operand& o, bool w, uint32_t v) {
        if (o.reg) set_reg(o.index, w, v);
        else wr(o.seg, o.off, w, v);
    }

    // ---- arithmetic ------------------------------------------------------------------------

    // ADD OR ADC SBB AND SUB XOR CMP (operation number as in the encoding).
    uint32_t alu(int op, uint32_t a, uint32_t b, bool w) {
        const uint32_t mask = w ? 0xFFFF : 0xFF, sign = w ? 0x8000 : 0x80;
        uint32_t r = 0;
        switch (op) {
        case 0:
        case 2: {
            uint32_t carry = op == 2 && flag(cf) ? 1 : 0;
            r = a + b + carry;
            set_flag(cf, r > mask);
            // Overflow means both operands have one sign and the result the other. Bytes 7F + 01
            // give 80: OF is set, CF stays clear, and AF is set because a carry passed from bit 3
            // to bit 4.
            set_flag(of, ((a ^ r) & (b ^ r) & sign) != 0);
            set_flag(af, ((a ^ b ^ r) & 0x10) != 0);
            break;
        }
        case 3:
        case 5:
        case 7: {
            uint32_t borrow = op == 3 && flag(cf) ? 1 : 0;
            r = a - b - borrow;
            // Compared in 32 bits, so the borrow cannot wrap the right side: in a byte SBB of FF
            // from 0 with CF set, 0x100 > 0 still reports a borrow.
            set_flag(cf, b + borrow > a);
            // A subtraction overflows only when the operands differ in sign and the result's sign
            // differs from `a`. Bytes 80 - 01 give 7F and set OF.
            set_flag(of, ((a ^ b) & (a ^ r) & sign) != 0);
            set_flag(af, ((a ^ b ^ r) & 0x10) != 0);
            break;
        }
        default:
            r = op == 1 ? a | b : op == 4 ? a & b : a ^ b;
            c.flags = static_cast<uint16_t>(c.flags & ~(cf | of | af));
            break;
        }
        r &= mask;
        set_szp(r, w);
        return r;
    }
    // An ADD or SUB of 1 with CF put back afterwards, since INC and DEC leave the carry alone.
    // Loops over multi-word numbers depend on that between their ADC steps.
    uint32_t inc_dec(uint32_t a, bool w, bool dec) {
        bool carry = flag(cf);
        uint32_t r = alu(dec ? 5 : 0, a, 1, w);
        set_flag(cf, carry);
        return r;
    }

    // ROL ROR RCL RCR SHL SHR - SAR by `count` (the 8086 takes all of CL).  Rotates change only
    // CF and OF; OF is defined for a count of 1 and computed the same way for the others.
    bool shift(int op, const Operand& o, bool w, uint8_t count) {
        // Refused before the operand is read; the caller turns false into an unknown opcode.
        if (op == 6) return false;
        // A count of zero leaves the operand and all flags as they were, so it must return before
        // the flag code at the end.
        if (count == 0) return true;
        const uint32_t mask = w ? 0xFFFF : 0xFF, sign = w ? 0x8000 : 0x80;
        uint32_t v = read_op(o, w), before = v;
        bool carry = flag(cf);
        // One bit at a time, because the rotates through carry run over the operand and CF
        // together: nine bits for a byte, seventeen for a word. A byte RCL by 9 thus gives back
        // both the operand and CF.
        for (int i = 0; i < count; ++i) {
            // Holds the value as it was before the last single step; SHR takes its OF from it.
            before = v;
            switch (op) {
            case 0: carry = (v & sign) != 0; v = ((v << 1) | (carry ? 1 : 0)) & mask; break;
            case 1: carry = (v & 1) != 0; v = (v >> 1) | (carry ? sign : 0); break;
            case 2: {
                // The bit going out is saved first, as the old carry is still needed to fill the
                // other end.
                bool out = (v & sign) != 0;
                v = ((v << 1) | (carry ? 1 : 0)) & mask;
                carry = out;
                break;
            }
            case 3: {
                bool out = (v & 1) != 0;
                v = (v >> 1) | (carry ? sign : 0);
                carry = out;
                break;
            }
            case 4: carry = (v & sign) != 0; v = (v << 1) & mask; break;
            case 5: carry = (v & 1) != 0; v >>= 1; break;
            // The sign bit is copied back in, so 81 becomes C0 with CF set.
            default: carry = (v & 1) != 0; v = (v >> 1) | (v & sign); break;
            }
        }
        write_op(o, w, v);
        set_flag(cf, carry);
        bool top = (v & sign) != 0, next = (v & (sign >> 1)) != 0;
        switch (op) {
        // For the left shifts OF tells whether the last step changed the sign: 40 shifted left
        // once gives 80 with carry 0, so OF is set.
        case 0: case 2: case 4: set_flag(of, top != carry); break;
        case 1: case 3: set_flag(of, top != next); break;
        case 5: set_flag(of, (before & sign) != 0); break;
        default: set_flag(of, false); break;
        }
        // Only the shifts set zero, sign and parity.
        if (op >= 4) set_szp(v, w);
        return true;
    }

    // TEST NOT NEG MUL IMUL DIV IDIV (group F6/F7).  False: unknown or a divide error (`stop`
    // tells which when the fault could not go to a routine of the program).
    bool group3(const Operand& o, int op, bool w) {
        uint32_t v = read_op(o, w);
        switch (op) {
        // TEST is the one form of this group with an immediate. It follows the displacement, so it
        // can be fetched only now that the operand has been decoded.
        case 0: alu(4, v, fetch(w), w); return true;
        case 2: write_op(o, w, ~v); return true;
        case 3: {
            // NEG is a subtraction from 0, which gives its flags as well: CF is set for every
            // operand but 0, and OF only for the most negative value, which stays unchanged.
            uint32_t r = alu(5, 0, v, w);
            write_op(o, w, r);
            return true;
        }
        case 4:
        case 5: multiply(v, w, op == 5); return true;
        case 6:
        case 7: return divide(v, w, op == 7) || divide_fault();
        default: return unknown();
        }
    }
    // A byte product fills AX, a word product DX:AX. CF and OF together tell whether the upper
    // half carries information; the other flags stay as they were.
    void multiply(uint32_t v, bool w, bool is_signed) {
        bool high;
        if (!w) {
            int32_t r = is_signed ? static_cast<int8_t>(get_r8(0)) * static_cast<int8_t>(v)
                                  : static_cast<int32_t>(get_r8(0) * v);
            c.regs[ax] = static_cast<uint16_t>(r);
            // Unsigned: AL = 10h times 10h gives 0100, the upper half is in use and the flags are
            // set. Signed: -1 times 1 gives FFFF, which is just the sign extension of FF, so they
            // are clear.
            high = is_signed ? r != static_cast<int8_t>(r) : (r & 0xFF00) != 0;
        } else {
            int64_t a = is_signed ? int64_t{static_cast<int16_t>(c.regs[ax])} : c.regs[ax];
            int64_t r = a * (is_signed ? int64_t{static_cast<int16_t>(v)} : int64_t{v});
            c.regs[ax] = static_cast<uint16_t>(r);
            c.regs[dx] = static_cast<uint16_t>(r >> 16);
            high = is_signed ? r != static_cast<int16_t>(r) : c.regs[dx] != 0;
        }
        set_flag(cf, high);
        set_flag(of, high);
    }
    // False when the quotient does not fit (the 8086 also refuses the most negative one).
    bool divide(uint32_t v, bool w, bool is_signed) {
        // Tested before any division, since dividing by zero in C++ is undefined. A false return
        // leaves the registers untouched, so a fault sees the original dividend.
        if ((w ? v & 0xFFFF : v & 0xFF) == 0) return false;
        if (!w) {
            if (is_signed) {
                // The quotient is cut towards zero and the remainder takes the sign of the
                // dividend: -7 / 2 gives AL = FD (-3) and AH = FF (-1).
                int32_t n = static_cast<int16_t>(c.regs[ax]), d = static_cast<int8_t>(v);
                int32_t q = n / d;
                if (q > 127 || q < -127) return false;
                set_r8(0, static_cast<uint8_t>(q));
                set_r8(4, static_cast<uint8_t>(n % d));
            } else {
                uint32_t n = c.regs[ax], q = n / v;
                // AX = 0200 divided by 2 would be 100h, too large for AL, and counts as a divide
                // error just like division by zero.
                if (q > 0xFF) return false;
                set_r8(0, static_cast<uint8_t>(q));
                set_r8(4, static_cast<uint8_t>(n % v));
            }
            return true;
        }
        uint32_t n = static_cast<uint32_t>(c.regs[dx]) << 16 | c.regs[ax];
        if (is_signed) {
            // Held in 64 bits because 80000000h / -1 does not fit in 32 and would be undefined
            // there; here it gives a large quotient that the range test refuses.
            int64_t sn = static_cast<int32_t>(n), d = static_cast<int16_t>(v);
            int64_t q = sn / d;
            if (q > 32767 || q < -32767) return false;
            c.regs[ax] = static_cast<uint16_t>(q);
            c.regs[dx] = static_cast<uint16_t>(sn % d);
        } else {
            uint32_t q = n / v;
            if (q > 0xFFFF) return false;
            c.regs[ax] = static_cast<uint16_t>(q);
            c.regs[dx] = static_cast<uint16_t>(n % v);
        }
        return true;
    }

    // Corrects AL after adding or subtracting packed decimal bytes, with AF and CF still as that
    // instruction left them. 15h + 27h leaves 3C, and the low digit's correction makes it 42.
    void decimal_adjust(bool subtract) {  // DAA, DAS
        uint8_t al = get_r8(0), old_al = al;
        bool old_cf = flag(cf), carry = false;
        if ((al & 0x0F) > 9 || flag(af)) {
            carry = subtract ? al < 6 : al > 0xF9;
            al = static_cast<uint8_t>(subtract ? al - 6 : al + 6);
            set_flag(af, true);
        } else {
            set_flag(af, false);
        }
        // Tests AL as it was on entry, not after the low digit's correction: 9A first becomes A0,
        // then 00 with carry, which is decimal 100.
        if (old_al > 0x99 || old_cf) {
            al = static_cast<uint8_t>(subtract ? al - 0x60 : al + 0x60);
            carry = true;
        }
        set_flag(cf, carry || old_cf);
        set_r8(0, al);
        set_szp(al, false);
    }
    // Corrects AL to one unpacked digit and carries into AH: AX = 000B becomes 0101, that is 11.
    // The two halves are changed separately, so an overflow of AL does not add a second carry to
    // AH.
    void ascii_adjust(bool subtract) {  // AAA, AAS
        uint8_t al = get_r8(0);
        bool adjust = (al & 0x0F) > 9 || flag(af);
        if (adjust) {
            set_r8(0, static_cast<uint8_t>(subtract ? al - 6 : al + 6));
            set_r8(4, static_cast<uint8_t>(get_r8(4) + (subtract ? -1 : 1)));
        }
        set_flag(af, adjust);
        set_flag(cf, adjust);
        set_r8(0, get_r8(0) & 0x0F);
    }

    // ---- strings -----------------------------------------------------------------------------

    void string_once(uint8_t op, bool w, int delta) {
        uint16_t& s = c.regs[si];
        uint16_t& d = c.regs[di];
        uint16_t es = c.segs[cpu_seg::es], src = data_seg(cpu_seg::ds);
        switch (op & 0xFE) {
        case 0xA4: wr(es, d, w, rd(src, s, w)); break;
        case 0xA6: alu(7, rd(src, s, w), rd(es, d, w), w); break;
        case 0xAA: wr(es, d, w, get_reg(ax, w)); break;
        case 0xAC: set_reg(ax, w, rd(src, s, w)); break;
        default: alu(7, get_reg(ax, w), rd(es, d, w), w); break;
        }
        // SI moves for MOVS, CMPS and LODS; DI for MOVS, CMPS, STOS and SCAS. The references write
        // straight into the registers, and both offsets wrap in 16 bits.
        if (op <= 0xA7 || (op >= 0xAC && op <= 0xAD)) s = static_cast<uint16_t>(s + delta);
        if (op < 0xAC || op >= 0xAE) d = static_cast<uint16_t>(d + delta);
    }
    void string_op(uint8_t op) {
        bool w = op & 1;
        int delta = (w ? 2 : 1) * (flag(df) ? -1 : 1);
        if (rep == 0) {
            string_once(op, w, delta);
            return;
        }
        bool compares = (op & 0xFE) == 0xA6 || (op & 0xFE) == 0xAE;
        // CX is tested first, so a repeat with CX = 0 moves nothing and leaves the flags alone.
        // The whole repetition runs within one step.
        while (c.regs[cx] != 0) {
            string_once(op, w, delta);
            // Counted before the ZF test, so the element that ends the search is included: REPNE
            // SCASB with CX = 5 and a match on the third byte stops with CX = 2 and DI one past
            // the match.
            --c.regs[cx];
            if (compares && flag(zf) != (rep == 0xF3)) break;
        }
    }

    // ---- control ---------------------------------------------------------------------------

    bool condition(int cc) const {
        bool r = false;
        switch (cc >> 1) {
        case 0: r = flag(of); break;
        case 1: r = flag(cf); break;
        case 2: r = flag(zf); break;
        case 3: r = flag(cf) || flag(zf); break;
        case 4: r = flag(sf); break;
        case 5: r = flag(pf); break;
        case 6: r = flag(sf) != flag(of); break;
        default: r = flag(zf) || flag(sf) != flag(of); break;
        }
        return (cc & 1) ? !r : r;
    }
    // Counts from the end of the instruction, so the displacement must have been fetched already.
    // The bytes EB FE jump by -2, back to themselves.
    void jump_relative(int16_t disp) { c.ip = static_cast<uint16_t>(c.ip + disp); }

    // Enters vector `n` when it holds a routine of the program; false when it does not.
    bool enter_program_vector(uint8_t n) {
        // Each vector takes four bytes at the bottom of memory, offset first and segment second:
        // INT 21h reads its offset at 0084 and its segment at 0086.
        uint16_t off = rd16(0, static_cast<uint16_t>(n * 4));
        uint16_t segment = rd16(0, static_cast<uint16_t>(n * 4 + 2));
        if ((segment | off) == 0 || linear(segment, off) >= rom_start) return false;
        // The flags are pushed before IF and TF are cleared and before CS and IP, so that IRET,
        // popping IP, CS and flags, restores them as they were.
        push(c.flags);
        c.flags = static_cast<uint16_t>(c.flags & ~(if_ | tf));
        far_call(segment, off);
        return true;
    }
    // A routine of the program comes first, then the built-in services. On success IP either
    // stands at the routine or is left behind the INT.
    bool interrupt(uint8_t n) {
        if (enter_program_vector(n)) return true;
        switch (cpu_serve_interrupt(m, c, n)) {
        case ServiceResult::done: return true;
        case ServiceResult::waiting: stop = CpuStop::waiting; break;
        case ServiceResult::unserved: stop = CpuStop::unserved_interrupt; break;
        }
        // A wait for a key is resumed by running the same INT once more when cpu_run() is called
        // again. CS:IP also shows the instruction that was not served.
        c.ip = start_ip;  // on the INT again
        return false;
    }
    // When the program has a routine, the pushed return address is that of the next instruction,
    // so an IRET goes on after the failed division and does not repeat it.
    bool divide_fault() {
        if (enter_program_vector(0)) return true;
        c.ip = start_ip;
        stop = CpuStop::divide_error;
        return false;
    }
    // The opcode handlers make this check before they store to a register or to memory, so putting
    // IP back is enough to leave the instruction undone. Keep that order when adding opcodes.
    bool unknown() {
        c.ip = start_ip;
        stop = CpuStop::unknown_opcode;
        return false;
    }

    // ---- one instruction -------------------------------------------------------------------

    bool step() {
        start_ip = c.ip;
        seg_override = -1;
        rep = 0;
        uint8_t op = 0;
        for (int prefixes = 0;; ++prefixes) {
            if (prefixes == max_prefixes) return unknown();
            op = fetch8();
            // Matches 26, 2E, 36 and 3E; bits 3 and 4 are the segment number, so 2E gives 1, CS.
            // When prefixes of one kind repeat, the last one counts.
            if ((op & 0xE7) == 0x26) seg_override = (op >> 3) & 3;
            else if (op == 0xF2 || op == 0xF3) rep = op;
            else if (op != 0xF0) break;  // LOCK changes nothing here
        }
        // Takes the eight arithmetic operations in their six operand forms. Low digits 6 and 7 in
        // this range are segment pushes and pops or decimal adjustments, left for other().
        if (op < 0x40 && (op & 7) < 6) return arithmetic_form(op);
        if (op >= 0x70 && op <= 0x7F) {
            int8_t disp = static_cast<int8_t>(fetch8());
            if (condition(op & 0x0F)) jump_relative(disp);
            return true;
        }
        if (op >= 0x40 && op <= 0x5F) return register_form(op);
        if (op >= 0x90 && op <= 0x97) {
            // Opcode 90 swaps AX with itself, which is the NOP.
            std::swap(c.regs[ax], c.regs[op & 7]);
            return true;
        }
        if (op >= 0xB0 && op <= 0xBF) {
            bool w = op >= 0xB8;
            set_reg(op & 7, w, fetch(w));
            return true;
        }
        // A8 and A9 lie inside the range but are TEST with an immediate.
        if (op >= 0xA4 && op <= 0xAF && op != 0xA8 && op != 0xA9) {
            string_op(op);
            return true;
        }
        if (op >= 0x80 && op <= 0x8F) return modrm_form(op);
        return other(op);
    }

    bool arithmetic_form(uint8_t op) {
        // Bits 3 to 5 hold the operation number that alu() takes, bit 0 the width and bit 1 the
        // direction. Number 7 is CMP, whose result is thrown away.
        int aop = op >> 3;
        bool w = op & 1;
        if ((op & 7) >= 4) {
            uint32_t r = alu(aop, get_reg(ax, w), fetch(w), w);
            if (aop != 7) set_reg(ax, w, r);
            return true;
        }
        uint8_t modrm = fetch8();
        int reg = (modrm >> 3) & 7;
        Operand o = decode(modrm);
        if ((op & 2) == 0) {
            uint32_t r = alu(aop, read_op(o, w), get_reg(reg, w), w);
            if (aop != 7) write_op(o, w, r);
        } else {
            uint32_t r = alu(aop, get_reg(reg, w), read_op(o, w), w);
            if (aop != 7) set_reg(reg, w, r);
        }
        return true;
    }

    bool register_form(uint8_t op) {  // 40..5F: INC, DEC, PUSH, POP of a word register
        int r = op & 7;
        switch (op >> 3) {
        case 8: c.regs[r] = static_cast<uint16_t>(inc_dec(c.regs[r], true, false)); break;
        case 9: c.regs[r] = static_cast<uint16_t>(inc_dec(c.regs[r], true, true)); break;
        case 10:  // the 8086 stores SP as it is after the decrement
            // PUSH SP stores the decremented value: with SP = 0100, the word 00FE is written at
            // 00FE.
            push(static_cast<uint16_t>(c.regs[r] - (r == sp ? 2 : 0)));
            break;
        default: c.regs[r] = pop(); break;
        }
        return true;
    }

    bool modrm_form(uint8_t op) {  // 80..8F
        uint8_t modrm = fetch8();
        int reg = (modrm >> 3) & 7;
        bool w = op & 1;
        Operand o = decode(modrm);
        switch (op) {
        case 0x80: case 0x81: case 0x82: case 0x83: {
            uint32_t imm = op == 0x81 ? fetch16() : fetch8();
            // The byte is extended to 16 bits and no further: FE becomes FFFE. A wider value would
            // upset the carry test in alu(), which compares unmasked operands.
            if (op == 0x83) imm = static_cast<uint16_t>(static_cast<int8_t>(imm));
            uint32_t r = alu(reg, read_op(o, w), imm, w);
            if (reg != 7) write_op(o, w, r);
            return true;
        }
        case 0x84: case 0x85: alu(4, read_op(o, w), get_reg(reg, w), w); return true;
        case 0x86: case 0x87: {
            // The old value must be held before the write, as both operands may be registers.
            uint32_t v = read_op(o, w);
            write_op(o, w, get_reg(reg, w));
            set_reg(reg, w, v);
            return true;
        }
        case 0x88: case 0x89: write_op(o, w, get_reg(reg, w)); return true;
        case 0x8A: case 0x8B: set_reg(reg, w, read_op(o, w)); return true;
        case 0x8C:
            if (reg > 3) return unknown();
            write_op(o, true, c.segs[reg]);
            return true;
        case 0x8D:
            if (o.reg) return unknown();
            // LEA takes the offset alone and reads no memory, hence no register operand; a segment
            // prefix makes no difference to it.
            c.regs[reg] = o.off;
            return true;
        case 0x8E:
            if (reg > 3 || reg == cpu_seg::cs) return unknown();
            c.segs[reg] = static_cast<uint16_t>(read_op(o, true));
            return true;
        default:  // 8F: POP
            if (reg != 0) return unknown();
            write_op(o, true, pop());
            return true;
        }
    }

    bool group_ff(uint8_t op) {  // FE, FF: INC, DEC, indirect CALL and JMP, PUSH
        uint8_t modrm = fetch8();
        int reg = (modrm >> 3) & 7;
        bool w = op & 1;
        Operand o = decode(modrm);
        if (reg <= 1) {
            write_op(o, w, inc_dec(read_op(o, w), w, reg == 1));
            return true;
        }
        // The byte form has only INC and DEC. Far calls and jumps need a pointer of two words in
        // memory, which a register cannot hold.
        if (!w || reg == 7 || ((reg == 3 || reg == 5) && o.reg)) return unknown();
        uint16_t target = static_cast<uint16_t>(read_op(o, true));
        switch (reg) {
        case 2: push(c.ip); c.ip = target; break;
        // The pointer holds the offset first and the segment two bytes on; both are read before
        // far_call() writes to the stack.
        case 3: far_call(rd16(o.seg, static_cast<uint16_t>(o.off + 2)), target); break;
        case 4: c.ip = target; break;
        case 5:
            c.segs[cpu_seg::cs] = rd16(o.seg, static_cast<uint16_t>(o.off + 2));
            c.ip = target;
            break;
        default: push(target); break;
        }
        return true;
    }

    bool other(uint8_t op) {
        switch (op) {
        case 0x06: case 0x0E: case 0x16: case 0x1E: push(c.segs[(op >> 3) & 3]); return true;
        case 0x07: case 0x17: case 0x1F: c.segs[(op >> 3) & 3] = pop(); return true;
        case 0x27: decimal_adjust(false); return true;
        case 0x2F: decimal_adjust(true); return true;
        case 0x37: ascii_adjust(false); return true;
        case 0x3F: ascii_adjust(true); return true;
        // AL = 80 gives AX = FF80, AL = 7F gives 007F.
        case 0x98: c.regs[ax] = static_cast<uint16_t>(static_cast<int8_t>(get_r8(0))); return true;
        case 0x99: c.regs[dx] = (c.regs[ax] & 0x8000) ? 0xFFFF : 0; return true;
        case 0x9A: {
            uint16_t off = fetch16(), segment = fetch16();
            far_call(segment, off);
            return true;
        }
        case 0x9B: return true;  // WAIT: no coprocessor to wait for
        case 0x9C: push(c.flags); return true;
        case 0x9D: c.flags = popped_flags(pop()); return true;
        case 0x9E:
            // Replaces the low flag byte only; OF, DF, IF and TF are in the high byte and stay.
            c.flags = static_cast<uint16_t>((c.flags & 0xFF00) | 0x02 |
                                            (get_r8(4) & poppable_flags & 0xFF));
            return true;
        case 0x9F: set_r8(4, static_cast<uint8_t>(c.flags)); return true;
        case 0xA0: case 0xA1: case 0xA2: case 0xA3: {
            bool w = op & 1;
            uint16_t off = fetch16(), segment = data_seg(cpu_seg::ds);
            if (op < 0xA2) set_reg(ax, w, rd(segment, off, w));
            else wr(segment, off, w, get_reg(ax, w));
            return true;
        }
        case 0xA8: case 0xA9: alu(4, get_reg(ax, op & 1), fetch(op & 1), op & 1); return true;
        case 0xC2: case 0xC3: case 0xCA: case 0xCB: {
            // The count of argument bytes must be fetched before IP is replaced, and is added only
            // after the return address has been popped from below the arguments.
            uint16_t extra = (op & 1) ? 0 : fetch16();
            c.ip = pop();
            if (op >= 0xCA) c.segs[cpu_seg::cs] = pop();
            c.regs[sp] = static_cast<uint16_t>(c.regs[sp] + extra);
            return true;
        }
        case 0xC4: case 0xC5: {
            uint8_t modrm = fetch8();
            Operand o = decode(modrm);
            if (o.reg) return unknown();
            // `o` holds an address already worked out, so loading SI from [SI] here does not
            // disturb the read of the segment word after it.
            c.regs[(modrm >> 3) & 7] = rd16(o.seg, o.off);
            c.segs[op == 0xC4 ? cpu_seg::es : cpu_seg::ds] =
                rd16(o.seg, static_cast<uint16_t>(o.off + 2));
            return true;
        }
        case 0xC6: case 0xC7: {
            uint8_t modrm = fetch8();
            if ((modrm & 0x38) != 0) return unknown();
            Operand o = decode(modrm);
            write_op(o, op & 1, fetch(op & 1));
            return true;
        }
        case 0xCC: return interrupt(3);
        case 0xCD: return interrupt(fetch8());
        // INTO does nothing while OF is clear.
        case 0xCE: return !flag(of) || interrupt(4);
        case 0xCF:
            c.ip = pop();
            c.segs[cpu_seg::cs] = pop();
            c.flags = popped_flags(pop());
            return true;
        case 0xD0: case 0xD1: case 0xD2: case 0xD3: {
            uint8_t modrm = fetch8();
            Operand o = decode(modrm);
            // D0 and D1 shift by one, D2 and D3 by CL.
            uint8_t count = (op & 2) ? get_r8(1) : 1;
            return shift((modrm >> 3) & 7, o, op & 1, count) || unknown();
        }
        case 0xD4: {
            uint8_t base = fetch8();
            if (base == 0) return divide_fault();
            uint8_t al = get_r8(0);
            // AL = 63 with base 10 gives AH = 6 and AL = 3; AAD below turns these back into 63 and
            // clears AH.
            set_r8(4, static_cast<uint8_t>(al / base));
            set_r8(0, static_cast<uint8_t>(al % base));
            set_szp(get_r8(0), false);
            return true;
        }
        case 0xD5: {
            uint8_t base = fetch8();
            c.regs[ax] = static_cast<uint8_t>(get_r8(0) + get_r8(4) * base);
            set_szp(get_r8(0), false);
            return true;
        }
        case 0xD7:
            set_r8(0, rd8(data_seg(cpu_seg::ds), static_cast<uint16_t>(c.regs[bx] + get_r8(0))));
            return true;
        case 0xE0: case 0xE1: case 0xE2: case 0xE3: {
            int8_t disp = static_cast<int8_t>(fetch8());
            bool jump;
            if (op == 0xE3) {
                jump = c.regs[cx] == 0;
            } else {
                --c.regs[cx];
                // The decrement touches no flag, so ZF still comes from the instruction before.
                // Starting with CX = 0 wraps to FFFF and jumps, which makes 65536 rounds; JCXZ
                // ahead of the loop avoids that.
                jump = c.regs[cx] != 0 && (op == 0xE2 || flag(zf) == (op == 0xE1));
            }
            if (jump) jump_relative(disp);
            return true;
        }
        case 0xE4: case 0xE5: case 0xEC: case 0xED: {
            uint16_t port = op < 0xEC ? fetch8() : c.regs[dx];
            set_r8(0, port_read(m, port));
            // A word transfer is two byte transfers, AL at the port and AH at the next one.
            if (op & 1) set_r8(4, port_read(m, static_cast<uint16_t>(port + 1)));
            return true;
        }
        case 0xE6: case 0xE7: case 0xEE: case 0xEF: {
            uint16_t port = op < 0xEE ? fetch8() : c.regs[dx];
            port_write(m, port, get_r8(0));
            if (op & 1) port_write(m, static_cast<uint16_t>(port + 1), get_r8(4));
            return true;
        }
        case 0xE8: {
            // Fetched before the push, so the return address is that of the next instruction: E8
            // at 0100 with displacement 0010 pushes 0103 and goes to 0113.
            int16_t disp = static_cast<int16_t>(fetch16());
            push(c.ip);
            jump_relative(disp);
            return true;
        }
        case 0xE9: jump_relative(static_cast<int16_t>(fetch16())); return true;
        case 0xEA: {
            // Kept aside because the segment word must still be fetched through the old CS:IP.
            uint16_t off = fetch16();
            c.segs[cpu_seg::cs] = fetch16();
            c.ip = off;
            return true;
        }
        case 0xEB: jump_relative(static_cast<int8_t>(fetch8())); return true;
        // IP stays behind the HLT, unlike after a waiting INT, so the next run goes on with the
        // following instruction.
        case 0xF4: stop = CpuStop::waiting; return false;  // HLT: on after the machine ran
        case 0xF5: set_flag(cf, !flag(cf)); return true;
        case 0xF6: case 0xF7: {
            uint8_t modrm = fetch8();
            Operand o = decode(modrm);
            return group3(o, (modrm >> 3) & 7, op & 1);
        }
        case 0xF8: set_flag(cf, false); return true;
        case 0xF9: set_flag(cf, true); return true;
        case 0xFA: set_flag(if_, false); return true;
        case 0xFB: set_flag(if_, true); return true;
        case 0xFC: set_flag(df, false); return true;
        case 0xFD: set_flag(df, true); return true;
        case 0xFE: case 0xFF: return group_ff(op);
        default: return unknown();
        }
    }
};

} // namespace

// Everything that must outlast the call is in `machine` and `cpu`, so a routine stopped by its
// budget or a wait is continued by calling again with the same two.
CpuStop cpu_run(Machine& machine, CpuState& cpu, uint32_t budget) {
    return Cpu(machine, cpu).run(budget);
}

void cpu_push(Machine& machine, CpuState& cpu, uint16_t value) { Cpu(machine, cpu).push(value); }

// Only SS and SP change. The stack grows downwards from its top, so the first word pushed lands at
// offset 03FE.
void cpu_use_scratch_stack(CpuState& cpu) {
    cpu.segs[cpu_seg::ss] = cpu_stack_segment;
    cpu.regs[cpu_reg::sp] = cpu_stack_top;
}

// The call comes from the return address, so that the routine's far return ends the run.
void cpu_far_call(Machine& machine, CpuState& cpu, uint16_t segment, uint16_t offset) {
    // Overwrites CS:IP so that far_call() pushes the return address. Nothing runs until cpu_run().
    // SS:SP must be set and any arguments pushed beforehand; the routine then finds the last one
    // pushed at SP + 4.
    cpu.segs[cpu_seg::cs] = cpu_return_segment;
    cpu.ip = cpu_return_offset;
    Cpu(machine, cpu).far_call(segment, offset);
}

} // namespace basic
