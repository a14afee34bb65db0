// A fresh interpreter whose typed lines are tokenized and run statement by statement, as the
// run loop would run a program line, with helpers that evaluate expressions and read values.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "decoding_switch.h"
#include "exec/exec.h"
#include "exec/text_reader.h"
#include "expr/eval.h"
#include "expr/expr.h"
#include "expr/strings.h"
#include "runtime/interp.h"
#include "runtime/memory.h"
#include "text/charset.h"
#include "text/program_store.h"
#include "text/text.h"
#include "statement_runner.h"

namespace basic::testing {


struct ExprFixture : ::testing::Test {
    Machine machine;
    Interp in{machine};

    // The whole data area above the interpreter state; a smaller `memory_top` and `stack`
    // make string space and the run-time stack short.
    explicit ExprFixture(Addr memory_top = 0xFFFE, uint16_t stack = 512) {
        follow_decoding_switch(in);
        layout_data_area(in, 0x1400, memory_top, stack);
        in.current_line = 10;  // as in a running program (DEF FN is refused in direct mode)
    }

    // Runs the statements of the stored text before which `pos` stands (a colon or the byte
    // before a line's text); a BASIC error ends them and gives its code, after the stack and
    // the temporaries are reset as the error entry does.
    uint8_t run_at(TextPos pos) { return run_statements_at(in, pos); }

    // Tokenizes a UTF-8 line and runs it from the crunch buffer.
    uint8_t run(std::string_view line) {
        crunch_text(in, from_utf8(line));
        return run_at(layout::crunch_colon);
    }

    // Stores `line` as program line 10 (which clears the variables) and runs it there, so
    // that its string constants lie in the program text.
    uint8_t run_stored(std::string_view line) {
        uint16_t length = crunch_text(in, from_utf8(line));
        store_line(in, 10, length);
        return run_at(static_cast<TextPos>(in.program_start + 3));
    }

    // Evaluates a UTF-8 expression; the error code, or 0 with the value in the accumulator.
    uint8_t eval_error(std::string_view expression) {
        crunch_text(in, from_utf8(expression));
        return eval_at(layout::crunch_buffer);
    }

    // Evaluates text written as it stands (not tokenized) at a free place of the data area.
    uint8_t eval_raw(std::string_view bytes) {
        constexpr TextPos raw = 0x0F00;
        for (size_t i = 0; i < bytes.size(); ++i)
            in.mem[static_cast<Addr>(raw + i)] = static_cast<uint8_t>(bytes[i]);
        in.mem[static_cast<Addr>(raw + bytes.size())] = 0;
        return eval_at(raw);
    }

    uint8_t eval_at(TextPos pos) {
        try {
            in.saved_stack = in.sp;
            eval_expression(in, pos);
            if (current_char(in, pos) != 0) raise_error(in, err::syntax);
            return no_error;
        } catch (const BasicError& e) {
            in.sp = in.saved_stack;
            release_temporaries(in);
            reset_expression_state(in);
            return e.code;
        }
    }

    // The value of an expression as PRINT shows a number (" 14", "-4", " .5") or the bytes
    // of a string, in UTF-8; "error N" when it fails.
    std::string value_of(std::string_view expression) {
        uint8_t code = eval_error(expression);
        if (code != no_error) return "error " + std::to_string(code);
        std::string text = accumulator_text();
        release_temporaries(in);
        return text;
    }

    std::string accumulator_text() {
        if (in.acc.is_string()) return string_at(in.acc.descriptor());
        NumText t = format_number(in.num, in.acc);
        return std::string(t.text, t.length);
    }

    std::string string_at(Addr descriptor) {
        StringRef s = read_descriptor(in, descriptor);
        std::string bytes;
        for (uint8_t i = 0; i < s.length; ++i) bytes += static_cast<char>(in.mem[s.text + i]);
        return to_utf8(bytes);
    }

    // The address VARPTR gives for `name` (a variable or an element).
    Addr varptr(std::string_view name) {
        EXPECT_EQ(eval_error("VARPTR(" + std::string(name) + ")"), no_error) << name;
        return static_cast<Addr>(in.acc.int_value());
    }
};

} // namespace basic::testing
