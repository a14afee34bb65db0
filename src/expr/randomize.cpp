// RANDOMIZE [n]: a new seed for RND from a number, or from a number the user is asked for.
#include "exec/exec.h"
#include "exec/text_reader.h"
#include "expr/eval.h"
#include "expr/input.h"
#include "expr/output.h"
#include "numbers/numbers.h"
#include "runtime/cyrillic.h"

namespace basic {
namespace {

// Asks until the reply is a number and nothing else; the CINT rule makes it a seed.
int16_t prompted_seed(Interp& in) {
    for (;;) {
        print_text(in, cyr<"RANDOMIZE: задайте базу генерации (от -32768 до 32767) ">());
        read_input_reply(in, false);
        const uint8_t* text = &in.mem[layout::input_buffer];
        ParseResult r = parse_number(in.num, text);
        const uint8_t* p = r.end;
        while (*p == ' ' || *p == 0x09) ++p;
        if (*p == 0 && r.end != text) return cint(r.value);
    }
}

} // namespace

TextPos stmt_randomize(Interp& in, TextPos pos) {
    if (is_statement_end(current_char(in, pos))) {
        randomize_seed(in.num, prompted_seed(in));
        return pos;
    }
    eval_expression(in, pos);
    require_numeric(in);
    randomize_value(in.num, in.acc);
    return pos;
}

} // namespace basic
