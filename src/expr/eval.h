// The expression evaluator and the evaluator helpers statements use.  Every routine reads the
// text at the character in hand (`pos` points at it) and leaves `pos` on the first significant
// character after what it read; the value is in `in.acc`.
#pragma once
#include <cstdint>

#include "runtime/interp.h"

namespace basic {

void eval_expression(Interp& in, TextPos& pos);
// expect '=' then evaluate
void eval_after_equals(Interp& in, TextPos& pos);
// numeric expression converted to an integer by the CINT rule
int16_t eval_integer(Interp& in, TextPos& pos);
// 0..255, else error 5
uint8_t eval_byte(Interp& in, TextPos& pos);
// unsigned 16-bit address: -32768..65535, negative values taken modulo 65536
uint16_t eval_address(Interp& in, TextPos& pos);
// error 13 unless the accumulator holds a string / a number
void require_string(Interp& in);
void require_numeric(Interp& in);
// Converts the accumulator to type `t` as assignment does (CINT rule for integers, error 13
// for a string where a number belongs or the reverse).
void convert_accumulator(Interp& in, ValType t);

// Hook point 0x9E (`Hook::eval_binary`) is raised before a binary operator's left operand is
// prepared, with `ch` = the operator token, `value` = its precedence and `data` pointing at a
// BinaryOverride.  A handler that takes the operator over (the double-precision power) sets
// `apply` and completes: the left operand is then kept in its own type and `apply` computes
// the result from both operands once the right side is evaluated.
struct BinaryOverride {
    Value (*apply)(Interp& in, const Value& left, const Value& right) = nullptr;
};

// A variable or array element found (and created when missing) by the name at `pos`.
struct VarRef {
    Addr value = 0;                  // address of the value bytes (a descriptor for strings)
    ValType type = ValType::Single;
};
VarRef find_variable(Interp& in, TextPos& pos);
// Stores the accumulator into the variable, converting to its type (strings copied as the
// assignment rules say).
void assign_variable(Interp& in, const VarRef& var);

// Statements of the evaluator's families.
TextPos stmt_let(Interp& in, TextPos pos);  // also assignments without LET
TextPos stmt_dim(Interp& in, TextPos pos);
TextPos stmt_erase(Interp& in, TextPos pos);
TextPos stmt_swap(Interp& in, TextPos pos);
TextPos stmt_option(Interp& in, TextPos pos);
TextPos stmt_defstr(Interp& in, TextPos pos);
TextPos stmt_defint(Interp& in, TextPos pos);
TextPos stmt_defsng(Interp& in, TextPos pos);
TextPos stmt_defdbl(Interp& in, TextPos pos);
TextPos stmt_def(Interp& in, TextPos pos);  // DEF FN, DEF SEG, DEF USR
TextPos stmt_poke(Interp& in, TextPos pos);
TextPos stmt_out(Interp& in, TextPos pos);
TextPos stmt_wait(Interp& in, TextPos pos);
TextPos stmt_call(Interp& in, TextPos pos);
TextPos stmt_mid(Interp& in, TextPos pos);  // the MID$ statement (0xFF 0x83)
TextPos stmt_randomize(Interp& in, TextPos pos);

} // namespace basic
