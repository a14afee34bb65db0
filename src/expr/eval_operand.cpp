// The operand parser: constants, variables, unary operators, parentheses, radix constants,
// ERR and ERL, and the dispatch of keyword operands.
#include <cstring>
#include <iterator>

#include "console/screen.h"
#include "exec/text_reader.h"
#include "expr/eval_parts.h"
#include "expr/output.h"
#include "expr/strings.h"
#include "expr/variables.h"
#include "graphics/graphics.h"

namespace basic {
namespace {

// Reads one operand of an expression and leaves its value in the accumulator. eval_operand tries
// digits, letters and stored constants first, then offers the character to a hook, and last
// searches a table that pairs lead bytes with routines. Unary operators and parentheses call back
// into the evaluator, so operands nest. Whichever path is taken must leave pos past the operand,
// where the precedence loop goes on.
bool is_letter(uint8_t c) { return c >= 'A' && c <= 'Z'; }

// A number written as text (not crunched into a constant), read by the number parser.
void number_in_text(Interp& in, TextPos& pos, ParseMode mode) {
    const uint8_t* start = &in.mem[pos];
    ParseResult r = parse_number(in.num, start, mode);
    in.acc = r.value;
    // The parser works on a raw pointer, so the distance it covered is added to pos; current_char
    // then settles on the next significant character.
    pos = static_cast<TextPos>(pos + (r.end - start));
    current_char(in, pos);
}

// A variable never assigned reads as 0 or "" and is not created by being read.
void variable_operand(Interp& in, TextPos& pos) {
    VarRef var = lookup_variable(in, pos, Lookup::Read);
    // Address 0 means the name was not found; var.type still tells which kind of default to
    // return.
    if (var.value != 0) {
        load_value(in, var.value, var.type);
    } else if (var.type == ValType::String) {
        in.acc = Value::string(layout::empty_descriptor);
    } else {
        in.acc = convert_to(in.num, Value::integer(0), var.type);
    }
}

// Checks no type, so a string passes through unchanged, and an operator after the operand is left
// to the calling loop.
void operand_plus(Interp& in, TextPos& pos) {
    next_char(in, pos);
    eval_operand(in, pos);
}

void operand_minus(Interp& in, TextPos& pos) {
    next_char(in, pos);
    // Operators that bind tighter than the minus are applied first, so the negation covers their
    // result.
    eval_level(in, pos, unary_minus_precedence);
    require_numeric(in);
    in.acc = num_neg(in.acc);
}

void operand_not(Interp& in, TextPos& pos) {
    next_char(in, pos);
    eval_level(in, pos, not_precedence);
    require_numeric(in);
    in.acc = num_not(in.acc);
}

void operand_quote(Interp& in, TextPos& pos) {
    pos = string_constant(in, static_cast<TextPos>(pos + 1));
    if (in.mem[pos] == '"') next_char(in, pos);
}

void operand_parens(Interp& in, TextPos& pos) {
    next_char(in, pos);
    eval_expression(in, pos);
    expect_char(in, pos, ')');
}

void operand_radix(Interp& in, TextPos& pos) { number_in_text(in, pos, ParseMode::Default); }

void operand_err(Interp& in, TextPos& pos) {
    in.acc = Value::integer(in.err_code);
    next_char(in, pos);
}

void operand_erl(Interp& in, TextPos& pos) {
    // A line number such as 40000 does not fit a signed 16-bit integer, so the result is a single.
    in.acc = single_from_unsigned(in.err_line);
    next_char(in, pos);
}

// INPUT$: the input statements' routine reads its own arguments after the token.
void operand_input_dollar(Interp& in, TextPos& pos) {
    next_char(in, pos);
    pos = fn_input_dollar(in, pos);
}

struct OperandRow {
    uint8_t token;
    OperandFn fn;
};

// Operands that begin with a token or a punctuation character.
constexpr OperandRow keyword_operands[] = {
    {tok::function_prefix, operand_function},
    {op::minus, operand_minus},
    {op::plus, operand_plus},
    {'"', operand_quote},
    {tok::op_not, operand_not},
    {'&', operand_radix},
    {tok::err, operand_err},
    {tok::erl, operand_erl},
    {tok::varptr, operand_varptr},
    {tok::usr, operand_usr},
    {tok::instr, operand_instr},
    {tok::screen, operand_screen},  // SCREEN(
    {tok::point, operand_point},
    {tok::inkey, operand_inkey},
    {tok::string_fn, operand_string},
    {tok::input, operand_input_dollar},
    {tok::csrlin, operand_csrlin},
    {tok::fn, operand_fn},
    {'(', operand_parens},
};

} // namespace

void eval_operand(Interp& in, TextPos& pos) {
    uint8_t c = current_char(in, pos);
    if (is_statement_end(c)) raise_error(in, err::missing_operand);
    if (is_digit(c)) return number_in_text(in, pos, ParseMode::Default);
    if (is_letter(c)) return variable_operand(in, pos);
    if (is_constant_lead(c)) {
        // The constant fields describe the character in hand, so they are read before pos moves
        // on.
        in.acc = constant_value(in);
        next_char(in, pos);
        return;
    }
    // Raised ahead of the table, so a handler can also claim a token that has a row there; it
    // hands back the new position in call.pos.
    HookCall call{pos, c};
    if (raise_hook(in, in.hooks, Hook::eval_no_operand_rule, call) == HookResult::Complete) {
        pos = call.pos;
        return;
    }
    for (const OperandRow& row : keyword_operands)
        if (row.token == c) return row.fn(in, pos);
    raise_error(in, err::syntax);
}

Value constant_value(Interp& in) {
    uint16_t word = static_cast<uint16_t>(in.const_value[0] | in.const_value[1] << 8);
    if (in.const_marker == 0x0E) return single_from_unsigned(word);
    // With word = 0x1000 the link occupies 0x1001 and 0x1002, so the line number is read at
    // 0x1003.
    if (in.const_marker == 0x0D)  // the byte before the line's link field
        return single_from_unsigned(in.mem.word(static_cast<Addr>(word + 3)));
    Value v;
    v.type = in.const_type;
    if (v.type == ValType::Double) {
        std::memcpy(v.b, in.const_value, 8);
    } else {
        // The type's code is also its size in bytes, and shorter values start at b[4]: a single
        // fills b[4] to b[7].
        std::memcpy(v.b + 4, in.const_value, static_cast<uint8_t>(v.type));
    }
    return v;
}

} // namespace basic
