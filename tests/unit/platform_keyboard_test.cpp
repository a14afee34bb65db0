// Key events through the keyboard interrupt into the BIOS key buffer, the shift flags, the
// interpreter's filter slot and the BIOS read/peek services.
#include <gtest/gtest.h>

#include <vector>

#include "platform/bios_data.h"
#include "platform/machine.h"
#include "platform/service.h"

namespace basic {
namespace {

// Sends key events into a Machine and checks what the BIOS key services hand back. Keys arrive by
// two routes: post_key and post_ctrl_break queue an event that is delivered when poll_attention or
// service runs, while keyboard_interrupt delivers one on the spot. Each test builds its own
// Machine on the virtual clock, so buffer, flags and hooks start fresh.
MachineOptions virtual_machine() {
    MachineOptions o;
    o.virtual_clock = true;
    return o;
}

// The values are make code, E0-prefix flag, shifts held, BIOS scan code and character. The two
// codes differ where a shift or the BIOS table changes the key: Shift+F1 has make code 3Bh but is
// buffered as 54h.
const KeyEvent key_a{0x1E, false, 0, 0x1E, 'a'};
const KeyEvent key_shift_f1{0x3B, false, bda::left_shift, 0x54, 0};
const KeyEvent key_f11{0x57, false, 0, 0x85, 0};
const KeyEvent key_grey_up{0x48, true, 0, 0x48, 0xE0};
const KeyEvent key_insert{0x52, false, 0, 0x52, 0};

TEST(Keyboard, KeysReachTheBufferInOrder) {
    Machine m(virtual_machine());
    ASSERT_TRUE(post_key(m, key_a));
    ASSERT_TRUE(post_key(m, key_shift_f1));
    EXPECT_EQ(bios_keys_buffered(m), 0);  // nothing until the interpreter services
    poll_attention(m);
    EXPECT_EQ(bios_keys_buffered(m), 2);
    EXPECT_EQ(bios_read_key(m, false), (KeyPair{'a', 0x1E}));
    EXPECT_EQ(bios_read_key(m, false), (KeyPair{0, 0x54}));
    EXPECT_FALSE(bios_peek_key(m, false).has_value());
}

TEST(Keyboard, FilterSeesScanCodesWithTheShiftFlagsAndMayConsume) {
    Machine m(virtual_machine());
    struct Seen {
        uint8_t scan, flags;
    };
    std::vector<Seen> seen;
    // The filter runs for each scan-code byte, not for each key. F1 gives 3Bh and BBh, and the
    // grey arrow gives four bytes because make and release each have a prefix, so two keys make
    // six calls.
    install_keyboard_filter(m, [&](Machine& mm, uint8_t scan) {
        seen.push_back({port_read(mm, 0x60), bios_shift_flags(mm)});
        return scan == 0x3B;  // traps F1, lets everything else through
    });
    keyboard_interrupt(m, key_shift_f1);
    keyboard_interrupt(m, key_grey_up);
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[0].scan, 0x3B);
    EXPECT_EQ(seen[0].flags & bda::held_keys, bda::left_shift);
    EXPECT_EQ(seen[1].scan, 0xBB);  // the release
    EXPECT_EQ(seen[2].scan, 0xE0);  // the grey key's prefix, then make and release
    EXPECT_EQ(seen[3].scan, 0x48);
    EXPECT_EQ(seen[5].scan, 0xC8);
    // The shift that came with F1 is held for that event only, even though the filter consumed the
    // key.
    EXPECT_EQ(bios_shift_flags(m) & bda::held_keys, 0);
    EXPECT_EQ(bios_keys_buffered(m), 1);  // only the arrow reached the BIOS
}

TEST(Keyboard, PlainServicesChangeOrDropEnhancedKeys) {
    Machine m(virtual_machine());
    keyboard_interrupt(m, key_f11);
    keyboard_interrupt(m, key_grey_up);
    EXPECT_EQ(bios_peek_key(m, true), (KeyPair{0, 0x85}));
    EXPECT_EQ(bios_peek_key(m, false), (KeyPair{0, 0x48}));  // F11 dropped, E0 made 0
    EXPECT_EQ(bios_read_key(m, false), (KeyPair{0, 0x48}));
    keyboard_interrupt(m, key_grey_up);
    // This read also shows that F11 has left the buffer: had the plain services merely skipped it,
    // the enhanced read would return it first.
    EXPECT_EQ(bios_read_key(m, true), (KeyPair{0xE0, 0x48}));
}

TEST(Keyboard, FullBufferKeepsKeysQueued) {
    Machine m(virtual_machine());
    for (int i = 0; i < 20; ++i)
        post_key(m, {0x02, false, 0, 0x02, static_cast<uint8_t>('a' + i)});
    poll_attention(m);
    EXPECT_EQ(bios_keys_buffered(m), 15);  // the BIOS buffer holds 15 keys
    std::string typed;
    // Each read frees a slot, and the five keys still queued must move in without another
    // poll_attention call, in the order they were posted.
    for (int i = 0; i < 20; ++i) typed += static_cast<char>(bios_read_key(m, false).ch);
    EXPECT_EQ(typed, "abcdefghijklmnopqrst");
}

TEST(Keyboard, MaskedKeyboardLineHoldsKeys) {
    Machine m(virtual_machine());
    // Bit 1 of the mask register is the keyboard's line, IRQ 1, and a set bit blocks it. Reading
    // the register first keeps the other lines as they were.
    port_write(m, 0x21, port_read(m, 0x21) | 2);
    post_key(m, key_a);
    service(m);
    EXPECT_EQ(bios_keys_buffered(m), 0);
    port_write(m, 0x21, port_read(m, 0x21) & ~2);
    service(m);
    EXPECT_EQ(bios_keys_buffered(m), 1);
}

TEST(Keyboard, CtrlBreakEmptiesTheBufferAndCallsTheHandler) {
    Machine m(virtual_machine());
    int breaks = 0;
    m.keyboard.ctrl_break = [&](Machine&) { ++breaks; };
    // Gives the break something to clear. The one entry counted below is the zero pair that the
    // break leaves, not this key.
    keyboard_interrupt(m, key_a);
    post_ctrl_break(m);
    poll_attention(m);
    EXPECT_EQ(breaks, 1);
    EXPECT_EQ(mem_read(m, bda::break_flag) & 0x80, 0x80);
    EXPECT_EQ(bios_keys_buffered(m), 1);
    EXPECT_EQ(bios_read_key(m, false), (KeyPair{0, 0}));
}

TEST(Keyboard, InsertTogglesItsFlag) {
    Machine m(virtual_machine());
    keyboard_interrupt(m, key_insert);
    EXPECT_EQ(bios_shift_flags(m) & bda::insert, bda::insert);
    keyboard_interrupt(m, key_insert);
    EXPECT_EQ(bios_shift_flags(m) & bda::insert, 0);
    EXPECT_EQ(bios_keys_buffered(m), 2);
}

TEST(Keyboard, ReadKeyWaitsOnTheClockAndHaltsWhenTheHostQuits) {
    Machine m(virtual_machine());
    // Must come before the read: the buffer is empty, so without the quit request no key would
    // ever end the wait.
    post_attention(m, attention::quit);
    EXPECT_THROW(bios_read_key(m, true), MachineHalt);
    // The waiting flag has to be cleared on the way out by exception too, not only when a key
    // arrives.
    EXPECT_FALSE(m.keyboard.waiting.load());
}

} // namespace
} // namespace basic
