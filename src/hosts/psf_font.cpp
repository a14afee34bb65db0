// PSF console fonts and the code tables built from them.
#include "hosts/psf_font.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

#include "text/charset.h"

#if BASIC_HAVE_ZLIB
#include <zlib.h>
#endif

namespace basic {

namespace {

constexpr uint8_t psf1_magic[2] = {0x36, 0x04};
constexpr uint8_t psf2_magic[4] = {0x72, 0xB5, 0x4A, 0x86};
constexpr uint8_t psf1_mode_512 = 0x01;
// A mask of two bits: either one set means that a character table follows the glyphs.
constexpr uint8_t psf1_mode_table = 0x06;
constexpr uint32_t psf2_flag_table = 0x01;
constexpr size_t psf1_header_size = 4;
constexpr size_t psf2_header_size = 32;
constexpr uint16_t psf1_separator = 0xFFFF, psf1_sequence = 0xFFFE;
constexpr uint8_t psf2_separator = 0xFF, psf2_sequence = 0xFE;

bool fail(std::string& error, const char* why) {
    error = why;
    return false;
}

// Little-endian, whatever the machine's own order. The casts through uint8_t keep bytes from 0x80
// up from being sign-extended. The caller checks that at + 3 lies inside b.
uint32_t le32(std::string_view b, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

bool starts_with(std::string_view b, const uint8_t* magic, size_t n) {
    return b.size() >= n && std::memcmp(b.data(), magic, n) == 0;
}

// Version 1: per glyph 16-bit characters up to 0xFFFF; after 0xFFFE come sequences of
// several characters, which one glyph cell cannot show and are skipped.
void read_psf1_table(std::string_view t, PsfFont& f) {
    int glyph = 0;
    bool in_sequence = false;
    // Stops at the last glyph even if the table goes on, so no character maps to a glyph that does
    // not exist; an odd last byte is ignored.
    for (size_t i = 0; i + 1 < t.size() && glyph < f.glyph_count; i += 2) {
        uint16_t u =
            static_cast<uint16_t>(static_cast<uint8_t>(t[i]) | static_cast<uint8_t>(t[i + 1]) << 8);
        if (u == psf1_separator) {
            ++glyph;
            in_sequence = false;
        } else if (u == psf1_sequence) {
            in_sequence = true;
        } else if (!in_sequence) {
            // emplace keeps the first glyph when a character is listed twice.
            f.unicode.emplace(u, glyph);
        }
    }
}

// One UTF-8 character from `t` at `i`; none (and `i` past the bad byte) when malformed.
std::optional<char32_t> next_utf8(std::string_view t, size_t& i) {
    // For example 0xD0 0x96: one extra byte, the lead masked with 0x3F >> 1 = 0x1F gives 0x10, and
    // 0x10 << 6 | 0x16 = 0x416, the letter Ж.
    uint8_t b = static_cast<uint8_t>(t[i++]);
    int extra = b < 0x80             ? 0
                : (b & 0xE0) == 0xC0 ? 1
                : (b & 0xF0) == 0xE0 ? 2
                : (b & 0xF8) == 0xF0 ? 3
                                     : -1;
    if (extra < 0) return std::nullopt;
    char32_t u = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // The unexpected byte is left unread. If it is a 0xFF separator, the caller still sees it
        // and the glyph count stays in step.
        if (i >= t.size() || (static_cast<uint8_t>(t[i]) & 0xC0) != 0x80) return std::nullopt;
        u = u << 6 | (static_cast<uint8_t>(t[i++]) & 0x3F);
    }
    return u;
}

// Version 2: per glyph UTF-8 characters, 0xFE before sequences, 0xFF after the glyph's entry.
void read_psf2_table(std::string_view t, PsfFont& f) {
    int glyph = 0;
    bool in_sequence = false;
    size_t i = 0;
    while (i < t.size() && glyph < f.glyph_count) {
        uint8_t b = static_cast<uint8_t>(t[i]);
        // Neither marker byte can occur in UTF-8, so they are tested before decoding.
        if (b == psf2_separator || b == psf2_sequence) {
            ++i;
            in_sequence = b == psf2_sequence;
            if (b == psf2_separator) ++glyph;
            continue;
        }
        std::optional<char32_t> u = next_utf8(t, i);
        // Characters of a sequence are still decoded, to move i past them, but not recorded.
        if (u && !in_sequence) f.unicode.emplace(*u, glyph);
    }
}

bool parse_psf1(std::string_view b, PsfFont& f, std::string& error) {
    if (b.size() < psf1_header_size) return fail(error, "укороченный заголовок");
    uint8_t mode = static_cast<uint8_t>(b[2]);
    f.width = 8;
    f.row_bytes = 1;
    f.height = static_cast<uint8_t>(b[3]);
    f.glyph_count = mode & psf1_mode_512 ? 512 : 256;
    // One byte per row, as every glyph is 8 pixels wide.
    size_t size = static_cast<size_t>(f.glyph_count) * f.height;
    if (f.height == 0 || b.size() < psf1_header_size + size) return fail(error, "укороченный файл");
    f.glyphs.assign(b.begin() + psf1_header_size, b.begin() + psf1_header_size + size);
    if (mode & psf1_mode_table) read_psf1_table(b.substr(psf1_header_size + size), f);
    return true;
}

bool parse_psf2(std::string_view b, PsfFont& f, std::string& error) {
    if (b.size() < psf2_header_size) return fail(error, "укороченный заголовок");
    uint32_t header = le32(b, 8), flags = le32(b, 12), count = le32(b, 16),
             glyph_bytes = le32(b, 20);
    f.height = static_cast<int>(le32(b, 24));
    f.width = static_cast<int>(le32(b, 28));
    f.row_bytes = (f.width + 7) / 8;
    // Heights above 0x7FFFFFFF have turned negative and fail here too. The glyph size must agree
    // with row_bytes * height because row_bits computes its offsets from those two and not from
    // the size in the file.
    if (f.height <= 0 || f.width <= 0 || count == 0 || count > 0x10000 || f.height > 64 ||
        glyph_bytes != static_cast<uint32_t>(f.row_bytes * f.height))
        return fail(error, "неверный заголовок");
    f.glyph_count = static_cast<int>(count);
    size_t size = static_cast<size_t>(count) * glyph_bytes;
    // The file gives its own header length, and the glyphs start there. A length under 32 would
    // make them overlap the fields just read.
    if (header < psf2_header_size || b.size() < header + size)
        return fail(error, "укороченный файл");
    f.glyphs.assign(b.begin() + header, b.begin() + header + size);
    if (flags & psf2_flag_table) read_psf2_table(b.substr(header + size), f);
    return true;
}

// The file's bytes, unpacked when gzip'd (zlib reads plain files unchanged).
bool read_font_bytes(const std::string& path, std::string& bytes, std::string& error) {
#if BASIC_HAVE_ZLIB
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) return fail(error, "файл не открывается");
    char buf[8192];
    int n;
    // gzread gives 0 at the end of the data and a negative number on an error, so n after the loop
    // tells the two apart.
    while ((n = gzread(f, buf, sizeof buf)) > 0)
        bytes.append(buf, static_cast<size_t>(n));
    bool ok = n == 0;
    gzclose(f);
    if (!ok) error = "файл повреждён";
    return ok;
#else
    constexpr uint8_t gzip_magic[2] = {0x1F, 0x8B};
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail(error, "файл не открывается");
    std::ostringstream s;
    s << in.rdbuf();
    bytes = s.str();
    // Caught here so that the message names the missing zlib; parse_psf would only say that this
    // is no PSF font.
    if (starts_with(bytes, gzip_magic, 2)) return fail(error, "сжатый шрифт (сборка без zlib)");
    return true;
#endif
}

// Characters a font may draw under another code point.
struct Alternate {
    char32_t wanted, instead;
};
// Tried in one step, without chaining. The two dots are listed both ways, so a font having either
// one serves for both.
constexpr Alternate alternates[] = {
    {U'∙', U'·'}, {U'·', U'∙'}, {U'■', U'▪'}, {U'\u00A0', U' '}, {U'√', U'✓'},
};

// Block elements and the pointers of codes 10h and 11h, drawn when the font lacks them:
// dithers of two alternating rows, halves, and triangles pointing right or left.
enum class Shape : uint8_t { whole, upper_half, lower_half, right_pointer, left_pointer };
// Row patterns default to solid. The dithers light 2, 4 and 6 of the 8 pixels in a row: 0x88,
// 0xAA, 0xDD.
struct DrawnGlyph {
    char32_t u;
    Shape shape;
    uint8_t even_row = 0xFF, odd_row = 0xFF;
};
constexpr DrawnGlyph drawn_glyphs[] = {
    {U'░', Shape::whole, 0x88, 0x22}, {U'▒', Shape::whole, 0xAA, 0x55},
    {U'▓', Shape::whole, 0xDD, 0x77}, {U'█', Shape::whole},
    {U'▌', Shape::whole, 0xF0, 0xF0}, {U'▐', Shape::whole, 0x0F, 0x0F},
    {U'▀', Shape::upper_half},        {U'▄', Shape::lower_half},
    {U'►', Shape::right_pointer},     {U'◄', Shape::left_pointer},
};

// A triangle of 7 rows (11 in tall cells), one pixel wide at its ends, the cell wide between.
void draw_pointer(bool right, int height, uint8_t* out) {
    int first = height >= 14 ? 1 : 0, count = height >= 14 ? 11 : 7, half = count / 2;
    for (int i = 0; i < count && first + i < height; ++i) {
        // With count 7, half is 3 and the widths run 1, 3, 5, 8, 5, 3, 1. With count 11 they run
        // 1, 2, 3, 5, 6, 8 and back.
        int width = 1 + (half - std::abs(i - half)) * 7 / half;
        // Width 3 gives 0xE0 for the right pointer, its flat side at the left edge, and 0x07 for
        // the left one. The cast drops the bits shifted above the byte.
        out[first + i] = static_cast<uint8_t>(right ? 0xFF << (8 - width) : 0xFF >> (8 - width));
    }
}

// Returns false and writes nothing for a character not in the table. Pointers leave the rows
// around the triangle untouched, so out must come in zeroed, as code_glyphs provides it.
bool draw_glyph(char32_t u, int height, uint8_t* out) {
    for (const DrawnGlyph& d : drawn_glyphs) {
        if (d.u != u) continue;
        if (d.shape == Shape::right_pointer || d.shape == Shape::left_pointer) {
            draw_pointer(d.shape == Shape::right_pointer, height, out);
            return true;
        }
        for (int r = 0; r < height; ++r) {
            bool upper = r < height / 2;
            // For the halves, the row is filled when being the upper shape agrees with being in
            // the upper part: at height 14, rows 0..6 belong to the upper half and 7..13 to the
            // lower.
            bool inside = d.shape == Shape::whole || (d.shape == Shape::upper_half) == upper;
            out[r] = inside ? (r % 2 ? d.odd_row : d.even_row) : 0;
        }
        return true;
    }
    return false;
}

// The character's own glyph wins over an alternate. None lets code_glyphs try drawing it.
std::optional<int> glyph_of(const PsfFont& f, char32_t u) {
    auto it = f.unicode.find(u);
    if (it != f.unicode.end()) return it->second;
    for (const Alternate& a : alternates) {
        if (a.wanted != u) continue;
        it = f.unicode.find(a.instead);
        if (it != f.unicode.end()) return it->second;
    }
    return std::nullopt;
}

void copy_glyph(const PsfFont& f, int glyph, int height, uint8_t* out) {
    // From 16 rows to 14, r = 6 takes row 6 and r = 7 takes row 8, so rows 7 and 15 are dropped. A
    // lower font has rows repeated instead. Only the leftmost 8 columns of a wide font are used.
    for (int r = 0; r < height; ++r)
        out[r] = f.row_bits(glyph, r * f.height / height);
}

bool blank(const uint8_t* rows, int height) {
    return std::all_of(rows, rows + height, [](uint8_t r) { return r == 0; });
}

// Codes that rightly show nothing: the blanks.
bool shows_nothing(uint8_t code) {
    return code == 0 || code == ' ' || code == 0xFF;
}

// Some fonts leave a glyph empty in one size only: it is taken from the other size.
void borrow_missing(const std::vector<uint8_t>& from, int from_height, std::vector<uint8_t>& to,
                    int to_height) {
    for (int code = 0; code < 256; ++code) {
        uint8_t* out = &to[static_cast<size_t>(code) * to_height];
        const uint8_t* in = &from[static_cast<size_t>(code) * from_height];
        // A glyph is replaced only when it is wholly blank and the other size has something to
        // show.
        if (shows_nothing(static_cast<uint8_t>(code)) || !blank(out, to_height) ||
            blank(in, from_height))
            continue;
        for (int r = 0; r < to_height; ++r)
            out[r] = in[r * from_height / to_height];
    }
}

}  // namespace

