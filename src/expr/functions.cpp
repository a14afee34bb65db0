// The core function table (0xFF 0x81..0xA5) and its dispatch, with the function override
// table consulted first, and the argument forms the functions share.
#include <iterator>

#include "console/screen.h"
#include "exec/text_reader.h"
#include "expr/eval_parts.h"
#include "files/files.h"
#include "files/printer.h"

namespace basic {
namespace {

using NumericFn = Value (*)(NumEnv&, const Value&);

Value sgn(NumEnv&, const Value& v) { return num_sgn(v); }
Value int_part(NumEnv&, const Value& v) { return num_int(v); }
Value fix_part(NumEnv&, const Value& v) { return num_fix(v); }
Value magnitude(NumEnv&, const Value& v) { return num_abs(v); }
Value as_integer(NumEnv&, const Value& v) { return to_integer(v); }
Value as_single(NumEnv& env, const Value& v) { return to_single(env, v); }
Value as_double(NumEnv&, const Value& v) { return to_double(v); }

// A function of the numeric core on one parenthesised numeric argument.
template <NumericFn F>
TextPos fn_numeric(Interp& in, TextPos pos) {
    paren_argument(in, pos);
    require_numeric(in);
    in.acc = F(in.num, in.acc);
    return pos;
}

// SQR, RND, SIN, LOG, EXP, COS, TAN and ATN take their argument in single precision; hook
// point 0xA1 may compute the function itself (in double precision) and complete.
template <uint8_t Number, NumericFn F>
TextPos fn_single(Interp& in, TextPos pos) {
    paren_argument(in, pos);
    require_numeric(in);
    HookCall call{pos, Number};
    if (raise_hook(in, in.hooks, Hook::function_transcendental, call) == HookResult::Complete)
        return pos;
    in.acc = F(in.num, to_single(in.num, in.acc));
    return pos;
}

// RND without an argument is RND(1), the next number of the sequence.
TextPos fn_rnd(Interp& in, TextPos pos) {
    if (current_char(in, pos) == '(') return fn_single<0x08, num_rnd>(in, pos);
    in.num.overflow_mode = 1;
    in.acc = num_rnd(in.num, Value::integer(1));
    return pos;
}

// One routine per core function, indexed by function number - 1.
constexpr FunctionFn core_functions[] = {
    /* 0x01 LEFT$  */ fn_left,
    /* 0x02 RIGHT$ */ fn_right,
    /* 0x03 MID$   */ fn_mid,
    /* 0x04 SGN    */ fn_numeric<sgn>,
    /* 0x05 INT    */ fn_numeric<int_part>,
    /* 0x06 ABS    */ fn_numeric<magnitude>,
    /* 0x07 SQR    */ fn_single<0x07, num_sqr>,
    /* 0x08 RND    */ fn_rnd,
    /* 0x09 SIN    */ fn_single<0x09, num_sin>,
    /* 0x0A LOG    */ fn_single<0x0A, num_log>,
    /* 0x0B EXP    */ fn_single<0x0B, num_exp>,
    /* 0x0C COS    */ fn_single<0x0C, num_cos>,
    /* 0x0D TAN    */ fn_single<0x0D, num_tan>,
    /* 0x0E ATN    */ fn_single<0x0E, num_atn>,
    /* 0x0F FRE    */ fn_fre,
    /* 0x10 INP    */ fn_inp,
    /* 0x11 POS    */ fn_pos,
    /* 0x12 LEN    */ fn_len,
    /* 0x13 STR$   */ fn_str,
    /* 0x14 VAL    */ fn_val,
    /* 0x15 ASC    */ fn_asc,
    /* 0x16 CHR$   */ fn_chr,
    /* 0x17 PEEK   */ fn_peek,
    /* 0x18 SPACE$ */ fn_space,
    /* 0x19 OCT$   */ fn_oct,
    /* 0x1A HEX$   */ fn_hex,
    /* 0x1B LPOS   */ fn_lpos,
    /* 0x1C CINT   */ fn_numeric<as_integer>,
    /* 0x1D CSNG   */ fn_numeric<as_single>,
    /* 0x1E CDBL   */ fn_numeric<as_double>,
    /* 0x1F FIX    */ fn_numeric<fix_part>,
    /* 0x20 PEN    */ fn_pen,
    /* 0x21 STICK  */ fn_stick,
    /* 0x22 STRIG  */ fn_strig,
    /* 0x23 EOF    */ fn_eof,
    /* 0x24 LOC    */ fn_loc,
    /* 0x25 LOF    */ fn_lof,
};
static_assert(std::size(core_functions) == core_function_count);

} // namespace

// 0xFF and the byte 0x80 + the function number.  The function override table (filled by the
// extension) replaces a core function; hook point 0xA0 may also complete the call itself.
void operand_function(Interp& in, TextPos& pos) {
    ++pos;
    uint8_t number = static_cast<uint8_t>(in.mem[pos] - 0x80);
    if (number < 1 || number > core_function_count) raise_error(in, err::syntax);
    next_char(in, pos);
    HookCall call{pos, number};
    if (raise_hook(in, in.hooks, Hook::function_override, call) == HookResult::Complete) {
        pos = call.pos;
        return;
    }
    FunctionFn fn = in.overrides.function[number - 1];
    if (!fn) fn = core_functions[number - 1];
    pos = fn(in, pos);
}

void paren_argument(Interp& in, TextPos& pos) {
    expect_char(in, pos, '(');
    eval_expression(in, pos);
    expect_char(in, pos, ')');
    in.num.overflow_mode = 1;
}

// Numbers from 32768 up to 65536 (exclusive) stand for the addresses of the upper half, as
// their 16-bit patterns; everything else goes through the CINT rule.
uint16_t accumulator_address(Interp& in) {
    HookCall call{0, 0, 0, &in.acc};
    raise_hook(in, in.hooks, Hook::address_argument, call);
    require_numeric(in);
    return to_unsigned16(in.num, in.acc);
}

} // namespace basic
