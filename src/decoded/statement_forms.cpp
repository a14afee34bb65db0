// Statements of the program text in decoded form: one decoder and one runner per kind.
//
// Like the decoded expressions, a statement is decoded the second time the run loop starts it
// within one generation of the variable places.  A runner does what reading the text again
// would do (the same stores, frames, jumps and errors), or, before it has changed anything,
// hands the statement to the statement table, which reads the text.  Everything else (and
// every statement in direct mode) goes through the statement table.
#include "decoded/statement_forms.h"

#include <algorithm>
#include <iterator>

#include "decoded/statement_runners.h"
#include "decoded/step_ops.h"

#include "exec/exec.h"
#include "exec/frames.h"
#include "exec/loop_step.h"
#include "exec/statement_table.h"
#include "exec/text_reader.h"
#include "expr/eval.h"
#include "runtime/memory.h"
#include "runtime/zeroed_table.h"
#include "text/tokens.h"

namespace basic {

namespace {

using namespace statement_runs;

enum class StatementKind : uint8_t {
    refused,
    text,
    empty,
    assign,
    if_,
    goto_,
    gosub,
    next,
    rem,
    for_
};

// Whether the statement table runs another routine than the core's for `token`: the decoded
// form does what the core's routine does.
bool overridden(const Interp& in, uint8_t token) {
    StatementFn fn = in.overrides.statement[token - first_statement_token];
    return fn != nullptr && fn != core_statements[token - first_statement_token];
}

// The line address of a reference at `p` that has been used already (0x0D), else 0.
Addr found_reference(const Interp& in, TextPos p) {
    if (in.mem[p] != 0x0D) return 0;
    return in.mem.word(static_cast<Addr>(p + 1));
}

// The significant character at `p`, `p` moved onto it.
uint8_t significant(const Interp& in, TextPos& p) {
    p = skip_text_blanks(in, p);
    return in.mem[p];
}

// Whether the reader, arriving at `p` after blanks, stops there as it is: a plain character,
// a token or the line's end, not a mark or a constant it would read first.
bool plain_stop(const Interp& in, TextPos p) {
    return in.mem[p] == 0 || in.mem[p] > ' ';
}

StatementKind decode_assignment(Interp& in, TextPos pos, StatementForm& d) {
    if (!decode_target(in, pos, d.target)) return StatementKind::refused;
    TextPos p = skip_text_blanks(in, d.target.subs.end);
    if (in.mem[p] != tok::equal) return StatementKind::refused;
    if (!decode_expression(in, static_cast<TextPos>(p + 1), d.expr)) return StatementKind::refused;
    d.after = skip_text_blanks(in, d.expr.end);
    if (!plain_stop(in, d.after)) return StatementKind::refused;
    d.stack_need = std::max(d.target.subs.stack_need, d.expr.stack_need);
    return StatementKind::assign;
}

// Where a false IF whose THEN or GOTO token is at `p` ends when the rest of its line holds no
// ELSE that belongs to it: the line's end byte.  0 when such an ELSE may be met.  Reads the
// text as IF's skip over the statements does.
TextPos end_without_else(const Interp& in, TextPos p) {
    int depth = 1;
    for (;;) {
        uint8_t c = significant(in, p);
        bool quoted = false;
        while (c != 0 && (quoted || c != ':')) {
            if (c == '"') {
                quoted = !quoted;
            } else if (!quoted && c == 0xFF) {
                ++p;
            } else if (!quoted && c == tok::if_) {
                ++depth;
            } else if (!quoted && c == tok::rem) {
                while (in.mem[p] != 0)
                    ++p;
                return p;
            }
            p = after_text_char(in, p);
            c = significant(in, p);
        }
        if (c == 0) return p;
        p = static_cast<TextPos>(p + 1);
        c = significant(in, p);
        if (c == tok::else_ && --depth == 0) return 0;
    }
}

StatementKind decode_if(Interp& in, TextPos pos, StatementForm& d) {
    if (overridden(in, tok::if_)) return StatementKind::refused;
    if (!decode_expression(in, static_cast<TextPos>(pos + 1), d.expr))
        return StatementKind::refused;
    TextPos p = skip_text_blanks(in, d.expr.end);
    if (in.mem[p] == ',') p = skip_text_blanks(in, static_cast<TextPos>(p + 1));
    uint8_t c = in.mem[p];
    if (c != tok::then && c != tok::goto_) return StatementKind::refused;
    d.is_goto = c == tok::goto_;
    d.then_pos = p;
    TextPos after_then = skip_text_blanks(in, static_cast<TextPos>(p + 1));
    d.jump = found_reference(in, after_then);
    uint8_t first = in.mem[after_then];
    d.then_start = !d.is_goto && first > ' ' && first != ':' ? after_then : 0;
    d.otherwise = end_without_else(in, p);
    d.stack_need = d.expr.stack_need;
    return StatementKind::if_;
}

StatementKind decode_jump(Interp& in, TextPos pos, uint8_t token, StatementForm& d) {
    if (overridden(in, token)) return StatementKind::refused;
    TextPos ref = skip_text_blanks(in, static_cast<TextPos>(pos + 1));
    d.jump = found_reference(in, ref);
    if (d.jump == 0) return StatementKind::refused;
    if (token == tok::goto_) return StatementKind::goto_;
    d.after = skip_text_blanks(in, static_cast<TextPos>(ref + 3));
    if (is_constant_lead(in.mem[d.after])) return StatementKind::refused;
    return StatementKind::gosub;
}

StatementKind decode_next(Interp& in, TextPos pos, StatementForm& d) {
    if (overridden(in, tok::next)) return StatementKind::refused;
    TextPos name = skip_text_blanks(in, static_cast<TextPos>(pos + 1));
    if (is_statement_end(in.mem[name])) {  // NEXT alone: the innermost loop
        d.then_pos = d.after = name;
        d.target.place = 0;
        return StatementKind::next;
    }
    if (!decode_target(in, name, d.target) || d.target.subscripts != 0)
        return StatementKind::refused;
    d.then_pos = name;
    d.after = skip_text_blanks(in, d.target.subs.end);
    if (!is_statement_end(in.mem[d.after])) return StatementKind::refused;
    return StatementKind::next;
}

StatementKind decode_for(Interp& in, TextPos pos, StatementForm& d, ForForm& f) {
    if (overridden(in, tok::for_)) return StatementKind::refused;
    if (!decode_target(in, static_cast<TextPos>(pos + 1), d.target) || d.target.subscripts != 0 ||
        d.target.kind == NumKind::double_)
        return StatementKind::refused;
    f = ForForm{};
    f.place = d.target.place;
    f.kind = d.target.kind;
    TextPos p = skip_text_blanks(in, d.target.subs.end);
    if (in.mem[p] != tok::equal || !decode_expression(in, static_cast<TextPos>(p + 1), f.start))
        return StatementKind::refused;
    p = skip_text_blanks(in, f.start.end);
    if (in.mem[p] != tok::to || !decode_expression(in, static_cast<TextPos>(p + 1), f.limit))
        return StatementKind::refused;
    p = skip_text_blanks(in, f.limit.end);
    if (in.mem[p] == tok::step) {
        if (!decode_expression(in, static_cast<TextPos>(p + 1), f.step))
            return StatementKind::refused;
        f.has_step = true;
        p = skip_text_blanks(in, f.step.end);
    }
    if (!is_statement_end(in.mem[p])) return StatementKind::refused;
    f.body = p;  // the numeric expressions hold no quote, colon or end byte outside constants
    d.stack_need = std::max({f.start.stack_need, f.limit.stack_need, f.step.stack_need});
    return StatementKind::for_;
}

StatementKind decode_rem(Interp& in, TextPos pos, StatementForm& d) {
    // A comment starting with a constant's lead byte is read as a constant first.
    if (overridden(in, tok::rem) ||
        is_constant_lead(in.mem[skip_text_blanks(in, static_cast<TextPos>(pos + 1))]))
        return StatementKind::refused;
    d.after = pos;
    while (in.mem[d.after] != 0)
        ++d.after;
    return StatementKind::rem;
}

StatementKind decode(Interp& in, TextPos pos, uint8_t c, StatementForm& d, ForForm& loop) {
    if (c >= 'A' && c <= 'Z') return decode_assignment(in, pos, d);
    switch (c) {
    case tok::if_:
        return decode_if(in, pos, d);
    case tok::goto_:
    case tok::gosub:
        return decode_jump(in, pos, c, d);
    case tok::next:
        return decode_next(in, pos, d);
    case tok::for_:
        return decode_for(in, pos, d, loop);
    case tok::rem:
        return decode_rem(in, pos, d);
    default:
        return StatementKind::refused;
    }
}

// ---- The statements' runners ------------------------------------------------------------------

TextPos run_empty(Interp&, StatementForm& d) {
    return d.start;
}

// A keyword statement the decoders do not hold, its routine called as the statement table
// does, with the text position after the keyword already found.
TextPos run_keyword(Interp& in, StatementForm& d) {
    unsigned index = in.mem[d.start] - first_statement_token;
    StatementFn fn = in.overrides.statement[index];
    if (!fn) fn = core_statements[index];
    return fn(in, d.after);
}

TextPos run_assign(Interp& in, StatementForm& d) {
    return assign(in, d, d.expr.result, [&](uint64_t& w) { return run_form(in, d.expr, &w); });
}

// The value of a form of one operand of kind `K` from `F`: a constant, a variable or an
// element whose subscript is in its step.
template <NumKind K, steps::First F>
[[gnu::always_inline]] inline bool operand_value(Interp& in, const Step& s, uint64_t& w) {
    if constexpr (F == steps::First::constant) {
        w = s.word;
        return true;
    } else if constexpr (F == steps::First::variable) {
        w = steps::load<K>(in, s.place);
        return true;
    } else {
        return steps::fused_element<K>(in, s, w);
    }
}

// A value that is one operand of kind `K` from `F`.
template <NumKind K, steps::First F> TextPos run_assign_operand(Interp& in, StatementForm& d) {
    return assign(in, d, K,
                  [&](uint64_t& w) { return operand_value<K, F>(in, d.expr.steps[0], w); });
}

// The same stored into a simple variable of kind `K`, as OK=1 does.
template <NumKind K, steps::First F> TextPos run_store_variable(Interp& in, StatementForm& d) {
    uint64_t w;
    if (!form_may_run(in, d.stack_need) || !operand_value<K, F>(in, d.expr.steps[0], w))
        return from_text(in, d);
    store_word(in, d.target.place, K, w);
    in.acc = value_of(K, w);
    in.num.overflow_mode = 0;
    return d.after;
}

// The same stored into an element of kind `K` whose one subscript is an integer variable or
// a constant, as FLAGS(I)=1 does.
template <NumKind K, steps::First F> TextPos run_store_element(Interp& in, StatementForm& d) {
    const TargetForm& t = d.target;
    uint32_t index;
    uint64_t w;
    if (!form_may_run(in, d.stack_need) || !target_index(in, t, index) ||
        !operand_value<K, F>(in, d.expr.steps[0], w))
        return from_text(in, d);
    store_word(in, static_cast<Addr>(t.place + index * steps::size_of<K>()), K, w);
    in.acc = value_of(K, w);
    in.num.overflow_mode = 0;
    return d.after;
}

// A value that is an operand and one unary step (a function, a negation, a conversion).
TextPos run_assign_unary(Interp& in, StatementForm& d) {
    return assign(in, d, d.expr.result,
                  [&](uint64_t& w) { return steps::unary_value(in, d.expr, w); });
}

#define BASIC_OPERAND_ASSIGN(kind, first)                                                          \
    {                                                                                              \
        run_assign_operand<NumKind::kind, steps::First::first>,                                    \
            run_store_variable<NumKind::kind, steps::First::first>,                                \
            run_store_element<NumKind::kind, steps::First::first>                                  \
    }
#define BASIC_OPERAND_ASSIGNS(kind)                                                                \
    {                                                                                              \
        BASIC_OPERAND_ASSIGN(kind, constant), BASIC_OPERAND_ASSIGN(kind, variable),                \
            BASIC_OPERAND_ASSIGN(kind, element)                                                    \
    }
struct OperandRunners {
    StatementRun assign, store_variable, store_element;
};
// By the operand's kind (an integer or a single) and source.
constexpr OperandRunners operand_assignments[][3] = {BASIC_OPERAND_ASSIGNS(integer),
                                                     BASIC_OPERAND_ASSIGNS(single)};
#undef BASIC_OPERAND_ASSIGNS
#undef BASIC_OPERAND_ASSIGN

TextPos run_if(Interp& in, StatementForm& d) {
    uint64_t w;
    if (!form_may_run(in, d.stack_need) || !run_form(in, d.expr, &w)) return from_text(in, d);
    return if_taken(in, d, d.expr.result, w);
}

TextPos run_goto(Interp&, StatementForm& d) {
    return d.jump;
}

TextPos run_gosub(Interp& in, StatementForm& d) {
    stack_check(in, 4);
    push_gosub_frame(in, layout::dummy_trap_record, in.current_line, d.after);
    return d.jump;
}

TextPos run_next(Interp& in, StatementForm& d) {
    if (TextPos next; next_on_top(in, d.then_pos, d.target.place, d.after, next)) return next;
    return next_variable(in, d.then_pos, d.target.place, d.after);
}

TextPos run_rem(Interp&, StatementForm& d) {
    return d.after;
}

TextPos run_loop_start(Interp& in, StatementForm& d) {
    TextPos next;
    if (in.hooks[Hook::for_limit] || !form_may_run(in, d.stack_need) || !run_for(in, *d.loop, next))
        return from_text(in, d);
    return next;
}

StatementRun runner_of(StatementKind kind, const StatementForm& d) {
    // A pair form of a hot operation: its runner made for it.
    int hot = steps::pair_index(d.expr) >= 0 ? steps::hot_index(d.expr.steps[1].op) : -1;
    unsigned first = hot >= 0 ? static_cast<unsigned>(steps::first_of(d.expr.steps[0])) : 0;
    unsigned right = hot >= 0 ? static_cast<unsigned>(steps::right_of(d.expr.steps[1])) : 0;
    switch (kind) {
    case StatementKind::assign:
        if (d.expr.count == 1 && d.expr.result != NumKind::double_) {
            const OperandRunners& r =
                operand_assignments[static_cast<unsigned>(d.expr.result)]
                                   [static_cast<unsigned>(steps::first_of(d.expr.steps[0]))];
            if (d.target.kind != d.expr.result) return r.assign;
            if (d.target.subscripts == 0) return r.store_variable;
            bool simple_element = d.target.subscripts == 1 && d.target.sub_src != Src::stack;
            return simple_element ? r.store_element : r.assign;
        }
        if (steps::is_unary_pair(d.expr)) return run_assign_unary;
        return hot >= 0 ? assign_pairs[hot][first][right] : run_assign;
    case StatementKind::if_:
        return hot >= 0 ? if_pairs[hot][first][right] : run_if;
    case StatementKind::goto_:
        return run_goto;
    case StatementKind::gosub:
        return run_gosub;
    case StatementKind::next:
        return run_next;
    case StatementKind::rem:
        return run_rem;
    case StatementKind::empty:
        return run_empty;
    case StatementKind::for_:
        return run_loop_start;
    case StatementKind::text:
        return from_text;
    case StatementKind::refused:
        break;
    }
    return nullptr;
}

// For an entry keyed by the end `end` of a statement: the statement that follows (what the
// run loop reads there: the line transition, blanks), then its decoded form.  Refused when
// the end is the program's end or no statement end, or the statement starts with anything
// the run loop's reader would read into the constant register.
StatementKind decode_following(Interp& in, TextPos end, StatementForm& d, ForForm& loop) {
    TextPos p = end;
    d.line = 0;
    uint8_t c = in.mem[p];
    if (c == 0) {
        if (in.mem.word(static_cast<Addr>(p + 1)) == 0) return StatementKind::refused;
        d.line = in.mem.word(static_cast<Addr>(p + 3));
        p = static_cast<TextPos>(p + 4);
    } else if (c != ':') {
        return StatementKind::refused;
    }
    p = skip_text_blanks(in, static_cast<TextPos>(p + 1));
    c = in.mem[p];
    d.start = p;
    if (is_statement_end(c)) return StatementKind::empty;
    if (c <= ' ') return StatementKind::refused;
    StatementKind kind = decode(in, p, c, d, loop);
    return kind == StatementKind::refused ? StatementKind::text : kind;
}

}  // namespace

namespace statement_runs {

TextPos assign_converted(Interp& in, StatementForm& d, NumKind from, Addr place, uint64_t w) {
    if (!convert_word(in, from, d.target.kind, w)) return from_text(in, d);
    store_word(in, place, d.target.kind, w);
    in.acc = value_of(d.target.kind, w);
    in.num.overflow_mode = 0;
    return d.after;
}

TextPos from_text(Interp& in, StatementForm& d) {
    return execute_statement(in, d.start, in.mem[d.start]);
}

// An IF whose condition is `truth`, apart from the commonest outcomes: the statement after
// THEN, or the text read as IF reads it.
TextPos if_branch(Interp& in, StatementForm& d, bool truth) {
    if (truth && d.then_start) {  // the statement after THEN, as the branch runs it
        TextPos p = d.then_start;
        if (StatementForm* t = decoded_statement(in, p, false)) return t->run(in, *t);
        return execute_statement(in, p, in.mem[p]);
    }
    uint64_t key = d.key;
    StatementRun self = d.run;
    TextPos then_pos = d.then_pos;
    TextPos next = if_outcome(in, then_pos, d.is_goto, truth);
    // A line reference used for the first time has just become a line address.  (The
    // statement after THEN may have taken this entry over.)
    if (truth && d.key == key && d.run == self)
        d.jump = found_reference(in, skip_text_blanks(in, static_cast<TextPos>(then_pos + 1)));
    return next;
}

}  // namespace statement_runs

StatementForm* meet_statement(Interp& in, TextPos pos, bool following) {
    if (pos < in.program_start || pos >= in.variables_start || in.expr.fn_depth != 0 ||
        !in.expr.decoding)
        return nullptr;
    if (!in.expr.statements) in.expr.statements = make_zeroed_table<StatementFormTable>();
    unsigned index = statement_index(pos);
    StatementForm& d = in.expr.statements->entries[index];
    uint64_t key = statement_key(in, pos);
    if (d.key != key) {  // first start here in this generation: read the text
        d.key = key;
        d.run = nullptr;
        d.met = true;
        return nullptr;
    }
    if (!d.met) return nullptr;  // refused before
    d.met = false;
    d.loop = &in.expr.statements->loops[index];
    StatementKind kind;
    if (following) {
        kind = decode_following(in, pos, d, *d.loop);
    } else {
        d.start = pos;
        d.line = 0;
        kind = decode(in, pos, in.mem[pos], d, *d.loop);
        if (kind == StatementKind::refused) kind = StatementKind::text;
    }
    d.run = runner_of(kind, d);
    if (kind == StatementKind::text) {  // a core keyword followed by a plain character
        uint8_t c = in.mem[d.start];
        TextPos after = skip_text_blanks(in, static_cast<TextPos>(d.start + 1));
        uint8_t next = in.mem[after];
        if (c >= first_statement_token && c <= last_statement_token && (next > ' ' || next == 0)) {
            d.after = after;
            d.run = run_keyword;
        }
    }
    return d.run ? &d : nullptr;
}

}  // namespace basic
