// FILES, KILL, NAME, CHDIR, MKDIR, RMDIR, SHELL, ENVIRON, ENVIRON$, IOCTL and IOCTL$: the
// operating system's directory, file, command and environment services for programs.  File
// names go through the file-name parsing of the file statements and the operating system's
// errors through their mapping.
#include <string>
#include <vector>

#include "console/console.h"
#include "console/screen.h"
#include "exec/exec.h"
#include "exec/text_reader.h"
#include "expr/eval.h"
#include "expr/output.h"
#include "expr/strings.h"
#include "files/ext_disk.h"
#include "files/ext_os.h"
#include "numbers/numbers.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "runtime/cyrillic.h"
#include "sound/sound.h"

namespace basic {
namespace {

constexpr uint8_t path_separator = '\\';
constexpr size_t longest_command = 127;
constexpr size_t longest_entry = 255;
constexpr uint16_t least_free_for_shell = 16;

// The file-name argument of the statement as a disk name; a device name is no file name here.
FileName disk_argument(Interp& in, TextPos& pos) {
    eval_expression(in, pos);
    FileName name = parse_file_name(in, false);
    if (name.device != device_code::disk) raise_error(in, err::bad_file_name);
    return name;
}

void expect_end(Interp& in, TextPos pos) {
    if (!is_statement_end(current_char(in, pos))) raise_error(in, err::syntax);
}

// The drive and directory part of a typed name: everything up to its last separator, or the
// drive prefix alone.
std::string directory_part(const std::string& path) {
    size_t slash = path.rfind(static_cast<char>(path_separator));
    if (slash != std::string::npos) return path.substr(0, slash + 1);
    if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2);
    return {};
}

// ---- FILES ---------------------------------------------------------------------------------

// An entry as FILES shows it: the name in 8 places, the dot and extension in 4, then "<DIR>"
// or 5 blanks.  "." and ".." are names without an extension.
std::string listing_of(const FindEntry& e) {
    size_t dot = e.name.empty() || e.name[0] == '.' ? std::string::npos : e.name.find('.');
    std::string text = e.name.substr(0, dot);
    text.resize(8, ' ');
    std::string ext = dot == std::string::npos ? std::string() : e.name.substr(dot);
    ext.resize(4, ' ');
    text += ext;
    text += (e.attribute & file_attr::directory) ? "<DIR>" : "     ";
    return text;
}

void print_free_space(Interp& in, uint8_t drive) {
    FreeSpace fs;
    DosResult r = dos_free_space(in.machine, drive, fs);
    if (!r) raise_dos_error(in, r.error);
    uint32_t bytes = uint32_t{fs.sectors_per_cluster} * fs.bytes_per_sector * fs.free_clusters;
    NumText t = format_number(in.num, double_from_count(bytes));
    output_bytes(in, std::string_view(t.text, t.length));
    output_bytes(in, cyr<" БАЙТ ДОСТУПНО">());
    output_new_line(in);
}

} // namespace

TextPos stmt_files(Interp& in, TextPos pos) {
    std::string pattern = "*.*";
    auto drive = static_cast<uint8_t>(dos_current_drive(in.machine) + 1);
    if (!is_statement_end(current_char(in, pos))) {
        FileName name = disk_argument(in, pos);
        pattern = name.path;
        drive = name.name83[0];
        if (pattern.size() == 2 && pattern[1] == ':') pattern += "*.*";
    }
    expect_end(in, pos);
    if (pattern.back() != static_cast<char>(path_separator)) {
        std::string dir;
        DosResult r = dos_current_directory(in.machine, drive, dir);
        if (!r) raise_dos_error(in, r.error);
        output_char(in, static_cast<uint8_t>('A' + drive - 1));
        output_char(in, ':');
        output_char(in, path_separator);
        output_bytes(in, dir);
        output_new_line(in);
    }
    FindEntry e;
    DosResult found = dos_find_first(in.machine, pattern, file_attr::directory, e);
    if (found.error == dos_error::no_more_files) raise_error(in, err::file_not_found);
    if (!found) raise_dos_error(in, found.error);
    do {
        break_if_pending(in);
        output_bytes(in, listing_of(e));
        if (output_column(in) + 18 < output_width(in))
            output_char(in, ' ');
        else
            output_new_line(in);
    } while (dos_find_next(in.machine, e));
    output_fresh_line(in);
    print_free_space(in, drive);
    return pos;
}

// ---- KILL, NAME ----------------------------------------------------------------------------

