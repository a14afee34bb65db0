// The run loop: between-statement work, line transitions, statement dispatch, and the
// statements that start and stop execution (END, STOP, CONT, RUN, TRON, TROFF).
#include <iterator>

#include "console/screen.h"
#include "decoded/statement_forms.h"
#include "exec/exec.h"
#include "exec/statement_table.h"
#include "exec/text_reader.h"
#include "expr/eval.h"
#include "expr/expr.h"
#include "expr/output.h"
#include "expr/strings.h"
#include "files/files.h"
#include "numbers/numbers.h"
#include "platform/service.h"
#include "runtime/cyrillic.h"
#include "runtime/memory.h"

namespace basic {
namespace {

} // namespace

// Prints "[n]" for TRON, without blanks.
void print_trace(Interp& in, uint16_t line) {
    NumText t = format_line_number(line);
    output_char(in, '[');
    output_bytes(in, std::string_view(t.text + 1, t.length - 1));
    output_char(in, ']');
}

namespace {

// The end of the program text (or of a direct line) was reached at `pos`.
// What END, STOP, a break and the end of the program share: the statement start and the
// temporaries given up, and in a program the place CONT goes on from.
void stop_here(Interp& in, TextPos pos) {
    in.statement_start = pos;
    release_temporaries(in);
    if (in.current_line != direct_mode_line) {
        in.cont_line = in.current_line;
        in.cont_pos = pos;
    }
    output_fresh_line(in);
}

[[noreturn]] void end_of_program(Interp& in, TextPos pos) {
    HookCall call{pos};
    raise_hook(in, in.hooks, Hook::program_end, call);
    if (in.current_line != direct_mode_line && in.in_handler) raise_error(in, err::no_resume);
    stop_here(in, pos);
    throw ToPrompt{};
}

// A statement read from the text at `pos` (the end of the statement before): the line
// transition at a line's end, then the dispatch.  Apart from the loop, so that the loop's text
// position, which the reader takes by reference, need not live in memory.
[[gnu::noinline]] TextPos text_statement(Interp& in, TextPos pos) {
    uint8_t c = in.mem[pos];
    if (c == 0) {
        if (in.mem.word(static_cast<Addr>(pos + 1)) == 0) end_of_program(in, pos);
        in.current_line = in.mem.word(static_cast<Addr>(pos + 3));
        if (in.trace) print_trace(in, in.current_line);
        pos = static_cast<TextPos>(pos + 4);
    } else if (c != ':') {
        raise_error(in, err::syntax);
    }
    c = next_char(in, pos);
    if (is_statement_end(c)) return pos;
    return execute_statement(in, pos, c);
}

// One pass of the loop: between-statement steps, then one statement.  `pos` is the end of the
// previous statement; returns the end of this one.
TextPos next_statement(Interp& in, TextPos pos) {
    poll_attention(in.machine);
    HookFn fn = in.hooks[Hook::statement_start];
    if (fn && statement_hook_due(in.hooks)) {
        HookCall call{pos};
        if (fn(in, call) == HookResult::Divert) pos = call.pos;
    }
    if (in.break_flag.load(std::memory_order_relaxed)) {
        in.break_flag = 0;
        break_at(in, pos);
    }
    in.saved_stack = in.sp;
    in.statement_start = pos;
    if (StatementForm* d = decoded_statement(in, pos, true)) [[likely]] {
        if (d->line) {
            in.current_line = d->line;
            if (in.trace) print_trace(in, d->line);
        }
        return d->run(in, *d);
    }
    return text_statement(in, pos);
}

// Statements the core knows by a 0xFF-prefixed function token.
TextPos execute_prefixed(Interp& in, TextPos pos) {
    uint8_t second = in.mem[static_cast<Addr>(pos + 1)];
    if (second == 0x83 || second == 0xA0 || second == 0xA2) {  // MID$, PEN, STRIG
        ++pos;
        next_char(in, pos);
        if (second == 0xA0) return stmt_pen_switch(in, pos);
        if (second == 0xA2) return stmt_strig_switch(in, pos);
        return stmt_mid(in, pos);
    }
    raise_error(in, err::syntax);
}

} // namespace

TextPos execute_statement(Interp& in, TextPos pos, uint8_t c) {
    if (c < first_statement_token) return stmt_let(in, pos);
    if (c > last_statement_token) {
        HookCall call{pos, c};
        if (raise_hook(in, in.hooks, Hook::not_core_statement, call) == HookResult::Complete)
            return call.pos;
        if (c == 0xFF) return execute_prefixed(in, pos);
        raise_error(in, err::syntax);
    }
    unsigned index = c - first_statement_token;
    StatementFn fn = in.overrides.statement[index];
    if (!fn) fn = core_statements[index];
    next_char(in, pos);
    return fn(in, pos);
}

namespace {

// The loop itself, apart from the error entry's catch so that the text position it carries
// from statement to statement can stay in a register.
[[noreturn, gnu::noinline]] void run_statements(Interp& in, TextPos pos) {
    for (;;) pos = next_statement(in, pos);
}

} // namespace

[[noreturn]] void run_from(Interp& in, TextPos pos) {
    for (;;) {
        try {
            run_statements(in, pos);
        } catch (const BasicError& e) {
            pos = error_entry(in, e.code);
        }
    }
}

// Anything but the end of the statement after the keyword is a syntax error.
void require_statement_end(Interp& in, TextPos& pos) {
    if (!is_statement_end(current_char(in, pos))) raise_error(in, err::syntax);
}

TextPos stmt_end(Interp& in, TextPos pos) {
    require_statement_end(in, pos);
    in.in_handler = 0;
    close_all_files(in);
    stop_here(in, pos);
    throw ToPrompt{};
}

void break_if_pending(Interp& in) {
    poll_attention(in.machine);
    if (!in.break_flag.load(std::memory_order_relaxed)) return;
    in.break_flag = 0;
    break_at(in, in.statement_start);
}

[[noreturn]] void break_at(Interp& in, TextPos pos) {
    output_bytes(in, "^C");
    output_new_line(in);
    stop_at(in, pos);
}

[[noreturn]] void stop_at(Interp& in, TextPos pos) {
    bool program = in.current_line != direct_mode_line;
    stop_here(in, pos);
    print_text(in, cyr<"ОСТАНОВ">());
    if (program) print_in_line(in, in.current_line);
    output_char(in, 0xFF);
    throw ToPrompt{};
}

TextPos stmt_stop(Interp& in, TextPos pos) {
    require_statement_end(in, pos);
    stop_at(in, pos);
}

TextPos stmt_cont(Interp& in, TextPos) {
    if (in.cont_pos == 0) raise_error(in, err::cant_continue);
    in.current_line = in.cont_line;
    return in.cont_pos;
}

TextPos stmt_run(Interp& in, TextPos pos) {
    uint8_t c = current_char(in, pos);
    if (is_statement_end(c)) {
        reset_run_state(in, pos);
        return static_cast<TextPos>(in.program_start - 1);
    }
    if (c == 0x0E || c == 0x0D || is_digit(c)) {
        reset_run_state(in, pos);
        return jump_to_line(in, pos);
    }
    return run_program_file(in, pos);
}

TextPos stmt_tron(Interp& in, TextPos pos) {
    in.trace = 1;
    return pos;
}

TextPos stmt_troff(Interp& in, TextPos pos) {
    in.trace = 0;
    return pos;
}

} // namespace basic
