// The keyboard: key events from the host, the keyboard interrupt (scan code at port 0x60, a
// filter the interpreter installs, then the BIOS handler), the BIOS key buffer and shift flags
// in the BIOS data area, and the BIOS keyboard services.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/spsc_queue.h"
#include "platform/timer.h"

namespace basic {

struct Machine;

// One key press as the keyboard and the BIOS see it.  The host decides the whole of it, since
// it knows the layout and the modifiers of the key it read.
struct KeyEvent {
    uint8_t make = 0;       // hardware scan code of the key (port 0x60), release bit clear
    bool extended = false;  // the key sends the 0xE0 prefix (separate cursor block, Ctrl-Break)
    uint8_t shifts = 0;     // Shift, Ctrl and Alt bits of the keyboard flags held with it
    uint8_t scan = 0;       // scan code the BIOS stores in its buffer
    uint8_t ch = 0;         // character the BIOS stores (0 for extended keys)
};

struct KeyPair {
    uint8_t ch = 0;
    uint8_t scan = 0;
    bool operator==(const KeyPair&) const = default;
};

// Looks at each scan code before the BIOS does; returns true when it consumed the key.
using KeyboardFilter = std::function<bool(Machine&, uint8_t scan_code)>;

struct KeyboardState {
    SpscQueue<KeyEvent, 256> queue;     // written by the host's key reader
    uint8_t port60 = 0;                 // the last scan code sent
    KeyEvent current;                   // the key whose scan codes are being delivered
    KeyboardFilter filter;
    InterruptHandler ctrl_break;        // vector 1Bh, called by the BIOS on Ctrl-Break
    std::atomic<bool> waiting{false};   // the BIOS read-key service waits for a key
};

// Host side (any thread).  post_key returns false when the queue is full.
bool post_key(Machine& machine, const KeyEvent& key);
void post_ctrl_break(Machine& machine);

// Interpreter side: moves queued key events through the keyboard interrupt while the BIOS
// buffer has room, so no typed-ahead key is lost.
void run_keyboard(Machine& machine);
// One key through the keyboard interrupt: the prefix, the make code and the release code.
void keyboard_interrupt(Machine& machine, const KeyEvent& key);
// The filter slot; returns the filter it replaced.
KeyboardFilter install_keyboard_filter(Machine& machine, KeyboardFilter filter);

// INT 16h.  `enhanced` selects the extended functions (10h, 11h), which also return the keys
// of the enhanced keyboard that the plain ones drop or change.
KeyPair bios_read_key(Machine& machine, bool enhanced);                  // 00h / 10h: waits
std::optional<KeyPair> bios_peek_key(Machine& machine, bool enhanced);   // 01h / 11h
uint8_t bios_shift_flags(Machine& machine);                              // 02h
bool bios_store_key(Machine& machine, KeyPair key);                      // 05h: false if full
int bios_keys_buffered(Machine& machine);

} // namespace basic
