// The window's keys as PC keys: keys that type wait for the text input, the others and the
// Ctrl and Alt combinations become BIOS codes by their place, Ctrl-C is the break key.
#include <gtest/gtest.h>

#include "hosts/window_keys.h"
#include "platform/bios_data.h"

namespace basic {
namespace {

// Feeds USB key numbers with sets of modifiers to window_key_down, and typed text to
// window_text_keys, and checks the action or the key events that come back. A press answers with a
// kind, and its event is read here when the kind is key; text gives one event for each character
// kept. The last test checks plain number conversions for the mouse and the joystick. No machine
// is made and no state is shared, so the tests can run in any order. Letters are found by their
// distance from usb::a, so c must be 'a' to 'z'.
constexpr int usb_letter(char c) {
    return usb::a + (c - 'a');
}

// The flags are positional: Ctrl is the second and Alt the third. A new order of the fields in
// WindowModifiers would still compile and change what these tests press.
WindowModifiers ctrl() {
    return {false, true, false, false};
}
WindowModifiers alt() {
    return {false, false, true, false};
}

TEST(WindowKeys, BreakKeys) {
    EXPECT_EQ(window_key_down(usb_letter('c'), ctrl()).kind, WindowKeyAction::ctrl_break);
    EXPECT_EQ(window_key_down(usb::pause, ctrl()).kind, WindowKeyAction::ctrl_break);
    EXPECT_EQ(window_key_down(usb::scroll_lock, ctrl()).kind, WindowKeyAction::ctrl_break);
    EXPECT_NE(window_key_down(usb_letter('c'), {}).kind, WindowKeyAction::ctrl_break);
    EXPECT_NE(window_key_down(usb::pause, {}).kind, WindowKeyAction::ctrl_break);
}

TEST(WindowKeys, TypingKeysWaitForTheirText) {
    EXPECT_EQ(window_key_down(usb_letter('q'), {}).kind, WindowKeyAction::wait_for_text);
    EXPECT_EQ(window_key_down(usb_letter('q'), {true, false, false, false}).kind,
              WindowKeyAction::wait_for_text);
    EXPECT_EQ(window_key_down(usb::digit_0, {}).kind, WindowKeyAction::wait_for_text);
    EXPECT_EQ(window_key_down(usb::space, {}).kind, WindowKeyAction::wait_for_text);
    EXPECT_EQ(window_key_down(usb::keypad_plus, {}).kind, WindowKeyAction::wait_for_text);
    // Keypad digits count up from keypad_1, so + 7 is keypad 8. The fourth flag, Num Lock, makes
    // it type; without it the same key gives scan 48h, as Up does.
    EXPECT_EQ(window_key_down(usb::keypad_1 + 7, {false, false, false, true}).kind,
              WindowKeyAction::wait_for_text);
    EXPECT_EQ(window_key_down(225, {}).kind, WindowKeyAction::none) << "left Shift alone";
}

struct Expected {
    const char* what;
    int usb;
    WindowModifiers mods;
    uint8_t scan, ch;
};

TEST(WindowKeys, OtherKeysAndCombinationsGiveBiosCodes) {
    // The scan is not always the one of the bare key: F1 gives 3Bh but Alt-F1 68h. Ctrl with a
    // letter gives the letter's number in the alphabet, so Ctrl-Z is 26, 1Ah.
    const Expected cases[] = {
        {"F1", usb::f1, {}, 0x3B, 0},
        {"F12", usb::f12, {}, 0x86, 0},
        {"Alt-F1", usb::f1, alt(), 0x68, 0},
        {"Enter", usb::enter, {}, 0x1C, 0x0D},
        {"keypad Enter", usb::keypad_enter, {}, 0x1C, 0x0D},
        {"Esc", usb::escape, {}, 0x01, 0x1B},
        {"Backspace", usb::backspace, {}, 0x0E, 0x08},
        {"Up", usb::up, {}, 0x48, 0},
        {"Ctrl-Home", usb::home, ctrl(), 0x77, 0},
        {"Del", usb::del, {}, 0x53, 0},
        {"keypad 8 without Num Lock", usb::keypad_1 + 7, {}, 0x48, 0},
        {"keypad 0 without Num Lock", usb::keypad_0, {}, 0x52, 0},
        {"Ctrl-A", usb_letter('a'), ctrl(), 0x1E, 0x01},
        {"Ctrl-Z", usb_letter('z'), ctrl(), 0x2C, 0x1A},
        {"Alt-X", usb_letter('x'), alt(), 0x2D, 0},
        {"Alt-1", usb::digit_1, alt(), 0x78, 0},
    };
    for (const Expected& e : cases) {
        WindowKeyAction a = window_key_down(e.usb, e.mods);
        // A wrong kind ends the test at that row, before its event is read.
        ASSERT_EQ(a.kind, WindowKeyAction::key) << e.what;
        EXPECT_EQ(a.event.scan, e.scan) << e.what;
        EXPECT_EQ(a.event.ch, e.ch) << e.what;
    }
    EXPECT_EQ(window_key_down(usb_letter('a'), ctrl()).event.shifts & bda::ctrl, bda::ctrl);
    EXPECT_EQ(window_key_down(usb_letter('x'), alt()).event.shifts & bda::alt, bda::alt);
}

TEST(WindowKeys, TextInputTypesCyrillicOnItsKeys) {
    std::vector<KeyEvent> keys = window_text_keys("Жж1ё№");
    ASSERT_EQ(keys.size(), 5u);
    // Ж and ж sit on the semicolon key (scan 27h), Ё on the grave-accent key (29h).
    EXPECT_EQ(keys[0].ch, 0xB6);
    EXPECT_EQ(keys[0].scan, 0x27);
    EXPECT_EQ(keys[0].shifts & bda::left_shift, bda::left_shift);
    EXPECT_EQ(keys[1].ch, 0xD6);
    EXPECT_EQ(keys[1].scan, 0x27);
    EXPECT_EQ(keys[1].shifts, 0);
    EXPECT_EQ(keys[2].ch, '1');
    EXPECT_EQ(keys[2].scan, 0x02);
    EXPECT_EQ(keys[3].ch, 0xF1);
    EXPECT_EQ(keys[3].scan, 0x29);
    EXPECT_EQ(keys[4].ch, 0xFC);
}

TEST(WindowKeys, TextOutsideTheCharacterSetIsDropped) {
    // Nothing is put in place of a dropped character, unlike from_utf8, which writes a ? for the
    // euro sign.
    std::vector<KeyEvent> keys = window_text_keys("a€\tb");
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].ch, 'a');
    EXPECT_EQ(keys[1].ch, 'b');
}

