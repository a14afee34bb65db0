// PRINT USING: the format string is scanned from its start, literal characters printed as
// they are met, and each field met takes the next item of the list.  The format is used
// again from its start while items remain.
#include "expr/print_using.h"

#include <string_view>

#include "exec/text_reader.h"
#include "expr/eval.h"
#include "expr/output.h"
#include "expr/strings.h"
#include "numbers/numbers.h"

namespace basic {
namespace {

struct FormatText {
    const uint8_t* bytes;
    size_t length;

    uint8_t at(size_t k) const { return k < length ? bytes[k] : 0; }
    bool pair(size_t k, uint8_t c) const { return at(k) == c && at(k + 1) == c; }
    bool carets(size_t k) const {
        return at(k) == '^' && at(k + 1) == '^' && at(k + 2) == '^' && at(k + 3) == '^';
    }
};

bool starts_numeric(const FormatText& t, size_t k) {
    uint8_t c = t.at(k);
    return c == '#' || (c == '.' && t.at(k + 1) == '#') || t.pair(k, '$') || t.pair(k, '*');
}

UsingField literal(uint8_t c, uint8_t length = 1) {
    UsingField f;
    f.ch = c;
    f.length = length;
    return f;
}

UsingField string_field(UsingKind kind, size_t width) {
    UsingField f;
    f.kind = kind;
    f.width = static_cast<uint8_t>(width);
    f.length = static_cast<uint8_t>(kind == UsingKind::string_all ? 1 : width);
    return f;
}

// `**`, `$$` or `**$` at the front of a numeric field.
size_t numeric_lead(const FormatText& t, size_t k, UsingField& f) {
    if (t.pair(k, '*')) {
        f.flags |= using_flag::asterisks;
        f.before += 2;
        k += 2;
        if (t.at(k) == '$') {
            f.flags |= using_flag::dollar;
            ++f.before;
            ++k;
        }
    } else if (t.pair(k, '$')) {
        f.flags |= using_flag::dollar;
        f.before += 2;
        k += 2;
    }
    return k;
}

// The digit positions, the point and its digits, then `^^^^` and a trailing sign.
size_t numeric_body(const FormatText& t, size_t k, UsingField& f, bool leading_plus) {
    for (; t.at(k) == '#' || t.at(k) == ','; ++k) {
        if (t.at(k) == ',') f.flags |= using_flag::commas;
        ++f.before;
    }
    if (t.at(k) == '.') {
        for (++f.after, ++k; t.at(k) == '#'; ++k) ++f.after;
    }
    if (t.carets(k)) {
        f.flags |= using_flag::exponential;
        k += 4;
    }
    if (leading_plus) return k;
    if (t.at(k) == '-') {
        f.flags |= using_flag::trailing_sign;
        ++k;
    } else if (t.at(k) == '+') {
        f.flags |= using_flag::trailing_sign | using_flag::plus;
        ++k;
    }
    return k;
}

UsingField numeric_field(const FormatText& t, size_t i, bool leading_plus) {
    UsingField f;
    f.kind = UsingKind::numeric;
    f.flags = using_flag::always;
    size_t k = i;
    if (leading_plus) {
        f.flags |= using_flag::plus;
        f.before = 1;
        ++k;
    }
    k = numeric_body(t, numeric_lead(t, k, f), f, leading_plus);
    f.length = static_cast<uint8_t>(k - i);
    return f;
}

// `\` with only blanks up to a second `\` is a field; a lone `\` is a literal.
UsingField backslash_field(const FormatText& t, size_t i) {
    size_t k = i + 1;
    while (t.at(k) == ' ') ++k;
    if (t.at(k) != '\\') return literal('\\');
    return string_field(UsingKind::string_fixed, k - i + 1);
}

// ---- Printing ------------------------------------------------------------------------------

struct UsingList {
    bool exhausted = false;
    bool ends_with_separator = false;
};

std::string_view string_bytes(const Interp& in, StringRef s) {
    return {reinterpret_cast<const char*>(in.mem.base + s.text), s.length};
}

void print_string_field(Interp& in, TextPos& pos, const UsingField& f) {
    eval_expression(in, pos);
    std::string_view text = string_bytes(in, take_string(in));
    if (f.kind == UsingKind::string_all) return output_bytes(in, text);
    output_bytes(in, text.substr(0, f.width));
    for (size_t i = text.size(); i < f.width; ++i) output_char(in, ' ');
}

void print_number_field(Interp& in, TextPos& pos, const UsingField& f) {
    if (f.before + f.after >= using_digit_limit) raise_error(in, err::illegal_function_call);
    eval_expression(in, pos);
    require_numeric(in);
    NumText t = format_using(in.num, in.acc, f.flags, f.before, f.after);
    output_bytes(in, std::string_view(t.text, t.length));
}

// After an item: `;` or `,` (the two are the same here), or the end of the statement.
void after_item(Interp& in, TextPos& pos, UsingList& list) {
    uint8_t c = current_char(in, pos);
    bool separator = c == ';' || c == ',';
    if (separator) c = next_char(in, pos);
    if (is_statement_end(c)) {
        list.exhausted = true;
        list.ends_with_separator = separator;
    } else if (!separator) {
        raise_error(in, err::syntax);
    }
}

// One pass over the format.  Returns true when the statement's output is complete: the list
// ran out and the literals up to the next field (or the format's end) are printed.
bool format_pass(Interp& in, TextPos& pos, const FormatText& format, UsingList& list) {
    bool field_seen = false;
    for (size_t i = 0; i < format.length;) {
        UsingField f = scan_using_field(format.bytes, format.length, i);
        i += f.length;
        if (f.kind == UsingKind::literal) {
            output_char(in, f.ch);
            continue;
        }
        if (list.exhausted) return true;
        field_seen = true;
        if (f.kind == UsingKind::numeric) print_number_field(in, pos, f);
        else print_string_field(in, pos, f);
        after_item(in, pos, list);
    }
    if (list.exhausted) return true;
    if (!field_seen) raise_error(in, err::illegal_function_call);
    return false;
}

} // namespace

UsingField scan_using_field(const uint8_t* format, size_t length, size_t i) {
    FormatText t{format, length};
    uint8_t c = t.at(i);
    if (c == '!') return string_field(UsingKind::string_fixed, 1);
    if (c == '&') return string_field(UsingKind::string_all, 0);
    if (c == '\\') return backslash_field(t, i);
    if (c == '_') return i + 1 < length ? literal(t.at(i + 1), 2) : literal('_');
    if (c == '+' && starts_numeric(t, i + 1)) return numeric_field(t, i, true);
    if (starts_numeric(t, i)) return numeric_field(t, i, false);
    return literal(c);
}

TextPos print_using(Interp& in, TextPos pos) {
    next_char(in, pos);
    eval_expression(in, pos);
    if (!in.acc.is_string()) raise_error(in, err::type_mismatch);
    Addr format_descriptor = in.acc.descriptor();
    expect_char(in, pos, ';');
    StringRef s = read_descriptor(in, format_descriptor);
    if (s.length == 0) raise_error(in, err::illegal_function_call);
    // A copy, because evaluating the items may move string space.
    uint8_t bytes[255];
    for (uint8_t i = 0; i < s.length; ++i) bytes[i] = in.mem[static_cast<Addr>(s.text + i)];
    FormatText format{bytes, s.length};
    UsingList list;
    list.exhausted = list.ends_with_separator = is_statement_end(current_char(in, pos));
    while (!format_pass(in, pos, format, list)) {
    }
    free_temporary(in, format_descriptor);
    if (!list.ends_with_separator) output_new_line(in);
    return pos;
}

} // namespace basic
