// The disk device: operating-system errors, disk file names, OPEN on a disk file, and the
// byte moves between a control block's buffer and the file.
#include "files/ext_disk.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/dos.h"
#include "text/tokens.h"

namespace basic {
namespace {

struct ErrorRow {
    uint16_t dos;
    uint8_t code;
};

// Searched from the top by raise_dos_error; a code with no row here ends as a device I/O error.
// Access denied and the current-directory error have no row because they are sent to
// access_denied_error before the search.
constexpr ErrorRow dos_errors[] = {
    {dos_error::file_not_found, err::file_not_found},
    {dos_error::no_more_files, err::file_not_found},
    {dos_error::path_not_found, err::path_not_found},
    {dos_error::too_many_files, err::too_many_files},
    {dos_error::invalid_access, err::device_unavailable},
    {dos_error::not_same_device, err::rename_across_disks},
};

// Access denied is told apart by the extended error.
uint8_t access_denied_error(Interp& in) {
    // DOS keeps the extended error of the last failed call, so this must be asked before another
    // DOS call is made.
    uint16_t extended = dos_extended_error(in.machine).code;
    if (extended == dos_error::cannot_make) return err::too_many_files;
    if (extended == dos_error::sharing_violation || extended == dos_error::lock_violation)
        return err::permission_denied;
    return err::path_file_access;
}

// Compared with the index of the last backslash, counted after the drive prefix: index 63 is
// accepted, 64 is refused.
constexpr uint16_t max_directory_part = 64;
constexpr size_t max_file0_name = 256;
constexpr uint8_t switch_char = '/';

Addr field(Addr f, uint16_t offset) { return static_cast<Addr>(f + offset); }

// A disk name: drive prefix (letter, or digit d = drive d, 0 the current one), directory
// part and last component; ".BAS" added on file 0 when the last component has no dot.
HookResult parse_disk_name(Interp& in, HookCall& call) {
    auto& r = *static_cast<DiskNameRequest*>(call.data);
    std::string text = r.text;
    while (!text.empty() && text.back() == ' ') text.pop_back();
    // DOS counts drives from 0 and the name form counts from 1, so A is 1. This value stands when
    // the name has no prefix or has "0:".
    uint8_t drive = static_cast<uint8_t>(dos_current_drive(in.machine) + 1);
    std::string_view rest = text;
    if (text.size() >= 2 && text[1] == ':') {
        uint8_t c = static_cast<uint8_t>(text[0]);
        // "2:X" gives drive 2 and the text is rewritten to "B:X", since DOS knows drives only by
        // letter. "0:X" loses its prefix and keeps the current drive.
        if (c >= '1' && c <= '9') {
            drive = static_cast<uint8_t>(c - '0');
            text[0] = static_cast<char>('A' + drive - 1);
        } else if (c != '0') {
            drive = static_cast<uint8_t>(to_upper_ascii(c) - 'A' + 1);
        } else {
            text = text.substr(2);
        }
        // The view is taken again because text may just have been replaced, which would leave the
        // earlier view pointing at old storage.
        rest = std::string_view(text).substr(text.size() >= 2 && text[1] == ':' ? 2 : 0);
    }
    if (text.find(static_cast<char>(switch_char)) != std::string::npos)
        raise_error(in, err::bad_file_name);
    size_t slash = rest.rfind('\\');
    std::string_view leaf = slash == std::string_view::npos ? rest : rest.substr(slash + 1);
    if (slash != std::string_view::npos && slash >= max_directory_part)
        raise_error(in, err::bad_file_name);
    // A dot anywhere in the last component stops the extension, even one at its end. An empty last
    // component, as in a bare directory, gets none.
    bool add_extension = r.file0 && leaf.find('.') == std::string_view::npos && !leaf.empty();
    fill_name83(in, leaf, drive, r.result);
    r.result.device = device_code::disk;
    r.result.wildcard = text.find_first_of("*?") != std::string::npos;
    r.result.path = text;
    if (add_extension) {
        r.result.path += ".BAS";
        // Byte 0 is the drive, 1 to 8 the name and 9 to 11 the extension. A longer name without a
        // dot has already run into the last three: LONGPROGRAM left RAM there, which BAS now
        // replaces.
        std::memcpy(r.result.name83 + 9, "BAS", 3);
    }
    // Tested after ".BAS" is added, so the limit covers the path as DOS will get it: 255
    // characters at most.
    if (r.file0 && r.result.path.size() >= max_file0_name) raise_error(in, err::bad_file_name);
    return HookResult::Complete;
}

uint16_t handle_of(const Interp& in, Addr f) { return in.mem.word(field(f, fcb::handle)); }

// The low bits are the DOS access: 0 read, 1 write, 2 both. The sharing bits and 0x80, which keeps
// child processes from inheriting the handle, are added except for input, which opens with plain
// 0. An ACCESS clause (r.access not negative) replaces the default only for the modes other than
// input and output. Random with no ACCESS and no sharing bits gives 0x82.
uint8_t os_open_mode(const OpenRequest& r) {
    if (r.mode == file_mode::input) return 0;
    // Append falls under 2 as well: seek_append_position has to read the end of the file before
    // anything is written.
    uint8_t access = r.mode == file_mode::output ? 1 : 2;
    if (r.access >= 0 && r.mode != file_mode::output) access = static_cast<uint8_t>(r.access);
    return static_cast<uint8_t>(access | r.sharing | 0x80);
}

// Opens the file, creating it for the modes that write; a refusal without ACCESS is tried
// again with less access.
uint16_t open_handle(Interp& in, const OpenRequest& r) {
    const std::string& path = r.name->path;
    uint8_t mode = os_open_mode(r);
    DosResult res = dos_open(in.machine, path, mode);
    if (res.error == dos_error::file_not_found) {
        if (r.mode == file_mode::input) raise_error(in, err::file_not_found);
        // The file is only brought into being here. Its handle is closed and the file opened
        // again, so that the handle in use carries the access and sharing bits of mode.
        DosResult made = dos_create(in.machine, path, 0);
        if (!made) raise_dos_error(in, made.error);
        dos_close(in.machine, static_cast<uint16_t>(made.value));
        res = dos_open(in.machine, path, mode);
    }
    // Access steps down from 2 to 1 to 0 while the upper bits stay: 0x82, 0x81, 0x80. At 0 the
    // loop ends and the refusal is raised. With an ACCESS clause the first refusal is final.
    while (res.error == dos_error::access_denied && r.access < 0 && (mode & 7) != 0) {
        mode = static_cast<uint8_t>((mode & ~7) | ((mode & 7) == 2 ? 1 : 0));
        res = dos_open(in.machine, path, mode);
    }
    if (!res) raise_dos_error(in, res.error);
    return static_cast<uint16_t>(res.value);
}

// Sequential input: the next buffer of the file.
void refill(Interp& in, Addr f) {
    // Counts buffers moved, here and in flush; loc_disk returns it for sequential files. It goes
    // up even when the read then brings nothing.
    Addr counter = field(f, fcb::buffer_count);
    in.mem.set_word(counter, static_cast<uint16_t>(in.mem.word(counter) + 1));
    uint16_t size = in.mem.word(field(f, fcb::buffer_size));
    std::memset(&in.mem[field(f, fcb::buffer)], 0, fcb::buffer_bytes);
    DosResult res = dos_read(in.machine, handle_of(in, f),
                             std::span<uint8_t>(&in.mem[field(f, fcb::buffer)], size));
    if (!res) raise_dos_error(in, res.error);
    auto n = static_cast<uint16_t>(res.value);
    in.mem.set_word(field(f, fcb::valid), n);
    in.mem[field(f, fcb::in_left)] = static_cast<uint8_t>(n);
    // A short read is the last one, so disk_read_byte can stop without asking DOS again. A file
    // whose length is an exact multiple of the buffer size shows its end only at one further
    // refill, which brings 0 bytes.
    if (n < size) in.mem[field(f, fcb::end_of_data)] = 1;
    in.mem.set_word(field(f, fcb::buffer_pos), 0);
}

// Writes out the bytes before buffer_pos and empties the buffer. With nothing buffered it still
// makes a write of zero bytes, which DOS takes as setting the file's length to the current
// position.
void flush(Interp& in, Addr f) {
    Addr counter = field(f, fcb::buffer_count);
    in.mem.set_word(counter, static_cast<uint16_t>(in.mem.word(counter) + 1));
    uint16_t used = in.mem.word(field(f, fcb::buffer_pos));
    DosResult res = dos_write(in.machine, handle_of(in, f),
                              std::span<const uint8_t>(&in.mem[field(f, fcb::buffer)], used));
    in.mem.set_word(field(f, fcb::buffer_pos), 0);
    in.mem[field(f, fcb::out_count)] = 0;
    // DOS reports a full disk as a short count without an error. Either way the handle is closed
    // and the block marked closed before raising, so the failed file does not stay open.
    if (!res || res.value < used) {
        dos_close(in.machine, handle_of(in, f));
        in.mem[f] = file_mode::closed;
        if (!res) raise_dos_error(in, res.error);
        raise_error(in, err::disk_full);
    }
}

// Append: the write position is the first end-of-file mark among the last 128 bytes, or the
// end of the file.
void seek_append_position(Interp& in, Addr f, uint32_t length) {
    uint16_t h = handle_of(in, f);
    // With a 128-byte buffer, a file of 300 bytes is searched from 172; a shorter file than the
    // buffer is searched from 0.
    uint32_t from = length > fcb::buffer_bytes ? length - fcb::buffer_bytes : 0;
    uint32_t at = length;
    dos_seek(in.machine, h, static_cast<int32_t>(from), 0);
    for (uint32_t p = from; p < length; ++p) {
        uint8_t c = 0;
        DosResult res = dos_read(in.machine, h, std::span<uint8_t>(&c, 1));
        if (!res || res.value == 0) break;
        if (c == 0x1A) {
            at = p;
            break;
        }
    }
    // The search has moved the file pointer, so it is set again even when no mark was found. New
    // output starts on top of the mark; with the mark at 299 of 300 bytes, the first byte written
    // replaces it and the length stays 300.
    dos_seek(in.machine, h, static_cast<int32_t>(at), 0);
    set_fcb_dword(in, f, fcb::file_pos, at);
}

// Handle facts recorded at open: date and time, character device, buffer size, length.
void record_handle_facts(Interp& in, const OpenRequest& r, uint16_t h) {
    Addr f = r.block;
    DosResult stamp = dos_file_date_time(in.machine, h);
    in.mem.set_word(field(f, fcb::date), static_cast<uint16_t>(stamp.value >> 16));
    in.mem.set_word(field(f, fcb::time), static_cast<uint16_t>(stamp.value));
    bool character = (dos_device_info(in.machine, h).value & device_info::character_device) != 0;
    in.mem[field(f, fcb::char_device)] = character ? 0x80 : 0;
    // The later tests win: file 0 takes the full buffer whatever the setting, and a character
    // device takes 1, so that each byte passes at once instead of waiting for a full buffer.
    uint16_t size = std::min<uint16_t>(in.settings.record_length, fcb::buffer_bytes);
    if (fcb_number(in, f) == 0) size = fcb::buffer_bytes;
    if (character) size = 1;
    in.mem.set_word(field(f, fcb::buffer_size), size);
    in.mem.set_word(field(f, fcb::valid), size);
    // Seeking to the end returns the length. The seek back to 0 is needed because start_mode
    // reads, or cuts the file, from the current position.
    DosResult end = dos_seek(in.machine, h, 0, 2);
    set_fcb_dword(in, f, fcb::length, end.value);
    dos_seek(in.machine, h, 0, 0);
}

// Runs after record_handle_facts, whose results it uses: the buffer size for the first refill, the
// length for append, and the file pointer at 0 for output.
void start_mode(Interp& in, const OpenRequest& r, uint16_t h) {
    Addr f = r.block;
    // A write of zero bytes at position 0 cuts an existing file to nothing; the recorded length
    // follows.
    if (r.mode == file_mode::output) dos_write(in.machine, h, {});
    if (r.mode == file_mode::output) set_fcb_dword(in, f, fcb::length, 0);
    // Append is kept as output from here on, so the write and close paths have no separate case
    // for it.
    in.mem[f] = r.mode == file_mode::append ? file_mode::output : r.mode;
    // The first buffer is read during OPEN, so the buffer count is already 1 before the program
    // reads anything.
    if (r.mode == file_mode::input) refill(in, f);
    if (r.mode == file_mode::random) {
        in.mem.set_word(field(f, fcb::buffer_size), r.record_length);
        in.mem.set_word(field(f, fcb::record_length), r.record_length);
        std::memset(&in.mem[field(f, fcb::record)], 0, in.settings.record_length);
    }
    if (r.mode == file_mode::append) seek_append_position(in, f, fcb_dword(in, f, fcb::length));
}

HookResult open_disk(Interp& in, HookCall& call) {
    disk_open(in, *static_cast<OpenRequest*>(call.data));
    return HookResult::Complete;
}

HookResult close_disk(Interp& in, HookCall& call) {
    disk_close(in, call.value);
    return HookResult::Complete;
}

// One character to a disk file.
HookResult write_disk(Interp& in, HookCall& call) {
    if (fcb_device(in, call.value) != device_code::disk) return HookResult::Continue;
    disk_write_byte(in, call.value, call.ch);
    return HookResult::Complete;
}

// INPUT#, LINE INPUT# and INPUT$ take an end-of-file mark for the end: the rest of the file
// is never read.
HookResult read_disk(Interp& in, HookCall& call) {
    Addr f = call.value;
    auto& answer = *static_cast<DeviceAnswer*>(call.data);
    uint8_t c = 0;
    answer.end = !disk_read_byte(in, f, c);
    // Only sequential input stops at the mark; in a random record 0x1A is an ordinary byte.
    // Emptying in_left and setting end_of_data makes later reads fail too, without another refill.
    if (!answer.end && c == 0x1A && fcb_mode(in, f) == file_mode::input) {
        in.mem[field(f, fcb::in_left)] = 0;
        in.mem[field(f, fcb::end_of_data)] = 1;
        answer.end = true;
    }
    call.ch = answer.end ? 0x1A : c;
    return HookResult::Complete;
}

// A line end on a disk file is CR LF; WRITE# to a random file first pads the record with
// blanks so that they end it.
HookResult new_line_on_file(Interp& in, HookCall&) {
    if (in.console.output_to != OutputTo::file) return HookResult::Continue;
    Addr f = in.console.output_file;
    if (fcb_device(in, f) != device_code::disk) return HookResult::Continue;
    if (fcb_mode(in, f) == file_mode::random && in.mem[layout::write_statement]) {
        // Two places are left for CR and LF. A 32-byte record with 20 bytes used has 12 left, so
        // 10 blanks are written and the line end fills it exactly. With fewer than two places
        // left, disk_write_byte raises a field overflow.
        int left = in.mem.word(field(f, fcb::record_length)) -
                   in.mem.word(field(f, fcb::record_bytes));
        for (; left > 2; --left) disk_write_byte(in, f, ' ');
    }
    disk_write_byte(in, f, '\r');
    in.mem[field(f, fcb::column)] = 0;
    disk_write_byte(in, f, '\n');
    return HookResult::Complete;
}

HookResult loc_disk(Interp& in, HookCall& call) {
    Addr f = call.value;
    auto& answer = *static_cast<DeviceAnswer*>(call.data);
    uint16_t offset = fcb_mode(in, f) == file_mode::random ? fcb::record_loc : fcb::buffer_count;
    answer.value = Value::integer(static_cast<int16_t>(in.mem.word(field(f, offset))));
    return HookResult::Complete;
}

HookResult lof_disk(Interp& in, HookCall& call) {
    auto& answer = *static_cast<DeviceAnswer*>(call.data);
    // The length kept in the block, not one asked of DOS: disk_write_byte raises it as bytes enter
    // the buffer, so output not yet flushed is counted.
    answer.value = double_from_count(fcb_dword(in, call.value, fcb::length));
    return HookResult::Complete;
}

constexpr HookRegistration file_hooks[] = {
    {Hook::filename_no_device, parse_disk_name},
    {Hook::filename_drive_letter, parse_disk_name},
    {Hook::open_disk, open_disk},
    {Hook::close_disk, close_disk},
    {Hook::file_write_char, write_disk},
    {Hook::file_read_char, read_disk},
    {Hook::output_new_line, new_line_on_file},
    {Hook::loc_disk, loc_disk},
    {Hook::lof_disk, lof_disk},
};

} // namespace

// The last component in the 12-byte form: drive, 8 name and 3 extension positions.
void fill_name83(Interp& in, std::string_view leaf, uint8_t drive, FileName& out) {
    std::memset(out.name83, ' ', sizeof out.name83);
    out.name83[0] = drive;
    if (leaf == "." || leaf == "..") {  // this directory and the one above it
        std::memcpy(out.name83 + 1, leaf.data(), leaf.size());
        return;
    }
    // The first dot divides name from extension. A name starting with a dot, or with more than 8
    // characters before it, is refused; without a dot, characters past the eighth run into the
    // extension places.
    size_t dot = leaf.find('.');
    if (dot == 0 || (dot != std::string_view::npos && dot > 8))
        raise_error(in, err::bad_file_number);
    size_t slot = 0;
    for (size_t i = 0; i < leaf.size() && slot < 11; ++i) {
        auto c = static_cast<uint8_t>(leaf[i]);
        if (c < 0x20) raise_error(in, err::bad_file_number);
        if (i == dot) {
            // Jumps to the extension, leaving the blanks between: AB.C puts A and B at 1 and 2 and
            // C at 9. Characters beyond the third of the extension are dropped, so TEXT is kept as
            // TEX.
            slot = 8;
            continue;
        }
        out.name83[1 + slot++] = to_upper_ascii(c);
    }
}

bool disk_file_open(Interp& in, const uint8_t* name83, Addr except) {
    if (in.mem.word(layout::file_table) == 0) return false;
    for (uint8_t n = 0; n <= in.settings.file_count; ++n) {
        Addr g = fcb_address(in, n);
        if (g == except || fcb_mode(in, g) == file_mode::closed) continue;
        if (fcb_device(in, g) != device_code::disk) continue;
        // The compared form holds the drive and the last component but no directory, so equal
        // names in two directories of one drive count as the same file.
        if (std::memcmp(&in.mem[field(g, fcb::name)], name83, fcb::name_size) == 0) return true;
    }
    return false;
}

// Does not return: each path ends in raise_error, and callers go on to use the result of the DOS
// call without a further test.
void raise_dos_error(Interp& in, uint16_t dos_error) {
    // The parameter has the same name as the scope that holds the codes; before "::" the compiler
    // looks only for scopes and types, so both can be used here.
    if (dos_error == dos_error::access_denied || dos_error == dos_error::current_directory)
        raise_error(in, access_denied_error(in));
    for (const ErrorRow& row : dos_errors)
        if (row.dos == dos_error) raise_error(in, row.code);
    raise_error(in, err::device_io);
}

void disk_open(Interp& in, OpenRequest& r) {
    Addr f = r.block;
    if (r.name->wildcard) raise_error(in, err::bad_file_name);
    // Clearing starts at byte 1. Byte 0 holds the mode and is set only by start_mode, once the
    // file is really open. The name is copied afterwards because it lies within the block.
    uint16_t cleared = fcb_number(in, f) == 0 ? 42 : 42 + 137;
    std::memset(&in.mem[field(f, 1)], 0, cleared);
    std::memcpy(&in.mem[field(f, fcb::name)], r.name->name83, fcb::name_size);
    bool writes = r.mode == file_mode::output || r.mode == file_mode::append;
    // Only output and append insist on being alone; input and random may open a file that another
    // block already has open.
    if (writes && disk_file_open(in, r.name->name83, f)) raise_error(in, err::file_already_open);
    uint16_t h = open_handle(in, r);
    in.mem.set_word(field(f, fcb::handle), h);
    in.mem[field(f, fcb::device)] = device_code::disk;
    in.mem[field(f, fcb::width)] = no_wrap_width;
    record_handle_facts(in, r, h);
    start_mode(in, r, h);
}

// For a random file the byte goes into the record and nothing reaches the disk here; a full record
// raises a field overflow. On a file open for input the byte is dropped.
void disk_write_byte(Interp& in, Addr f, uint8_t c) {
    uint8_t mode = fcb_mode(in, f);
    if (mode == file_mode::random) {
        Addr counter = field(f, fcb::record_bytes);
        uint16_t at = in.mem.word(counter);
        if (at >= in.mem.word(field(f, fcb::record_length))) raise_error(in, err::field_overflow);
        in.mem[field(f, static_cast<uint16_t>(fcb::record + at))] = c;
        in.mem.set_word(counter, static_cast<uint16_t>(at + 1));
        return;
    }
    if (mode == file_mode::input) return;
    Addr pos = field(f, fcb::buffer_pos);
    uint16_t at = in.mem.word(pos);
    in.mem[field(f, static_cast<uint16_t>(fcb::buffer + at))] = c;
    in.mem.set_word(pos, static_cast<uint16_t>(at + 1));
    ++in.mem[field(f, fcb::out_count)];
    uint32_t file_pos = fcb_dword(in, f, fcb::file_pos) + 1;
    set_fcb_dword(in, f, fcb::file_pos, file_pos);
    if (file_pos > fcb_dword(in, f, fcb::length)) set_fcb_dword(in, f, fcb::length, file_pos);
    // Flushing as soon as the buffer fills keeps buffer_pos below buffer_size on entry: with size
    // 128 the byte stored at 127 triggers it, and with size 1 every byte does.
    if (at + 1u >= in.mem.word(field(f, fcb::buffer_size))) flush(in, f);
}

bool disk_read_byte(Interp& in, Addr f, uint8_t& c) {
    uint8_t mode = fcb_mode(in, f);
    if (mode == file_mode::random) {
        // Reads and writes of a random record share this position, so a read goes on from where
        // the last write stopped.
        Addr counter = field(f, fcb::record_bytes);
        uint16_t at = in.mem.word(counter);
        if (at >= in.mem.word(field(f, fcb::record_length))) raise_error(in, err::field_overflow);
        in.mem.set_word(counter, static_cast<uint16_t>(at + 1));
        c = in.mem[field(f, static_cast<uint16_t>(fcb::record + at))];
        return true;
    }
    if (mode == file_mode::output) return false;
    Addr left = field(f, fcb::in_left);
    if (in.mem[left] == 0) {
        if (in.mem[field(f, fcb::end_of_data)]) return false;
        refill(in, f);
        // Still empty after a refill means that the previous buffer ended exactly at the end of
        // the file.
        if (in.mem[left] == 0) return false;
    }
    Addr pos = field(f, fcb::buffer_pos);
    uint16_t at = in.mem.word(pos);
    c = in.mem[field(f, static_cast<uint16_t>(fcb::buffer + at))];
    in.mem.set_word(pos, static_cast<uint16_t>(at + 1));
    --in.mem[left];
    set_fcb_dword(in, f, fcb::file_pos, fcb_dword(in, f, fcb::file_pos) + 1);
    return true;
}

void disk_close(Interp& in, Addr f) {
    // Files opened for append are included, since their mode is output by now. Character devices
    // get no end-of-file mark. If the flush fails it has closed the handle and raised, so the
    // close below is not reached.
    if (fcb_mode(in, f) == file_mode::output && in.mem[field(f, fcb::char_device)] == 0) {
        disk_write_byte(in, f, 0x1A);
        flush(in, f);
    }
    dos_close(in.machine, handle_of(in, f));
    // Comes last because the handle is read from this block; the mode byte at its start is cleared
    // with the rest.
    std::memset(&in.mem[f], 0, 50);
}

void install_file_extension(Interp& in) {
    install_hooks(in.hooks, file_hooks);
    install_program_file_hooks(in);
    install_device_width(in);
    install_com_devices(in);
}

} // namespace basic
