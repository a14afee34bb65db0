// The run loop's decoded statements: numeric assignments, IF with a numeric condition, GOTO
// and GOSUB to a line already found, FOR and NEXT of one simple variable (or NEXT alone), and
// REM, kept beside the program text like the decoded expressions (expr_form.h).
#pragma once
#include <cstdint>

#include "decoded/expr_form.h"
#include "runtime/interp.h"

namespace basic {

// A FOR statement of a simple integer or single variable with decoded start, limit and step.
// The place of its matching NEXT is found by the forward scan the first time it runs and
// kept, as the text it depends on does not change within a places generation.
struct ForForm {
    Addr place = 0;
    NumKind kind = NumKind::single;
    ExprForm start, limit, step;
    bool has_step = false;
    TextPos body = 0;        // the end of the FOR statement: where the loop's body starts
    bool scanned = false;    // the fields below are known
    TextPos next_pos = 0;    // the character after the matching NEXT
    uint16_t next_line = 0;  // the line holding it
    // When that NEXT names just this loop's variable (or none) and nothing follows: the
    // variable (0 for none) and the statement's end.
    bool next_simple = false;
    Addr next_variable = 0;
    TextPos next_end = 0;
};

// Runs a decoded FOR as the statement would (the frame, the first test, the jump), with
// `next` where the run goes on; false, with nothing done, when the text must be read.
bool run_for(Interp& in, ForForm& form, TextPos& next);

struct StatementForm;
// Runs a decoded statement: returns where it ends (or jumps to).
using StatementRun = TextPos (*)(Interp& in, StatementForm& d);

// A statement of the program text in decoded form, in the entry of its text position: the
// position of its first character (after THEN or ELSE), or the end of the statement before it
// (the run loop's entries, which hold the line transition too).
struct StatementForm {
    uint64_t key = 0;            // the places generation above the text position: 0 is never one
    StatementRun run = nullptr;  // nullptr: not decoded (yet)
    bool met = false;            // met once in this generation, not decoded yet
    bool is_goto = false;        // IF ... GOTO
    uint16_t stack_need = 0;
    TextPos start = 0;        // the statement's first character
    uint16_t line = 0;        // the number of the line it begins after a line's end, else 0
    TextPos then_pos = 0;     // IF: the THEN or GOTO token; NEXT: the name
    TextPos then_start = 0;   // IF: the statement after THEN, when one is there, else 0
    Addr jump = 0;            // the line address of a reference already found, else 0
    TextPos otherwise = 0;    // IF: the end of the line when no ELSE can be met, else 0
    TextPos after = 0;        // GOSUB: where RETURN goes on; NEXT, REM, assignment: the end;
                              // a keyword statement: the position after its keyword
    ForForm* loop = nullptr;  // FOR
    TargetForm target;        // assignment; NEXT: the variable
    ExprForm expr;            // assignment: the value; IF: the condition
};

constexpr unsigned statement_table_size = 1024;

struct StatementFormTable {
    StatementForm entries[statement_table_size];
    ForForm loops[statement_table_size];  // FOR: the decoded form of the entry of that index
};

inline unsigned statement_index(TextPos pos) {
    return pos % statement_table_size;
}
inline uint64_t statement_key(const Interp& in, TextPos pos) {
    return uint64_t{in.expr.places_generation} << 16 | pos;
}

// The entry for `pos` when its statement is not met for the first time in this generation,
// decoded now if need be (`following`: `pos` is the end of the statement before); nullptr
// when the text must be read: the first time, a place outside the program text, decoding
// off, anything the decoders refuse.
StatementForm* meet_statement(Interp& in, TextPos pos, bool following);

// The same, with the lookup of an entry already decoded done here.  Entries exist only for
// places of the program text of their generation, so a key that matches needs no checks.
[[gnu::always_inline]] inline StatementForm* decoded_statement(Interp& in, TextPos pos,
                                                               bool following) {
    if (StatementFormTable* t = in.expr.statements.get()) [[likely]] {
        StatementForm& d = t->entries[statement_index(pos)];
        if (d.key == statement_key(in, pos) && d.run) [[likely]]
            return &d;
    }
    return meet_statement(in, pos, following);
}

}  // namespace basic
