// What the evaluator's files share: the precedence loop, the operand parser, the operand and
// function routines, operands saved on the machine stack, and the calls into the numeric core.
#pragma once
#include <cstdint>

#include "expr/eval.h"
#include "runtime/interp.h"

namespace basic {

namespace tok {
constexpr uint8_t input = 0x85, screen = 0xC8, usr = 0xD0, fn = 0xD1, op_not = 0xD3;
constexpr uint8_t erl = 0xD4, err = 0xD5, string_fn = 0xD6, instr = 0xD8, varptr = 0xDA;
constexpr uint8_t csrlin = 0xDB, point = 0xDC, inkey = 0xDE;
constexpr uint8_t greater = 0xE6, equals = 0xE7, less = 0xE8;
constexpr uint8_t function_prefix = 0xFF;
} // namespace tok

// The precedence loop: evaluates operands and the operators that bind tighter than `waiting`.
void eval_level(Interp& in, TextPos& pos, uint8_t waiting);

// One operand: a constant, a variable, a function, a parenthesised expression, or a unary
// operator with its operand.
void eval_operand(Interp& in, TextPos& pos);

// A routine for an operand that starts with a keyword token (the token in hand).
using OperandFn = void (*)(Interp&, TextPos&);

// ---- Operand routines of the other files -----------------------------------------------------

void operand_function(Interp& in, TextPos& pos);  // 0xFF and a function number
void operand_fn(Interp& in, TextPos& pos);        // FN name [(args)]
void operand_usr(Interp& in, TextPos& pos);
void operand_varptr(Interp& in, TextPos& pos);    // VARPTR and VARPTR$
void operand_instr(Interp& in, TextPos& pos);
void operand_string(Interp& in, TextPos& pos);    // STRING$

// Function arguments: `(` expression `)`, leaving the overflow-message mode at 1 for the
// function's own computation.
void paren_argument(Interp& in, TextPos& pos);
// The accumulator as a byte 0..255 (CINT rule; error 5 outside).
uint8_t accumulator_byte(Interp& in);
// The accumulator as an unsigned 16-bit address (-32768..65535; error 6 outside).
uint16_t accumulator_address(Interp& in);

// String functions of the core function table.
TextPos fn_left(Interp& in, TextPos pos);
TextPos fn_right(Interp& in, TextPos pos);
TextPos fn_mid(Interp& in, TextPos pos);
TextPos fn_len(Interp& in, TextPos pos);
TextPos fn_str(Interp& in, TextPos pos);
TextPos fn_val(Interp& in, TextPos pos);
TextPos fn_asc(Interp& in, TextPos pos);
TextPos fn_chr(Interp& in, TextPos pos);
TextPos fn_space(Interp& in, TextPos pos);
TextPos fn_oct(Interp& in, TextPos pos);
TextPos fn_hex(Interp& in, TextPos pos);
TextPos fn_fre(Interp& in, TextPos pos);
// Memory and port functions.
TextPos fn_peek(Interp& in, TextPos pos);
TextPos fn_inp(Interp& in, TextPos pos);

// ---- Operands saved on the machine stack -----------------------------------------------------

// Pushes a value (a string as its descriptor address) in as many words as its type needs.
void push_value(Interp& in, const Value& v);
Value pop_value(Interp& in, ValType t);

} // namespace basic
