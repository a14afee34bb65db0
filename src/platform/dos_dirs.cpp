// Directories and drives: the directory search, MKDIR/CHDIR/RMDIR, the current directory per
// drive and the free space of the host file system behind a drive.
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/dos_internal.h"
#include "platform/machine.h"

namespace basic {

namespace {

// Services that take a path turn it into a host path with resolve_name, check the result and then
// make the host call; failures leave through dos_fail. dos_find_first reads the whole directory
// into m.dos.found and dos_find_next hands out entries from that copy, so a new search discards
// the one before it. Current directories are strings in m.dos, and the process's own working
// directory is left alone. The drive calls rely on an empty drive_roots entry meaning that the
// drive does not exist.
constexpr uint16_t bytes_per_sector = 512;
// The cluster counts in FreeSpace are 16 bits wide, so this is the largest that can be reported.
constexpr uint32_t max_clusters = 0xFFFF;

// Read-only comes from the owner's write bit alone: a file with mode 0444 gets 0x20 | 0x01 = 0x21.
// Directories report size 0.
FindEntry entry_of(const std::string& name, const struct stat& st) {
    FindEntry e;
    e.name = name;
    e.attribute = S_ISDIR(st.st_mode) ? file_attr::directory : file_attr::archive;
    if (!(st.st_mode & S_IWUSR)) e.attribute |= file_attr::read_only;
    e.size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint32_t>(st.st_size);
    e.date = dos_date_of(st.st_mtime);
    e.time = dos_time_of(st.st_mtime);
    return e;
}

// The entries of a host directory that match, sorted by name so that every run lists them in
// the same order; "." and ".." come first outside the root, when directories are asked for.
std::vector<FindEntry> search(Machine& m, const ResolvedName& r, uint8_t attribute) {
    std::vector<FindEntry> found;
    bool want_dirs = attribute & file_attr::directory;
    DIR* d = opendir(r.host_dir.c_str());
    // A directory that cannot be opened looks like an empty one, so dos_find_first answers
    // no_more_files.
    if (!d) return found;
    while (dirent* de = readdir(d)) {
        std::string host = de->d_name;
        struct stat st {};
        // stat follows symbolic links, so a link is listed as its target and a dangling one is
        // skipped.
        if (host == "." || host == ".." || stat((r.host_dir + "/" + host).c_str(), &st) != 0) continue;
        std::string name = short_name_of(m.dos, host);
        if (name.empty() || !matches_pattern(name, r.leaf)) continue;
        // Regular files pass whatever attribute was asked for; sockets, pipes and device nodes
        // never do.
        if (S_ISDIR(st.st_mode) ? !want_dirs : !S_ISREG(st.st_mode)) continue;
        found.push_back(entry_of(name, st));
    }
    closedir(d);
    std::sort(found.begin(), found.end(), [](const FindEntry& a, const FindEntry& b) { return a.name < b.name; });
    struct stat st {};
    if (want_dirs && !r.dos_dir.empty() && stat(r.host_dir.c_str(), &st) == 0) {
        // Each insertion goes to the front, so ".." is put in first to end up behind ".".
        for (const char* dots : {"..", "."})
            if (matches_pattern(dots, r.leaf))
                found.insert(found.begin(), entry_of(dots, st));
    }
    return found;
}

} // namespace

DosResult dos_find_first(Machine& m, std::string_view pattern, uint8_t attribute, FindEntry& entry) {
    ResolvedName r = resolve_name(m, pattern, true);
    if (r.error) return dos_fail(m, r.error == dos_error::file_not_found ? dos_error::path_not_found : r.error);
    if (r.leaf.empty()) r.leaf = "*.*";
    m.dos.found = search(m, r, attribute);
    m.dos.found_next = 0;
    if (m.dos.found.empty()) return dos_fail(m, dos_error::no_more_files);
    return dos_find_next(m, entry);
}

DosResult dos_find_next(Machine& m, FindEntry& entry) {
    // found_next stops at the size of the list, so further calls after the end keep failing the
    // same way.
    if (m.dos.found_next >= m.dos.found.size()) return dos_fail(m, dos_error::no_more_files);
    entry = m.dos.found[m.dos.found_next++];
    return {};
}

DosResult dos_mkdir(Machine& m, std::string_view path) {
    ResolvedName r = resolve_name(m, path);
    if (r.error) return dos_fail(m, r.error == dos_error::file_not_found ? dos_error::path_not_found : r.error);
    if (r.exists || r.leaf.empty()) return dos_fail(m, dos_error::access_denied);
    if (mkdir(r.host_path.c_str(), 0755) != 0) return dos_fail(m, dos_host_failure(m, errno, r.drive));
    return {};
}

DosResult dos_rmdir(Machine& m, std::string_view path) {
    ResolvedName r = resolve_name(m, path);
    if (r.error) return dos_fail(m, r.error == dos_error::file_not_found ? dos_error::path_not_found : r.error);
    if (!r.exists || !r.directory) return dos_fail(m, dos_error::path_not_found);
    // Built in the form dos_chdir stores, without drive or leading backslash, so that the two can
    // be compared: "A" and "B" give "A\B".
    std::string dos_path = r.dos_dir.empty() ? r.leaf : r.dos_dir + "\\" + r.leaf;
    if (r.leaf.empty() || m.dos.current_dirs[r.drive] == dos_path)
        return dos_fail(m, dos_error::current_directory);
    if (rmdir(r.host_path.c_str()) != 0) return dos_fail(m, dos_host_failure(m, errno, r.drive));
    return {};
}

DosResult dos_chdir(Machine& m, std::string_view path) {
    ResolvedName r = resolve_name(m, path);
    if (r.error) return dos_fail(m, r.error == dos_error::file_not_found ? dos_error::path_not_found : r.error);
    if (!r.exists || !r.directory) return dos_fail(m, dos_error::path_not_found);
    std::string dos_path = r.dos_dir;
    if (!r.leaf.empty()) dos_path += (dos_path.empty() ? "" : "\\") + r.leaf;
    // This sets the directory of the drive the path names, which need not be the current drive.
    m.dos.current_dirs[r.drive] = dos_path;
    return {};
}

DosResult dos_current_directory(Machine& m, uint8_t drive, std::string& path) {
    // Drive 3 becomes index 2, which is C:.
    uint8_t d = drive == 0 ? m.dos.current_drive : static_cast<uint8_t>(drive - 1);
    if (d >= 26 || m.dos.drive_roots[d].empty()) return dos_fail(m, dos_error::invalid_drive);
    path = m.dos.current_dirs[d];
    return {};
}

DosResult dos_free_space(Machine& m, uint8_t drive, FreeSpace& space) {
    uint8_t d = drive == 0 ? m.dos.current_drive : static_cast<uint8_t>(drive - 1);
    struct statvfs fs {};
    if (d >= 26 || m.dos.drive_roots[d].empty() || statvfs(m.dos.drive_roots[d].c_str(), &fs) != 0)
        return dos_fail(m, dos_error::invalid_drive);
    // f_bavail counts blocks of f_frsize bytes: 1000 blocks of 4096 bytes are 8000 sectors.
    uint64_t free_sectors = static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize / bytes_per_sector;
    uint64_t total_sectors = static_cast<uint64_t>(fs.f_blocks) * fs.f_frsize / bytes_per_sector;
    // Clusters as large as needed to count the drive in 16 bits, at most 64 KB each.
    uint32_t per_cluster = 1;
    while (per_cluster < 128 && total_sectors / per_cluster > max_clusters) per_cluster *= 2;
    // A 1 GB drive has 2097152 sectors: 32 per cluster would give 65536 clusters, one too many, so
    // it gets 64 and 32768 clusters.
    space.sectors_per_cluster = static_cast<uint16_t>(per_cluster);
    space.bytes_per_sector = bytes_per_sector;
    // Beyond about 4 GB even 128 sectors per cluster are not enough, and the counts stay at 65535.
    space.free_clusters = static_cast<uint16_t>(std::min<uint64_t>(free_sectors / per_cluster, max_clusters));
    space.total_clusters = static_cast<uint16_t>(std::min<uint64_t>(total_sectors / per_cluster, max_clusters));
    return {};
}

uint8_t dos_current_drive(Machine& m) { return m.dos.current_drive; }

// A drive that does not exist is ignored without an error; the caller has to compare
// dos_current_drive to notice. The result is the number of the last drive, at least 5: 5 with C:
// alone, 7 when G: exists.
uint8_t dos_select_drive(Machine& m, uint8_t drive) {
    if (drive < 26 && !m.dos.drive_roots[drive].empty()) m.dos.current_drive = drive;
    uint8_t last = 0;
    for (uint8_t d = 0; d < 26; ++d)
        if (!m.dos.drive_roots[d].empty()) last = static_cast<uint8_t>(d + 1);
    return std::max<uint8_t>(last, 5);  // the operating system reports at least up to E:
}

void dos_disk_reset(Machine& m) {
    for (const DosHandle& d : m.dos.handles)
        if (d.fd > 2 && d.owned) fsync(d.fd);
}

} // namespace basic
