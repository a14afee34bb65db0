// The extension's start-up: the hook handlers it attaches to the core.
#include "exec/exec.h"
#include "expr/output.h"
#include "runtime/extension.h"
#include "text/text.h"

namespace basic {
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

} // namespace

void install_extension(Interp& in) {
    in.hooks[Hook::error_printed] = after_error_message;
    install_keyword_hooks(in);
}

} // namespace basic
