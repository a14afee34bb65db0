// The operating-system services on a scratch directory as drive C:: handles, 8.3 names looked
// up case-insensitively, directory searches, directories, errors, the clock offset, the
// console question and the conversion of the standard streams.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/machine.h"

namespace basic {
namespace {

namespace fs = std::filesystem;

// Each test drives the dos_ calls on a fresh Machine and checks the outcome from the other side,
// by reading the host directory, a pipe or the machine's memory. SetUp must have made the
// directory before dos_start gets its path, and TearDown deletes the whole tree. The file helpers
// go straight to the host, while open_ok and read_all go through the services, so a mistake in
// name lookup or reading cannot hide itself.
struct DosFixture : ::testing::Test {
    fs::path root;
    // The lambda runs at once, so the options are complete before the machine is constructed.
    // GoogleTest makes a new fixture object per test, so no handles or directories carry over.
    Machine m{[] {
        MachineOptions o;
        o.virtual_clock = true;
        return o;
    }()};

    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "dos_test_XXXXXX").string();
        // mkdtemp overwrites the X characters in place, which is why the pattern is a modifiable
        // string and not a literal.
        root = mkdtemp(pattern.data());
        dos_start(m, root.string(), {"PATH=C:\\", "LANG=ru"});
    }
    void TearDown() override { fs::remove_all(root); }

