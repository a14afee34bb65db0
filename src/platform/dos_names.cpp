// File names: drives and directories of the machine on host directories, 8.3 names looked up
// case-insensitively, wildcard patterns, and the 8-bit set against the host's UTF-8.
#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <sys/stat.h>

#include "platform/dos_internal.h"
#include "platform/machine.h"

namespace basic {

namespace {

// Turns a typed name into a ResolvedName in stages: drive and path are reduced to a list of
// normalised components, the list is walked on the host from the drive's root, and the last
// component is looked up in the directory reached. Lookups compare short forms, so a host entry
// can be reached only if short_name_of gives it one. Conversions in both directions use the
// charset table in DosState, which must be filled first. Errors travel as DOS codes, and dos_fail
// and dos_host_failure record them in DosState for later queries.
constexpr std::string_view device_names[] = {"NUL", "PRN", "LPT1", "LPT2", "LPT3",
                                            "AUX", "COM1", "COM2", "CON"};

// Upper case for ASCII and for the Cyrillic letters, which the set keeps 0x20 apart.
uint8_t upper(uint8_t c) {
    if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 32);
    if (c >= 0xD0 && c <= 0xEF) return static_cast<uint8_t>(c - 0x20);
    return c;
}

bool valid_name_char(uint8_t c, bool allow_wildcards) {
    if (c < 0x20 || c == 0x7F) return false;
    if (c == '*' || c == '?') return allow_wildcards;
    constexpr std::string_view forbidden = " \"+,/:;<=>[\\]|";
    return forbidden.find(static_cast<char>(c)) == std::string_view::npos;
}

// A typed component as DOS stores it: upper case, the name cut to 8 and the extension to 3.
bool normalise_component(std::string_view in, bool allow_wildcards, std::string& out) {
    // Without a dot, npos makes the base the whole input. An empty base or a second dot is
    // refused, while a trailing dot is dropped, so "readme." gives "README".
    size_t dot = in.find('.');
    std::string_view base = in.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? std::string_view{} : in.substr(dot + 1);
    if (base.empty() || ext.find('.') != std::string_view::npos) return false;
    out.clear();
    for (size_t i = 0; i < base.size() && i < 8; ++i) out += static_cast<char>(upper(base[i]));
    if (!ext.empty()) out += '.';
    for (size_t i = 0; i < ext.size() && i < 3; ++i) out += static_cast<char>(upper(ext[i]));
    // The check runs after the cut, so only characters that are kept count: "longfilename.text" is
    // judged as "LONGFILE.TEX".
    for (char c : out)
        if (c != '.' && !valid_name_char(static_cast<uint8_t>(c), allow_wildcards)) return false;
    return true;
}

// Finds the host entry of `dir` whose 8.3 form is `component`.
bool find_host_entry(const DosState& dos, const std::string& dir, const std::string& component,
                     std::string& host_name) {
    DIR* d = opendir(dir.c_str());
    if (!d) return false;
    bool found = false;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        // Two host entries such as "readme" and "README" share one short form. Without an exact
        // spelling, the last match readdir delivers is the one returned.
        if (short_name_of(dos, name) == component) {
            host_name = name;
            found = true;
            if (name == bytes_to_utf8(dos, component)) break;  // the exact spelling wins
        }
    }
    closedir(d);
    return found;
}

bool is_directory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The result has at least one element, which resolve_name relies on when it takes the last one as
// the leaf. "A\B\" gives "A", "B" and "", the empty leaf meaning the directory itself.
std::vector<std::string> split_path(std::string_view path) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '\\' || c == '/') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    return parts;
}

// Applies "." and ".." and checks each directory component.
uint16_t build_components(const std::vector<std::string>& parts, std::vector<std::string>& dirs) {
    for (const std::string& p : parts) {
        if (p.empty() || p == ".") continue;
        if (p == "..") {
            // Going above the root is an error rather than staying at the root.
            if (dirs.empty()) return dos_error::path_not_found;
            dirs.pop_back();
            continue;
        }
        std::string n;
        if (!normalise_component(p, false, n)) return dos_error::path_not_found;
        dirs.push_back(n);
    }
    return 0;
}

// Walks the directory components from the drive's host root.
uint16_t walk_directories(const DosState& dos, ResolvedName& r, const std::vector<std::string>& dirs) {
    r.host_dir = dos.drive_roots[r.drive];
    for (const std::string& d : dirs) {
        std::string host;
        // The short form is matched first and the host's own spelling is then appended, so the
        // path works on a case-sensitive file system. On failure host_dir and dos_dir keep the
        // part walked so far.
        if (!find_host_entry(dos, r.host_dir, d, host) || !is_directory(r.host_dir + "/" + host))
            return dos_error::path_not_found;
        r.host_dir += "/" + host;
        if (!r.dos_dir.empty()) r.dos_dir += '\\';
        r.dos_dir += d;
    }
    return 0;
}

