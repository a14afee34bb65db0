// The extension's file statements and functions on top of the disk device: its versions of
// OPEN, CLOSE, WRITE and EOF, RESET, and the whole-file moves of file 0.
#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "console/screen.h"
#include "exec/text_reader.h"
#include "expr/eval.h"
#include "expr/output.h"
#include "files/cassette.h"
#include "files/ext_disk.h"
#include "files/printer.h"
#include "platform/dos.h"

namespace basic {
namespace {

Addr field(Addr f, uint16_t offset) { return static_cast<Addr>(f + offset); }

Value truth(bool b) { return Value::integer(b ? -1 : 0); }

// EOF(0): the end of redirected standard input; the keyboard has no end of its own.
bool console_at_end(Interp& in) {
    if (!in.stdin_redirected) return false;
    console_flush(in);
    int c = std::getc(in.console.input);
    if (c == EOF) return true;
    std::ungetc(c, in.console.input);
    return false;
}

// Sequential input: no data at all, or the next byte the end-of-file mark.
bool sequential_at_end(Interp& in, Addr f) {
    uint8_t ahead = in.mem[field(f, fcb::look_ahead)];
    if (ahead != 0) return ahead == 0x1A;
    Addr left = field(f, fcb::in_left);
    if (in.mem[left] == 0) {
        if (in.mem[field(f, fcb::end_of_data)]) return true;
        uint8_t c;
        if (!disk_read_byte(in, f, c)) return true;
        // Step back over the byte just taken from the new buffer.
        in.mem.set_word(field(f, fcb::buffer_pos), 0);
        ++in.mem[left];
        set_fcb_dword(in, f, fcb::file_pos, fcb_dword(in, f, fcb::file_pos) - 1);
    }
    uint16_t at = in.mem.word(field(f, fcb::buffer_pos));
    return in.mem[field(f, static_cast<uint16_t>(fcb::buffer + at))] == 0x1A;
}

bool file_at_end(Interp& in, Addr f) {
    if (is_extension_device(fcb_device(in, f))) {
        DeviceRequest op{DeviceOp::eof, fcb_device(in, f), f};
        device_operation(in, op);
        return op.value.int_value() != 0;
    }
    if (fcb_device(in, f) == device_code::cas1) return cassette_at_end(in, f);
    if (fcb_device(in, f) != device_code::disk) raise_error(in, err::illegal_function_call);
    uint8_t mode = fcb_mode(in, f);
    if (mode == file_mode::output) raise_error(in, err::bad_file_mode);
    if (mode == file_mode::random) return in.mem[field(f, fcb::end_of_data)] != 0;
    return sequential_at_end(in, f);
}

// Sets the WRITE flag for the length of one WRITE statement, also when it fails.
class WriteRunning {
public:
    explicit WriteRunning(Interp& in) : in_(in) { in.mem[layout::write_statement] = 1; }
    ~WriteRunning() { in_.mem[layout::write_statement] = 0; }
    WriteRunning(const WriteRunning&) = delete;
    WriteRunning& operator=(const WriteRunning&) = delete;

private:
    Interp& in_;
};

} // namespace

Value double_from_count(uint32_t n) {
    uint8_t bytes[8] = {};
    if (n != 0) {
        int bits = 32;
        while (!(n & (1u << (bits - 1)))) --bits;
        uint64_t mantissa = static_cast<uint64_t>(n) << (56 - bits);
        for (int i = 0; i < 7; ++i) bytes[i] = static_cast<uint8_t>(mantissa >> (8 * i));
        bytes[6] &= 0x7F;  // the sign bit takes the place of the leading 1
        bytes[7] = static_cast<uint8_t>(0x80 + bits);
    }
    return Value::double_bytes(bytes);
}

uint32_t current_record(const Interp& in, Addr f) {
    uint32_t low = in.mem.word(field(f, fcb::record_low)) |
                   static_cast<uint32_t>(in.mem[field(f, fcb::record_low + 2)]) << 16;
    return low | static_cast<uint32_t>(in.mem[field(f, fcb::record_high)]) << 24;
}

void set_current_record(Interp& in, Addr f, uint32_t record) {
    in.mem.set_word(field(f, fcb::record_low), static_cast<uint16_t>(record));
    in.mem[field(f, fcb::record_low + 2)] = static_cast<uint8_t>(record >> 16);
    in.mem[field(f, fcb::record_high)] = static_cast<uint8_t>(record >> 24);
    in.mem.set_word(field(f, fcb::record_loc), static_cast<uint16_t>(record));
}

std::string read_disk_file(Interp& in, const FileName& name) {
    DosResult res = dos_open(in.machine, name.path, 0);
    if (!res) raise_dos_error(in, res.error);
    auto h = static_cast<uint16_t>(res.value);
    std::string bytes;
    uint8_t chunk[512];
    for (;;) {
        DosResult got = dos_read(in.machine, h, chunk);
        if (!got) {
            dos_close(in.machine, h);
            raise_dos_error(in, got.error);
        }
        if (got.value == 0) break;
        bytes.append(reinterpret_cast<const char*>(chunk), got.value);
    }
    dos_close(in.machine, h);
    return bytes;
}

void write_disk_file(Interp& in, const FileName& name, std::span<const uint8_t> bytes) {
    if (name.wildcard) raise_error(in, err::bad_file_name);
    DosResult res = dos_create(in.machine, name.path, 0);
    if (!res) raise_dos_error(in, res.error);
    auto h = static_cast<uint16_t>(res.value);
    static constexpr uint8_t end_mark[] = {0x1A};
    DosResult put = dos_write(in.machine, h, bytes);
    DosResult mark = put && put.value == bytes.size() ? dos_write(in.machine, h, end_mark)
                                                      : put;
    dos_close(in.machine, h);
    if (!put) raise_dos_error(in, put.error);
    if (put.value < bytes.size() || !mark || mark.value < 1) raise_error(in, err::disk_full);
}

TextPos stmt_open_ext(Interp& in, TextPos pos) { return stmt_open(in, pos); }
TextPos stmt_close_ext(Interp& in, TextPos pos) { return stmt_close(in, pos); }

TextPos stmt_write_ext(Interp& in, TextPos pos) {
    WriteRunning running(in);
    return stmt_write(in, pos);
}

TextPos fn_eof_ext(Interp& in, TextPos pos) {
    expect_char(in, pos, '(');
    int n = eval_integer(in, pos);
    expect_char(in, pos, ')');
    in.acc = truth(n == 0 ? console_at_end(in) : file_at_end(in, select_file(in, n)));
    return pos;
}

namespace {

// WIDTH #n, w: the line width kept in the control block of a file open on a device (a disk
// file has none); a device of the extension hears of it as well.
TextPos width_of_file(Interp& in, TextPos pos) {
    Addr f = select_file(in, read_file_number(in, pos));
    expect_char(in, pos, ',');
    uint8_t w = eval_byte(in, pos);
    if (!is_statement_end(current_char(in, pos))) raise_error(in, err::syntax);
    uint8_t code = fcb_device(in, f);
    if (code == device_code::disk || code == device_code::cas1)
        raise_error(in, err::illegal_function_call);  // no width; a cassette file has none either
    in.mem[field(f, fcb::width)] = w;
    if (is_extension_device(code)) {
        DeviceRequest op{DeviceOp::width, code, f};
        op.count = w;
        device_operation(in, op);
    }
    return pos;
}

// WIDTH "device", w: the device's own width operation.
TextPos width_of_device(Interp& in, TextPos pos) {
    eval_expression(in, pos);
    FileName name = parse_file_name(in, false);
    expect_char(in, pos, ',');
    uint8_t w = eval_byte(in, pos);
    if (!is_statement_end(current_char(in, pos))) raise_error(in, err::syntax);
    if (is_extension_device(name.device)) {
        DeviceRequest op{DeviceOp::width, name.device, 0};
        op.count = w;
        device_operation(in, op);
    } else if (name.device == device_code::scrn) {
        screen_set_width(in, w);
    } else if (name.device == device_code::lpt1_core) {
        in.console.printer.width[0] = w;
    } else {
        raise_error(in, err::illegal_function_call);  // a disk file, KYBD, CAS1: no width
    }
    return pos;
}

TextPos stmt_width_device(Interp& in, TextPos pos) {
    if (current_char(in, pos) == '#') return width_of_file(in, pos);
    return width_of_device(in, pos);
}

} // namespace

void install_device_width(Interp& in) { in.screen.links.width_device = stmt_width_device; }

// RESET: every file closed, pending printer output sent, the disks reset.
TextPos stmt_reset(Interp& in, TextPos pos) {
    if (!is_statement_end(current_char(in, pos))) raise_error(in, err::syntax);
    close_all_files(in);
    printer_flush(in);
    dos_disk_reset(in.machine);
    dos_select_drive(in.machine, dos_current_drive(in.machine));
    return pos;
}

} // namespace basic