    void host_file(const std::string& name, const std::string& content) {
        // Binary mode keeps CR and LF as given. The temporary stream closes at the end of the
        // statement, so the content is on disk before a service opens the file.
        std::ofstream(root / name, std::ios::binary) << content;
    }
    std::string host_content(const std::string& name) {
        std::ifstream in(root / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    uint16_t open_ok(std::string_view name, uint8_t mode) {
        DosResult r = dos_open(m, name, mode);
        // EXPECT is used because ASSERT cannot stand in a function that returns a value; after a
        // failure the test goes on with whatever r.value holds.
        EXPECT_TRUE(r) << name << " error " << r.error;
        return static_cast<uint16_t>(r.value);
    }
    std::string read_all(uint16_t h) {
        std::string s;
        // The small buffer forces several reads: the 8 bytes of "10 PRINT" arrive as 7, then 1,
        // then a count of 0 ends the loop. An error ends it too and shows up only as missing text.
        uint8_t buf[7];
        while (DosResult r = dos_read(m, h, buf)) {
            if (r.value == 0) break;
            s.append(reinterpret_cast<char*>(buf), r.value);
        }
        return s;
    }
};

std::span<const uint8_t> bytes(std::string_view s) {
    // The span only borrows the characters, so the text must outlive the call that uses it.
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

TEST_F(DosFixture, CreateWriteSeekReadAndCut) {
    DosResult h = dos_create(m, "C:\\DATA.TXT", 0);
    ASSERT_TRUE(h);
    // Handles 0 to 4 are the predefined standard ones, so the first file gets 5 or higher.
    EXPECT_GE(h.value, 5u);
    EXPECT_EQ(dos_write(m, h.value, bytes("HELLO\r\n\x1A")).value, 8u);
    EXPECT_EQ(dos_seek(m, h.value, 0, 2).value, 8u);  // from the end: the length
    EXPECT_EQ(dos_seek(m, h.value, 5, 0).value, 5u);
    EXPECT_TRUE(dos_write(m, h.value, {}));          // writing 0 bytes cuts the file here
    EXPECT_TRUE(dos_close(m, h.value));
    EXPECT_EQ(host_content("DATA.TXT"), "HELLO");
    EXPECT_EQ(dos_close(m, h.value).error, dos_error::invalid_handle);
}

TEST_F(DosFixture, NamesAreFoundWhateverTheirCase) {
    host_file("Prog.Bas", "10 PRINT");
    fs::create_directory(root / "sub");
    host_file("sub/inner.txt", "x");
    EXPECT_EQ(read_all(open_ok("prog.bas", 0)), "10 PRINT");
    // Without a backslash after the colon the name is relative to the current directory of C:,
    // which is still the root here.
    EXPECT_EQ(read_all(open_ok("C:PROG.BAS", 0)), "10 PRINT");
    EXPECT_EQ(read_all(open_ok("\\SUB\\INNER.TXT", 0)), "x");
    EXPECT_EQ(read_all(open_ok("sub/../Sub/Inner.Txt", 0)), "x");
    // A long name is cut to 8.3, as the operating system does.
    host_file("programm.bas", "long");
    // PROGRAMMING becomes PROGRAMM and BASIC becomes BAS, which then matches programm.bas
    // regardless of case.
    EXPECT_EQ(read_all(open_ok("PROGRAMMING.BASIC", 0)), "long");
}

TEST_F(DosFixture, ErrorNumbers) {
    host_file("a.txt", "");
    fs::create_directory(root / "dir");
    // The rows are evaluated from top to bottom while the array is built, so they share one disk
    // state. The refused rename must leave A.TXT in place for the later chdir row.
    struct Case {
        const char* what;
        uint16_t got, expected;
    } cases[] = {
        {"open missing", dos_open(m, "NONE.TXT", 0).error, dos_error::file_not_found},
        {"open in missing dir", dos_open(m, "NODIR\\A.TXT", 0).error, dos_error::path_not_found},
        {"open bad mode", dos_open(m, "A.TXT", 7).error, dos_error::invalid_access},
        {"open directory", dos_open(m, "DIR", 0).error, dos_error::access_denied},
        {"other drive", dos_open(m, "D:A.TXT", 0).error, dos_error::invalid_drive},
        {"delete missing", dos_delete(m, "NONE.TXT").error, dos_error::file_not_found},
        {"rename onto existing", dos_rename(m, "A.TXT", "DIR").error, dos_error::access_denied},
        {"rename missing", dos_rename(m, "NONE", "B").error, dos_error::file_not_found},
        {"mkdir existing", dos_mkdir(m, "DIR").error, dos_error::access_denied},
        {"rmdir missing", dos_rmdir(m, "NODIR").error, dos_error::path_not_found},
        {"chdir to file", dos_chdir(m, "A.TXT").error, dos_error::path_not_found},
        {"above the root", dos_chdir(m, "..").error, dos_error::path_not_found},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
    // The last failing call was the chdir above the root, and its code is the one still
    // remembered.
    EXPECT_EQ(dos_extended_error(m).code, dos_error::path_not_found);
}

TEST_F(DosFixture, DirectorySearchWithWildcards) {
    for (const char* n : {"b.bas", "A.BAS", "c.txt", "long_name.text", "noext"}) host_file(n, "12");
    fs::create_directory(root / "sub");
    // The entry e carries the search from dos_find_first to each dos_find_next, so one entry
    // serves one search. The loop ends at the first failed result.
    auto list = [&](std::string_view pattern, uint8_t attr) {
        std::string names;
        FindEntry e;
        for (DosResult r = dos_find_first(m, pattern, attr, e); r; r = dos_find_next(m, e))
            names += e.name + (e.attribute & file_attr::directory ? "/ " : " ");
        return names;
    };
    EXPECT_EQ(list("*.BAS", 0), "A.BAS B.BAS ");
    // Attribute 10h adds directories to the plain files and does not select them alone. NOEXT
    // shows that *.* also matches a name without an extension.
    EXPECT_EQ(list("*.*", 0x10), "A.BAS B.BAS C.TXT NOEXT SUB/ ");
    EXPECT_EQ(list("?.*", 0), "A.BAS B.BAS C.TXT ");
    EXPECT_EQ(list("NO*", 0), "NOEXT ");
    // An empty subdirectory still lists its two dot entries, which the root listing above does not
    // have.
    EXPECT_EQ(list("SUB\\*.*", 0x10), "./ ../ ");
    FindEntry e;
    EXPECT_EQ(dos_find_first(m, "*.XYZ", 0, e).error, dos_error::no_more_files);
    ASSERT_TRUE(dos_find_first(m, "c.txt", 0, e));
    EXPECT_EQ(e.size, 2u);
}

TEST_F(DosFixture, DirectoriesAndTheCurrentDirectory) {
    ASSERT_TRUE(dos_mkdir(m, "WORK"));
    ASSERT_TRUE(dos_chdir(m, "work"));
    std::string cwd;
    ASSERT_TRUE(dos_current_directory(m, 0, cwd));
    EXPECT_EQ(cwd, "WORK");
    ASSERT_TRUE(dos_create(m, "NOTE.TXT", 0));  // relative to the current directory
    EXPECT_TRUE(fs::exists(root / "WORK" / "NOTE.TXT"));
    // WORK also holds a file at this point, so being the current directory is reported ahead of
    // not being empty.
    EXPECT_EQ(dos_rmdir(m, "\\WORK").error, dos_error::current_directory);
    ASSERT_TRUE(dos_chdir(m, "\\"));
    EXPECT_EQ(dos_rmdir(m, "WORK").error, dos_error::access_denied);  // not empty
    ASSERT_TRUE(dos_delete(m, "WORK\\NOTE.TXT"));
    EXPECT_TRUE(dos_rmdir(m, "WORK"));
    FreeSpace space;
    // Drive numbers count from 1 for A:, so 3 is C:, while the 0 passed earlier means the current
    // drive.
    ASSERT_TRUE(dos_free_space(m, 3, space));
    EXPECT_EQ(space.bytes_per_sector, 512);
    EXPECT_GT(space.total_clusters, 0);
}

TEST_F(DosFixture, PrinterDevicesWriteToAFileInTheRoot) {
    uint16_t h = open_ok("LPT1", 1);
    EXPECT_TRUE(dos_device_info(m, h).value & device_info::character_device);
    dos_write(m, h, bytes("line\r\n"));
    dos_close(m, h);
    // The single byte goes to the same file as the closed handle's output and is appended to it.
    dos_printer_output(m, 'P');
    dos_disk_reset(m);
    EXPECT_EQ(host_content("LPT1.TXT"), "line\r\nP");
}

TEST_F(DosFixture, ConsoleQuestionFollowsTheHandleOrTheTest) {
    m.dos.console[0] = ConsoleMode::console;
    m.dos.console[1] = ConsoleMode::redirected;
    EXPECT_TRUE(dos_device_info(m, 0).value & device_info::console_input);
    EXPECT_FALSE(dos_device_info(m, 1).value & device_info::character_device);
    m.dos.console[1] = ConsoleMode::automatic;
    uint32_t info = dos_device_info(m, 1).value;
    bool console = (info & device_info::character_device) && (info & device_info::console_output);
    // Comparing with isatty lets the test pass both on a terminal and with its output redirected.
    EXPECT_EQ(console, isatty(1) == 1);
}

TEST_F(DosFixture, StandardStreamsSpeakUtf8) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    m.dos.handles[1].fd = p[1];
    // "Да" CR LF: CR becomes a line feed, the LF after it is dropped.
    dos_write(m, 1, bytes("\xB4\xD0\r\nok\r"));
    // The few bytes fit in the pipe's buffer, so one thread can write them all first and read them
    // back afterwards.
    close(p[1]);
    char out[32] = {};
    ssize_t n = read(p[0], out, sizeof out);
    close(p[0]);
    EXPECT_EQ(std::string(out, static_cast<size_t>(n)), "Да\nok\n");

    ASSERT_EQ(pipe(p), 0);
    m.dos.handles[0].fd = p[0];
    std::string in = "Ёж\nx\r\n";
    ASSERT_EQ(write(p[1], in.data(), in.size()), static_cast<ssize_t>(in.size()));
    // With the write end closed, the third read below finds the end of input and returns 0 instead
    // of waiting.
    close(p[1]);
    uint8_t buf[16];
    DosResult r = dos_read(m, 0, buf);  // a line at a time, ended by CR
    // The 5 UTF-8 bytes before the line feed become 2 code page bytes plus CR. The second line
    // follows only on the next call, although the buffer has room for it.
    EXPECT_EQ(std::string(buf, buf + r.value), "\xF0\xD6\r");
    r = dos_read(m, 0, buf);
    EXPECT_EQ(std::string(buf, buf + r.value), "x\r");
    EXPECT_EQ(dos_read(m, 0, buf).value, 0u);
    close(p[0]);
    // The pipe's descriptors are closed, so the handles are pointed back at the process's own
    // streams.
    m.dos.handles[0].fd = 0;
    m.dos.handles[1].fd = 1;
}

TEST_F(DosFixture, DateAndTimeMoveOnlyTheMachinesClock) {
    ASSERT_TRUE(dos_set_date(m, 1989, 12, 31));
    ASSERT_TRUE(dos_set_time(m, {23, 59, 58, 0}));
    DosDate d = dos_get_date(m);
    DosTime t = dos_get_time(m);
    EXPECT_EQ(d.year, 1989);
    EXPECT_EQ(d.month, 12);
    EXPECT_EQ(d.day, 31);
    EXPECT_EQ(t.hour, 23);
    EXPECT_EQ(t.minute, 59);
    EXPECT_FALSE(dos_set_date(m, 1989, 2, 30));
    // The DOS calendar begins in 1980, so 1979 is refused, as is 30 February; 1988 is a leap year
    // and accepts the 29th.
    EXPECT_FALSE(dos_set_date(m, 1979, 1, 1));
    EXPECT_TRUE(dos_set_date(m, 1988, 2, 29));
    EXPECT_FALSE(dos_set_time(m, {24, 0, 0, 0}));
    // Had the 1980s dates reached the host's clock, this second machine would show them.
    Machine other;
    EXPECT_GE(dos_get_date(other).year, 2024);  // a new machine starts at the host's time
}

TEST_F(DosFixture, EnvironmentBlockAndPrefix) {
    uint32_t env = linear(environment_segment, 0);
    std::string block;
    // The block ends at two zero bytes in a row, and single zeros between entries are kept. The
    // expected text needs its explicit length for that reason: 22 + 1 + 8 + 1 + 7 = 39.
    for (uint32_t a = env; mem_read(m, a) || mem_read(m, a + 1); ++a) block += static_cast<char>(mem_read(m, a));
    // COMSPEC names the command interpreter when the host has none.
    EXPECT_EQ(block, std::string("COMSPEC=C:\\COMMAND.COM\0PATH=C:\\\0LANG=ru", 39));
    EXPECT_EQ(dos_environment(m),
              (std::vector<std::string>{"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\", "LANG=ru"}));
    // A COMSPEC given by the caller is kept in its place, and no default is put in front.
    dos_set_environment(m, {"A=1", "COMSPEC=/bin/x"});
    EXPECT_EQ(dos_environment(m), (std::vector<std::string>{"A=1", "COMSPEC=/bin/x"}));
    // Entries that would not fit leave the block as it was.
    EXPECT_FALSE(dos_store_environment(m, {std::string(environment_size, 'X') + "=1"}));
    EXPECT_EQ(dos_environment(m), (std::vector<std::string>{"A=1", "COMSPEC=/bin/x"}));
    dos_build_prefix(m, " /F:5");
    uint32_t psp = linear(prefix_segment, 0);
    EXPECT_EQ(mem_read_word(m, psp + 0x2C), environment_segment);
    // The tail " /F:5" has 5 characters, counted at 80h and stored from 81h. The space is at 81h,
    // the slash at 82h, and the CR at 86h is not part of the count.
    EXPECT_EQ(mem_read(m, psp + 0x80), 5);
    EXPECT_EQ(mem_read(m, psp + 0x82), '/');
    EXPECT_EQ(mem_read(m, psp + 0x86), '\r');
    EXPECT_EQ(dos_version(m).major, 3);
}

} // namespace
} // namespace basic
