// LOCK and UNLOCK: the byte ranges the host's lock table shows for records and whole files,
// and the checks on the statement.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "file_session.h"

namespace basic {
namespace {

// This process's POSIX locks as "start end" pairs from the host's lock table, in order.
std::string own_locks() {
    std::ifstream table("/proc/locks");
    std::string line;
    std::vector<std::pair<unsigned long, std::string>> ranges;
    const std::string pid = " " + std::to_string(getpid()) + " ";
    while (std::getline(table, line)) {
        if (line.find("POSIX") == std::string::npos || line.find(pid) == std::string::npos) continue;
        std::istringstream words(line.substr(line.find(pid) + pid.size()));
        std::string device, start, end;
        words >> device >> start >> end;
        ranges.emplace_back(std::stoul(start), start + " " + end + ";");
    }
    std::sort(ranges.begin(), ranges.end());
    std::string found;
    for (const auto& r : ranges) found += r.second;
    return found;
}

TEST(Lock, RecordsOfARandomFileOrTheWholeFileAndUnlockTakesThemBack) {
    FileSession f;
    EXPECT_EQ(f.run("10 OPEN \"R\",1,\"R.DAT\",10\n"
                    "20 LOCK #1, 2 TO 3\n"),
              "");
    EXPECT_EQ(own_locks(), "10 29;");
    EXPECT_EQ(f.run("10 OPEN \"R\",1,\"R.DAT\",10: LOCK 1, TO 2: LOCK 1, 5\n"), "");
    EXPECT_EQ(own_locks(), "0 19;40 49;");
    f.s.type("UNLOCK 1, TO 2: UNLOCK #1, 5\n");
    EXPECT_EQ(own_locks(), "");
    // A sequential file, and a random one without a range: the whole file.
    EXPECT_EQ(f.run("10 OPEN \"I\",1,\"R.DAT\": LOCK #1\n"), "");
    EXPECT_EQ(own_locks(), "0 4294967294;");
    f.s.type("CLOSE\n");
    EXPECT_EQ(own_locks(), "");
}

TEST(Lock, TheStatementsChecks) {
    FileSession f;
    f.expect_errors({
        {"LOCK #1", "НЕПРАВИЛЬНЫЙ НОМЕР ФАЙЛА"},
        {"OPEN \"R\",1,\"R.DAT\": LOCK #1, 3 TO 2", "НЕПРАВИЛЬНЫЙ НОМЕР ЗАПИСИ"},
        {"OPEN \"R\",1,\"R.DAT\": UNLOCK #1, 0", "НЕПРАВИЛЬНЫЙ НОМЕР ЗАПИСИ"},
        {"OPEN \"R\",1,\"R.DAT\": LOCK #1, 1, 2", "СИНТАКСИЧЕСКАЯ ОШИБКА"},
    });
}

} // namespace
} // namespace basic
