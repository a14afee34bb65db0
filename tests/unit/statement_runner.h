// Runs stored statements the way the run loop does, for tests that work below the direct-mode
// loop: a BASIC error ends them and gives its code, after the stack and the temporaries are
// reset as the error entry does.
#pragma once
#include <cstdint>

#include "exec/exec.h"
#include "exec/text_reader.h"
#include "expr/expr.h"

namespace basic {

constexpr uint8_t no_error = 0;

// Runs the statements before which `pos` stands (a colon or the byte before a line's text).
inline uint8_t run_statements_at(Interp& in, TextPos pos) {
    try {
        for (;;) {
            uint8_t c = next_char(in, pos);
            if (c == 0) return no_error;
            if (c == ':') continue;
            in.saved_stack = in.sp;
            pos = execute_statement(in, pos, c);
            c = current_char(in, pos);
            if (c == 0) return no_error;
            if (c != ':') raise_error(in, err::syntax);
        }
    } catch (const BasicError& e) {
        in.sp = in.saved_stack;
        release_temporaries(in);
        reset_expression_state(in);
        return e.code;
    } catch (const ToPrompt&) {
        return no_error;
    }
}

} // namespace basic