uint16_t resolve_leaf(const DosState& dos, ResolvedName& r, const std::string& typed,
                      bool allow_wildcards) {
    if (typed.empty() || typed == "." || typed == "..") {
        r.host_path = r.host_dir;
        r.exists = r.directory = true;
        return 0;
    }
    if (!normalise_component(typed, allow_wildcards, r.leaf)) return dos_error::file_not_found;
    std::string host;
    // A missing leaf is not an error: exists stays false and host_path names the file that could
    // be created. A leaf with wildcards ends up here too, since no host entry has a short form
    // containing them.
    r.exists = find_host_entry(dos, r.host_dir, r.leaf, host);
    r.host_path = r.host_dir + "/" + (r.exists ? host : bytes_to_utf8(dos, r.leaf));
    r.directory = r.exists && is_directory(r.host_path);
    return 0;
}

} // namespace

ResolvedName resolve_name(Machine& m, std::string_view name, bool allow_wildcards) {
    const DosState& dos = m.dos;
    ResolvedName r;
    r.drive = dos.current_drive;
    if (name.size() >= 2 && name[1] == ':') {
        // A character below 'A' wraps round in the unsigned byte, '1' becoming 240, so the single
        // test against 26 also catches it.
        r.drive = static_cast<uint8_t>(upper(static_cast<uint8_t>(name[0])) - 'A');
        name.remove_prefix(2);
    }
    if (r.drive >= 26 || dos.drive_roots[r.drive].empty()) {
        r.error = dos_error::invalid_drive;
        return r;
    }
    std::vector<std::string> parts = split_path(name);
    std::string typed_leaf = parts.back();
    parts.pop_back();
    std::vector<std::string> dirs;
    bool absolute = !name.empty() && (name[0] == '\\' || name[0] == '/');
    // A relative path starts from the current directory of the drive it names, not of the current
    // drive: "A:FILE" uses current_dirs[0].
    if (!absolute) build_components(split_path(dos.current_dirs[r.drive]), dirs);
    // A final ".." has to remove a directory, which only build_components does; resolve_leaf would
    // take it for the directory already reached.
    if (typed_leaf == "..") {
        parts.push_back("..");
        typed_leaf.clear();
    }
    r.error = build_components(parts, dirs);
    // The walk comes after every ".." has been applied, so in "X\..\F" the directory X is never
    // looked up on the host.
    if (!r.error) r.error = walk_directories(dos, r, dirs);
    if (!r.error) r.error = resolve_leaf(dos, r, typed_leaf, allow_wildcards);
    return r;
}

std::string short_name_of(const DosState& dos, const std::string& host_name) {
    std::string bytes;
    if (!utf8_to_bytes(dos, host_name, bytes)) return {};
    std::string n;
    if (!normalise_component(bytes, false, n)) return {};
    // Only names that are already 8.3 are visible; a longer name cannot be reached.
    size_t dot = bytes.find('.');
    size_t base = dot == std::string::npos ? bytes.size() : dot;
    size_t ext = dot == std::string::npos ? 0 : bytes.size() - dot - 1;
    // Lengths are measured on the converted bytes, so eight Cyrillic letters count as 8, not 16.
    // The test is needed because normalising cuts: "LONGFILE1.TXT" would otherwise pass for
    // "LONGFILE.TXT". A trailing dot is refused for the same reason, as "ABC." would appear as
    // "ABC".
    if (base > 8 || ext > 3 || (dot != std::string::npos && ext == 0)) return {};
    return n;
}

