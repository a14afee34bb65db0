// Execution: the run loop and statement dispatch, the direct-mode loop, control flow on the
// run-time stack, and the error entry.
#pragma once
#include <cstdint>
#include <string_view>

#include "runtime/interp.h"

namespace basic {

// Non-local transfers between the statements and the direct-mode loop.  Thrown by a
// statement, caught only by the direct-mode loop (and main for process exit).
struct ToPrompt {};       // the prompt entry: END, STOP, a break, an untrapped error, NEW ...
struct ToReadEntry {};    // the read entry: after a line is stored or deleted, EDIT, AUTO
struct ExitProcess {      // SYSTEM, the end of redirected input, fatal start-up errors
    int status;
};

// Runs statements from `pos` (a statement boundary: a colon, or the 0 before a line) until
// the program or direct line ends (then the prompt entry).  Errors go through the error entry.
[[noreturn]] void run_from(Interp& in, TextPos pos);

// Executes the statement whose first significant character is `c` at `pos` (already read):
// the dispatch step of the run loop, used also by IF ... THEN statement.
TextPos execute_statement(Interp& in, TextPos pos, uint8_t c);

// The error entry's steps after a BasicError: returns the position where execution continues
// when the error is trapped, otherwise prints the message and throws ToPrompt.
TextPos error_entry(Interp& in, uint8_t code);

// The message text of an error code, in the 8-bit set.
std::string_view error_message(uint8_t code);

// The direct-mode loop: never returns except by ExitProcess.  With `run_first` it first runs
// from there (a program loaded at start-up).
[[noreturn]] void direct_mode(Interp& in, TextPos run_first = 0);

// Prints "ОСТАНОВ" (with " В СТРОКЕ n" in a program) as STOP and a break do, and goes to the
// prompt.  `pos` is the statement boundary to continue from with CONT.
[[noreturn]] void stop_at(Interp& in, TextPos pos);
// Ctrl-Break: "^C" and a new line, then as STOP.
[[noreturn]] void break_at(Interp& in, TextPos pos);
// Inside a long statement (a fill, a listing): a pending Ctrl-Break stops it as between
// statements, CONT going on with the statement again.
void break_if_pending(Interp& in);
// Prints "[n]" for TRON at the start of line n.
void print_trace(Interp& in, uint16_t line);

// Output helpers of the messages: text in the 8-bit set, " В СТРОКЕ n".
void print_text(Interp& in, std::string_view bytes);
void print_in_line(Interp& in, uint16_t line);

// Jump to the line reference at `pos` (the character in hand): returns the position of the
// byte before the line, for the run loop's line transition.
TextPos jump_to_line(Interp& in, TextPos pos);

// Skips to the end of the statement (colon or line end) from `pos`; counts IF tokens met.
TextPos skip_statement(Interp& in, TextPos pos, int* if_count = nullptr);
TextPos skip_line(Interp& in, TextPos pos);
// Past the plain text after a REM token to the line's terminating 0.
TextPos skip_rem_text(Interp& in, TextPos pos);

// ON ERROR GOTO n, with the character in hand after GOTO.
TextPos on_error_goto(Interp& in, TextPos pos);

// Shows a line as LIST does, for editing (EDIT and the syntax-error re-display).
void display_line_for_edit(Interp& in, uint16_t number);

// Statement handlers of the execution subsystem.
TextPos stmt_end(Interp& in, TextPos pos);
TextPos stmt_stop(Interp& in, TextPos pos);
TextPos stmt_cont(Interp& in, TextPos pos);
TextPos stmt_run(Interp& in, TextPos pos);
TextPos stmt_tron(Interp& in, TextPos pos);
TextPos stmt_troff(Interp& in, TextPos pos);
TextPos stmt_goto(Interp& in, TextPos pos);
TextPos stmt_gosub(Interp& in, TextPos pos);
TextPos stmt_return(Interp& in, TextPos pos);
TextPos stmt_for(Interp& in, TextPos pos);
TextPos stmt_next(Interp& in, TextPos pos);
TextPos stmt_while(Interp& in, TextPos pos);
TextPos stmt_wend(Interp& in, TextPos pos);
TextPos stmt_if(Interp& in, TextPos pos);
// The part of IF after its condition: `pos` on the THEN or GOTO token, `truth` the outcome.
TextPos if_outcome(Interp& in, TextPos pos, bool is_goto, bool truth);
// NEXT of one variable, whose value is at `variable` (0 for a NEXT without one), the name at
// `at` and nothing after it but the statement end at `after`: the run loop's decoded NEXT.
TextPos next_variable(Interp& in, TextPos at, Addr variable, TextPos after);
TextPos stmt_else(Interp& in, TextPos pos);
TextPos stmt_on(Interp& in, TextPos pos);
TextPos stmt_rem(Interp& in, TextPos pos);
TextPos stmt_error(Interp& in, TextPos pos);
TextPos stmt_resume(Interp& in, TextPos pos);
TextPos stmt_clear(Interp& in, TextPos pos);
TextPos stmt_new(Interp& in, TextPos pos);
TextPos stmt_list(Interp& in, TextPos pos);
TextPos stmt_llist(Interp& in, TextPos pos);
TextPos stmt_delete(Interp& in, TextPos pos);
TextPos stmt_auto(Interp& in, TextPos pos);
TextPos stmt_renum(Interp& in, TextPos pos);
TextPos stmt_edit(Interp& in, TextPos pos);

} // namespace basic
