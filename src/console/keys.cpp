// Read key: keys from the BIOS, with the soft keys F1..F12 and the Alt+letter keywords of
// direct mode expanded into characters delivered one at a time; Ctrl-Break as code 3; and
// INKEY$, which takes a key only when one is waiting.
#include <algorithm>
#include <iterator>
#include <optional>

#include "console/screen_parts.h"
#include "exec/text_reader.h"
#include "expr/strings.h"
#include "platform/machine.h"
#include "platform/service.h"
#include "text/tokens.h"

namespace basic {
namespace {

constexpr uint8_t code_break = 3;
constexpr uint8_t scan_f1 = 0x3B, scan_f10 = 0x44, scan_f11 = 0x85, scan_f12 = 0x86;
constexpr uint8_t cursor_block_marker = 0xE0;
constexpr uint8_t max_soft_key_length = layout::soft_key_size - 1;

// F1..F10 as the machine starts.
constexpr std::string_view default_soft_keys[] = {
    "LIST ", "RUN\r", "LOAD\"", "SAVE\"", "CONT\r", ",\"LPT1:\"\r", "TRON\r", "TROFF\r",
    "KEY ", "SCREEN 0,0,0\r",
};

// Scan codes of Alt+A .. Alt+Z.
constexpr uint8_t alt_letter_scans[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

Addr soft_key_addr(uint8_t index) {
    return static_cast<Addr>(layout::soft_keys + index * layout::soft_key_size);
}

// The separate cursor block of an enhanced keyboard: its keys, plain and with Ctrl.
bool cursor_block_scan(uint8_t scan) {
    return (scan >= 0x47 && scan <= 0x53) || (scan >= 0x73 && scan <= 0x77) ||
           (scan >= 0x84 && scan <= 0x93);
}

// The soft key an extended scan code stands for, or -1.
int soft_key_of_scan(const Interp& in, uint8_t scan) {
    if (scan >= scan_f1 && scan <= scan_f10) return scan - scan_f1;
    if (in.screen.enhanced_keyboard && scan == scan_f11) return 10;
    if (in.screen.enhanced_keyboard && scan == scan_f12) return 11;
    return -1;
}

void start_soft_key(Interp& in, uint8_t index) {
    ScreenState& s = in.screen;
    s.expansion_state = expansion::running;
    s.expanding_keyword = false;
    s.expansion_pos = soft_key_addr(index);
}

// Alt+letter in direct mode: the letter now, the rest of its first keyword and a blank
// after it.
KeyCode start_keyword(Interp& in, uint8_t letter) {
    ScreenState& s = in.screen;
    auto list = core_keywords().of(letter);
    s.expanding_keyword = true;
    s.keyword_rest = list.empty() ? std::string_view{} : list[0].text.substr(1);
    s.expansion_state = s.keyword_rest.empty() ? expansion::trailing_blank : expansion::running;
    return {letter, 0};
}

// The next expanded character, or none when a soft key has reached its end.
std::optional<uint8_t> next_expanded(Interp& in) {
    ScreenState& s = in.screen;
    if (s.expansion_state == expansion::trailing_blank) {
        s.expansion_state = expansion::none;
        return ' ';
    }
    if (s.expanding_keyword) {
        uint8_t c = static_cast<uint8_t>(s.keyword_rest.front());
        s.keyword_rest.remove_prefix(1);
        if (s.keyword_rest.empty()) s.expansion_state = expansion::trailing_blank;
        return c;
    }
    uint8_t c = in.mem[s.expansion_pos];
    if (c == 0) {
        s.expansion_state = expansion::none;
        return std::nullopt;
    }
    ++s.expansion_pos;
    return c;
}

// What a key from the BIOS gives: itself, the start of an expansion (none yet), or an
// extended key.
std::optional<KeyCode> translate(Interp& in, KeyPair key) {
    if (in.screen.enhanced_keyboard && key.ch == cursor_block_marker && cursor_block_scan(key.scan))
        key.ch = 0;
    if (key.ch != 0) return KeyCode{key.ch, key.scan};
    int soft = soft_key_of_scan(in, key.scan);
    if (soft >= 0) {
        if (soft_key(in, static_cast<uint8_t>(soft)).empty()) return KeyCode{0, key.scan};
        start_soft_key(in, static_cast<uint8_t>(soft));
        return std::nullopt;
    }
    if (in.current_line != direct_mode_line) return KeyCode{0, key.scan};
    const uint8_t* letter = std::find(std::begin(alt_letter_scans), std::end(alt_letter_scans), key.scan);
    if (letter == std::end(alt_letter_scans)) return KeyCode{0, key.scan};
    return start_keyword(in, static_cast<uint8_t>('A' + (letter - alt_letter_scans)));
}

bool enhanced(const Interp& in) { return in.screen.enhanced_keyboard; }

// A soft key whose string has been delivered to its end is finished, so that it does not
// count as a waiting key.
void finish_spent_expansion(Interp& in) {
    ScreenState& s = in.screen;
    if (s.expansion_state == expansion::running && !s.expanding_keyword && in.mem[s.expansion_pos] == 0)
        s.expansion_state = expansion::none;
}

} // namespace

void load_default_soft_keys(Interp& in) {
    for (uint8_t i = 0; i < layout::soft_key_count; ++i)
        set_soft_key(in, i, i < std::size(default_soft_keys) ? default_soft_keys[i] : "");
}

std::string_view soft_key(const Interp& in, uint8_t index) {
    const char* text = reinterpret_cast<const char*>(&in.mem.base[soft_key_addr(index)]);
    size_t length = 0;
    while (length < max_soft_key_length && text[length] != 0) ++length;
    return {text, length};
}

void set_soft_key(Interp& in, uint8_t index, std::string_view text) {
    Addr slot = soft_key_addr(index);
    text = text.substr(0, max_soft_key_length);
    for (uint16_t i = 0; i < layout::soft_key_size; ++i)
        in.mem[static_cast<Addr>(slot + i)] = i < text.size() ? static_cast<uint8_t>(text[i]) : 0;
}

bool key_available(Interp& in) {
    if (in.break_flag.load(std::memory_order_relaxed)) return true;
    if (in.screen.expansion_state != expansion::none) return true;
    return bios_peek_key(in.machine, enhanced(in)).has_value();
}

KeyCode read_key(Interp& in) {
    for (;;) {
        if (in.break_flag.load(std::memory_order_relaxed)) {
            in.break_flag = 0;
            return {code_break, 0};
        }
        if (in.screen.expansion_state != expansion::none) {
            if (std::optional<uint8_t> c = next_expanded(in)) return {*c, 0};
            continue;
        }
        poll_attention(in.machine);
        if (!bios_peek_key(in.machine, enhanced(in))) {
            // The host sees the machine waiting for a key (a headless run ends when its
            // script is used up and this stays so).
            in.machine.keyboard.waiting.store(true, std::memory_order_relaxed);
            try {
                idle_wait(in.machine);
            } catch (...) {
                in.machine.keyboard.waiting.store(false, std::memory_order_relaxed);
                throw;
            }
            continue;
        }
        in.machine.keyboard.waiting.store(false, std::memory_order_relaxed);
        if (std::optional<KeyCode> k = translate(in, bios_read_key(in.machine, enhanced(in))))
            return *k;
    }
}

// A pending Ctrl-Break is left to the run loop, which stops the program at the next
// statement; taking it here as a key would lose it.
std::string inkey(Interp& in) {
    poll_attention(in.machine);
    finish_spent_expansion(in);
    if (in.break_flag.load(std::memory_order_relaxed) || !key_available(in)) return {};
    KeyCode k = read_key(in);
    if (k.code != 0) return std::string(1, static_cast<char>(k.code));
    return std::string{'\0', static_cast<char>(k.scan)};
}

void operand_inkey(Interp& in, TextPos& pos) {
    next_char(in, pos);
    make_temporary(in, inkey(in));
}

} // namespace basic
