// DEF (FN, USR, SEG) and the call of a user function.
//
// A call binds its arguments in a parameter block of variable records that the variable lookup
// searches first while the body is evaluated.  The caller's block is saved on the machine
// stack and linked from the new one, so that the string collector finds every block and deep
// recursion ends in the stack check.
#include <cstring>

#include "exec/text_reader.h"
#include "expr/eval_parts.h"
#include "expr/expr.h"
#include "expr/strings.h"
#include "expr/variables.h"
#include "runtime/memory.h"

namespace basic {
namespace {

constexpr uint16_t even(uint16_t n) { return static_cast<uint16_t>((n + 1) & ~1u); }

// The rest of a DEF FN statement is passed over as DATA is: up to a colon or the line's end
// that is not inside quotes.
TextPos skip_definition(Interp& in, TextPos pos) {
    uint8_t c = current_char(in, pos);
    while (!is_statement_end(c)) {
        if (c == '"') {
            do ++pos;
            while (in.mem[pos] != 0 && in.mem[pos] != '"');
            if (in.mem[pos] == 0) return pos;
        }
        c = next_char(in, pos);
    }
    return pos;
}

TextPos def_fn(Interp& in, TextPos pos) {
    next_char(in, pos);
    VarName name = read_name(in, pos, true);
    Addr record = simple_record_for(in, name);
    if (in.current_line == direct_mode_line) raise_error(in, err::illegal_direct);
    in.mem.set_word(record_value(in, record), name.end);
    if (current_char(in, pos) == '(') {
        do {
            next_char(in, pos);
            simple_record_for(in, read_name(in, pos));
        } while (current_char(in, pos) == ',');
        expect_char(in, pos, ')');
    }
    return skip_definition(in, pos);
}

// DEF USR[n] = address.
TextPos def_usr(Interp& in, TextPos pos) {
    uint8_t c = next_char(in, pos);
    uint8_t entry = 0;
    if (c >= 0x11 && c <= 0x1A) {  // the digit constants 0..9
        entry = static_cast<uint8_t>(c - 0x11);
        next_char(in, pos);
    }
    eval_after_equals(in, pos);
    in.expr.usr_entry[entry] = accumulator_address(in);
    in.expr.usr_defined = static_cast<uint16_t>(in.expr.usr_defined | 1u << entry);
    return pos;
}

// DEF SEG [= address]; without an address the interpreter's data segment again.
TextPos def_seg(Interp& in, TextPos pos) {
    for (uint8_t letter : {'S', 'E', 'G'}) {
        if (current_char(in, pos) != letter) raise_error(in, err::syntax);
        next_char(in, pos);
    }
    if (current_char(in, pos) != tok::equals) {
        in.expr.def_seg = data_segment;
        return pos;
    }
    eval_after_equals(in, pos);
    in.expr.def_seg = accumulator_address(in);
    return pos;
}

} // namespace

TextPos stmt_def(Interp& in, TextPos pos) {
    uint8_t c = current_char(in, pos);
    if (c == tok::fn) return def_fn(in, pos);
    if (c == tok::usr) return def_usr(in, pos);
    if (c == 'S') return def_seg(in, pos);
    raise_error(in, err::syntax);
}

// ---- Calls -----------------------------------------------------------------------------------

namespace {

// Evaluates the arguments against the definition's parameter list, converting each to its
// parameter's type, and pushes value and parameter record per argument.  `def` and `pos` are
// on the opening brackets.  Returns the number of arguments.
unsigned push_arguments(Interp& in, TextPos& def, TextPos& pos) {
    if (current_char(in, pos) != '(') raise_error(in, err::syntax);
    unsigned count = 0;
    for (;;) {
        next_char(in, def);
        Addr record = simple_record_for(in, read_name(in, def));
        next_char(in, pos);
        eval_expression(in, pos);
        convert_accumulator(in, static_cast<ValType>(in.mem[record]));
        stack_check(in, 4);
        push_value(in, in.acc);
        push_word(in, record);
        ++count;
        uint8_t d = current_char(in, def);
        uint8_t c = current_char(in, pos);
        if (d != c || (c != ',' && c != ')')) raise_error(in, err::syntax);
        if (c == ')') break;
    }
    next_char(in, def);
    next_char(in, pos);
    return count;
}

// Moves the pushed arguments into the block under construction, last argument first; a
// string is stored with the assignment rules (a temporary adopted, a variable's text copied).
void build_block(Interp& in, unsigned count) {
    for (; count > 0; --count) {
        Addr record = pop_word(in);
        auto t = static_cast<ValType>(in.mem[record]);
        Value v = pop_value(in, t);
        uint8_t length = in.mem[layout::building_block_length];
        uint8_t header = static_cast<uint8_t>(4 + in.mem[static_cast<Addr>(record + 3)]);
        unsigned size = header + type_size(t);
        if (length + size > layout::parameter_block_max)
            raise_error(in, err::illegal_function_call);
        Addr at = static_cast<Addr>(layout::building_block_records + length);
        std::memmove(&in.mem[at], &in.mem[record], header);
        in.acc = v;
        if (t == ValType::String)
            assign_string(in, static_cast<Addr>(at + header));
        else
            store_value(in, static_cast<Addr>(at + header), t);
        in.mem[layout::building_block_length] = static_cast<uint8_t>(length + size);
    }
}

// The caller's block goes onto the machine stack; the block just built becomes the active one.
void activate_block(Interp& in) {
    uint16_t saved = even(static_cast<uint16_t>(4 + in.mem.word(layout::active_block_length)));
    stack_check(in, static_cast<uint16_t>(saved / 2));
    in.sp = static_cast<Addr>(in.sp - saved);
    std::memmove(&in.mem[in.sp], &in.mem[layout::active_block], saved);
    uint8_t length = in.mem[layout::building_block_length];
    in.mem.set_word(layout::active_block, in.sp);
    in.mem.set_word(layout::active_block_length, length);
    std::memmove(&in.mem[layout::active_block_records], &in.mem[layout::building_block_records],
                 length);
    in.mem[layout::building_block_length] = 0;
    ++in.expr.fn_depth;
}

void deactivate_block(Interp& in) {
    Addr saved = in.mem.word(layout::active_block);
    uint16_t size = static_cast<uint16_t>(4 + in.mem.word(static_cast<Addr>(saved + 2)));
    std::memmove(&in.mem[layout::active_block], &in.mem[saved], size);
    in.sp = static_cast<Addr>(saved + even(size));
    --in.expr.fn_depth;
}

// `=` and the body, which must end the DEF statement.
void evaluate_body(Interp& in, TextPos def) {
    eval_after_equals(in, def);
    if (!is_statement_end(current_char(in, def))) raise_error(in, err::syntax);
    // A parameter's own descriptor disappears with the block: the result gets its own copy.
    if (in.acc.is_string() && !is_temporary(in, in.acc.descriptor()))
        copy_to_temporary(in, in.acc.descriptor());
}

} // namespace

void operand_fn(Interp& in, TextPos& pos) {
    next_char(in, pos);
    VarName name = read_name(in, pos, true);
    Addr record = simple_record_for(in, name);
    TextPos def = in.mem.word(record_value(in, record));
    if (def == 0) raise_error(in, err::undefined_user_function);
    unsigned count = 0;
    if (current_char(in, def) == '(') count = push_arguments(in, def, pos);
    build_block(in, count);
    activate_block(in);
    evaluate_body(in, def);
    deactivate_block(in);
    convert_accumulator(in, name.type);
}

void reset_expression_state(Interp& in) {
    in.expr.fn_depth = 0;
    in.mem.set_word(layout::active_block, 0);
    in.mem.set_word(layout::active_block_length, 0);
    in.mem[layout::building_block_length] = 0;
    forget_variable_places(in);
}

} // namespace basic
