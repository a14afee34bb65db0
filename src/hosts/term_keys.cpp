// Terminal input to PC keys.  An escape sequence is read whole before it is decoded; one
// that is not known is skipped, so stray reports never become typed text.
#include "hosts/term_keys.h"

#include <optional>

#include "hosts/pc_keys.h"

namespace basic {

namespace {

constexpr char esc = 0x1B;

// A decoded piece: how many bytes it took (0: incomplete) and the key, if it is one.
struct Piece {
    size_t length = 0;
    std::optional<TermKey> key;
};

TermKey special(PcKey k, Modifiers mods) { return {pc_special_key(k, mods), false}; }

// xterm's modifier parameter: 1 + (1 shift, 2 alt, 4 ctrl).
Modifiers modifiers_of(int param) {
    int bits = param > 1 ? param - 1 : 0;
    return {(bits & 1) != 0, (bits & 4) != 0, (bits & 2) != 0};
}

std::optional<PcKey> final_key(char final) {
    constexpr std::string_view finals = "ABCDHFPQRS";
    constexpr PcKey keys[] = {PcKey::up, PcKey::down, PcKey::right, PcKey::left, PcKey::home,
                              PcKey::end, PcKey::f1, PcKey::f2, PcKey::f3, PcKey::f4};
    size_t i = finals.find(final);
    if (i == std::string_view::npos) return std::nullopt;
    return keys[i];
}

// The number of ESC [ n ~.
std::optional<PcKey> tilde_key(int n) {
    struct Row {
        int n;
        PcKey key;
    };
    constexpr Row rows[] = {
        {1, PcKey::home}, {2, PcKey::insert}, {3, PcKey::del}, {4, PcKey::end},
        {5, PcKey::page_up}, {6, PcKey::page_down}, {7, PcKey::home}, {8, PcKey::end},
        {11, PcKey::f1}, {12, PcKey::f2}, {13, PcKey::f3}, {14, PcKey::f4}, {15, PcKey::f5},
        {17, PcKey::f6}, {18, PcKey::f7}, {19, PcKey::f8}, {20, PcKey::f9}, {21, PcKey::f10},
        {23, PcKey::f11}, {24, PcKey::f12},
    };
    for (const Row& r : rows)
        if (r.n == n) return r.key;
    return std::nullopt;
}

std::optional<TermKey> csi_key(const std::vector<int>& params, char final) {
    Modifiers mods = modifiers_of(params.size() > 1 ? params[1] : 1);
    if (final == '~') {
        std::optional<PcKey> k = tilde_key(params.empty() ? 0 : params[0]);
        if (k) return special(*k, mods);
        return std::nullopt;
    }
    if (final == 'Z') return special(PcKey::tab, {true, false, false});
    if (std::optional<PcKey> k = final_key(final)) return special(*k, mods);
    return std::nullopt;
}

// ESC [ < button ; column ; row M (pressed or moved) or m (released), column and row from 1.
// Button 0 is the left one; 32 added means a move with it held; wheel and other buttons
// report only where the mouse is.
std::optional<TermKey> mouse_report(const std::vector<int>& params, char final) {
    if (params.size() != 3 || (final != 'M' && final != 'm')) return std::nullopt;
    TermKey k;
    k.is_mouse = true;
    k.mouse.col = params[1] - 1;
    k.mouse.row = params[2] - 1;
    int button = params[0] & ~(4 | 8 | 16 | 32);  // without the modifier and motion bits
    k.mouse.left_down = final == 'M' && button == 0;
    return k;
}

// ESC [ ... or ESC O ...: parameters, then a final byte 0x40-0x7E.
Piece decode_sequence(std::string_view s) {
    bool ss3 = s[1] == 'O';
    bool mouse = s.size() > 2 && s[1] == '[' && s[2] == '<';
    if (s.size() > 2 && s[1] == '[' && s[2] == '[') {  // the Linux console's F1-F5
        if (s.size() < 4) return {};
        if (s[3] >= 'A' && s[3] <= 'E') return {4, special(static_cast<PcKey>(static_cast<int>(PcKey::f1) + s[3] - 'A'), {})};
        return {4, std::nullopt};
    }
    std::vector<int> params;
    int value = -1;
    for (size_t i = 2; i < s.size(); ++i) {
        char c = s[i];
        if (c >= '0' && c <= '9') {
            value = (value < 0 ? 0 : value * 10) + (c - '0');
        } else if (c == ';') {
            params.push_back(value < 0 ? 1 : value);
            value = -1;
        } else if (c >= 0x40 && c <= 0x7E) {
            if (value >= 0) params.push_back(value);
            if (ss3 && params.size() == 1) params.insert(params.begin(), 1);  // ESC O 5 P
            return {i + 1, mouse ? mouse_report(params, c) : csi_key(params, c)};
        } else if (c < 0x20 || c > 0x3F) {
            return {i, std::nullopt};  // not a sequence after all: drop what came so far
        }
    }
    return {};
}

// One UTF-8 character (bytes 0x20 and up) as a typed key.
Piece decode_char(std::string_view s, Modifiers mods) {
    unsigned char lead = static_cast<unsigned char>(s[0]);
    size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (len == 0) return {1, std::nullopt};
    if (s.size() < len) return {};
    char32_t c = len == 1 ? lead : lead & (0x3F >> (len - 1));
    for (size_t i = 1; i < len; ++i) c = (c << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    if (lead == 0x7F) return {1, special(PcKey::backspace, mods)};
    std::optional<KeyEvent> k = pc_char_key(c, mods);
    if (!k) return {len, std::nullopt};
    return {len, TermKey{*k, false}};
}

// Control bytes: the keys that send them.
Piece decode_control(char c, Modifiers mods) {
    switch (c) {
    case 0x03: return {1, TermKey{{}, true}};
    case 0x08: return {1, special(PcKey::backspace, mods)};
    case 0x09: return {1, special(PcKey::tab, mods)};
    case 0x0D: return {1, special(PcKey::enter, mods)};
    case 0x0A: return {1, special(PcKey::enter, {mods.shift, true, mods.alt})};
    default: break;
    }
    // 0x00 and 0x1C-0x1F come from Ctrl with 2, backslash, ], 6 and minus.
    constexpr char32_t signs[] = {U'\\', U']', U'6', U'-'};
    char32_t key = c == 0 ? U'2' : c <= 26 ? static_cast<char32_t>(U'a' + c - 1) : signs[c - 0x1C];
    mods.ctrl = true;
    std::optional<KeyEvent> k = pc_char_key(key, mods);
    if (!k) return {1, std::nullopt};
    return {1, TermKey{*k, false}};
}

Piece decode_one(std::string_view s) {
    if (s[0] != esc) {
        if (static_cast<unsigned char>(s[0]) < 0x20) return decode_control(s[0], {});
        return decode_char(s, {});
    }
    if (s.size() < 2) return {};
    if (s[1] == '[' || s[1] == 'O') return decode_sequence(s);
    if (s[1] == esc) return {1, special(PcKey::esc, {})};
    // ESC and a key: the key with Alt.
    Modifiers alt{false, false, true};
    Piece p = static_cast<unsigned char>(s[1]) < 0x20 ? decode_control(s[1], alt) : decode_char(s.substr(1), alt);
    if (p.length == 0) return {};
    p.length += 1;
    return p;
}

} // namespace

void TermKeyDecoder::feed(std::string_view bytes, std::vector<TermKey>& out) {
    buffer_.append(bytes);
    size_t at = 0;
    while (at < buffer_.size()) {
        Piece p = decode_one(std::string_view(buffer_).substr(at));
        if (p.length == 0) break;
        if (p.key) out.push_back(*p.key);
        at += p.length;
    }
    buffer_.erase(0, at);
}

void TermKeyDecoder::flush(std::vector<TermKey>& out) {
    if (buffer_.empty()) return;
    if (buffer_[0] == esc) {
        out.push_back(special(PcKey::esc, {}));
        buffer_.erase(0, 1);
    }
    std::string rest;
    rest.swap(buffer_);
    feed(rest, out);
    buffer_.clear();  // an incomplete sequence that never ended is dropped
}

} // namespace basic
