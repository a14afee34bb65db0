// The field parser of INPUT and READ: a number read by the number parser, a quoted string,
// or an unquoted string up to the next terminator with its trailing blanks removed.
#include "expr/input.h"

#include <algorithm>

namespace basic {
namespace {

// Splits one field off a reply line or DATA text and reports whether it suits the variable's type.
// parse_field passes over leading blanks and picks the numeric, quoted or unquoted reader, each of
// which sets the end to where scanning stopped. Callers check ok, then pass the field to
// field_to_accumulator before assigning it.
constexpr uint8_t max_string_length = 255;

bool is_terminator(uint8_t c, FieldMode mode) {
    return c == ',' || c == 0 || (mode == FieldMode::read && c == ':');
}

Addr skip_blanks(const Interp& in, Addr p) {
    while (in.mem[p] == ' ') ++p;
    return p;
}

// Watches the number parser's overflow message while a field is read, passing the message
// on to where it is normally printed.
class OverflowWatch {
public:
    // The old routine and context are saved before the body replaces them, and the destructor puts
    // them back on each way out of the scope.
    explicit OverflowWatch(NumEnv& env) : env_(env), message_(env.message), ctx_(env.ctx) {
        env.message = &OverflowWatch::note;
        env.ctx = this;
    }
    ~OverflowWatch() {
        env_.message = message_;
        env_.ctx = ctx_;
    }
    OverflowWatch(const OverflowWatch&) = delete;
    OverflowWatch& operator=(const OverflowWatch&) = delete;
    bool seen = false;

private:
    static void note(void* ctx, uint8_t code) {
        auto* self = static_cast<OverflowWatch*>(ctx);
        if (code == err::overflow) self->seen = true;
        if (self->message_) self->message_(self->ctx_, code);
    }
    NumEnv& env_;
    void (*message_)(void*, uint8_t);
    void* ctx_;
};

Field numeric_field(Interp& in, Addr p, ValType type, FieldMode mode) {
    Field f;
    // An empty field is accepted as the number 0.
    if (is_terminator(in.mem[p], mode)) {
        f.number = Value::integer(0);
        f.end = p;
        f.ok = true;
        return f;
    }
    OverflowWatch watch(in.num);
    ParseMode parse_mode = type == ValType::Double ? ParseMode::Double : ParseMode::Default;
    ParseResult r = parse_number(in.num, &in.mem[p], parse_mode);
    f.number = r.value;
    f.end = skip_blanks(in, static_cast<Addr>(p + (r.end - &in.mem[p])));
    // Text left after the number, as in 12X, fails here because X is no terminator.
    f.ok = !watch.seen && is_terminator(in.mem[f.end], mode);
    return f;
}

Field quoted_field(Interp& in, Addr p, FieldMode mode) {
    Field f;
    Addr start = static_cast<Addr>(p + 1);
    Addr q = start;
    while (in.mem[q] != 0 && in.mem[q] != '"') ++q;
    // The length is capped before it is narrowed; 300 characters would otherwise become 44. The
    // scan itself still runs to the closing quote or the 0, so commas inside the quotes belong to
    // the text.
    f.text = {static_cast<uint8_t>(std::min<int>(q - start, max_string_length)), start};
    if (in.mem[q] == '"') ++q;
    f.end = skip_blanks(in, q);
    f.ok = is_terminator(in.mem[f.end], mode);
    return f;
}

Field unquoted_field(Interp& in, Addr p, FieldMode mode) {
    Field f;
    Addr q = p;
    while (!is_terminator(in.mem[q], mode)) ++q;
    // The end is recorded before trimming: for AB, two blanks and a comma at p = 100, end is 104
    // while the text length is 2.
    f.end = q;
    while (q > p && in.mem[static_cast<Addr>(q - 1)] == ' ') --q;
    f.text = {static_cast<uint8_t>(std::min<int>(q - p, max_string_length)), p};
    f.ok = true;
    return f;
}

} // namespace

Field parse_field(Interp& in, Addr p, ValType type, FieldMode mode) {
    p = skip_blanks(in, p);
    if (type != ValType::String) return numeric_field(in, p, type, mode);
    if (in.mem[p] == '"') return quoted_field(in, p, mode);
    return unquoted_field(in, p, mode);
}

void field_to_accumulator(Interp& in, const Field& f, ValType type) {
    // The field holds only an address and a length, so the text must still be in place at this
    // point.
    if (type == ValType::String) push_temporary(in, f.text);
    else in.acc = f.number;
}

} // namespace basic
