// The extension half's entry: its start-up installs the hook handlers, fills the override
// tables of the core, reads the start-up options, lays out the data area and runs the
// interpreter.  A build of the core alone never calls it.
#pragma once
#include <string>
#include <vector>

#include "runtime/interp.h"

namespace basic {

// Attaches the extension's hook handlers and fills the override tables.
void install_extension(Interp& in);

// With the /D option: the double-precision versions of the functions and of the power.
void install_double_functions(Interp& in);

// EXTERR, ERDEV and ERDEV$ (the extension's value functions) and the per-statement record of
// a failed operating-system call they read.
TextPos fn_exterr(Interp& in, TextPos pos);
TextPos fn_erdev(Interp& in, TextPos pos);
// A new statement starts without a failed call of its own (the operating system's flag of a
// failed call is cleared).  The flag is written only when it is set: a store at every
// statement start slows the run loop down measurably (bench/).
inline void clear_statement_os_error(Interp& in) {
    if (in.machine.dos.call_failed) [[unlikely]]
        in.machine.dos.call_failed = 0;
}
void keep_os_error_for_error(Interp& in);
// Makes the operating system's critical failures (a write-protected medium, a drive not
// ready, a failed read or write) the interpreter's errors, recorded for ERDEV and ERDEV$.
void install_critical_error_handler(Interp& in);

// DATE$, TIME$ and TIMER as values, and DATE$ = / TIME$ = as statements.
TextPos fn_date(Interp& in, TextPos pos);
TextPos fn_time(Interp& in, TextPos pos);
TextPos fn_timer(Interp& in, TextPos pos);
TextPos stmt_date(Interp& in, TextPos pos);
TextPos stmt_time(Interp& in, TextPos pos);

// Lays out the fixed blocks of the start-up settings (the note queue, the serial buffers, the
// file table, the redirection blocks) and the empty data area above them: error 7 when the
// memory top leaves no room.
void lay_out_memory(Interp& in);

// Start-up from the options after the host's own (`args`: an optional program path and the
// /S: /C: /F: /M: /D options, also written -S: ...), then the direct-mode loop or the named
// program.  Returns the process's exit status.
int start_interpreter(Interp& in, const std::vector<std::string>& args);

} // namespace basic
