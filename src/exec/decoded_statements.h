// The run loop's decoded statements (see decoded_statements.cpp).
#pragma once
#include <cstdint>

#include "expr/compiled_expr.h"
#include "runtime/interp.h"

namespace basic {

// A FOR statement of a simple integer or single variable with decoded start, limit and step.
// The place of its matching NEXT is found by the forward scan the first time it runs and
// kept, as the text it depends on does not change within a places generation.
struct ForCode {
    Addr place = 0;
    ValType type = ValType::Single;
    ExprCode start, limit, step;
    bool has_step = false;
    TextPos body = 0;       // the end of the FOR statement: where the loop's body starts
    Value one;              // the step when none is given: 1 in the variable's type
    bool scanned = false;   // the fields below are known
    TextPos next_pos = 0;   // the character after the matching NEXT
    uint16_t next_line = 0; // the line holding it
    // When that NEXT names just this loop's variable (or none) and nothing follows: the
    // variable (0 for none) and the statement's end.
    bool next_simple = false;
    Addr next_variable = 0;
    TextPos next_end = 0;
};

// Runs a decoded FOR as the statement would: the frame, the first test, the jump.
TextPos run_for(Interp& in, ForCode& code);

struct DecodedStatement;
// Runs a decoded statement: returns where it ends (or jumps to).
using StatementRun = TextPos (*)(Interp& in, DecodedStatement& d);

// A statement of the program text in decoded form, in the entry of its text position: the
// position of its first character (after THEN or ELSE), or the end of the statement before it
// (the run loop's entries, which hold the line transition too).
struct DecodedStatement {
    uint64_t key = 0;           // the places generation above the text position: 0 is never one
    StatementRun run = nullptr; // nullptr: not decoded (yet)
    bool met = false;           // met once in this generation, not decoded yet
    bool is_goto = false;       // IF ... GOTO
    bool words = false;         // assignment, IF: the expressions have word forms (an
                                // assignment also its target, and `after` is its end)
    bool transcendental = false;  // the expressions' needs, for steps_may_run
    uint16_t stack_need = 0;
    TextPos start = 0;      // the statement's first character
    uint16_t line = 0;      // the number of the line it begins after a line's end, else 0
    TextPos then_pos = 0;   // IF: the THEN or GOTO token; NEXT: the name
    TextPos then_start = 0; // IF: the statement after THEN, when one is there, else 0
    Addr jump = 0;          // the line address of a reference already found, else 0
    TextPos otherwise = 0;  // IF: the end of the line when no ELSE can be met, else 0
    TextPos after = 0;      // GOSUB: where RETURN goes on; NEXT, REM, assignment: the end;
                            // a keyword statement: the position after its keyword
    ForCode* loop = nullptr;  // FOR
    TargetCode target;      // assignment; NEXT: the variable
    ExprCode expr;          // assignment: the value; IF: the condition
};

constexpr unsigned statement_table_size = 1024;

struct DecodedStatementTable {
    DecodedStatement entries[statement_table_size];
    ForCode loops[statement_table_size];  // FOR: the decoded form of the entry of that index
};

inline unsigned statement_index(TextPos pos) { return pos % statement_table_size; }
inline uint64_t statement_key(const Interp& in, TextPos pos) {
    return uint64_t{in.expr.places_generation} << 16 | pos;
}

// The entry for `pos` when its statement is not met for the first time in this generation,
// decoded now if need be (`following`: `pos` is the end of the statement before); nullptr
// when the text must be read: the first time, a place outside the program text, decoding
// off, anything the decoders refuse.
DecodedStatement* meet_statement(Interp& in, TextPos pos, bool following);

// The same, with the lookup of an entry already decoded done here.  Entries exist only for
// places of the program text of their generation, so a key that matches needs no checks.
[[gnu::always_inline]] inline DecodedStatement* decoded_statement(Interp& in, TextPos pos,
                                                                 bool following) {
    if (DecodedStatementTable* t = in.expr.statements.get()) [[likely]] {
        DecodedStatement& d = t->entries[statement_index(pos)];
        if (d.key == statement_key(in, pos) && d.run) [[likely]]
            return &d;
    }
    return meet_statement(in, pos, following);
}

} // namespace basic