// The comparison is case-sensitive, so both sides must already be upper case.
bool matches_pattern(std::string_view name, std::string_view pattern) {
    // Both sides as the 11 characters of a directory entry; * fills its field with ?.
    auto fields = [](std::string_view s, bool is_pattern) {
        std::string out(11, ' ');
        size_t dot = s.find('.');
        std::string_view parts[2] = {s.substr(0, dot),
                                     dot == std::string_view::npos ? "" : s.substr(dot + 1)};
        for (int f = 0; f < 2; ++f) {
            size_t width = f == 0 ? 8 : 3, at = f == 0 ? 0 : 8;
            for (size_t i = 0; i < parts[f].size() && i < width; ++i) {
                if (is_pattern && parts[f][i] == '*') {
                    for (size_t j = i; j < width; ++j) out[at + j] = '?';
                    break;
                }
                out[at + i] = parts[f][i];
            }
        }
        return out;
    };
    std::string n = fields(name, false), p = fields(pattern, true);
    // A ? also matches the padding blanks, so "A?" finds "A". A lone "*" leaves the extension
    // blank and finds only names without one, while "*.*" finds all names.
    for (size_t i = 0; i < 11; ++i)
        if (p[i] != '?' && p[i] != n[i]) return false;
    return true;
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // For example U+0416 gives 0xD0 (0xC0 | 0x10) and 0x96 (0x80 | 0x16).
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string bytes_to_utf8(const DosState& dos, std::string_view bytes) {
    std::string out;
    // The cast keeps codes from 0x80 up from becoming negative indexes where char is signed.
    for (char c : bytes) append_utf8(out, dos.charset[static_cast<uint8_t>(c)]);
    return out;
}

int code_of(const DosState& dos, char32_t unicode) {
    // Shortcut for ASCII characters the set keeps in place; the others need the search, where the
    // lowest code wins if a character occurs twice.
    if (unicode < 0x80 && dos.charset[unicode] == unicode) return static_cast<int>(unicode);
    for (int i = 0; i < 256; ++i)
        if (dos.charset[i] == unicode) return i;
    return -1;
}

bool utf8_to_bytes(const DosState& dos, std::string_view in, std::string& out) {
    out.clear();
    for (size_t i = 0; i < in.size();) {
        uint8_t b = static_cast<uint8_t>(in[i]);
        int len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
        // Refuses a sequence that starts with a continuation byte or runs past the end of the
        // input. On any failure, out holds the characters converted so far.
        if (len == 0 || i + len > in.size()) return false;
        // The shift leaves the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07
        // for four.
        char32_t c = len == 1 ? b : b & (0x3F >> (len - 1));
        for (int k = 1; k < len; ++k) c = (c << 6) | (static_cast<uint8_t>(in[i + k]) & 0x3F);
        int code = code_of(dos, c);
        if (code < 0) return false;
        out += static_cast<char>(code);
        i += len;
    }
    return true;
}

int device_index(std::string_view leaf) {
    // The extension does not count, so "CON.TXT" is still the device CON, index 8. The leaf must
    // be in upper case.
    std::string_view base = leaf.substr(0, leaf.find('.'));
    for (size_t i = 0; i < std::size(device_names); ++i)
        if (device_names[i] == base) return static_cast<int>(i);
    return -1;
}

uint16_t dos_date_of(int64_t seconds) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    int year = std::max(tm.tm_year + 1900, 1980) - 1980;
    // Year since 1980 in the top 7 bits, then 4 bits of month and 5 of day: 15 March 2024 gives 44
    // << 9 | 3 << 5 | 15 = 0x586F. Earlier years are raised to 1980 but keep their month and day.
    return static_cast<uint16_t>(year << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
}

uint16_t dos_time_of(int64_t seconds) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    // Seconds are stored in steps of two, so an odd second is lost: 13:45:31 gives 13 << 11 | 45
    // << 5 | 15 = 0x6DAF.
    return static_cast<uint16_t>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
}

DosResult dos_fail(Machine& m, uint16_t error) {
    // Class, suggested action and locus as the operating system gives them for each kind.
    uint8_t cls = 8, action = 3, locus = 2;  // not found, ask the user, block device
    if (error == dos_error::access_denied || error == dos_error::current_directory) cls = 3;
    if (error == dos_error::too_many_files) cls = 1, action = 4, locus = 1;
    if (error == dos_error::sharing_violation || error == dos_error::lock_violation) cls = 10;
    if (error == dos_error::invalid_handle || error == dos_error::invalid_access) cls = 7, action = 4, locus = 1;
    m.dos.last_error = {error, cls, action, locus};
    m.dos.call_failed = 1;
    return {error, 0};
}

// Device-level failures go to the critical-error handler if one is set; other errno values are
// only translated. The result comes from errno_map in either case, so EROFS records 19 but returns
// access_denied.
uint16_t dos_host_failure(Machine& m, int err, uint8_t drive) {
    CriticalError e;
    e.drive = drive;
    ExtendedError extended;
    switch (err) {
    case EROFS:
        e.code = critical::write_protected;
        extended = {19, 11, 7, 2};  // write-protected: media, retry after the user acts, disk
        break;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
        e.code = critical::not_ready;
        extended = {21, 11, 7, 2};  // drive not ready
        break;
    case EIO:
        e.code = critical::general_failure;
        extended = {31, 13, 4, 2};  // general failure: unknown, abort
        break;
    default:
        return error_from_errno(err);
    }
    if (m.dos.critical_error) {
        // Stored before the call so that the handler finds the error state already in place.
        m.dos.last_error = extended;
        m.dos.call_failed = 1;
        m.dos.critical_error(e);
    }
    return error_from_errno(err);
}

// A plain lookup that records nothing; the caller passes the code to dos_fail for that.
uint16_t error_from_errno(int err) {
    static constexpr struct {
        int host;
        uint16_t dos;
    } errno_map[] = {
        {ENOENT, dos_error::file_not_found},  {ENOTDIR, dos_error::path_not_found},
        {EMFILE, dos_error::too_many_files},  {ENFILE, dos_error::too_many_files},
        {EACCES, dos_error::access_denied},   {EPERM, dos_error::access_denied},
        {EROFS, dos_error::access_denied},    {EISDIR, dos_error::access_denied},
        {ENOTEMPTY, dos_error::access_denied}, {EEXIST, dos_error::access_denied},
        {EBADF, dos_error::invalid_handle},   {EXDEV, dos_error::not_same_device},
        {EAGAIN, dos_error::lock_violation},
    };
    for (const auto& row : errno_map)
        if (row.host == err) return row.dos;
    return dos_error::general_failure;
}

} // namespace basic
