// The I/O port bus: a table of port ranges and the devices behind them, and the small devices
// that need no file of their own (interrupt controller, keyboard port, system control port).

#include "platform/machine.h"

namespace basic {

namespace {

using PortReader = uint8_t (*)(Machine&, uint16_t);
using PortWriter = void (*)(Machine&, uint16_t, uint8_t);

uint8_t pic_read(Machine& m, uint16_t port) { return port == 0x21 ? m.pic_mask : 0; }

void pic_write(Machine& m, uint16_t port, uint8_t value) {
    if (port == 0x21) {
        m.pic_mask = value;
    } else if (value == 0x20) {
        ++m.end_of_interrupts;
    }
}

uint8_t keyboard_data_read(Machine& m, uint16_t) { return m.keyboard.port60; }

// Port 0x61: bits 0-1 gate channel 2 onto the speaker; bit 7 pulsed high acknowledges the
// keyboard.  Reads show bit 4 toggling with memory refresh and bit 5 following channel 2.
uint8_t system_control_read(Machine& m, uint16_t) {
    uint64_t now = clock_now(m);
    const PitChannel& ch2 = m.timer.pit[2];
    uint32_t period = channel_period(ch2);
    bool out2 = (now - ch2.loaded_at) % period < period / 2;
    bool refresh = (now / 16) & 1;
    return static_cast<uint8_t>((m.system_control & 0x0F) | (refresh ? 0x10 : 0) |
                                (out2 ? 0x20 : 0));
}

void system_control_write(Machine& m, uint16_t, uint8_t value) {
    if ((value & 0x80) && !(m.system_control & 0x80)) ++m.keyboard_acks;
    uint8_t speaker_bits_before = m.system_control & 3;
    m.system_control = value;
    if ((value & 3) != speaker_bits_before) speaker_gate_changed(m);
}

// Port 0x201, the game port: a write starts the four one-shots; each axis bit then reads 1
// for as many reads as its position and 0 after (an axis with nothing connected never drops).
// Bits 4..7 read 0 while their button is held.
uint8_t game_port_read(Machine& m, uint16_t) {
    InputDevices& d = m.devices;
    uint32_t reads = d.port_reads;
    if (d.port_reads < 0xFFFF) ++d.port_reads;
    uint8_t value = static_cast<uint8_t>(0xF0 & ~d.buttons.load());
    for (int k = 0; k < 4; ++k) {
        int16_t position = d.axis[k].load();
        if (position < 0 || reads < static_cast<uint32_t>(position)) value |= static_cast<uint8_t>(1 << k);
    }
    return value;
}

void game_port_write(Machine& m, uint16_t, uint8_t) { m.devices.port_reads = 0; }

struct PortRange {
    uint16_t first, last;
    PortReader read;
    PortWriter write;
};

constexpr PortRange port_map[] = {
    {0x20, 0x21, pic_read, pic_write},
    {0x40, 0x43, pit_read, pit_write},
    {0x60, 0x60, keyboard_data_read, nullptr},
    {0x61, 0x61, system_control_read, system_control_write},
    {0x201, 0x201, game_port_read, game_port_write},
    {0x3B0, 0x3BF, video_port_read, video_port_write},  // monochrome CRTC and status
    {0x3C0, 0x3CF, video_port_read, video_port_write},  // EGA attribute, sequencer, graphics
    {0x3D0, 0x3DF, video_port_read, video_port_write},  // colour CRTC, mode, colour, status
};

const PortRange* find_port(uint16_t port) {
    for (const PortRange& r : port_map)
        if (port >= r.first && port <= r.last) return &r;
    return nullptr;
}

} // namespace

uint8_t port_read(Machine& m, uint16_t port) {
    const PortRange* r = find_port(port);
    return r && r->read ? r->read(m, port) : 0xFF;
}

void port_write(Machine& m, uint16_t port, uint8_t value) {
    const PortRange* r = find_port(port);
    if (r && r->write) r->write(m, port, value);
}

std::array<uint16_t, 4> bios_joystick_axes(Machine& m) {
    std::array<uint16_t, 4> values{};
    for (int k = 0; k < 4; ++k) {
        int16_t position = m.devices.axis[k].load();
        values[k] = position < 0 ? 0 : static_cast<uint16_t>(position);
    }
    return values;
}

uint8_t bios_joystick_buttons(Machine& m) { return static_cast<uint8_t>(0xF0 & ~m.devices.buttons.load()); }

} // namespace basic
