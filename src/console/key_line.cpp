// The function-key line on row 25 and the KEY statement: soft-key strings, the trap keys
// 15..25, KEY ON, KEY OFF and KEY LIST.
#include <string>

#include "console/screen_parts.h"
#include "exec/text_reader.h"
#include "expr/eval.h"
#include "expr/output.h"
#include "expr/strings.h"
#include "text/tokens.h"

namespace basic {
namespace {

// A label is one digit, six characters of text and a blank, so ten labels fill 80 columns and five
// fill 40.
constexpr uint8_t label_width = 8;
constexpr uint8_t label_text = 6;
constexpr uint8_t code_cr = 13;
constexpr uint8_t cr_picture = 27;  // how a CR in a soft key is shown
constexpr uint8_t first_trap_key = 15, last_trap_key = 25;
constexpr uint8_t flag_scroll_lock = 0x10, flags_shift = 0x03;

uint8_t shown_char(uint8_t c) { return c == code_cr ? cr_picture : c; }

// Reverse video on a black background in text modes; the current attribute in the EGA modes.
uint8_t label_attr(const Interp& in) {
    const ScreenState& s = in.screen;
    if (ega_mode(s.bios_mode)) return s.attr;
    return text_mode(in) && s.background == 0 ? 0x70 : 0x07;
}

void draw_label(Interp& in, uint8_t index, uint8_t attr) {
    ScreenState& s = in.screen;
    // Index 0 puts its digit in column 1, text in 2 to 7 and the blank in 8; index 9 starts at
    // column 73 and shows the digit 0.
    uint8_t col = static_cast<uint8_t>(index * label_width + 1);
    uint8_t digit = index == 9 ? '0' : static_cast<uint8_t>('1' + index);
    write_cell(in, key_line_row, col, {digit, s.attr});
    std::string_view text = soft_key(in, index);
    for (uint8_t i = 0; i < label_text; ++i) {
        // Text past six characters is cut off. Cells beyond a shorter text are still written, as
        // blanks, so nothing of an earlier, longer label remains.
        CharAttr cell{s.blank_char, s.blank_attr};
        if (i < text.size()) cell = {shown_char(static_cast<uint8_t>(text[i])), attr};
        write_cell(in, key_line_row, static_cast<uint8_t>(col + 1 + i), cell);
    }
    write_cell(in, key_line_row, static_cast<uint8_t>(col + label_text + 1),
               {s.blank_char, s.blank_attr});
}

void require_end(Interp& in, TextPos& pos) {
    if (!is_statement_end(current_char(in, pos))) raise_error(in, err::syntax);
}

void list_one_key(Interp& in, uint8_t index) {
    output_char(in, 'F');
    std::string number = std::to_string(index + 1);
    output_bytes(in, number);
    output_char(in, ' ');
    for (char c : soft_key(in, index)) output_char(in, shown_char(static_cast<uint8_t>(c)));
    output_new_line(in);
}

void key_list(Interp& in, bool ext) {
    // F11 and F12 are listed only by the extended statement and only with an enhanced keyboard.
    // Unlike the labels, the list shows each string in full.
    uint8_t count = ext && in.screen.enhanced_keyboard ? 12 : 10;
    for (uint8_t i = 0; i < count; ++i) list_one_key(in, i);
}

// A trap key: empty (undefined) or a keyboard-flags byte and a scan code.  Either Shift
// stands for both; the Scroll Lock bit never takes part.
void define_trap_key(Interp& in, uint8_t n, StringRef s) {
    // Entries are two bytes each, flags then scan code: key 15 is at offset 0 and key 25 at offset
    // 20.
    Addr entry = static_cast<Addr>(layout::trap_keys + 2 * (n - first_trap_key));
    if (s.length != 0 && s.length != 2) raise_error(in, err::illegal_function_call);
    uint8_t flags = s.length ? in.mem[s.text] : 0;
    uint8_t scan = s.length ? in.mem[static_cast<Addr>(s.text + 1)] : 0;
    flags &= static_cast<uint8_t>(~flag_scroll_lock);
    // For example, flags 0x11 lose the Scroll Lock bit and become 0x01, which is then widened to
    // 0x03.
    if (flags & flags_shift) flags |= flags_shift;
    in.mem[entry] = flags;
    in.mem[static_cast<Addr>(entry + 1)] = scan;
}

void assign_key(Interp& in, TextPos& pos, bool ext) {
    int16_t n = eval_integer(in, pos);
    expect_char(in, pos, ',');
    eval_expression(in, pos);
    require_string(in);
    StringRef s = take_string(in);
    // Checked before anything is stored, so a statement with trailing text fails without changing
    // a key.
    require_end(in, pos);
    std::string text(reinterpret_cast<const char*>(&in.mem.base[s.text]), s.length);
    if (n >= 1 && n <= 10) {
        set_soft_key(in, static_cast<uint8_t>(n - 1), text);
    } else if (ext && (n == 30 || n == 31)) {
        // Numbers 30 and 31 map to indexes 10 and 11, which KEY LIST shows as F11 and F12.
        set_soft_key(in, static_cast<uint8_t>(n - 20), text);
    } else if (ext && n >= first_trap_key && n <= last_trap_key) {
        define_trap_key(in, static_cast<uint8_t>(n), s);
        // Trap keys do not appear on the key line, so the redraw below is skipped.
        return;
    } else {
        raise_error(in, err::illegal_function_call);
    }
    // The test matters: with the line switched off, draw_key_line would blank row 25 and wipe
    // whatever is shown there.
    if (in.screen.key_line) draw_key_line(in);
}

TextPos key_statement(Interp& in, TextPos pos, bool ext) {
    uint8_t c = current_char(in, pos);
    if (c == tok::on || c == tok::off || c == tok::list) {
        next_char(in, pos);
        require_end(in, pos);
        if (c == tok::list) key_list(in, ext);
        else set_key_line(in, c == tok::on);
        return pos;
    }
    if (c == '(') {
        // The KEY(n) form needs both the extended statement and an installed handler. The call
        // below relies on raise_error not returning, since the link may be null; the handler gets
        // the position still at the parenthesis.
        if (!ext || !in.screen.links.key_trap_statement) raise_error(in, err::syntax);
        return in.screen.links.key_trap_statement(in, pos);
    }
    assign_key(in, pos, ext);
    return pos;
}

} // namespace

void draw_key_line(Interp& in) {
    HookCall call{};
    // A hook that reports Complete replaces the drawing entirely, including the blanking and the
    // cursor update. It is asked even when the line is off.
    if (raise_hook(in, in.hooks, Hook::draw_key_line, call) == HookResult::Complete) return;
    ScreenState& s = in.screen;
    if (!s.key_line) {
        blank_cells(in, key_line_row, 1, s.width);
    } else {
        uint8_t labels = s.width == 40 ? 5 : 10;
        uint8_t attr = label_attr(in);
        for (uint8_t i = 0; i < labels; ++i) draw_label(in, i, attr);
    }
    sync_cursor(in);
}

void set_key_line(Interp& in, bool on) {
    // Repeating the current setting does nothing, so KEY OFF with the line already off leaves row
    // 25 alone.
    if (in.screen.key_line == on) return;
    // Set before the call because draw_key_line reads it to choose between drawing labels and
    // blanking the row.
    in.screen.key_line = on;
    draw_key_line(in);
}

// Both entries share one parser; the extended one also accepts keys 15 to 25, 30 and 31 and the
// KEY(n) form.
TextPos stmt_key(Interp& in, TextPos pos) { return key_statement(in, pos, false); }
TextPos stmt_key_ext(Interp& in, TextPos pos) { return key_statement(in, pos, true); }

} // namespace basic
