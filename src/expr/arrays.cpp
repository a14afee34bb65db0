// Arrays: element lookup and implicit creation, DIM, ERASE and OPTION BASE.
#include <cstring>

#include "exec/text_reader.h"
#include "expr/variables.h"
#include "runtime/memory.h"

namespace basic {
namespace {

constexpr uint8_t tok_base_letters[] = {'B', 'A', 'S', 'E'};
constexpr uint16_t implicit_bound = 10;

// Evaluates the subscript list at `pos` (the opening bracket in hand) and pushes the
// subscripts, reduced by the array base, on the machine stack, the first deepest.  Returns
// their number.
uint8_t push_subscripts(Interp& in, TextPos& pos) {
    unsigned count = 0;
    for (;;) {
        next_char(in, pos);
        int16_t s = eval_integer(in, pos);
        if (s < 0) raise_error(in, err::illegal_function_call);
        if (s < in.expr.option_base) raise_error(in, err::subscript_out_of_range);
        if (count == 255) raise_error(in, err::subscript_out_of_range);
        stack_check(in, 1);
        push_word(in, static_cast<uint16_t>(s - in.expr.option_base));
        ++count;
        uint8_t c = current_char(in, pos);
        if (c == ')' || c == ']') break;
        if (c != ',') raise_error(in, err::syntax);
    }
    next_char(in, pos);
    return static_cast<uint8_t>(count);
}

// The byte count of the elements of an array with the given dimension sizes; error 9 when it
// does not fit in 16 bits.
uint16_t element_bytes(Interp& in, ValType t, const uint16_t* sizes, uint8_t dims) {
    uint32_t bytes = type_size(t);
    for (uint8_t i = 0; i < dims; ++i) {
        bytes *= sizes[i];
        if (bytes > 0xFFFF) raise_error(in, err::subscript_out_of_range);
    }
    return static_cast<uint16_t>(bytes);
}

// Appends a zeroed array record with dimension sizes `sizes` (the first dimension first) to the
// array area.
Addr create_array(Interp& in, const VarName& name, const uint16_t* sizes, uint8_t dims) {
    uint16_t bytes = element_bytes(in, name.type, sizes, dims);
    uint32_t after_length = 1u + 2u * dims + bytes;
    uint32_t size = name.header_size() + 2u + after_length;
    uint32_t new_end = in.arrays_end + size;
    if (new_end > 0xFFFF) raise_error(in, err::out_of_memory);
    room_check(in, new_end);
    Addr record = in.arrays_end;
    write_record_header(in, record, name);
    Addr body = record_value(in, record);
    in.mem.set_word(body, static_cast<uint16_t>(after_length));
    in.mem[static_cast<Addr>(body + 2)] = dims;
    for (uint8_t i = 0; i < dims; ++i)
        in.mem.set_word(static_cast<Addr>(body + 3 + 2 * i), sizes[dims - 1 - i]);
    std::memset(&in.mem[array_elements(in, record)], 0, bytes);
    in.arrays_end = static_cast<Addr>(new_end);
    return record;
}

// The address of the element whose reduced subscripts are `subs` (the first first).
Addr element_address(Interp& in, Addr record, const uint16_t* subs, uint8_t dims) {
    Addr body = record_value(in, record);
    if (in.mem[static_cast<Addr>(body + 2)] != dims) raise_error(in, err::subscript_out_of_range);
    uint32_t index = 0;
    for (uint8_t i = 0; i < dims; ++i) {  // the sizes are stored last dimension first
        uint16_t size = in.mem.word(static_cast<Addr>(body + 3 + 2 * i));
        uint16_t s = subs[dims - 1 - i];
        if (s >= size) raise_error(in, err::subscript_out_of_range);
        index = index * size + s;
    }
    auto t = static_cast<ValType>(in.mem[record]);
    return static_cast<Addr>(array_elements(in, record) + index * type_size(t));
}

} // namespace

Addr find_array_record(const Interp& in, const VarName& name) {
    for (Addr r = in.arrays_start; r < in.arrays_end; r = array_record_end(in, r))
        if (record_matches(in, r, name)) return r;
    return 0;
}

VarRef lookup_array_element(Interp& in, TextPos& pos, const VarName& name, Lookup mode) {
    uint8_t dims = push_subscripts(in, pos);
    uint16_t subs[255];
    for (int i = dims - 1; i >= 0; --i) subs[i] = pop_word(in);
    Addr record = find_array_record(in, name);
    if (record != 0 && mode == Lookup::Dim) raise_error(in, err::duplicate_definition);
    if (mode == Lookup::Dim) {
        uint16_t sizes[255];
        for (uint8_t i = 0; i < dims; ++i) sizes[i] = static_cast<uint16_t>(subs[i] + 1);
        create_array(in, name, sizes, dims);
        return {0, name.type};
    }
    if (record == 0) {
        uint16_t sizes[255];
        uint16_t size = static_cast<uint16_t>(implicit_bound + 1 - in.expr.option_base);
        for (uint8_t i = 0; i < dims; ++i) sizes[i] = size;
        record = create_array(in, name, sizes, dims);
    }
    return {element_address(in, record, subs, dims), name.type};
}

TextPos stmt_dim(Interp& in, TextPos pos) {
    for (;;) {
        lookup_variable(in, pos, Lookup::Dim);
        uint8_t c = current_char(in, pos);
        if (c != ',') return pos;
        next_char(in, pos);
    }
}

TextPos stmt_erase(Interp& in, TextPos pos) {
    for (;;) {
        VarName name = read_name(in, pos);
        Addr record = find_array_record(in, name);
        if (record == 0) raise_error(in, err::illegal_function_call);
        Addr next = array_record_end(in, record);
        std::memmove(&in.mem[record], &in.mem[next], in.arrays_end - next);
        in.arrays_end = static_cast<Addr>(in.arrays_end - (next - record));
        uint8_t c = current_char(in, pos);
        if (c != ',') return pos;
        next_char(in, pos);
    }
}

TextPos stmt_option(Interp& in, TextPos pos) {
    for (uint8_t letter : tok_base_letters) {
        if (current_char(in, pos) != letter) raise_error(in, err::syntax);
        next_char(in, pos);
    }
    uint8_t c = current_char(in, pos);
    uint8_t base;
    if (c == 0x11 || c == 0x12)  // the digit constants 0 and 1
        base = static_cast<uint8_t>(c - 0x11);
    else if (c == '0' || c == '1')  // digits written straight after the word
        base = static_cast<uint8_t>(c - '0');
    else
        raise_error(in, err::syntax);
    next_char(in, pos);
    if (base != in.expr.option_base &&
        (in.expr.option_base_set || in.arrays_end != in.arrays_start))
        raise_error(in, err::duplicate_definition);
    in.expr.option_base = base;
    in.expr.option_base_set = 1;
    return pos;
}

} // namespace basic
