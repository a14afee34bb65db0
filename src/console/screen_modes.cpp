// Screen modes and pages: the BASIC modes and their BIOS modes, setting a mode, SCREEN, the
// screen's WIDTH, PCOPY, and the screen state adopted at start-up.
#include <array>
#include <optional>

#include "console/screen_parts.h"
#include "exec/text_reader.h"
#include "expr/eval.h"
#include "platform/bios_data.h"
#include "platform/machine.h"

namespace basic {
namespace {

constexpr uint8_t mono_text_mode = 0x07;
constexpr uint8_t first_ega_mode = 0x0D;

// A BIOS mode, the SCREEN mode it belongs to, and its colour-burst setting.
struct ModeRow {
    uint8_t bios;
    uint8_t screen;
    bool burst;
};

// The position of the 0x03 row matters, because current_row falls back to index 3 for a BIOS mode
// not listed here. A row inserted before it would change that fallback.
constexpr ModeRow mode_rows[] = {
    {0x00, 0, false}, {0x01, 0, true}, {0x02, 0, false}, {0x03, 0, true},
    {0x04, 1, false}, {0x05, 1, true}, {0x06, 2, false}, {0x07, 0, false},
    {0x0D, 7, false}, {0x0E, 8, false}, {0x0F, 10, false}, {0x10, 9, false},
};

ModeRow current_row(const Interp& in) {
    for (const ModeRow& r : mode_rows)
        if (r.bios == in.screen.bios_mode) return r;
    return mode_rows[3];
}

// The BIOS mode of SCREEN `mode` with `burst`, at the current line width; 0xFF when the
// mode does not exist (error 5 for the caller).
uint8_t bios_mode_for(const Interp& in, uint8_t mode, bool burst) {
    // Indexed by mode - 7, and the last two are not in numeric order: SCREEN 9 gives 0x10 and
    // SCREEN 10 gives 0x0F.
    static constexpr uint8_t ega_modes[] = {0x0D, 0x0E, 0x10, 0x0F};  // SCREEN 7..10
    if (mode == 0) {
        // SCREEN 0 has no width of its own and takes the one in force: at 40 columns with burst it
        // gives 0x01, at any other width 0x03.
        if (in.screen.width == 40) return burst ? 0x01 : 0x00;
        return burst ? 0x03 : 0x02;
    }
    if (mode == 1) return burst ? 0x05 : 0x04;
    if (mode == 2) return 0x06;
    if (mode >= 7 && mode <= 10) return ega_modes[mode - 7];
    return 0xFF;
}

// The mode a SCREEN statement asks for on this display.  On a monochrome display SCREEN 0
// is BIOS mode 7, SCREEN 1 and 2 keep the mode (`reset` tells whether mode 7 is cleared as
// for a change), and of the EGA modes only SCREEN 10 exists.
uint8_t requested_mode(Interp& in, uint8_t mode, bool burst, bool ega, bool& reset) {
    reset = false;
    if (!ega && mode > 2) raise_error(in, err::illegal_function_call);
    if (monochrome_display(in)) {
        if (mode == 0) return mono_text_mode;
        if (mode == 1 || mode == 2) {
            // The mode number returned next equals the current one, so without this flag
            // screen_statement would see no change and skip the mode set.
            reset = in.screen.bios_mode == mono_text_mode;
            return in.screen.bios_mode;
        }
        if (mode != 10) raise_error(in, err::illegal_function_call);
    }
    uint8_t bios = bios_mode_for(in, mode, burst);
    // The 0xFF test comes first, so mode_info is not asked about a mode that does not exist.
    if (bios == 0xFF || !mode_info(in.machine, bios).valid)
        raise_error(in, err::illegal_function_call);
    return bios;
}

// Everything a change of the BIOS mode resets: colours, pages, the window and the key line.
void set_screen_mode(Interp& in, uint8_t bios) {
    ScreenState& s = in.screen;
    ModeInfo info = mode_info(in.machine, bios);
    s.foreground = ega_mode(bios) ? 15 : 7;
    s.background = 0;
    s.border = 0;
    s.attr = s.foreground;
    s.blank_attr = info.text ? 7 : 0;
    video_set_mode(in.machine, bios);
    s.bios_mode = bios;
    s.active_page = 0;
    s.visual_page = 0;
    s.width = info.columns;
    // The console keeps its own copy of the width; the two must change together, here as in
    // screen_startup.
    in.console.width = s.width;
    if (s.links.mode_changed) s.links.mode_changed(in);
    reset_window(in);
    draw_key_line(in);
    sync_cursor(in);
}

void select_pages(Interp& in, uint8_t active, uint8_t visual) {
    in.screen.active_page = active;
    in.screen.visual_page = visual;
    video_select_page(in.machine, visual);
    sync_cursor(in);
}

// All arguments are read and checked before anything is changed, so a SCREEN statement that fails
// leaves mode and pages as they were. An omitted mode or burst is taken from the row of the
// current BIOS mode.
TextPos screen_statement(Interp& in, TextPos pos, bool ega) {
    std::array<OptionalByte, 4> arg{};
    for (size_t i = 0;; ++i) {
        // Reached with i at 4 only when another argument follows the fourth, which is a syntax
        // error.
        if (i == arg.size()) raise_error(in, err::syntax);
        arg[i] = optional_byte(in, pos);
        if (!next_argument(in, pos)) break;
    }
    ScreenState& s = in.screen;
    ModeRow now = current_row(in);
    uint8_t mode = arg[0].given ? arg[0].value : now.screen;
    bool burst = arg[1].given ? arg[1].value != 0 : now.burst;
    bool reset = false;
    uint8_t bios = requested_mode(in, mode, burst, ega, reset);
    bool change = bios != s.bios_mode || reset;
    uint8_t active = arg[2].given ? arg[2].value : change ? 0 : s.active_page;  // a new mode starts on page 0
    // An omitted visual page follows the active page, not the page shown before: with only the
    // third argument given as 2, both pages become 2.
    uint8_t visual = arg[3].given ? arg[3].value : active;
    // The limit is that of the mode being asked for, not of the one still on the screen.
    uint8_t limit = max_page(in, bios);
    if (active > limit || visual > limit) raise_error(in, err::illegal_function_call);
    if (change) set_screen_mode(in, bios);
    select_pages(in, active, visual);
    return pos;
}

// The mode of the other width in the same family, or the mode itself when it has none.
uint8_t width_partner(uint8_t bios, uint8_t w) {
    switch (bios) {
    case 0x00: return 0x02;
    case 0x01: return 0x03;
    case 0x02: return 0x00;
    case 0x03: return 0x01;
    case 0x04: case 0x05: return 0x06;
    case 0x06: return 0x04;
    case 0x0D: return 0x0E;
    case 0x0E: return 0x0D;
    case 0x10: return w == 40 ? 0x04 : bios;
    default: return bios;  // mode 7 and mode 0x0F stay at 80 columns
    }
}

// Each page starts at page number times page_size in each of the four planes: with a size of
// 0x2000, page 1 to page 2 copies from 0x2000 to 0x4000. Bytes that would fall outside a plane are
// skipped.
void copy_ega_page(Machine& m, const ModeInfo& info, uint8_t from, uint8_t to) {
    uint32_t size = info.page_size;
    for (int p = 0; p < 4; ++p) {
        uint8_t* plane = m.video.ega.plane(p);
        for (uint32_t i = 0; i < size; ++i) {
            uint32_t src = from * size + i, dst = to * size + i;
            if (src < m.video.ega.plane_size && dst < m.video.ega.plane_size) plane[dst] = plane[src];
        }
    }
}

void copy_memory_page(Machine& m, const ModeInfo& info, uint8_t from, uint8_t to) {
    for (uint32_t i = 0; i < info.page_size; i += 2) {
        uint32_t src = info.base + from * info.page_size + i;
        uint32_t dst = info.base + to * info.page_size + i;
        mem_write_word(m, dst, mem_read_word(m, src));
    }
}

} // namespace

bool text_mode(const Interp& in) {
    uint8_t b = in.screen.bios_mode;
    return b <= 0x03 || b == mono_text_mode;
}

bool ega_mode(uint8_t bios_mode) { return bios_mode >= first_ega_mode; }

uint8_t max_page(Interp& in, uint8_t bios_mode) {
    return mode_info(in.machine, bios_mode).max_page;
}

bool monochrome_display(Interp& in) {
    // What the EGA BIOS reports takes precedence; only without it do the equipment bits decide,
    // where both bits of 0x30 set mean a monochrome adapter and 0x20 alone does not.
    if (std::optional<EgaInfo> ega = video_ega_info(in.machine)) return ega->monochrome;
    return (mem_read_word(in.machine, bda::equipment) & 0x30) == 0x30;
}

void show_cursor(Interp& in, bool insert_shape) {
    if (!text_mode(in)) return;
    ScreenState& s = in.screen;
    video_set_cursor_shape(in.machine, insert_shape ? 4 : s.cursor_start, s.cursor_end);
}

void hide_cursor(Interp& in) {
    if (!text_mode(in)) return;
    ScreenState& s = in.screen;
    // While a program runs with its cursor switched on, hiding only brings back the normal shape.
    if (s.cursor_on && in.current_line != direct_mode_line) return show_cursor(in, false);
    // Bit 0x20 in the start line turns the cursor off, so 7 is sent as 0x27. The stored
    // cursor_start stays unmarked, which lets show_cursor restore the shape.
    video_set_cursor_shape(in.machine, static_cast<uint8_t>(s.cursor_start | 0x20), s.cursor_end);
}

// Takes over the mode already set instead of setting one. The key line switch and the soft keys
// must be in place before screen_clear, which draws the key line from them.
void screen_startup(Interp& in, bool key_line) {
    ScreenState& s = in.screen;
    ModeReport r = video_get_mode(in.machine);
    s.bios_mode = r.mode;
    ModeInfo info = mode_info(in.machine, r.mode);
    s.width = info.columns;
    in.console.width = s.width;
    s.foreground = ega_mode(r.mode) ? 15 : 7;
    s.attr = s.foreground;
    s.blank_attr = info.text ? 7 : 0;
    s.cursor_start = r.mode == mono_text_mode ? 11 : 7;
    s.cursor_end = r.mode == mono_text_mode ? 12 : 7;
    s.key_line = key_line;
    load_default_soft_keys(in);
    select_pages(in, 0, 0);
    screen_clear(in);
}

void screen_set_width(Interp& in, uint8_t w) {
    if (w != 40 && w != 80) raise_error(in, err::illegal_function_call);
    if (w == in.screen.width) return;
    uint8_t partner = width_partner(in.screen.bios_mode, w);
    // A mode without a partner ignores the request without an error: width 40 in mode 7 changes
    // nothing.
    if (partner == in.screen.bios_mode) return;
    set_screen_mode(in, partner);
    select_pages(in, 0, 0);
}

TextPos stmt_screen(Interp& in, TextPos pos) { return screen_statement(in, pos, false); }
TextPos stmt_screen_ega(Interp& in, TextPos pos) { return screen_statement(in, pos, true); }

TextPos stmt_width(Interp& in, TextPos pos) {
    uint8_t c = current_char(in, pos);
    // A device form is handed over whole, with pos still on the # or the quote.
    if (c == '#' || c == '"') {
        if (!in.screen.links.width_device) raise_error(in, err::illegal_function_call);
        return in.screen.links.width_device(in, pos);
    }
    uint8_t w = eval_byte(in, pos);
    if (!is_statement_end(current_char(in, pos))) raise_error(in, err::syntax);
    screen_set_width(in, w);
    return pos;
}

TextPos stmt_pcopy(Interp& in, TextPos pos) {
    uint8_t from = eval_byte(in, pos);
    expect_char(in, pos, ',');
    uint8_t to = eval_byte(in, pos);
    if (!is_statement_end(current_char(in, pos))) raise_error(in, err::syntax);
    uint8_t limit = max_page(in, in.screen.bios_mode);
    if (from > limit || to > limit) raise_error(in, err::illegal_function_call);
    // Tested after the range check, so copying a page that does not exist onto itself is still an
    // error.
    if (from == to) return pos;
    ModeInfo info = mode_info(in.machine, in.screen.bios_mode);
    // At 0xA0000 the four EGA planes share the same addresses, so the pages are copied in the
    // planes themselves rather than through processor memory.
    if (info.base == 0xA0000) copy_ega_page(in.machine, info, from, to);
    else copy_memory_page(in.machine, info, from, to);
    return pos;
}

} // namespace basic
