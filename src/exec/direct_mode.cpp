// The direct-mode loop: the prompt, reading a line, AUTO numbering, storing numbered lines and
// running the others from the crunch buffer.
#include <cstdio>
#include <string>

#include "console/console.h"
#include "console/screen.h"
#include "exec/exec.h"
#include "exec/text_reader.h"
#include "files/files.h"
#include "files/program_files.h"
#include "expr/output.h"
#include "numbers/numbers.h"
#include "runtime/cyrillic.h"
#include "runtime/memory.h"
#include "text/program_store.h"
#include "text/text.h"

namespace basic {
namespace {

// Reads one line into the input buffer (8-bit bytes, zero-terminated).  False at the end of
// the input.
void copy_to_buffer(Interp& in, std::string& line) {
    if (line.size() > layout::input_buffer_size - 1) line.resize(layout::input_buffer_size - 1);
    for (size_t i = 0; i < line.size(); ++i)
        in.mem[static_cast<Addr>(layout::input_buffer + i)] = static_cast<uint8_t>(line[i]);
    in.mem[static_cast<Addr>(layout::input_buffer + line.size())] = 0;
}

// Reads one line into the input buffer.  False at the end of redirected input; on the screen
// a line abandoned with Ctrl-C or Ctrl-Break reads as `abandoned`.
// Hook point 0xA6 may supply the line itself (`data` points at the string to fill; a nonzero
// `value` means it was abandoned).
bool read_into_buffer(Interp& in, bool* abandoned = nullptr) {
    std::string line;
    HookCall call{0, 0, 0, &line};
    if (raise_hook(in, in.hooks, Hook::read_direct_line, call) == HookResult::Complete) {
        if (abandoned) *abandoned = call.value != 0;
        copy_to_buffer(in, line);
        return true;
    }
    if (in.console.on_screen) {
        bool entered = screen_read_line(in, line, LineForm::direct);
        in.break_flag = 0;
        if (abandoned) *abandoned = !entered;
        copy_to_buffer(in, line);
        return true;
    }
    if (!console_read_line(in, line)) {
        in.input_exhausted = true;
        return false;
    }
    copy_to_buffer(in, line);
    return true;
}

// Redirected standard input with nothing more to read: the process ends at the prompt,
// before the prompt is printed.
bool input_at_end(Interp& in) {
    console_flush(in);
    int c = std::getc(in.console.input);
    if (c == EOF) return true;
    std::ungetc(c, in.console.input);
    return false;
}

bool is_blank(uint8_t c) { return c == ' ' || c == 0x09 || c == 0x0A; }

// Tokenizes the text at `text` and stores it as line `number` (then the read entry).
[[noreturn]] void store_typed_line(Interp& in, uint16_t number, Addr text) {
    uint16_t length = crunch_line(in, text);
    HookCall call{layout::crunch_buffer};
    raise_hook(in, in.hooks, Hook::direct_tokenized, call);
    store_line(in, number, length);
    throw ToReadEntry{};
}

// A typed line that begins with a digit: its number (blanks between digits ignored; above
// 65529 a syntax error), then exactly one following blank dropped.
[[noreturn]] void numbered_line(Interp& in, Addr p) {
    uint32_t n = 0;
    Addr after = p;
    for (;; ++p) {
        uint8_t c = in.mem[p];
        if (c >= '0' && c <= '9') {
            n = n * 10 + (c - '0');
            if (n > max_line_number) raise_error(in, err::syntax);
            after = static_cast<Addr>(p + 1);
        } else if (!is_blank(c)) {
            break;
        }
    }
    if (in.mem[after] == ' ') ++after;
    store_typed_line(in, static_cast<uint16_t>(n), after);
}

// One line of a program being loaded as text.  At the end of the text the program runs (RUN
// with a file name) or the prompt follows.
void loaded_line(Interp& in) {
    std::string line;
    if (!next_loaded_line(in, line)) {
        if (!in.loader.run_after) throw ToPrompt{};
        reset_run_state(in, 0);
        in.mem[layout::keep_files] = 0;  // RUN "name" kept the files open up to here
        run_from(in, static_cast<TextPos>(in.program_start - 1));
    }
    copy_to_buffer(in, line);
    Addr p = layout::input_buffer;
    while (is_blank(in.mem[p])) ++p;
    if (in.mem[p] == 0) return;
    if (is_digit(in.mem[p])) numbered_line(in, p);
    in.loader.active = false;
    raise_error(in, err::direct_statement_in_file);
}

void auto_entry(Interp& in) {
    NumText t = format_line_number(in.auto_line);
    output_bytes(in, std::string_view(t.text + 1, t.length - 1));
    output_char(in, find_line(in, in.auto_line).found ? '*' : ' ');
    bool abandoned = false;
    if (!read_into_buffer(in, &abandoned) || abandoned) {
        in.auto_flag = 0;
        throw ToPrompt{};
    }
    uint16_t offered = in.auto_line;
    uint32_t next = static_cast<uint32_t>(in.auto_line) + in.auto_increment;
    if (next > 0xFFFF || next >= max_line_number) in.auto_flag = 0;
    else in.auto_line = static_cast<uint16_t>(next);
    Addr p = layout::input_buffer;
    while (is_blank(in.mem[p])) ++p;
    if (in.mem[p] == 0) return;
    store_typed_line(in, offered, layout::input_buffer);
}

// The read entry: one line read and handled.  Returns to read again.
void read_entry(Interp& in) {
    HookCall call{};
    raise_hook(in, in.hooks, Hook::direct_before_read, call);
    if (in.current_line != startup_line) in.current_line = direct_mode_line;
    if (in.loader.active) return loaded_line(in);
    if (in.auto_flag) return auto_entry(in);
    bool abandoned = false;
    if (!read_into_buffer(in, &abandoned)) throw ToPrompt{};
    if (abandoned) return;
    Addr p = layout::input_buffer;
    while (is_blank(in.mem[p])) ++p;
    if (in.mem[p] == 0) return;
    if (is_digit(in.mem[p])) numbered_line(in, p);
    crunch_line(in, p);
    raise_hook(in, in.hooks, Hook::direct_tokenized, call);
    run_from(in, layout::crunch_colon);
}

// The prompt entry.  Returns to the read entry.
void prompt_entry(Interp& in) {
    HookCall call{};
    raise_hook(in, in.hooks, Hook::direct_mode_entry, call);
    if (in.input_exhausted || (in.stdin_redirected && !in.loader.active && input_at_end(in)))
        throw ExitProcess{0};
    in.console.output_to = OutputTo::console;  // file 0 (a listing's output) is closed
    in.screen.cr_clears = false;
    output_fresh_line(in);
    print_text(in, cyr<"БЕЙСИК:">());
    output_new_line(in);
    if (in.err_code == err::syntax) {
        in.err_code = 0;
        if (in.err_line != direct_mode_line) {
            in.dot_line = in.err_line;
            display_line_for_edit(in, in.err_line);
        }
    }
}

} // namespace

[[noreturn]] void direct_mode(Interp& in, TextPos run_first) {
    bool prompt = !in.loader.active && run_first == 0;  // a program loading reads on
    bool pending_run = run_first != 0;
    TextPos run_at = run_first;
    for (;;) {
        try {
            if (pending_run) {
                pending_run = false;
                run_from(in, run_at);
            }
            if (prompt) {
                prompt = false;
                prompt_entry(in);
            }
            read_entry(in);
        } catch (const ToPrompt&) {
            prompt = true;
        } catch (const ToReadEntry&) {
        } catch (const BasicError& e) {
            try {
                run_at = error_entry(in, e.code);
                pending_run = true;
            } catch (const ToPrompt&) {
                prompt = true;
            }
        }
    }
}

} // namespace basic
