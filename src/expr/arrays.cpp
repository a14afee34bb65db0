// Arrays: element lookup and implicit creation, DIM, ERASE and OPTION BASE.
#include <cstring>

#include "exec/text_reader.h"
#include "expr/variables.h"
#include "runtime/memory.h"

namespace basic {
namespace {

constexpr uint8_t tok_base_letters[] = {'B', 'A', 'S', 'E'};
constexpr uint16_t implicit_bound = 10;

// The subscripts of one lookup, reduced by the array base, where they lie on the machine
// stack: pushed one by one, the first deepest.
struct Subscripts {
    Addr top = 0;  // the stack pointer after the last one was pushed
    uint8_t count = 0;

    uint16_t at(const Interp& in, uint8_t i) const {  // the first is 0
        return in.mem.word(static_cast<Addr>(top + 2 * (count - 1 - i)));
    }
};

// Evaluates the subscript list at `pos` (the opening bracket in hand) and pushes the
// subscripts on the machine stack.
Subscripts push_subscripts(Interp& in, TextPos& pos) {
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
    return {in.sp, static_cast<uint8_t>(count)};
}

// Appends a zeroed array record to the array area.  Each dimension has the size
// `implicit_size`, or with 0 the size its bound (the subscript given to DIM) calls for.
Addr create_array(Interp& in, const VarName& name, Subscripts subs, uint16_t implicit_size) {
    auto size_of = [&](uint8_t i) {
        return implicit_size ? implicit_size : static_cast<uint16_t>(subs.at(in, i) + 1);
    };
    uint32_t bytes = type_size(name.type);
    for (uint8_t i = 0; i < subs.count; ++i) {
        bytes *= size_of(i);
        if (bytes > 0xFFFF) raise_error(in, err::subscript_out_of_range);
    }
    uint32_t after_length = 1u + 2u * subs.count + bytes;
    uint32_t new_end = in.arrays_end + name.header_size() + 2u + after_length;
    if (new_end > 0xFFFF) raise_error(in, err::out_of_memory);
    room_check(in, new_end);
    Addr record = in.arrays_end;
    write_record_header(in, record, name);
    Addr body = record_value(in, record);
    in.mem.set_word(body, static_cast<uint16_t>(after_length));
    in.mem[static_cast<Addr>(body + 2)] = subs.count;
    for (uint8_t i = 0; i < subs.count; ++i)  // the last dimension first
        in.mem.set_word(static_cast<Addr>(body + 3 + 2 * i), size_of(subs.count - 1 - i));
    std::memset(&in.mem[array_elements(in, record)], 0, bytes);
    in.arrays_end = static_cast<Addr>(new_end);
    forget_variable_places(in);
    return record;
}

// The address of the element the subscripts select.
Addr element_address(Interp& in, Addr record, Subscripts subs) {
    Addr body = record_value(in, record);
    if (in.mem[static_cast<Addr>(body + 2)] != subs.count)
        raise_error(in, err::subscript_out_of_range);
    uint32_t index = 0;
    for (uint8_t i = 0; i < subs.count; ++i) {  // the sizes are stored last dimension first
        uint16_t size = in.mem.word(static_cast<Addr>(body + 3 + 2 * i));
        uint16_t s = subs.at(in, static_cast<uint8_t>(subs.count - 1 - i));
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

VarRef lookup_array_element(Interp& in, TextPos& pos, const VarName& name, Lookup mode,
                            VarPlace* place, TextPos at) {
    Subscripts subs = push_subscripts(in, pos);
    // The subscripts may have created variables or arrays: the place is checked after them.
    bool still = place && place->name_at == at && place->array &&
                 place->generation == in.expr.places_generation;
    Addr record = still && mode != Lookup::Dim ? place->place : find_array_record(in, name);
    VarRef element{0, name.type};
    if (mode == Lookup::Dim) {
        if (record != 0) raise_error(in, err::duplicate_definition);
        create_array(in, name, subs, 0);
    } else {
        if (record == 0)
            record = create_array(in, name, subs, implicit_bound + 1 - in.expr.option_base);
        element.value = element_address(in, record, subs);
        if (place && !still)
            *place = {at, 0, record, in.expr.places_generation, name.type, true};
    }
    in.sp = static_cast<Addr>(in.sp + 2 * subs.count);
    return element;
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
        forget_variable_places(in);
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
