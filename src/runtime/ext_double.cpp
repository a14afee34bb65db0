// The double-precision option (/D): SQR, LOG, EXP, SIN, COS, TAN and ATN of a double argument
// and powers with a double operand are computed in double precision.
#include "expr/eval.h"
#include "numbers/numbers.h"
#include "runtime/extension.h"

namespace basic {
namespace {

using DoubleFunction = Value (*)(NumEnv&, const Value&);

// Indexed by the core function number (SQR is 7 ... ATN is 0x0E; RND, 8, stays single).
DoubleFunction double_version(uint8_t function) {
    switch (function) {
    case 0x07: return dbl_sqr;
    case 0x09: return dbl_sin;
    case 0x0A: return dbl_log;
    case 0x0B: return dbl_exp;
    case 0x0C: return dbl_cos;
    case 0x0D: return dbl_tan;
    case 0x0E: return dbl_atn;
    default: return nullptr;
    }
}

HookResult double_function(Interp& in, HookCall& call) {
    DoubleFunction f = double_version(call.ch);
    if (!f || in.acc.type != ValType::Double) return HookResult::Continue;
    in.acc = f(in.num, in.acc);
    return HookResult::Complete;
}

Value power_with_doubles(Interp& in, const Value& left, const Value& right) {
    if (left.type == ValType::Double || right.type == ValType::Double)
        return dbl_power(in.num, to_double(left), to_double(right));
    return apply_operator(in.num, op::power, left, right);
}

HookResult double_power(Interp&, HookCall& call) {
    if (call.ch != op::power) return HookResult::Continue;
    static_cast<BinaryOverride*>(call.data)->apply = power_with_doubles;
    return HookResult::Complete;
}

} // namespace

void install_double_functions(Interp& in) {
    in.hooks.attach(Hook::function_transcendental, double_function);
    in.hooks.attach(Hook::eval_binary, double_power);
}

} // namespace basic
