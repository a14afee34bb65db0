// OPEN in its two forms and CLOSE.
//
//   OPEN mode$, [#]n, name$ [, reclen]
//   OPEN name$ [FOR mode] [ACCESS access] [lock] AS [#]n [LEN = reclen]
//
// The long form's words OUTPUT, APPEND, RANDOM, ACCESS, SHARED and AS stay letters in the
// program text; INPUT, READ, WRITE, LOCK, FOR and LEN are tokens.
#include <iterator>
#include <string_view>

#include "exec/text_reader.h"
#include "expr/eval.h"
#include "expr/strings.h"
#include "files/files.h"
#include "files/printer.h"
#include "text/tokens.h"

namespace basic {
namespace {

constexpr uint8_t lock_token = 0xA7;   // after the 0xFE prefix
constexpr uint8_t len_function = 0x92; // after the 0xFF prefix

// The words of the long form's clauses.
struct ModeWord {
    std::string_view word;
    uint8_t mode;
};
constexpr ModeWord mode_words[] = {
    {"OUTPUT", file_mode::output},
    {"APPEND", file_mode::append},
    {"RANDOM", file_mode::random},
};

struct ModeLetter {
    uint8_t letter;
    uint8_t mode;
};
constexpr ModeLetter mode_letters[] = {
    {'I', file_mode::input},
    {'O', file_mode::output},
    {'R', file_mode::random},
    {'A', file_mode::append},
};

} // namespace

bool accept_word(Interp& in, TextPos& pos, std::string_view w) {
    TextPos p = pos;
    current_char(in, p);
    for (char c : w) {
        if (to_upper_ascii(in.mem[p]) != static_cast<uint8_t>(c)) return false;
        ++p;
    }
    pos = static_cast<TextPos>(p - 1);
    next_char(in, pos);
    return true;
}

namespace {

bool accept_token(Interp& in, TextPos& pos, uint8_t prefix, uint8_t token) {
    uint8_t c = current_char(in, pos);
    if (prefix == 0) {
        if (c != token) return false;
    } else if (c != prefix || in.mem[Addr(pos + 1)] != token) {
        return false;
    }
    if (prefix != 0) ++pos;
    next_char(in, pos);
    return true;
}

void expect_word(Interp& in, TextPos& pos, std::string_view w) {
    if (!accept_word(in, pos, w)) raise_error(in, err::syntax);
}

// FOR INPUT | OUTPUT | APPEND | RANDOM; RANDOM without the clause.
uint8_t read_mode_clause(Interp& in, TextPos& pos) {
    if (!accept_token(in, pos, 0, tok::for_)) return file_mode::random;
    if (accept_token(in, pos, 0, tok::input)) return file_mode::input;
    for (const ModeWord& m : mode_words)
        if (accept_word(in, pos, m.word)) return m.mode;
    raise_error(in, err::syntax);
}

// ACCESS READ | WRITE | READ WRITE, checked against the mode: -1 without the clause.
int read_access_clause(Interp& in, TextPos& pos, uint8_t mode) {
    if (!accept_word(in, pos, "ACCESS")) return -1;
    bool read = accept_token(in, pos, 0, tok::read);
    bool write = accept_token(in, pos, 0, tok::write);
    if (!read && !write) raise_error(in, err::syntax);
    int access = read && write ? 2 : write ? 1 : 0;
    bool fits = mode == file_mode::random || (mode == file_mode::input && access == 0) ||
                (mode == file_mode::output && access == 1) ||
                (mode == file_mode::append && access != 0);
    if (!fits) raise_error(in, err::syntax);
    return access;
}

// SHARED | LOCK READ | LOCK WRITE | LOCK READ WRITE: the sharing bits of the open.
uint8_t read_lock_clause(Interp& in, TextPos& pos) {
    if (accept_word(in, pos, "SHARED")) return 0x40;
    if (!accept_token(in, pos, ext_statement_prefix, lock_token)) return 0x00;
    bool read = accept_token(in, pos, 0, tok::read);
    bool write = accept_token(in, pos, 0, tok::write);
    if (read && write) return 0x10;
    if (write) return 0x20;
    if (read) return 0x30;
    raise_error(in, err::syntax);
}

uint8_t mode_from_letter(Interp& in) {
    StringRef s = take_string(in);
    uint8_t letter = s.length ? to_upper_ascii(in.mem[s.text]) : 0;
    for (const ModeLetter& m : mode_letters)
        if (m.letter == letter) return m.mode;
    raise_error(in, err::bad_file_mode);
}

// A file number after a comma of the short form: missing or 0 is error 52.
int short_form_number(Interp& in, TextPos& pos) {
    uint8_t c = current_char(in, pos);
    if (c == ',' || is_statement_end(c)) raise_error(in, err::bad_file_number);
    return read_file_number(in, pos);
}

// The common steps once the statement is parsed: the block must be closed, the record
// length fit a random file, then the device or disk open.
void open_parsed(Interp& in, int number, const FileName& name, OpenRequest& r) {
    r.block = find_file(in, number);
    if (fcb_mode(in, r.block) != file_mode::closed) raise_error(in, err::file_already_open);
    if (r.mode == file_mode::random &&
        (r.record_length == 0 || r.record_length > in.settings.record_length))
        raise_error(in, err::illegal_function_call);
    r.name = &name;
    open_file(in, r);
}

TextPos open_short_form(Interp& in, TextPos pos) {
    OpenRequest r;
    r.mode = mode_from_letter(in);
    next_char(in, pos);  // the comma
    int number = short_form_number(in, pos);
    expect_char(in, pos, ',');
    eval_expression(in, pos);
    FileName name = parse_file_name(in, false);
    if (current_char(in, pos) == ',') {
        next_char(in, pos);
        r.record_length = static_cast<uint16_t>(eval_integer(in, pos));
    }
    if (!is_statement_end(current_char(in, pos))) raise_error(in, err::syntax);
    open_parsed(in, number, name, r);
    return pos;
}

TextPos open_long_form(Interp& in, TextPos pos) {
    FileName name = parse_file_name(in, false);
    OpenRequest r;
    r.mode = read_mode_clause(in, pos);
    r.access = read_access_clause(in, pos, r.mode);
    r.sharing = read_lock_clause(in, pos);
    expect_word(in, pos, "AS");
    int number = read_file_number(in, pos);
    if (accept_token(in, pos, function_prefix, len_function)) {
        expect_char(in, pos, tok::equal);
        r.record_length = static_cast<uint16_t>(eval_integer(in, pos));
    }
    if (!is_statement_end(current_char(in, pos))) raise_error(in, err::syntax);
    open_parsed(in, number, name, r);
    return pos;
}

} // namespace

TextPos stmt_open(Interp& in, TextPos pos) {
    eval_expression(in, pos);
    require_string(in);
    if (current_char(in, pos) == ',') return open_short_form(in, pos);
    return open_long_form(in, pos);
}

// CLOSE [[#]n [, [#]n ...]]; alone it closes every file and lets pending printer output go.
TextPos stmt_close(Interp& in, TextPos pos) {
    if (is_statement_end(current_char(in, pos))) {
        close_all_files(in);
        printer_flush(in);
        return pos;
    }
    for (;;) {
        int n = read_file_number(in, pos);
        find_file(in, n);
        close_file(in, static_cast<uint8_t>(n));
        if (current_char(in, pos) != ',') break;
        next_char(in, pos);
    }
    if (!is_statement_end(current_char(in, pos))) raise_error(in, err::syntax);
    return pos;
}

} // namespace basic