// Every matching file is deleted in directory order; one that is open stops the statement,
// the ones before it already gone.
TextPos stmt_kill(Interp& in, TextPos pos) {
    FileName name = disk_argument(in, pos);
    expect_end(in, pos);
    FindEntry e;
    DosResult found = dos_find_first(in.machine, name.path, 0, e);
    if (found.error == dos_error::no_more_files) raise_error(in, err::file_not_found);
    if (!found) raise_dos_error(in, found.error);
    std::vector<std::string> matches;
    do matches.push_back(e.name);
    while (dos_find_next(in.machine, e));
    std::string dir = directory_part(name.path);
    for (const std::string& m : matches) {
        FileName entry;
        fill_name83(in, m, name.name83[0], entry);
        if (disk_file_open(in, entry.name83)) raise_error(in, err::file_already_open);
        DosResult r = dos_delete(in.machine, dir + m);
        if (!r) raise_dos_error(in, r.error);
    }
    return pos;
}

namespace {

// Whether the file opens for reading, or failing that for writing.
DosResult probe_open(Interp& in, const std::string& path) {
    DosResult r = dos_open(in.machine, path, 0);
    if (r.error == dos_error::access_denied) r = dos_open(in.machine, path, 1);
    if (r) dos_close(in.machine, static_cast<uint16_t>(r.value));
    return r;
}

} // namespace

TextPos stmt_name(Interp& in, TextPos pos) {
    FileName from = disk_argument(in, pos);
    if (!accept_word(in, pos, "AS")) raise_error(in, err::syntax);
    FileName to = disk_argument(in, pos);
    expect_end(in, pos);
    if (from.wildcard || to.wildcard) raise_error(in, err::bad_file_name);
    if (disk_file_open(in, from.name83) || disk_file_open(in, to.name83))
        raise_error(in, err::file_already_open);
    DosResult old_file = probe_open(in, from.path);
    if (!old_file) raise_dos_error(in, old_file.error);
    DosResult new_file = probe_open(in, to.path);
    if (new_file) raise_error(in, err::file_already_exists);
    if (new_file.error == dos_error::too_many_files) raise_error(in, err::too_many_files);
    if (from.name83[0] != to.name83[0]) raise_error(in, err::rename_across_disks);
    DosResult r = dos_rename(in.machine, from.path, to.path);
    if (!r) raise_dos_error(in, r.error);
    return pos;
}

// ---- CHDIR, MKDIR, RMDIR -------------------------------------------------------------------

namespace {

TextPos directory_statement(Interp& in, TextPos pos,
                            DosResult (*service)(Machine&, std::string_view)) {
    FileName name = disk_argument(in, pos);
    expect_end(in, pos);
    DosResult r = service(in.machine, name.path);
    if (!r) raise_dos_error(in, r.error);
    return pos;
}

} // namespace

TextPos stmt_chdir(Interp& in, TextPos pos) { return directory_statement(in, pos, dos_chdir); }
TextPos stmt_mkdir(Interp& in, TextPos pos) { return directory_statement(in, pos, dos_mkdir); }
TextPos stmt_rmdir(Interp& in, TextPos pos) { return directory_statement(in, pos, dos_rmdir); }

// ---- Environment ---------------------------------------------------------------------------

namespace {

// An environment entry or control data as the string value of the function.
void return_text(Interp& in, std::string_view text) {
    if (text.size() > longest_entry) raise_error(in, err::string_too_long);
    make_temporary(in, text);
}

// The value COMSPEC names, or "" when there is none.
std::string command_interpreter(Interp& in) {
    std::vector<std::string> entries = dos_environment(in.machine);
    int i = dos_environment_index(entries, "COMSPEC");
    return i < 0 ? std::string() : entries[static_cast<size_t>(i)].substr(8);
}

} // namespace

// ENVIRON "name=value": the old entry removed, the new one appended unless the value is empty
// (or only ";").
TextPos stmt_environ(Interp& in, TextPos pos) {
    eval_expression(in, pos);
    std::string text = take_string_bytes(in);
    expect_end(in, pos);
    size_t end = text.find_first_of("= ");
    if (end == 0 || end == std::string::npos) raise_error(in, err::illegal_function_call);
    std::string name = text.substr(0, end);
    size_t start = text.find_first_not_of(' ', end + 1);
    std::string value = start == std::string::npos ? std::string() : text.substr(start);
    if (value == ";") value.clear();
    std::vector<std::string> entries = dos_environment(in.machine);
    if (int i = dos_environment_index(entries, name); i >= 0) entries.erase(entries.begin() + i);
    if (!value.empty()) entries.push_back(name + "=" + value);
    if (!dos_store_environment(in.machine, entries)) raise_error(in, err::out_of_memory);
    return pos;
}

