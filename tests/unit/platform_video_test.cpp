// The video BIOS in the text modes: modes, cursor, pages, scrolling with a fill attribute on
// the page the page-start word names, characters and attributes, and what the display shows.
#include <gtest/gtest.h>

#include <string>

#include "platform/bios_data.h"
#include "platform/machine.h"
#include "platform/service.h"

namespace basic {
namespace {

// Calls the video BIOS services and checks them from three sides: the services' own reads, the
// BIOS data and video memory, and the snapshot of what the display shows. Machines are built for
// one adapter, EGA unless a test asks for another, and start in a text mode. The helpers put_row,
// row_text and attr_at work through the page's cursor and leave it moved, so a test has to check
// or set the cursor with that in mind.
Machine make_machine(Adapter adapter = Adapter::ega) {
    MachineOptions o;
    o.virtual_clock = true;
    o.video.adapter = adapter;
    return Machine(o);
}

// Writes `text` at (row, 0) of `page` with `attr`.
void put_row(Machine& m, uint8_t page, uint8_t row, const std::string& text, uint8_t attr) {
    for (size_t i = 0; i < text.size(); ++i) {
        // Writing a character does not move the cursor, so it is placed anew for each one.
        video_set_cursor(m, page, row, static_cast<uint8_t>(i));
        video_write_char_attr(m, page, static_cast<uint8_t>(text[i]), attr, 1);
    }
}

// Reads the row back through the BIOS, one cell at a time, and leaves the page's cursor on the
// last column read.
std::string row_text(Machine& m, uint8_t page, uint8_t row, int width) {
    std::string s;
    for (int c = 0; c < width; ++c) {
        video_set_cursor(m, page, row, static_cast<uint8_t>(c));
        s += static_cast<char>(video_read_char(m, page).ch);
    }
    return s;
}

uint8_t attr_at(Machine& m, uint8_t page, uint8_t row, uint8_t col) {
    video_set_cursor(m, page, row, col);
    return video_read_char(m, page).attr;
}

TEST(VideoBios, SetModeFillsTheBiosDataArea) {
    // A text page is its cells rounded up to a round size: 40 x 25 x 2 = 2000 bytes take 800h
    // (2048), and 80 x 25 x 2 = 4000 take 1000h (4096).
    struct Case {
        uint8_t mode, columns;
        uint16_t page_size;
    } cases[] = {{0, 40, 0x800}, {1, 40, 0x800}, {2, 80, 0x1000}, {3, 80, 0x1000},
                 {4, 40, 0x4000}, {6, 80, 0x4000}, {0x0D, 40, 0x2000}, {0x10, 80, 0x8000}};
    for (const Case& c : cases) {
        // A new machine for each mode, so that no value left by the mode before can satisfy a
        // check.
        Machine m = make_machine();
        video_set_mode(m, c.mode);
        EXPECT_EQ(video_get_mode(m).mode, c.mode);
        EXPECT_EQ(video_get_mode(m).columns, c.columns) << int(c.mode);
        EXPECT_EQ(mem_read_word(m, bda::page_size), c.page_size) << int(c.mode);
        EXPECT_EQ(mem_read(m, bda::rows_minus_one), 24);
    }
}

TEST(VideoBios, ModesTheAdapterLacksAreIgnored) {
    Machine cga = make_machine(Adapter::cga);
    // A mode the adapter lacks raises no error. The machine stays in mode 3, which it started in,
    // so callers have to read the mode back to know whether it took.
    video_set_mode(cga, 0x0D);
    video_set_mode(cga, 7);
    EXPECT_EQ(video_get_mode(cga).mode, 3);
    EXPECT_FALSE(video_ega_info(cga).has_value());

    Machine ega = make_machine();
    video_set_mode(ega, 0x0F);  // needs a monochrome display
    EXPECT_EQ(video_get_mode(ega).mode, 3);
    std::optional<EgaInfo> info = video_ega_info(ega);
    ASSERT_TRUE(info.has_value());
    EXPECT_FALSE(info->monochrome);
    EXPECT_EQ(info->memory_code, 3);
}

TEST(VideoBios, WriteCharAttrAndReadBack) {
    Machine m = make_machine();
    video_set_cursor(m, 0, 3, 10);
    video_write_char_attr(m, 0, 'X', 0x1E, 3);  // three copies, the cursor stays
    // Has to be checked before row_text, which moves this cursor.
    EXPECT_EQ(video_get_cursor(m, 0).col, 10);
    EXPECT_EQ(row_text(m, 0, 3, 14), std::string(10, ' ') + "XXX ");
    EXPECT_EQ(attr_at(m, 0, 3, 12), 0x1E);
    EXPECT_EQ(attr_at(m, 0, 3, 13), 0x07);
    video_set_cursor(m, 0, 3, 11);
    // Only the character byte changes: the cell was one of the three X copies, so 1Eh is still its
    // attribute.
    video_write_char(m, 0, 'y', 1);  // function 0Ah keeps the attribute
    EXPECT_EQ(video_read_char(m, 0).ch, 'y');
    EXPECT_EQ(video_read_char(m, 0).attr, 0x1E);
    // Cell (3, 10) of page 0 is at B800:(3*80+10)*2.
    EXPECT_EQ(mem_read(m, linear(0xB800, (3 * 80 + 10) * 2)), 'X');
    // Each cell is a character byte followed by its attribute byte: (3 * 80 + 10) * 2 = 500, so
    // the attribute is at offset 501.
    EXPECT_EQ(mem_read(m, linear(0xB800, (3 * 80 + 10) * 2 + 1)), 0x1E);
}

TEST(VideoBios, ScrollUpFillsWithTheAttributeInsideTheWindow) {
    Machine m = make_machine();
    for (uint8_t r = 0; r < 5; ++r) put_row(m, 0, r, std::string(5, static_cast<char>('A' + r)), 0x07);
    // The window is top, left, bottom, right, with both ends included. Scrolling its three rows by
    // two moves row 3 to row 1 and fills rows 2 and 3 with blanks in attribute 4Fh, while columns
    // 0 and 4 stay as they were.
    video_scroll_up(m, 2, 0x4F, {1, 1, 3, 3});
    EXPECT_EQ(row_text(m, 0, 0, 5), "AAAAA");
    EXPECT_EQ(row_text(m, 0, 1, 5), "BDDDB");  // columns 1..3 of row 3 moved up
    EXPECT_EQ(row_text(m, 0, 2, 5), "C   C");
    EXPECT_EQ(row_text(m, 0, 3, 5), "D   D");
    EXPECT_EQ(row_text(m, 0, 4, 5), "EEEEE");
    EXPECT_EQ(attr_at(m, 0, 2, 1), 0x4F);
    EXPECT_EQ(attr_at(m, 0, 2, 0), 0x07);
}

TEST(VideoBios, ScrollDownAndClear) {
    Machine m = make_machine();
    for (uint8_t r = 0; r < 3; ++r) put_row(m, 0, r, std::string(3, static_cast<char>('a' + r)), 0x07);
    video_scroll_down(m, 1, 0x17, {0, 0, 24, 79});
    EXPECT_EQ(row_text(m, 0, 0, 3), "   ");
    EXPECT_EQ(row_text(m, 0, 1, 3), "aaa");
    EXPECT_EQ(row_text(m, 0, 3, 3), "ccc");
    // The new line is filled across the full window width, so the last column must have the
    // attribute as well.
    EXPECT_EQ(attr_at(m, 0, 0, 79), 0x17);
    video_scroll_up(m, 0, 0x70, {0, 0, 24, 79});  // 0 lines clears the window
    EXPECT_EQ(row_text(m, 0, 1, 3), "   ");
    EXPECT_EQ(attr_at(m, 0, 24, 79), 0x70);
}

TEST(VideoBios, ScrollActsOnThePageThePageStartWordNames) {
    Machine m = make_machine();
    put_row(m, 0, 1, "zero", 0x07);
    put_row(m, 1, 1, "one", 0x07);
    // Page 0 is shown; the page-start word is pointed at page 1 for the scroll only.
    mem_write_word(m, bda::page_start, 0x1000);
    // The scroll call takes no page number and finds its page by the page-start word. A page is
    // 1000h bytes in this mode, so 1000h means page 1, and page 0 must come out unchanged.
    video_scroll_up(m, 1, 0x20, {0, 0, 24, 79});
    mem_write_word(m, bda::page_start, 0);
    EXPECT_EQ(row_text(m, 1, 0, 3), "one");
    EXPECT_EQ(attr_at(m, 1, 24, 0), 0x20);
    EXPECT_EQ(row_text(m, 0, 1, 4), "zero");
}

TEST(VideoBios, VisiblePageIsTheCrtcStartAddress) {
    Machine m = make_machine();
    put_row(m, 2, 0, "page two", 0x07);
    // Comes after put_row, which leaves the page's cursor on the last character it wrote.
    video_set_cursor(m, 2, 4, 6);
    video_select_page(m, 2);
    // The start is an offset in bytes: page 2 times 1000h bytes a page.
    EXPECT_EQ(display_start(m), 0x2000u);
    EXPECT_EQ(mem_read(m, bda::active_page), 2);
    CursorState shown = displayed_cursor(m);
    EXPECT_EQ(shown.row, 4);
    EXPECT_EQ(shown.col, 6);
    // Changing the page-start word alone changes nothing that is shown.
    mem_write_word(m, bda::page_start, 0);
    EXPECT_EQ(display_start(m), 0x2000u);
    ScreenSnapshot s = make_snapshot(m);
    // Sixteen bytes are eight cells, each a letter followed by attribute 7, which the literal
    // writes as an octal escape.
    EXPECT_EQ(std::string(s.cells.begin(), s.cells.begin() + 16), std::string("p\7a\7g\7e\7 \7t\7w\7o\7"));
    video_select_page(m, 9);  // beyond the mode's pages: ignored
    EXPECT_EQ(mem_read(m, bda::active_page), 2);
}

TEST(VideoBios, CursorShapeAndPositionsPerPage) {
    Machine m = make_machine();
    video_set_cursor(m, 0, 5, 7);
    video_set_cursor(m, 1, 9, 2);
    // Each page has its own word, with the row in the high byte and the column in the low byte, so
    // row 5, column 7 is 0507h.
    EXPECT_EQ(mem_read_word(m, bda::cursor_pos), 0x0507);
    EXPECT_EQ(mem_read_word(m, bda::cursor_pos + 2), 0x0902);
    EXPECT_EQ(displayed_cursor(m).row, 5);  // page 1's cursor is not the one shown
    // Bit 5 of the start line turns the cursor off. The shape word keeps the start in its high
    // byte and the end in its low byte.
    video_set_cursor_shape(m, 0x20, 7);
    EXPECT_EQ(mem_read_word(m, bda::cursor_shape), 0x2007);
    EXPECT_FALSE(make_snapshot(m).cursor_visible);
    video_set_mode(m, 7);  // mode 7 is not on this colour EGA
    EXPECT_EQ(video_get_mode(m).mode, 3);

    Machine mono = make_machine(Adapter::mda);
    // No mode is set here: the monochrome machine has this cursor shape from the start.
    EXPECT_EQ(video_get_cursor(mono, 0).start, 11);
    EXPECT_EQ(video_get_cursor(mono, 0).end, 12);
}

TEST(VideoBios, TeletypeWrapsAndScrollsTheShownPage) {
    Machine m = make_machine();
    video_set_cursor(m, 0, 24, 78);
    video_teletype(m, 'a', 0);
    // The wrap happens at once and does not wait for the next character, so the scroll has already
    // moved "ab" to row 23 when 'c' is written at column 0 of row 24.
    video_teletype(m, 'b', 0);  // last column: the line ends and the screen scrolls
    EXPECT_EQ(video_get_cursor(m, 0).row, 24);
    EXPECT_EQ(video_get_cursor(m, 0).col, 0);
    video_teletype(m, 'c', 0);
    EXPECT_EQ(video_get_cursor(m, 0).col, 1);
    // A carriage return only moves the cursor to column 0; the 'c' printed there stays.
    video_teletype(m, '\r', 0);
    EXPECT_EQ(video_get_cursor(m, 0).col, 0);
    EXPECT_EQ(row_text(m, 0, 23, 80).substr(78), "ab");
    EXPECT_EQ(row_text(m, 0, 24, 2), "c ");
}

TEST(VideoBios, ColourRegisterAndBlink) {
    Machine cga = make_machine(Adapter::cga);
    // In a text mode the low bits of this register are the border colour, so the snapshot must
    // show the same 1.
    video_set_colour(cga, 0, 0x01);
    EXPECT_EQ(mem_read(cga, bda::colour_select) & 0x1F, 0x01);
    EXPECT_EQ(make_snapshot(cga).border, 1);
    EXPECT_TRUE(make_snapshot(cga).blink);
    // 3D8h is the CGA's mode register. In 09h the bits for 80 columns and for video output are set
    // and bit 5, which enables blinking, is clear.
    port_write(cga, 0x3D8, 0x09);  // blink off: bit 7 of the attribute brightens the background
    EXPECT_FALSE(make_snapshot(cga).blink);
}

} // namespace
} // namespace basic
