// The operating-system services (function interrupt 21h) on POSIX: handles, files and
// directories of DOS-like drives (C: is the directory the interpreter was started in; names
// are 8.3 and looked up case-insensitively), the clock, date and time, the environment block
// and program prefix in low memory, and the console question for the standard handles.
// Failures return DOS error numbers, which the interpreter maps to its own errors.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace basic {

struct Machine;

namespace dos_error {
constexpr uint16_t invalid_function = 1;
constexpr uint16_t file_not_found = 2;
constexpr uint16_t path_not_found = 3;
constexpr uint16_t too_many_files = 4;
constexpr uint16_t access_denied = 5;
constexpr uint16_t invalid_handle = 6;
constexpr uint16_t not_enough_memory = 8;
constexpr uint16_t invalid_access = 12;
constexpr uint16_t invalid_data = 13;
constexpr uint16_t invalid_drive = 15;
constexpr uint16_t current_directory = 16;
constexpr uint16_t not_same_device = 17;
constexpr uint16_t no_more_files = 18;
constexpr uint16_t general_failure = 31;
constexpr uint16_t sharing_violation = 32;
constexpr uint16_t lock_violation = 33;
constexpr uint16_t file_exists = 80;
constexpr uint16_t cannot_make = 82;  // directory entry cannot be made
} // namespace dos_error

// Result of a service: error 0 means success, `value` holds what it returns.
struct DosResult {
    uint16_t error = 0;
    uint32_t value = 0;
    explicit operator bool() const { return error == 0; }
};

struct ExtendedError {
    uint16_t code = 0;
    uint8_t error_class = 0, action = 0, locus = 0;
};

// Whether standard input/output count as the console.  Automatic asks the host handle:
// a terminal is the console, anything else is redirected.
enum class ConsoleMode : uint8_t { automatic, console, redirected };

// Device information word bits (function 44h, subfunction 0).
namespace device_info {
constexpr uint16_t console_input = 0x01, console_output = 0x02, null_device = 0x04,
                   raw = 0x20, not_eof = 0x40, character_device = 0x80;
}

namespace file_attr {
constexpr uint8_t read_only = 0x01, hidden = 0x02, system = 0x04, directory = 0x10,
                  archive = 0x20;
}

struct FindEntry {
    std::string name;        // 8.3 in the machine's character set: "NAME.EXT" or "NAME"
    uint8_t attribute = 0;
    uint32_t size = 0;
    uint16_t date = 0, time = 0;
};

struct DosDate {
    uint16_t year = 1980;
    uint8_t month = 1, day = 1, weekday = 0;
};
struct DosTime {
    uint8_t hour = 0, minute = 0, second = 0, hundredths = 0;
};
struct FreeSpace {
    uint16_t sectors_per_cluster = 0, bytes_per_sector = 0, free_clusters = 0,
             total_clusters = 0;
};

constexpr int dos_handle_count = 20;

struct DosHandle {
    int fd = -1;
    bool owned = false;        // closed by the operating system when the handle closes
    bool standard = false;     // one of handles 0-2: the console stream, converted to UTF-8
    uint16_t info = 0;         // device information word
    uint16_t date = 0, time = 0;
    uint32_t pending_code = 0; // partial UTF-8 sequence read from a standard stream
    uint8_t pending_left = 0;
    bool last_was_cr = false;
};

// A command for the host to run: the text for its shell (empty: an interactive shell), the
// environment as UTF-8 "NAME=value" entries, and the host directory to run it in.
struct HostCommand {
    std::string command;
    std::vector<std::string> environment;
    std::string directory;
};

// Runs the command through the host's shell (/bin/sh -c), or the user's shell when the
// command is empty, and waits for it: the exit status, or -1 when it could not start.
int run_host_command(const HostCommand& command);

// The name of the command interpreter the environment's COMSPEC names when the host gives
// none: SHELL runs host commands through it.
constexpr std::string_view dos_command_interpreter = "C:\\COMMAND.COM";

// While SHELL runs a command the byte at `shell_marker_address` holds 2; a host program sees
// it as the environment variable `shell_marker_variable`, so that an interpreter started
// inside the command refuses to run.
constexpr uint32_t shell_marker_address = 0x050F;
constexpr const char* shell_marker_variable = "BASIC_SHELL";

// A failure the operating system reports through its critical-error interrupt (24h) rather
// than as an error return: the medium is write-protected (a read-only file system here), the
// drive is not ready, or a read or write failed on it.
namespace critical {
constexpr uint8_t write_protected = 0, not_ready = 2, general_failure = 12;
}
struct CriticalError {
    uint8_t code = 0;
    uint8_t drive = 2;  // 0 = A:
};

struct DosState {
    std::array<std::string, 26> drive_roots;   // host directory of each drive, "" = none
    std::array<std::string, 26> current_dirs;  // per drive, without drive and leading '\'
    uint8_t current_drive = 2;                  // C:
    std::array<DosHandle, dos_handle_count> handles;
    std::array<ConsoleMode, 2> console{ConsoleMode::automatic, ConsoleMode::automatic};
    ExtendedError last_error;
    uint8_t call_failed = 0;  // 1: a service failed since the interpreter last cleared this
    int64_t clock_offset_us = 0;   // DATE$ and TIME$ move the machine's clock, not the host's
    bool ctrl_break_check = true;
    std::vector<FindEntry> found;  // the directory search in progress
    size_t found_next = 0;
    std::array<char32_t, 256> charset{};  // the 8-bit set against Unicode, for names and streams
    // Runs a command for SHELL.  A host that owns the terminal replaces it with one that gives
    // the terminal up meanwhile.
    std::function<int(const HostCommand&)> run_command = run_host_command;
    // The interpreter's critical-error handler: it turns the failure into an error of its own
    // and does not return.  Without one the call fails with the error number the failure
    // maps to.
    std::function<void(const CriticalError&)> critical_error;
};

