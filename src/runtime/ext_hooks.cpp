// The extension's hook handlers and override lists, installed once at start-up.
#include "console/screen.h"
#include "events/events.h"
#include "exec/exec.h"
#include "exec/text_reader.h"
#include "expr/output.h"
#include "files/ext_disk.h"
#include "files/ext_os.h"
#include "graphics/graphics.h"
#include "runtime/ext_parts.h"
#include "runtime/extension.h"
#include "sound/sound.h"
#include "text/ext_keywords.h"

namespace basic {

namespace {

// After an error message: in the start-up phase, or with a redirected standard handle, the
// line suffix and a new line are printed and the process ends, reporting the failure.
HookResult after_error_message(Interp& in, HookCall&) {
    bool startup = in.err_line == startup_line;
    if (!startup && !in.stdin_redirected && !in.stdout_redirected) return HookResult::Continue;
    if (in.err_line != direct_mode_line && !startup) print_in_line(in, in.err_line);
    output_new_line(in);
    throw ExitProcess{1};
}

// 0xFE-prefixed statements run from the extension statement table; PEN and STRIG (0xFF 0xA0,
// 0xFF 0xA2) are the trap statements.
HookResult not_core_statement(Interp& in, HookCall& call) {
    if (call.ch == 0xFE) {
        call.pos = ext_statement(in, call.pos);
        return HookResult::Complete;
    }
    uint8_t second = in.mem[static_cast<Addr>(call.pos + 1)];
    if (call.ch != 0xFF || (second != 0xA0 && second != 0xA2)) return HookResult::Continue;
    TextPos pos = static_cast<TextPos>(call.pos + 1);
    next_char(in, pos);
    call.pos = second == 0xA0 ? stmt_pen(in, pos) : stmt_strig(in, pos);
    return HookResult::Complete;
}

// Before every statement: a pending event trap may divert to its handler line.
HookResult statement_start(Interp& in, HookCall& call) {
    clear_statement_os_error(in);
    if (in.mem[layout::pending_events] == 0) [[likely]]
        return HookResult::Continue;
    call.pos = dispatch_events(in, call.pos);
    return HookResult::Divert;
}

// The run-state reset (RUN, CLEAR, NEW, program edits): the extension's own run state.
HookResult reset_extension_run_state(Interp& in, HookCall&) {
    reset_event_traps(in);
    reset_graphics_for_run(in);
    reset_sound(in);
    return HookResult::Continue;
}

// One character to the console: BEL sounds the beep.  The screen beeps by itself, so only
// console output that does not reach the screen (a redirected standard output) is heard here.
HookResult console_bell(Interp& in, HookCall& call) {
    if (call.ch == 7 && in.console.output_to == OutputTo::console && !in.console.on_screen)
        sound_beep(in);
    return HookResult::Continue;
}

// Before an untrapped error's message: the music stops and printer echo ends.
HookResult before_error_message(Interp& in, HookCall&) {
    stop_all_sound(in);
    in.screen.printer_echo = false;
    return HookResult::Continue;
}

// At an error's stack cut-back the record of a failed call moves to the erring statement.
HookResult error_stack_cut(Interp& in, HookCall&) {
    keep_os_error_for_error(in);
    return HookResult::Continue;
}

// 0xFE-prefixed keywords that stand as operands in an expression, by their second byte.
struct StatementOperand {
    uint8_t token;
    TextPos (*fn)(Interp&, TextPos);  // gets the position after the token, leaves the value
};

constexpr StatementOperand statement_operands[] = {
    {0x9E, fn_pmap},  // PMAP(
    {0x93, fn_play},  // PLAY(
    {0x95, fn_erdev},  // ERDEV, ERDEV$
    {0x8D, fn_date},   // DATE$
    {0x8E, fn_time},   // TIME$
    {0x94, fn_timer},  // TIMER
    {0x9B, fn_environ},  // ENVIRON$
    {0x96, fn_ioctl},    // IOCTL$
};

HookResult statement_operand(Interp& in, HookCall& call) {
    if (call.ch == 0xFD) return ext_function(in, call);
    if (call.ch != 0xFE) return HookResult::Continue;
    uint8_t second = in.mem[static_cast<Addr>(call.pos + 1)];
    for (const StatementOperand& row : statement_operands) {
        if (row.token != second) continue;
        TextPos pos = static_cast<TextPos>(call.pos + 1);
        next_char(in, pos);
        call.pos = row.fn(in, pos);
        return HookResult::Complete;
    }
    return HookResult::Continue;
}

constexpr HookRegistration registrations[] = {
    {Hook::error_before_lookup, before_error_message},
    {Hook::output_char, console_bell},
    {Hook::error_printed, after_error_message},
    {Hook::not_core_statement, not_core_statement},
    {Hook::statement_start, statement_start},
    {Hook::clear_after_text_reset, reset_extension_run_state},
    {Hook::eval_no_operand_rule, statement_operand},
    {Hook::stack_reset, error_stack_cut},
};

} // namespace

void install_extension(Interp& in) {
    install_hooks(in.hooks, registrations);
    // The statement-start handler has work only with an event pending or a failed call to
    // forget.
    in.hooks.statement_gate[0] = &in.mem[layout::pending_events];
    in.hooks.statement_gate[1] = &in.machine.dos.call_failed;
    install_critical_error_handler(in);
    install_keyword_hooks(in);
    install_overrides(in);
    install_screen_extension(in);
    install_event_handlers(in);
    install_graphics_extension(in);
    install_sound(in);
    install_file_extension(in);
}

} // namespace basic
