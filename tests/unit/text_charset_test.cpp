// The 8-bit character set and its UTF-8 conversions.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "runtime/cyrillic.h"
#include "text/charset.h"

namespace basic {
namespace {

// Checks the character set code by code against Unicode, then as whole strings through UTF-8, in
// message literals converted at compile time, and as glyphs on the screen. The tests share only
// this string of all 256 codes in order; it begins with a 0 byte, so its length must come from
// std::string and not from a terminator.
std::string all_codes() {
    std::string s;
    for (int c = 0; c < 256; ++c)
        s.push_back(static_cast<char>(c));
    return s;
}

TEST(Charset, EveryCodeIsOneCharacterAndBack) {
    std::set<char32_t> seen;
    for (int c = 0; c < 256; ++c) {
        char32_t u = code_to_unicode(static_cast<uint8_t>(c));
        // The insert fails on a character already seen; two codes with one character could not
        // both be converted back.
        EXPECT_TRUE(seen.insert(u).second) << "code " << c << " shares its character";
        ASSERT_TRUE(unicode_to_code(u).has_value()) << "code " << c;
        EXPECT_EQ(*unicode_to_code(u), c);
    }
    EXPECT_EQ(from_utf8(to_utf8(all_codes())), all_codes());
}

TEST(Charset, LettersAndFixedCodes) {
    struct Fixed {
        char32_t u;
        uint8_t code;
    };
    const Fixed fixed[] = {
        {U'А', 0xB0}, {U'Я', 0xCF},      {U'а', 0xD0}, {U'я', 0xEF},  {U'Ё', 0xF0},
        {U'ё', 0xF1}, {U'\u00A0', 0xFF}, {U'A', 0x41}, {U'\r', 0x0D}, {U'\0', 0x00},
    };
    for (const Fixed& f : fixed) {
        EXPECT_EQ(code_to_unicode(f.code), f.u) << int(f.code);
        EXPECT_EQ(unicode_to_code(f.u), f.code) << int(f.code);
    }
    static_assert(unicode_to_code(U'Б') == 0xB1);  // usable at compile time
}

TEST(Charset, Utf8Conversions) {
    EXPECT_EQ(to_utf8("\xBE\xC1\xC2\xB0\xBD\xBE\xB2"), "ОСТАНОВ");
    EXPECT_EQ(from_utf8("БЕЙСИК:"), "\xB1\xB5\xB9\xC1\xB8\xBA:");
    EXPECT_EQ(from_utf8("€x"), "?x");             // outside the set
    EXPECT_EQ(from_utf8("a\xD0"), "a?");          // cut short
    // The second argument replaces the usual ?, and reading goes on at the very next byte, so the
    // A is kept.
    EXPECT_EQ(from_utf8("\xFF\x41", '#'), "#A");  // not UTF-8 at all
    EXPECT_EQ(from_utf8("╔═╗"), "\x99\x9D\x8B");
}

TEST(Charset, MessageLiteralsAgreeWithTheTable) {
    // Every Cyrillic letter the messages may use, through both conversions.
    constexpr std::string_view letters =
        cyr<"АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя">();
    EXPECT_EQ(letters,
              from_utf8("АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя"));
}

// This mapping is separate from code_to_unicode, where a code such as 0Dh stays a control
// character; for letters the two agree, as B0h shows.
TEST(Charset, ControlCodesShowAsPicturesOnTheScreen) {
    EXPECT_EQ(display_glyph(0x01), U'☺');
    EXPECT_EQ(display_glyph(0x1F), U'▼');
    EXPECT_EQ(display_glyph(0x7F), U'⌂');
    EXPECT_EQ(display_glyph(0xB0), U'А');
}

}  // namespace
}  // namespace basic
