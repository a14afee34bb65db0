// The two serial ports as the machine has them.  There is no chip to program: each port's line
// is connected to a host character device or pseudo-terminal (or to nothing), and the port's
// registers become calls here.  A reader thread moves the bytes the host device delivers into
// a lock-free queue and posts the serial attention bit; the port's interrupt handler then runs
// on the interpreter thread from service(), as the chip's interrupt would.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/spsc_queue.h"
#include "platform/timer.h"

namespace basic {

struct Machine;

namespace serial_port {
constexpr int count = 2;
constexpr uint16_t bases[count] = {0x3F8, 0x2F8};  // as the BIOS lists them
constexpr uint8_t request_mask_bits[count] = {0x10, 0x08};  // port 0x21: IRQ 4 and 3

// Modem status bits (as the chip's modem-status register has them).
constexpr uint8_t cts = 0x10, dsr = 0x20, ring = 0x40, cd = 0x80;
constexpr uint8_t lines_up = cts | dsr | cd;
// Line-status error bits that come with a received byte.
constexpr uint8_t overrun = 0x02, parity_error = 0x04, framing_error = 0x08, break_seen = 0x10;
// Modem control bits.
constexpr uint8_t dtr = 0x01, rts = 0x02;
// Interrupt enable bits.
constexpr uint8_t receive_enable = 0x01, transmit_enable = 0x02;
} // namespace serial_port

// The character format a port is opened with.
struct SerialFormat {
    uint32_t speed = 300;
    uint8_t data_bits = 7;    // 5..8
    uint8_t parity = 'E';     // N, O, E, M (mark), S (space)
    uint8_t stop_bits = 1;    // 1 or 2 (2 with 5 data bits is one and a half)
    // Bytes with a parity error are reported.  The host's terminal driver marks parity and
    // framing errors alike, so parity is checked only when its errors are wanted.
    bool check_parity = false;
};

class SerialReader;

// One port's line.  Apart from `received` (filled by the reader thread) everything belongs to
// the interpreter thread.
struct SerialLine {
    SerialLine();
    ~SerialLine();
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    int fd = -1;                 // the host device while the port is in use
    bool modem_lines = false;    // the host device reports modem lines (not a pseudo-terminal)
    std::atomic<bool> hung_up{false};  // the far end went away: every modem line reads down
    int held_byte = -1;          // the byte in the transmit register the device has not taken
    uint8_t modem_status = 0;    // last status read from the host device
    uint64_t modem_read_at = 0;  // clock of that read
    uint8_t interrupt_enable = 0;  // which causes the port's interrupt handler serves
    // Received bytes, each with its line-status error bits in the high byte.  With nothing
    // connected nobody else writes here, so a test may play the far end by pushing bytes.
    SpscQueue<uint16_t, 4096> received;
    // The port's interrupt handler (vector 0Ch for COM1, 0Bh for COM2), run from service()
    // while the port's request line is unmasked at the interrupt controller.
    InterruptHandler interrupt;
    std::unique_ptr<SerialReader> reader;
};

// Whether a port can be opened at `speed` (75, 110, 150, 300 ... 19200 bits a second).
bool serial_speed_supported(uint32_t speed);

// Connects the line of `port` (0 = COM1) to its host device (MachineOptions::serial_paths)
// at `format`; with nothing connected it succeeds without a device.  False when the host device cannot be opened.
bool serial_open(Machine& machine, int port, const SerialFormat& format);
// Lets the host device go (its reader stopped); received bytes not yet taken are dropped.
void serial_close(Machine& machine, int port);
// DTR and RTS to the host device where it has modem lines.
void serial_set_modem_control(Machine& machine, int port, uint8_t bits);
// CTS, DSR, RI and CD now: all down with nothing connected or after a hang-up; CTS, DSR and
// CD up on a device without modem lines (a pseudo-terminal, a pipe).
uint8_t serial_modem_status(Machine& machine, int port);
// Writes `byte` to the transmit register: the host device takes it now or later; with
// nothing connected it goes nowhere.
void serial_transmit(Machine& machine, int port, uint8_t byte);
// True when the transmit register is empty (a held byte is offered to the device again).
bool serial_transmitter_empty(Machine& machine, int port);
// The next received byte with its error bits in the high byte.
std::optional<uint16_t> serial_receive(Machine& machine, int port);
// From service(): each port's interrupt handler whose request line is unmasked.
void run_serial_interrupts(Machine& machine);

} // namespace basic
