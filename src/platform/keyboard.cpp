// Keys from the host through the keyboard interrupt into the BIOS key buffer, and the BIOS
// keyboard services that read them back.
#include "platform/keyboard.h"

#include "platform/bios_data.h"
#include "platform/machine.h"
#include "platform/service.h"

namespace basic {

namespace {

constexpr uint8_t release_bit = 0x80;
constexpr uint8_t extended_prefix = 0xE0;
constexpr uint8_t scan_scroll_lock = 0x46;  // also Break with Ctrl
constexpr uint8_t scan_insert = 0x52;
constexpr uint8_t last_plain_scan = 0x84;   // higher scan codes exist only for the extended services

uint16_t next_slot(Machine& m, uint16_t slot) {
    slot = static_cast<uint16_t>(slot + 2);
    return slot >= mem_read_word(m, bda::key_buffer_end) ? mem_read_word(m, bda::key_buffer_start)
                                                         : slot;
}

bool buffer_full(Machine& m) {
    return next_slot(m, mem_read_word(m, bda::key_tail)) == mem_read_word(m, bda::key_head);
}

void flush_buffer(Machine& m) { mem_write_word(m, bda::key_head, mem_read_word(m, bda::key_tail)); }

KeyPair key_at(Machine& m, uint16_t slot) {
    uint16_t word = mem_read_word(m, 0x400u + slot);
    return {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8)};
}

// What the plain services make of a buffered key: the separate cursor block's 0xE0 becomes
// 0, and keys only the extended services know are dropped.
std::optional<KeyPair> plain_form(KeyPair key) {
    if (key.scan > last_plain_scan) return std::nullopt;
    if (key.ch == extended_prefix && key.scan != 0) key.ch = 0;
    return key;
}

void ctrl_break(Machine& m) {
    flush_buffer(m);
    bios_store_key(m, {0, 0});
    mem_write(m, bda::break_flag, 0x80);
    if (m.keyboard.ctrl_break) m.keyboard.ctrl_break(m);
}

// The BIOS's keyboard interrupt for the make code of the key being delivered.
void bios_key(Machine& m, const KeyEvent& key) {
    if (key.make == scan_scroll_lock && (key.shifts & bda::ctrl)) {
        ctrl_break(m);
        return;
    }
    if (key.make == scan_insert && !(key.shifts & (bda::ctrl | bda::alt)))
        mem_write(m, bda::shift_flags, mem_read(m, bda::shift_flags) ^ bda::insert);
    bios_store_key(m, {key.ch, key.scan});
}

// One scan code through the interrupt: the filter first, then (for make codes) the BIOS.
void deliver_scan(Machine& m, uint8_t scan) {
    m.keyboard.port60 = scan;
    bool consumed = m.keyboard.filter && m.keyboard.filter(m, scan);
    if (!consumed && scan != extended_prefix && !(scan & release_bit)) bios_key(m, m.keyboard.current);
}

void set_held_keys(Machine& m, uint8_t shifts) {
    uint8_t flags = mem_read(m, bda::shift_flags);
    mem_write(m, bda::shift_flags,
              static_cast<uint8_t>((flags & ~bda::held_keys) | (shifts & bda::held_keys)));
}

} // namespace

bool post_key(Machine& m, const KeyEvent& key) {
    if (!m.keyboard.queue.push(key)) return false;
    post_attention(m, attention::key);
    return true;
}

void post_ctrl_break(Machine& m) { post_attention(m, attention::ctrl_break); }

void keyboard_interrupt(Machine& m, const KeyEvent& key) {
    m.keyboard.current = key;
    set_held_keys(m, key.shifts);
    if (key.extended) deliver_scan(m, extended_prefix);
    deliver_scan(m, key.make);
    if (key.extended) deliver_scan(m, extended_prefix);
    deliver_scan(m, static_cast<uint8_t>(key.make | release_bit));
    set_held_keys(m, 0);
}

void run_keyboard(Machine& m) {
    if (m.pic_mask & 2) return;  // the keyboard line is masked: keys wait
    while (!buffer_full(m)) {
        std::optional<KeyEvent> key = m.keyboard.queue.pop();
        if (!key) return;
        keyboard_interrupt(m, *key);
    }
}

KeyboardFilter install_keyboard_filter(Machine& m, KeyboardFilter filter) {
    KeyboardFilter previous = std::move(m.keyboard.filter);
    m.keyboard.filter = std::move(filter);
    return previous;
}

std::optional<KeyPair> bios_peek_key(Machine& m, bool enhanced) {
    for (;;) {
        uint16_t head = mem_read_word(m, bda::key_head);
        if (head == mem_read_word(m, bda::key_tail)) return std::nullopt;
        KeyPair key = key_at(m, head);
        if (enhanced) return key;
        if (std::optional<KeyPair> plain = plain_form(key)) return plain;
        mem_write_word(m, bda::key_head, next_slot(m, head));
    }
}

KeyPair bios_read_key(Machine& m, bool enhanced) {
    for (;;) {
        if (std::optional<KeyPair> key = bios_peek_key(m, enhanced)) {
            m.keyboard.waiting.store(false, std::memory_order_relaxed);
            uint16_t head = mem_read_word(m, bda::key_head);
            mem_write_word(m, bda::key_head, next_slot(m, head));
            return *key;
        }
        // Tells the host that the machine sits waiting for a key (a headless run ends when
        // its keys are used up and this stays so).
        m.keyboard.waiting.store(true, std::memory_order_relaxed);
        try {
            idle_wait(m);
        } catch (...) {
            m.keyboard.waiting.store(false, std::memory_order_relaxed);
            throw;
        }
    }
}

uint8_t bios_shift_flags(Machine& m) { return mem_read(m, bda::shift_flags); }

bool bios_store_key(Machine& m, KeyPair key) {
    if (buffer_full(m)) return false;
    uint16_t tail = mem_read_word(m, bda::key_tail);
    mem_write_word(m, 0x400u + tail, static_cast<uint16_t>(key.scan << 8 | key.ch));
    mem_write_word(m, bda::key_tail, next_slot(m, tail));
    return true;
}

int bios_keys_buffered(Machine& m) {
    int n = 0;
    for (uint16_t s = mem_read_word(m, bda::key_head); s != mem_read_word(m, bda::key_tail);
         s = next_slot(m, s))
        ++n;
    return n;
}

} // namespace basic
