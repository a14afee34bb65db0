// FOR/NEXT and WHILE/WEND, with the forward scan that matches a loop with its end.
#include "decoded/statement_forms.h"
#include "exec/exec.h"
#include "exec/frames.h"
#include "exec/loop_step.h"
#include "exec/text_reader.h"
#include "expr/eval.h"
#include "numbers/float_words.h"
#include "numbers/numbers.h"
#include "runtime/memory.h"
#include "text/tokens.h"

namespace basic {
namespace {


struct ScanResult {
    TextPos pos;     // first significant character after the matching end keyword (or comma)
    uint16_t line;   // the line holding it
};

// Passes over the rest of a statement from the character in hand, skipping strings; stops at
// its end, or returns true at THEN (the text after it starts a statement).
bool pass_statement(Interp& in, TextPos& pos, uint8_t c) {
    bool quoted = false;
    while (c != 0 && (quoted || c != ':')) {
        if (c == '"') quoted = !quoted;
        else if (!quoted && c == 0xFF) ++pos;
        else if (!quoted && (c == tok::then || c == tok::else_)) {
            next_char(in, pos);
            return true;
        }
        c = next_char(in, pos);
    }
    return false;
}

// The forward scan from the end of a FOR or WHILE statement to its matching NEXT or WEND.
ScanResult scan_forward(Interp& in, TextPos pos, uint8_t open, uint8_t close, uint8_t error) {
    int depth = 1;
    in.scan_line = in.current_line;
    for (;;) {
        if (in.mem[pos] == 0) {  // line transition
            if (in.mem.word(static_cast<Addr>(pos + 1)) == 0) raise_error(in, error);
            in.scan_line = in.mem.word(static_cast<Addr>(pos + 3));
            pos = static_cast<TextPos>(pos + 4);
        }
        uint8_t c = next_char(in, pos);
        for (bool start = true; start;) {
            start = false;
            if (c == tok::rem) {
                pos = skip_rem_text(in, static_cast<TextPos>(pos + 1));
                break;
            }
            if (c == tok::data) {
                pos = skip_statement(in, pos);
                break;
            }
            if (c == open) ++depth;
            if (c == close) {
                c = next_char(in, pos);
                if (--depth == 0) return {pos, in.scan_line};
                if (close == tok::next) {
                    while (!is_statement_end(c)) {  // each further variable closes one more
                        if (c == ',') {
                            c = next_char(in, pos);
                            if (--depth == 0) return {pos, in.scan_line};
                        } else {
                            c = next_char(in, pos);
                        }
                    }
                }
            }
            if (pass_statement(in, pos, current_char(in, pos))) {
                c = current_char(in, pos);
                start = true;
            }
        }
    }
}

void write_value(Interp& in, Addr at, const Value& v) { v.store_bytes(&in.mem[at]); }



// The FOR frame a NEXT of `variable` (0: none named) closes.  The innermost loop's frame is
// nearly always on top, where the search would stop at once; only otherwise does it walk.
FrameSearch frame_for_next(Interp& in, Addr variable) {
    const DataArea mem = in.mem;
    Addr top = in.sp;
    if (mem[static_cast<Addr>(top + 1)] == frame_for &&
        (variable == 0 || mem.word(static_cast<Addr>(top + 2)) == variable)) {
        FrameSearch r;
        r.frame = top;
        r.found = true;
        return r;
    }
    return search_for_frame(in, variable);
}

int8_t sign_of(Interp& in, const Value& v) {
    return static_cast<int8_t>(compare_numbers(in.num, v, Value::integer(0)));
}

// One step of a loop: the new value (start value on the first test), stored; true when the
// loop is finished.
[[gnu::always_inline]] inline bool loop_step(Interp& in, Addr frame, bool first) {
    DataArea& mem = in.mem;
    Addr var = mem.word(static_cast<Addr>(frame + 2));
    int8_t step_sign = static_cast<int8_t>(mem[static_cast<Addr>(frame + 6)]);
    bool integer_loop = mem[static_cast<Addr>(frame + 7)] == 0xFF;
    int cmp;
    if (integer_loop) {
        int16_t step = static_cast<int16_t>(mem.word(static_cast<Addr>(frame + 12)));
        int16_t limit = static_cast<int16_t>(mem.word(static_cast<Addr>(frame + 14)));
        int32_t v = first ? in.for_start.int_value()
                          : static_cast<int16_t>(mem.word(var)) + static_cast<int32_t>(step);
        if (v < -32768 || v > 32767) raise_error(in, err::overflow);
        mem.set_word(var, static_cast<uint16_t>(v));
        cmp = v > limit ? 1 : v == limit ? 0 : -1;
    } else {
        uint32_t v = first ? uint32_t{in.for_start.b[4]} | uint32_t{in.for_start.b[5]} << 8 |
                                 uint32_t{in.for_start.b[6]} << 16 |
                                 uint32_t{in.for_start.b[7]} << 24
                           : single_word_add(in.num, mem.dword(var),
                                             mem.dword(static_cast<Addr>(frame + 8)));
        mem.set_dword(var, v);
        cmp = single_word_compare(v, mem.dword(static_cast<Addr>(frame + 12)));
    }
    return cmp == step_sign;
}

// One step of the loop a NEXT names (`variable`, 0 for none; the name at `at`): true when
// the loop goes on, with `body` where it goes on; false when it is finished and its frame gone.
[[gnu::always_inline]] inline bool next_step(Interp& in, TextPos at, Addr variable, bool first,
                                             TextPos& body) {
    FrameSearch f = frame_for_next(in, variable);
    if (!f.found || in.mem.word(static_cast<Addr>(f.frame + 4)) != at)
        raise_error(in, err::next_without_for);
    in.sp = f.frame;
    if (!loop_step(in, f.frame, first)) {
        in.current_line = in.mem.word(static_cast<Addr>(f.frame + 16));
        body = in.mem.word(static_cast<Addr>(f.frame + 18));
        return true;
    }
    in.sp = static_cast<Addr>(f.frame + for_frame_size);
    return false;
}

// Runs a NEXT list from the character in hand (a variable or the statement end).
TextPos next_list(Interp& in, TextPos pos, bool first) {
    for (;;) {
        TextPos at = pos;
        uint8_t c = current_char(in, pos);
        Addr variable = 0;
        if (!is_statement_end(c)) variable = find_variable(in, pos).value;
        if (TextPos body; next_step(in, at, variable, first, body)) return body;
        first = false;
        if (current_char(in, pos) != ',') return pos;
        next_char(in, pos);
    }
}

void push_for_frame(Interp& in, Addr var, TextPos next_pos, int8_t sign, bool integer_loop,
                    const Value& step, const Value& limit, TextPos body) {
    in.sp = static_cast<Addr>(in.sp - for_frame_size);
    Addr f = in.sp;
    in.mem.set_word(f, static_cast<uint16_t>(frame_for << 8));
    in.mem.set_word(static_cast<Addr>(f + 2), var);
    in.mem.set_word(static_cast<Addr>(f + 4), next_pos);
    in.mem[static_cast<Addr>(f + 6)] = static_cast<uint8_t>(sign);
    in.mem[static_cast<Addr>(f + 7)] = integer_loop ? 0xFF : 0x01;
    if (integer_loop) {
        in.mem.set_word(static_cast<Addr>(f + 12), static_cast<uint16_t>(step.int_value()));
        in.mem.set_word(static_cast<Addr>(f + 14), static_cast<uint16_t>(limit.int_value()));
    } else {
        write_value(in, static_cast<Addr>(f + 8), step);
        write_value(in, static_cast<Addr>(f + 12), limit);
    }
    in.mem.set_word(static_cast<Addr>(f + 16), in.current_line);
    in.mem.set_word(static_cast<Addr>(f + 18), body);
}

} // namespace

TextPos stmt_for(Interp& in, TextPos pos) {
    VarRef var = find_variable(in, pos);
    if (current_char(in, pos) != tok::equal) raise_error(in, err::syntax);
    next_char(in, pos);
    eval_expression(in, pos);
    if (var.type == ValType::String || var.type == ValType::Double) {
        // the type test comes after the stack check and TO, as below
    } else {
        in.for_start = convert_to(in.num, in.acc, var.type);
    }
    TextPos body = skip_statement(in, pos);
    FrameSearch old = search_for_frame(in, var.value);
    if (old.found && in.mem.word(static_cast<Addr>(old.frame + 18)) == body)
        in.sp = static_cast<Addr>(old.frame + for_frame_size);
    stack_check(in, 8);
    if (current_char(in, pos) != tok::to) raise_error(in, err::syntax);
    if (var.type == ValType::String || var.type == ValType::Double)
        raise_error(in, err::type_mismatch);
    next_char(in, pos);
    eval_expression(in, pos);
    Value limit = convert_to(in.num, in.acc, var.type);
    HookCall call{pos};
    raise_hook(in, in.hooks, Hook::for_limit, call);
    Value step = var.type == ValType::Integer ? Value::integer(1)
                                              : convert_to(in.num, Value::integer(1), var.type);
    if (current_char(in, pos) == tok::step) {
        next_char(in, pos);
        eval_expression(in, pos);
        step = convert_to(in.num, in.acc, var.type);
    }
    if (!is_statement_end(current_char(in, pos))) raise_error(in, err::syntax);
    ScanResult next = scan_forward(in, body, tok::for_, tok::next, err::for_without_next);
    push_for_frame(in, var.value, next.pos, sign_of(in, step), var.type == ValType::Integer,
                   step, limit, body);
    in.current_line = next.line;  // errors of the first test name the NEXT's line
    return next_list(in, next.pos, true);
}

// Whether the NEXT that closes a decoded FOR names one existing simple variable (or none)
// and ends there: its first test then needs no reading of the list.  Reads the text only.
bool simple_next(Interp& in, ForForm& f) {
    TextPos p = f.next_pos;
    if (p < in.program_start || p >= in.variables_start) return false;  // a constant follows
    if (is_statement_end(in.mem[p])) {
        f.next_variable = 0;
        f.next_end = p;
        return true;
    }
    TargetForm t;
    if (!decode_target(in, p, t) || t.subscripts != 0) return false;
    TextPos end = skip_text_blanks(in, t.subs.end);
    if (!is_statement_end(in.mem[end])) return false;
    f.next_variable = t.place;
    f.next_end = end;
    return true;
}

namespace {

// A FOR expression's value as the evaluator leaves it in the accumulator (`raw`) and made
// the loop variable's kind (`w`); false where the decoded form gives up.
[[gnu::always_inline]] inline bool for_value(Interp& in, const ExprForm& form, NumKind kind,
                                             Value& raw, uint64_t& w) {
    if (!run_form(in, form, &w)) return false;
    raw = value_of(form.result, w);
    return convert_word(in, form.result, kind, w);
}

} // namespace

bool run_for(Interp& in, ForForm& f, TextPos& next) {
    Value start_raw, limit_raw, step_raw;
    uint64_t start, limit, step;
    if (!for_value(in, f.start, f.kind, start_raw, start) ||
        !for_value(in, f.limit, f.kind, limit_raw, limit))
        return false;
    if (f.has_step) {
        if (!for_value(in, f.step, f.kind, step_raw, step)) return false;
    } else {
        step = f.kind == NumKind::integer ? 1 : fp::single_word_of_int(1);
    }
    // Nothing has changed so far; from here on, what the statement does in its order.
    in.num.overflow_mode = 0;
    in.acc = start_raw;
    in.for_start = value_of(f.kind, start);
    FrameSearch old = search_for_frame(in, f.place);
    if (old.found && in.mem.word(static_cast<Addr>(old.frame + 18)) == f.body)
        in.sp = static_cast<Addr>(old.frame + for_frame_size);
    stack_check(in, 8);
    in.acc = f.has_step ? step_raw : limit_raw;
    Value step_value = value_of(f.kind, step);
    if (!f.scanned) {
        ScanResult found = scan_forward(in, f.body, tok::for_, tok::next, err::for_without_next);
        f.next_pos = found.pos;
        f.next_line = found.line;
        f.scanned = true;
        f.next_simple = simple_next(in, f);
    } else {
        in.scan_line = f.next_line;  // as the scan leaves it
    }
    push_for_frame(in, f.place, f.next_pos, sign_of(in, step_value), f.kind == NumKind::integer,
                   step_value, value_of(f.kind, limit), f.body);
    in.current_line = f.next_line;
    if (!f.next_simple) {
        next = next_list(in, f.next_pos, true);
        return true;
    }
    TextPos body;
    next = next_step(in, f.next_pos, f.next_variable, true, body) ? body : f.next_end;
    return true;
}

TextPos stmt_next(Interp& in, TextPos pos) { return next_list(in, pos, false); }

TextPos next_variable(Interp& in, TextPos at, Addr variable, TextPos after) {
    if (TextPos next; next_on_top(in, at, variable, after, next)) return next;
    TextPos body;
    return next_step(in, at, variable, false, body) ? body : after;
}

TextPos stmt_while(Interp& in, TextPos pos) {
    TextPos condition = pos;
    TextPos end = skip_statement(in, pos);
    ScanResult wend = scan_forward(in, end, tok::while_, tok::wend, err::while_without_wend);
    FrameSearch old = search_while_frame(in, wend.pos);
    if (old.found) in.sp = static_cast<Addr>(old.frame + while_frame_size);
    eval_expression(in, pos);
    if (in.acc.is_string()) raise_error(in, err::type_mismatch);
    if (sign_of(in, in.acc) == 0) {
        in.current_line = wend.line;
        return wend.pos;
    }
    stack_check(in, 4);
    push_word(in, in.current_line);
    push_word(in, condition);
    push_word(in, wend.pos);
    push_word(in, static_cast<uint16_t>(frame_while << 8 | frame_while));
    return pos;
}

TextPos stmt_wend(Interp& in, TextPos pos) {
    if (!is_statement_end(current_char(in, pos))) raise_error(in, err::syntax);
    FrameSearch f = search_while_frame(in, pos);
    if (!f.found) raise_error(in, err::wend_without_while);
    in.sp = f.frame;
    uint16_t wend_line = in.current_line;
    in.current_line = in.mem.word(static_cast<Addr>(f.frame + 6));
    TextPos cond = in.mem.word(static_cast<Addr>(f.frame + 4));
    eval_expression(in, cond);
    if (in.acc.is_string()) raise_error(in, err::type_mismatch);
    if (sign_of(in, in.acc) != 0) return cond;
    in.sp = static_cast<Addr>(f.frame + while_frame_size);
    in.current_line = wend_line;
    return pos;
}

} // namespace basic
