// Raw memory and port access: PEEK, POKE, INP, OUT, WAIT, VARPTR, VARPTR$, and the machine
// code entries CALL and USR.  Memory is addressed in the DEF SEG segment.
#include <algorithm>
#include <vector>

#include "exec/exec.h"
#include "exec/text_reader.h"
#include "expr/eval_parts.h"
#include "expr/strings.h"
#include "expr/variables.h"
#include "platform/cpu8086.h"
#include "platform/service.h"

namespace basic {
namespace {

uint32_t segment_address(const Interp& in, uint16_t offset) {
    return linear(in.expr.def_seg, offset);
}

// Two comma-separated arguments: an address (or port) and a byte.
struct AddressAndByte {
    uint16_t address;
    uint8_t byte;
};

AddressAndByte address_and_byte(Interp& in, TextPos& pos) {
    uint16_t a = eval_address(in, pos);
    expect_char(in, pos, ',');
    return {a, eval_byte(in, pos)};
}

// Instructions a routine runs between two looks at the machine's interrupts and Ctrl-Break.
constexpr uint32_t routine_budget = 1u << 16;

// A routine starts with DS and ES on the data area and SS:SP on the scratch stack.
CpuState routine_state() {
    CpuState cpu;
    cpu.segs[cpu_seg::ds] = data_segment;
    cpu.segs[cpu_seg::es] = data_segment;
    cpu_use_scratch_stack(cpu);
    return cpu;
}

// Runs a routine entered by `cpu_far_call` until it returns.  Between bursts the machine runs
// its interrupts and a Ctrl-Break stops the program as between statements.  A divide fault
// with no handler of the program is error 11; an instruction the processor does not have,
// or a service the ROM does not offer, is error 5.  After each burst the names are looked up
// again, since the routine may have changed any byte of the data area.
void run_routine(Interp& in, CpuState& cpu) {
    for (;;) {
        CpuStop stop = cpu_run(in.machine, cpu, routine_budget);
        forget_variable_places(in);
        if (stop == CpuStop::returned) return;
        if (stop == CpuStop::waiting) idle_wait(in.machine);
        else if (stop == CpuStop::divide_error) raise_error(in, err::division_by_zero);
        else if (stop != CpuStop::budget) raise_error(in, err::illegal_function_call);
        break_if_pending(in);
    }
}

// CALL's entry: a simple variable, created when missing; never an array element, since a
// bracket after the name opens the argument list.
VarRef entry_variable(Interp& in, TextPos& pos) {
    VarName name = read_name(in, pos);
    return {record_value(in, simple_record_for(in, name)), name.type};
}

} // namespace

TextPos fn_peek(Interp& in, TextPos pos) {
    paren_argument(in, pos);
    uint16_t offset = accumulator_address(in);
    in.acc = Value::integer(mem_read(in.machine, segment_address(in, offset)));
    return pos;
}

TextPos fn_inp(Interp& in, TextPos pos) {
    paren_argument(in, pos);
    uint16_t port = accumulator_address(in);
    in.acc = Value::integer(port_read(in.machine, port));
    return pos;
}

TextPos stmt_poke(Interp& in, TextPos pos) {
    AddressAndByte a = address_and_byte(in, pos);
    uint32_t at = segment_address(in, a.address);
    mem_write(in.machine, at, a.byte);
    // A byte of the interpreter's own area, the program text or a variable record may have
    // changed what a name or a decoded statement stands for; video memory and the rest not.
    uint32_t data = linear(data_segment, 0);
    uint32_t physical = at & 0xFFFFF;
    if (physical >= data && physical < data + in.arrays_end) forget_variable_places(in);
    return pos;
}

TextPos stmt_out(Interp& in, TextPos pos) {
    AddressAndByte a = address_and_byte(in, pos);
    port_write(in.machine, a.address, a.byte);
    return pos;
}

// Waits until ((port XOR xor-mask) AND and-mask) is non-zero; Ctrl-Break ends the wait and
// the run loop then acts on the break.
TextPos stmt_wait(Interp& in, TextPos pos) {
    AddressAndByte a = address_and_byte(in, pos);
    uint8_t xor_mask = 0;
    if (current_char(in, pos) == ',') {
        next_char(in, pos);
        xor_mask = eval_byte(in, pos);
    }
    while (((port_read(in.machine, a.address) ^ xor_mask) & a.byte) == 0) {
        idle_wait(in.machine);  // the interrupt handlers run, Ctrl-Break among them
        if (in.break_flag.load()) break;
    }
    return pos;
}

// VARPTR(name) is the address of the variable's value (an integer, so addresses from 32768
// read as negative); VARPTR$(name) is its type code and address as a 3-byte string.  A simple
// variable that does not exist is error 5 and is not created.
void operand_varptr(Interp& in, TextPos& pos) {
    bool as_string = in.mem[static_cast<Addr>(pos + 1)] == '$';
    if (as_string) ++pos;
    next_char(in, pos);
    expect_char(in, pos, '(');
    if (current_char(in, pos) == '#')  // a file control block: no files in the core yet
        raise_error(in, err::illegal_function_call);
    VarRef var = lookup_variable(in, pos, Lookup::Read);
    if (var.value == 0) raise_error(in, err::illegal_function_call);
    expect_char(in, pos, ')');
    if (!as_string) {
        in.acc = Value::integer(static_cast<int16_t>(var.value));
        return;
    }
    uint8_t bytes[3] = {static_cast<uint8_t>(var.type), static_cast<uint8_t>(var.value),
                        static_cast<uint8_t>(var.value >> 8)};
    make_temporary(in, bytes, 3);
}

// USR[n](x): the argument is evaluated (a string released); the entry must have been set by
// DEF USR.  The routine is entered at the entry offset in the DEF SEG segment with AL = the
// type code and BX = the data-area offset of the value area holding the argument's bytes (a
// string's 3-byte descriptor); the result is taken from there again, with the type unchanged.
void operand_usr(Interp& in, TextPos& pos) {
    uint8_t c = next_char(in, pos);
    uint8_t entry = 0;
    if (c >= 0x11 && c <= 0x1A) {  // the digit constants 0..9
        entry = static_cast<uint8_t>(c - 0x11);
        next_char(in, pos);
    }
    paren_argument(in, pos);
    ValType type = in.acc.type;
    StringRef argument = in.acc.is_string() ? take_string(in) : StringRef{};
    if (!(in.expr.usr_defined & (1u << entry)))  // never set by DEF USR
        raise_error(in, err::illegal_function_call);
    std::fill_n(&in.mem[layout::usr_value], 8, 0);
    if (type == ValType::String)
        write_descriptor(in, layout::usr_value, argument);
    else
        store_value(in, layout::usr_value, type);

    CpuState cpu = routine_state();
    cpu.regs[cpu_reg::ax] = static_cast<uint16_t>(type);
    cpu.regs[cpu_reg::bx] = layout::usr_value;
    cpu_far_call(in.machine, cpu, in.expr.def_seg, in.expr.usr_entry[entry]);
    run_routine(in, cpu);

    if (type != ValType::String) return load_value(in, layout::usr_value, type);
    // The string the descriptor names, copied as a new temporary before string space moves.
    StringRef s = read_descriptor(in, layout::usr_value);
    std::vector<uint8_t> text(s.length);
    for (uint16_t i = 0; i < s.length; ++i) text[i] = in.mem[static_cast<Addr>(s.text + i)];
    make_temporary(in, text.data(), s.length);
}

// CALL var [(var, ...)]: the routine at var's value in the DEF SEG segment is entered with a
// far call, the data-area offset of each argument's value pushed first, from left to right;
// it returns with RETF 2n.  DS and ES hold the data area.
TextPos stmt_call(Interp& in, TextPos pos) {
    VarRef entry = entry_variable(in, pos);
    load_value(in, entry.value, entry.type);
    uint16_t offset = accumulator_address(in);
    CpuState cpu = routine_state();
    if (current_char(in, pos) == '(') {
        do {
            next_char(in, pos);
            cpu_push(in.machine, cpu, find_variable(in, pos).value);
        } while (current_char(in, pos) == ',');
        expect_char(in, pos, ')');
    }
    cpu_far_call(in.machine, cpu, in.expr.def_seg, offset);
    run_routine(in, cpu);
    return pos;
}

} // namespace basic
