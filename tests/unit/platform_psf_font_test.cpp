// Console fonts: both PSF versions with their Unicode tables, and the 256-glyph tables built
// through the character set (Cyrillic letters, pseudographics, control-code pictures).
#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "hosts/psf_font.h"
#include "text/charset.h"

namespace basic {
namespace {

// A glyph whose every row is `index`, so a test can tell glyphs apart by any row.
std::string psf1_font(int height, const std::vector<std::vector<char16_t>>& table) {
    std::string b = {0x36, 0x04, static_cast<char>(table.empty() ? 0x00 : 0x02),
                     static_cast<char>(height)};
    for (int g = 0; g < 256; ++g)
        b.append(static_cast<size_t>(height), static_cast<char>(g));
    auto put16 = [&](char16_t u) {
        b.push_back(static_cast<char>(u & 0xFF));
        b.push_back(static_cast<char>(u >> 8));
    };
    for (size_t g = 0; g < table.size() && !table.empty(); ++g) {
        for (char16_t u : table[g])
            put16(u);
        put16(0xFFFF);
    }
    for (size_t g = table.size(); g < 256 && !table.empty(); ++g)
        put16(0xFFFF);
    return b;
}

void put32(std::string& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<char>(v >> (8 * i)));
}

uint8_t glyph_row(const std::vector<uint8_t>& table, int height, uint8_t code, int row) {
    return table[static_cast<size_t>(code) * height + row];
}

TEST(PsfFont, VersionOneCharactersFindTheirGlyphs) {
    // Glyph 1 draws Ж, glyph 2 both ╔ and (after a sequence mark) a pair it must not claim.
    std::vector<std::vector<char16_t>> table(256);
    table[1] = {u'Ж'};
    table[2] = {u'╔', 0xFFFE, u'e', 0x0301};
    table[4] = {u'e'};
    PsfFont font;
    std::string error;
    ASSERT_TRUE(parse_psf(psf1_font(8, table), font, error)) << error;
    EXPECT_EQ(font.glyph_count, 256);
    EXPECT_EQ(font.height, 8);
    std::vector<uint8_t> t = code_glyphs(font, 8);
    EXPECT_EQ(glyph_row(t, 8, *unicode_to_code(U'Ж'), 3), 1);
    EXPECT_EQ(glyph_row(t, 8, *unicode_to_code(U'╔'), 0), 2);
    EXPECT_EQ(glyph_row(t, 8, 'e', 5), 4)
        << "a sequence's first character stays with its own glyph";
    EXPECT_EQ(glyph_row(t, 8, 'Q', 2), 0) << "a character the font lacks is blank";
}

TEST(PsfFont, MissingBlockElementsAreDrawn) {
    std::vector<std::vector<char16_t>> table(256);
    table[7] = {u'x'};
    PsfFont font;
    std::string error;
    ASSERT_TRUE(parse_psf(psf1_font(14, table), font, error)) << error;
    std::vector<uint8_t> t = code_glyphs(font, 14);
    for (int r = 0; r < 14; ++r) {
        EXPECT_EQ(glyph_row(t, 14, *unicode_to_code(U'█'), r), 0xFF);
        EXPECT_EQ(glyph_row(t, 14, *unicode_to_code(U'▀'), r), r < 7 ? 0xFF : 0x00) << r;
        EXPECT_EQ(glyph_row(t, 14, *unicode_to_code(U'▄'), r), r < 7 ? 0x00 : 0xFF) << r;
        EXPECT_EQ(glyph_row(t, 14, *unicode_to_code(U'▌'), r), 0xF0);
        EXPECT_EQ(glyph_row(t, 14, *unicode_to_code(U'▒'), r), r % 2 ? 0x55 : 0xAA);
    }
}

// Rows of a pointer: each row's pixels run from one edge without gaps, widest in the middle.
void expect_pointer(const std::vector<uint8_t>& t, int height, uint8_t code, bool right) {
    int widest_row = 0, widest = 0, first = -1, last = -1;
    for (int r = 0; r < height; ++r) {
        uint8_t row = glyph_row(t, height, code, r);
        int width = std::popcount(row);
        if (row == 0) continue;
        uint8_t from_edge = static_cast<uint8_t>(right ? 0xFF << (8 - width) : 0xFF >> (8 - width));
        EXPECT_EQ(row, from_edge) << "row " << r;
        if (first < 0) first = r;
        last = r;
        if (width > widest) {
            widest = width;
            widest_row = r;
        }
    }
    EXPECT_EQ(widest, 8);
    EXPECT_EQ(widest_row - first, last - widest_row);
    EXPECT_GE(last - first, height / 2);
}

TEST(PsfFont, MissingPointersAreDrawn) {
    std::vector<std::vector<char16_t>> table(256);
    table[9] = {u'→'};
    for (int height : {8, 14}) {
        PsfFont font;
        std::string error;
        ASSERT_TRUE(parse_psf(psf1_font(height, table), font, error)) << error;
        std::vector<uint8_t> t = code_glyphs(font, height);
        expect_pointer(t, height, 0x10, true);
        expect_pointer(t, height, 0x11, false);
        EXPECT_EQ(glyph_row(t, height, 0x1A, 1), 9) << "the arrow of code 1Ah is the font's";
    }
}

TEST(PsfFont, GlyphEmptyInOneSizeIsTakenFromTheOther) {
    // The tall font has ¶ as an empty glyph, the short one has it drawn.
    std::vector<std::vector<char16_t>> table(256);
    table[5] = {u'¶'};
    table[0] = {u' '};
    std::string tall = psf1_font(14, table), short_font = psf1_font(8, table);
    for (int r = 0; r < 14; ++r)
        tall[4 + 5 * 14 + r] = 0;
    auto dir = std::filesystem::temp_directory_path();
    std::string p8 = (dir / "basic_font_test8.psf").string(),
                p14 = (dir / "basic_font_test14.psf").string();
    std::ofstream(p8, std::ios::binary) << short_font;
    std::ofstream(p14, std::ios::binary) << tall;
    ScreenFonts fonts;
    std::string error;
    bool loaded = load_screen_fonts(p8, p14, fonts, error);
    std::filesystem::remove(p8);
    std::filesystem::remove(p14);
    ASSERT_TRUE(loaded) << error;
    for (int r = 0; r < 14; ++r)
        EXPECT_EQ(fonts.font14[0x14 * 14 + r], 5) << r;
    for (int r = 0; r < 14; ++r)
        EXPECT_EQ(fonts.font14[' ' * 14 + r], 0) << "the blank stays blank";
}

TEST(PsfFont, VersionTwoWideTallFontIsCutAndSampled) {
    // 10 pixels wide (2 bytes a row), 16 rows, 2 glyphs: glyph 1 is Я with row r = r | 0x80,
    // the second byte of each row (pixels 9 and 10) all set.
    std::string b = {0x72, static_cast<char>(0xB5), 0x4A, static_cast<char>(0x86)};
    put32(b, 0);
    put32(b, 32);
    put32(b, 1);
    put32(b, 2);
    put32(b, 32);
    put32(b, 16);
    put32(b, 10);
    b.append(32, '\0');
    for (int r = 0; r < 16; ++r) {
        b.push_back(static_cast<char>(0x80 | r));
        b.push_back(static_cast<char>(0xC0));
    }
    b.push_back(static_cast<char>(0xFF));
    b += "Я";  // UTF-8
    b.push_back(static_cast<char>(0xFF));
    PsfFont font;
    std::string error;
    ASSERT_TRUE(parse_psf(b, font, error)) << error;
    EXPECT_EQ(font.width, 10);
    std::vector<uint8_t> t = code_glyphs(font, 8);
    uint8_t ya = *unicode_to_code(U'Я');
    for (int r = 0; r < 8; ++r)
        EXPECT_EQ(glyph_row(t, 8, ya, r), 0x80 | (2 * r)) << r;
}

TEST(PsfFont, FontWithoutTableIsInCodeOrder) {
    PsfFont font;
    std::string error;
    ASSERT_TRUE(parse_psf(psf1_font(8, {}), font, error)) << error;
    std::vector<uint8_t> t = code_glyphs(font, 8);
    EXPECT_EQ(glyph_row(t, 8, 0xB6, 0), 0xB6);
    EXPECT_EQ(glyph_row(t, 8, 0x41, 7), 0x41);
}

TEST(PsfFont, DamagedFilesAreRefused) {
    PsfFont font;
    std::string error;
    EXPECT_FALSE(parse_psf("GIF89a", font, error));
    EXPECT_FALSE(error.empty());
    std::string cut = psf1_font(16, {}).substr(0, 4 + 100 * 16);
    EXPECT_FALSE(parse_psf(cut, font, error));
    EXPECT_FALSE(load_psf_file("no-such-font.psf.gz", font, error));
    EXPECT_NE(error.find("no-such-font.psf.gz"), std::string::npos);
}

// The Debian console fonts the hosts use by default.
TEST(PsfFont, DebianFontsShowTheCharacterSet) {
#if !BASIC_HAVE_ZLIB
    GTEST_SKIP() << "the console fonts are gzip'd and this build has no zlib";
#endif
    if (!std::filesystem::exists(default_font8_path) ||
        !std::filesystem::exists(default_font14_path))
        GTEST_SKIP() << "the console fonts are not installed";
    ScreenFonts fonts;
    std::string error;
    ASSERT_TRUE(load_screen_fonts(default_font8_path, default_font14_path, fonts, error)) << error;
    auto rows8 = [&](uint8_t code) {
        return std::string(&fonts.font8[code * 8u], &fonts.font8[code * 8u] + 8);
    };
    auto rows14 = [&](uint8_t code) {
        return std::string(&fonts.font14[code * 14u], &fonts.font14[code * 14u] + 14);
    };
    // The 66 Cyrillic letters (А-я, Ё, ё) all look different, and none like a piece of
    // pseudographics (some fonts draw П and Г as box pieces) or a blank.
    std::vector<uint8_t> letters = {0xF0, 0xF1};
    for (int c = 0xB0; c <= 0xEF; ++c) letters.push_back(static_cast<uint8_t>(c));
    for (auto rows : {std::function<std::string(uint8_t)>(rows8), std::function<std::string(uint8_t)>(rows14)}) {
        std::set<std::string> seen;
        for (uint8_t letter : letters) {
            std::string g = rows(letter);
            EXPECT_TRUE(seen.insert(g).second) << "letter " << int(letter) << " looks like another";
            EXPECT_NE(g, std::string(g.size(), '\0')) << int(letter);
            for (int box = 0x80; box <= 0xAF; ++box)
                EXPECT_NE(g, rows(static_cast<uint8_t>(box))) << int(letter) << " as " << box;
        }
    }
    EXPECT_NE(rows8(*unicode_to_code(U'Б')), rows8('B'));
    // The full block and the double line's corner: a solid cell, a corner reaching right and down.
    EXPECT_EQ(rows14(*unicode_to_code(U'█')), std::string(14, '\xFF'));
    // Nothing above the corner, its lines reach the right edge and the bottom.
    std::string corner = rows8(*unicode_to_code(U'╔'));
    EXPECT_EQ(corner[0], 0);
    EXPECT_NE(corner[7], 0);
    EXPECT_EQ(corner[7] & 0x01, 0);
    bool reaches_right = false;
    for (char row : corner)
        reaches_right = reaches_right || (row & 0x01);
    EXPECT_TRUE(reaches_right);
    // Every control code has a picture.
    for (int code = 1; code < 0x20; ++code)
        EXPECT_NE(rows8(static_cast<uint8_t>(code)), std::string(8, '\0')) << code;
    EXPECT_EQ(rows8(' '), std::string(8, '\0'));
}

}  // namespace
}  // namespace basic
