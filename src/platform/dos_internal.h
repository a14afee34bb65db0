// Shared by the operating-system service files: name resolution and the character-set
// conversion between the machine's 8-bit names and streams and the host's UTF-8.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos.h"

namespace basic {

// A DOS name resolved to the host file system.
struct ResolvedName {
    uint16_t error = 0;
    uint8_t drive = 2;          // 0 = A:
    std::string dos_dir;        // directory on the drive, e.g. "SUB\\DIR" ("" = root)
    std::string leaf;           // 8.3 name, upper case, in the machine's set ("" = directory)
    std::string host_dir;       // host path of dos_dir
    std::string host_path;      // host path of the leaf (existing spelling, or a new one)
    bool exists = false;
    bool directory = false;     // the leaf exists and is a directory
};

// Splits off the drive and walks the directories case-insensitively.  `allow_wildcards`
// lets the leaf hold * and ? (directory searches).
ResolvedName resolve_name(Machine& machine, std::string_view name, bool allow_wildcards = false);

// The 8.3 form of a host directory entry in the machine's set, or "" when the entry has no
// such form (too long, characters outside the set, several dots).
std::string short_name_of(const DosState& dos, const std::string& host_name);

// Whether an 8.3 name matches a pattern with * and ? as the directory search defines them.
bool matches_pattern(std::string_view name, std::string_view pattern);

std::string bytes_to_utf8(const DosState& dos, std::string_view bytes);
void append_utf8(std::string& out, char32_t code);
// Returns false if a character has no code in the machine's set.
bool utf8_to_bytes(const DosState& dos, std::string_view utf8, std::string& out);
int code_of(const DosState& dos, char32_t unicode);  // -1: not in the set

// The device names every directory holds, or -1.  Returns the index into dos_devices.
int device_index(std::string_view leaf);

uint16_t dos_date_of(int64_t unix_seconds);
uint16_t dos_time_of(int64_t unix_seconds);

void dos_open_standard_handles(Machine& machine);

// Records the error for function 59h and returns it as a result.
DosResult dos_fail(Machine& machine, uint16_t error);
uint16_t error_from_errno(int err);

} // namespace basic
