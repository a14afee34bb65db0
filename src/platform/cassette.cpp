// The cassette services on a tape image file (the format is described in cassette.h).
#include "platform/cassette.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/machine.h"

namespace basic {
namespace {

constexpr uint8_t sync_byte = 0x16;
constexpr uint32_t block_bytes = 256;
constexpr uint32_t record_head = 3;  // the sync byte and the block count

// Closes the image on every return path. The open may fail and leave `f` null, so callers test it
// before use. Copying is deleted because two owners would close the same handle twice.
struct TapeFile {
    std::FILE* f = nullptr;
    TapeFile(const std::string& path, const char* mode) : f(std::fopen(path.c_str(), mode)) {}
    ~TapeFile() {
        if (f) std::fclose(f);
    }
    TapeFile(const TapeFile&) = delete;
    TapeFile& operator=(const TapeFile&) = delete;
};

// A missing or unreadable image counts as size 0, so a read finds the end of the tape there
// instead of an open error.
uint64_t image_size(const std::string& path) {
    std::error_code ec;
    uint64_t size = std::filesystem::file_size(path, ec);
    return ec ? 0 : size;
}

// The unreadable rest of a tape: nothing after it can be found either.
uint8_t wind_to_end(CassetteState& tape, uint64_t size, uint8_t status) {
    tape.position = size;
    return status;
}

}  // namespace

CassetteState& cassette_recorder(Machine& machine) {
    if (!machine.cassette) machine.cassette = std::make_shared<CassetteState>();
    return *machine.cassette;
}

void set_cassette_file(Machine& machine, const std::string& path) {
    CassetteState& tape = cassette_recorder(machine);
    tape.path = path;
    tape.position = 0;
}

void cassette_rewind(Machine& machine) {
    cassette_recorder(machine).position = 0;
}

void bios_cassette_motor(Machine& machine, bool on) {
    cassette_recorder(machine).motor_on = on;
}

uint8_t bios_cassette_read(Machine& machine, uint16_t segment, uint16_t offset, uint16_t count) {
    if (count == 0) return cassette_status::ok;
    CassetteState& tape = cassette_recorder(machine);
    uint64_t size = image_size(tape.path);
    // Also pulls the position back when the image has become shorter than it.
    if (tape.position >= size) return wind_to_end(tape, size, cassette_status::no_data);
    TapeFile file(tape.path, "rb");
    uint8_t head[record_head];
    if (!file.f || std::fseek(file.f, static_cast<long>(tape.position), SEEK_SET) != 0 ||
        std::fread(head, 1, record_head, file.f) != record_head || head[0] != sync_byte)
        return wind_to_end(tape, size, cassette_status::bad_checksum);
    uint32_t blocks = head[1] | static_cast<uint32_t>(head[2]) << 8;
    // Computed in 64 bits from the header alone, so a block count reaching past the image is
    // rejected before any data is read.
    uint64_t record_end = tape.position + record_head + uint64_t{blocks} * block_bytes;
    if (record_end > size) return wind_to_end(tape, size, cassette_status::bad_checksum);
    uint32_t take = std::min<uint32_t>(count, blocks * block_bytes);
    // The bytes are gathered here first, so a failed read leaves the machine's memory untouched.
    std::vector<uint8_t> bytes(take);
    if (std::fread(bytes.data(), 1, take, file.f) != take)
        return wind_to_end(tape, size, cassette_status::bad_checksum);
    // The cast wraps the offset within the segment: after 0xFFFF comes 0.
    for (uint32_t i = 0; i < take; ++i)
        mem_write(machine, linear(segment, static_cast<uint16_t>(offset + i)), bytes[i]);
    // Skips the padding and any unrequested blocks: reading 100 bytes of a two-block record still
    // moves 3 + 512 = 515 bytes.
    tape.position = record_end;
    return take < count ? cassette_status::data_lost : cassette_status::ok;
}

uint8_t bios_cassette_write(Machine& machine, uint16_t segment, uint16_t offset, uint16_t count) {
    if (count == 0) return cassette_status::ok;
    CassetteState& tape = cassette_recorder(machine);
    // Rounds up: 300 bytes give 555 / 256 = 2 blocks. A count of 65535 gives 256 blocks, which
    // needs the high count byte.
    uint32_t blocks = (count + block_bytes - 1) / block_bytes;
    std::vector<uint8_t> record(record_head + blocks * block_bytes, 0);
    record[0] = sync_byte;
    record[1] = static_cast<uint8_t>(blocks);
    record[2] = static_cast<uint8_t>(blocks >> 8);
    for (uint32_t i = 0; i < count; ++i)
        record[record_head + i] =
            mem_read(machine, linear(segment, static_cast<uint16_t>(offset + i)));
    uint64_t size = image_size(tape.path);
    // Without this clamp the resize below could lengthen the image, leaving a gap before the new
    // record.
    if (tape.position > size) tape.position = size;
    std::error_code ec;
    // Cutting the image at the position must come before the open, since append mode writes at the
    // file's end. A missing image skips the cut and is created by the open.
    if (std::filesystem::exists(tape.path, ec))
        std::filesystem::resize_file(tape.path, tape.position, ec);
    if (ec) return cassette_status::data_lost;
    TapeFile file(tape.path, "ab");
    if (!file.f || std::fwrite(record.data(), 1, record.size(), file.f) != record.size() ||
        std::fflush(file.f) != 0)
        return cassette_status::data_lost;
    // Reached only after a successful flush. After a failed write the position stays put, so the
    // next write cuts off any partial record.
    tape.position += record.size();
    return cassette_status::ok;
}

}  // namespace basic