TextPos fn_environ(Interp& in, TextPos pos) {
    if (current_char(in, pos) != '$') raise_error(in, err::syntax);
    next_char(in, pos);
    expect_char(in, pos, '(');
    eval_expression(in, pos);
    expect_char(in, pos, ')');
    std::vector<std::string> entries = dos_environment(in.machine);
    if (in.acc.is_string()) {
        std::string name = take_string_bytes(in);
        if (name.empty() || name.find_first_of("= ") != std::string::npos)
            raise_error(in, err::illegal_function_call);
        int i = dos_environment_index(entries, name);
        return_text(in, i < 0 ? std::string()
                              : entries[static_cast<size_t>(i)].substr(name.size() + 1));
        return pos;
    }
    int16_t n = cint(in.acc);
    if (n < 1 || n > 255) raise_error(in, err::illegal_function_call);
    auto index = static_cast<size_t>(n - 1);
    return_text(in, index < entries.size() ? entries[index] : std::string());
    return pos;
}

// ---- SHELL ---------------------------------------------------------------------------------

// SHELL [command$]: the command runs through the command interpreter COMSPEC names, with the
// interpreter's environment; the key line, the sound and the screen are handed over and taken
// back around it.
TextPos stmt_shell(Interp& in, TextPos pos) {
    std::string tail;
    if (!is_statement_end(current_char(in, pos))) {
        eval_expression(in, pos);
        std::string command = take_string_bytes(in);
        if (command.size() > longest_command) raise_error(in, err::illegal_function_call);
        tail = std::string(1, static_cast<char>(dos_switch_char(in.machine))) + "C " + command;
    }
    expect_end(in, pos);
    dos_disk_reset(in.machine);
    std::string program = command_interpreter(in);
    if (program.empty()) raise_error(in, err::path_not_found);
    if (DosResult r = dos_find_program(in.machine, program); !r) raise_dos_error(in, r.error);
    collect_string_space(in);
    if (free_bytes(in) < least_free_for_shell) raise_error(in, err::out_of_memory);
    bool key_line = in.screen.key_line;
    set_key_line(in, false);
    stop_all_sound(in);
    console_flush(in);
    mem_write(in.machine, shell_marker_address, 2);
    DosResult r = dos_execute(in.machine, program, tail);
    mem_write(in.machine, shell_marker_address, 0);
    set_key_line(in, key_line);
    if (!r) {
        if (r.error == dos_error::file_not_found) raise_error(in, err::file_not_found);
        if (r.error == dos_error::not_enough_memory) raise_error(in, err::out_of_memory);
        raise_error(in, err::internal);
    }
    return pos;
}

// ---- IOCTL, IOCTL$ -------------------------------------------------------------------------

namespace {

// The open file of `[#]n` and its operating-system handle (0 for a device of the interpreter
// itself, which takes no control data).
uint16_t control_handle(Interp& in, TextPos& pos) {
    Addr f = select_file(in, read_file_number(in, pos));
    if (fcb_device(in, f) != device_code::disk) return 0;
    return in.mem.word(static_cast<Addr>(f + fcb::handle));
}

[[noreturn]] void control_refused(Interp& in, uint16_t error) {
    if (error == dos_error::invalid_data) raise_error(in, err::device_fault);
    raise_error(in, err::illegal_function_call);
}

} // namespace

TextPos stmt_ioctl(Interp& in, TextPos pos) {
    uint16_t handle = control_handle(in, pos);
    expect_char(in, pos, ',');
    eval_expression(in, pos);
    std::string data = take_string_bytes(in);
    expect_end(in, pos);
    if (handle == 0) control_refused(in, dos_error::invalid_function);
    DosResult r = dos_ioctl_send(in.machine, handle,
                                 {reinterpret_cast<const uint8_t*>(data.data()), data.size()});
    if (!r) control_refused(in, r.error);
    return pos;
}

TextPos fn_ioctl(Interp& in, TextPos pos) {
    if (current_char(in, pos) != '$') raise_error(in, err::syntax);
    next_char(in, pos);
    expect_char(in, pos, '(');
    uint16_t handle = control_handle(in, pos);
    expect_char(in, pos, ')');
    if (handle == 0) control_refused(in, dos_error::invalid_function);
    uint8_t buffer[longest_entry];
    DosResult r = dos_ioctl_receive(in.machine, handle, buffer);
    if (!r) control_refused(in, r.error);
    return_text(in, std::string(reinterpret_cast<const char*>(buffer), r.value));
    return pos;
}

} // namespace basic
