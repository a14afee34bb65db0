// Video BIOS: cursor, scrolling and character services.  Text modes work on the cells of
// video memory; graphics modes draw character patterns (video_bios_graphics.cpp).
#include <algorithm>

#include "platform/bios_data.h"
#include "platform/machine.h"
#include "platform/video_graphics.h"

namespace basic {

namespace {

// Provides the cursor, scroll, read, write and teletype services for the current mode. Each
// service looks up the mode through the BIOS data and then works on character and attribute pairs
// or passes the job to the graphics routines. Cursor positions live in the BIOS data, one per
// page, and the CRTC registers follow only the active page. The write services leave the cursor
// where it is; video_teletype writes at the stored position first and stores the new one at the
// end.
constexpr uint8_t text_rows = 25;

uint32_t cell_address(const ModeInfo& info, uint32_t page_offset, int row, int col) {
    // The offset wraps at 64 KB from the mode's base. With 80 columns, row 2, column 5 of page 0
    // is (160 + 5) * 2 = 0x14A, so the cell is at 0xB814A in mode 3.
    return info.base + ((page_offset + static_cast<uint32_t>(row * info.columns + col) * 2) & 0xFFFF);
}

uint32_t page_offset_of(const ModeInfo& info, uint8_t page) {
    return static_cast<uint32_t>(page) * info.page_size;
}

ScrollWindow clamp_window(const ModeInfo& info, ScrollWindow w) {
    w.right = std::min<uint8_t>(w.right, static_cast<uint8_t>(info.columns - 1));
    w.bottom = std::min<uint8_t>(w.bottom, text_rows - 1);
    return w;
}

void copy_row(Machine& m, const ModeInfo& info, uint32_t page, int from, int to, ScrollWindow w) {
    for (int c = w.left; c <= w.right; ++c) {
        uint32_t src = cell_address(info, page, from, c), dst = cell_address(info, page, to, c);
        (*m.memory)[dst] = (*m.memory)[src];
        (*m.memory)[dst + 1] = (*m.memory)[src + 1];
    }
}

void blank_row(Machine& m, const ModeInfo& info, uint32_t page, int row, uint8_t attr,
               ScrollWindow w) {
    for (int c = w.left; c <= w.right; ++c) {
        uint32_t a = cell_address(info, page, row, c);
        (*m.memory)[a] = ' ';
        (*m.memory)[a + 1] = attr;
    }
}

// Moves the window's rows by `lines` (up when positive) and blanks the rows left behind.
void text_scroll(Machine& m, const ModeInfo& info, int lines, uint8_t attr, ScrollWindow w) {
    uint32_t page = mem_read_word(m, bda::page_start);
    int height = w.bottom - w.top + 1;
    int count = lines > 0 ? lines : -lines;
    if (count == 0 || count >= height) count = height;
    for (int i = 0; i < height - count; ++i) {
        // The copy order keeps overlapping rows intact. Moving a full screen up by 2 copies row 2
        // to 0 first; moving it down by 2 starts with row 22 to 24.
        if (lines > 0) {
            copy_row(m, info, page, w.top + i + count, w.top + i, w);
        } else {
            copy_row(m, info, page, w.bottom - i - count, w.bottom - i, w);
        }
    }
    // Blanking comes after the copies, as these rows may have been sources. For zero lines,
    // `count` equals the height and the whole window is blanked.
    for (int i = 0; i < count; ++i)
        blank_row(m, info, page, lines > 0 ? w.bottom - i : w.top + i, attr, w);
}

void scroll(Machine& m, int lines, uint8_t attr, ScrollWindow w) {
    ModeInfo info = mode_info(m, current_mode(m));
    // The sign of `lines` gives the direction, and a window with crossed edges is ignored.
    if (!info.valid || w.top > w.bottom || w.left > w.right) return;
    // Only right and bottom are clamped. A window wholly below or to the right of the screen thus
    // ends up with crossed edges, and the scroll loops do nothing.
    w = clamp_window(info, w);
    if (info.text) {
        text_scroll(m, info, lines, attr, w);
    } else {
        graphics_scroll(m, info, lines, attr, w);
    }
}

void write_cells(Machine& m, uint8_t page, uint8_t ch, const uint8_t* attr, uint16_t count) {
    ModeInfo info = mode_info(m, current_mode(m));
    if (!info.valid || page > info.max_page) return;
    CursorState c = video_get_cursor(m, page);
    if (!info.text) {
        // A null `attr` means keep the existing attribute; graphics cells have none, so colour 1
        // is used instead.
        graphics_write_chars(m, info, page, c, ch, attr ? *attr : 0x01, count);
        return;
    }
    uint32_t cell = static_cast<uint32_t>(c.row) * info.columns + c.col;
    // The run continues across row ends but stops at the end of the page. From row 24, column 78
    // with 80 columns, a count of 5 covers cells 1998 and 1999 only.
    uint32_t end = std::min<uint32_t>(cell + count, static_cast<uint32_t>(info.columns) * text_rows);
    for (; cell < end; ++cell) {
        uint32_t a = cell_address(info, page_offset_of(info, page), 0, 0) + cell * 2;
        (*m.memory)[a] = ch;
        if (attr) (*m.memory)[a + 1] = *attr;
    }
}

void teletype_newline(Machine& m, const ModeInfo& info, uint8_t page, CursorState& c) {
    // Above the bottom row a newline only moves down. The column is left alone, so returning to
    // column 0 is up to the caller.
    if (c.row < text_rows - 1) {
        ++c.row;
        return;
    }
    uint8_t attr = 0;
    // The new bottom row takes the attribute at the stored cursor, which `c` has not yet replaced.
    // After a wrap that is the cell just written. Graphics modes fill with 0.
    if (info.text) attr = video_read_char(m, page).attr;
    // Scrolling finds its page through page_start, so the word is pointed at this page for the
    // call and then restored.
    uint16_t saved = mem_read_word(m, bda::page_start);
    mem_write_word(m, bda::page_start, static_cast<uint16_t>(page_offset_of(info, page)));
    video_scroll_up(m, 1, attr, {0, 0, text_rows - 1, static_cast<uint8_t>(info.columns - 1)});
    mem_write_word(m, bda::page_start, saved);
}

} // namespace

void video_set_cursor_shape(Machine& m, uint8_t start, uint8_t end) {
    // One word holds both lines, start in the high byte: 11 and 12 give 0x0B0C.
    mem_write_word(m, bda::cursor_shape, static_cast<uint16_t>(start << 8 | end));
    m.video.crtc.regs[0x0A] = start;
    m.video.crtc.regs[0x0B] = end;
}

void video_set_cursor(Machine& m, uint8_t page, uint8_t row, uint8_t col) {
    if (page > 7) return;
    mem_write_word(m, bda::cursor_pos + 2 * page, static_cast<uint16_t>(row << 8 | col));
    // A position on another page is only remembered; it reaches the CRTC when video_select_page
    // shows that page.
    if (page != mem_read(m, bda::active_page)) return;
    ModeInfo info = mode_info(m, current_mode(m));
    // The CRTC address counts cells from the start of video memory. Page 1 of mode 3, row 2,
    // column 5 gives 0x800 + 165 = 0x8A5.
    uint32_t at = page_offset_of(info, page) / 2 + static_cast<uint32_t>(row) * info.columns + col;
    m.video.crtc.regs[0x0E] = static_cast<uint8_t>(at >> 8);
    m.video.crtc.regs[0x0F] = static_cast<uint8_t>(at);
}

CursorState video_get_cursor(Machine& m, uint8_t page) {
    CursorState c;
    // Page numbers wrap at 8 here, while video_set_cursor ignores those above 7. The shape read
    // below is one word shared by all pages.
    uint16_t pos = mem_read_word(m, bda::cursor_pos + 2 * (page & 7));
    c.row = static_cast<uint8_t>(pos >> 8);
    c.col = static_cast<uint8_t>(pos);
    uint16_t shape = mem_read_word(m, bda::cursor_shape);
    c.start = static_cast<uint8_t>(shape >> 8);
    c.end = static_cast<uint8_t>(shape);
    return c;
}

void video_scroll_up(Machine& m, uint8_t lines, uint8_t attr, ScrollWindow w) {
    scroll(m, lines, attr, w);
}

void video_scroll_down(Machine& m, uint8_t lines, uint8_t attr, ScrollWindow w) {
    // Zero lines clears the window in both directions.
    scroll(m, lines == 0 ? 0 : -static_cast<int>(lines), attr, w);
}

CharAttr video_read_char(Machine& m, uint8_t page) {
    ModeInfo info = mode_info(m, current_mode(m));
    if (!info.valid) return {};
    CursorState c = video_get_cursor(m, page);
    // Graphics cells store no attribute, so 0 is returned with the recognised character.
    if (!info.text) return {graphics_read_char(m, info, page, c), 0};
    uint32_t a = cell_address(info, page_offset_of(info, page), c.row, c.col);
    return {(*m.memory)[a], (*m.memory)[a + 1]};
}

void video_write_char_attr(Machine& m, uint8_t page, uint8_t ch, uint8_t attr, uint16_t count) {
    write_cells(m, page, ch, &attr, count);
}

void video_write_char(Machine& m, uint8_t page, uint8_t ch, uint16_t count) {
    write_cells(m, page, ch, nullptr, count);
}

void video_teletype(Machine& m, uint8_t ch, uint8_t colour) {
    ModeInfo info = mode_info(m, current_mode(m));
    if (!info.valid) return;
    uint8_t page = mem_read(m, bda::active_page);
    CursorState c = video_get_cursor(m, page);
    if (ch == '\r') {
        c.col = 0;
    } else if (ch == '\n') {
        teletype_newline(m, info, page, c);
    } else if (ch == '\b') {
        // Backspace moves left without erasing and stops at column 0.
        if (c.col > 0) --c.col;
    } else if (ch != 7) {
        // Text output keeps the attribute already in the cell; `colour` counts only in graphics
        // modes. Code 7 prints nothing and leaves the position unchanged.
        if (info.text) {
            video_write_char(m, page, ch, 1);
        } else {
            video_write_char_attr(m, page, ch, colour, 1);
        }
        // Filling the last column wraps at once, so a character in the bottom right corner scrolls
        // the screen.
        if (++c.col >= info.columns) {
            c.col = 0;
            teletype_newline(m, info, page, c);
        }
    }
    video_set_cursor(m, page, c.row, c.col);
}

} // namespace basic
