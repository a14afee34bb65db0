// The system's own texts (messages, prompts) are written in the source as UTF-8 literals and
// stored in the 8-bit set.  `Cyr` converts such a literal at compile time: ASCII stays, А–Я
// become 0xB0–0xCF and а–я 0xD0–0xEF (the only letters the texts use; Ё/ё map to 0xF0/0xF1).
#pragma once
#include <cstddef>
#include <string_view>

namespace basic {

template <size_t N>
struct Cyr {
    char bytes[N] = {};
    size_t length = 0;

    constexpr Cyr(const char (&utf8)[N]) {
        for (size_t i = 0; i + 1 < N;) {
            unsigned char c = static_cast<unsigned char>(utf8[i]);
            if (c < 0x80) {
                bytes[length++] = static_cast<char>(c);
                ++i;
                continue;
            }
            unsigned cp = ((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F);
            i += 2;
            unsigned code = cp >= 0x410 && cp <= 0x44F ? cp - 0x410 + 0xB0
                            : cp == 0x401           ? 0xF0
                            : cp == 0x451           ? 0xF1
                                                    : '?';
            bytes[length++] = static_cast<char>(code);
        }
    }
    constexpr std::string_view view() const { return {bytes, length}; }
};

// A text of the system as a string_view of 8-bit bytes with static storage.
template <Cyr text>
constexpr std::string_view cyr() {
    return text.view();
}

} // namespace basic
