// The cassette BIOS services on a tape image: records as written, reads that move past a whole
// record, the end of the tape, damaged images and recording over the rest of a tape.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/cassette.h"
#include "platform/machine.h"

namespace basic {
namespace {

// A machine whose recorder uses an image file in a temporary directory of its own, so tests cannot
// see one another's tapes. Data passes through two separate memory areas, one for writing and one
// for reading, so a read cannot appear to succeed on bytes left by a write.
struct Tape {
    std::filesystem::path dir;
    Machine m;
    Tape() {
        std::string name = (std::filesystem::temp_directory_path() / "basic-tape-XXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs the string's own writable buffer. The
        // image file itself is not created here.
        dir = mkdtemp(name.data());
        set_cassette_file(m, (dir / "T.TAP").string());
    }
    ~Tape() { std::filesystem::remove_all(dir); }
    // A copy would name the same directory, and the first destructor to run would delete it under
    // the other.
    Tape(const Tape&) = delete;
    Tape& operator=(const Tape&) = delete;

    std::string image() const {
        std::ifstream f(dir / "T.TAP", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    void set_image(const std::string& bytes) {
        // The temporary stream is closed at the end of this statement, so the whole image is on
        // disk before the rewind.
        std::ofstream(dir / "T.TAP", std::ios::binary) << bytes;
        cassette_rewind(m);
    }
    // Writes `text` at 2000:0000 and records it.
    uint8_t write(const std::string& text) {
        for (size_t i = 0; i < text.size(); ++i)
            mem_write(m, linear(0x2000, static_cast<uint16_t>(i)), static_cast<uint8_t>(text[i]));
        // The count is 16 bits wide, so `text` must stay below 65536 characters.
        return bios_cassette_write(m, 0x2000, 0, static_cast<uint16_t>(text.size()));
    }
    // Reads `count` bytes to 3000:0000; `got` is what arrived there.
    uint8_t read(uint16_t count, std::string& got) {
        // Filling the target with dots first makes bytes that never arrived visible in `got`,
        // which has `count` characters whatever the status.
        for (uint16_t i = 0; i < count; ++i)
            mem_write(m, linear(0x3000, i), '.');
        uint8_t status = bios_cassette_read(m, 0x3000, 0, count);
        got.clear();
        for (uint16_t i = 0; i < count; ++i)
            got.push_back(static_cast<char>(mem_read(m, linear(0x3000, i))));
        return status;
    }
};

TEST(CassetteBios, ARecordIsTheSyncByteItsBlockCountAndPaddedBlocks) {
    Tape t;
    EXPECT_EQ(t.write("HEAD"), cassette_status::ok);
    EXPECT_EQ(t.write(std::string(300, 'x')), cassette_status::ok);
    EXPECT_EQ(t.write(""), cassette_status::ok);  // nothing to record
    // The explicit length 7 keeps the zero byte inside the literal from ending the string. The
    // block count is stored low byte first: 4 + 252 bytes fill one block of 256, and 300 + 212
    // fill two.
    std::string expected = std::string("\x16\x01\x00HEAD", 7) + std::string(252, '\0') +
                           std::string("\x16\x02\x00", 3) + std::string(300, 'x') +
                           std::string(212, '\0');
    EXPECT_EQ(t.image(), expected);
}

TEST(CassetteBios, AReadTakesTheBytesAskedForAndPassesTheWholeRecord) {
    Tape t;
    t.write(std::string(600, 'a'));
    t.write("SECOND");
    cassette_rewind(t.m);
    std::string got;
    EXPECT_EQ(t.read(3, got), cassette_status::ok);
    EXPECT_EQ(got, "aaa");
    // The first record holds three blocks, of which 3 bytes were asked for; the next read must
    // still start at SECOND and not among the remaining a's.
    EXPECT_EQ(t.read(6, got), cassette_status::ok);
    EXPECT_EQ(got, "SECOND");
    EXPECT_EQ(t.read(1, got), cassette_status::no_data);
    EXPECT_EQ(got, ".") << "nothing arrives at the end of the tape";
}

TEST(CassetteBios, ReadFailuresSayWhy) {
    struct Case {
        const char* what;
        std::string image;
        uint16_t count;
        uint8_t status;
    };
    // The short record promises two blocks, 512 bytes, but has 300. The last one is complete, but
    // its 256 bytes cannot meet a request for 300.
    const Case cases[] = {
        {"no tape image at all", "", 17, cassette_status::no_data},
        {"no sync byte", std::string(300, 'x'), 17, cassette_status::bad_checksum},
        {"a record cut short", std::string("\x16\x02\x00", 3) + std::string(300, 'x'), 17,
         cassette_status::bad_checksum},
        {"fewer bytes than asked", std::string("\x16\x01\x00", 3) + std::string(256, 'x'), 300,
         cassette_status::data_lost},
    };
    for (const Case& c : cases) {
        Tape t;
        // An empty image stands for no file, so the recorder must cope with a path where nothing
        // exists.
        if (!c.image.empty()) t.set_image(c.image);
        std::string got;
        EXPECT_EQ(t.read(c.count, got), c.status) << c.what;
        EXPECT_EQ(t.read(c.count, got), cassette_status::no_data)
            << c.what << ": then nothing follows";
    }
}

TEST(CassetteBios, RecordingErasesTheRestOfTheTapeAndAFailedSearchWindsToTheEnd) {
    Tape t;
    t.write("ONE");
    t.write("TWO");
    t.write("THREE");
    cassette_rewind(t.m);
    std::string got;
    t.read(3, got);
    // The head stands after ONE, so this recording replaces TWO and wipes THREE.
    t.write("NEW");
    cassette_rewind(t.m);
    t.read(3, got);
    EXPECT_EQ(t.read(3, got), cassette_status::ok);
    EXPECT_EQ(got, "NEW");
    // This failing read leaves the tape at its end, where LAST is then added.
    EXPECT_EQ(t.read(3, got), cassette_status::no_data);
    t.write("LAST");
    // Each short record takes 3 + 256 = 259 bytes, so the size shows that ONE, NEW and LAST remain
    // and nothing else.
    EXPECT_EQ(t.image().size(), 3u * 259) << "a recording after a failed read follows the last one";
}

TEST(CassetteBios, TheMotorFollowsFunctionsZeroAndOne) {
    Tape t;
    EXPECT_FALSE(cassette_recorder(t.m).motor_on);
    bios_cassette_motor(t.m, true);
    EXPECT_TRUE(cassette_recorder(t.m).motor_on);
    bios_cassette_motor(t.m, false);
    EXPECT_FALSE(cassette_recorder(t.m).motor_on);
}

}  // namespace
}  // namespace basic
