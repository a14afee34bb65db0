// The EGA's planes seen through segment A000: every read loads the four latches; reads return
// one plane (read mode 0) or a colour comparison (read mode 1); writes go through the write
// modes, the data rotation and logical function, the bit mask and the sequencer's map mask.
#include "platform/machine.h"

namespace basic {

namespace {

// Write mode 0's data for one plane: the rotated byte, or all ones/zeros from set/reset.
uint8_t mode0_data(const Ega& e, int plane, uint8_t rotated) {
    if (!(e.gc[gc::enable_set_reset] & (1 << plane))) return rotated;
    return (e.gc[gc::set_reset] & (1 << plane)) ? 0xFF : 0x00;
}

uint8_t apply_function(const Ega& e, uint8_t data, uint8_t latch) {
    switch ((e.gc[gc::rotate] >> 3) & 3) {
    case 1: return data & latch;
    case 2: return data | latch;
    case 3: return data ^ latch;
    default: return data;
    }
}

uint8_t rotate_right(uint8_t value, int count) {
    count &= 7;
    return static_cast<uint8_t>((value >> count) | (value << ((8 - count) & 7)));
}

// Read mode 1: a bit is set where the pixel's colour equals the compare colour on the planes
// that "colour don't care" selects.
uint8_t colour_compare(const Ega& e) {
    uint8_t result = 0xFF;
    for (int p = 0; p < 4; ++p) {
        if (!(e.gc[gc::colour_dont_care] & (1 << p))) continue;
        uint8_t want = (e.gc[gc::colour_compare] & (1 << p)) ? 0xFF : 0x00;
        result &= static_cast<uint8_t>(~(e.latch[p] ^ want));
    }
    return result;
}

} // namespace

uint8_t ega_read(Machine& m, uint32_t offset) {
    Ega& e = m.video.ega;
    offset %= e.plane_size;
    for (int p = 0; p < 4; ++p) e.latch[p] = e.plane(p)[offset];
    if (e.gc[gc::mode] & 0x08) return colour_compare(e);
    return e.latch[e.gc[gc::read_map] & 3];
}

void ega_write(Machine& m, uint32_t offset, uint8_t value) {
    Ega& e = m.video.ega;
    offset %= e.plane_size;
    uint8_t write_mode = e.gc[gc::mode] & 3;
    uint8_t mask = e.gc[gc::bit_mask];
    uint8_t rotated = rotate_right(value, e.gc[gc::rotate] & 7);
    for (int p = 0; p < 4; ++p) {
        if (!(e.seq[2] & (1 << p))) continue;
        uint8_t result;
        if (write_mode == 1) {
            result = e.latch[p];
        } else {
            uint8_t data = write_mode == 2 ? ((value & (1 << p)) ? 0xFF : 0x00)
                                           : mode0_data(e, p, rotated);
            data = apply_function(e, data, e.latch[p]);
            result = static_cast<uint8_t>((data & mask) | (e.latch[p] & ~mask));
        }
        e.plane(p)[offset] = result;
    }
}

} // namespace basic
