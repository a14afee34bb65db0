// The extension's hook handlers and override lists, installed once at start-up.
#include "console/screen.h"
#include "exec/exec.h"
#include "expr/output.h"
#include "runtime/extension.h"
#include "text/ext_keywords.h"

namespace basic {

TextPos ext_statement(Interp& in, TextPos pos);  // ext_statements.cpp
void install_overrides(Interp& in);              // ext_overrides.cpp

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

// 0xFE-prefixed statements run from the extension statement table.
HookResult not_core_statement(Interp& in, HookCall& call) {
    if (call.ch != 0xFE) return HookResult::Continue;
    call.pos = ext_statement(in, call.pos);
    return HookResult::Complete;
}

struct Registration {
    Hook hook;
    HookFn handler;
};

constexpr Registration registrations[] = {
    {Hook::error_printed, after_error_message},
    {Hook::not_core_statement, not_core_statement},
};

} // namespace

void install_extension(Interp& in) {
    for (const Registration& r : registrations) in.hooks[r.hook] = r.handler;
    install_keyword_hooks(in);
    install_overrides(in);
    install_screen_extension(in);
}

} // namespace basic
