// The extension's disk device, shared by its file statements, the random-file statements and
// the program files: operating-system errors, raw byte moves on a control block, and
// whole-file reads and writes for file 0.
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "files/files.h"
#include "files/program_files.h"

namespace basic {

// Maps an operating-system error number to the interpreter's error and raises it.
[[noreturn]] void raise_dos_error(Interp& in, uint16_t dos_error);

// The last component of a disk name in the 12-byte form of the control blocks: `drive`
// (1 = A:), then the name and extension in 8 and 3 positions, upper case; error 52 for a
// name that has no such form.
void fill_name83(Interp& in, std::string_view leaf, uint8_t drive, FileName& out);

// Whether a disk file with this drive and 8.3 name (12 bytes, as in a control block) is open,
// in any block but `except`.
bool disk_file_open(Interp& in, const uint8_t* name83, Addr except = 0);

// The disk open of OPEN (and of file 0).
void disk_open(Interp& in, OpenRequest& r);
// One byte into the file's buffer (the record buffer of a random file).
void disk_write_byte(Interp& in, Addr f, uint8_t c);
// One byte from the file's buffer, refilled as needed; false at the end of the data.
bool disk_read_byte(Interp& in, Addr f, uint8_t& c);
// Writes the end-of-file mark where due, flushes and closes the handle.
void disk_close(Interp& in, Addr f);

// The whole of a disk file (error 53 when it does not exist).
std::string read_disk_file(Interp& in, const FileName& name);
// Creates (or empties) the disk file and writes `bytes` followed by the end-of-file mark.
void write_disk_file(Interp& in, const FileName& name, std::span<const uint8_t> bytes);

// A 32-bit count as a double-precision value.
Value double_from_count(uint32_t n);

// Random files: the current record number (32 bits over its three fields) and the record.
uint32_t current_record(const Interp& in, Addr f);
void set_current_record(Interp& in, Addr f, uint32_t record);

// Statement handlers of the extension's file statements (0xFE table) and the overrides.
TextPos stmt_field(Interp& in, TextPos pos);
TextPos stmt_lset(Interp& in, TextPos pos);
TextPos stmt_rset(Interp& in, TextPos pos);
TextPos stmt_get(Interp& in, TextPos pos);
TextPos stmt_put(Interp& in, TextPos pos);
TextPos stmt_lock(Interp& in, TextPos pos);
TextPos stmt_unlock(Interp& in, TextPos pos);
TextPos stmt_reset(Interp& in, TextPos pos);
TextPos stmt_open_ext(Interp& in, TextPos pos);
TextPos stmt_close_ext(Interp& in, TextPos pos);
TextPos stmt_write_ext(Interp& in, TextPos pos);
TextPos fn_eof_ext(Interp& in, TextPos pos);

// The 0xFD functions of the random files: CVI, CVS, CVD, MKI$, MKS$, MKD$ (0x81-0x86).
TextPos fn_cvi(Interp& in, TextPos pos);
TextPos fn_cvs(Interp& in, TextPos pos);
TextPos fn_cvd(Interp& in, TextPos pos);
TextPos fn_mki(Interp& in, TextPos pos);
TextPos fn_mks(Interp& in, TextPos pos);
TextPos fn_mkd(Interp& in, TextPos pos);

// Attaches the file hooks: disk names, the disk device, new line on files, program files,
// WIDTH on files and devices, and the serial ports.
void install_file_extension(Interp& in);
// WIDTH #n, w and WIDTH "device", w.
void install_device_width(Interp& in);
// The COM1 and COM2 devices: their names, their device table and their interrupt handlers.
void install_com_devices(Interp& in);
void install_program_file_hooks(Interp& in);

// CHAIN [MERGE] name$ [, [line] [, ALL] [, DELETE range]] and COMMON var [, var ...]
// (0xFE 0x8C and 0xFE 0x8B).
TextPos stmt_chain(Interp& in, TextPos pos);
TextPos stmt_common(Interp& in, TextPos pos);
// Hook point 0xDB, the end of a program file read as text: completes a CHAIN that loaded or
// merged it (diverts to where the chained program starts).
HookResult chain_load_ended(Interp& in, HookCall& call);

// Fixed places of the extension's file state.
namespace layout {
constexpr uint16_t write_statement = files_base + 3;  // byte: WRITE is running

// CHAIN, from the statement to the start of the chained program.
constexpr uint16_t chain_in_progress = files_base + 0xC0;      // byte: a text load ends a CHAIN
constexpr uint16_t chain_start_line = files_base + 0xC2;       // word: 0 = the first line
constexpr uint16_t chain_option_base = files_base + 0xC4;      // byte: OPTION BASE to keep
constexpr uint16_t chain_option_base_set = files_base + 0xC5;  // byte: its given-flag
constexpr uint16_t chain_kept_at = files_base + 0xC6;          // word: where kept records wait
constexpr uint16_t chain_simple_bytes = files_base + 0xC8;     // word: their simple records
constexpr uint16_t chain_array_bytes = files_base + 0xCA;      // word: their arrays
}

} // namespace basic
