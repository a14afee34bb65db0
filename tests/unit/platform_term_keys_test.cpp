// What terminals send, decoded into PC key events; the headless key scripts; screen dumps.
#include <gtest/gtest.h>

#include "hosts/key_script.h"
#include "hosts/pc_keys.h"
#include "hosts/screen_dump.h"
#include "hosts/term_keys.h"
#include "platform/bios_data.h"

namespace basic {
namespace {

// Feeds terminal bytes, key-script text and screen cells to the host-side converters and checks
// what comes out. Terminal bytes go through a TermKeyDecoder, which keeps an unfinished sequence
// between feed calls. Its results are TermKey records, each a key event, a break or a mouse
// report, and parse_key_script produces the same records from text. dump_screen goes the other
// way, from a snapshot's cells to UTF-8. Expect holds the four key fields that the sequence table
// compares.
struct Expect {
    uint8_t make, shifts, scan, ch;
};

std::vector<TermKey> decode(std::string_view bytes) {
    TermKeyDecoder d;
    std::vector<TermKey> keys;
    d.feed(bytes, keys);
    // An ESC byte at the end of the input may be the Esc key or the start of a longer sequence;
    // flush says that nothing more is coming. A test of split input needs its own decoder, since
    // this helper ends the input after one feed.
    d.flush(keys);
    return keys;
}

TEST(TermKeys, SequencesBecomePcKeys) {
    constexpr uint8_t S = bda::left_shift, C = bda::ctrl, A = bda::alt;
    // Each row has the bytes sent, then make code, shifts, BIOS scan code and character.
    // Ctrl+Right keeps make code 4Dh but has scan code 74h, and a Cyrillic letter comes out in the
    // machine's character set, so Я is CFh with Shift held. The Alt+1 literal is in two pieces
    // because a hex escape would otherwise take the digit 1 as part of itself.
    struct Case {
        const char* bytes;
        Expect key;
    } cases[] = {
        {"a", {0x1E, 0, 0x1E, 'a'}},
        {"A", {0x1E, S, 0x1E, 'A'}},
        {"?", {0x35, S, 0x35, '?'}},
        {"\r", {0x1C, 0, 0x1C, 0x0D}},
        {"\x7F", {0x0E, 0, 0x0E, 0x08}},          // Backspace sends DEL
        {"\t", {0x0F, 0, 0x0F, 0x09}},
        {"\x01", {0x1E, C, 0x1E, 0x01}},          // Ctrl+A
        {"\x13", {0x1F, C, 0x1F, 0x13}},          // Ctrl+S reaches the machine
        {"\x1A", {0x2C, C, 0x2C, 0x1A}},          // Ctrl+Z too
        {"\x1B[A", {0x48, 0, 0x48, 0}},
        {"\x1BOB", {0x50, 0, 0x50, 0}},
        {"\x1B[1;5C", {0x4D, C, 0x74, 0}},        // Ctrl+Right
        {"\x1B[1;3D", {0x4B, A, 0x9B, 0}},        // Alt+Left
        {"\x1B[H", {0x47, 0, 0x47, 0}},
        {"\x1B[4~", {0x4F, 0, 0x4F, 0}},
        {"\x1B[2~", {0x52, 0, 0x52, 0}},
        {"\x1B[3~", {0x53, 0, 0x53, 0}},
        {"\x1B[5~", {0x49, 0, 0x49, 0}},
        {"\x1B[6;5~", {0x51, C, 0x76, 0}},        // Ctrl+PgDn
        {"\x1BOP", {0x3B, 0, 0x3B, 0}},           // F1
        {"\x1B[1;2P", {0x3B, S, 0x54, 0}},        // Shift+F1
        {"\x1B[15~", {0x3F, 0, 0x3F, 0}},         // F5
        {"\x1B[21~", {0x44, 0, 0x44, 0}},         // F10
        {"\x1B[24~", {0x58, 0, 0x86, 0}},         // F12
        {"\x1B[[A", {0x3B, 0, 0x3B, 0}},          // F1 on the Linux console
        {"\x1B[Z", {0x0F, S, 0x0F, 0}},           // Shift+Tab
        {"\x1Bp", {0x19, A, 0x19, 0}},            // Alt+P
        {"\x1B" "1", {0x02, A, 0x78, 0}},         // Alt+1
        {"\x1B", {0x01, 0, 0x01, 0x1B}},          // Esc alone
        {"ж", {0x27, 0, 0x27, 0xD6}},             // Cyrillic on the ЙЦУКЕН keys
        {"Я", {0x2C, S, 0x2C, 0xCF}},
        {"ё", {0x29, 0, 0x29, 0xF1}},
        {"░", {0x00, 0, 0x00, 0x80}},             // a character no key makes
    };
    for (const Case& c : cases) {
        std::vector<TermKey> keys = decode(c.bytes);
        // A second entry would mean that part of a sequence had been typed as text. The check has
        // to stop the test, as keys[0] is used next.
        ASSERT_EQ(keys.size(), 1u) << c.bytes;
        const KeyEvent& k = keys[0].key;
        EXPECT_FALSE(keys[0].ctrl_break);
        EXPECT_EQ(k.make, c.key.make) << c.bytes;
        EXPECT_EQ(k.shifts, c.key.shifts) << c.bytes;
        EXPECT_EQ(k.scan, c.key.scan) << c.bytes;
        EXPECT_EQ(k.ch, c.key.ch) << c.bytes;
    }
}

TEST(TermKeys, CtrlCIsTheBreakKey) {
    std::vector<TermKey> keys = decode("x\x03y");
    // The break takes its place in the order of typing, between x and y, and does not discard the
    // keys around it.
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_TRUE(keys[1].ctrl_break);
    EXPECT_EQ(keys[2].key.ch, 'y');
}

TEST(TermKeys, SplitSequencesWaitForTheirRest) {
    TermKeyDecoder d;
    std::vector<TermKey> keys;
    d.feed("\x1B[", keys);
    EXPECT_TRUE(keys.empty());
    EXPECT_TRUE(d.pending());
    d.feed("1;5", keys);
    // One feed can both finish a sequence and begin another character: A completes Ctrl+Up, while
    // D0h waits as the first of two UTF-8 bytes.
    d.feed("A\xD0", keys);  // Ctrl+Up, then half of a Cyrillic letter
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].key.scan, 0x8D);
    d.feed("\x96", keys);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[1].key.ch, 0xB6);  // Ж
    EXPECT_FALSE(d.pending());
}

