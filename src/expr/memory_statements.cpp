// Raw memory and port access: PEEK, POKE, INP, OUT, WAIT, VARPTR, VARPTR$, and the machine
// code entries CALL and USR.  Memory is addressed in the DEF SEG segment.
#include "exec/text_reader.h"
#include "expr/eval_parts.h"
#include "expr/strings.h"
#include "expr/variables.h"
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
// DEF USR.  Machine code cannot be entered yet, so a defined entry is error 5 as well.
void operand_usr(Interp& in, TextPos& pos) {
    uint8_t c = next_char(in, pos);
    uint8_t entry = 0;
    if (c >= 0x11 && c <= 0x1A) {  // the digit constants 0..9
        entry = static_cast<uint8_t>(c - 0x11);
        next_char(in, pos);
    }
    paren_argument(in, pos);
    if (in.acc.is_string()) take_string(in);
    if (!(in.expr.usr_defined & (1u << entry)))  // never set by DEF USR
        raise_error(in, err::illegal_function_call);
    raise_error(in, err::illegal_function_call);
}

// CALL var [(var, ...)]: the entry offset is var's value; each argument must be a variable,
// whose address would be passed.  Machine code cannot be entered yet: error 5.
TextPos stmt_call(Interp& in, TextPos pos) {
    VarRef entry = lookup_variable(in, pos, Lookup::Create);
    load_value(in, entry.value, entry.type);
    accumulator_address(in);
    if (current_char(in, pos) == '(') {
        do {
            next_char(in, pos);
            find_variable(in, pos);
        } while (current_char(in, pos) == ',');
        expect_char(in, pos, ')');
    }
    raise_error(in, err::illegal_function_call);
}

} // namespace basic
