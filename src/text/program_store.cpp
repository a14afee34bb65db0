// Finding, storing and deleting stored lines; relinking; line references between numbers and
// addresses; the line-range parser of LIST, LLIST and DELETE.
#include "text/program_store.h"

#include <cstring>

#include "exec/exec.h"
#include "exec/text_reader.h"
#include "expr/output.h"
#include "numbers/numbers.h"
#include "runtime/cyrillic.h"
#include "runtime/memory.h"
#include "text/text.h"
#include "text/tokens.h"

namespace basic {
namespace {

// Keeps the program as a chain of lines, each holding a link word, a number word, its text and a
// 0, with a zero link as end mark. Storing a line finds its place, turns address references back
// into numbers, closes or opens a gap by moving memory, then rebuilds the links from that place
// on. References must be numbers before anything moves, because stored addresses would go stale.
// The range parser uses the same search to find where a listing or deletion starts.
Addr first_line(const Interp& in) { return in.program_start; }

void move_bytes(Interp& in, Addr to, Addr from, uint16_t count) {
    std::memmove(&in.mem[to], &in.mem[from], count);
}

} // namespace

Addr next_line_address(const Interp& in, Addr text) {
    return static_cast<Addr>(line_text_end(in, text) + 1);
}

LineSearch find_line(Interp& in, uint16_t n, Addr from) {
    Addr p = from ? from : first_line(in);
    for (;;) {
        Addr link = in.mem.word(p);
        if (link == 0) return {false, p, 0};
        uint16_t number = in.mem.word(static_cast<Addr>(p + 2));
        if (number == n) return {true, p, link};
        if (number > n) return {false, p, 0};
        p = link;
    }
}

// Uses the old link only as a zero test and computes the new one from the text length, so stale
// links do no harm as long as they are not 0. Lines before `line` keep their links.
void relink_from(Interp& in, Addr line) {
    while (in.mem.word(line) != 0) {
        Addr next = next_line_address(in, static_cast<Addr>(line + 4));
        in.mem.set_word(line, next);
        line = next;
    }
}

namespace {

// Calls `visit(lead_address, line_address)` for every reference constant of the program.
template <class Visit>
void for_each_reference(Interp& in, Visit visit) {
    for (Addr line = first_line(in); in.mem.word(line) != 0; line = in.mem.word(line)) {
        uint8_t flags = 0;
        for (Addr p = static_cast<Addr>(line + 4); in.mem[p] != 0;) {
            uint8_t c = in.mem[p];
            bool plain = flags & (text_flag::in_quotes | text_flag::in_data | text_flag::in_rem);
            // `plain` is true inside strings, DATA and REM, where these bytes are ordinary
            // characters. The visitor may swap 0x0D and 0x0E in place, since both carry two value
            // bytes and the step below stays the same.
            if (!plain && (c == 0x0D || c == 0x0E)) visit(p, line);
            p = next_text_item(in, p, flags);
        }
    }
}

// True when the tokens ERROR, GOTO stand before `p`, blanks allowed between them.
bool after_error_goto(const Interp& in, Addr p) {
    auto previous = [&in](Addr& at) {
        do --at;
        while (in.mem[at] == ' ');
        return in.mem[at];
    };
    // Reads backwards, so GOTO is tested first; each call moves the local `p` at least one byte.
    return previous(p) == tok::goto_ && previous(p) == tok::error;
}

} // namespace

void addresses_to_numbers(Interp& in) {
    if (!in.pointers_present) return;
    for_each_reference(in, [&](Addr lead, Addr) {
        if (in.mem[lead] != 0x0D) return;
        Addr before = in.mem.word(static_cast<Addr>(lead + 1));
        in.mem[lead] = 0x0E;
        // The stored address is one below the target's link field and the number is two above it,
        // hence + 3: for a link field at 0x8001 the constant holds 0x8000 and the number is at
        // 0x8003.
        in.mem.set_word(static_cast<Addr>(lead + 1), in.mem.word(static_cast<Addr>(before + 3)));
    });
    in.pointers_present = 0;
}

void numbers_to_addresses(Interp& in) {
    for_each_reference(in, [&](Addr lead, Addr line) {
        if (in.mem[lead] != 0x0E) return;
        uint16_t n = in.mem.word(static_cast<Addr>(lead + 1));
        if (n == 0 && after_error_goto(in, lead)) return;  // ON ERROR GOTO 0 keeps its zero
        LineSearch s = find_line(in, n);
        if (s.found) {
            in.mem[lead] = 0x0D;
            in.mem.set_word(static_cast<Addr>(lead + 1), static_cast<uint16_t>(s.line - 1));
            in.pointers_present = 1;
            return;
        }
        // A missing target is reported and the scan goes on; the reference keeps its number form.
        output_fresh_line(in);
        print_text(in, cyr<"НЕСУЩЕСТВУЮЩИЙ НОМЕР">());
        NumText t = format_line_number(n);
        output_bytes(in, std::string_view(t.text, t.length));
        print_in_line(in, in.mem.word(static_cast<Addr>(line + 2)));
        output_new_line(in);
    });
}

void store_line(Interp& in, uint16_t number, uint16_t length) {
    Addr text = layout::crunch_buffer;
    Addr p = text;
    while (in.mem[p] == ' ') ++p;
    bool empty = in.mem[p] == 0;
    in.dot_line = number;
    LineSearch s = find_line(in, number);
    if (!s.found && empty) raise_error(in, err::undefined_line);
    // Must precede the moves below. It changes no sizes, so the addresses in `s` stay valid.
    addresses_to_numbers(in);
    Addr at = s.line;
    if (s.found) {
        uint16_t old_length = static_cast<uint16_t>(s.next - s.line);
        // The count runs up to variables_start, so the end mark moves down along with the
        // following lines.
        move_bytes(in, at, s.next, static_cast<uint16_t>(in.variables_start - s.next));
        in.variables_start = static_cast<Addr>(in.variables_start - old_length);
    }
    if (!empty) {
        uint16_t stored = length;
        if (!in.keep_strings) in.string_bottom = in.string_top;
        // Variables and arrays are given up here, because the gap for the new line grows into
        // their space.
        in.arrays_start = in.arrays_end = in.variables_start;
        // The sum is taken in 32 bits, as a 16-bit one could wrap and pass the test: 0xFFF0 + 0x20
        // would become 0x10.
        if (static_cast<uint32_t>(in.variables_start) + stored > in.string_bottom) {
            // No room: the old line stays removed, the rest of the program intact.
            relink_from(in, at);
            reset_run_state(in, 0);
            raise_error(in, err::out_of_memory);
        }
        move_bytes(in, static_cast<Addr>(at + stored), at,
                   static_cast<uint16_t>(in.variables_start - at));
        // Any nonzero value would do. A 0 left here would make relink_from take the new line for
        // the end mark and stop.
        in.mem.set_word(at, 1);  // placeholder link until the relink
        in.mem.set_word(static_cast<Addr>(at + 2), number);
        // `length` counts four header bytes, the text and its 0, so length - 4 copies the
        // terminator too: three text bytes give length 8 and a copy of 4.
        move_bytes(in, static_cast<Addr>(at + 4), text, static_cast<uint16_t>(length - 4));
        in.variables_start = static_cast<Addr>(in.variables_start + stored);
    }
    // Raised after a deletion as well, and while the links from `at` on are still stale; the
    // second hook sees them rebuilt.
    HookCall call{at};
    raise_hook(in, in.hooks, Hook::line_inserted, call);
    relink_from(in, at);
    reset_run_state(in, 0);
    raise_hook(in, in.hooks, Hook::links_fixed, call);
}

LineRange parse_line_range(Interp& in, TextPos& pos) {
    LineRange r;
    // Stands when no end is given: `10-` gives 10 to 65530, `-20` gives 0 to 20, and a lone `10`
    // gives 10 to 10 through the branch below.
    r.last = 65530;
    uint8_t c = current_char(in, pos);
    bool has_start = false;
    if (c != tok::minus && !is_statement_end(c) && c != ',') {
        LineNumberRead n = read_line_number(in, pos, true);
        if (!n.digits || n.too_large) raise_error(in, err::syntax);
        r.first = n.value;
        has_start = true;
        c = current_char(in, pos);
    }
    if (c == tok::minus) {
        c = next_char(in, pos);
        if (!is_statement_end(c) && c != ',') {
            LineNumberRead n = read_line_number(in, pos, true);
            if (!n.digits || n.too_large) raise_error(in, err::syntax);
            r.last = n.value;
            c = current_char(in, pos);
        }
    } else if (has_start) {
        r.last = r.first;
    }
    if (!is_statement_end(c) && c != ',') raise_error(in, err::syntax);
    // The start number need not exist; `start` is then the next greater line, or the end mark if
    // there is none.
    r.start = find_line(in, r.first).line;
    return r;
}

} // namespace basic
