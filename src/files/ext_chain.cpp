// CHAIN and COMMON: a program loads (or merges) another and starts it, handing on the
// variables its COMMON statements name (or all of them), its open files and its OPTION BASE,
// with MERGE also its DEF types.  While the new program comes in, the kept records wait at
// the top of free space, directly under the strings, counted as string space so that the
// load cannot reach them; afterwards they move back down behind the new program's text.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "exec/exec.h"
#include "exec/text_reader.h"
#include "expr/eval.h"
#include "expr/expr.h"
#include "expr/output.h"
#include "expr/strings.h"
#include "expr/variables.h"
#include "files/ext_disk.h"
#include "files/program_files.h"
#include "runtime/memory.h"
#include "text/program_store.h"
#include "text/text.h"

namespace basic {
namespace {

constexpr uint8_t common_token = 0x8B;  // after the extension statement prefix

// The lines a DELETE clause removes: from the link field `start` up to (not including) `stop`.
struct LineSpan {
    Addr start = 0;
    Addr stop = 0;
};

struct ChainRequest {
    bool merge = false;
    bool all = false;
    bool delete_lines = false;
    LineRange range;
    uint16_t start_line = 0;
    FileName name;
};

// `DELETE range` after its comma: the range must be given.
LineRange delete_clause(Interp& in, TextPos& pos) {
    if (current_char(in, pos) != tok::delete_) raise_error(in, err::syntax);
    uint8_t c = next_char(in, pos);
    if (is_statement_end(c) || c == ',') raise_error(in, err::syntax);
    return parse_line_range(in, pos);
}

// CHAIN [MERGE] name$ [, [line] [, ALL] [, DELETE range]], `pos` after the keyword.
ChainRequest parse_chain(Interp& in, TextPos& pos) {
    ChainRequest r;
    if (current_char(in, pos) == tok::merge) {
        r.merge = true;
        next_char(in, pos);
    }
    eval_expression(in, pos);
    r.name = parse_file_name(in, true);
    if (current_char(in, pos) == ',') {
        uint8_t c = next_char(in, pos);
        if (c != ',' && !is_statement_end(c)) r.start_line = eval_address(in, pos);
        if (current_char(in, pos) == ',') {
            next_char(in, pos);
            r.all = accept_word(in, pos, "ALL");
            if (!r.all || current_char(in, pos) == ',') {
                if (r.all) next_char(in, pos);
                r.range = delete_clause(in, pos);
                r.delete_lines = true;
            }
        }
    }
    if (!is_statement_end(current_char(in, pos))) raise_error(in, err::syntax);
    return r;
}

// The lines of a DELETE clause as the DELETE statement finds them: the last line must exist
// unless it lies beyond the program's end, and some line must fall in the range (error 5).
LineSpan find_span(Interp& in, const LineRange& range) {
    LineSearch end = find_line(in, range.last);
    LineSpan span;
    if (end.found)
        span.stop = end.next;
    else if (in.mem.word(end.line) == 0)
        span.stop = end.line;
    else
        raise_error(in, err::illegal_function_call);
    span.start = find_line(in, range.first).line;
    if (span.start >= span.stop) raise_error(in, err::illegal_function_call);
    return span;
}

// ---- COMMON ---------------------------------------------------------------------------------

// The records one COMMON statement names, added to `kept`; `pos` on its token.  Returns the
// position of the statement's end.  A list that is no list of names is a syntax error of the
// COMMON line when a program runs (a CHAIN typed in direct mode keeps direct mode, so that
// CONT finds nothing to continue).
TextPos mark_common_names(Interp& in, TextPos pos, uint16_t line_number, std::vector<Addr>& kept) {
    auto bad_list = [&]() {
        if (in.current_line != direct_mode_line) in.current_line = line_number;
        raise_error(in, err::syntax);
    };
    next_char(in, pos);
    for (;;) {
        uint8_t first = current_char(in, pos);
        if (first < 'A' || first > 'Z') bad_list();
        VarName name = read_name(in, pos);
        uint8_t c = current_char(in, pos);
        bool array = c == '(' || c == '[';
        if (array) {
            c = next_char(in, pos);
            if (c != ')' && c != ']') bad_list();
            next_char(in, pos);
        }
        Addr record = array ? find_array_record(in, name) : find_simple_record(in, name);
        if (record != 0) kept.push_back(record);
        c = current_char(in, pos);
        if (c != ',') break;
        next_char(in, pos);
    }
    if (!is_statement_end(current_char(in, pos))) bad_list();
    return pos;
}

// Every record named by a COMMON statement anywhere in the program, also in statements that
// never ran.  A COMMON stands at the start of a line, after a colon, THEN or ELSE.
std::vector<Addr> common_records(Interp& in) {
    std::vector<Addr> kept;
    for (Addr line = in.program_start; in.mem.word(line) != 0; line = in.mem.word(line)) {
        uint16_t number = in.mem.word(static_cast<Addr>(line + 2));
        TextPos p = static_cast<TextPos>(line + 4);
        uint8_t flags = 0;
        bool at_start = true;
        while (in.mem[p] != 0) {
            uint8_t b = in.mem[p];
            if (at_start && flags == 0) {
                if (b == ' ' || b == '\t') {
                    ++p;
                    continue;
                }
                if (b == ext_statement_prefix && in.mem[static_cast<Addr>(p + 1)] == common_token) {
                    p = mark_common_names(in, static_cast<TextPos>(p + 1), number, kept);
                    continue;
                }
            }
            bool literal = flags & (text_flag::in_quotes | text_flag::in_rem);
            bool in_data = flags & text_flag::in_data;
            at_start = !literal && (b == ':' || (!in_data && (b == tok::then || b == tok::else_)));
            p = next_text_item(in, p, flags);
        }
    }
    return kept;
}

// ---- The kept records -----------------------------------------------------------------------

bool is_function_record(const Interp& in, Addr record) {
    return in.mem[static_cast<Addr>(record + 1)] & 0x80;
}

// Compacts the variable area to the records that stay: those in `marks`, or all with `all`.
// User functions never stay: their records point into the program text being replaced.
void keep_records(Interp& in, const std::vector<Addr>& marks, bool all) {
    auto stays = [&](Addr r) {
        return all || std::find(marks.begin(), marks.end(), r) != marks.end();
    };
    std::vector<uint8_t> simple, arrays;
    for (Addr r = in.variables_start; r < in.arrays_start;) {
        Addr end = simple_record_end(in, r);
        if (!is_function_record(in, r) && stays(r))
            simple.insert(simple.end(), in.mem.base + r, in.mem.base + end);
        r = end;
    }
    for (Addr r = in.arrays_start; r < in.arrays_end;) {
        Addr end = array_record_end(in, r);
        if (stays(r)) arrays.insert(arrays.end(), in.mem.base + r, in.mem.base + end);
        r = end;
    }
    in.arrays_start = static_cast<Addr>(in.variables_start + simple.size());
    if (!simple.empty())
        std::memcpy(in.mem.base + in.variables_start, simple.data(), simple.size());
    if (!arrays.empty()) std::memcpy(in.mem.base + in.arrays_start, arrays.data(), arrays.size());
    in.arrays_end = static_cast<Addr>(in.arrays_start + arrays.size());
    forget_variable_places(in);
}

// The string descriptors of the simple string variables and of the string arrays.
std::vector<Addr> string_descriptors(const Interp& in) {
    std::vector<Addr> found;
    constexpr auto string_type = static_cast<uint8_t>(ValType::String);
    for (Addr r = in.variables_start; r < in.arrays_start; r = simple_record_end(in, r))
        if (in.mem[r] == string_type) found.push_back(record_value(in, r));
    for (Addr r = in.arrays_start; r < in.arrays_end; r = array_record_end(in, r)) {
        if (in.mem[r] != string_type) continue;
        Addr end = array_record_end(in, r);
        for (Addr e = array_elements(in, r); e < end; e = static_cast<Addr>(e + 3))
            found.push_back(e);
    }
    return found;
}

// Strings still used in place in the program text get their own copy in string space.
void copy_text_strings(Interp& in) {
    for (Addr d : string_descriptors(in)) {
        StringRef s = read_descriptor(in, d);
        if (s.length == 0 || s.text < in.program_start || s.text >= in.variables_start) continue;
        Addr to = allocate_string(in, s.length);  // a collection moves no record
        std::memmove(in.mem.base + to, in.mem.base + s.text, s.length);
        write_descriptor(in, d, {s.length, to});
    }
}

uint16_t kept_bytes(const Interp& in) {
    return static_cast<uint16_t>(in.arrays_end - in.variables_start);
}

// Moves the kept records up against the string space and counts them in it: nothing the load
// does may then write there.  The variable area is left empty.
void park_records(Interp& in) {
    uint16_t size = kept_bytes(in);
    Addr parked = static_cast<Addr>(in.string_bottom + 1 - size);
    std::memmove(in.mem.base + parked, in.mem.base + in.variables_start, size);
    in.mem.set_word(layout::chain_kept_at, parked);
    in.mem.set_word(layout::chain_simple_bytes,
                    static_cast<uint16_t>(in.arrays_start - in.variables_start));
    in.mem.set_word(layout::chain_array_bytes,
                    static_cast<uint16_t>(in.arrays_end - in.arrays_start));
    in.string_bottom = static_cast<Addr>(parked - 1);
    in.arrays_start = in.arrays_end = in.variables_start;
}

// The parked records back behind the program text, and the string bottom where it was.
void restore_records(Interp& in) {
    Addr parked = in.mem.word(layout::chain_kept_at);
    uint16_t simple = in.mem.word(layout::chain_simple_bytes);
    uint16_t arrays = in.mem.word(layout::chain_array_bytes);
    auto size = static_cast<uint16_t>(simple + arrays);
    assert(in.variables_start <= parked && in.string_bottom == static_cast<Addr>(parked - 1));
    std::memmove(in.mem.base + in.variables_start, in.mem.base + parked, size);
    in.arrays_start = static_cast<Addr>(in.variables_start + simple);
    in.arrays_end = static_cast<Addr>(in.arrays_start + arrays);
    in.string_bottom = static_cast<Addr>(parked + size - 1);
    forget_variable_places(in);
    check_area_order(in);
}

// Removes the lines of `span` from the program; the variable area is empty at this point.
void delete_span(Interp& in, LineSpan span) {
    addresses_to_numbers(in);
    auto removed = static_cast<uint16_t>(span.stop - span.start);
    std::memmove(in.mem.base + span.start, in.mem.base + span.stop,
                 static_cast<uint16_t>(in.variables_start - span.stop));
    in.variables_start = static_cast<Addr>(in.variables_start - removed);
    in.arrays_start = in.arrays_end = in.variables_start;
    relink_from(in, span.start);
}

void end_chain_flags(Interp& in) {
    in.keep_variables = 0;
    in.keep_strings = 0;
    set_keep_files(in, false);
    in.mem[layout::chain_in_progress] = 0;
}

// The chained program is in: its variables, OPTION BASE and DATA pointer set up, and the
// position it starts from.  A start line it does not have is error 5 (the kept variables
// are in place by then).
TextPos complete_chain(Interp& in) {
    restore_records(in);
    in.expr.option_base = in.mem[layout::chain_option_base];
    in.expr.option_base_set =
        in.arrays_end != in.arrays_start ? in.mem[layout::chain_option_base_set] : 0;
    in.data_pos = static_cast<TextPos>(in.program_start - 1);
    end_chain_flags(in);
    uint16_t start = in.mem.word(layout::chain_start_line);
    if (start == 0) return static_cast<TextPos>(in.program_start - 1);
    LineSearch s = find_line(in, start);
    if (!s.found) {
        in.current_line = direct_mode_line;  // the line that chained is gone
        raise_error(in, err::illegal_function_call);
    }
    return static_cast<TextPos>(s.line - 1);
}

// A tokenized file that cannot fit under the kept records: the program is cleared (the files
// stay open) and error 7 raised, before the records are moved out of the way.
void check_tokenized_fits(Interp& in, std::string_view bytes) {
    uint32_t end =
        in.program_start + static_cast<uint32_t>(bytes.size() - 1) + program_load_headroom;
    if (end + kept_bytes(in) <= in.string_bottom) return;
    set_keep_files(in, true);
    clear_program(in);
    set_keep_files(in, false);
    raise_error(in, err::out_of_memory);
}

// The program file's bytes; a device that holds no programs is error 68 (cassette) or 54.
std::string read_program_file(Interp& in, const FileName& name) {
    if (name.device == device_code::cas1) raise_error(in, err::device_unavailable);
    if (name.device != device_code::disk) raise_error(in, err::bad_file_mode);
    return read_disk_file(in, name);
}

} // namespace

// What can fail on the statement, the file, the range or a COMMON list is checked before
// the first variable is dropped, so that a trapped error finds the program and its variables
// as they were.  Later only string space (copying strings out of the program text) or the
// room for the new program can run out.
TextPos stmt_chain(Interp& in, TextPos pos) {
    ChainRequest r = parse_chain(in, pos);
    std::string bytes = read_program_file(in, r.name);
    bool tokenized = is_tokenized_program(bytes);
    if (r.merge && tokenized) raise_error(in, err::bad_file_mode);
    LineSpan span;
    if (r.delete_lines) span = find_span(in, r.range);

    std::vector<Addr> marks;
    if (!r.all) marks = common_records(in);
    keep_records(in, marks, r.all);
    copy_text_strings(in);
    if (tokenized) check_tokenized_fits(in, bytes);

    in.mem[layout::chain_option_base] = in.expr.option_base;
    in.mem[layout::chain_option_base_set] = in.expr.option_base_set;
    in.mem.set_word(layout::chain_start_line, r.start_line);
    park_records(in);
    if (r.delete_lines) delete_span(in, span);

    set_keep_files(in, true);
    in.keep_strings = 1;
    in.keep_variables = r.merge ? 1 : 0;  // the DEF types stay only when merging
    if (!r.merge) clear_program(in);
    if (tokenized) {
        load_tokenized_program(in, bytes);
        return complete_chain(in);
    }
    if (r.merge) reset_run_state(in, 0);  // the merge itself may store no line at all
    in.mem[layout::chain_in_progress] = 1;
    begin_text_load(in, bytes, false);
    throw ToReadEntry{};
}

// At run time COMMON does nothing: its list is passed over as DATA is.
TextPos stmt_common(Interp& in, TextPos pos) {
    if (pos == layout::repeat_mark) pos = in.after_const;  // a constant began the list
    return stmt_data(in, pos);
}

HookResult chain_load_ended(Interp& in, HookCall& call) {
    if (!in.mem[layout::chain_in_progress]) return HookResult::Continue;
    if (!in.keep_strings) {
        // An error ended the CHAIN while the file was read: the kept records are lost.
        end_chain_flags(in);
        return HookResult::Continue;
    }
    call.pos = complete_chain(in);
    return HookResult::Divert;
}

} // namespace basic
