// The cassette device CAS1: data files read and written a character at a time in 256-byte
// data blocks, program and memory-image files written and read whole, and MOTOR.  Every file
// on the tape is a 17-byte header followed by its data; only one cassette file is open at a
// time.  The tape itself is reached only through the cassette BIOS services.
#pragma once
#include <cstdint>

#include "files/files.h"

namespace basic {

// Cassette file types, the header's byte 9.
namespace cassette_type {
constexpr uint8_t data = 0x00;       // D: a data file (OPEN ... FOR OUTPUT)
constexpr uint8_t text = 0x40;       // A: a program as its listing (SAVE ,A)
constexpr uint8_t tokenized = 0x80;  // B: a program as held in memory (SAVE)
constexpr uint8_t scrambled = 0xA0;  // P: the same, scrambled (SAVE ,P)
constexpr uint8_t image = 0x01;      // M: a memory image (BSAVE)
}  // namespace cassette_type

// D and A files are read and written a character at a time; B, P and M files whole.
constexpr bool is_stream_type(uint8_t type) {
    return (type & 0x81) == 0;
}

// The device open: `type` is the type a file opened for output gets, or the type searched
// for on input (data: any file but a memory image).  Error 55 while a cassette file is open.
void cassette_open(Interp& in, const OpenRequest& r, uint8_t type);
// The device close: an output data file gets its last block written.
void cassette_close(Interp& in, Addr f);
// After a recording: the motor on a moment, then off.
void cassette_pause(Interp& in);
void cassette_write_char(Interp& in, Addr f, uint8_t c);
// The next byte of an input data file; false at the end of its data.
bool cassette_read_char(Interp& in, Addr f, uint8_t& c);
// EOF: the last data byte has been read (and none is waiting to be read again).
bool cassette_at_end(const Interp& in, Addr f);

// For the program and image statements, which move the data of block-type files themselves:
// a word of the header the open found (10 length, 12 segment, 14 offset); the header of a
// file opened for output, with the place of its data; the error of a failed read (24 when
// the tape had no more data, 57 otherwise); a cassette file the statement leaves behind on
// an error, forgotten without a further tape access.
uint16_t cassette_found_word(Interp& in, uint8_t offset);
void cassette_write_header(Interp& in, uint16_t length, uint16_t segment, uint16_t offset);
[[noreturn]] void raise_cassette_read_error(Interp& in, uint8_t status);
// The image file cannot be written: the recording would be lost, so it is an I/O error.
void check_cassette_write(Interp& in, uint8_t status);
void cassette_abandon(Interp& in, Addr f);

// SAVE, LOAD, RUN, MERGE, BSAVE and BLOAD with a CAS1: name.
TextPos cassette_program(Interp& in, TextPos pos, ProgramFileRequest& r);

// MOTOR [n]: alone it switches the motor over; n not 0 on, 0 off.
TextPos stmt_motor(Interp& in, TextPos pos);

}  // namespace basic
