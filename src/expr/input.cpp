// INPUT, LINE INPUT and INPUT$ from the keyboard (the console's line source).  INPUT checks
// the whole reply against its variable list before it assigns anything, and asks for the
// whole line again when the reply does not fit.
#include <string>

#include "console/console.h"
#include "exec/exec.h"
#include "exec/text_reader.h"
#include "expr/eval.h"
#include "expr/input.h"
#include "expr/output.h"
#include "expr/variables.h"
#include "files/files.h"
#include "runtime/cyrillic.h"
#include "text/tokens.h"

namespace basic {
namespace {

// The byte before the input buffer holds a comma, so that the first field of a reply is
// preceded by one just like every later field.
constexpr Addr reply_comma = layout::input_buffer - 1;
constexpr size_t max_reply_length = layout::input_buffer_size - 2;

enum class PromptEnd : uint8_t { none, semicolon, comma };

constexpr uint8_t ctrl_c = 3;  // the code Ctrl-C and Ctrl-Break give on the keyboard

// A `;` directly after the keyword keeps the cursor on the reply's line.
bool read_same_line_flag(Interp& in, TextPos& pos) {
    if (current_char(in, pos) != ';') return false;
    next_char(in, pos);
    return true;
}

// A prompt string constant, printed, and the `;` or `,` that must follow it.
PromptEnd print_prompt(Interp& in, TextPos& pos) {
    if (current_char(in, pos) != '"') return PromptEnd::none;
    Addr q = static_cast<Addr>(pos + 1);
    for (; in.mem[q] != 0 && in.mem[q] != '"'; ++q) output_char(in, in.mem[q]);
    pos = in.mem[q] == '"' ? q : static_cast<TextPos>(q - 1);
    uint8_t c = next_char(in, pos);
    if (c != ';' && c != ',') raise_error(in, err::syntax);
    next_char(in, pos);
    return c == ';' ? PromptEnd::semicolon : PromptEnd::comma;
}

// Passes over a bracketed subscript list without evaluating it; brackets nest and quoted
// strings are passed over whole.
void skip_subscripts(Interp& in, TextPos& pos) {
    int depth = 0;
    for (uint8_t c = current_char(in, pos);; c = next_char(in, pos)) {
        if (is_statement_end(c)) raise_error(in, err::syntax);
        if (c == '(' || c == '[') {
            ++depth;
        } else if ((c == ')' || c == ']') && --depth == 0) {
            next_char(in, pos);
            return;
        } else if (c == '"') {
            do ++pos;
            while (in.mem[pos] != 0 && in.mem[pos] != '"');
            if (in.mem[pos] == 0) raise_error(in, err::syntax);
        }
    }
}

// The reply's next field, when it stands behind a comma and parses as `type`.
bool take_field(Interp& in, Addr& p, ValType type) {
    if (in.mem[p] != ',') return false;
    Field f = parse_field(in, static_cast<Addr>(p + 1), type, FieldMode::input);
    p = f.end;
    return f.ok;
}

// First pass: every variable of the list gets a field of its kind and nothing is left over.
// The names are only read, so nothing is created or evaluated yet.
bool reply_fits(Interp& in, TextPos pos) {
    Addr p = reply_comma;
    bool fits = true;
    for (;;) {
        VarName name = read_name(in, pos);
        uint8_t c = current_char(in, pos);
        if (c == '(' || c == '[') skip_subscripts(in, pos);
        fits = fits && take_field(in, p, name.type);
        if (current_char(in, pos) != ',') break;
        next_char(in, pos);
    }
    if (!is_statement_end(current_char(in, pos))) raise_error(in, err::syntax);
    return fits && in.mem[p] == 0;
}

// Second pass: each variable found (or created) and assigned its field.
void assign_reply(Interp& in, TextPos& pos) {
    Addr p = reply_comma;
    for (;;) {
        VarRef var = find_variable(in, pos);
        Field f = parse_field(in, static_cast<Addr>(p + 1), var.type, FieldMode::input);
        field_to_accumulator(in, f, var.type);
        assign_variable(in, var);
        p = f.end;
        if (current_char(in, pos) != ',') return;
        next_char(in, pos);
    }
}

} // namespace

// Hook point 0xA7 may supply the line itself (`data` points at the std::string to fill) and
// complete; otherwise the console reads it.  Ctrl-Break while typing stops the program so
// that CONT runs the statement again; the end of the input is error 62.  Returns the length
// of the line now in the input buffer.
uint8_t read_input_reply(Interp& in, bool same_line) {
    std::string line;
    HookCall call{};
    call.data = &line;
    if (raise_hook(in, in.hooks, Hook::read_input_line, call) != HookResult::Complete) {
        in.console.same_line_input = same_line;
        bool got = console_read_line(in, line);
        in.console.same_line_input = false;
        if (!got) {
            in.input_exhausted = true;
            raise_error(in, err::input_past_end);
        }
    }
    if (in.break_flag.exchange(0)) stop_at(in, in.statement_start);
    if (line.size() > max_reply_length) line.resize(max_reply_length);
    for (size_t i = 0; i < line.size(); ++i)
        in.mem[static_cast<Addr>(layout::input_buffer + i)] = static_cast<uint8_t>(line[i]);
    in.mem[static_cast<Addr>(layout::input_buffer + line.size())] = 0;
    in.mem[reply_comma] = ',';
    return static_cast<uint8_t>(line.size());
}


TextPos stmt_input(Interp& in, TextPos pos) {
    if (current_char(in, pos) == '#') return input_from_file(in, pos);
    const TextPos start = pos;
    for (;;) {
        pos = start;
        bool same_line = read_same_line_flag(in, pos);
        if (print_prompt(in, pos) != PromptEnd::comma) output_bytes(in, "? ");
        read_input_reply(in, same_line);
        if (reply_fits(in, pos)) break;
        output_bytes(in, cyr<"ПОВТОРИТЕ ВВОД">());
        output_new_line(in);
    }
    assign_reply(in, pos);
    return pos;
}

// LINE INPUT: the whole line, blanks and quotes included, goes to one string variable.
TextPos stmt_line(Interp& in, TextPos pos) {
    if (current_char(in, pos) != tok::input) raise_error(in, err::syntax);
    if (next_char(in, pos) == '#') return line_input_from_file(in, pos);
    bool same_line = read_same_line_flag(in, pos);
    print_prompt(in, pos);
    VarRef var = find_variable(in, pos);
    if (var.type != ValType::String) raise_error(in, err::type_mismatch);
    uint8_t length = read_input_reply(in, same_line);
    push_temporary(in, {length, layout::input_buffer});
    assign_variable(in, var);
    return pos;
}

// INPUT$(n [, [#]f]): n characters from the keyboard, without echo or editing.
TextPos fn_input_dollar(Interp& in, TextPos pos) {
    expect_char(in, pos, '$');
    expect_char(in, pos, '(');
    uint8_t n = eval_byte(in, pos);
    if (n == 0) raise_error(in, err::illegal_function_call);
    if (current_char(in, pos) == ',') {
        if (next_char(in, pos) == '#') next_char(in, pos);
        int file = eval_integer(in, pos);
        expect_char(in, pos, ')');
        input_chars_from_file(in, file, n);
        return pos;
    }
    expect_char(in, pos, ')');
    uint8_t chars[255];
    for (uint8_t i = 0; i < n; ++i) {
        if (!console_read_char(in, chars[i])) {
            in.input_exhausted = true;
            raise_error(in, err::input_past_end);
        }
        bool keyboard_break = in.console.on_screen && chars[i] == ctrl_c;
        // Ctrl-Break while INPUT$ waits stops as a break does; CONT runs the statement again.
        if (in.break_flag.exchange(0) || keyboard_break) break_at(in, in.statement_start);
    }
    make_temporary(in, chars, n);
    return pos;
}

} // namespace basic
