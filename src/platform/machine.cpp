// The machine's memory and port bus.
#include "platform/machine.h"

namespace basic {

Machine::Machine() : memory(std::make_unique<std::array<uint8_t, 0x100000>>()) {
    memory->fill(0);
}

Machine::~Machine() = default;

uint8_t mem_read(Machine& machine, uint32_t address) { return (*machine.memory)[address & 0xFFFFF]; }

void mem_write(Machine& machine, uint32_t address, uint8_t value) {
    (*machine.memory)[address & 0xFFFFF] = value;
}

uint8_t port_read(Machine&, uint16_t) { return 0xFF; }

void port_write(Machine&, uint16_t, uint8_t) {}

} // namespace basic
