// Jumps, subroutines, loops and conditions: GOTO, GOSUB, RETURN, FOR, NEXT, WHILE, WEND, IF,
// ELSE, ON ... GOTO/GOSUB, REM; the skip routines and the forward scans they share.
#include "decoded/statement_forms.h"
#include "exec/exec.h"
#include "exec/frames.h"
#include "exec/text_reader.h"
#include "expr/eval.h"
#include "numbers/numbers.h"
#include "runtime/memory.h"
#include "text/program_store.h"
#include "text/tokens.h"

namespace basic {
namespace {


// The text position of the byte that ends the line holding `pos`.
TextPos end_of_line(Interp& in, TextPos pos) {
    uint8_t c = current_char(in, pos);
    while (c != 0) c = next_char(in, pos);
    return pos;
}

// Rewrites the reference constant whose lead byte is at `lead` as a line address.
void rewrite_as_address(Interp& in, Addr lead, Addr before_line) {
    in.mem[lead] = 0x0D;
    in.mem.set_word(static_cast<Addr>(lead + 1), before_line);
    in.pointers_present = 1;
}

} // namespace

TextPos jump_to_line(Interp& in, TextPos pos) {
    LineNumberRead ref = read_line_number(in, pos);
    if (ref.marker == 0x0D) return ref.value;
    if (ref.marker != 0x0E) raise_error(in, err::syntax);
    Addr lead = static_cast<Addr>(in.after_const - 3);  // before the scan below reads on
    Addr from = 0;
    if (in.current_line != direct_mode_line && ref.value > in.current_line)
        from = static_cast<Addr>(end_of_line(in, pos) + 1);
    LineSearch s = find_line(in, ref.value, from);
    if (!s.found) raise_error(in, err::undefined_line);
    Addr before = static_cast<Addr>(s.line - 1);
    rewrite_as_address(in, lead, before);
    return before;
}

TextPos skip_statement(Interp& in, TextPos pos, int* if_count) {
    if (is_statement_end(in.mem[pos])) return pos;  // already at the end (RETURN's usual case)
    uint8_t c = current_char(in, pos);
    bool quoted = false;
    while (c != 0 && (quoted || c != ':')) {
        if (c == '"') quoted = !quoted;
        else if (!quoted && c == 0xFF) ++pos;  // the function number is not examined
        else if (!quoted && c == tok::if_ && if_count) ++*if_count;
        else if (!quoted && c == tok::rem) return skip_rem_text(in, static_cast<TextPos>(pos + 1));
        c = next_char(in, pos);
    }
    return pos;
}

TextPos skip_line(Interp& in, TextPos pos) { return end_of_line(in, pos); }

// The text after REM is plain bytes up to the line's terminating 0.
TextPos skip_rem_text(Interp& in, TextPos pos) {
    if (pos == layout::repeat_mark) pos = in.after_const;
    while (in.mem[pos] != 0) ++pos;
    return pos;
}

TextPos stmt_rem(Interp& in, TextPos pos) { return skip_rem_text(in, pos); }

TextPos stmt_else(Interp& in, TextPos pos) { return end_of_line(in, pos); }

TextPos stmt_goto(Interp& in, TextPos pos) { return jump_to_line(in, pos); }

// ---- GOSUB and RETURN ------------------------------------------------------------------------

namespace {

// Pushes a GOSUB frame returning to `return_pos` and jumps to the reference at `ref_pos`.
TextPos gosub_to(Interp& in, TextPos ref_pos, TextPos return_pos) {
    stack_check(in, 4);
    push_gosub_frame(in, layout::dummy_trap_record, in.current_line, return_pos);
    return jump_to_line(in, ref_pos);
}

} // namespace

TextPos stmt_gosub(Interp& in, TextPos pos) {
    TextPos after = pos;
    read_line_number(in, after);
    return gosub_to(in, pos, after);
}

TextPos stmt_return(Interp& in, TextPos pos) {
    HookCall call{pos};
    raise_hook(in, in.hooks, Hook::return_search, call);
    FrameSearch f = search_for_frame(in, impossible_variable);
    if (!f.found_gosub) {
        in.sp = f.frame;
        raise_error(in, err::return_without_gosub);
    }
    GosubFrame g = pop_gosub_frame(in, f.frame);
    uint8_t c = current_char(in, pos);
    if (!is_statement_end(c)) return jump_to_line(in, pos);
    in.current_line = g.line;
    return skip_statement(in, g.text);
}

// ---- IF / ON ---------------------------------------------------------------------------------

namespace {

// The part after THEN or ELSE: nothing, a line reference, or a statement run at once.
TextPos run_branch(Interp& in, TextPos pos) {
    uint8_t c = current_char(in, pos);
    if (is_statement_end(c)) return pos;
    if (c == 0x0E || c == 0x0D) return jump_to_line(in, pos);
    if (StatementForm* d = decoded_statement(in, pos, false)) return d->run(in, *d);
    return execute_statement(in, pos, c);
}

bool condition_true(Interp& in) {
    require_numeric(in);
    return compare_numbers(in.num, in.acc, Value::integer(0)) != 0;
}

} // namespace

TextPos stmt_if(Interp& in, TextPos pos) {
    eval_expression(in, pos);
    uint8_t c = current_char(in, pos);
    if (c == ',') c = next_char(in, pos);
    if (c != tok::then && c != tok::goto_) raise_error(in, err::syntax);
    if (in.acc.is_string()) raise_error(in, err::type_mismatch);
    return if_outcome(in, pos, c == tok::goto_, condition_true(in));
}

TextPos if_outcome(Interp& in, TextPos pos, bool is_goto, bool truth) {
    if (truth) {
        next_char(in, pos);
        if (is_goto) return jump_to_line(in, pos);
        return run_branch(in, pos);
    }
    int depth = 1;
    for (;;) {
        pos = skip_statement(in, pos, &depth);
        if (in.mem[pos] == 0) return pos;
        uint8_t c = next_char(in, pos);
        if (c == tok::else_ && --depth == 0) {
            next_char(in, pos);
            return run_branch(in, pos);
        }
    }
}

TextPos stmt_on(Interp& in, TextPos pos) {
    uint8_t c = current_char(in, pos);
    if (c == tok::error) {
        c = next_char(in, pos);
        if (c != tok::goto_) raise_error(in, err::syntax);
        next_char(in, pos);
        return on_error_goto(in, pos);
    }
    int16_t n = eval_integer(in, pos);
    if (n < 0 || n > 255) raise_error(in, err::illegal_function_call);
    c = current_char(in, pos);
    if (c != tok::goto_ && c != tok::gosub) raise_error(in, err::syntax);
    bool is_gosub = c == tok::gosub;
    c = next_char(in, pos);
    for (int i = 1;; ++i) {
        TextPos ref = pos;
        if (i == n) {
            if (!is_gosub) return jump_to_line(in, ref);
            TextPos rest = skip_statement(in, pos);
            return gosub_to(in, ref, rest);
        }
        read_line_number(in, pos);
        if (current_char(in, pos) != ',') return skip_statement(in, pos);
        next_char(in, pos);
    }
}

TextPos on_error_goto(Interp& in, TextPos pos) {
    LineNumberRead ref = read_line_number(in, pos);
    if (ref.value == 0 && ref.marker != 0x0D) {
        in.err_handler_line = 0;
        if (in.in_handler) raise_error(in, in.err_code);
        return pos;
    }
    Addr before = ref.value;
    if (ref.marker != 0x0D) {
        LineSearch s = find_line(in, ref.value);
        if (!s.found) raise_error(in, err::undefined_line);
        before = static_cast<Addr>(s.line - 1);
    }
    in.err_handler_line = before;
    return pos;
}

} // namespace basic
