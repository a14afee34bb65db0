// The memory map, the port bus and the interrupt controller of the emulated PC.
#include <gtest/gtest.h>

#include "platform/bios_data.h"
#include "platform/machine.h"

namespace basic {
namespace {

// Writes through one route and reads back through another to pin down how addresses, ports and
// BIOS data are laid out: segment pairs against linear addresses, the data area against mem_read,
// a port against the counter it raises. The monochrome cases set the adapter in the options,
// because the BIOS data is already filled in when the Machine has been built.
MachineOptions virtual_machine() {
    MachineOptions o;
    o.virtual_clock = true;
    return o;
}

TEST(Memory, SegmentOffsetWrapsAtOneMegabyte) {
    Machine m(virtual_machine());
    mem_write(m, linear(0, 0x0600), 0x5A);
    // DEF SEG=&HFFFF: offset 0x10 is linear 0x100000, which wraps to 0.
    EXPECT_EQ(linear(0xFFFF, 0x0010), 0u);
    // FFFF0h + 0610h is 100600h; without the bit above 1 MB that is 600h, the byte written above.
    EXPECT_EQ(linear(0xFFFF, 0x0610), 0x600u);
    EXPECT_EQ(mem_read(m, linear(0xFFFF, 0x0610)), 0x5A);
    mem_write(m, 0x100601, 0x33);  // addresses past 1 MB wrap as well
    EXPECT_EQ(mem_read(m, 0x601), 0x33);
}

TEST(Memory, RomKeepsTheModelByte) {
    Machine m(virtual_machine());
    uint32_t model = linear(0xF000, 0xFFFE);
    EXPECT_EQ(mem_read(m, model), default_model);
    // A write to ROM is dropped without an error, so only reading the byte again can show it had
    // no effect.
    mem_write(m, model, 0x12);
    EXPECT_EQ(mem_read(m, model), default_model);
}

TEST(Memory, DataAreaIsTheFixedSegment) {
    Machine m(virtual_machine());
    // The data area is the machine's own memory and not a copy, so a store here must show up
    // through mem_read.
    m.data_area()[0x1234] = 0x77;
    EXPECT_EQ(mem_read(m, linear(data_segment, 0x1234)), 0x77);
}

TEST(Memory, BiosDataDescribesTheMachine) {
    Machine m(virtual_machine());
    EXPECT_EQ(mem_read(m, bda::video_mode), 3);
    EXPECT_EQ(mem_read_word(m, bda::columns), 80);
    EXPECT_EQ(mem_read_word(m, bda::equipment) & 0x30, 0x20);  // 80-column colour
    EXPECT_EQ(mem_read_word(m, bda::printer_ports), 0x378);
    EXPECT_EQ(mem_read_word(m, bda::printer_ports + 2), 0);
    EXPECT_EQ(mem_read(m, bda::keyboard_status) & 0x10, 0x10);
    // The shift binds tighter than the mask, so this takes bits 5 and 6 as a number from 0 to 3.
    EXPECT_EQ(mem_read(m, bda::ega_info) >> 5 & 3, 3);  // 256 KB

    MachineOptions mono = virtual_machine();
    mono.video.adapter = Adapter::mda;
    Machine mda(mono);
    EXPECT_EQ(mem_read(mda, bda::video_mode), 7);
    EXPECT_EQ(mem_read_word(mda, bda::equipment) & 0x30, 0x30);
    EXPECT_EQ(mem_read_word(mda, bda::crtc_base), 0x3B4);
}

TEST(Ports, UnmappedPortsReadFF) {
    Machine m(virtual_machine());
    // 0378h is in the list although the BIOS data names it as the printer port: no device answers
    // there. Writing first shows that the value is not kept.
    for (uint16_t port : {0x0000, 0x0100, 0x0201, 0x03F8, 0x0378, 0xFFFF}) {
        port_write(m, port, 0x12);
        EXPECT_EQ(port_read(m, port), 0xFF) << "port " << port;
    }
}

TEST(Ports, InterruptControllerMaskAndEndOfInterrupt) {
    Machine m(virtual_machine());
    port_write(m, 0x21, 0xBD);
    EXPECT_EQ(port_read(m, 0x21), 0xBD);
    port_write(m, 0x20, 0x20);
    EXPECT_EQ(m.end_of_interrupts, 1u);
}

TEST(Ports, CrtcAnswersOnlyAtTheAdaptersAddress) {
    Machine colour(virtual_machine());
    // The first port selects a CRTC register and the next one up carries its data, so the index
    // has to be written first.
    port_write(colour, 0x3D4, 0x0E);
    port_write(colour, 0x3D5, 0x01);
    EXPECT_EQ(port_read(colour, 0x3D5), 0x01);
    EXPECT_EQ(port_read(colour, 0x3B5), 0xFF);

    MachineOptions o = virtual_machine();
    o.video.adapter = Adapter::mda;
    Machine mono(o);
    port_write(mono, 0x3B4, 0x0F);
    port_write(mono, 0x3B5, 0x22);
    EXPECT_EQ(port_read(mono, 0x3B5), 0x22);
    EXPECT_EQ(port_read(mono, 0x3D5), 0xFF);
}

TEST(Ports, KeyboardAcknowledgeIsCountedOnTheRisingEdge) {
    Machine m(virtual_machine());
    uint8_t v = port_read(m, 0x61);
    // Only a change of bit 7 from 0 to 1 counts. The second write leaves it high and the third
    // lowers it, so three writes give one acknowledge.
    port_write(m, 0x61, v | 0x80);
    port_write(m, 0x61, v | 0x80);
    port_write(m, 0x61, v & 0x7F);
    EXPECT_EQ(m.keyboard_acks, 1u);
}

} // namespace
} // namespace basic