bool parse_psf(std::string_view bytes, PsfFont& font, std::string& error) {
    // Clears what an earlier parse left, since the table readers only add to the character map.
    font = PsfFont{};
    if (starts_with(bytes, psf2_magic, 4)) return parse_psf2(bytes, font, error);
    if (starts_with(bytes, psf1_magic, 2)) return parse_psf1(bytes, font, error);
    error = "это не шрифт PSF";
    return false;
}

bool load_psf_file(const std::string& path, PsfFont& font, std::string& error) {
    std::string bytes;
    // The readers and parsers give only a reason, so the path is put in front here, once for both
    // steps.
    if (!read_font_bytes(path, bytes, error) || !parse_psf(bytes, font, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

std::vector<uint8_t> code_glyphs(const PsfFont& font, int height) {
    std::vector<uint8_t> table(256 * static_cast<size_t>(height), 0);
    for (int code = 0; code < 256; ++code) {
        uint8_t* out = &table[static_cast<size_t>(code) * height];
        // Here the code is the glyph number itself: a font of 512 glyphs gives its first 256, and
        // codes past a shorter font's end stay blank.
        if (font.unicode.empty()) {
            if (code < font.glyph_count) copy_glyph(font, code, height, out);
            continue;
        }
        char32_t u = display_glyph(static_cast<uint8_t>(code));
        if (std::optional<int> g = glyph_of(font, u)) {
            copy_glyph(font, *g, height, out);
        } else {
            // The result can be ignored: when nothing is drawn, the zeroed rows remain as the
            // blank glyph.
            draw_glyph(u, height, out);
        }
    }
    return table;
}

bool load_screen_fonts(const std::string& font8_path, const std::string& font14_path,
                       ScreenFonts& fonts, std::string& error) {
    PsfFont f8, f14;
    // fonts is written only after both files load, so a failure leaves it unchanged.
    if (!load_psf_file(font8_path, f8, error) || !load_psf_file(font14_path, f14, error))
        return false;
    std::vector<uint8_t> t8 = code_glyphs(f8, 8), t14 = code_glyphs(f14, 14);
    borrow_missing(t8, 8, t14, 14);
    // The second pass never hands back a borrowed glyph: t14 borrows only where t8 has a picture,
    // and t8 borrows only where it is blank.
    borrow_missing(t14, 14, t8, 8);
    std::copy(t8.begin(), t8.end(), fonts.font8.begin());
    std::copy(t14.begin(), t14.end(), fonts.font14.begin());
    return true;
}

}  // namespace basic
