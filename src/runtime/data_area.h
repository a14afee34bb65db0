// The interpreter's 64 KB data area: a fixed segment of the machine's memory, addressed by
// 16-bit offsets that wrap around.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>

namespace basic {

using Addr = uint16_t;     // an offset into the data area
using TextPos = uint16_t;  // a text pointer: an offset into the data area

struct DataArea {
    uint8_t* base = nullptr;  // the 64 KB segment inside the machine's memory

    uint8_t& operator[](Addr a) { return base[a]; }
    uint8_t operator[](Addr a) const { return base[a]; }
    // Words are stored low byte first; one at offset 0xFFFF takes its high byte from offset 0.
    uint16_t word(Addr a) const {
        if (std::endian::native == std::endian::little && a != 0xFFFF) [[likely]] {
            uint16_t v;
            std::memcpy(&v, base + a, 2);
            return v;
        }
        return static_cast<uint16_t>(base[a] | (base[static_cast<Addr>(a + 1)] << 8));
    }
    // The four bytes at `a` as one number, low byte first (a single's stored word).
    uint32_t dword(Addr a) const {
        if (std::endian::native == std::endian::little && a <= 0xFFFC) [[likely]] {
            uint32_t v;
            std::memcpy(&v, base + a, 4);
            return v;
        }
        return uint32_t{word(a)} | uint32_t{word(static_cast<Addr>(a + 2))} << 16;
    }
    void set_dword(Addr a, uint32_t v) {
        if (std::endian::native == std::endian::little && a <= 0xFFFC) [[likely]] {
            std::memcpy(base + a, &v, 4);
            return;
        }
        set_word(a, static_cast<uint16_t>(v));
        set_word(static_cast<Addr>(a + 2), static_cast<uint16_t>(v >> 16));
    }
    void set_word(Addr a, uint16_t v) {
        if (std::endian::native == std::endian::little && a != 0xFFFF) [[likely]] {
            std::memcpy(base + a, &v, 2);
            return;
        }
        base[a] = static_cast<uint8_t>(v);
        base[static_cast<Addr>(a + 1)] = static_cast<uint8_t>(v >> 8);
    }
};

} // namespace basic
