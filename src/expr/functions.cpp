// The core function table (0xFF 0x81..0xA5) and its dispatch, with the function override
// table consulted first, and the argument forms the functions share.
#include <iterator>

#include "exec/text_reader.h"
#include "expr/eval_parts.h"

namespace basic {
namespace {

constexpr uint8_t fn_sgn = 0x04, fn_sqr = 0x07, fn_rnd = 0x08, fn_atn = 0x0E;
constexpr uint8_t fn_cint = 0x1C, fn_fix = 0x1F;

// SQR, RND, SIN, LOG, EXP, COS, TAN and ATN take their argument in single precision.
bool takes_single(uint8_t number) { return number >= fn_sqr && number <= fn_atn; }

// One parenthesised argument, then the routine of the numeric core.  Hook point 0xA1 may
// compute SQR..ATN itself (in double precision) and complete.
TextPos numeric(Interp& in, TextPos pos, uint8_t number) {
    if (number == fn_rnd && current_char(in, pos) != '(') {
        in.acc = Value::integer(1);  // RND alone: the next number of the sequence
    } else {
        paren_argument(in, pos);
        require_numeric(in);
    }
    if (takes_single(number)) {
        HookCall call{pos, number};
        if (raise_hook(in, in.hooks, Hook::function_transcendental, call) ==
            HookResult::Complete)
            return pos;
        in.acc = convert_value(in, in.acc, ValType::Single);
    }
    numeric_function(in, number);
    return pos;
}

template <uint8_t Number>
TextPos fn_numeric(Interp& in, TextPos pos) {
    return numeric(in, pos, Number);
}

// Functions of subsystems that the core does not hold yet (screen, printer, pen and
// joystick, files).
TextPos fn_unavailable(Interp& in, TextPos) { raise_error(in, err::illegal_function_call); }

// One routine per core function, indexed by function number - 1.
constexpr FunctionFn core_functions[] = {
    /* 0x01 LEFT$  */ fn_left,
    /* 0x02 RIGHT$ */ fn_right,
    /* 0x03 MID$   */ fn_mid,
    /* 0x04 SGN    */ fn_numeric<fn_sgn>,
    /* 0x05 INT    */ fn_numeric<0x05>,
    /* 0x06 ABS    */ fn_numeric<0x06>,
    /* 0x07 SQR    */ fn_numeric<fn_sqr>,
    /* 0x08 RND    */ fn_numeric<fn_rnd>,
    /* 0x09 SIN    */ fn_numeric<0x09>,
    /* 0x0A LOG    */ fn_numeric<0x0A>,
    /* 0x0B EXP    */ fn_numeric<0x0B>,
    /* 0x0C COS    */ fn_numeric<0x0C>,
    /* 0x0D TAN    */ fn_numeric<0x0D>,
    /* 0x0E ATN    */ fn_numeric<fn_atn>,
    /* 0x0F FRE    */ fn_fre,
    /* 0x10 INP    */ fn_inp,
    /* 0x11 POS    */ fn_unavailable,
    /* 0x12 LEN    */ fn_len,
    /* 0x13 STR$   */ fn_str,
    /* 0x14 VAL    */ fn_val,
    /* 0x15 ASC    */ fn_asc,
    /* 0x16 CHR$   */ fn_chr,
    /* 0x17 PEEK   */ fn_peek,
    /* 0x18 SPACE$ */ fn_space,
    /* 0x19 OCT$   */ fn_oct,
    /* 0x1A HEX$   */ fn_hex,
    /* 0x1B LPOS   */ fn_unavailable,
    /* 0x1C CINT   */ fn_numeric<fn_cint>,
    /* 0x1D CSNG   */ fn_numeric<0x1D>,
    /* 0x1E CDBL   */ fn_numeric<0x1E>,
    /* 0x1F FIX    */ fn_numeric<fn_fix>,
    /* 0x20 PEN    */ fn_unavailable,
    /* 0x21 STICK  */ fn_unavailable,
    /* 0x22 STRIG  */ fn_unavailable,
    /* 0x23 EOF    */ fn_unavailable,
    /* 0x24 LOC    */ fn_unavailable,
    /* 0x25 LOF    */ fn_unavailable,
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

namespace {

// 32768 and 65536 as singles: 0.5 * 2^16 and 0.5 * 2^17.
Value power_of_two_single(uint8_t exponent) {
    Value v;
    v.type = ValType::Single;
    v.b[7] = exponent;
    return v;
}

} // namespace

// Numbers from 32768 up to 65536 (exclusive) stand for the addresses of the upper half, as
// their 16-bit patterns; everything else goes through the CINT rule.
uint16_t accumulator_address(Interp& in) {
    HookCall call{0, 0, 0, &in.acc};
    raise_hook(in, in.hooks, Hook::address_argument, call);
    require_numeric(in);
    Value v = in.acc;
    if (v.type != ValType::Integer && compare_values(in, v, power_of_two_single(0x90)) >= 0) {
        Value top = power_of_two_single(0x91);
        if (compare_values(in, v, top) >= 0) raise_error(in, err::overflow);
        v = arithmetic(in, 1, v, top);
    }
    return static_cast<uint16_t>(convert_value(in, v, ValType::Integer).int_value());
}

} // namespace basic
