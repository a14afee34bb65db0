// The serial lines: host devices opened raw at the asked speed and format, a reader thread per
// open line, modem lines read from the device, and the transmit register.
#include "platform/serial.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>
#include <thread>

#include "platform/machine.h"
#include "platform/service.h"

namespace basic {

// Reads the host device on its own thread until the line closes or the far end goes away.
// With PARMRK the terminal driver marks a byte received with a parity or framing error as
// FF 00 byte, a break as FF 00 00, and a real FF as FF FF.
class SerialReader {
public:
    // `marked`: the device is a terminal whose driver marks errors (a pipe's bytes are plain).
    SerialReader(Machine& m, SerialLine& line, bool marked) : line_(line), marked_(marked) {
        if (pipe2(wake_, O_CLOEXEC) != 0) return;  // no way to stop it: no reader at all
        thread_ = std::jthread([this, &m] { run(m); });
    }
    ~SerialReader() {
        if (wake_[1] >= 0) {
            [[maybe_unused]] ssize_t n = write(wake_[1], "x", 1);
        }
        if (thread_.joinable()) thread_.join();
        for (int fd : wake_)
            if (fd >= 0) close(fd);
    }
    SerialReader(const SerialReader&) = delete;
    SerialReader& operator=(const SerialReader&) = delete;

private:
    enum class Mark : uint8_t { none, after_ff, after_ff_00 };

