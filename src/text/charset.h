// The system's 8-bit character set: every code 0x00-0xFF stands for exactly one Unicode
// character and back.  ASCII (with the control codes as themselves) in the lower half; in the
// upper half pseudographics at 0x80-0xAF, А-Я at 0xB0-0xCF, а-я at 0xD0-0xEF, Ё/ё and signs
// at 0xF0-0xFE, and a non-breaking blank at 0xFF.  Hosts convert at their boundary with these
// routines; inside the interpreter every character is one byte of this set.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace basic {

// Unicode of the codes 0x80-0xFF, in code order.
// clang-format off
inline constexpr char32_t charset_upper_half[128] = {
    // 0x80-0xAF: shades, single and double box lines, blocks
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    // 0xB0-0xCF: А-Я
    U'А', U'Б', U'В', U'Г', U'Д', U'Е', U'Ж', U'З', U'И', U'Й', U'К', U'Л', U'М', U'Н', U'О', U'П',
    U'Р', U'С', U'Т', U'У', U'Ф', U'Х', U'Ц', U'Ч', U'Ш', U'Щ', U'Ъ', U'Ы', U'Ь', U'Э', U'Ю', U'Я',
    // 0xD0-0xEF: а-я
    U'а', U'б', U'в', U'г', U'д', U'е', U'ж', U'з', U'и', U'й', U'к', U'л', U'м', U'н', U'о', U'п',
    U'р', U'с', U'т', U'у', U'ф', U'х', U'ц', U'ч', U'ш', U'щ', U'ъ', U'ы', U'ь', U'э', U'ю', U'я',
    // 0xF0-0xFF: Ё ё, the other letters of the set, signs, the non-breaking blank
    U'Ё', U'ё', U'Є', U'є', U'Ї', U'ї', U'Ў', U'ў', U'°', U'∙', U'·', U'√', U'№', U'¤', U'■',
    U'\u00A0',
};
// clang-format on

// The character a code stands for in text streams (files, redirected input and output).
constexpr char32_t code_to_unicode(uint8_t code) {
    return code < 0x80 ? char32_t{code} : charset_upper_half[code - 0x80];
}

// The code of a Unicode character, or none when the set has no such character.
constexpr std::optional<uint8_t> unicode_to_code(char32_t u) {
    if (u < 0x80) return static_cast<uint8_t>(u);
    if (u >= U'А' && u <= U'я') return static_cast<uint8_t>(u - U'А' + 0xB0);
    for (int i = 0; i < 128; ++i) {
        if (charset_upper_half[i] == u) return static_cast<uint8_t>(0x80 + i);
    }
    return std::nullopt;
}

// The whole table, for services that convert text with a table of their own (file names in
// the operating-system layer).
constexpr std::array<char32_t, 256> charset_table() {
    std::array<char32_t, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[c] = code_to_unicode(static_cast<uint8_t>(c));
    return t;
}

// The glyph a code shows on the screen: the control codes 0x00-0x1F and 0x7F have pictures
// there (faces, card suits, arrows, a house); every other code shows its own character.
char32_t display_glyph(uint8_t code);

// Appends the UTF-8 form of `u`.
void utf8_append(std::string& out, char32_t u);

// 8-bit text to UTF-8 (stream form: control codes stay themselves).
std::string to_utf8(std::string_view bytes);

// UTF-8 to 8-bit text.  Characters outside the set and malformed sequences each become
// `replacement`.
std::string from_utf8(std::string_view utf8, uint8_t replacement = '?');

}  // namespace basic
