// The file table: one control block per file number 0 to the file count, in the data area
// after the note queue and the serial blocks, found through the file pointer table.  The
// control block's fields, the device codes, and the routines every file statement uses:
// find and select a file, read a character, close one file or all of them.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/interp.h"

namespace basic {

// Byte offsets within a file control block.
namespace fcb {
constexpr uint16_t mode = 0x00;
constexpr uint16_t name = 0x01;          // drive number (1 = A:) and 8 + 3 characters
constexpr uint16_t name_size = 12;
constexpr uint16_t buffer_pos = 0x0D;    // word: bytes used or consumed in the buffer
constexpr uint16_t buffer_size = 0x0F;   // word
constexpr uint16_t length = 0x11;        // 4 bytes: the file length (LOF)
constexpr uint16_t date = 0x15;
constexpr uint16_t time = 0x17;
constexpr uint16_t handle = 0x19;
constexpr uint16_t valid = 0x1B;         // word: valid bytes after the last read
constexpr uint16_t file_pos = 0x1D;      // 4 bytes: position of the next byte in the file
constexpr uint16_t look_ahead = 0x21;    // 0 = none
constexpr uint16_t char_device = 0x22;   // 0x80 when the handle is a character device
constexpr uint16_t record_low = 0x23;    // random: low 24 bits of the current record
constexpr uint16_t end_of_data = 0x26;
constexpr uint16_t buffer_count = 0x27;  // word: buffers read or written (LOC)
constexpr uint16_t out_count = 0x29;
constexpr uint16_t in_left = 0x2A;
constexpr uint16_t device = 0x2E;
constexpr uint16_t width = 0x2F;
constexpr uint16_t cassette_type = 0x31;
constexpr uint16_t column = 0x32;
constexpr uint16_t buffer = 0x33;        // the sequential buffer, 128 bytes
constexpr uint16_t buffer_bytes = 128;
constexpr uint16_t file0_size = 0xB3;    // 179: block 0 ends with the sequential buffer
constexpr uint16_t record_length = 0xB3; // word: LEN (blocks 1..n)
constexpr uint16_t record_high = 0xB5;   // random: top 8 bits of the current record
constexpr uint16_t record_loc = 0xB7;    // word: low 16 bits of the current record
constexpr uint16_t record_bytes = 0xBA;  // word: bytes moved by PRINT#/INPUT# since GET/PUT
constexpr uint16_t record = 0xBC;        // the record buffer
constexpr uint16_t file_size_base = 0xBC;  // 188 + the record length limit
} // namespace fcb

namespace file_mode {
constexpr uint8_t closed = 0, input = 1, output = 2, random = 4, append = 8;
}

namespace device_code {
constexpr uint8_t disk = 0x00, kybd = 0xFF, scrn = 0xFE, lpt1_core = 0xFD, cas1 = 0xFC,
                  com1 = 0xFB, com2 = 0xFA, lpt1 = 0xF9, lpt2 = 0xF8, lpt3 = 0xF7;
}

// The devices served by the extension's own device tables: COM1, COM2, LPT1-LPT3.
constexpr bool is_extension_device(uint8_t code) {
    return code >= device_code::lpt3 && code <= device_code::com1;
}

// Fixed places of the files subsystem in the interpreter state.
namespace layout {
constexpr uint16_t file_table = files_base;          // word: the file pointer table
constexpr uint16_t keep_files = files_base + 2;      // byte: clearing the program keeps files
}

// Bytes the file pointer table and the control blocks take for the given settings.
uint32_t file_table_size(const StartupSettings& s);
// Writes the file pointer table at `at` (followed by the control blocks, all closed) and
// records where it is.  Returns the address after the last block.
uint32_t build_file_table(Interp& in, Addr at);

// The control block of file `n` (0 to the file count).
Addr fcb_address(const Interp& in, uint8_t n);
inline uint8_t fcb_mode(const Interp& in, Addr f) { return in.mem[f]; }
inline uint8_t fcb_device(const Interp& in, Addr f) { return in.mem[Addr(f + fcb::device)]; }
uint32_t fcb_dword(const Interp& in, Addr f, uint16_t offset);
void set_fcb_dword(Interp& in, Addr f, uint16_t offset, uint32_t v);
// The file number whose block is `f`.
uint8_t fcb_number(const Interp& in, Addr f);

// Find file n: error 52 when n is above the file count (or negative).
Addr find_file(Interp& in, int n);
// As find_file, and the file must be open (error 52).
Addr select_file(Interp& in, int n);
// Reads `[#]n` at the character in hand (a user file number 1..count, error 52 for 0).
int read_file_number(Interp& in, TextPos& pos);

// The plain word `w` (letters that are no keyword, such as AS or OUTPUT) at the character in
// hand, in either case: passed over when it is there.
bool accept_word(Interp& in, TextPos& pos, std::string_view w);

// `#n,` at the start of PRINT, WRITE, INPUT and LINE INPUT: the open file's block (error 54
// when it is not open in a mode that allows `for_output`).
Addr file_prefix(Interp& in, TextPos& pos, bool for_output);

// A name as file-name parsing leaves it: the device, and for a disk file the drive and path
// as typed (".BAS" added on file 0) with its 12-byte drive-and-8.3 form.
struct FileName {
    uint8_t device = device_code::cas1;
    std::string path;
    uint8_t name83[fcb::name_size] = {};
    bool wildcard = false;
};

// Whether `typed` is `name` (upper case) in either case.
bool same_name(std::string_view typed, std::string_view name);

// Parses the string in the accumulator as a file name; `file0` for the program and image
// statements, which give a disk name without an extension ".BAS".
FileName parse_file_name(Interp& in, bool file0);

// A disk name for the extension to parse (hook points 0xAB and 0xAC, `data`): the text as
// typed, with or without its drive prefix.
struct DiskNameRequest {
    std::string text;
    bool file0 = false;
    FileName result;
};

// What OPEN hands the disk device (hook point 0xDF, `data`).
struct OpenRequest {
    Addr block = 0;
    uint8_t mode = 0;
    uint16_t record_length = 128;
    int access = -1;      // the ACCESS value (0 read, 1 write, 2 read/write), -1 none
    uint8_t sharing = 0;  // the lock clause's sharing bits
    const FileName* name = nullptr;
};

// A control block opened on a device: the fields up to the column cleared (the mode closed),
// the device, its line width, a one-byte buffer.
void start_device_block(Interp& in, Addr f, uint8_t device, uint8_t width);

// Opens file block `f` on `name` in `mode`: a device through its open operation, a disk
// file through the extension (error 68 without one).
void open_file(Interp& in, OpenRequest& request);

// The operations of a device table, by their numbers.
enum class DeviceOp : uint8_t {
    open = 0x00,
    close = 0x02,
    block_transfer = 0x04,  // GET and PUT with a byte count
    write_char = 0x06,
    read_char = 0x08,
    loc = 0x0A,
    lof = 0x0C,
    eof = 0x0E,
    reserved = 0x10,
    put_back = 0x12,
    width = 0x14,
};

// One operation on an extension device (hook point 0xA9, `data`).
struct DeviceRequest {
    DeviceOp op = DeviceOp::reserved;
    uint8_t device = 0;      // the device code (also for WIDTH "name", which has no block)
    Addr block = 0;          // the control block (0 for WIDTH "name")
    uint8_t ch = 0;          // write_char, put_back: the byte; read_char: the byte read
    uint16_t count = 0;      // block_transfer: bytes to move; width: the width
    bool put = false;        // block_transfer: PUT (else GET)
    OpenRequest* open = nullptr;
    Value value{};           // loc, lof, eof
};

// Runs an operation of an extension device through its device table; error 68 when the
// device has no table (not fitted, or no extension).
void device_operation(Interp& in, DeviceRequest& request);

// One byte from file block `f` (the look-ahead byte first); false at the end of its data.
bool file_read_char(Interp& in, Addr f, uint8_t& c);
// Keeps `c` to be read again first.
void file_put_back(Interp& in, Addr f, uint8_t c);

// Closes file n if it is open (disk files through the extension); nothing when closed.
void close_file(Interp& in, uint8_t n);
// Closes the user files from the file count down to 1, then file 0.
void close_all_files(Interp& in);

// Statements and functions of the file table.
TextPos stmt_open(Interp& in, TextPos pos);
TextPos stmt_close(Interp& in, TextPos pos);
TextPos fn_eof(Interp& in, TextPos pos);
TextPos fn_loc(Interp& in, TextPos pos);
TextPos fn_lof(Interp& in, TextPos pos);

// INPUT # and LINE INPUT #: `pos` is on the `#`.
TextPos input_from_file(Interp& in, TextPos pos);
TextPos line_input_from_file(Interp& in, TextPos pos);
// INPUT$(n, #f): n bytes of file f into a new temporary string.
void input_chars_from_file(Interp& in, int f, uint8_t n);

// What LOC, LOF and the disk-only operations ask the extension (hook points 0xE4, 0xE6,
// 0xE7, `data`).
struct DeviceAnswer {
    bool end = false;  // read: the end of the data
    Value value;       // LOC, LOF
};

// The program and memory-image statements hand the extension their parsed form (hook
// points 0xE9 load, 0xEA save, 0xEB BSAVE, 0xEC BLOAD, `data`).
enum class ProgramOp : uint8_t { load, run, merge, save, bsave, bload };

struct ProgramFileRequest {
    ProgramOp op = ProgramOp::load;
    FileName name;
    bool run_after = false;  // RUN and LOAD ,R
    uint8_t save_form = 0;   // SAVE: 0 tokenized, 'A' text, 'P' scrambled
    uint16_t offset = 0;     // BSAVE, BLOAD
    uint16_t length = 0;     // BSAVE
    bool offset_given = false;
};

TextPos stmt_load(Interp& in, TextPos pos);
TextPos stmt_merge(Interp& in, TextPos pos);
TextPos stmt_save(Interp& in, TextPos pos);
TextPos stmt_bsave(Interp& in, TextPos pos);
TextPos stmt_bload(Interp& in, TextPos pos);
// RUN name$ [, R]: `pos` on the name.
TextPos run_program_file(Interp& in, TextPos pos);

} // namespace basic
