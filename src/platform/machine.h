// The emulated PC: 1 MB of memory, the I/O port space and the services built on them.
// Everything here belongs to the interpreter thread; hosts reach the machine only through the
// attention word, the key queue and the published screen snapshot (platform/service.h).
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/serial.h"
#include "platform/snapshot.h"
#include "platform/timer.h"
#include "platform/video.h"

namespace basic {

// Segment of the interpreter's 64 KB data area.  Fixed, so that memory-image headers and
// reads of the low-memory words that hold it are the same on every run.
constexpr uint16_t data_segment = 0x1000;

// Where the operating system keeps the interpreter's environment block and program prefix:
// below the data area, so that neither can be reached through the data area's offsets.
constexpr uint16_t environment_segment = 0x0C00;
constexpr uint16_t environment_size = 0x2000;
constexpr uint16_t prefix_segment = 0x0FF0;
// The cassette's 256-byte block buffer, just below the program prefix.
constexpr uint16_t cassette_block_segment = 0x0FE0;

// The BIOS: its segment, and the read-only memory from there to the end of the megabyte.
constexpr uint16_t bios_segment = 0xF000;
constexpr uint32_t rom_start = 0xF0000;

// The machine model byte at F000:FFFE (0xFC: a machine with the extended system services).
constexpr uint8_t default_model = 0xFC;

constexpr uint32_t linear(uint16_t segment, uint16_t offset) {
    return ((static_cast<uint32_t>(segment) << 4) + offset) & 0xFFFFF;
}

// Where the machine model byte is.
constexpr uint32_t model_byte_address = linear(0xF000, 0xFFFE);

struct MachineOptions {
    VideoConfig video;               // EGA 256 KB on an enhanced colour display
    uint8_t model = default_model;
    uint8_t printers = 1;            // entries in the BIOS printer-port table
    uint8_t serial_ports = 2;        // entries in the BIOS serial-port table
    // The host device each serial port's line is connected to; empty: nothing connected.
    std::array<std::string, serial_port::count> serial_paths;
    bool enhanced_keyboard = true;   // a 101/102-key keyboard with the extended services
    bool virtual_clock = false;      // time moves only as the machine runs (tests, batch runs)
};

// Bits of the attention word.  Host threads set them; service() clears and handles them.
namespace attention {
constexpr uint32_t key = 1u << 0;        // key events are waiting in the key queue
constexpr uint32_t ctrl_break = 1u << 1; // the Ctrl-Break key was pressed
constexpr uint32_t timer = 1u << 2;      // a timer deadline has passed
constexpr uint32_t quit = 1u << 3;       // the host is going away: the machine halts
constexpr uint32_t serial = 1u << 4;     // a serial line received bytes or hung up
} // namespace attention

// The game port's two joysticks and the light pen as a host reports them (host threads write,
// the machine reads).  With nothing reported nothing is connected: no axis ever answers, no
// button or pen is pressed.
struct InputDevices {
    // Axis positions 0..255 of joystick A x, A y, B x, B y; -1: nothing connected.
    std::atomic<int16_t> axis[4] = {-1, -1, -1, -1};
    // Buttons held, as the game port's bits: 0x10 A's first, 0x20 A's second, 0x40 B's
    // first, 0x80 B's second.
    std::atomic<uint8_t> buttons{0};
    // The light pen touching the screen, at pixel (x, y) and text cell (row, col) from 0.
    std::atomic<bool> pen_down{false};
    std::atomic<uint16_t> pen_x{0}, pen_y{0};
    std::atomic<uint8_t> pen_row{0}, pen_col{0};
    // The interpreter polls the pen (PEN ON): a host may then take the mouse as the pen.
    std::atomic<bool> pen_wanted{false};

    // A host's report: the pen touches pixel (x, y), cell (row, col) from 0 — the place is
    // stored before the touch, so that a reader who sees it down sees where — or is lifted.
    void press_pen(uint16_t x, uint16_t y, uint8_t row, uint8_t col) {
        pen_x = x;
        pen_y = y;
        pen_row = row;
        pen_col = col;
        pen_down = true;
    }
    void lift_pen() { pen_down = false; }
    uint32_t port_reads = 0;  // reads of port 0x201 since a write started its one-shots
};

// The joystick service of the extended system services (15h, function 84h): the four axis
// values (DX = 1, 0 for an axis with nothing connected) or the buttons in bits 4..7 of the
// result, a bit 0 while its button is held (DX = 0).
std::array<uint16_t, 4> bios_joystick_axes(Machine& machine);
uint8_t bios_joystick_buttons(Machine& machine);

struct Machine {
    Machine() : Machine(MachineOptions{}) {}
    explicit Machine(const MachineOptions& options);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    MachineOptions options;
    // Taken zeroed from the system, so that start-up touches only the pages it writes.
    struct ReleaseMemory {
        void operator()(std::array<uint8_t, 0x100000>* p) const;
    };
    std::unique_ptr<std::array<uint8_t, 0x100000>, ReleaseMemory> memory;

    std::atomic<uint32_t> attention{0};
    TimerState timer;
    VideoState video;
    KeyboardState keyboard;
    DosState dos;
    ScreenBox screen;
    IdlePoint idle;
    InputDevices devices;
    std::shared_ptr<struct CassetteState> cassette;  // the tape recorder (platform/cassette.h)
    uint8_t pic_mask = 0xB8;          // interrupt controller mask (port 0x21): 1 = line masked
    uint8_t system_control = 0;       // port 0x61: speaker gate and data, keyboard acknowledge
    uint32_t keyboard_acks = 0;       // pulses of bit 7 of port 0x61
    uint32_t end_of_interrupts = 0;   // 0x20 written to port 0x20
    // Last, so that their reader threads end before anything they post to goes away.
    std::array<SerialLine, serial_port::count> serial;

    // The data area as a plain 64 KB block (it never crosses the 1 MB wrap).
    uint8_t* data_area() { return memory->data() + linear(data_segment, 0); }
};

// Memory as a program sees it through PEEK/POKE: the EGA planes behind segment A000 are a
// device, the ROM above F0000 ignores writes, everything else is plain memory.
uint8_t mem_read(Machine& machine, uint32_t address);
void mem_write(Machine& machine, uint32_t address, uint8_t value);
uint16_t mem_read_word(Machine& machine, uint32_t address);
void mem_write_word(Machine& machine, uint32_t address, uint16_t value);

// The I/O port space; ports without a device read 0xFF and ignore writes.
uint8_t port_read(Machine& machine, uint16_t port);
void port_write(Machine& machine, uint16_t port, uint8_t value);

// Sets a far pointer in the interrupt vector table.
void set_vector(Machine& machine, uint8_t number, uint16_t segment, uint16_t offset);

} // namespace basic
