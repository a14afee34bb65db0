// READ, DATA and RESTORE.  The DATA pointer stands where the last READ stopped: on the comma
// before the next field, or at the end of a DATA statement, from where the following DATA
// statements of the program are searched.
#include "exec/text_reader.h"
#include "expr/eval.h"
#include "expr/input.h"
#include "expr/output.h"
#include "text/program_store.h"
#include "text/text.h"

namespace basic {
namespace {

// Where the statement that goes on at `p` ends: its colon or the 0 that ends the line.  A
// colon inside a string or REM text does not end it.
Addr statement_end(const Interp& in, Addr p, uint8_t flags = 0) {
    constexpr uint8_t literal_text = text_flag::in_quotes | text_flag::in_rem;
    while (in.mem[p] != 0 && !(in.mem[p] == ':' && !(flags & literal_text)))
        p = next_text_item(in, p, flags);
    return p;
}

Addr skip_blanks(const Interp& in, Addr p) {
    while (in.mem[p] == ' ' || in.mem[p] == '\t') ++p;
    return p;
}

// From the end of a statement (its colon or 0), the text of the next DATA statement of the
// program; the number of every line entered becomes the DATA line number.  Error 4 at the end
// of the program.
Addr find_data(Interp& in, Addr p) {
    for (;;) {
        if (in.mem[p] == 0) {
            Addr line = static_cast<Addr>(p + 1);
            if (in.mem.word(line) == 0) raise_error(in, err::out_of_data);
            in.data_line = in.mem.word(static_cast<Addr>(line + 2));
            p = static_cast<Addr>(line + 4);
        } else {
            ++p;  // past the colon
        }
        p = skip_blanks(in, p);
        if (in.mem[p] == tok::data) return static_cast<Addr>(p + 1);
        p = statement_end(in, p);
    }
}

// The start of the next field: behind the comma the pointer stands on, else in the next DATA
// statement.
Addr next_data_field(Interp& in, Addr p) {
    if (in.mem[p] == ',') return static_cast<Addr>(p + 1);
    return find_data(in, statement_end(in, p, text_flag::in_data));
}

// A bad DATA field is a syntax error of the DATA line, so that line is the one reported
// (and offered for editing).
[[noreturn]] void data_syntax_error(Interp& in) {
    in.current_line = in.data_line;
    raise_error(in, err::syntax);
}

} // namespace

TextPos stmt_read(Interp& in, TextPos pos) {
    Addr p = in.data_pos;
    for (;;) {
        VarRef var = find_variable(in, pos);
        Field f = parse_field(in, next_data_field(in, p), var.type, FieldMode::read);
        if (!f.ok) data_syntax_error(in);
        // A string keeps pointing into the program text: the assignment makes no copy there.
        field_to_accumulator(in, f, var.type);
        assign_variable(in, var);
        p = f.end;
        if (current_char(in, pos) != ',') break;
        next_char(in, pos);
    }
    in.data_pos = p;
    return pos;
}

TextPos stmt_data(Interp& in, TextPos pos) {
    return statement_end(in, pos, text_flag::in_data);
}

// RESTORE [line]: the next READ searches from the start of the program or of that line.
TextPos stmt_restore(Interp& in, TextPos pos) {
    if (is_statement_end(current_char(in, pos))) {
        in.data_pos = static_cast<TextPos>(in.program_start - 1);
        return pos;
    }
    LineNumberRead r = read_line_number(in, pos);
    if (!r.digits || r.too_large) raise_error(in, err::syntax);
    if (r.marker == 0x0D) {  // already the address of the byte before the line
        in.data_pos = r.value;
        return pos;
    }
    LineSearch s = find_line(in, r.value);
    if (!s.found) raise_error(in, err::undefined_line);
    in.data_pos = static_cast<TextPos>(s.line - 1);
    return pos;
}

} // namespace basic
