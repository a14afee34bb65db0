// Statements of the program text in decoded form: numeric assignments, IF with a numeric
// condition, GOTO and GOSUB to a line already found, FOR and NEXT of one simple variable (or
// NEXT alone), and REM.
//
// Like the decoded expressions, a statement is decoded the second time the run loop starts it
// within one generation of the variable places, and running the decoded form does what
// reading the text again would do: the same stores, frames, jumps and errors.  Everything
// else (and every statement in direct mode) goes through the statement table.
#include "exec/decoded_statements.h"

#include <algorithm>
#include <memory>

#include "exec/exec.h"
#include "exec/frames.h"
#include "exec/loop_step.h"
#include "exec/statement_table.h"
#include "exec/text_reader.h"
#include "expr/compiled_expr.h"
#include "expr/eval.h"
#include "expr/variables.h"
#include "expr/word_steps.h"
#include "runtime/memory.h"
#include "runtime/zeroed_table.h"
#include "text/tokens.h"

namespace basic {

namespace {

enum class StatementKind : uint8_t {
    refused, text, empty, assign, if_, goto_, gosub, next, rem, for_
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

StatementKind decode_assignment(Interp& in, TextPos pos, DecodedStatement& d) {
    if (!decode_target(in, pos, d.target)) return StatementKind::refused;
    TextPos p = skip_text_blanks(in, d.target.code.end);
    if (in.mem[p] != tok::equal) return StatementKind::refused;
    if (!decode_expression(in, static_cast<TextPos>(p + 1), d.expr)) return StatementKind::refused;
    d.after = skip_text_blanks(in, d.expr.end);
    const TargetCode& t = d.target;
    d.words = d.expr.words.shape != WordShape::none &&
              (t.subscripts == 0 || t.code.words.shape != WordShape::none) &&
              (t.type == ValType::Single || (t.type == ValType::Integer && !d.expr.words.single)) &&
              is_statement_end(in.mem[d.after]);
    return StatementKind::assign;
}

// The significant character at `p`, `p` moved onto it.
uint8_t significant(const Interp& in, TextPos& p) {
    p = skip_text_blanks(in, p);
    return in.mem[p];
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
                while (in.mem[p] != 0) ++p;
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

StatementKind decode_if(Interp& in, TextPos pos, DecodedStatement& d) {
    if (overridden(in, tok::if_)) return StatementKind::refused;
    if (!decode_expression(in, static_cast<TextPos>(pos + 1), d.expr))
        return StatementKind::refused;
    TextPos p = skip_text_blanks(in, d.expr.end);
    if (in.mem[p] == ',') p = skip_text_blanks(in, static_cast<TextPos>(p + 1));
    uint8_t c = in.mem[p];
    if (c != tok::then && c != tok::goto_) return StatementKind::refused;
    d.is_goto = c == tok::goto_;
    d.words = d.expr.words.shape != WordShape::none;
    d.then_pos = p;
    TextPos after_then = skip_text_blanks(in, static_cast<TextPos>(p + 1));
    d.jump = found_reference(in, after_then);
    uint8_t first = in.mem[after_then];
    d.then_start = !d.is_goto && first > ' ' && first != ':' ? after_then : 0;
    d.otherwise = end_without_else(in, p);
    return StatementKind::if_;
}

StatementKind decode_jump(Interp& in, TextPos pos, uint8_t token, DecodedStatement& d) {
    if (overridden(in, token)) return StatementKind::refused;
    TextPos ref = skip_text_blanks(in, static_cast<TextPos>(pos + 1));
    d.jump = found_reference(in, ref);
    if (d.jump == 0) return StatementKind::refused;
    if (token == tok::goto_) return StatementKind::goto_;
    d.after = skip_text_blanks(in, static_cast<TextPos>(ref + 3));
    if (is_constant_lead(in.mem[d.after])) return StatementKind::refused;
    return StatementKind::gosub;
}

StatementKind decode_next(Interp& in, TextPos pos, DecodedStatement& d) {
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
    d.after = skip_text_blanks(in, d.target.code.end);
    if (!is_statement_end(in.mem[d.after])) return StatementKind::refused;
    return StatementKind::next;
}

StatementKind decode_for(Interp& in, TextPos pos, DecodedStatement& d, ForCode& f) {
    if (overridden(in, tok::for_)) return StatementKind::refused;
    if (!decode_target(in, static_cast<TextPos>(pos + 1), d.target) || d.target.subscripts != 0 ||
        (d.target.type != ValType::Integer && d.target.type != ValType::Single))
        return StatementKind::refused;
    f = ForCode{};
    f.place = d.target.place;
    f.type = d.target.type;
    f.one = convert_to(in.num, Value::integer(1), f.type);
    TextPos p = skip_text_blanks(in, d.target.code.end);
    if (in.mem[p] != tok::equal ||
        !decode_expression(in, static_cast<TextPos>(p + 1), f.start))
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
    return StatementKind::for_;
}

StatementKind decode(Interp& in, TextPos pos, uint8_t c, DecodedStatement& d, ForCode& loop) {
    if (c >= 'A' && c <= 'Z') return decode_assignment(in, pos, d);
    switch (c) {
    case tok::if_: return decode_if(in, pos, d);
    case tok::goto_:
    case tok::gosub: return decode_jump(in, pos, c, d);
    case tok::next: return decode_next(in, pos, d);
    case tok::for_: return decode_for(in, pos, d, loop);
    case tok::rem:
        // A comment starting with a constant's lead byte is read as a constant first.
        if (overridden(in, tok::rem) ||
            is_constant_lead(in.mem[skip_text_blanks(in, static_cast<TextPos>(pos + 1))]))
            return StatementKind::refused;
        d.after = pos;
        while (in.mem[d.after] != 0) ++d.after;
        return StatementKind::rem;
    default: return StatementKind::refused;
    }
}

// IF's test of its condition: any number but zero (a float with exponent 0 is zero).
bool is_true(const Value& v) {
    return v.type == ValType::Integer ? v.int_value() != 0 : v.exponent() != 0;
}

// ---- The statements' routines -----------------------------------------------------------------

TextPos from_text(Interp& in, DecodedStatement& d) {
    return execute_statement(in, d.start, in.mem[d.start]);
}

TextPos run_empty(Interp&, DecodedStatement& d) { return d.start; }

// A keyword statement the decoders do not hold, its routine called as the statement table
// does, with the text position after the keyword already found.
TextPos run_keyword(Interp& in, DecodedStatement& d) {
    unsigned index = in.mem[d.start] - first_statement_token;
    StatementFn fn = in.overrides.statement[index];
    if (!fn) fn = core_statements[index];
    return fn(in, d.after);
}

// An assignment by word forms: the store and the accumulator as LET leaves them.  When a form
// gives up, the decoded steps run.
TextPos run_assign(Interp& in, DecodedStatement& d);

// The store of a word-form assignment and the accumulator as LET leaves them: an integer
// target takes the integer `w`, a single target the single `w` (an integer widened first).
template <bool integer>
[[gnu::always_inline]] inline void store_word(Interp& in, Addr place, uint32_t w, bool single) {
    in.num.overflow_mode = 0;
    uint8_t* p = in.mem.base + place;
    if (!integer && !single) w = fp::single_word_of_int(static_cast<int16_t>(w));
    p[0] = static_cast<uint8_t>(w);
    p[1] = static_cast<uint8_t>(w >> 8);
    if constexpr (!integer) {
        p[2] = static_cast<uint8_t>(w >> 16);
        p[3] = static_cast<uint8_t>(w >> 24);
    }
    set_accumulator(in.acc, !integer, w);
}

// `integer`: the target is an integer (and so is the value), else a single; `element`: an
// array element, its index from the target's word form.
template <bool integer, bool element>
TextPos run_assign_words(Interp& in, DecodedStatement& d) {
    if (!steps_may_run(in, d.stack_need, d.transcendental)) return from_text(in, d);
    const TargetCode& t = d.target;
    Addr place = t.place;
    if constexpr (element) {
        uint32_t index;
        if (!run_index_words(in, t.code.words, index)) return run_assign(in, d);
        place = static_cast<Addr>(t.code.words.arrays[t.code.words.result_array].elements +
                                  index * (integer ? 2 : 4));
    }
    uint32_t w;
    if (!run_words(in, d.expr.words, w)) return run_assign(in, d);
    store_word<integer>(in, place, w, d.expr.words.single);
    return d.after;
}

// An assignment whose value is a compiled chain, to a simple variable or to an element whose
// subscript is a variable (a single one holding a whole number that CINT leaves as it is).
template <bool integer, bool element, words::LeafClass A, WordOp O, words::LeafClass B>
TextPos run_assign_compiled(Interp& in, DecodedStatement& d) {
    constexpr bool single = words::single_result<A, O>();
    if constexpr (integer && single) {  // never picked: the integer targets take integers
        return run_assign(in, d);
    } else {
        if (!steps_may_run(in, d.stack_need, false)) return from_text(in, d);
        Addr place = d.target.place;
        if constexpr (element) {
            const WordCode& t = d.target.code.words;
            int32_t sub;
            uint32_t index;
            if (t.first.subscript == WordSource::int_var) {
                sub = words::load_int(in, t.first.place);
            } else if (!words::whole_of_single(words::load_single(in, t.first.place), sub)) {
                return run_assign(in, d);
            }
            if (!words::index_into(t.arrays[t.result_array], sub, index)) return run_assign(in, d);
            place = static_cast<Addr>(t.arrays[t.result_array].elements +
                                      index * (integer ? 2 : 4));
        }
        uint32_t w;
        if (!words::compiled_value<A, O, B>(in, d.expr.words, w)) return run_assign(in, d);
        store_word<integer>(in, place, w, single);
        return d.after;
    }
}

template <bool integer, bool element>
struct AssignUses {
    template <words::LeafClass A, WordOp O, words::LeafClass B>
    struct Use {
        static constexpr StatementRun fn = run_assign_compiled<integer, element, A, O, B>;
    };
};

// The compiled routine of a word-form assignment, when its target and value allow one.
StatementRun compiled_assignment(const DecodedStatement& d) {
    const TargetCode& t = d.target;
    const WordCode& v = d.expr.words;
    bool integer = t.type == ValType::Integer;
    if (t.subscripts == 0)
        return integer ? words::pick_compiled<AssignUses<true, false>::Use>(v)
                       : words::pick_compiled<AssignUses<false, false>::Use>(v);
    const WordCode& w = t.code.words;
    if (t.subscripts != 1 || w.shape != WordShape::chain || w.count != 0 ||
        (w.first.subscript != WordSource::int_var && w.first.subscript != WordSource::single_var))
        return nullptr;
    return integer ? words::pick_compiled<AssignUses<true, true>::Use>(v)
                   : words::pick_compiled<AssignUses<false, true>::Use>(v);
}

TextPos run_assign(Interp& in, DecodedStatement& d) {
    if (!steps_may_run(in, d.stack_need, d.transcendental)) return from_text(in, d);
    Addr place = run_target(in, d.target);
    in.acc = run_expression(in, d.expr);
    if (!store_same_type(in, place, d.target.type))
        assign_variable(in, {place, d.target.type});
    TextPos next = d.expr.end;
    current_char(in, next);
    return next;
}

// An IF whose condition is `truth`, apart from the commonest outcomes: the statement after
// THEN, or the text read as IF reads it.
TextPos if_branch(Interp& in, DecodedStatement& d, bool truth) {
    if (truth && d.then_start) {  // the statement after THEN, as the branch runs it
        TextPos p = d.then_start;
        if (DecodedStatement* t = decoded_statement(in, p, false)) return t->run(in, *t);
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

[[gnu::always_inline]] inline TextPos if_taken(Interp& in, DecodedStatement& d, bool truth) {
    if (truth) {
        if (d.jump) return d.jump;
    } else if (d.otherwise) {
        return d.otherwise;
    }
    return if_branch(in, d, truth);
}

// An IF whose condition the decoded steps compute.
TextPos run_if_steps(Interp& in, DecodedStatement& d) {
    in.acc = run_expression(in, d.expr);
    return if_taken(in, d, is_true(in.acc));
}

TextPos run_if(Interp& in, DecodedStatement& d) {
    if (!steps_may_run(in, d.stack_need, d.transcendental)) return from_text(in, d);
    uint32_t w;
    if (!d.words || !run_words(in, d.expr.words, w)) return run_if_steps(in, d);
    in.num.overflow_mode = 0;
    set_accumulator(in.acc, d.expr.words.single, w);
    return if_taken(in, d, d.expr.words.single ? (w >> 24) != 0 : w != 0);
}

// An IF whose condition is a compiled chain.
template <words::LeafClass A, WordOp O, words::LeafClass B>
TextPos run_if_compiled(Interp& in, DecodedStatement& d) {
    if (!steps_may_run(in, d.stack_need, false)) return from_text(in, d);
    uint32_t w;
    if (!words::compiled_value<A, O, B>(in, d.expr.words, w)) return run_if_steps(in, d);
    in.num.overflow_mode = 0;
    constexpr bool single = words::single_result<A, O>();
    set_accumulator(in.acc, single, w);
    return if_taken(in, d, single ? (w >> 24) != 0 : w != 0);
}

template <words::LeafClass A, WordOp O, words::LeafClass B>
struct IfUse {
    static constexpr StatementRun fn = run_if_compiled<A, O, B>;
};

TextPos run_goto(Interp&, DecodedStatement& d) { return d.jump; }

TextPos run_gosub(Interp& in, DecodedStatement& d) {
    stack_check(in, 4);
    push_gosub_frame(in, layout::dummy_trap_record, in.current_line, d.after);
    return d.jump;
}

TextPos run_next(Interp& in, DecodedStatement& d) {
    if (TextPos next; next_on_top(in, d.then_pos, d.target.place, d.after, next)) return next;
    return next_variable(in, d.then_pos, d.target.place, d.after);
}

TextPos run_rem(Interp&, DecodedStatement& d) { return d.after; }

TextPos run_loop_start(Interp& in, DecodedStatement& d) {
    if (in.hooks[Hook::for_limit] || !steps_may_run(in, d.stack_need, d.transcendental))
        return from_text(in, d);
    return run_for(in, *d.loop);
}

// The routine for a decoded kind; the assignment's and IF's needs gathered for the checks.
StatementRun routine_for(StatementKind kind, DecodedStatement& d) {
    switch (kind) {
    case StatementKind::assign:
        d.stack_need = std::max(d.target.code.stack_need, d.expr.stack_need);
        d.transcendental = d.target.code.transcendental || d.expr.transcendental;
        if (!d.words) return run_assign;
        if (!d.transcendental)
            if (StatementRun r = compiled_assignment(d)) return r;
        if (d.target.type == ValType::Integer)
            return d.target.subscripts ? run_assign_words<true, true> : run_assign_words<true, false>;
        return d.target.subscripts ? run_assign_words<false, true> : run_assign_words<false, false>;
    case StatementKind::if_:
        d.stack_need = d.expr.stack_need;
        d.transcendental = d.expr.transcendental;
        if (d.words && !d.transcendental)
            if (StatementRun r = words::pick_compiled<IfUse>(d.expr.words)) return r;
        return run_if;
    case StatementKind::goto_: return run_goto;
    case StatementKind::gosub: return run_gosub;
    case StatementKind::next: return run_next;
    case StatementKind::rem: return run_rem;
    case StatementKind::empty: return run_empty;
    case StatementKind::for_: {
        const ForCode& f = *d.loop;
        d.stack_need = std::max({f.start.stack_need, f.limit.stack_need, f.step.stack_need});
        d.transcendental =
            f.start.transcendental || f.limit.transcendental || f.step.transcendental;
        return run_loop_start;
    }
    case StatementKind::text: return from_text;
    default: return nullptr;
    }
}

// For an entry keyed by the end `end` of a statement: the statement that follows (what the
// run loop reads there: the line transition, blanks), then its decoded form.  Refused when
// the end is the program's end or no statement end, or the statement starts with anything
// the run loop's reader would read into the constant register.
StatementKind decode_following(Interp& in, TextPos end, DecodedStatement& d, ForCode& loop) {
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

} // namespace

DecodedStatement* meet_statement(Interp& in, TextPos pos, bool following) {
    if (pos < in.program_start || pos >= in.variables_start || in.expr.fn_depth != 0 ||
        !in.expr.decoding)
        return nullptr;
    if (!in.expr.statements) in.expr.statements = make_zeroed_table<DecodedStatementTable>();
    unsigned index = statement_index(pos);
    DecodedStatement& d = in.expr.statements->entries[index];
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
    d.run = routine_for(kind, d);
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

} // namespace basic
