// The operating system's start-up state and its system services: drives, the environment
// block and program prefix in low memory, the clock (DATE$ and TIME$ move a clock offset of
// this process, never the host's clock), version, Ctrl-Break checking, string output and
// running a command.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <spawn.h>
#include <sys/wait.h>

#include "platform/dos_internal.h"
#include "platform/machine.h"
#include "text/charset.h"

namespace basic {

namespace {

constexpr uint16_t prefix_environment = 0x2C;
constexpr uint16_t prefix_tail = 0x80;

int64_t host_now_us() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int64_t machine_now_us(const Machine& m) { return host_now_us() + m.dos.clock_offset_us; }

std::tm local_tm(int64_t us) {
    std::time_t t = static_cast<std::time_t>(us / 1000000);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

// Moves the machine's clock so that it shows `tm` (local time) plus `extra_us` now.
void set_machine_clock(Machine& m, std::tm tm, int64_t extra_us) {
    tm.tm_isdst = -1;
    int64_t wanted = static_cast<int64_t>(std::mktime(&tm)) * 1000000 + extra_us;
    m.dos.clock_offset_us = wanted - host_now_us();
}

bool valid_date(uint16_t year, uint8_t month, uint8_t day) {
    static constexpr uint8_t days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1980 || year > 2099 || month < 1 || month > 12 || day < 1) return false;
    bool leap = year % 4 == 0;  // exact for 1980..2099
    return day <= days[month - 1] && (month != 2 || day <= 28 || leap);
}

} // namespace

void dos_start(Machine& m, const std::string& start_dir, const std::vector<std::string>& environment) {
    m.dos.charset = charset_table();
    m.dos.drive_roots[2] = start_dir;
    m.dos.current_drive = 2;
    dos_open_standard_handles(m);
    dos_set_environment(m, environment);
    dos_build_prefix(m, "");
}

namespace {

constexpr std::string_view program_name = "C:\\BASIC.COM";

// Bytes the block needs for `entries`: each with its 0, the empty end string, then a count of
// 1 and the program's name with its 0, as from version 3 on.
size_t environment_bytes(const std::vector<std::string>& entries) {
    size_t n = 1 + 2 + program_name.size() + 1;
    for (const std::string& e : entries) n += e.size() + 1;
    return n;
}

void write_environment(Machine& m, const std::vector<std::string>& entries) {
    uint32_t at = linear(environment_segment, 0);
    auto put = [&](uint8_t b) { (*m.memory)[at++] = b; };
    for (const std::string& e : entries) {
        for (char c : e) put(static_cast<uint8_t>(c));
        put(0);
    }
    put(0);
    put(1);
    put(0);
    for (char c : program_name) put(static_cast<uint8_t>(c));
    put(0);
}

} // namespace

// The host's entries that have a name and a code for every character and fit in the block;
// COMSPEC names the command interpreter when the host gives none.
bool dos_set_environment(Machine& m, const std::vector<std::string>& entries) {
    std::vector<std::string> kept;
    bool all = true;
    for (const std::string& e : entries) {
        std::string bytes;
        if (!utf8_to_bytes(m.dos, e, bytes) || bytes.find('=') == std::string::npos) {
            all = false;
            continue;
        }
        kept.push_back(bytes);
        if (environment_bytes(kept) > environment_size) {
            kept.pop_back();
            all = false;
        }
    }
    if (dos_environment_index(kept, "COMSPEC") < 0)
        kept.insert(kept.begin(), "COMSPEC=" + std::string(dos_command_interpreter));
    if (environment_bytes(kept) > environment_size) kept.pop_back();
    write_environment(m, kept);
    return all;
}

std::vector<std::string> dos_environment(Machine& m) {
    std::vector<std::string> entries;
    uint32_t at = linear(environment_segment, 0), end = at + environment_size;
    while (at < end && (*m.memory)[at] != 0) {
        std::string e;
        while (at < end && (*m.memory)[at] != 0) e.push_back(static_cast<char>((*m.memory)[at++]));
        ++at;
        entries.push_back(std::move(e));
    }
    return entries;
}

int dos_environment_index(const std::vector<std::string>& entries, std::string_view name) {
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string& e = entries[i];
        if (e.size() > name.size() && e.compare(0, name.size(), name) == 0 && e[name.size()] == '=')
            return static_cast<int>(i);
    }
    return -1;
}

bool dos_store_environment(Machine& m, const std::vector<std::string>& entries) {
    if (environment_bytes(entries) > environment_size) return false;
    write_environment(m, entries);
    return true;
}

void dos_build_prefix(Machine& m, std::string_view tail) {
    uint32_t p = linear(prefix_segment, 0);
    mem_write(m, p, 0xCD);  // INT 20h: the old way back to the operating system
    mem_write(m, p + 1, 0x20);
    mem_write_word(m, p + 2, 0xA000);  // first segment after the program's memory
    mem_write_word(m, p + prefix_environment, environment_segment);
    size_t n = std::min<size_t>(tail.size(), 126);
    mem_write(m, p + prefix_tail, static_cast<uint8_t>(n));
    for (size_t i = 0; i < n; ++i) mem_write(m, p + prefix_tail + 1 + static_cast<uint32_t>(i), static_cast<uint8_t>(tail[i]));
    mem_write(m, p + prefix_tail + 1 + static_cast<uint32_t>(n), '\r');
}

