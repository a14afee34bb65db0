// The serial devices COM1 and COM2: the port blocks and queues that start-up lays out in the
// data area, the options of a COM file name, and the driver behind the device table.
#pragma once
#include <cstdint>
#include <string_view>

#include "files/files.h"
#include "platform/serial.h"

namespace basic {

// Byte offsets within a port block (28 bytes, before the port's two queues).
namespace com_block {
constexpr uint16_t open = 0;             // 1 while the port is open
constexpr uint16_t receive_start = 1;    // word: the receive queue's buffer
constexpr uint16_t receive_end = 3;      // word
constexpr uint16_t transmit_start = 5;   // word: the transmit queue's buffer
constexpr uint16_t transmit_end = 7;     // word
constexpr uint16_t width = 9;            // 255: no wrapping
constexpr uint16_t busy = 10;            // 0xFF while the transmitter sends from the queue
constexpr uint16_t put_back = 11;        // returned by the next read (0 = none)
constexpr uint16_t lf = 12;              // a line feed follows every carriage return sent
constexpr uint16_t pe = 13;              // parity errors are reported
constexpr uint16_t rts = 14;             // 2: RTS on; 0 with RS
constexpr uint16_t cts_timeout = 15;     // word, milliseconds; 0 = CTS not watched
constexpr uint16_t dsr_timeout = 17;     // word
constexpr uint16_t cd_timeout = 19;      // word
constexpr uint16_t overflow = 21;        // a byte was lost: the receive queue was full
constexpr uint16_t line_error = 22;      // line-status error bits of the last bad byte
constexpr uint16_t held = 23;            // sending held while a watched modem line is down
constexpr uint16_t modem_status = 24;    // last modem status
constexpr uint16_t parity = 25;          // N 0, O 1, E 3, M 5, S 7
constexpr uint16_t data_bits = 26;       // data bits - 4
constexpr uint16_t line_format = 27;     // word length - 5 in bits 0-1, two stop bits: bit 2
constexpr uint16_t size = 28;
} // namespace com_block

// A ring queue's 12-byte header: words of capacity, count, read and write positions, and the
// buffer's end and start.
namespace queue_header {
constexpr uint16_t capacity = 0, count = 2, read = 4, write = 6, end = 8, start = 10;
constexpr uint16_t size = 12;
} // namespace queue_header

constexpr uint16_t transmit_queue_capacity = 128;

namespace layout {
constexpr uint16_t com_port_blocks = files_base + 0xD0;  // 2 words: each port's block, 0 = none
constexpr uint16_t com_saved_bases = files_base + 0xD4;  // 2 words: BIOS entries while open
}

// What a COM file name's options ask for.
struct ComOptions {
    SerialFormat format;
    bool rts_off = false;             // RS
    uint16_t cts_timeout_ms = 1000;   // CS[n]
    uint16_t dsr_timeout_ms = 1000;   // DS[n]
    uint16_t cd_timeout_ms = 0;       // CD[n]
    bool lf = false;
    bool pe = false;
};

// `[speed] [, [parity] [, [data] [, [stop]]]] [, option ...]`: error 64 for anything else.
ComOptions parse_com_options(Interp& in, std::string_view text);

// Bytes the port blocks and queues take: for each port the BIOS lists, when the
// communications buffer size is not 0, its block, its receive queue and its transmit queue.
uint32_t com_area_size(const Interp& in);
// Lays them out from `at`; returns the address after them.
uint32_t build_com_ports(Interp& in, Addr at);
// The block of port `port` (0 = COM1); 0 when it has none (its device entry is empty).
Addr com_port_block(const Interp& in, int port);
// The port's queues' headers.
Addr com_receive_queue(const Interp& in, Addr block);
Addr com_transmit_queue(const Interp& in, Addr block);

} // namespace basic
