// The command string engine shared by the one-letter languages.
#include "sound/command_string.h"

#include "exec/text_reader.h"
#include "expr/eval.h"
#include "expr/strings.h"
#include "expr/variables.h"
#include "runtime/memory.h"

namespace basic {
namespace {

// Runs a string of one-letter commands against a table of rows supplied by the caller. A loop
// takes a letter, finds its row, reads a number if the row wants one and calls the routine, which
// may read on from the same reader. That reader is the single cursor: an X command saves its rest
// on the run-time stack and points it at another string, and the saved rest is popped when that
// string ends. A zero word marks the bottom of these frames.
constexpr uint8_t longest_name = 40;
constexpr uint8_t most_digits = 5;
constexpr uint8_t varptr_type_limit = 9;   // a byte below this starts the VARPTR$ form
constexpr uint16_t substring_stack_words = 100;

bool is_upper_letter(uint8_t c) { return c >= 'A' && c <= 'Z'; }
uint8_t fold_case(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c; }

// Takes the byte unchanged, with no blank skipping or case folding, because an address byte may
// happen to equal a blank or a letter.
uint8_t raw_byte(Interp& in, CommandReader& r) {
    if (r.left == 0) raise_error(in, err::illegal_function_call);
    --r.left;
    return in.mem[r.text++];
}

// A variable named in the string: "name;" (a letter first, at most 40 characters) or the
// three bytes of VARPTR$ (type, address).  A missing simple variable reads as zero or "".
VarRef read_variable_reference(Interp& in, CommandReader& r) {
    if (peek_command_char(in, r) == 0) raise_error(in, err::illegal_function_call);
    uint8_t first = in.mem[r.text];
    if (first < varptr_type_limit) {
        if (first != 2 && first != 3 && first != 4 && first != 8)
            raise_error(in, err::illegal_function_call);
        raw_byte(in, r);
        uint8_t low = raw_byte(in, r);
        uint8_t high = raw_byte(in, r);
        // The low byte comes first: 0x34 then 0x12 gives address 0x1234.
        return {static_cast<Addr>(low | high << 8), static_cast<ValType>(first)};
    }
    if (!is_upper_letter(first)) raise_error(in, err::illegal_function_call);
    uint16_t length = 0;
    while (length < r.left && in.mem[static_cast<Addr>(r.text + length)] != ';') ++length;
    // Reaching r.left means that no ';' was found.
    if (length == r.left || length > longest_name) raise_error(in, err::illegal_function_call);
    TextPos p = r.text;
    VarRef v = lookup_variable(in, p, Lookup::Read);
    // The lookup must stop exactly at the ';', so anything left over after the name is refused.
    if (p != static_cast<TextPos>(r.text + length)) raise_error(in, err::illegal_function_call);
    r.text = static_cast<Addr>(r.text + length + 1);
    r.left = static_cast<uint16_t>(r.left - length - 1);
    return v;
}

int16_t variable_number(Interp& in, const VarRef& v) {
    // Tested before the missing-variable case, so an unset string variable is still a type error
    // and not zero.
    if (v.type == ValType::String) raise_error(in, err::type_mismatch);
    if (v.value == 0) return 0;
    return cint(Value::from_bytes(v.type, &in.mem[v.value]));
}

const CommandRow* find_row(std::span<const CommandRow> table, uint8_t c) {
    for (const CommandRow& row : table)
        if (row.letter == c) return &row;
    return nullptr;
}

// The next command letter, going back to the suspended string when the current one ends.
// 0 when the outermost string is done.
uint8_t next_command(Interp& in, CommandReader& r) {
    // Loops because the resumed string may itself have nothing left, as when X was its last
    // command.
    for (;;) {
        if (uint8_t c = take_command_char(in, r)) return c;
        Addr text = pop_word(in);
        if (text == 0) return 0;
        r.text = text;
        r.left = pop_word(in);
    }
}

CommandArg read_argument(Interp& in, CommandReader& r) {
    uint8_t c = peek_command_char(in, r);
    // Any other character counts as a given number; one that starts no number, such as '.', yields
    // 0 and stays unread.
    if (c == 0 || is_upper_letter(c)) return {};
    return {read_command_number(in, r), true};
}

} // namespace

uint8_t peek_command_char(Interp& in, CommandReader& r) {
    while (r.left != 0 && in.mem[r.text] == ' ') {
        ++r.text;
        --r.left;
    }
    return r.left == 0 ? 0 : fold_case(in.mem[r.text]);
}

uint8_t take_command_char(Interp& in, CommandReader& r) {
    uint8_t c = peek_command_char(in, r);
    if (c != 0) {
        ++r.text;
        --r.left;
    }
    return c;
}

int16_t read_command_number(Interp& in, CommandReader& r) {
    uint8_t c = peek_command_char(in, r);
    if (c == '+') {
        take_command_char(in, r);
        // The recursion lets signs stack up: "--5" gives 5.
        return read_command_number(in, r);
    }
    if (c == '-') {
        take_command_char(in, r);
        return static_cast<int16_t>(-read_command_number(in, r));
    }
    if (c == '=') {
        take_command_char(in, r);
        return variable_number(in, read_variable_reference(in, r));
    }
    uint16_t n = 0;
    for (uint8_t digits = 0; digits < most_digits && is_digit(c); ++digits) {
        // Five digits can exceed 16 bits and wrap: 65535 is returned as -1.
        n = static_cast<uint16_t>(n * 10 + (c - '0'));
        take_command_char(in, r);
        // Peeking skips blanks, so "1 2" reads as 12.
        c = peek_command_char(in, r);
    }
    if (c == ';') take_command_char(in, r);
    return static_cast<int16_t>(n);
}

void command_execute_substring(Interp& in, CommandReader& r, CommandArg) {
    VarRef v = read_variable_reference(in, r);
    if (v.type != ValType::String) raise_error(in, err::type_mismatch);
    // Asks for far more than the two words pushed, so a string that keeps executing itself ends in
    // error 7 while stack room remains.
    stack_check(in, substring_stack_words);
    // Length first, address on top: next_command pops the address first and tests it against the
    // zero mark.
    push_word(in, r.left);
    push_word(in, r.text);
    StringRef s = v.value == 0 ? StringRef{} : read_descriptor(in, v.value);
    r.text = s.text;
    r.left = s.length;
}

void run_command_string(Interp& in, TextPos& pos, std::span<const CommandRow> table) {
    eval_expression(in, pos);
    StringRef s = take_string(in);
    Addr base = in.sp;
    stack_check(in, 1);
    push_word(in, 0);  // the bottom: no suspended string below
    CommandReader r{s.text, s.length};
    while (!in.break_flag.load()) {
        uint8_t c = next_command(in, r);
        if (c == 0) break;
        const CommandRow* row = find_row(table, c);
        if (!row) raise_error(in, err::illegal_function_call);
        CommandArg arg = row->takes_number ? read_argument(in, r) : CommandArg{};
        row->fn(in, r, arg);
    }
    // After a break, suspended strings and the mark may still be on the stack; restoring the level
    // drops them all.
    in.sp = base;
}

} // namespace basic
