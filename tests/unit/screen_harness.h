// A headless machine and interpreter for the screen, keyboard and editor: keys are posted to
// the machine's key queue as a host would, statements run as in direct mode with console
// output going to the screen, and the shown page is read back as UTF-8 rows.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "console/screen.h"
#include "decoding_switch.h"
#include "exec/exec.h"
#include "exec/text_reader.h"
#include "expr/expr.h"
#include "expr/output.h"
#include "expr/strings.h"
#include "platform/bios_data.h"
#include "platform/service.h"
#include "runtime/memory.h"
#include "text/charset.h"
#include "text/text.h"
#include "statement_runner.h"

namespace basic::testing {


// Scan codes of the keys the tests type.  Only their characters matter to the editor.
constexpr uint8_t scan_enter = 0x1C, scan_space = 0x39, scan_backspace = 0x0E;
constexpr uint8_t scan_tab = 0x0F, scan_esc = 0x01, scan_other = 0x35;
constexpr uint8_t scan_f1 = 0x3B, scan_f2 = 0x3C;
constexpr uint8_t scan_home = 0x47, scan_up = 0x48, scan_left = 0x4B, scan_right = 0x4D;
constexpr uint8_t scan_end = 0x4F, scan_down = 0x50, scan_insert = 0x52, scan_delete = 0x53;

inline uint8_t scan_of(uint8_t ch) {
    static constexpr char letters[] = "QWERTYUIOPASDFGHJKLZXCVBNM";
    static constexpr uint8_t letter_scans[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16,
                                               0x17, 0x18, 0x19, 0x1E, 0x1F, 0x20, 0x21,
                                               0x22, 0x23, 0x24, 0x25, 0x26, 0x2C, 0x2D,
                                               0x2E, 0x2F, 0x30, 0x31, 0x32};
    uint8_t up = ch >= 'a' && ch <= 'z' ? static_cast<uint8_t>(ch - 32) : ch;
    for (int i = 0; i < 26; ++i)
        if (letters[i] == up) return letter_scans[i];
    if (ch >= '1' && ch <= '9') return static_cast<uint8_t>(ch - '1' + 2);
    if (ch == '0') return 0x0B;
    if (ch == '\r') return scan_enter;
    if (ch == ' ') return scan_space;
    if (ch == 8) return scan_backspace;
    if (ch == 9) return scan_tab;
    if (ch == 27) return scan_esc;
    return scan_other;
}

// Console output to the screen, with the console's own rules in front of the screen
// routine: TAB as blanks to a multiple of 8, and a printable character at the end of a
// line starting a new one.
inline HookResult console_to_screen(Interp& in, HookCall& call) {
    if (in.console.output_to != OutputTo::console) return HookResult::Continue;
    uint8_t c = call.ch;
    if (c == '\t') {
        do screen_put(in, ' ');
        while (in.console.column % 8 != 0);
        return HookResult::Complete;
    }
    if (c >= ' ' && in.console.column >= in.console.width) screen_put(in, '\r');
    screen_put(in, c);
    return HookResult::Complete;
}

inline MachineOptions headless_options() {
    MachineOptions o;
    o.virtual_clock = true;
    return o;
}

struct ScreenFixture : ::testing::Test {
    Machine machine{headless_options()};
    Interp in{machine};
    uint32_t idle_ticks = 0;

    // A test that waits for a key it never typed ends with MachineHalt instead of hanging.
    static constexpr uint32_t tick_limit = 5000;

    ScreenFixture() {
        follow_decoding_switch(in);
        layout_data_area(in, 0x1400, 0xFFFE, 512);
        in.current_line = direct_mode_line;
        in.hooks.attach(Hook::output_char, console_to_screen);
        wire(0xC0, stmt_cls);
        wire(0xBF, stmt_color);
        wire(0xC8, stmt_screen);
        wire(0xA0, stmt_width);
        wire(0xCA, stmt_locate);
        wire(0xC9, stmt_key);
        install_keyboard_handlers(in);
        machine.timer.user_tick = [this](Machine& m) {
            if (++idle_ticks > tick_limit) post_attention(m, attention::quit);
        };
        screen_startup(in);
    }