    // False when the line is to stop (asked to, or the device went away).
    bool wait_readable() {
        pollfd fds[2] = {{line_.fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        for (;;) {
            int r = poll(fds, 2, -1);
            if (r < 0 && errno == EINTR) continue;
            if (r < 0 || fds[1].revents) return false;
            return true;
        }
    }

    // Waits (for the stop request too) while the queue is full, as a chip whose bytes are
    // not taken simply stops reading.
    bool push(uint16_t entry) {
        while (!line_.received.push(entry)) {
            pollfd stop{wake_[0], POLLIN, 0};
            if (poll(&stop, 1, 5) != 0) return false;
        }
        return true;
    }

    bool take(uint8_t c) {
        if (!marked_) return push(c);
        switch (mark_) {
        case Mark::none:
            if (c == 0xFF) {
                mark_ = Mark::after_ff;
                return true;
            }
            return push(c);
        case Mark::after_ff:
            mark_ = c == 0 ? Mark::after_ff_00 : Mark::none;
            return c == 0 || push(c);
        case Mark::after_ff_00:
            mark_ = Mark::none;
            if (c == 0) return push(serial_port::break_seen << 8);
            return push(static_cast<uint16_t>(c | serial_port::framing_error << 8));
        }
        return true;
    }

    void run(Machine& m) {
        uint8_t chunk[256];
        while (wait_readable()) {
            ssize_t n = read(line_.fd, chunk, sizeof chunk);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (n <= 0) {  // the far end hung up (a closed pseudo-terminal reads EIO)
                line_.hung_up = true;
                post_attention(m, attention::serial);
                return;
            }
            for (ssize_t i = 0; i < n; ++i)
                if (!take(chunk[i])) return;
            post_attention(m, attention::serial);
        }
    }

    SerialLine& line_;
    bool marked_;
    int wake_[2] = {-1, -1};
    Mark mark_ = Mark::none;
    std::jthread thread_;  // last: started once the members it uses exist
};

SerialLine::SerialLine() = default;
SerialLine::~SerialLine() {
    reader.reset();
    if (fd >= 0) close(fd);
}

namespace {

struct SpeedRow {
    uint32_t speed;
    speed_t code;
};

constexpr SpeedRow speeds[] = {
    {75, B75},     {110, B110},   {150, B150},   {300, B300},   {600, B600},   {1200, B1200},
    {1800, B1800}, {2400, B2400}, {4800, B4800}, {9600, B9600}, {19200, B19200},
};

speed_t speed_code(uint32_t speed) {
    for (const SpeedRow& row : speeds)
        if (row.speed == speed) return row.code;
    return B300;
}

} // namespace

bool serial_speed_supported(uint32_t speed) {
    for (const SpeedRow& row : speeds)
        if (row.speed == speed) return true;
    return false;
}

namespace {

tcflag_t size_flag(uint8_t data_bits) {
    switch (data_bits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
    }
}

// Raw bytes both ways, receiver on, modem lines not needed to open; parity checked only
// where the format has one and its errors are wanted, errors marked in the byte stream.  False when the device is no
// terminal (a pipe or a file) and has no line settings.
bool set_format(int fd, const SerialFormat& f) {
    termios t{};
    if (tcgetattr(fd, &t) != 0) return false;
    cfmakeraw(&t);
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | CMSPAR);
    t.c_cflag |= size_flag(f.data_bits) | CREAD | CLOCAL;
    if (f.stop_bits == 2) t.c_cflag |= CSTOPB;
    if (f.parity != 'N') t.c_cflag |= PARENB;
    if (f.parity == 'O' || f.parity == 'M') t.c_cflag |= PARODD;
    if (f.parity == 'M' || f.parity == 'S') t.c_cflag |= CMSPAR;
    t.c_iflag &= ~(IGNPAR | IGNBRK | BRKINT | ISTRIP | IXON | IXOFF);
    t.c_iflag |= PARMRK | (f.parity != 'N' && f.check_parity ? INPCK : 0);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, speed_code(f.speed));
    cfsetospeed(&t, speed_code(f.speed));
    tcsetattr(fd, TCSANOW, &t);
    return true;
}

bool has_modem_lines(int fd) {
    int bits = 0;
    return ioctl(fd, TIOCMGET, &bits) == 0;
}

// How often a device's modem lines are asked at most: they change at human speed.
constexpr uint64_t modem_poll_clocks = timer_hz / 100;

uint8_t read_modem_lines(int fd) {
    int bits = 0;
    if (ioctl(fd, TIOCMGET, &bits) != 0) return serial_port::lines_up;
    uint8_t s = 0;
    if (bits & TIOCM_CTS) s |= serial_port::cts;
    if (bits & TIOCM_DSR) s |= serial_port::dsr;
    if (bits & TIOCM_RNG) s |= serial_port::ring;
    if (bits & TIOCM_CAR) s |= serial_port::cd;
    return s;
}

} // namespace

bool serial_open(Machine& m, int port, const SerialFormat& format) {
    SerialLine& line = m.serial[port];
    serial_close(m, port);
    const std::string& path = m.options.serial_paths[port];
    line.hung_up = false;
    if (path.empty()) return true;
    line.fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (line.fd < 0) return false;
    bool terminal = set_format(line.fd, format);
    line.modem_lines = has_modem_lines(line.fd);
    line.modem_read_at = clock_now(m);
    line.modem_status = line.modem_lines ? read_modem_lines(line.fd) : serial_port::lines_up;
    line.reader = std::make_unique<SerialReader>(m, line, terminal);
    return true;
}

void serial_close(Machine& m, int port) {
    SerialLine& line = m.serial[port];
    line.reader.reset();
    if (line.fd >= 0) close(line.fd);
    line.fd = -1;
    line.modem_lines = false;
    line.held_byte = -1;
    line.interrupt_enable = 0;
    while (line.received.pop()) {
    }
}

void serial_set_modem_control(Machine& m, int port, uint8_t bits) {
    SerialLine& line = m.serial[port];
    if (line.fd < 0 || !line.modem_lines) return;
    int set = (bits & serial_port::dtr ? TIOCM_DTR : 0) | (bits & serial_port::rts ? TIOCM_RTS : 0);
    int clear = (TIOCM_DTR | TIOCM_RTS) & ~set;
    if (set) ioctl(line.fd, TIOCMBIS, &set);
    if (clear) ioctl(line.fd, TIOCMBIC, &clear);
}

uint8_t serial_modem_status(Machine& m, int port) {
    SerialLine& line = m.serial[port];
    if (line.fd < 0 || line.hung_up) return 0;
    if (!line.modem_lines) return serial_port::lines_up;
    uint64_t now = clock_now(m);
    if (now - line.modem_read_at >= modem_poll_clocks) {
        line.modem_status = read_modem_lines(line.fd);
        line.modem_read_at = now;
    }
    return line.modem_status;
}

void serial_transmit(Machine& m, int port, uint8_t byte) {
    SerialLine& line = m.serial[port];
    if (line.fd < 0) return;  // no cable: the byte goes nowhere
    line.held_byte = byte;
    serial_transmitter_empty(m, port);
}

bool serial_transmitter_empty(Machine& m, int port) {
    SerialLine& line = m.serial[port];
    if (line.held_byte < 0) return true;
    if (line.fd < 0 || line.hung_up) {
        line.held_byte = -1;  // nobody to take it: it is lost as on a cut cable
        return true;
    }
    auto byte = static_cast<uint8_t>(line.held_byte);
    ssize_t n = write(line.fd, &byte, 1);
    if (n == 1) line.held_byte = -1;
    else if (n < 0 && errno != EAGAIN && errno != EINTR) line.held_byte = -1;
    return line.held_byte < 0;
}

std::optional<uint16_t> serial_receive(Machine& m, int port) { return m.serial[port].received.pop(); }

void run_serial_interrupts(Machine& m) {
    for (int port = 0; port < serial_port::count; ++port) {
        SerialLine& line = m.serial[port];
        if (line.interrupt && !(m.pic_mask & serial_port::request_mask_bits[port]))
            line.interrupt(m);
    }
}

} // namespace basic
