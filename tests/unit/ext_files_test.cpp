// Disk files through whole sessions: the control blocks' places, the exact bytes of the files
// written, and program files read back into the same program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file_session.h"
#include "files/ext_disk.h"

namespace basic {
namespace {

// With three files configured, the pointer table holds four words, 8 bytes. Block 0 comes right
// after it and takes 179 bytes with no record buffer of its own; blocks 1 to 3 take 188 + 128 =
// 316 bytes apiece. That puts block 2 at block 0 + 495 and makes the whole area 8 + 179 + 948 =
// 1135 bytes.
TEST(FileTable, BlocksFollowThePointerTableWithTheirSizes) {
    FileSession f;
    Addr table = f.s.in.mem.word(layout::file_table);
    Addr block0 = static_cast<Addr>(table + 2 * (f.s.in.settings.file_count + 1));
    EXPECT_EQ(fcb_address(f.s.in, 0), block0);
    EXPECT_EQ(fcb_address(f.s.in, 1), block0 + 179);
    EXPECT_EQ(fcb_address(f.s.in, 2), block0 + 179 + 188 + 128);
    EXPECT_EQ(file_table_size(f.s.in.settings), 2u * 4 + 179 + 3u * (188 + 128));
    // Byte 0 of a block is the mode, zero while nothing is open. The plus sign promotes the
    // uint8_t so that a failure prints a number, not a character.
    for (uint8_t n = 0; n <= 3; ++n) EXPECT_EQ(f.s.in.mem[fcb_address(f.s.in, n)], 0) << +n;
}

// The semicolon after "ABC" suppresses the line end, so the column stays at 3. The file is still
// open here, and its length already counts the three bytes.
TEST(FileTable, AnOpenDiskFileHasItsWidthAndColumnWhereOutputLooks) {
    FileSession f;
    f.s.type("OPEN \"O\",#2,\"W.TXT\"\nPRINT #2,\"ABC\";\n");
    Addr b = fcb_address(f.s.in, 2);
    EXPECT_EQ(f.s.in.mem[b], file_mode::output);
    EXPECT_EQ(f.s.in.mem[Addr(b + 0x2E)], device_code::disk);
    EXPECT_EQ(f.s.in.mem[Addr(b + 0x2F)], 255);
    EXPECT_EQ(f.s.in.mem[Addr(b + 0x32)], 3);
    EXPECT_EQ(fcb_dword(f.s.in, b, fcb::length), 3u);
}

// PRINT pads to zones of 14 columns: "-2 Y" fills 4, so ten blanks come before Z. The 1A mark is
// expected once, after the last line, not after each statement.
TEST(SequentialFiles, WrittenBytesEndInCrLfAndOneEndMark) {
    FileSession f;
    f.s.type("OPEN \"O\",#1,\"A.TXT\"\nPRINT #1,\"A\"\nCLOSE\n"
             "OPEN \"B.TXT\" FOR OUTPUT AS 1\nWRITE #1,1,\"X\"\nPRINT #1,-2;\"Y\",\"Z\"\nCLOSE\n");
    EXPECT_EQ(f.file("A.TXT"), "A\r\n\x1A");
    EXPECT_EQ(f.file("B.TXT"), "1,\"X\"\r\n-2 Y          Z\r\n\x1A");
}

// 200 bytes overfill the 128-byte buffer once, leaving 72 for CLOSE to write, hence LOC is 1.
TEST(SequentialFiles, ABufferFullOfOutputGoesToDiskAndLocCountsIt) {
    FileSession f;
    f.s.type("OPEN \"O\",#1,\"L.TXT\"\nPRINT #1,STRING$(200,\"Q\");\nPRINT LOC(1)\nCLOSE\n");
    EXPECT_EQ(f.file("L.TXT"), std::string(200, 'Q') + "\x1A");
    EXPECT_NE(f.s.output.find("\n 1 \n"), std::string::npos) << f.s.output;
}

// RUN comes before SAVE because running may replace the target of GOTO by an address, which would
// be useless in a file. Index 6 follows the link, the line number, the GOTO token and a blank.
TEST(ProgramFiles, TokenizedFileIsTheMarkTheProgramTextAndTheEndMark) {
    FileSession f;
    f.s.type("10 GOTO 20\n20 END\nRUN\nSAVE \"P\"\n");
    std::vector<uint8_t> program = f.program_bytes();
    std::string bytes = f.file("P.BAS");
    ASSERT_EQ(bytes.size(), program.size() + 2);
    EXPECT_EQ(static_cast<uint8_t>(bytes.front()), 0xFF);
    EXPECT_EQ(static_cast<uint8_t>(bytes.back()), 0x1A);
    std::vector<uint8_t> saved(bytes.begin() + 1, bytes.end() - 1);
    EXPECT_EQ(saved, program);
    EXPECT_EQ(program[6], 0x0E) << "references are saved as line numbers";
}

// NEW before each LOAD clears the program, so a load that did nothing could not pass on leftover
// text.
TEST(ProgramFiles, ScrambledAndTokenizedFormsLoadBackByteForByte) {
    FileSession f;
    f.s.type("10 A$=\"TEXT\":B=1.5#\n20 FOR I=1 TO 3:PRINT I:NEXT\n30 GOSUB 10\n");
    std::vector<uint8_t> before = f.program_bytes();
    f.s.type("SAVE \"T\"\nSAVE \"S\",P\nNEW\nLOAD \"S\"\n");
    EXPECT_EQ(f.program_bytes(), before);
    f.s.type("NEW\nLOAD \"T\"\n");
    EXPECT_EQ(f.program_bytes(), before);
    std::string plain = f.file("T.BAS"), scrambled = f.file("S.BAS");
    ASSERT_EQ(plain.size(), scrambled.size());
    EXPECT_EQ(static_cast<uint8_t>(scrambled[0]), 0xFE);
    EXPECT_NE(plain.substr(1, plain.size() - 2), scrambled.substr(1, scrambled.size() - 2));
    EXPECT_EQ(scrambled.back(), '\x1A');
}

TEST(ProgramFiles, TextFormIsTheListingAndMergesIntoAProgram) {
    FileSession f;
    f.s.type("10 PRINT \"A\"\n30 END\nSAVE \"L\",A\nNEW\n20 REM KEPT\n10 STOP\nMERGE \"L\"\n");
    EXPECT_EQ(f.file("L.BAS"), "10 PRINT \"A\"\r\n30 END\r\n\x1A");
    std::string out = f.s.type("LIST\n");
    EXPECT_NE(out.find("10 PRINT \"A\"\n20 REM KEPT\n30 END\n"), std::string::npos) << out;
}

TEST(Numbers, FileLengthsBecomeExactDoubles) {
    struct Case {
        uint32_t n;
        const char* text;
    };
    // The largest count would turn negative as a signed 32-bit value and would be rounded in
    // single precision.
    const Case cases[] = {{0, " 0"}, {1, " 1"}, {4, " 4"}, {65536, " 65536"},
                          {4294967295u, " 4294967295"}};
    Machine m;
    Interp in{m};
    for (const Case& c : cases) {
        NumText t = format_number(in.num, double_from_count(c.n));
        EXPECT_EQ(std::string(t.text, t.length), c.text) << c.n;
    }
}

} // namespace
} // namespace basic