TEST(TermKeys, UnknownSequencesTypeNothing) {
    EXPECT_TRUE(decode("\x1B[200~").empty());     // bracketed-paste start
    EXPECT_TRUE(decode("\x1B[?1;2c").empty());    // a terminal's report
    // The unknown sequence is swallowed up to its final ~ and no further, so the z after it is
    // still a key.
    std::vector<TermKey> keys = decode("\x1B[99~z");
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].key.ch, 'z');
}

// The extended mouse reports: the left button pressed, dragged and released, another button
// and the wheel only placing the mouse; keys around them are still keys.
TEST(TermKeys, MouseReportsGiveTheCellAndTheLeftButton) {
    // Each report is button;column;row counted from 1, ending in M for a press or m for a release.
    // The first, 0;12;5M, becomes row 4, column 11 with the button down. Button 32 is the left
    // button with the motion bit added, so a drag still counts as down.
    std::vector<TermKey> keys =
        decode("\x1B[<0;12;5M\x1B[<32;13;5Mx\x1B[<0;13;6m\x1B[<2;1;1M\x1B[<64;80;25M");
    ASSERT_EQ(keys.size(), 6u);
    struct Expected {
        bool mouse;
        int row, col;
        bool down;
    } expected[] = {{true, 4, 11, true}, {true, 4, 12, true}, {false, 0, 0, false},
                    {true, 5, 12, false}, {true, 0, 0, false}, {true, 24, 79, false}};
    for (size_t i = 0; i < keys.size(); ++i) {
        const Expected& e = expected[i];
        EXPECT_EQ(keys[i].is_mouse, e.mouse) << i;
        if (!e.mouse) continue;
        EXPECT_EQ(keys[i].mouse.row, e.row) << i;
        EXPECT_EQ(keys[i].mouse.col, e.col) << i;
        EXPECT_EQ(keys[i].mouse.left_down, e.down) << i;
    }
    EXPECT_EQ(keys[2].key.ch, 'x');
}

TEST(KeyScript, TextNamedKeysAndModifiers) {
    std::vector<TermKey> keys;
    std::string error;
    // A brace opens a key name, so a literal one is written as a name too, {{}. Two letters, the
    // newline and five braced names make eight entries.
    ASSERT_TRUE(parse_key_script("ПР\n{F2}{C-HOME}{A-P}{BREAK}{{}", keys, error)) << error;
    ASSERT_EQ(keys.size(), 8u);
    EXPECT_EQ(keys[0].key.ch, 0xBF);  // П
    EXPECT_EQ(keys[2].key.ch, 0x0D);
    EXPECT_EQ(keys[3].key.scan, 0x3C);
    EXPECT_EQ(keys[4].key.scan, 0x77);
    EXPECT_EQ(keys[5].key.scan, 0x19);
    EXPECT_EQ(keys[5].key.ch, 0);
    EXPECT_TRUE(keys[6].ctrl_break);
    EXPECT_EQ(keys[7].key.ch, '{');
    EXPECT_FALSE(parse_key_script("{NOSUCH}", keys, error));
    // The error text is the name that failed, with its braces, so the user can find it in the
    // script.
    EXPECT_EQ(error, "{NOSUCH}");
}

TEST(ScreenDump, RowsAsUtf8WithAttributeRuns) {
    ScreenSnapshot s;
    s.columns = 4;
    s.rows = 3;
    s.cells.assign(4 * 3 * 2, 0);
    // A cell is two bytes, character then attribute, so the loop goes in steps of 2 and a row of
    // four cells takes 8 bytes.
    for (size_t i = 0; i < s.cells.size(); i += 2) s.cells[i] = ' ', s.cells[i + 1] = 7;
    const uint8_t row0[] = {0xB4, 0xD0, 0x01, ' '};  // "Да" and a face
    for (int c = 0; c < 4; ++c) s.cells[c * 2] = row0[c];
    s.cells[1] = 0x1E;
    // Trailing blanks and the blank rows at the end are left out here. With attributes each row
    // keeps its text line, even an empty one, followed by its runs: one cell of 1Eh and three of
    // 07h for the first row.
    EXPECT_EQ(dump_screen(s, false), "Да☺\n");
    EXPECT_EQ(dump_screen(s, true), "Да☺\n1E*1 07*3\n\n07*4\n\n07*4\n");
    // The cells still hold the old text, but in a graphics mode the dump must name the mode and
    // ignore them.
    s.text = false;
    s.mode = 0x0D;
    EXPECT_EQ(dump_screen(s, false), "[graphics mode 0Dh]\n");
}

} // namespace
} // namespace basic