// The mouse over an 80 x 25 text frame of 640 x 350 pixels and a 320 x 200 graphics frame of
// 40 x 25 cells; a joystick's axes from SDL's range to the game port's, its buttons' bits.
TEST(WindowPointer, PenCellsStickPositionsAndButtonBits) {
    // A cell is 640/80 = 8 by 350/25 = 14 pixels, so the last pixel falls in column 639/8 = 79 and
    // row 349/14 = 24, both counted from 0.
    PenTouch t = pen_touch(639, 349, 640, 350, 80, 25);
    EXPECT_EQ(t.x, 639);
    EXPECT_EQ(t.y, 349);
    EXPECT_EQ(t.row, 24);
    EXPECT_EQ(t.col, 79);
    t = pen_touch(100, 15, 320, 200, 40, 25);
    EXPECT_EQ(t.row, 1);
    EXPECT_EQ(t.col, 12);
    EXPECT_EQ(stick_position(-32768), 0);
    EXPECT_EQ(stick_position(0), 100);
    // The range has one step fewer above zero than below, yet both ends must be reached: scaling
    // by 200/65536 and cutting the fraction would stop at 199.
    EXPECT_EQ(stick_position(32767), 200);
    // The bit is 10h shifted left by twice the stick plus the button, so stick 1, button 0 gives
    // 40h.
    EXPECT_EQ(stick_button_bit(0, 0), 0x10);
    EXPECT_EQ(stick_button_bit(0, 1), 0x20);
    EXPECT_EQ(stick_button_bit(1, 0), 0x40);
    EXPECT_EQ(stick_button_bit(1, 1), 0x80);
}

}  // namespace
}  // namespace basic
