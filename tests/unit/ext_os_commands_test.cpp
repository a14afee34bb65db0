// The operating-system commands in whole sessions on a fresh drive C: the directory listing's
// layout, deleting and renaming with their refusals, directories, the environment block and
// commands run through the host's shell.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "file_session.h"

namespace basic {
namespace {

namespace fs = std::filesystem;

// Every session starts with these in its environment block.
const std::vector<std::string> environment = {"HOME=/tmp", "LANG=C"};

// Hands the two-entry environment block to each session, with or without starting files. Runs on
// one OsSession build on each other: files, the current directory and changes to the environment
// block stay for the next run, so the order of run calls within a test matters.
struct OsSession : FileSession {
    explicit OsSession(std::initializer_list<const char*> files = {})
        : FileSession(files, environment) {}
};

// The free-space line ends every listing; its number is the host's.
std::string without_free_space(const std::string& out) {
    // The pattern takes the leading blank and the line end along with the number. Each free-space
    // line is replaced, so a program with two FILES statements gives two <free> marks. A listing
    // without one fails here and shows its text.
    static const std::regex free_line(" [0-9]+ БАЙТ ДОСТУПНО\n");
    EXPECT_TRUE(std::regex_search(out, free_line)) << out;
    return std::regex_replace(out, free_line, "<free>\n");
}

// An entry is 17 characters, with one blank between entries: four take 4 * 17 + 3 = 71 columns and
// a fifth would need 89. The last entry of a full row has no blank after it, while a shorter row
// ends with that blank. Files and directories are sorted together by name.
TEST(Files, EntriesOfSeventeenCharactersFourToALineOnEightyColumnsTwoOnForty) {
    OsSession os{"ONE.BAS", "TWO.TXT", "THREE", "FOUR.DAT", "FIVE.X"};
    fs::create_directory(os.dir / "SUB");
    EXPECT_EQ(without_free_space(os.run("10 FILES\n")),
              "C:\\\n"
              "FIVE    .X        FOUR    .DAT      ONE     .BAS      SUB         <DIR>\n"
              "THREE             TWO     .TXT      \n"
              "<free>\n");
    // Two entries take 35 of the 40 columns. TWO.TXT now fills its row and so loses the trailing
    // blank it had on 80 columns. T*.* also finds THREE, which has no extension.
    EXPECT_EQ(without_free_space(os.run("10 WIDTH 40: FILES \"*.BAS\": FILES \"T*.*\"\n")),
              "C:\\\n"
              "ONE     .BAS      \n"
              "<free>\n"
              "C:\\\n"
              "THREE             TWO     .TXT     \n"
              "<free>\n");
}

TEST(Files, ASubdirectoryListsItsDotEntriesAndNoMatchIsError53AfterTheDirectoryLine) {
    OsSession os;
    fs::create_directory(os.dir / "SUB");
    // A drive without a path means its current directory, so both listings show SUB.
    EXPECT_EQ(without_free_space(os.run("10 CHDIR \"SUB\": FILES: FILES \"C:\"\n")),
              "C:\\SUB\n"
              ".           <DIR> ..          <DIR> \n"
              "<free>\n"
              "C:\\SUB\n"
              ".           <DIR> ..          <DIR> \n"
              "<free>\n");
    // The run before ended in SUB, hence the CHDIR to the root first. The directory line is
    // printed before the search, so it stands ahead of the error, and no free-space line follows.
    EXPECT_EQ(os.run("10 CHDIR \"\\\": FILES \"*.NO\"\n"), "C:\\\nФАЙЛ НЕ НАЙДЕН В СТРОКЕ 10\n");
    // A name ending in the separator lists that directory without the directory line.
    EXPECT_EQ(without_free_space(os.run("10 FILES \"SUB\\\"\n")),
              ".           <DIR> ..          <DIR> \n<free>\n");
}

TEST(Kill, DeletesEveryMatchInOrderUntilAnOpenOne) {
    OsSession os{"A1.TXT", "A2.TXT", "A3.TXT", "B.TXT"};
    // A1.TXT is gone before the open A2.TXT stops the statement; A3.TXT, which comes after it, is
    // not reached. Nothing is put back.
    EXPECT_EQ(os.run("10 OPEN \"I\",1,\"A2.TXT\": KILL \"A*.TXT\"\n"),
              "ФАЙЛ УЖЕ ОТКРЫТ В СТРОКЕ 10\n");
    EXPECT_FALSE(os.exists("A1.TXT"));
    EXPECT_TRUE(os.exists("A2.TXT") && os.exists("A3.TXT") && os.exists("B.TXT"));
    // A2.TXT is no longer open in this run, so the pattern deletes both remaining files. The
    // lower-case name deletes B.TXT, which is why the third KILL finds nothing.
    EXPECT_EQ(os.run("10 KILL \"A*.TXT\": KILL \"b.txt\": KILL \"B.TXT\"\n"),
              "ФАЙЛ НЕ НАЙДЕН В СТРОКЕ 10\n");
    EXPECT_FALSE(os.exists("A2.TXT") || os.exists("A3.TXT") || os.exists("B.TXT"));
}

TEST(Name, RenamesAndRefusesWithoutChangingAnything) {
    OsSession os{"OLD.TXT", "TAKEN.TXT"};
    os.expect_errors({
        {"NAME \"OLD.TXT\" AS \"TAKEN.TXT\"", "ФАЙЛ УЖЕ СУЩЕСТВУЕТ"},
        {"NAME \"NONE.TXT\" AS \"X.TXT\"", "ФАЙЛ НЕ НАЙДЕН"},
        {"NAME \"O*.TXT\" AS \"X.TXT\"", "НЕПРАВИЛЬНОЕ ИМЯ ФАЙЛА"},
        {"NAME \"OLD.TXT\" AS \"A:X.TXT\"", "СПЕЦИФИКАЦИЯ ФАЙЛА ЗАДАЕТ НОВОЕ УСТРОЙСТВО"},
        {"OPEN \"I\",1,\"OLD.TXT\": NAME \"OLD.TXT\" AS \"X.TXT\"", "ФАЙЛ УЖЕ ОТКРЫТ"},
        {"NAME \"OLD.TXT\" TO \"X.TXT\"", "СИНТАКСИЧЕСКАЯ ОШИБКА"},
    });
    // Checked after all six refusals: neither the source nor the taken target was touched, and no
    // X.TXT was left behind.
    EXPECT_TRUE(os.exists("OLD.TXT") && os.exists("TAKEN.TXT") && !os.exists("X.TXT"));
    EXPECT_EQ(os.run("10 NAME \"old.txt\" AS \"NEW.TXT\"\n"), "");
    EXPECT_TRUE(os.exists("NEW.TXT") && !os.exists("OLD.TXT"));
}

TEST(Directories, MadeEnteredAndRemovedWithTheirErrors) {
    OsSession os;
    // The OPEN and CLOSE leave an empty F in D1, while D2 is removed by its path from the root. D1
    // has to keep F, because the refused RMDIR below relies on a directory that is not empty.
    EXPECT_EQ(os.run("10 MKDIR \"D1\": CHDIR \"D1\": MKDIR \"D2\": OPEN \"O\",1,\"F\": CLOSE\n"
                     "20 CHDIR \"..\": RMDIR \"D1\\D2\"\n"),
              "");
    EXPECT_TRUE(fs::is_directory(os.dir / "D1") && !fs::exists(os.dir / "D1" / "D2"));
    EXPECT_TRUE(fs::exists(os.dir / "D1" / "F"));
    os.expect_errors({
        {"CHDIR \"NOWHERE\"", "ПОДОГЛАВЛЕНИЕ НЕ НАЙДЕНО"},
        {"RMDIR \"NOWHERE\"", "ПОДОГЛАВЛЕНИЕ НЕ НАЙДЕНО"},
        {"RMDIR \"D1\"", "МАРШРУТ ИЛИ ИМЯ ФАЙЛА ОШИБОЧНО"},
        {"MKDIR \"D1\"", "МАРШРУТ ИЛИ ИМЯ ФАЙЛА ОШИБОЧНО"},
        {"CHDIR \"D1\": RMDIR \"\\D1\"", "МАРШРУТ ИЛИ ИМЯ ФАЙЛА ОШИБОЧНО"},
    });
}

TEST(Environ, EntriesSetReplacedRemovedAndReadByNameOrNumber) {
    OsSession os;
    // Blanks can stand in place of the equals sign, so "XY  2" is stored as XY=2. A name gives the
    // value alone and is case-sensitive; a number gives the whole entry, counted from 1 with
    // COMSPEC first. A value of ";" removes the entry. A replaced entry moves to the end, so HOME
    // goes from second to fourth place, and number 5, now past the end, gives an empty string.
    EXPECT_EQ(os.run("10 ENVIRON \"ABC=one two\": ENVIRON \"XY  2\"\n"
                     "20 PRINT ENVIRON$(\"ABC\");\"|\";ENVIRON$(\"XY\");\"|\";ENVIRON$(\"abc\");\"|\"\n"
                     "30 FOR I=1 TO 5: PRINT ENVIRON$(I);\"|\";: NEXT: PRINT\n"
                     "40 ENVIRON \"ABC=;\": ENVIRON \"HOME=/x\"\n"
                     "50 FOR I=1 TO 5: PRINT ENVIRON$(I);\"|\";: NEXT: PRINT\n"),
              "one two|2||\n"
              "COMSPEC=C:\\COMMAND.COM|HOME=/tmp|LANG=C|ABC=one two|XY=2|\n"
              "COMSPEC=C:\\COMMAND.COM|LANG=C|XY=2|HOME=/x||\n");
    os.expect_errors({
        {"ENVIRON \"=X\"", "НЕДОПУСТИМОЕ ЗНАЧЕНИЕ ПАРАМЕТРА"},
        {"ENVIRON \"NOVALUE\"", "НЕДОПУСТИМОЕ ЗНАЧЕНИЕ ПАРАМЕТРА"},
        {"PRINT ENVIRON$(0)", "НЕДОПУСТИМОЕ ЗНАЧЕНИЕ ПАРАМЕТРА"},
        {"PRINT ENVIRON$(\"A B\")", "НЕДОПУСТИМОЕ ЗНАЧЕНИЕ ПАРАМЕТРА"},
        {"PRINT ENVIRON$(\"\")", "НЕДОПУСТИМОЕ ЗНАЧЕНИЕ ПАРАМЕТРА"},
        {"ENVIRON 1", "НЕСООТВЕТСТВИЕ ТИПОВ"},
    });
    // A block full of 250-character values: the entry that does not fit is error 7 and
    // leaves the block as it was.
    EXPECT_EQ(os.run("10 ON ERROR GOTO 40: A$=STRING$(250,\"V\")\n"
                     "20 FOR I=1 TO 40: ENVIRON \"V\"+MID$(STR$(I),2)+\"=\"+A$: NEXT\n"
                     "30 END\n"
                     "40 PRINT ERR; I > 20; LEN(ENVIRON$(\"V\"+MID$(STR$(I),2)));\n"
                     "50 PRINT LEN(ENVIRON$(\"V\"+MID$(STR$(I-1),2))): END\n"),
              " 7 -1  0  250 \n");
}

TEST(Shell, RunsTheCommandInTheCurrentDirectoryWithTheEnvironment) {
    OsSession os;
    fs::create_directory(os.dir / "SUB");
    // The relative out.txt shows which directory the command ran in, and its text shows the
    // variables the command saw. The exit status 3 raises no error: the program goes on to print
    // BACK.
    EXPECT_EQ(os.run("10 ENVIRON \"GREETING=hello\": CHDIR \"SUB\"\n"
                     "20 SHELL \"echo $GREETING $BASIC_SHELL > out.txt\"\n"
                     "30 SHELL \"exit 3\": PRINT \"BACK\"\n"),
              "BACK\n");
    EXPECT_EQ(os.file("SUB/out.txt"), "hello 2\n");
    // 5 + 119 + 3 = 127 is the longest command accepted; the second L of the later case makes 128,
    // which is refused. The file L lands in SUB because the current directory lasts from the first
    // run.
    std::string longest(127 - 8, 'a');  // "echo ", the a's and " >L": 127 characters
    EXPECT_EQ(os.run("10 SHELL \"echo " + longest + " >L\"\n"), "");
    EXPECT_TRUE(os.exists("SUB/L"));
    EXPECT_EQ(os.run("10 SHELL \"echo " + longest + " >LL\"\n"),
              "НЕДОПУСТИМОЕ ЗНАЧЕНИЕ ПАРАМЕТРА В СТРОКЕ 10\n");
    // COMSPEC must be present and name an existing file even though the host's shell runs the
    // command. Without the entry the error is a missing path, with a wrong name a missing file.
    EXPECT_EQ(os.run("10 ENVIRON \"COMSPEC=;\": SHELL \"true\"\n"),
              "ПОДОГЛАВЛЕНИЕ НЕ НАЙДЕНО В СТРОКЕ 10\n");
    EXPECT_EQ(os.run("10 ENVIRON \"COMSPEC=C:\\NONE.COM\": SHELL \"true\"\n"),
              "ФАЙЛ НЕ НАЙДЕН В СТРОКЕ 10\n");
}

TEST(Ioctl, NeedsAnOpenFileAndTheDevicesTakeNoControlData) {
    OsSession os;
    // The file number is checked first: an unopened one gives the bad-number error for both the
    // statement and the function. Only an open file or device gets as far as refusing the control
    // data.
    os.expect_errors({
        {"IOCTL #1, \"X\"", "НЕПРАВИЛЬНЫЙ НОМЕР ФАЙЛА"},
        {"PRINT IOCTL$(#2)", "НЕПРАВИЛЬНЫЙ НОМЕР ФАЙЛА"},
        {"OPEN \"O\",1,\"F.TXT\": IOCTL #1, \"X\"", "НЕДОПУСТИМОЕ ЗНАЧЕНИЕ ПАРАМЕТРА"},
        {"OPEN \"SCRN:\" FOR OUTPUT AS 1: PRINT IOCTL$(1)", "НЕДОПУСТИМОЕ ЗНАЧЕНИЕ ПАРАМЕТРА"},
    });
}

// EXTERR tells what the operating system said about the failed call of the erring statement;
// an error no call came with gives 0 in every field.
TEST(Exterr, TheFailedCallOfTheErringStatementOnly) {
    OsSession os;
    // OPEN and KILL both end in error 53 but differ in the extended code: 2 from opening, 18 from
    // a search with no match. ERROR 53 comes last, so its zeros also show that the record of the
    // failed CHDIR is not carried over.
    EXPECT_EQ(os.run("10 ON ERROR GOTO 100\n"
                     "20 OPEN \"I\",1,\"NONE.TXT\"\n"
                     "30 KILL \"NONE.TXT\"\n"
                     "40 CHDIR \"NOWHERE\"\n"
                     "50 ERROR 53\n"
                     "60 END\n"
                     "100 PRINT ERR; EXTERR(0); EXTERR(1); EXTERR(2); EXTERR(3): RESUME NEXT\n"),
              " 53  2  8  3  2 \n"
              " 53  18  8  3  2 \n"
              " 76  3  8  3  2 \n"
              " 53  0  0  0  0 \n");
}

// The operating system's critical failures of a drive: the interpreter's error, with the
// device record for ERDEV and ERDEV$ and the extended error for EXTERR; another failure maps
// to its error number.
TEST(CriticalError, ADrivesFailureIsTheInterpretersErrorWithItsDeviceRecord) {
    // The extended code is 19 plus the critical code: 19 + 0, 19 + 2 and 19 + 12 = 31. The
    // interpreter's error follows no such rule and is listed for each failure.
    struct Case {
        int host_errno;
        uint8_t critical_code, error;
        uint16_t extended;
    } cases[] = {{EROFS, 0, 70, 19}, {ENXIO, 2, 71, 21}, {EIO, 12, 57, 31}};
    for (const Case& c : cases) {
        // A new session for each failure, so that no device record is left from the one before.
        OsSession os;
        try {
            dos_host_failure(os.s.machine, c.host_errno, 2);
            ADD_FAILURE() << c.host_errno << " returned";
        } catch (const BasicError& e) {
            EXPECT_EQ(e.code, c.error) << c.host_errno;
        }
        EXPECT_EQ(os.s.in.os_error.device_word, c.critical_code);
        EXPECT_EQ(os.s.in.os_error.device_text, "C:");
        EXPECT_EQ(dos_extended_error(os.s.machine).code, c.extended);
        // ERDEV and ERDEV$ still give the record in a program started after the failure.
        EXPECT_EQ(os.run("10 PRINT ERDEV; ERDEV$\n"),
                  " " + std::to_string(c.critical_code) + " C:\n");
    }
    // Needs its own session, since the device text must be empty. A missing file is returned as an
    // error number, not thrown, and writes no device record.
    OsSession os;
    EXPECT_EQ(dos_host_failure(os.s.machine, ENOENT, 2), dos_error::file_not_found);
    EXPECT_EQ(os.s.in.os_error.device_text, "");
}

} // namespace
} // namespace basic
