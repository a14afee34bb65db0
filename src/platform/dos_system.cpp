// The operating system's start-up state and its system services: drives, the environment
// block and program prefix in low memory, the clock (DATE$ and TIME$ move a clock offset of
// this process, never the host's clock), version, Ctrl-Break checking, string output and
// running a command.
#include <chrono>
#include <ctime>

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

bool dos_set_environment(Machine& m, const std::vector<std::string>& entries) {
    uint32_t base = linear(environment_segment, 0);
    uint32_t at = 0;
    bool all = true;
    for (const std::string& e : entries) {
        std::string bytes;
        if (!utf8_to_bytes(m.dos, e, bytes) || bytes.find('=') == std::string::npos ||
            at + bytes.size() + 4 > environment_size) {
            all = false;
            continue;
        }
        for (char c : bytes) (*m.memory)[base + at++] = static_cast<uint8_t>(c);
        (*m.memory)[base + at++] = 0;
    }
    (*m.memory)[base + at++] = 0;
    // After the block: a count of 1 and the program's name, as from version 3 on.
    (*m.memory)[base + at++] = 1;
    (*m.memory)[base + at++] = 0;
    for (char c : std::string_view("C:\\BASIC.COM")) {
        if (at + 1 < environment_size) (*m.memory)[base + at++] = static_cast<uint8_t>(c);
    }
    (*m.memory)[base + at] = 0;
    return all;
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
    int status = m.dos.run_command(bytes_to_utf8(m.dos, command));
    if (status < 0) return dos_fail(m, dos_error::file_not_found);
    return {0, static_cast<uint32_t>(status)};
}

} // namespace basic