DosDate dos_get_date(Machine& m) {
    std::tm tm = local_tm(machine_now_us(m));
    return {static_cast<uint16_t>(tm.tm_year + 1900), static_cast<uint8_t>(tm.tm_mon + 1),
            static_cast<uint8_t>(tm.tm_mday), static_cast<uint8_t>(tm.tm_wday)};
}

bool dos_set_date(Machine& m, uint16_t year, uint8_t month, uint8_t day) {
    if (!valid_date(year, month, day)) return false;
    int64_t now = machine_now_us(m);
    std::tm tm = local_tm(now);
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    set_machine_clock(m, tm, now % 1000000);
    return true;
}

DosTime dos_get_time(Machine& m) {
    int64_t now = machine_now_us(m);
    std::tm tm = local_tm(now);
    return {static_cast<uint8_t>(tm.tm_hour), static_cast<uint8_t>(tm.tm_min),
            static_cast<uint8_t>(tm.tm_sec), static_cast<uint8_t>(now % 1000000 / 10000)};
}

bool dos_set_time(Machine& m, DosTime t) {
    if (t.hour > 23 || t.minute > 59 || t.second > 59 || t.hundredths > 99) return false;
    std::tm tm = local_tm(machine_now_us(m));
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    set_machine_clock(m, tm, t.hundredths * 10000);
    return true;
}

DosVersion dos_version(Machine&) { return {}; }
bool dos_ctrl_break_check(Machine& m) { return m.dos.ctrl_break_check; }
void dos_set_ctrl_break_check(Machine& m, bool on) { m.dos.ctrl_break_check = on; }
uint8_t dos_switch_char(Machine&) { return '/'; }

void dos_string_output(Machine& m, std::string_view text) {
    text = text.substr(0, text.find('$'));
    std::vector<uint8_t> bytes(text.begin(), text.end());
    dos_write(m, 1, bytes);
}

DosResult dos_execute(Machine& m, std::string_view, std::string_view tail) {
    if (!m.dos.run_command) return dos_fail(m, dos_error::file_not_found);
    std::string command(tail);
    // The command interpreter's tail is "/C command"; the host runs the command itself.
    size_t start = command.find_first_not_of(' ');
    if (start != std::string::npos && command.compare(start, 2, "/C") == 0) command = command.substr(start + 2);
    start = command.find_first_not_of(' ');
    command = start == std::string::npos ? std::string() : command.substr(start);
    HostCommand host;
    host.command = bytes_to_utf8(m.dos, command);
    for (const std::string& e : dos_environment(m)) host.environment.push_back(bytes_to_utf8(m.dos, e));
    // The SHELL marker in low memory reaches a host program as the environment variable an
    // interpreter started inside the command checks.
    if (uint8_t marker = (*m.memory)[shell_marker_address])
        host.environment.push_back(std::string(shell_marker_variable) + "=" + std::to_string(marker));
    // The command starts in the current directory of the current drive.
    ResolvedName here = resolve_name(m, ".");
    host.directory = here.error ? m.dos.drive_roots[m.dos.current_drive] : here.host_dir;
    int status = m.dos.run_command(host);
    if (status < 0) return dos_fail(m, dos_error::file_not_found);
    return {0, static_cast<uint32_t>(status)};
}

DosResult dos_find_program(Machine& m, std::string_view program) {
    std::string upper(program);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (upper == dos_command_interpreter) return {};
    DosResult r = dos_open(m, program, 0);
    if (r) dos_close(m, static_cast<uint16_t>(r.value));
    return r;
}

int run_host_command(const HostCommand& host) {
    const std::string& command = host.command;
    std::vector<char*> envp;
    std::string user_shell = "/bin/sh";
    for (const std::string& e : host.environment) {
        envp.push_back(const_cast<char*>(e.c_str()));
        if (e.compare(0, 6, "SHELL=") == 0 && e.size() > 6) user_shell = e.substr(6);
    }
    envp.push_back(nullptr);
    std::string sh = "/bin/sh", dash_c = "-c";
    std::vector<char*> argv;
    if (command.empty()) {
        argv = {user_shell.data(), nullptr};
    } else {
        argv = {sh.data(), dash_c.data(), const_cast<char*>(command.c_str()), nullptr};
    }
    // As the C library's system(): the keyboard's interrupt and quit signals go to the command
    // alone while it runs, the command getting their default actions.
    struct sigaction ignore {}, old_int {}, old_quit {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &old_int);
    sigaction(SIGQUIT, &ignore, &old_quit);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!host.directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, host.directory.c_str());
    pid_t pid = 0;
    int started = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), envp.data());
    if (started != 0 && command.empty() && user_shell != sh) {
        argv[0] = sh.data();
        started = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), envp.data());
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    int status = 0;
    bool waited = started == 0;
    while (waited && waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) waited = false;
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    if (!waited) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

} // namespace basic
