// Console fonts in the PSF formats (version 1 and 2, plain or gzip'd) and the 256-glyph
// character tables built from them through the character set, so that every code shows the
// glyph of the character it stands for: Cyrillic letters, pseudographics, the pictures of the
// control codes.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace basic {

struct PsfFont {
    int width = 8, height = 0;
    int glyph_count = 0;
    int row_bytes = 1;                          // bytes per glyph row
    std::vector<uint8_t> glyphs;                // glyph_count * height * row_bytes
    std::unordered_map<char32_t, int> unicode;  // character -> glyph (empty: no table)
    // The leftmost 8 columns of a glyph row, bit 7 the leftmost pixel.
    uint8_t row_bits(int glyph, int row) const {
        return glyphs[(static_cast<size_t>(glyph) * height + row) * row_bytes];
    }
};

// Parses a whole (uncompressed) font file; false with `error` when it is none.
bool parse_psf(std::string_view bytes, PsfFont& font, std::string& error);

// Reads a font file, gzip'd or not.
bool load_psf_file(const std::string& path, PsfFont& font, std::string& error);

// Where the fonts are looked for unless the host options name others.
constexpr const char* default_font8_path = "/usr/share/consolefonts/FullCyrSlav-VGA8.psf.gz";
constexpr const char* default_font14_path = "/usr/share/consolefonts/FullCyrSlav-VGA14.psf.gz";

// Glyph rows of the 256 codes, `height` bytes per code.  A font of another height is sampled
// to it row by row.  A character the font lacks is shown by a close relative the font has
// (a dot of another code point); block elements and the pointers of codes 10h and 11h are
// drawn when missing; anything else is blank.  A font without a Unicode table is taken to
// be laid out in the codes' own order.
std::vector<uint8_t> code_glyphs(const PsfFont& font, int height);

// The patterns a host shows text with and fills the graphics modes' character tables from.
struct ScreenFonts {
    std::array<uint8_t, 256 * 8> font8{};
    std::array<uint8_t, 256 * 14> font14{};
};

// Loads both fonts; false with `error` naming the file that failed.  A glyph that one font
// leaves empty is taken from the other.
bool load_screen_fonts(const std::string& font8_path, const std::string& font14_path,
                       ScreenFonts& fonts, std::string& error);

}  // namespace basic
