// The interpreter's 64 KB data area: a fixed segment of the machine's memory, addressed by
// 16-bit offsets that wrap around.
#pragma once
#include <cstdint>

namespace basic {

using Addr = uint16_t;     // an offset into the data area
using TextPos = uint16_t;  // a text pointer: an offset into the data area

struct DataArea {
    uint8_t* base = nullptr;  // the 64 KB segment inside the machine's memory

    uint8_t& operator[](Addr a) { return base[a]; }
    uint8_t operator[](Addr a) const { return base[a]; }
    uint16_t word(Addr a) const {
        return static_cast<uint16_t>(base[a] | (base[static_cast<Addr>(a + 1)] << 8));
    }
    void set_word(Addr a, uint16_t v) {
        base[a] = static_cast<uint8_t>(v);
        base[static_cast<Addr>(a + 1)] = static_cast<uint8_t>(v >> 8);
    }
};

} // namespace basic
