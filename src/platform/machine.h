// The emulated PC: 1 MB of memory, the I/O port space and the services built on them.
#pragma once
#include <array>
#include <cstdint>
#include <memory>

namespace basic {

// Segment of the interpreter's 64 KB data area.  Fixed, so that memory-image headers and
// reads of the low-memory words that hold it are the same on every run.
constexpr uint16_t data_segment = 0x1000;

constexpr uint32_t linear(uint16_t segment, uint16_t offset) {
    return ((static_cast<uint32_t>(segment) << 4) + offset) & 0xFFFFF;
}

struct Machine {
    Machine();
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    std::unique_ptr<std::array<uint8_t, 0x100000>> memory;

    // The data area as a plain 64 KB block (it never crosses the 1 MB wrap).
    uint8_t* data_area() { return memory->data() + linear(data_segment, 0); }
};

// Memory as a program sees it through PEEK/POKE: video memory and the EGA planes behind
// segment A000 are devices, everything else is plain RAM/ROM.
uint8_t mem_read(Machine& machine, uint32_t address);
void mem_write(Machine& machine, uint32_t address, uint8_t value);

// The I/O port space; ports without a device read 0xFF and ignore writes.
uint8_t port_read(Machine& machine, uint16_t port);
void port_write(Machine& machine, uint16_t port, uint8_t value);

} // namespace basic