// Start-up: drive C: at `start_dir`, the standard handles, the environment block from
// `environment` ("NAME=value" strings in UTF-8; entries that do not fit are left out).
void dos_start(Machine& machine, const std::string& start_dir,
               const std::vector<std::string>& environment);
// Writes the program prefix (environment segment, command tail) at prefix_segment.
void dos_build_prefix(Machine& machine, std::string_view command_tail);
bool dos_set_environment(Machine& machine, const std::vector<std::string>& entries);
// The environment block's entries as bytes of the machine's set, in order.
std::vector<std::string> dos_environment(Machine& machine);
// The index of the entry named exactly `name` (followed by "="), or -1.
int dos_environment_index(const std::vector<std::string>& entries, std::string_view name);
// Rewrites the block with `entries` (bytes); false, leaving it unchanged, when they do not
// fit in it.
bool dos_store_environment(Machine& machine, const std::vector<std::string>& entries);

// Handles and files.  Names are bytes of the machine's set with drive and path.
DosResult dos_create(Machine& machine, std::string_view name, uint8_t attribute);  // 3Ch
DosResult dos_open(Machine& machine, std::string_view name, uint8_t mode);         // 3Dh
DosResult dos_close(Machine& machine, uint16_t handle);                            // 3Eh
DosResult dos_read(Machine& machine, uint16_t handle, std::span<uint8_t> buffer);  // 3Fh
// 40h: writing 0 bytes cuts the file at the current position.
DosResult dos_write(Machine& machine, uint16_t handle, std::span<const uint8_t> data);
DosResult dos_delete(Machine& machine, std::string_view name);                     // 41h
DosResult dos_seek(Machine& machine, uint16_t handle, int32_t offset, uint8_t method);  // 42h
DosResult dos_device_info(Machine& machine, uint16_t handle);                      // 44h/00h
DosResult dos_set_raw(Machine& machine, uint16_t handle, bool raw);                // 44h/01h
// 44h/02h and 44h/03h: control data from and to a handle's device driver.  The host's files
// and devices take none: every handle answers invalid function.
DosResult dos_ioctl_receive(Machine& machine, uint16_t handle, std::span<uint8_t> buffer);
DosResult dos_ioctl_send(Machine& machine, uint16_t handle, std::span<const uint8_t> data);
DosResult dos_file_date_time(Machine& machine, uint16_t handle);  // 57h: date << 16 | time
DosResult dos_rename(Machine& machine, std::string_view from, std::string_view to);  // 56h
DosResult dos_lock(Machine& machine, uint16_t handle, uint32_t offset, uint32_t length,
                   bool unlock);                                                   // 5Ch
ExtendedError dos_extended_error(Machine& machine);                                // 59h
// A host call on drive `drive` (0 = A:) failed with `host_errno`: a critical failure goes to
// the critical-error handler (the extended error recorded first); otherwise, or without a
// handler, the error number it maps to.
uint16_t dos_host_failure(Machine& machine, int host_errno, uint8_t drive);

// Directories and drives.
DosResult dos_find_first(Machine& machine, std::string_view pattern, uint8_t attribute,
                         FindEntry& entry);                                        // 4Eh
DosResult dos_find_next(Machine& machine, FindEntry& entry);                       // 4Fh
DosResult dos_mkdir(Machine& machine, std::string_view path);                      // 39h
DosResult dos_rmdir(Machine& machine, std::string_view path);                      // 3Ah
DosResult dos_chdir(Machine& machine, std::string_view path);                      // 3Bh
// 47h: drive 0 = current, 1 = A:; the path without drive and leading backslash.
DosResult dos_current_directory(Machine& machine, uint8_t drive, std::string& path);
DosResult dos_free_space(Machine& machine, uint8_t drive, FreeSpace& space);       // 36h
uint8_t dos_current_drive(Machine& machine);                                       // 19h
uint8_t dos_select_drive(Machine& machine, uint8_t drive);                         // 0Eh
void dos_disk_reset(Machine& machine);                                             // 0Dh

// Clock and system.
DosDate dos_get_date(Machine& machine);                                            // 2Ah
bool dos_set_date(Machine& machine, uint16_t year, uint8_t month, uint8_t day);    // 2Bh
DosTime dos_get_time(Machine& machine);                                            // 2Ch
bool dos_set_time(Machine& machine, DosTime time);                                 // 2Dh
struct DosVersion {
    uint8_t major = 3, minor = 30;
};
DosVersion dos_version(Machine& machine);                                          // 30h
bool dos_ctrl_break_check(Machine& machine);                                       // 33h/00h
void dos_set_ctrl_break_check(Machine& machine, bool on);                          // 33h/01h
uint8_t dos_switch_char(Machine& machine);                                         // 37h
void dos_printer_output(Machine& machine, uint8_t byte);                           // 05h
void dos_string_output(Machine& machine, std::string_view text);                   // 09h ("$" ends)
// 4Bh: runs the command interpreter with a command tail ("/C command", or empty) and the
// environment block; returns its status or an error.
DosResult dos_execute(Machine& machine, std::string_view program, std::string_view tail);
// Whether `program` can be run: the command interpreter always, another file when it opens.
DosResult dos_find_program(Machine& machine, std::string_view program);

} // namespace basic
