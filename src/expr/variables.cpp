// Simple variables: names and types, the record search and creation, assignment, and the
// statements LET, SWAP and DEFINT/DEFSNG/DEFDBL/DEFSTR.
#include "expr/variables.h"

#include <cstring>

#include "exec/text_reader.h"
#include "expr/strings.h"
#include "runtime/memory.h"
#include "text/tokens.h"

namespace basic {
namespace {


bool is_letter(uint8_t c) { return c >= 'A' && c <= 'Z'; }
bool is_name_char(uint8_t c) { return is_letter(c) || is_digit(c) || c == '.'; }

ValType suffix_type(uint8_t c) {
    switch (c) {
    case '%': return ValType::Integer;
    case '$': return ValType::String;
    case '!': return ValType::Single;
    case '#': return ValType::Double;
    default: return ValType{0};
    }
}

} // namespace

VarName read_name(Interp& in, TextPos& pos, bool function_name) {
    uint8_t c = current_char(in, pos);
    if (!is_letter(c)) raise_error(in, err::syntax);
    VarName name;
    name.first = function_name ? static_cast<uint8_t>(c | 0x80) : c;
    TextPos p = static_cast<TextPos>(pos + 1);
    if (is_name_char(in.mem[p])) name.second = in.mem[p++];
    while (is_name_char(in.mem[p])) {
        if (name.extra_count == max_extra_name_chars) raise_error(in, err::syntax);
        name.extra[name.extra_count++] = static_cast<uint8_t>(in.mem[p++] | 0x80);
    }
    ValType t = suffix_type(in.mem[p]);
    if (t != ValType{0}) {
        ++p;
        name.type = t;
    } else {
        name.type = static_cast<ValType>(in.expr.default_type[c - 'A']);
    }
    name.end = p;
    pos = static_cast<TextPos>(p - 1);
    next_char(in, pos);
    return name;
}

bool record_matches(const Interp& in, Addr record, const VarName& name) {
    if (in.mem[static_cast<Addr>(record + 1)] != name.first) return false;
    if (in.mem[record] != static_cast<uint8_t>(name.type)) return false;
    if (in.mem[static_cast<Addr>(record + 2)] != name.second) return false;
    if (in.mem[static_cast<Addr>(record + 3)] != name.extra_count) return false;
    return std::memcmp(&in.mem.base[static_cast<Addr>(record + 4)], name.extra,
                       name.extra_count) == 0;
}

void write_record_header(Interp& in, Addr record, const VarName& name) {
    in.mem[record] = static_cast<uint8_t>(name.type);
    in.mem[static_cast<Addr>(record + 1)] = name.first;
    in.mem[static_cast<Addr>(record + 2)] = name.second;
    in.mem[static_cast<Addr>(record + 3)] = name.extra_count;
    for (uint8_t i = 0; i < name.extra_count; ++i)
        in.mem[static_cast<Addr>(record + 4 + i)] = name.extra[i];
}

namespace {

Addr search_simple(const Interp& in, Addr from, Addr to, const VarName& name) {
    for (Addr r = from; r < to; r = simple_record_end(in, r))
        if (record_matches(in, r, name)) return r;
    return 0;
}

} // namespace

Addr find_simple_record(const Interp& in, const VarName& name) {
    if (in.expr.fn_depth != 0) {
        Addr block = layout::active_block_records;
        Addr end = static_cast<Addr>(block + in.mem.word(layout::active_block_length));
        if (Addr r = search_simple(in, block, end, name)) return r;
    }
    return search_simple(in, in.variables_start, in.arrays_start, name);
}

Addr simple_record_for(Interp& in, const VarName& name) {
    Addr record = find_simple_record(in, name);
    return record ? record : create_simple_record(in, name);
}

Addr create_simple_record(Interp& in, const VarName& name) {
    uint16_t size = static_cast<uint16_t>(name.header_size() + type_size(name.type));
    room_check(in, static_cast<uint32_t>(in.arrays_end) + size);
    Addr record = in.arrays_start;
    std::memmove(&in.mem[static_cast<Addr>(record + size)], &in.mem[record],
                 in.arrays_end - in.arrays_start);
    write_record_header(in, record, name);
    std::memset(&in.mem[record_value(in, record)], 0, type_size(name.type));
    in.arrays_start = static_cast<Addr>(in.arrays_start + size);
    in.arrays_end = static_cast<Addr>(in.arrays_end + size);
    forget_variable_places(in);  // the arrays have moved
    return record;
}

namespace {

// The remembered place for a lookup starting at `pos`: only names in the program text, and
// not while a user function's parameters can hide the variables of the same name.
VarPlace* place_slot(Interp& in, TextPos pos) {
    if (in.expr.fn_depth != 0 || pos < in.program_start || pos >= in.variables_start)
        return nullptr;
    return &in.expr.places[(pos ^ (pos >> 9)) % var_place_count];
}

bool place_valid(const Interp& in, const VarPlace* place, TextPos pos) {
    return place && place->name_at == pos && place->generation == in.expr.places_generation;
}

} // namespace

VarRef lookup_variable(Interp& in, TextPos& pos, Lookup mode) {
    if (in.hooks[Hook::variable_lookup]) {  // the call record is built only for a handler
        HookCall call{pos};
        raise_hook(in, in.hooks, Hook::variable_lookup, call);
    }
    TextPos at = pos;
    VarPlace* place = place_slot(in, at);
    if (place_valid(in, place, at) && !place->array) {
        // The same text, records and default types: the name ends where it ended before.
        pos = place->name_last;
        next_char(in, pos);
        return {place->place, place->type};
    }
    VarName name = read_name(in, pos);
    uint8_t c = current_char(in, pos);
    if (c == '(' || c == '[') return lookup_array_element(in, pos, name, mode, place, at);
    Addr record = find_simple_record(in, name);
    if (record == 0 && mode == Lookup::Read) return {0, name.type};
    if (record == 0) record = create_simple_record(in, name);
    Addr value = record_value(in, record);
    if (place)
        *place = {at, static_cast<TextPos>(name.end - 1), value, in.expr.places_generation,
                  name.type, false};
    return {value, name.type};
}

VarRef find_variable(Interp& in, TextPos& pos) { return lookup_variable(in, pos, Lookup::Create); }

// ---- Values and assignment -------------------------------------------------------------------

namespace {

// Where a value of type `t` sits in the accumulator's 8 bytes.
unsigned acc_offset(ValType t) { return t == ValType::Double ? 0 : 4; }

} // namespace

// Integers and singles, nearly every load and store, move as whole words.
void load_value(Interp& in, Addr value, ValType t) {
    const DataArea& mem = in.mem;
    switch (t) {
    case ValType::String:
        in.acc = Value::string(value);
        return;
    case ValType::Integer:
        in.acc = Value::integer(static_cast<int16_t>(mem.word(value)));
        return;
    case ValType::Single:
        in.acc = Value::single_bytes(mem[value], mem[static_cast<Addr>(value + 1)],
                                     mem[static_cast<Addr>(value + 2)],
                                     mem[static_cast<Addr>(value + 3)]);
        return;
    case ValType::Double:
        break;
    }
    Value v;
    v.type = t;
    for (unsigned i = 0; i < type_size(t); ++i)
        v.b[acc_offset(t) + i] = mem[static_cast<Addr>(value + i)];
    in.acc = v;
}

void store_value(Interp& in, Addr value, ValType t) {
    const Value& acc = in.acc;
    if (t == ValType::Integer) {
        in.mem.set_word(value, static_cast<uint16_t>(acc.b[4] | acc.b[5] << 8));
        return;
    }
    if (t == ValType::Single) {
        in.mem.set_dword(value, uint32_t{acc.b[4]} | uint32_t{acc.b[5]} << 8 |
                                    uint32_t{acc.b[6]} << 16 | uint32_t{acc.b[7]} << 24);
        return;
    }
    for (unsigned i = 0; i < type_size(t); ++i)
        in.mem[static_cast<Addr>(value + i)] = in.acc.b[acc_offset(t) + i];
}

void assign_string(Interp& in, Addr target) {
    Addr source = in.acc.descriptor();
    StringRef s = read_descriptor(in, source);
    bool temporary = is_temporary(in, source);
    // Text in the interpreter's buffers is overwritten by the next line, and text of another
    // variable in string space must not be shared: both get their own copy.  Program text is
    // used in place, and a temporary's text in string space simply changes hands.
    bool in_buffer = s.text < in.program_start;
    bool shared = s.text >= in.arrays_end && !temporary;
    if (s.length != 0 && (in_buffer || shared)) {
        Addr text = allocate_string(in, s.length);
        s = read_descriptor(in, source);  // making room may have moved it
        std::memmove(&in.mem[text], &in.mem[s.text], s.length);
        s.text = text;
    }
    // The slot is popped without giving string space back: the text now belongs to the variable.
    if (temporary && source + 3 == in.expr.temp_top) in.expr.temp_top = source;
    write_descriptor(in, target, s);
}

void assign_variable(Interp& in, const VarRef& var) {
    if (store_same_type(in, var.value, var.type)) return;
    convert_accumulator(in, var.type);
    if (var.type == ValType::String)
        assign_string(in, var.value);
    else
        store_value(in, var.value, var.type);
}

// ---- Statements ------------------------------------------------------------------------------

TextPos stmt_let(Interp& in, TextPos pos) {
    VarRef var = find_variable(in, pos);
    eval_after_equals(in, pos);
    assign_variable(in, var);
    return pos;
}

TextPos stmt_swap(Interp& in, TextPos pos) {
    VarRef a = find_variable(in, pos);
    uint8_t saved[8];
    std::memcpy(saved, &in.mem[a.value], type_size(a.type));
    expect_char(in, pos, ',');
    Addr arrays_before = in.arrays_start;
    VarRef b = find_variable(in, pos);
    if (a.type != b.type) raise_error(in, err::type_mismatch);
    if (in.arrays_start != arrays_before) raise_error(in, err::illegal_function_call);
    std::memmove(&in.mem[a.value], &in.mem[b.value], type_size(a.type));
    std::memcpy(&in.mem[b.value], saved, type_size(a.type));
    return pos;
}

namespace {

// A letter range list: `X` or `X-Y` items separated by commas.
TextPos set_default_types(Interp& in, TextPos pos, ValType t) {
    for (;;) {
        uint8_t first = current_char(in, pos);
        if (!is_letter(first)) raise_error(in, err::syntax);
        uint8_t last = first;
        uint8_t c = next_char(in, pos);
        if (c == tok::minus) {
            last = next_char(in, pos);
            if (!is_letter(last) || last < first) raise_error(in, err::syntax);
            c = next_char(in, pos);
        }
        for (uint8_t l = first; l <= last; ++l)
            in.expr.default_type[l - 'A'] = static_cast<uint8_t>(t);
        forget_variable_places(in);  // the same names now mean other variables
        if (c != ',') return pos;
        next_char(in, pos);
    }
}

} // namespace

TextPos stmt_defstr(Interp& in, TextPos pos) {
    return set_default_types(in, pos, ValType::String);
}
TextPos stmt_defint(Interp& in, TextPos pos) {
    return set_default_types(in, pos, ValType::Integer);
}
TextPos stmt_defsng(Interp& in, TextPos pos) {
    return set_default_types(in, pos, ValType::Single);
}
TextPos stmt_defdbl(Interp& in, TextPos pos) {
    return set_default_types(in, pos, ValType::Double);
}

} // namespace basic