    void wire(uint8_t token, StatementFn fn) {
        in.overrides.statement[token - first_statement_token] = fn;
    }

    // The extension's forms of SCREEN, COLOR and KEY.
    void use_extension_forms() {
        wire(0xC8, stmt_screen_ega);
        wire(0xBF, stmt_color_ega);
        wire(0xC9, stmt_key_ext);
    }

    // ---- Keys ----

    void key(uint8_t ch, uint8_t scan, uint8_t shifts = 0, bool extended = false) {
        KeyEvent e;
        e.make = scan;
        e.scan = scan;
        e.ch = ch;
        e.shifts = shifts;
        e.extended = extended;
        ASSERT_TRUE(post_key(machine, e));
    }
    // Types UTF-8 text; "\r" is Enter, "\b" Backspace, "\t" Tab, "\x1B" Esc, and the control
    // characters stand for their Ctrl keys.
    void type(std::string_view utf8) {
        for (char c : from_utf8(utf8)) {
            uint8_t ch = static_cast<uint8_t>(c);
            key(ch, scan_of(ch), ch < 32 && ch != 13 && ch != 8 && ch != 9 && ch != 27 ? bda::ctrl : 0);
        }
    }
    void extended_key(uint8_t scan, uint8_t shifts = 0) { key(0, scan, shifts, true); }
    void function_key(uint8_t scan) { key(0, scan); }

    // Reads one line with the editor; `abandoned` tells whether Ctrl-C or Ctrl-Break ended it.
    std::string read_line(LineForm form = LineForm::direct, bool* abandoned = nullptr) {
        std::string line;
        bool entered = screen_read_line(in, line, form);
        if (abandoned) *abandoned = !entered;
        return to_utf8(line);
    }

    // ---- Statements ----

    // Tokenizes a UTF-8 line and runs its statements; the error code, or 0.
    uint8_t run(std::string_view line) {
        crunch_text(in, from_utf8(line));
        return run_statements_at(in, layout::crunch_colon);
    }

    // Runs the arguments of a statement (tokenized on their own) through `fn`.
    uint8_t run_arguments(StatementFn fn, std::string_view arguments) {
        crunch_text(in, from_utf8(arguments));
        TextPos pos = layout::crunch_buffer;
        try {
            current_char(in, pos);
            fn(in, pos);
            return no_error;
        } catch (const BasicError& e) {
            return e.code;
        }
    }

    // The value of an operand routine (SCREEN(, CSRLIN, INKEY$) over tokenized text.
    Value operand(void (*fn)(Interp&, TextPos&), std::string_view text) {
        crunch_text(in, from_utf8(text));
        TextPos pos = layout::crunch_buffer;
        current_char(in, pos);
        fn(in, pos);
        return in.acc;
    }
    int operand_int(void (*fn)(Interp&, TextPos&), std::string_view text) {
        return operand(fn, text).int_value();
    }
    std::string operand_string(void (*fn)(Interp&, TextPos&), std::string_view text) {
        operand(fn, text);
        StringRef s = take_string(in);
        return std::string(reinterpret_cast<const char*>(&in.mem.base[s.text]), s.length);
    }

    // ---- The screen as shown ----

    ScreenSnapshot shown() { return make_snapshot(machine); }

    // Row `row` (1-based) of the shown page as UTF-8 glyphs, trailing blanks removed.
    std::string row_text(int row) {
        ScreenSnapshot s = shown();
        std::u32string glyphs;
        for (int c = 0; c < s.columns; ++c)
            glyphs += display_glyph(s.cells[(static_cast<size_t>(row - 1) * s.columns + c) * 2]);
        glyphs.erase(glyphs.find_last_not_of(U' ') + 1);
        std::string out;
        for (char32_t g : glyphs) utf8_append(out, g);
        return out;
    }
    uint8_t attr_at(int row, int col) {
        ScreenSnapshot s = shown();
        return s.cells[(static_cast<size_t>(row - 1) * s.columns + (col - 1)) * 2 + 1];
    }
    uint8_t cursor_row() const { return in.screen.row; }
    uint8_t cursor_col() const { return in.screen.col; }
};

} // namespace basic::testing
