// Scan codes and BIOS codes of the PC keyboard.
#include "hosts/pc_keys.h"

#include <cstring>

#include "platform/bios_data.h"
#include "text/charset.h"

namespace basic {

namespace {

struct Code {
    uint8_t scan, ch;
};

struct SpecialRow {
    const char* name;
    uint8_t make;
    Code plain, shift, ctrl, alt;
};

// The cursor keys come as the numeric keypad's keys (no 0xE0 prefix, character 0), so that
// the arrows count as the trap keys of the cursor pad.
constexpr SpecialRow special_keys[] = {
    {"ESC", 0x01, {0x01, 0x1B}, {0x01, 0x1B}, {0x01, 0x1B}, {0x01, 0}},
    {"BS", 0x0E, {0x0E, 0x08}, {0x0E, 0x08}, {0x0E, 0x7F}, {0x0E, 0}},
    {"TAB", 0x0F, {0x0F, 0x09}, {0x0F, 0}, {0x94, 0}, {0xA5, 0}},
    {"ENTER", 0x1C, {0x1C, 0x0D}, {0x1C, 0x0D}, {0x1C, 0x0A}, {0x1C, 0}},
    {"F1", 0x3B, {0x3B, 0}, {0x54, 0}, {0x5E, 0}, {0x68, 0}},
    {"F2", 0x3C, {0x3C, 0}, {0x55, 0}, {0x5F, 0}, {0x69, 0}},
    {"F3", 0x3D, {0x3D, 0}, {0x56, 0}, {0x60, 0}, {0x6A, 0}},
    {"F4", 0x3E, {0x3E, 0}, {0x57, 0}, {0x61, 0}, {0x6B, 0}},
    {"F5", 0x3F, {0x3F, 0}, {0x58, 0}, {0x62, 0}, {0x6C, 0}},
    {"F6", 0x40, {0x40, 0}, {0x59, 0}, {0x63, 0}, {0x6D, 0}},
    {"F7", 0x41, {0x41, 0}, {0x5A, 0}, {0x64, 0}, {0x6E, 0}},
    {"F8", 0x42, {0x42, 0}, {0x5B, 0}, {0x65, 0}, {0x6F, 0}},
    {"F9", 0x43, {0x43, 0}, {0x5C, 0}, {0x66, 0}, {0x70, 0}},
    {"F10", 0x44, {0x44, 0}, {0x5D, 0}, {0x67, 0}, {0x71, 0}},
    {"F11", 0x57, {0x85, 0}, {0x87, 0}, {0x89, 0}, {0x8B, 0}},
    {"F12", 0x58, {0x86, 0}, {0x88, 0}, {0x8A, 0}, {0x8C, 0}},
    {"HOME", 0x47, {0x47, 0}, {0x47, 0}, {0x77, 0}, {0x97, 0}},
    {"UP", 0x48, {0x48, 0}, {0x48, 0}, {0x8D, 0}, {0x98, 0}},
    {"PGUP", 0x49, {0x49, 0}, {0x49, 0}, {0x84, 0}, {0x99, 0}},
    {"LEFT", 0x4B, {0x4B, 0}, {0x4B, 0}, {0x73, 0}, {0x9B, 0}},
    {"RIGHT", 0x4D, {0x4D, 0}, {0x4D, 0}, {0x74, 0}, {0x9D, 0}},
    {"END", 0x4F, {0x4F, 0}, {0x4F, 0}, {0x75, 0}, {0x9F, 0}},
    {"DOWN", 0x50, {0x50, 0}, {0x50, 0}, {0x91, 0}, {0xA0, 0}},
    {"PGDN", 0x51, {0x51, 0}, {0x51, 0}, {0x76, 0}, {0xA1, 0}},
    {"INS", 0x52, {0x52, 0}, {0x52, 0}, {0x92, 0}, {0xA2, 0}},
    {"DEL", 0x53, {0x53, 0}, {0x53, 0}, {0x93, 0}, {0xA3, 0}},
};
static_assert(std::size(special_keys) == static_cast<size_t>(PcKey::del) + 1);

// Rows of the main block: the characters without and with Shift, from the row's first scan
// code on.  The Cyrillic rows lie on the same keys.
struct KeyRow {
    std::u32string_view plain, shifted;
    uint8_t first_scan;
};
constexpr KeyRow key_rows[] = {
    {U"1234567890-=", U"!@#$%^&*()_+", 0x02},
    {U"qwertyuiop[]", U"QWERTYUIOP{}", 0x10},
    {U"asdfghjkl;'`", U"ASDFGHJKL:\"~", 0x1E},
    {U"\\zxcvbnm,./", U"|ZXCVBNM<>?", 0x2B},
    {U" ", U" ", 0x39},
    {U"йцукенгшщзхъ", U"ЙЦУКЕНГШЩЗХЪ", 0x10},
    {U"фывапролджэё", U"ФЫВАПРОЛДЖЭЁ", 0x1E},
    {U"\\ячсмитьбю", U"|ЯЧСМИТЬБЮ", 0x2B},
};

struct KeyPlace {
    uint8_t scan = 0;
    bool shifted = false;
};

std::optional<KeyPlace> place_of(char32_t ch) {
    for (const KeyRow& row : key_rows) {
        size_t i = row.plain.find(ch);
        if (i != std::u32string_view::npos) return KeyPlace{static_cast<uint8_t>(row.first_scan + i), false};
        i = row.shifted.find(ch);
        if (i != std::u32string_view::npos) return KeyPlace{static_cast<uint8_t>(row.first_scan + i), true};
    }
    return std::nullopt;
}

uint8_t shift_bits(Modifiers mods) {
    return static_cast<uint8_t>((mods.shift ? bda::left_shift : 0) | (mods.ctrl ? bda::ctrl : 0) |
                                (mods.alt ? bda::alt : 0));
}

// Ctrl with a key of the main block: letters give 1..26, a few signs their control codes.
std::optional<uint8_t> ctrl_code(char32_t ch) {
    if (ch >= U'a' && ch <= U'z') return static_cast<uint8_t>(ch - U'a' + 1);
    if (ch >= U'A' && ch <= U'Z') return static_cast<uint8_t>(ch - U'A' + 1);
    constexpr std::u32string_view signs = U"[\\]6-2";
    constexpr uint8_t codes[] = {0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0x00};
    size_t i = signs.find(ch);
    if (i != std::u32string_view::npos) return codes[i];
    return std::nullopt;
}

// Alt with a key: the digit row has scan codes of its own; everything else keeps its scan.
uint8_t alt_scan(uint8_t scan) { return scan >= 0x02 && scan <= 0x0D ? static_cast<uint8_t>(scan + 0x76) : scan; }

} // namespace

KeyEvent pc_special_key(PcKey key, Modifiers mods) {
    const SpecialRow& row = special_keys[static_cast<size_t>(key)];
    Code c = mods.alt ? row.alt : mods.ctrl ? row.ctrl : mods.shift ? row.shift : row.plain;
    return {row.make, false, shift_bits(mods), c.scan, c.ch};
}

std::optional<KeyEvent> pc_char_key(char32_t ch, Modifiers mods) {
    std::optional<KeyPlace> place = place_of(ch);
    std::optional<uint8_t> code = unicode_to_code(ch);
    if (!code) return std::nullopt;
    uint8_t scan = place ? place->scan : 0;
    if (place && place->shifted) mods.shift = true;
    KeyEvent k{scan, false, shift_bits(mods), scan, *code};
    if (mods.alt && scan) {
        k.scan = alt_scan(scan);
        k.ch = 0;
    } else if (mods.ctrl) {
        std::optional<uint8_t> c = ctrl_code(ch);
        if (!c) return std::nullopt;
        k.ch = *c;
        if (*c == 0) k.scan = 0x03;
    }
    return k;
}

std::optional<PcKey> pc_key_named(std::string_view name) {
    for (size_t i = 0; i < std::size(special_keys); ++i)
        if (name == special_keys[i].name) return static_cast<PcKey>(i);
    return std::nullopt;
}

} // namespace basic
