// Conversions between the 8-bit set and UTF-8, and the screen glyphs of the control codes.
#include "text/charset.h"

namespace basic {
namespace {

// Screen pictures of the codes 0x00-0x1F.
// clang-format off
constexpr char32_t control_glyphs[32] = {
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
};
// clang-format on

// Decodes one UTF-8 sequence at `i`, advancing past it; malformed input gives none and
// advances by one byte.
std::optional<char32_t> decode_utf8(std::string_view s, size_t& i) {
    auto lead = static_cast<unsigned char>(s[i]);
    int extra = lead < 0x80             ? 0
                : (lead & 0xE0) == 0xC0 ? 1
                : (lead & 0xF0) == 0xE0 ? 2
                : (lead & 0xF8) == 0xF0 ? 3
                                        : -1;
    // A negative count is tested first, so it never enters the unsigned sum. A sequence cut off by
    // the end of the text fails here before any read past it.
    if (extra < 0 || i + extra >= s.size()) {
        ++i;
        return std::nullopt;
    }
    // The mask keeps the lead byte's payload: 5, 4 or 3 bits for 1, 2 or 3 further bytes. E2 99 A5
    // starts with 2, then grows to 0x99 and 0x2665.
    char32_t u = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) {
            // Only the lead byte is skipped, so C3 41 gives one failure and then still yields the
            // A.
            ++i;
            return std::nullopt;
        }
        u = (u << 6) | (c & 0x3F);
    }
    i += extra + 1;
    return u;
}

}  // namespace

char32_t display_glyph(uint8_t code) {
    if (code < 0x20) return control_glyphs[code];
    if (code == 0x7F) return U'⌂';
    return code_to_unicode(code);
}

// The lead byte's high bits tell the sequence length, and each later byte carries six bits: U+2302
// becomes E2 8C 82.
void utf8_append(std::string& out, char32_t u) {
    auto put = [&](uint32_t b) { out.push_back(static_cast<char>(b)); };
    if (u < 0x80) {
        put(u);
    } else if (u < 0x800) {
        put(0xC0 | (u >> 6));
        put(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        put(0xE0 | (u >> 12));
        put(0x80 | ((u >> 6) & 0x3F));
        put(0x80 | (u & 0x3F));
    } else {
        put(0xF0 | (u >> 18));
        put(0x80 | ((u >> 12) & 0x3F));
        put(0x80 | ((u >> 6) & 0x3F));
        put(0x80 | (u & 0x3F));
    }
}

std::string to_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    // Plain char may be signed; the cast keeps codes from 0x80 up positive.
    for (char c : bytes)
        utf8_append(out, code_to_unicode(static_cast<uint8_t>(c)));
    return out;
}

std::string from_utf8(std::string_view utf8, uint8_t replacement) {
    std::string out;
    // Each pass consumes at least one byte and appends exactly one, so the result never outgrows
    // this.
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        std::optional<char32_t> u = decode_utf8(utf8, i);
        // Malformed input and characters without a code both end as the replacement.
        std::optional<uint8_t> code = u ? unicode_to_code(*u) : std::nullopt;
        out.push_back(static_cast<char>(code ? *code : replacement));
    }
    return out;
}

}  // namespace basic
