// Room and stack checks, the run-time stack, and the run-state reset.
#include "console/screen.h"
#include "runtime/memory.h"

#include "exec/exec.h"
#include "expr/expr.h"
#include "expr/output.h"
#include "files/files.h"

namespace basic {

namespace {

// Floating overflow and division by zero are not errors: their message goes to the console,
// ended by carriage return and line feed, and computation continues.
void print_numeric_message(void* ctx, uint8_t code) {
    Interp& in = *static_cast<Interp*>(ctx);
    print_text(in, error_message(code));
    output_char(in, '\r');
    output_char(in, '\n');
}

} // namespace

void layout_data_area(Interp& in, Addr control_blocks_end, Addr memory_top, uint16_t stack_size) {
    in.num.message = print_numeric_message;
    in.num.ctx = &in;
    in.mem[control_blocks_end] = 0;  // the zero byte below the program start
    in.program_start = static_cast<Addr>(control_blocks_end + 1);
    in.memory_top = memory_top;
    in.string_top = static_cast<Addr>(memory_top - stack_size);
    clear_program(in);
}

void room_check(Interp& in, uint32_t new_end) {
    if (new_end <= in.string_bottom) return;
    collect_string_space(in);
    if (new_end <= in.string_bottom) return;
    raise_error(in, err::out_of_memory);
}

void stack_overflow(Interp& in) {
    in.saved_stack = static_cast<Addr>(in.memory_top - 2);
    raise_error(in, err::out_of_memory);
}

void reset_stack(Interp& in) {
    in.sp = in.memory_top;
    in.saved_stack = static_cast<Addr>(in.memory_top - 2);
    release_temporaries(in);
    in.num.overflow_mode = 0;
    reset_expression_state(in);
    push_word(in, 0);  // bottom mark: the frame search stops here
}

TextPos reset_run_state(Interp& in, TextPos pos) {
    HookCall call{pos};
    raise_hook(in, in.hooks, Hook::clear_after_text_reset, call);
    if (!in.keep_variables) {
        raise_hook(in, in.hooks, Hook::clear_default_types, call);
        for (uint8_t& t : in.expr.default_type) t = 4;
        in.expr.option_base = 0;
        in.expr.option_base_set = 0;
    }
    reset_random(in.num);
    set_pen_polling(in, false);
    set_trigger_polling(in, false);
    in.in_handler = 0;
    in.err_handler_line = 0;
    in.cont_pos = 0;
    if (!in.keep_strings) in.string_bottom = in.string_top;
    in.data_pos = static_cast<TextPos>(in.program_start - 1);
    in.arrays_start = in.variables_start;
    in.arrays_end = in.variables_start;
    // A program being loaded, or one started by RUN with a file name, keeps the user's files.
    if (!in.keep_variables && !in.loader.active && !in.mem[layout::keep_files])
        close_all_files(in);
    reset_stack(in);
    check_area_order(in);
    return pos;
}

void clear_program(Interp& in) {
    in.mem[in.program_start] = 0;
    in.mem[static_cast<Addr>(in.program_start + 1)] = 0;
    in.variables_start = static_cast<Addr>(in.program_start + 2);
    in.pointers_present = 0;
    in.trace = 0;
    in.auto_flag = 0;
    reset_run_state(in, static_cast<TextPos>(in.program_start - 1));
}

} // namespace basic
