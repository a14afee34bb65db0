// The core serves the cassette by itself: with no extension in the link, a data file and a
// program go to the tape and come back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core_session.h"
#include "files/files.h"
#include "platform/cassette.h"

namespace basic {
namespace {

TEST(CoreCassette, DataFilesAndProgramsWithoutTheExtension) {
    std::string name = (std::filesystem::temp_directory_path() / "basic-core-tape-XXXXXX").string();
    std::filesystem::path dir = mkdtemp(name.data());
    {
        Session s;
        build_file_table(s.in, 0x0B00);  // the file table start-up would lay out
        set_cassette_file(s.machine, (dir / "CAS1.TAP").string());
        s.type("10 PRINT \"PROGRAM\"\nSAVE \"CAS1:P\"\n"
               "OPEN \"CAS1:D\" FOR OUTPUT AS #1\nPRINT #1,\"LINE,\";42\nCLOSE\n");
        std::vector<uint8_t> before(&s.in.mem[s.in.program_start], &s.in.mem[s.in.variables_start]);
        cassette_rewind(s.machine);
        std::string out = s.type("NEW\nLOAD \"CAS1:P\"\nOPEN \"CAS1:D\" FOR INPUT AS #1\n"
                                 "INPUT #1,A$,N:PRINT A$;N;EOF(1)\n");
        std::vector<uint8_t> after(&s.in.mem[s.in.program_start], &s.in.mem[s.in.variables_start]);
        EXPECT_EQ(after, before);
        EXPECT_NE(out.find("P       .B Found.\n"), std::string::npos) << out;
        EXPECT_NE(out.find("D       .D Found.\n"), std::string::npos) << out;
        EXPECT_NE(out.find("LINE 42 -1 \n"), std::string::npos) << out;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace basic
