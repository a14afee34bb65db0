// A whole session whose drive C: is a fresh directory, its memory laid out as start-up lays it
// out (the file table among the fixed blocks below the program).
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "core_session.h"
#include "files/files.h"
#include "platform/dos.h"
#include "runtime/extension.h"

namespace basic {

struct FileSession {
    std::filesystem::path dir;
    Session s{install_extension};

    // `files` are made in the directory first, each holding "x"; `environment` is the
    // operating system's environment block.
    explicit FileSession(std::initializer_list<const char*> files = {},
                         const std::vector<std::string>& environment = {}) {
        start(files, environment);
    }
    // A session on a machine built with `options`, with start-up settings (such as /C:n)
    // changed by `configure` before the memory is laid out.
    explicit FileSession(const MachineOptions& options, void (*configure)(StartupSettings&) = nullptr)
        : s(install_extension, options) {
        if (configure) configure(s.in.settings);
        start({}, {});
    }
    ~FileSession() { std::filesystem::remove_all(dir); }
    void start(std::initializer_list<const char*> files, const std::vector<std::string>& environment) {
        std::string name = (std::filesystem::temp_directory_path() / "basic-files-XXXXXX").string();
        dir = mkdtemp(name.data());
        for (const char* f : files) std::ofstream(dir / f) << "x";
        dos_start(s.machine, dir.string(), environment);
        lay_out_memory(s.in);
    }
    FileSession(const FileSession&) = delete;
    FileSession& operator=(const FileSession&) = delete;

    bool exists(const std::string& name) const { return std::filesystem::exists(dir / name); }
    std::string file(const std::string& name) const {
        std::ifstream f(dir / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    std::vector<uint8_t> program_bytes() const {
        std::vector<uint8_t> bytes;
        for (Addr a = s.in.program_start; a != s.in.variables_start; ++a)
            bytes.push_back(s.in.mem[a]);
        return bytes;
    }

    // Runs `program` after NEW; returns what it printed after the echoed RUN line, without
    // the prompt that follows.
    std::string run(const std::string& program) {
        s.type("NEW\n" + program);
        size_t from = s.output.size();
        s.type("RUN\n");
        const std::string head = "БЕЙСИК:\nRUN\n", prompt = "БЕЙСИК:\n";
        if (s.output.compare(from, head.size(), head) != 0) return "(no RUN echo) " + s.output.substr(from);
        std::string out = s.output.substr(from + head.size());
        if (out.size() >= prompt.size() &&
            out.compare(out.size() - prompt.size(), prompt.size(), prompt) == 0)
            out.resize(out.size() - prompt.size());
        return out;
    }

    // A statement run as line 10 of a program, and the message of the error it must end in.
    struct ErrorCase {
        const char* statement;
        const char* message;
    };
    void expect_errors(std::initializer_list<ErrorCase> cases) {
        for (const ErrorCase& c : cases)
            EXPECT_EQ(run(std::string("10 ") + c.statement + "\n"),
                      std::string(c.message) + " В СТРОКЕ 10\n")
                << c.statement;
    }
};

} // namespace basic
