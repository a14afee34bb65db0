// The serial driver behind COM1 and COM2: the device table's operations, the modem wait, the
// send and receive paths through the port's queues, and the port's interrupt handler, which
// takes received bytes into the receive queue and feeds the transmitter from the transmit
// queue.  The line itself is the machine's (platform/serial.h).
#include "files/ext_com.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

#include "events/events.h"
#include "exec/exec.h"
#include "files/ext_disk.h"
#include "platform/bios_data.h"
#include "platform/service.h"
#include "text/tokens.h"

namespace basic {
namespace {

constexpr uint32_t clocks_per_ms = timer_hz / 1000;
constexpr uint8_t rts_on = 2;
constexpr uint8_t even_parity = 3, seven_bits = 3, seven_bits_one_stop = 0x02;
constexpr uint8_t received_error_bits = serial_port::overrun | serial_port::parity_error |
                                        serial_port::framing_error | serial_port::break_seen;

Addr at(Addr a, uint16_t offset) { return static_cast<Addr>(a + offset); }

uint32_t bios_entry(int port) { return bda::serial_ports + 2u * static_cast<uint32_t>(port); }

bool port_listed(const Interp& in, int port) {
    return mem_read_word(in.machine, bios_entry(port)) != 0;
}

// ---- Ring queues in the data area ------------------------------------------------------------

uint16_t queue_word(const Interp& in, Addr q, uint16_t field) { return in.mem.word(at(q, field)); }
uint16_t queue_count(const Interp& in, Addr q) { return queue_word(in, q, queue_header::count); }
bool queue_full(const Interp& in, Addr q) {
    return queue_count(in, q) >= queue_word(in, q, queue_header::capacity);
}

void make_queue(Interp& in, Addr q, uint16_t capacity) {
    Addr buffer = at(q, queue_header::size);
    in.mem.set_word(at(q, queue_header::capacity), capacity);
    in.mem.set_word(at(q, queue_header::count), 0);
    in.mem.set_word(at(q, queue_header::read), buffer);
    in.mem.set_word(at(q, queue_header::write), buffer);
    in.mem.set_word(at(q, queue_header::end), at(buffer, capacity));
    in.mem.set_word(at(q, queue_header::start), buffer);
}

void empty_queue(Interp& in, Addr q) {
    Addr start = queue_word(in, q, queue_header::start);
    in.mem.set_word(at(q, queue_header::count), 0);
    in.mem.set_word(at(q, queue_header::read), start);
    in.mem.set_word(at(q, queue_header::write), start);
}

// Moves a queue position one byte on, back to the start at the end.
void advance(Interp& in, Addr q, uint16_t field) {
    Addr p = at(queue_word(in, q, field), 1);
    if (p >= queue_word(in, q, queue_header::end)) p = queue_word(in, q, queue_header::start);
    in.mem.set_word(at(q, field), p);
}

void queue_put(Interp& in, Addr q, uint8_t c) {
    in.mem[queue_word(in, q, queue_header::write)] = c;
    advance(in, q, queue_header::write);
    in.mem.set_word(at(q, queue_header::count), static_cast<uint16_t>(queue_count(in, q) + 1));
}

uint8_t queue_take(Interp& in, Addr q) {
    uint8_t c = in.mem[queue_word(in, q, queue_header::read)];
    advance(in, q, queue_header::read);
    in.mem.set_word(at(q, queue_header::count), static_cast<uint16_t>(queue_count(in, q) - 1));
    return c;
}

// ---- The modem lines -------------------------------------------------------------------------

struct WatchedLine {
    uint16_t timeout;  // port block field
    uint8_t bit;       // modem status bit
};

constexpr WatchedLine watched_lines[] = {
    {com_block::cts_timeout, serial_port::cts},
    {com_block::dsr_timeout, serial_port::dsr},
    {com_block::cd_timeout, serial_port::cd},
};

bool watched_line_down(const Interp& in, Addr pb) {
    uint8_t status = in.mem[at(pb, com_block::modem_status)];
    for (const WatchedLine& w : watched_lines)
        if (in.mem.word(at(pb, w.timeout)) != 0 && !(status & w.bit)) return true;
    return false;
}

// The port let go: modem control off, the transmit queue emptied, the request line masked
// and the BIOS entry given back.
void shut_down(Interp& in, int port, Addr pb) {
    Machine& m = in.machine;
    serial_set_modem_control(m, port, 0);
    empty_queue(in, com_transmit_queue(in, pb));
    in.mem[at(pb, com_block::busy)] = 0;
    in.mem[at(pb, com_block::open)] = 0;
    serial_close(m, port);
    m.pic_mask |= serial_port::request_mask_bits[port];
    Addr saved = static_cast<Addr>(layout::com_saved_bases + 2 * port);
    if (uint16_t base = in.mem.word(saved)) {
        mem_write_word(m, bios_entry(port), base);
        in.mem.set_word(saved, 0);
    }
}

// One turn of a waiting loop: the interrupt handlers run, then Ctrl-Break ends the statement
// (a port that is not open, while opening or closing, is shut down first).
void wait_turn(Interp& in, int port, Addr pb) {
    idle_wait(in.machine);
    if (in.break_flag.load() && !in.mem[at(pb, com_block::open)]) shut_down(in, port, pb);
    break_if_pending(in);
}

// Waits until every watched modem line is up; a line still down when its timeout (in
// milliseconds) has passed is error 24.
void modem_wait(Interp& in, int port, Addr pb) {
    uint64_t start = clock_now(in.machine);
    for (;;) {
        uint64_t ms = (clock_now(in.machine) - start) / clocks_per_ms;
        uint8_t status = in.mem[at(pb, com_block::modem_status)];
        bool all_up = true;
        for (const WatchedLine& w : watched_lines) {
            uint16_t timeout = in.mem.word(at(pb, w.timeout));
            if (timeout == 0 || (status & w.bit)) continue;
            all_up = false;
            if (ms < timeout) continue;
            if (!in.mem[at(pb, com_block::open)]) shut_down(in, port, pb);
            raise_error(in, err::device_timeout);
        }
        if (all_up) return;
        wait_turn(in, port, pb);
    }
}

// ---- The interrupt handler -------------------------------------------------------------------

// Transmitter empty: the next queued byte goes out unless sending is held; with the queue
// empty the transmitter is idle.  A line that takes bytes at once empties the queue here.
void transmit_next(Interp& in, int port, Addr pb) {
    Addr tx = com_transmit_queue(in, pb);
    while (!in.mem[at(pb, com_block::held)] && serial_transmitter_empty(in.machine, port)) {
        if (queue_count(in, tx) == 0) {
            in.mem[at(pb, com_block::busy)] = 0;
            return;
        }
        serial_transmit(in.machine, port, queue_take(in, tx));
    }
}

// Modem status: kept; a watched line down holds sending, all of them up releases it.
void modem_status_changed(Interp& in, int port, Addr pb) {
    in.mem[at(pb, com_block::modem_status)] = serial_modem_status(in.machine, port);
    uint8_t& held = in.mem[at(pb, com_block::held)];
    if (watched_line_down(in, pb)) {
        held = 1;
    } else if (held) {
        held = 0;
        if (in.mem[at(pb, com_block::busy)]) transmit_next(in, port, pb);
    }
}

// Received data: a byte with a line error (a parity error only with PE) is kept with bit 7
// set and the error recorded; a full queue loses the byte and sets the overflow flag.
void receive(Interp& in, int port, Addr pb, uint16_t entry) {
    auto c = static_cast<uint8_t>(entry);
    auto errors = static_cast<uint8_t>((entry >> 8) & received_error_bits);
    bool parity_alone = errors == serial_port::parity_error;
    if (errors && (!parity_alone || in.mem[at(pb, com_block::pe)])) {
        in.mem[at(pb, com_block::line_error)] = errors;
        c |= 0x80;
    }
    Addr rx = com_receive_queue(in, pb);
    if (queue_full(in, rx)) {
        in.mem[at(pb, com_block::overflow)] = 1;
        return;
    }
    queue_put(in, rx, c);
    auto e = static_cast<uint8_t>(event::com1 + port);
    if (trap_status(in, e) & trap::on) event_occurred(in, e);
}

// The port's interrupt: modem status, received data (a port open for output does not take
// it), the transmitter.
void com_interrupt(Interp& in, int port) {
    Addr pb = com_port_block(in, port);
    SerialLine& line = in.machine.serial[port];
    if (pb == 0 || line.interrupt_enable == 0) return;
    modem_status_changed(in, port, pb);
    while (std::optional<uint16_t> entry = serial_receive(in.machine, port))
        if (line.interrupt_enable & serial_port::receive_enable) receive(in, port, pb, *entry);
    if (in.mem[at(pb, com_block::busy)]) transmit_next(in, port, pb);
}

// ---- Sending and receiving -------------------------------------------------------------------

// A byte to the line: modem wait, room in the transmit queue, modem wait again; an idle
// transmitter takes it at once, a busy one finds it in the queue.
void send_byte(Interp& in, int port, Addr pb, uint8_t c) {
    modem_wait(in, port, pb);
    Addr tx = com_transmit_queue(in, pb);
    while (queue_full(in, tx)) {  // a line that drops meanwhile is error 24, not a hang
        modem_wait(in, port, pb);
        wait_turn(in, port, pb);
    }
    modem_wait(in, port, pb);
    if (in.mem[at(pb, com_block::busy)]) {
        queue_put(in, tx, c);
    } else {
        in.mem[at(pb, com_block::busy)] = 0xFF;
        serial_transmit(in.machine, port, c);
    }
    transmit_next(in, port, pb);  // the transmitter-empty interrupt follows at once
}

// The next received byte: a lost byte (69) or a line error (57) is reported first, then a
// put-back character; otherwise the read waits for data.
uint8_t receive_byte(Interp& in, int port, Addr pb, Addr f) {
    if (fcb_mode(in, f) == file_mode::output) raise_error(in, err::bad_file_mode);
    if (std::exchange(in.mem[at(pb, com_block::overflow)], 0))
        raise_error(in, err::comm_buffer_overflow);
    if (std::exchange(in.mem[at(pb, com_block::line_error)], 0)) raise_error(in, err::device_io);
    if (uint8_t c = std::exchange(in.mem[at(pb, com_block::put_back)], 0)) return c;
    Addr rx = com_receive_queue(in, pb);
    while (queue_count(in, rx) == 0) wait_turn(in, port, pb);
    return queue_take(in, rx);
}

// ---- The device table ------------------------------------------------------------------------

struct Port {
    int number;  // 0 = COM1
    Addr block;
};

void set_defaults(Interp& in, Addr pb) {
    std::memset(&in.mem[at(pb, com_block::busy)], 0, com_block::size - com_block::busy);
    in.mem[at(pb, com_block::rts)] = rts_on;
    in.mem.set_word(at(pb, com_block::cts_timeout), 1000);
    in.mem.set_word(at(pb, com_block::dsr_timeout), 1000);
    in.mem[at(pb, com_block::parity)] = even_parity;
    in.mem[at(pb, com_block::data_bits)] = seven_bits;
    in.mem[at(pb, com_block::line_format)] = seven_bits_one_stop;
}

uint8_t parity_code(uint8_t letter) {
    switch (letter) {
    case 'N': return 0;
    case 'O': return 1;
    case 'M': return 5;
    case 'S': return 7;
    default: return even_parity;
    }
}

void apply_options(Interp& in, Addr pb, const ComOptions& o) {
    in.mem[at(pb, com_block::lf)] = o.lf;
    in.mem[at(pb, com_block::pe)] = o.pe;
    in.mem[at(pb, com_block::rts)] = o.rts_off ? 0 : rts_on;
    in.mem.set_word(at(pb, com_block::cts_timeout), o.cts_timeout_ms);
    in.mem.set_word(at(pb, com_block::dsr_timeout), o.dsr_timeout_ms);
    in.mem.set_word(at(pb, com_block::cd_timeout), o.cd_timeout_ms);
    in.mem[at(pb, com_block::parity)] = parity_code(o.format.parity);
    in.mem[at(pb, com_block::data_bits)] = static_cast<uint8_t>(o.format.data_bits - 4);
    in.mem[at(pb, com_block::line_format)] =
        static_cast<uint8_t>((o.format.data_bits - 5) | (o.format.stop_bits == 2 ? 4 : 0));
}

// The port taken over: the BIOS entry kept aside and set to 0 while the port is open, the
// request line unmasked, both queues emptied.
void take_port(Interp& in, int port, Addr pb) {
    Machine& m = in.machine;
    in.mem.set_word(static_cast<Addr>(layout::com_saved_bases + 2 * port),
                    mem_read_word(m, bios_entry(port)));
    mem_write_word(m, bios_entry(port), 0);
    m.pic_mask &= static_cast<uint8_t>(~serial_port::request_mask_bits[port]);
    empty_queue(in, com_receive_queue(in, pb));
    empty_queue(in, com_transmit_queue(in, pb));
}

constexpr uint8_t interrupt_causes(uint8_t mode) {
    if (mode == file_mode::input) return serial_port::receive_enable;
    if (mode == file_mode::output) return serial_port::transmit_enable;
    return serial_port::receive_enable | serial_port::transmit_enable;
}

void set_up_block(Interp& in, Addr pb, const OpenRequest& r, uint8_t code) {
    Addr f = r.block;
    start_device_block(in, f, code, in.mem[at(pb, com_block::width)]);
    in.mem[f] = r.mode;
    if (r.mode != file_mode::random) return;
    in.mem.set_word(at(f, fcb::record_length), r.record_length);
    in.mem.set_word(at(f, fcb::record_bytes), 0);
    std::memset(&in.mem[at(f, fcb::record)], 0, in.settings.record_length);
}

void com_open(Interp& in, Port p, DeviceRequest& r) {
    OpenRequest& o = *r.open;
    if (o.mode != file_mode::input && o.mode != file_mode::output && o.mode != file_mode::random)
        raise_error(in, err::bad_file_mode);
    if (in.mem[at(p.block, com_block::open)]) raise_error(in, err::file_already_open);
    if (!port_listed(in, p.number)) raise_error(in, err::device_unavailable);
    set_defaults(in, p.block);
    ComOptions options = parse_com_options(in, o.name->path);
    apply_options(in, p.block, options);
    take_port(in, p.number, p.block);
    options.format.check_parity = options.pe;
    Machine& m = in.machine;
    if (!serial_open(m, p.number, options.format)) {
        shut_down(in, p.number, p.block);
        raise_error(in, err::device_unavailable);
    }
    in.mem[at(p.block, com_block::modem_status)] = serial_modem_status(m, p.number);
    serial_set_modem_control(m, p.number, in.mem[at(p.block, com_block::rts)] | serial_port::dtr);
    m.serial[p.number].interrupt_enable = interrupt_causes(o.mode);
    modem_wait(in, p.number, p.block);
    in.mem[at(p.block, com_block::open)] = 1;
    set_up_block(in, p.block, o, r.device);
}

// The control block is closed first, so that an error or a break in the wait below leaves
// no file open on a port that is shut down.
void com_close(Interp& in, Port p, DeviceRequest& r) {
    in.mem[r.block] = file_mode::closed;
    in.mem[at(p.block, com_block::open)] = 0;
    Addr tx = com_transmit_queue(in, p.block);
    while (queue_count(in, tx) != 0 || in.mem[at(p.block, com_block::busy)]) {
        modem_wait(in, p.number, p.block);
        wait_turn(in, p.number, p.block);
    }
    shut_down(in, p.number, p.block);
}

// GET and PUT of `count` bytes through the record buffer; the rest of the buffer is cleared.
void com_block_transfer(Interp& in, Port p, DeviceRequest& r) {
    Addr record = at(r.block, fcb::record);
    for (uint16_t i = 0; i < r.count; ++i) {
        Addr byte = at(record, i);
        if (r.put) send_byte(in, p.number, p.block, in.mem[byte]);
        else in.mem[byte] = receive_byte(in, p.number, p.block, r.block);
    }
    uint16_t length = in.mem.word(at(r.block, fcb::record_length));
    if (r.count < length) std::memset(&in.mem[at(record, r.count)], 0, length - r.count);
}

// PRINT# and WRITE#: a carriage return is followed by a line feed with LF and ends the line;
// any other byte counts a column, and at the port's width a line end is sent.
void com_write_char(Interp& in, Port p, DeviceRequest& r) {
    Addr f = r.block;
    if (fcb_mode(in, f) == file_mode::input) return;
    bool lf = in.mem[at(p.block, com_block::lf)] != 0;
    send_byte(in, p.number, p.block, r.ch);
    uint8_t column = in.mem[at(f, fcb::column)];
    if (r.ch == '\r') {
        if (lf) send_byte(in, p.number, p.block, '\n');
        column = 0;
    } else {
        uint8_t width = in.mem[at(p.block, com_block::width)];
        if (width != no_wrap_width && ++column >= width) {
            send_byte(in, p.number, p.block, '\r');
            if (lf) send_byte(in, p.number, p.block, '\n');
            column = 0;
        }
    }
    in.mem[at(f, fcb::column)] = column;
}

void com_read_char(Interp& in, Port p, DeviceRequest& r) {
    r.ch = receive_byte(in, p.number, p.block, r.block);
}

void com_loc(Interp& in, Port p, DeviceRequest& r) {
    uint16_t n = queue_count(in, com_receive_queue(in, p.block));
    r.value = Value::integer(static_cast<int16_t>(std::min<uint16_t>(n, 255)));
}

void com_lof(Interp& in, Port p, DeviceRequest& r) {
    Addr rx = com_receive_queue(in, p.block);
    r.value = double_from_count(queue_word(in, rx, queue_header::capacity) - queue_count(in, rx));
}

void com_eof(Interp& in, Port p, DeviceRequest& r) {
    bool empty = queue_count(in, com_receive_queue(in, p.block)) == 0;
    r.value = Value::integer(empty ? -1 : 0);
}

void com_reserved(Interp& in, Port, DeviceRequest&) { raise_error(in, err::illegal_function_call); }

void com_put_back(Interp& in, Port p, DeviceRequest& r) {
    in.mem[at(p.block, com_block::put_back)] = r.ch;
}

// The port's width; a file open on the port follows it.
void com_width(Interp& in, Port p, DeviceRequest& r) {
    auto w = static_cast<uint8_t>(r.count);
    in.mem[at(p.block, com_block::width)] = w;
    for (uint8_t n = 0; n <= in.settings.file_count; ++n) {
        Addr f = fcb_address(in, n);
        if (fcb_mode(in, f) != file_mode::closed && fcb_device(in, f) == r.device)
            in.mem[at(f, fcb::width)] = w;
    }
}

using ComOperation = void (*)(Interp&, Port, DeviceRequest&);

// One routine per device operation, indexed by the operation number / 2.
constexpr ComOperation com_operations[] = {
    /* 0x00 */ com_open,
    /* 0x02 */ com_close,
    /* 0x04 */ com_block_transfer,
    /* 0x06 */ com_write_char,
    /* 0x08 */ com_read_char,
    /* 0x0A */ com_loc,
    /* 0x0C */ com_lof,
    /* 0x0E */ com_eof,
    /* 0x10 */ com_reserved,
    /* 0x12 */ com_put_back,
    /* 0x14 */ com_width,
};
static_assert(std::size(com_operations) == static_cast<size_t>(DeviceOp::width) / 2 + 1);

// Hook point 0xA9: COM1 and COM2 through their table; a port without a block has an empty
// entry (error 68).
HookResult com_device(Interp& in, HookCall& call) {
    auto& r = *static_cast<DeviceRequest*>(call.data);
    if (r.device != device_code::com1 && r.device != device_code::com2) return HookResult::Continue;
    int port = device_code::com1 - r.device;
    Addr pb = com_port_block(in, port);
    if (pb == 0) raise_error(in, err::device_unavailable);
    com_operations[static_cast<unsigned>(r.op) / 2](in, Port{port, pb}, r);
    return HookResult::Complete;
}

struct ComName {
    std::string_view name;
    uint8_t code;
};
constexpr ComName com_names[] = {{"COM1", device_code::com1}, {"COM2", device_code::com2}};

// Hook point 0xA8: a device prefix (before the colon at `value`) naming COM1 or COM2; the
// text after the colon is the option string.
HookResult com_name(Interp&, HookCall& call) {
    auto& r = *static_cast<DiskNameRequest*>(call.data);
    std::string_view prefix = std::string_view(r.text).substr(0, call.value);
    for (const ComName& n : com_names) {
        if (!same_name(prefix, n.name)) continue;
        r.result.device = n.code;
        r.result.path = r.text.substr(call.value + 1u);
        return HookResult::Complete;
    }
    return HookResult::Continue;
}

constexpr HookRegistration com_hooks[] = {
    {Hook::filename_device_scan, com_name},
    {Hook::device_operation, com_device},
};

// One port's block and its two queues.
uint32_t port_area_size(const Interp& in) {
    return com_block::size + queue_header::size + in.settings.comm_buffer + queue_header::size +
           transmit_queue_capacity;
}

} // namespace

uint32_t com_area_size(const Interp& in) {
    if (in.settings.comm_buffer == 0) return 0;
    uint32_t size = 0;
    for (int port = 0; port < serial_port::count; ++port)
        if (port_listed(in, port)) size += port_area_size(in);
    return size;
}

uint32_t build_com_ports(Interp& in, Addr start) {
    uint32_t p = start;
    for (int port = 0; port < serial_port::count; ++port) {
        Addr entry = static_cast<Addr>(layout::com_port_blocks + 2 * port);
        in.mem.set_word(entry, 0);
        in.mem.set_word(static_cast<Addr>(layout::com_saved_bases + 2 * port), 0);
        if (in.settings.comm_buffer == 0 || !port_listed(in, port)) continue;
        auto pb = static_cast<Addr>(p);
        std::memset(&in.mem[pb], 0, com_block::size);
        in.mem[at(pb, com_block::width)] = no_wrap_width;
        Addr rx = at(pb, com_block::size);
        Addr tx = at(rx, static_cast<uint16_t>(queue_header::size + in.settings.comm_buffer));
        make_queue(in, rx, in.settings.comm_buffer);
        make_queue(in, tx, transmit_queue_capacity);
        in.mem.set_word(at(pb, com_block::receive_start), at(rx, queue_header::size));
        in.mem.set_word(at(pb, com_block::receive_end), tx);
        in.mem.set_word(at(pb, com_block::transmit_start), at(tx, queue_header::size));
        in.mem.set_word(at(pb, com_block::transmit_end),
                        at(tx, queue_header::size + transmit_queue_capacity));
        in.mem.set_word(entry, pb);
        p += port_area_size(in);
    }
    return p;
}

Addr com_port_block(const Interp& in, int port) {
    return in.mem.word(static_cast<Addr>(layout::com_port_blocks + 2 * port));
}

Addr com_receive_queue(const Interp&, Addr block) { return at(block, com_block::size); }

Addr com_transmit_queue(const Interp& in, Addr block) {
    return in.mem.word(at(block, com_block::receive_end));
}

void install_com_devices(Interp& in) {
    install_hooks(in.hooks, com_hooks);
    for (int port = 0; port < serial_port::count; ++port)
        in.machine.serial[port].interrupt = [&in, port](Machine&) { com_interrupt(in, port); };
}

} // namespace basic
