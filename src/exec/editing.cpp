// The statements that list and edit the program: LIST, LLIST, NEW, DELETE, AUTO, RENUM, EDIT,
// and the display of a line for editing.
#include <string>

#include "console/screen.h"
#include "exec/exec.h"
#include "exec/text_reader.h"
#include "expr/output.h"
#include "numbers/numbers.h"
#include "runtime/cyrillic.h"
#include "runtime/memory.h"
#include "text/program_store.h"
#include "text/text.h"

namespace basic {
namespace {

// Handles the statements that list, erase and renumber the program, start AUTO and show a line for
// editing. Each handler reads its operands from the statement text, works on the stored lines in
// `in.mem`, and leaves by throwing ToPrompt or ToReadEntry, or through an error, instead of
// returning a position. Stored lines form a chain: a line's first word is the address of the next
// line, its number is at +2, its text starts at +4, and a zero link ends the program. LIST, LLIST
// and the edit display share list_one_line.
void write_line_number(Interp& in, uint16_t n) {
    NumText t = format_line_number(n);
    // The first character of the formatted number is dropped here; print_in_line in errors.cpp
    // keeps it.
    output_bytes(in, std::string_view(t.text + 1, t.length - 1));
}

// Writes one stored line as LIST shows it: number, a blank unless the text starts with a TAB,
// the text (a line feed inside it as a new line), and the line's end.
void list_one_line(Interp& in, Addr line, bool end_line = true) {
    write_line_number(in, in.mem.word(static_cast<Addr>(line + 2)));
    std::string text = detokenized_text(in, static_cast<TextPos>(line + 4));
    if (text.empty() || text[0] != 0x09) output_char(in, ' ');
    for (char c : text) {
        if (c == 0x0A) output_new_line(in);
        else output_char(in, static_cast<uint8_t>(c));
    }
    if (end_line) output_new_line(in);
}

uint16_t line_number_at(const Interp& in, Addr line) {
    return in.mem.word(static_cast<Addr>(line + 2));
}

[[noreturn]] void list_range(Interp& in, LineRange range) {
    in.current_line = direct_mode_line;
    // On the screen every line end also clears the rest of the row.
    if (in.console.output_to == OutputTo::console) in.screen.cr_clears = true;
    // `line` moves along the links; the zero link after the last line stops the loop.
    for (Addr line = range.start; in.mem.word(line) != 0; line = in.mem.word(line)) {
        // Checked before each line, so a long listing can be interrupted; the flag is cleared
        // first so that the same break is not seen again.
        if (in.break_flag) {
            in.break_flag = 0;
            break_at(in, 0);
        }
        // Stopping at the first number above the range relies on lines being kept in ascending
        // order.
        if (line_number_at(in, line) > range.last) break;
        in.dot_line = line_number_at(in, line);
        list_one_line(in, line);
    }
    throw ToPrompt{};
}

// An optional "." or line number for AUTO and RENUM; `given` tells whether one was there.
uint16_t optional_line(Interp& in, TextPos& pos, uint16_t fallback, bool* given = nullptr) {
    uint8_t c = current_char(in, pos);
    if (given) *given = false;
    // Without a number the fallback is returned and no error is raised: a stray character is left
    // for the caller's require_end to reject.
    if (c != '.' && c != 0x0E && c != 0x0D && !is_digit(c)) return fallback;
    LineNumberRead n = read_line_number(in, pos, true);
    if (n.too_large) raise_error(in, err::syntax);
    if (given) *given = true;
    return n.value;
}

// Called before the handlers change the program or the AUTO settings, so a malformed statement
// leaves them as they were.
void require_end(Interp& in, TextPos& pos) {
    if (!is_statement_end(current_char(in, pos))) raise_error(in, err::syntax);
}

} // namespace

// A line that does not exist shows nothing and raises no error; callers that need one, like
// stmt_edit, look it up themselves.
void display_line_for_edit(Interp& in, uint16_t number) {
    LineSearch s = find_line(in, number);
    if (!s.found) return;
    // On the screen the line's end is held back, as the edit cursor is placed on the line just
    // shown.
    list_one_line(in, s.line, !in.console.on_screen);
    if (in.console.on_screen) screen_place_edit_cursor(in);
}

TextPos stmt_list(Interp& in, TextPos pos) {
    HookCall call{pos};
    raise_hook(in, in.hooks, Hook::list_entry, call);
    LineRange range = parse_line_range(in, pos);
    list_range(in, range);
}

TextPos stmt_llist(Interp& in, TextPos pos) {
    // prompt_entry sets the output back to the console once list_range has thrown ToPrompt.
    in.console.output_to = OutputTo::printer;  // the printer is the listing's output
    LineRange range = parse_line_range(in, pos);
    list_range(in, range);
}

TextPos stmt_new(Interp& in, TextPos pos) {
    require_end(in, pos);
    clear_program(in);
    throw ToPrompt{};
}

TextPos stmt_delete(Interp& in, TextPos pos) {
    LineRange range{};
    // 65530 is above the highest line number, so without operands the search below runs to the end
    // of the program and all lines go.
    range.last = 65530;
    if (!is_statement_end(current_char(in, pos))) range = parse_line_range(in, pos);
    else range.start = in.program_start;
    // References held as addresses must become numbers before the text moves, or they would point
    // at the old places.
    addresses_to_numbers(in);
    LineSearch end = find_line(in, range.last);
    Addr stop;
    if (end.found) stop = end.next;
    else if (in.mem.word(end.line) == 0) stop = end.line;
    else raise_error(in, err::illegal_function_call);
    range.start = find_line(in, range.first).line;
    if (range.start >= stop) raise_error(in, err::illegal_function_call);
    print_text(in, cyr<"БЕЙСИК:">());
    output_new_line(in);
    uint16_t removed = static_cast<uint16_t>(stop - range.start);
    // The copy goes upward because the target lies below the source; it takes the closing zero
    // link along.
    for (Addr p = stop; p < in.variables_start; ++p)
        in.mem[static_cast<Addr>(p - removed)] = in.mem[p];
    in.variables_start = static_cast<Addr>(in.variables_start - removed);
    // Links are absolute addresses, so those of the moved lines are wrong until rebuilt from the
    // gap onward.
    relink_from(in, range.start);
    reset_run_state(in, 0);
    throw ToReadEntry{};
}

// AUTO alone gives 10 and 10, "AUTO ,20" starts at 0, and "AUTO 100," keeps the increment of the
// previous AUTO.
TextPos stmt_auto(Interp& in, TextPos pos) {
    uint16_t start = current_char(in, pos) == ',' ? 0 : optional_line(in, pos, 10);
    uint16_t increment = 10;
    if (current_char(in, pos) == ',') {
        next_char(in, pos);
        bool given = false;
        increment = optional_line(in, pos, in.auto_increment, &given);
        if (!given) increment = in.auto_increment;
        if (increment == 0) raise_error(in, err::illegal_function_call);
    }
    require_end(in, pos);
    // Stored only after all checks; auto_entry then offers `auto_line` and advances it by
    // `auto_increment`.
    in.auto_increment = increment;
    in.auto_line = start;
    in.auto_flag = 1;
    throw ToReadEntry{};
}

TextPos stmt_renum(Interp& in, TextPos pos) {
    uint16_t first_new = optional_line(in, pos, 10);
    uint16_t old = 0, increment = 10;
    if (current_char(in, pos) == ',') {
        next_char(in, pos);
        old = optional_line(in, pos, 0);
        if (current_char(in, pos) == ',') {
            next_char(in, pos);
            increment = optional_line(in, pos, 10);
        }
    }
    require_end(in, pos);
    if (increment == 0) raise_error(in, err::illegal_function_call);
    Addr from = find_line(in, old).line;
    Addr new_at = find_line(in, first_new).line;
    if (new_at < from) raise_error(in, err::illegal_function_call);
    // A trial pass, so that a number too large is found before anything is changed. The increment
    // is added only when another line follows, so the last line may get exactly max_line_number.
    uint32_t n = first_new;
    for (Addr line = from; in.mem.word(line) != 0; line = in.mem.word(line)) {
        if (n > max_line_number) raise_error(in, err::illegal_function_call);
        if (in.mem.word(in.mem.word(line)) != 0) n += increment;
    }
    // References become addresses first, so they stay with their lines while the numbers change;
    // afterwards they are turned back and pick up the new numbers.
    numbers_to_addresses(in);
    n = first_new;
    for (Addr line = from; in.mem.word(line) != 0; line = in.mem.word(line)) {
        in.mem.set_word(static_cast<Addr>(line + 2), static_cast<uint16_t>(n));
        n += increment;
    }
    in.pointers_present = 1;
    addresses_to_numbers(in);
    throw ToPrompt{};
}

TextPos stmt_edit(Interp& in, TextPos pos) {
    uint8_t c = current_char(in, pos);
    // Unlike in AUTO and RENUM, the number is required here.
    if (c != '.' && c != 0x0E && c != 0x0D && !is_digit(c))
        raise_error(in, err::illegal_function_call);
    LineNumberRead n = read_line_number(in, pos, true);
    if (!is_statement_end(current_char(in, pos))) raise_error(in, err::illegal_function_call);
    // Set before the lookup, so in direct mode it holds this number even when the line is
    // undefined.
    in.dot_line = n.value;
    if (!find_line(in, n.value).found) raise_error(in, err::undefined_line);
    display_line_for_edit(in, n.value);
    // The read entry is used rather than the prompt, which would print over or below the line just
    // shown.
    throw ToReadEntry{};
}

} // namespace basic
