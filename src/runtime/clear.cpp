// CLEAR [n] [, [top] [, stack]]: the run-state reset, optionally with a new memory top and
// stack size.
#include "exec/exec.h"
#include "exec/text_reader.h"
#include "expr/eval.h"
#include "runtime/memory.h"

namespace basic {
namespace {

constexpr uint16_t minimum_stack = 239;

// Top of the data area that start-up obtained; CLEAR may not go beyond it.
constexpr uint32_t data_area_limit = 0xFFFF;

} // namespace

TextPos stmt_clear(Interp& in, TextPos pos) {
    uint8_t c = current_char(in, pos);
    if (!is_statement_end(c) && c != ',') {
        if (eval_integer(in, pos) < 0) raise_error(in, err::illegal_function_call);
        c = current_char(in, pos);
    }
    if (c != ',') return reset_run_state(in, pos);
    c = next_char(in, pos);
    uint32_t top = in.memory_top;
    if (is_statement_end(c)) return reset_run_state(in, pos);
    if (c != ',') {
        top = eval_address(in, pos);
        if (top == 0) raise_error(in, err::illegal_function_call);
        c = current_char(in, pos);
    }
    uint32_t stack = static_cast<uint32_t>(in.memory_top - in.string_top);
    if (c == ',') {
        next_char(in, pos);
        stack = eval_address(in, pos);
        if (stack == 0) raise_error(in, err::illegal_function_call);
    }
    if (!is_statement_end(current_char(in, pos))) raise_error(in, err::syntax);
    if (stack < minimum_stack || stack > top || top > data_area_limit ||
        static_cast<uint32_t>(in.variables_start) + 20 >= top - stack)
        raise_error(in, err::out_of_memory);
    in.string_top = static_cast<Addr>(top - stack);
    in.memory_top = static_cast<Addr>(top);
    return reset_run_state(in, pos);
}

} // namespace basic
