// The file table and the core's devices: control block addresses, finding and selecting a
// file, reading a character, opening on KYBD, SCRN, LPT1 and CAS1, closing.  Disk files are the
// extension's, reached through hook points 0xDF (open), 0xE0 (close) and 0xE4 (read); so
// are its devices (COM1, COM2), through its device tables at hook point 0xA9.
#include "files/files.h"

#include <cstring>

#include "console/console.h"
#include "exec/text_reader.h"
#include "expr/eval.h"
#include "files/cassette.h"

namespace basic {
namespace {

// What a core device accepts and how wide its lines are.
struct CoreDevice {
    uint8_t code;
    uint8_t modes;  // bits of the modes OPEN accepts
};

// CAS1 has no row because open_core_device hands it to cassette_open before this table is
// searched. Modes are bits joined with |, so one row can accept several: KYBD takes input or
// random, and SCRN output alone.
constexpr CoreDevice core_devices[] = {
    {device_code::kybd, file_mode::input | file_mode::random},
    {device_code::scrn, file_mode::output},
    {device_code::lpt1_core, file_mode::output | file_mode::random},
};

// The width is copied into the control block when the file is opened. KYBD matches neither test
// and gets no_wrap_width.
uint8_t device_width(const Interp& in, uint8_t code) {
    if (code == device_code::scrn) return in.console.width;
    if (code == device_code::lpt1_core) return in.console.printer.width[0];
    return no_wrap_width;
}

} // namespace

// Clears the block from its first byte through fcb::column, which wipes the mode byte too, so a
// caller must set the mode afterwards. Bytes beyond the column field keep what they held.
void start_device_block(Interp& in, Addr f, uint8_t device, uint8_t width) {
    std::memset(&in.mem[f], 0, fcb::column + 1);
    in.mem[Addr(f + fcb::device)] = device;
    in.mem[Addr(f + fcb::width)] = width;
    in.mem.set_word(Addr(f + fcb::buffer_size), 1);
}

namespace {

// A device's open: the mode is tested before the device is touched; then the mode, the line
// width and a zero column go into the block.
void open_core_device(Interp& in, const OpenRequest& r) {
    if (r.name->device == device_code::cas1) return cassette_open(in, r, cassette_type::data);
    for (const CoreDevice& d : core_devices) {
        if (d.code != r.name->device) continue;
        if (!(d.modes & r.mode)) raise_error(in, err::bad_file_mode);
        start_device_block(in, r.block, d.code, device_width(in, d.code));
        // The mode is the block's first byte. It goes in last because start_device_block has just
        // zeroed it.
        in.mem[r.block] = r.mode;
        return;
    }
    raise_error(in, err::device_unavailable);
}

} // namespace

// Must add up to exactly what build_file_table lays out: a two-byte address for each file
// including file 0, file 0's block, then one block per numbered file with room for a record. With
// file_count 3 the address table takes 2 * 4 = 8 bytes.
uint32_t file_table_size(const StartupSettings& s) {
    return 2u * (s.file_count + 1u) + fcb::file0_size +
           static_cast<uint32_t>(s.file_count) * (fcb::file_size_base + s.record_length);
}

// Returns the address just past the last block. The sum is kept in 32 bits so that a table running
// beyond 64K shows in the result instead of wrapping, although the addresses stored in the table
// are cut to 16 bits.
uint32_t build_file_table(Interp& in, Addr at) {
    in.mem.set_word(layout::file_table, at);
    uint32_t block = at + 2u * (in.settings.file_count + 1u);
    for (unsigned n = 0; n <= in.settings.file_count; ++n) {
        in.mem.set_word(Addr(at + 2 * n), static_cast<uint16_t>(block));
        uint32_t size = n == 0 ? fcb::file0_size : fcb::file_size_base + in.settings.record_length;
        for (uint32_t i = 0; i < size; ++i) in.mem[Addr(block + i)] = 0;
        block += size;
    }
    return block;
}

// Makes no range check on n; numbers that come from a program go through find_file first.
Addr fcb_address(const Interp& in, uint8_t n) {
    Addr table = in.mem.word(layout::file_table);
    return in.mem.word(Addr(table + 2 * n));
}

// The low word is stored first: 0x00012345 is held as the word 0x2345 followed by 0x0001.
uint32_t fcb_dword(const Interp& in, Addr f, uint16_t offset) {
    Addr a = Addr(f + offset);
    return in.mem.word(a) | static_cast<uint32_t>(in.mem.word(Addr(a + 2))) << 16;
}

void set_fcb_dword(Interp& in, Addr f, uint16_t offset, uint32_t v) {
    Addr a = Addr(f + offset);
    in.mem.set_word(a, static_cast<uint16_t>(v));
    in.mem.set_word(Addr(a + 2), static_cast<uint16_t>(v >> 16));
}

// Searches the address table backwards from block to number. An address that matches no block
// gives 0, the same answer as file 0.
uint8_t fcb_number(const Interp& in, Addr f) {
    for (uint8_t n = 0; n <= in.settings.file_count; ++n)
        if (fcb_address(in, n) == f) return n;
    return 0;
}

// Accepts 0 to file_count and returns the block even if the file is closed; select_file adds the
// test for an open one. The range test must precede the cast, or 257 would become file 1.
Addr find_file(Interp& in, int n) {
    if (in.mem.word(layout::file_table) == 0) raise_error(in, err::bad_file_number);
    if (n < 0 || n > in.settings.file_count) raise_error(in, err::bad_file_number);
    return fcb_address(in, static_cast<uint8_t>(n));
}

Addr select_file(Interp& in, int n) {
    Addr f = find_file(in, n);
    if (fcb_mode(in, f) == file_mode::closed) raise_error(in, err::bad_file_number);
    return f;
}

// Zero is refused here although find_file allows it, which keeps file 0 out of reach of statements
// that read their number this way.
int read_file_number(Interp& in, TextPos& pos) {
    if (current_char(in, pos) == '#') next_char(in, pos);
    int n = eval_integer(in, pos);
    if (n <= 0) raise_error(in, err::bad_file_number);
    return n;
}

Addr file_prefix(Interp& in, TextPos& pos, bool for_output) {
    next_char(in, pos);  // the '#'
    Addr f = select_file(in, eval_integer(in, pos));
    expect_char(in, pos, ',');
    uint8_t mode = fcb_mode(in, f);
    // Just the opposite direction is shut out, so a random file passes for both reading and
    // writing.
    bool allowed = for_output ? mode != file_mode::input : mode != file_mode::output;
    if (!allowed) raise_error(in, err::bad_file_mode);
    return f;
}

// The request is passed by address, so the handler's answer comes back in r, where callers pick up
// fields such as ch or value.
void device_operation(Interp& in, DeviceRequest& r) {
    HookCall call{0, r.device, r.block, &r};
    if (raise_hook(in, in.hooks, Hook::device_operation, call) != HookResult::Complete)
        raise_error(in, err::device_unavailable);
}

void open_file(Interp& in, OpenRequest& r) {
    if (is_extension_device(r.name->device)) {
        DeviceRequest op{DeviceOp::open, r.name->device, r.block};
        op.open = &r;
        return device_operation(in, op);
    }
    if (r.name->device != device_code::disk) return open_core_device(in, r);
    HookCall call{0, r.mode, r.block, &r};
    if (raise_hook(in, in.hooks, Hook::open_disk, call) != HookResult::Complete)
        raise_error(in, err::device_unavailable);
}

bool file_read_char(Interp& in, Addr f, uint8_t& c) {
    // Zero means nothing is held, and there is room for one byte. The held byte is delivered
    // before the device is looked at, and clearing it through the reference keeps it from being
    // read twice.
    uint8_t& ahead = in.mem[Addr(f + fcb::look_ahead)];
    if (ahead != 0) {
        c = ahead;
        ahead = 0;
        return true;
    }
    uint8_t code = fcb_device(in, f);
    if (code == device_code::kybd) return console_read_char(in, c);
    if (code == device_code::cas1) return cassette_read_char(in, f, c);
    if (is_extension_device(code)) {
        DeviceRequest op{DeviceOp::read_char, code, f};
        device_operation(in, op);
        c = op.ch;
        return true;  // a device of the extension has no end of its data: reading waits
    }
    if (code != device_code::disk) raise_error(in, err::illegal_function_call);
    DeviceAnswer answer;
    HookCall call{0, 0, f, &answer};
    if (raise_hook(in, in.hooks, Hook::file_read_char, call) != HookResult::Complete)
        raise_error(in, err::device_unavailable);
    // The byte arrives in the hook call while the answer carries the end flag. c is assigned even
    // at the end of the data, so callers must test the result before using it.
    c = call.ch;
    return !answer.end;
}

void file_put_back(Interp& in, Addr f, uint8_t c) {
    uint8_t code = fcb_device(in, f);
    if (!is_extension_device(code)) {
        in.mem[Addr(f + fcb::look_ahead)] = c;
        return;
    }
    // These devices take the byte back themselves; the block's look-ahead byte stays unused for
    // them.
    DeviceRequest op{DeviceOp::put_back, code, f, c};
    device_operation(in, op);
}

// Closing a closed file does nothing, so callers need not check. The device is told first, while
// the block still holds its mode and device, and the mode byte is changed last.
void close_file(Interp& in, uint8_t n) {
    Addr f = fcb_address(in, n);
    if (fcb_mode(in, f) == file_mode::closed) return;
    if (fcb_device(in, f) == device_code::disk) {
        HookCall call{0, 0, f};
        raise_hook(in, in.hooks, Hook::close_disk, call);
    } else if (fcb_device(in, f) == device_code::cas1) {
        cassette_close(in, f);
    } else if (is_extension_device(fcb_device(in, f))) {
        DeviceRequest op{DeviceOp::close, fcb_device(in, f), f};
        device_operation(in, op);
    }
    // Output still directed at this file returns to the console; otherwise later printing would go
    // to a closed block.
    if (in.console.output_to == OutputTo::file && in.console.output_file == f) {
        in.console.output_to = OutputTo::console;
        in.console.output_file = 0;
    }
    in.mem[f] = file_mode::closed;
}

void close_all_files(Interp& in) {
    if (in.mem.word(layout::file_table) == 0) return;  // no file table laid out
    // The counter is a signed int so that it can reach -1 and end the loop after file 0, which is
    // closed last.
    for (int n = in.settings.file_count; n >= 0; --n) close_file(in, static_cast<uint8_t>(n));
}

} // namespace basic
