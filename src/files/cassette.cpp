// The cassette device's operations on a control block: open with the search for a header,
// close, write and read a character in the data blocks, EOF.
//
// The cassette state sits in the files range of the interpreter state; the 256-byte block
// buffer, too large for that range, is in the interpreter's own memory just below its data
// area, where the BIOS reads and writes blocks like any other buffer.
#include "files/cassette.h"

#include <cstring>

#include "expr/output.h"
#include "platform/cassette.h"
#include "platform/machine.h"
#include "text/tokens.h"

namespace basic {
namespace {

namespace place {
constexpr uint16_t mode = layout::files_base + 0x10;       // 0 none open, 0xFF output, 1 input
constexpr uint16_t more_data = layout::files_base + 0x11;  // 1 while more data may follow
constexpr uint16_t header = layout::files_base + 0x20;     // 17 bytes: the header being written
}  // namespace place

constexpr uint8_t open_for_output = 0xFF, open_for_input = 1;
constexpr uint16_t block_segment = cassette_block_segment;
constexpr uint16_t block_size = 256;
constexpr uint16_t header_size = 17;
constexpr uint8_t header_mark = 0xA5;
constexpr uint16_t name_size = 8;
constexpr uint8_t count_field = 0x2B;  // the count byte of the current block

uint8_t block_byte(Interp& in, uint8_t i) {
    return mem_read(in.machine, linear(block_segment, i));
}
void set_block_byte(Interp& in, uint8_t i, uint8_t b) {
    mem_write(in.machine, linear(block_segment, i), b);
}

uint8_t& fcb_byte(Interp& in, Addr f, uint16_t offset) {
    return in.mem[Addr(f + offset)];
}
uint8_t fcb_byte(const Interp& in, Addr f, uint16_t offset) {
    return in.mem[Addr(f + offset)];
}

void check_read(Interp& in, uint8_t status) {
    if (status != cassette_status::ok) raise_cassette_read_error(in, status);
}

// The 8 name positions of the text after the colon: the part before the dot, blank-padded.
void cassette_name(Interp& in, const std::string& typed, uint8_t* name) {
    std::string text = typed;
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    std::memset(name, ' ', name_size);
    size_t dot = text.find('.');
    if (dot == 0 || (dot != std::string::npos && dot > name_size))
        raise_error(in, err::bad_file_number);
    for (size_t i = 0; i < text.size(); ++i)
        if (static_cast<uint8_t>(text[i]) < 0x20) raise_error(in, err::bad_file_number);
    size_t n = std::min<size_t>(dot == std::string::npos ? text.size() : dot, name_size);
    std::memcpy(name, text.data(), n);
}

// The letter a type byte is reported with.
char type_letter(uint8_t type) {
    if (!(type & 0xE1)) return 'D';
    if (type & 0x20) return 'P';
    if (type & 0x80) return 'B';
    if (type & 0x40) return 'A';
    return 'M';
}

bool header_matches(Interp& in, uint8_t wanted) {
    static constexpr uint8_t blanks[name_size] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    const uint8_t* name = &in.mem[Addr(place::header + 1)];
    bool any_name = std::memcmp(name, blanks, name_size) == 0;
    for (uint8_t i = 0; i < name_size && !any_name; ++i)
        if (block_byte(in, static_cast<uint8_t>(1 + i)) != name[i]) return false;
    uint8_t found = block_byte(in, 9);
    return found == wanted || (wanted == cassette_type::data && !(found & cassette_type::image));
}

// In direct mode every header passed is reported: "NAME.T Found." or " Skipped.".
void report_header(Interp& in, bool match) {
    if (in.current_line != direct_mode_line) return;
    for (uint8_t i = 1; i <= name_size; ++i)
        output_char(in, block_byte(in, i));
    output_char(in, '.');
    output_char(in, static_cast<uint8_t>(type_letter(block_byte(in, 9))));
    output_bytes(in, match ? " Found." : " Skipped.");
    output_char(in, 0xFF);
    output_char(in, '\r');
}

void read_data_block(Interp& in, Addr f) {
    check_read(in, bios_cassette_read(in.machine, block_segment, 0, block_size));
    fcb_byte(in, f, count_field) = block_byte(in, 0);
    fcb_byte(in, f, fcb::column) = 1;
}

bool block_is_empty(const Interp& in, Addr f) {
    return fcb_byte(in, f, count_field) == 1;
}

// Headers are read until one matches; Ctrl-Break ends the search with error 53.  A search
// that reaches the end of the tape goes on from its start, as the user would wind the tape
// back (there is no statement for it), up to where it began: a file recorded earlier is found
// after later ones, and only a search of the whole tape ends in error 24.
void search_tape(Interp& in, Addr f, uint8_t wanted) {
    CassetteState& tape = cassette_recorder(in.machine);
    const uint64_t began = tape.position;
    uint64_t end = 0;  // where the end of the tape was met, once it was
    for (;;) {
        if (end != 0 && tape.position >= began) {
            // Nothing on the whole tape: it is left at its end, so that the next recording
            // erases nothing.
            tape.position = end;
            raise_cassette_read_error(in, cassette_status::no_data);
        }
        uint8_t status = bios_cassette_read(in.machine, block_segment, 0, header_size);
        if (status == cassette_status::no_data && end == 0 && began != 0) {
            end = tape.position;
            cassette_rewind(in.machine);
            continue;
        }
        check_read(in, status);
        if (in.break_flag.exchange(0)) raise_error(in, err::file_not_found);
        if (block_byte(in, 0) != header_mark) continue;
        bool match = header_matches(in, wanted);
        report_header(in, match);
        if (match) break;
    }
    uint8_t found = block_byte(in, 9);
    fcb_byte(in, f, fcb::cassette_type) = found;
    if (!is_stream_type(found)) return;
    read_data_block(in, f);
    if (block_is_empty(in, f)) in.mem[place::more_data] = 0;
}

}  // namespace

void check_cassette_write(Interp& in, uint8_t status) {
    if (status != cassette_status::ok) raise_error(in, err::device_io);
}

void raise_cassette_read_error(Interp& in, uint8_t status) {
    raise_error(in, status == cassette_status::no_data ? err::device_timeout : err::device_io);
}

uint16_t cassette_found_word(Interp& in, uint8_t offset) {
    return static_cast<uint16_t>(block_byte(in, offset) |
                                 block_byte(in, static_cast<uint8_t>(offset + 1)) << 8);
}

void cassette_write_header(Interp& in, uint16_t length, uint16_t segment, uint16_t offset) {
    in.mem.set_word(Addr(place::header + 10), length);
    in.mem.set_word(Addr(place::header + 12), segment);
    in.mem.set_word(Addr(place::header + 14), offset);
    in.mem[Addr(place::header + 16)] = 0;
    check_cassette_write(
        in, bios_cassette_write(in.machine, data_segment, place::header, header_size));
}

void cassette_abandon(Interp& in, Addr f) {
    in.mem[place::mode] = 0;
    fcb_byte(in, f, fcb::cassette_type) = 0;
    in.mem[f] = file_mode::closed;
}

void cassette_open(Interp& in, const OpenRequest& r, uint8_t type) {
    if (in.mem[place::mode] != 0) raise_error(in, err::file_already_open);
    uint8_t mode = r.mode == file_mode::random ? file_mode::input : r.mode;
    if (mode != file_mode::input && mode != file_mode::output) raise_error(in, err::bad_file_mode);
    uint8_t name[name_size];
    cassette_name(in, r.name->path, name);
    Addr f = r.block;
    start_device_block(in, f, device_code::cas1, no_wrap_width);  // closed until the open succeeds
    fcb_byte(in, f, fcb::cassette_type) = type;
    in.mem[place::more_data] = 1;
    std::memset(&in.mem[place::header], 0, header_size);
    in.mem[place::header] = header_mark;
    std::memcpy(&in.mem[Addr(place::header + 1)], name, name_size);
    in.mem[Addr(place::header + 9)] = type;
    if (mode == file_mode::output) {
        if (is_stream_type(type))
            check_cassette_write(
                in, bios_cassette_write(in.machine, data_segment, place::header, header_size));
        in.mem[place::mode] = open_for_output;
    } else {
        search_tape(in, f, type);
        in.mem[place::mode] = open_for_input;
    }
    fcb_byte(in, f, fcb::column) = 1;
    in.mem[f] = mode;
}

void cassette_close(Interp& in, Addr f) {
    bool writing = fcb_mode(in, f) == file_mode::output;
    uint8_t type = fcb_byte(in, f, fcb::cassette_type);
    // The state is reset first, so that a failing last write leaves no file half open.
    cassette_abandon(in, f);
    if (!writing || !is_stream_type(type)) return;
    uint8_t count = fcb_byte(in, f, fcb::column);
    set_block_byte(in, 0, count);
    check_cassette_write(in, bios_cassette_write(in.machine, block_segment, 0, count));
    cassette_pause(in);
}

void cassette_pause(Interp& in) {
    // The recorder's motor runs on a moment after a recording so that the next one leaves a
    // gap; a tape image has no gap to leave, so there is nothing to wait for.
    bios_cassette_motor(in.machine, true);
    bios_cassette_motor(in.machine, false);
}

void cassette_write_char(Interp& in, Addr f, uint8_t c) {
    if (fcb_mode(in, f) != file_mode::output ||
        !is_stream_type(fcb_byte(in, f, fcb::cassette_type)))
        raise_error(in, err::bad_file_mode);
    uint8_t& position = fcb_byte(in, f, fcb::column);
    set_block_byte(in, position, c);
    if (++position != 0) return;
    set_block_byte(in, 0, 0);  // a full block
    check_cassette_write(in, bios_cassette_write(in.machine, block_segment, 0, block_size));
    position = 1;
}

bool cassette_read_char(Interp& in, Addr f, uint8_t& c) {
    if (fcb_mode(in, f) != file_mode::input || !is_stream_type(fcb_byte(in, f, fcb::cassette_type)))
        raise_error(in, err::bad_file_mode);
    if (in.mem[place::more_data] == 0) return false;
    uint8_t& position = fcb_byte(in, f, fcb::column);
    c = block_byte(in, position++);
    uint8_t count = fcb_byte(in, f, count_field);
    if (position != count) return true;
    if (count != 0) {
        in.mem[place::more_data] = 0;  // that was the last data byte of the file
    } else {
        read_data_block(in, f);
        if (block_is_empty(in, f)) in.mem[place::more_data] = 0;
    }
    return true;
}

bool cassette_at_end(const Interp& in, Addr f) {
    return in.mem[place::more_data] == 0 && fcb_byte(in, f, fcb::look_ahead) == 0;
}

}  // namespace basic
