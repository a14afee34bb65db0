// The cassette BIOS services (15h, functions 0-3) on a machine without a recorder: the tape
// is an image file on the host with a position that reads and writes move along.
//
// The image is a sequence of records, one for every write the BIOS was asked to make.  A
// record is the sync byte 0x16, its count of 256-byte blocks (16 bits, low byte first) and
// the blocks themselves, the last one padded with zeros.  The leader, the bit timing and the
// block checksums a recorder needs stay implicit: a record is either whole or unreadable.
//
// A read takes the next record and moves past all of it, as the BIOS skips the rest of a
// recording once it has the bytes it was asked for.  A write records at the position and
// erases everything after it, as the erase head of a recorder does.  The tape is at its start
// when the machine starts; a read that finds no more records leaves it at the end, so that
// the next recording follows the last one.
#pragma once
#include <cstdint>
#include <string>

namespace basic {

struct Machine;

struct CassetteState {
    std::string path = "CAS1.TAP";  // the tape image; relative names are from the current directory
    uint64_t position = 0;          // byte offset of the next record in the image
    bool motor_on = false;          // the relay, as functions 0 and 1 left it
};

// The status the read and write functions leave in AH (0 with the carry flag clear).
namespace cassette_status {
constexpr uint8_t ok = 0;
constexpr uint8_t bad_checksum = 1;  // a damaged record
constexpr uint8_t data_lost = 2;     // the record ends before the bytes asked for
constexpr uint8_t no_data = 4;       // no record follows: the end of the tape
}  // namespace cassette_status

// The recorder, made with its defaults on first use.
CassetteState& cassette_recorder(Machine& machine);
// Puts the tape image `path` in the recorder, wound to its start.
void set_cassette_file(Machine& machine, const std::string& path);
void cassette_rewind(Machine& machine);

// Functions 0 and 1: motor on, motor off.
void bios_cassette_motor(Machine& machine, bool on);
// Function 2: reads `count` bytes of the next record to segment:offset.
uint8_t bios_cassette_read(Machine& machine, uint16_t segment, uint16_t offset, uint16_t count);
// Function 3: records `count` bytes from segment:offset (nothing for 0 bytes); data_lost
// when the image cannot be written.
uint8_t bios_cassette_write(Machine& machine, uint16_t segment, uint16_t offset, uint16_t count);

}  // namespace basic
