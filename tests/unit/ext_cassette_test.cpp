// The cassette device on a tape image: data files, program and memory-image files, the
// search for a file by name and type, MOTOR, and the errors of the device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file_session.h"
#include "platform/cassette.h"
#include "platform/machine.h"

namespace basic {
namespace {

// A session whose recorder holds a fresh tape image in the session's directory.
struct TapeSession : FileSession {
    // The base FileSession is built before this body runs, so its directory and session already
    // exist when the tape is attached.
    TapeSession() { set_cassette_file(s.machine, (dir / "CAS1.TAP").string()); }
    std::string tape() const { return file("CAS1.TAP"); }
    void rewind() { cassette_rewind(s.machine); }
    // Replaces the image with `bytes`, wound to its start.
    void put_tape(const std::string& bytes) {
        s.type("CLOSE\n");  // a file left open would record over the new image
        // Binary mode keeps the bytes exact. The temporary stream is closed at the end of this
        // statement, so the whole image is on disk before the tape is wound back.
        std::ofstream(dir / "CAS1.TAP", std::ios::binary) << bytes;
        rewind();
    }
    // Types `lines` on a rewound tape; returns what they printed.
    std::string type_rewound(const std::string& lines) {
        rewind();
        // The session's output only grows, so remembering its length here leaves out whatever
        // earlier statements printed. What is returned still holds the prompts and the echo of the
        // typed lines.
        size_t from = s.output.size();
        s.type(lines);
        return s.output.substr(from);
    }
};

// One record of the image: the sync byte, the block count, the blocks padded to 256 bytes.
std::string record(const std::string& bytes) {
    // Rounds up to whole blocks: 4 bytes give 1, 256 give 1, 257 give 2.
    size_t blocks = (bytes.size() + 255) / 256;
    // The block count is two bytes, low byte first.
    std::string r = {'\x16', static_cast<char>(blocks), static_cast<char>(blocks >> 8)};
    // The padding is 0 to 255 zero bytes. A 4-byte body gets 252 of them, so its record is 3 + 256
    // = 259 bytes long.
    return r + bytes + std::string(blocks * 256 - bytes.size(), '\0');
}

// Builds the 17 bytes of a data file's header: the mark A5, the name, the type and seven zeros.
// The name must already be padded with blanks to 8 characters, since nothing here pads or cuts it.
// Program and memory-image headers carry length and address in those last seven bytes, so their
// tests build them by hand.
std::string header(const char* name8, uint8_t type) {
    std::string h = "\xA5" + std::string(name8) + static_cast<char>(type);
    return h + std::string(7, '\0');
}

TEST(CassetteTape, DataFileIsAHeaderAndCountedDataBlocks) {
    TapeSession t;
    t.s.type("OPEN \"CAS1:LIST.DAT\" FOR OUTPUT AS #1\nPRINT #1,\"AB\"\nCLOSE\n");
    // The first byte of the last data block is the number of bytes used plus one: "AB" and the
    // carriage return make 3, hence 4. The literal is split because A and B are hex digits and
    // would otherwise be read as part of the \x04 escape.
    EXPECT_EQ(t.tape(), record(header("LIST    ", 0x00)) + record("\x04"
                                                                  "AB\r"));
}

// A full block starts with 0 and carries 255 bytes, which does not mark it as the last one. A file
// of exactly 255 bytes therefore needs one more block whose count byte is 1, meaning no data. An
// empty file consists of its header and just such a block.
TEST(CassetteTape, AFileOf255BytesIsAFullBlockAndAnEmptyLastOne) {
    TapeSession t;
    // The semicolon after STRING$ suppresses the carriage return, which would have been the 256th
    // byte.
    t.s.type("OPEN \"CAS1:F\" FOR OUTPUT AS #1\nPRINT #1,STRING$(255,\"Q\");\nCLOSE\n"
             "OPEN \"CAS1:E\" FOR OUTPUT AS #1\nCLOSE\n");
    // The zero is added as a character, because a "\0" literal would be taken as an empty string
    // and the count byte would be lost.
    EXPECT_EQ(t.tape(), record(header("F       ", 0x00)) + record('\0' + std::string(255, 'Q')) +
                            record("\x01") + record(header("E       ", 0x00)) + record("\x01"));
    // Reading 254 bytes leaves one in the block, so EOF is still 0. After the 255th the block is
    // used up, and EOF can be -1 only if the empty block behind it is taken into account.
    std::string out =
        t.type_rewound("OPEN \"CAS1:F\" FOR INPUT AS #1\nA$=INPUT$(254,#1):PRINT EOF(1);\n"
                       "A$=INPUT$(1,#1):PRINT EOF(1)\nCLOSE\n"
                       "OPEN \"CAS1:E\" FOR INPUT AS #1\nPRINT EOF(1)\n");
    EXPECT_NE(out.find("PRINT EOF(1);\n 0 \n"), std::string::npos) << out;
    EXPECT_NE(out.find("PRINT EOF(1)\n-1 \nБЕЙСИК:\nCLOSE"), std::string::npos)
        << "true right after the 255th byte: " << out;
    EXPECT_NE(out.find("E       .D Found.\nБЕЙСИК:\nPRINT EOF(1)\n-1 \n"), std::string::npos)
        << "an empty file is at its end at once: " << out;
}

TEST(CassetteFiles, WrittenItemsReadBackWithInputLineInputAndEof) {
    TapeSession t;
    // WRITE quotes "X,Y", so its comma does not split the item when INPUT reads it. The three
    // lines come to more than 255 bytes, so the run of Z crosses from the first data block into
    // the second.
    t.run("10 OPEN \"CAS1:D\" FOR OUTPUT AS #1\n20 WRITE #1,\"X,Y\",3\n"
          "30 PRINT #1,\"FREE TEXT, WITH COMMA\"\n40 PRINT #1,-2;STRING$(250,\"Z\")\n50 CLOSE\n");
    t.rewind();
    EXPECT_EQ(t.run("10 OPEN \"CAS1:D\" FOR INPUT AS #1\n20 INPUT #1,A$,B:PRINT A$;B\n"
                    "30 LINE INPUT #1,L$:PRINT L$\n40 INPUT #1,N,Z$:PRINT N;LEN(Z$);EOF(1)\n"
                    "50 IF EOF(1) THEN CLOSE:END\n60 PRINT \"MORE\"\n"),
              "X,Y 3 \nFREE TEXT, WITH COMMA\n-2  250 -1 \n");
}

TEST(CassetteFiles, FilesAreFoundByNameAndTheOthersSkippedInDirectMode) {
    TapeSession t;
    // Puts one file of each type on the tape, in this order: B for a tokenised program, D for
    // data, M for a memory image and A for a program saved as text.
    t.s.type("NEW\n10 REM ONE\nSAVE \"CAS1:ONE\"\n"
             "OPEN \"CAS1:TWO\" FOR OUTPUT AS #1\nPRINT #1,\"2\"\nCLOSE\n"
             "BSAVE \"CAS1:THREE\",0,4\nNEW\n10 REM FOUR\nSAVE \"CAS1:FOUR\",A\n");
    // A program saved as text can be opened for input like a data file.
    std::string out = t.type_rewound("OPEN \"CAS1:FOUR\" FOR INPUT AS #1\nCLOSE\n");
    EXPECT_NE(out.find("ONE     .B Skipped.\nTWO     .D Skipped.\n"
                       "THREE   .M Skipped.\nFOUR    .A Found.\n"),
              std::string::npos)
        << out;
    // The name matches ONE but the type does not, so it counts as skipped and the search runs on
    // until it gives up.
    out = t.type_rewound("BLOAD \"CAS1:ONE\"\n");
    EXPECT_NE(out.find("ONE     .B Skipped."), std::string::npos) << out;
    EXPECT_NE(out.find("ТАЙМ-АУТ"), std::string::npos) << "only a memory image will do: " << out;
    // An empty name takes the first file whatever its type. The tokenised program is found and
    // opened, and only the read from it is refused.
    out = t.type_rewound("OPEN \"CAS1:\" FOR INPUT AS #1\nLINE INPUT #1,A$\n");
    EXPECT_NE(out.find("ONE     .B Found."), std::string::npos) << out;
    EXPECT_NE(out.find("НЕПРАВИЛЬНОЕ ИСПОЛЬЗОВАНИЕ ФАЙЛА"), std::string::npos) << out;
    t.rewind();
    EXPECT_EQ(t.run("10 OPEN \"CAS1:TWO\" FOR INPUT AS #1\n20 INPUT #1,A:PRINT A\n"), " 2 \n")
        << "a running program searches silently";
}

// A search that reaches the end of the tape goes on from its start once, as the user would
// wind it back: a program saved a moment ago loads at once; a name that is nowhere on the
// tape is error 24 after the whole tape.
TEST(CassetteFiles, TheSearchWindsBackOnceFromTheEndOfTheTape) {
    TapeSession t;
    t.s.type("NEW\n10 REM ONE\nSAVE \"CAS1:ONE\"\nNEW\n10 REM TWO\nSAVE \"CAS1:TWO\"\nNEW\n");
    // The two saves left the tape behind TWO, so loading ONE can succeed only by winding back. The
    // search for NONE then starts just behind ONE.
    size_t from = t.s.output.size();
    t.s.type("LOAD \"CAS1:ONE\"\nLIST\nLOAD \"CAS1:NONE\"\n");
    std::string out = t.s.output.substr(from);
    EXPECT_NE(out.find("ONE     .B Found.\n"), std::string::npos) << out;
    EXPECT_NE(out.find("10 REM ONE\n"), std::string::npos) << out;
    EXPECT_NE(out.find("TWO     .B Skipped.\nONE     .B Skipped.\nТАЙМ-АУТ"), std::string::npos)
        << "after ONE to the end, then from the start up to where it began: " << out;
    // The failed search left the tape at its end: a new recording erases neither file.
    t.s.type("NEW\n10 REM THREE\nSAVE \"CAS1:THREE\"\n");
    out = t.type_rewound("LOAD \"CAS1:THREE\"\n");
    EXPECT_NE(out.find("ONE     .B Skipped.\nTWO     .B Skipped.\nTHREE   .B Found."),
              std::string::npos)
        << out;
}

TEST(CassettePrograms, SavedFormsLoadBackByteForByte) {
    TapeSession t;
    t.s.type("10 A$=\"TEXT\":B=1.5#\n20 FOR I=1 TO 3:PRINT I:NEXT\n30 GOSUB 10\n");
    // The copy is taken before any SAVE, so the comparison after the three saves also shows that
    // the scrambled form, P, does not alter the program in memory.
    std::vector<uint8_t> before = t.program_bytes();
    t.s.type("SAVE \"CAS1:T\"\nSAVE \"CAS1:S\",P\nSAVE \"CAS1:L\",A\n");
    EXPECT_EQ(t.program_bytes(), before);
    std::string tape = t.tape();
    std::string body(before.begin(), before.end());
    auto length = static_cast<uint16_t>(before.size());
    // These are the seven header bytes after the type, each pair low byte first: the program's
    // length, the segment &H1000, the offset where the program starts, and a closing zero.
    std::string fields = {static_cast<char>(length),
                          static_cast<char>(length >> 8),
                          0,
                          0x10,
                          static_cast<char>(t.s.in.program_start),
                          static_cast<char>(t.s.in.program_start >> 8),
                          0};
    // Compares just the first two records, the header and the body of T. The body is stored as it
    // is, without count bytes, since the header gives its length. The size works out because this
    // program fits into one 256-byte block.
    EXPECT_EQ(tape.substr(0, 3 + 256 + 3 + 256),
              record("\xA5T       \x80" + fields) + record(body));
    EXPECT_NE(tape.find("10 A$=\"TEXT\":B=1.5#\r20 FOR"), std::string::npos) << "the listing";
    for (const char* name : {"T", "S", "L"}) {
        // Each load starts from the beginning of the tape, so S and L are reached by passing over
        // the files before them.
        t.type_rewound("NEW\nLOAD \"CAS1:" + std::string(name) + "\"\n");
        EXPECT_EQ(t.program_bytes(), before) << name;
    }
}

TEST(CassettePrograms, RunMergeAndTheEndOfATextSave) {
    TapeSession t;
    std::string out =
        t.s.type("NEW\n10 PRINT \"SAVED\"\n20 SAVE \"CAS1:R\",A\n30 PRINT \"NOT\"\nRUN\n");
    EXPECT_NE(out.find("RUN\nSAVED\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("\nNOT\n"), std::string::npos)
        << "the text save ends at the prompt: " << out;
    t.s.type("NEW\n10 PRINT \"B\"\nSAVE \"CAS1:B\"\n");
    t.type_rewound("NEW\n5 PRINT \"KEPT\"\nMERGE \"CAS1:R\"\n");
    out = t.s.type("LIST\n");
    EXPECT_NE(out.find("5 PRINT \"KEPT\"\n10 PRINT \"SAVED\"\n20 SAVE"), std::string::npos) << out;
    // MERGE needs program text, so the tokenised file is found by name and then refused.
    out = t.type_rewound("MERGE \"CAS1:B\"\n");
    EXPECT_NE(out.find("B       .B Found.\nНЕПРАВИЛЬНОЕ ИСПОЛЬЗОВАНИЕ ФАЙЛА"), std::string::npos)
        << out;
    out = t.type_rewound("RUN \"CAS1:B\"\n");
    EXPECT_NE(out.find("B       .B Found.\nB\n"), std::string::npos) << out;
}

TEST(CassettePrograms, AProgramTooLargeForMemoryIsClearedWithError7) {
    TapeSession t;
    // Six lines with 200 letters each make 1200 bytes before line numbers and other overhead,
    // which is already the whole space that the CLEAR below leaves above the start of the program.
    std::string line(200, 'X');
    for (int n = 10; n <= 60; n += 10)
        t.s.type(std::to_string(n) + " REM" + line + "\n");
    t.s.type("SAVE \"CAS1:BIG\"\n");
    // The small program fits under the new limit, so finding it gone afterwards shows that the
    // failed load cleared it.
    t.s.type("NEW\nCLEAR ," + std::to_string(t.s.in.program_start + 1200) + "\n10 REM SMALL\n");
    std::string out = t.type_rewound("LOAD \"CAS1:BIG\"\n");
    EXPECT_NE(out.find("BIG     .B Found.\nНЕ ХВАТАЕТ ПАМЯТИ"), std::string::npos) << out;
    // Two zero bytes are what an empty program consists of.
    EXPECT_EQ(t.program_bytes(), (std::vector<uint8_t>{0, 0})) << "the program is cleared";
}

TEST(CassetteImages, BsaveAndBloadMoveMemory) {
    TapeSession t;
    t.run(
        "10 DEF SEG=&H2000\n20 FOR I=0 TO 99:POKE 300+I,I*2:NEXT\n30 BSAVE \"CAS1:IM\",300,100\n");
    std::string tape = t.tape();
    // The numbers are stored low byte first: length 100 is 100, 0; segment &H2000 is 0, &H20;
    // offset 300 is 44, 1, because 1 * 256 + 44 = 300.
    const char fields[] = {'\x01', 100, 0, 0, 0x20, 44, 1, 0};  // M, length, segment, offset
    // The 20 bytes are the sync byte, the two-byte block count and the 17-byte header. The fields
    // are given with their length because they contain zeros.
    EXPECT_EQ(tape.substr(0, 3 + 17),
              record("\xA5IM      " + std::string(fields, 8)).substr(0, 20));
    t.rewind();
    // The bytes are zeroed first, so only BLOAD can bring the pattern back. Without an offset the
    // image goes to the saved offset 300; the second BLOAD puts it at offset 7 of another segment.
    EXPECT_EQ(t.run("10 DEF SEG=&H2000:FOR I=0 TO 99:POKE 300+I,0:NEXT\n20 BLOAD \"CAS1:IM\"\n"
                    "30 DEF SEG=&H3000:BLOAD \"CAS1:IM\",7\n"),
              "")
        << "past the only image the search winds the tape back to it";
    for (uint32_t i = 0; i < 100; ++i) {
        ASSERT_EQ(mem_read(t.s.machine, linear(0x2000, static_cast<uint16_t>(300 + i))), i * 2)
            << i;
        ASSERT_EQ(mem_read(t.s.machine, linear(0x3000, static_cast<uint16_t>(7 + i))), i * 2) << i;
    }
}

TEST(CassetteErrors, TheDeviceRefusesWhatItCannotDo) {
    TapeSession t;
    // The tape holds a program first and then a data file with the single item 1, so reading two
    // items from D runs past its end.
    t.s.type("NEW\n10 REM B\nSAVE \"CAS1:B\"\n"
             "OPEN \"CAS1:D\" FOR OUTPUT AS #1\nPRINT #1,\"1\"\nCLOSE\n");
    const FileSession::ErrorCase cases[] = {
        {"OPEN \"CAS1:D\" FOR OUTPUT AS 1:OPEN \"CAS1:E\" FOR OUTPUT AS 2", "ФАЙЛ УЖЕ ОТКРЫТ"},
        {"OPEN \"CAS1:D\" FOR APPEND AS 1", "НЕПРАВИЛЬНОЕ ИСПОЛЬЗОВАНИЕ ФАЙЛА"},
        {"OPEN \"CAS1:D\" FOR RANDOM AS 1:PRINT #1,1", "НЕПРАВИЛЬНОЕ ИСПОЛЬЗОВАНИЕ ФАЙЛА"},
        {"OPEN \"CAS1:D\" FOR OUTPUT AS 1:INPUT #1,A", "НЕПРАВИЛЬНОЕ ИСПОЛЬЗОВАНИЕ ФАЙЛА"},
        {"OPEN \"CAS1:D\" FOR INPUT AS 1:INPUT #1,A,B", "КОНЕЦ ФАЙЛА"},
        {"OPEN \"CAS1:D\" FOR INPUT AS 1:PRINT LOF(1)", "НЕДОПУСТИМОЕ ЗНАЧЕНИЕ ПАРАМЕТРА"},
        {"OPEN \"CAS1:D\" FOR INPUT AS 1:PRINT LOC(1)", "НЕДОПУСТИМОЕ ЗНАЧЕНИЕ ПАРАМЕТРА"},
        {"OPEN \"CAS1:D\" FOR INPUT AS 1:GET #1", "НЕДОПУСТИМОЕ ЗНАЧЕНИЕ ПАРАМЕТРА"},
        {"OPEN \"CAS1:D\" FOR OUTPUT AS 1:PUT #1", "НЕДОПУСТИМОЕ ЗНАЧЕНИЕ ПАРАМЕТРА"},
        {"OPEN \"CAS1:D\" FOR OUTPUT AS 1:WIDTH #1,40", "НЕДОПУСТИМОЕ ЗНАЧЕНИЕ ПАРАМЕТРА"},
        {"OPEN \"CAS1:NONE\" FOR INPUT AS 1", "ТАЙМ-АУТ"},
        {"OPEN \"CAS1:.X\" FOR INPUT AS 1", "НЕПРАВИЛЬНЫЙ НОМЕР ФАЙЛА"},
    };
    const std::string recorded = t.tape();
    for (const auto& c : cases) {
        // Several cases record on the tape, so each one starts from the saved image. Putting it
        // back also closes the file that the case before may have left open.
        t.put_tape(recorded);
        // The whole output is compared. It holds the error alone because a running program does
        // not print what its search finds or skips.
        EXPECT_EQ(t.run(std::string("10 ") + c.statement + "\n"),
                  std::string(c.message) + " В СТРОКЕ 10\n")
            << c.statement;
    }
    // OPEN for RANDOM does not fail by itself: PRINT # to such a file is refused above, while
    // INPUT # reads it.
    t.put_tape(recorded);
    EXPECT_EQ(t.run("10 OPEN \"CAS1:D\" FOR RANDOM AS 1:INPUT #1,A:PRINT A\n"), " 1 \n");
}

TEST(CassetteErrors, AnErrorInTheSearchLeavesNoFileOpen) {
    TapeSession t;
    // Nothing is on the fresh tape, so this search fails. If it left #1 taken, the next OPEN would
    // fail too and Y would not reach the tape.
    t.s.type("OPEN \"CAS1:X\" FOR INPUT AS #1\n");
    t.s.type("OPEN \"CAS1:Y\" FOR OUTPUT AS #1\nPRINT #1,\"Y\"\nCLOSE\n");
    EXPECT_EQ(t.tape(), record(header("Y       ", 0x00)) + record("\x03Y\r"));
}

TEST(CassetteErrors, ADamagedTapeIsAnIoError) {
    TapeSession t;
    // The record announces 2 blocks, 512 bytes, but only 300 follow. The prefix is given with its
    // length because its last byte is zero.
    t.put_tape(std::string("\x16\x02\x00", 3) + std::string(300, 'x'));
    std::string out = t.s.type("LOAD \"CAS1:P\"\n");
    EXPECT_NE(out.find("ОШИБКА ВВОДА-ВЫВОДА"), std::string::npos) << out;
}

TEST(CassetteMotor, MotorSwitchesOverOrAsTold) {
    TapeSession t;
    EXPECT_FALSE(cassette_recorder(t.s.machine).motor_on);
    t.s.type("MOTOR\n");
    EXPECT_TRUE(cassette_recorder(t.s.machine).motor_on);
    t.s.type("MOTOR\n");
    EXPECT_FALSE(cassette_recorder(t.s.machine).motor_on);
    // The motor is off at this point, so a bare switch-over would look the same; the MOTOR 0 that
    // follows shows that the argument decides.
    t.s.type("MOTOR 7\n");
    EXPECT_TRUE(cassette_recorder(t.s.machine).motor_on);
    t.s.type("MOTOR 0\n");
    EXPECT_FALSE(cassette_recorder(t.s.machine).motor_on);
    // The argument must fit into a byte, so 256 is the first value refused.
    std::string out = t.s.type("MOTOR 256\n");
    EXPECT_NE(out.find("НЕДОПУСТИМОЕ ЗНАЧЕНИЕ ПАРАМЕТРА"), std::string::npos) << out;
}

}  // namespace
}  // namespace basic
