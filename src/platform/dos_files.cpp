// Handles: files on the host, the character devices every directory holds, and the standard
// streams, which speak UTF-8 outside (a carriage return out becomes a line feed; a line feed
// in arrives as a carriage return).
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos_internal.h"
#include "platform/machine.h"

namespace basic {

namespace {

// A handle number is an index into m.dos.handles, and an entry is free while its fd is negative.
// dos_create and dos_open resolve the name, open_resolved chooses between device and host file,
// and attach enters the descriptor in the table. Reads and writes then follow the entry's standard
// flag: ordinary handles pass bytes unchanged, standard ones are translated, with the state
// between calls kept in the entry. dos_open_standard_handles has to run before handles 0 to 2 can
// be used.
constexpr int first_free_handle = 5;
// The order matters: open_device tests prn to lpt3 as a range and computes the printer number from
// the distance to lpt1.
enum DeviceRow { nul, prn, lpt1, lpt2, lpt3, aux, com1, com2, con };

// A host call on a handle failed: on a file of a drive (its information word holds the drive)
// it may be a critical failure; on a device it maps as it is.
uint16_t handle_failure(Machine& m, const DosHandle& d, int err) {
    if (d.info & device_info::character_device) return error_from_errno(err);
    // For a file, open_resolved stores the drive number in the information word, so 2 here stands
    // for C:.
    return dos_host_failure(m, err, static_cast<uint8_t>(d.info & 0x3F));
}

// Null covers both a number outside the table and a closed handle, so callers need one check for
// invalid_handle.
DosHandle* handle_of(Machine& m, uint16_t h) {
    if (h >= dos_handle_count || m.dos.handles[h].fd < 0) return nullptr;
    return &m.dos.handles[h];
}

// The search starts at 5, so the standard handles and the printer's handle 4 are not given away
// even while closed. That leaves 15 handles, 5 to 19.
int free_handle(Machine& m) {
    for (int h = first_free_handle; h < dos_handle_count; ++h)
        if (m.dos.handles[h].fd < 0) return h;
    return -1;
}

// Printers write to LPTn.TXT in the root of drive C:, appending.
int open_device(Machine& m, int device, uint8_t mode) {
    // A duplicate is opened because attach marks the descriptor as owned: closing the handle must
    // not close the process's own stream. Mode 0 gets the input and any other mode the output, as
    // with the 2 that dos_create passes.
    if (device == con) return dup(mode == 0 ? 0 : 1);
    if (device >= prn && device <= lpt3) {
        // PRN and LPT1 share printer 1; LPT3 gives 4 - 2 + 1 = 3.
        int n = device == prn ? 1 : device - lpt1 + 1;
        std::string path = m.dos.drive_roots[2] + "/LPT" + std::to_string(n) + ".TXT";
        return open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    }
    // The remaining devices, NUL and the serial ports, read as end of file and discard what is
    // written.
    return open("/dev/null", O_RDWR | O_CLOEXEC);
}

// Takes over fd in every case: it belongs to the new handle or, when the table is full, is closed
// here. Callers must not close it themselves.
DosResult attach(Machine& m, int fd, uint16_t info, bool standard) {
    int h = free_handle(m);
    if (h < 0) {
        close(fd);
        return dos_fail(m, dos_error::too_many_files);
    }
    DosHandle& d = m.dos.handles[h];
    d = DosHandle{};
    d.fd = fd;
    d.owned = true;
    d.standard = standard;
    d.info = info;
    struct stat st {};
    // The stamp is taken once at opening, so later writes do not change what dos_file_date_time
    // reports.
    if (fstat(fd, &st) == 0) {
        d.date = dos_date_of(st.st_mtime);
        d.time = dos_time_of(st.st_mtime);
    }
    return {0, static_cast<uint32_t>(h)};
}

DosResult open_resolved(Machine& m, const ResolvedName& r, int flags, uint8_t mode) {
    // The device test comes before any look at the host file, so a device name wins over a file of
    // that name.
    int device = device_index(r.leaf);
    if (device >= 0) {
        int fd = open_device(m, device, mode);
        if (fd < 0) return dos_fail(m, error_from_errno(errno));
        uint16_t info = device_info::character_device | (device == nul ? device_info::null_device : 0);
        return attach(m, fd, info, device == con);
    }
    if (r.directory) return dos_fail(m, dos_error::access_denied);
    // O_CLOEXEC keeps the descriptor out of the commands that SHELL starts. The permissions count
    // only when dos_create asks for O_CREAT.
    int fd = open(r.host_path.c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0) return dos_fail(m, dos_host_failure(m, errno, r.drive));
    return attach(m, fd, r.drive, false);
}

// Only the low three bits select the access, so the sharing bits above them are ignored: 0x42
// opens for reading and writing. Values 3 to 7 give -1.
int access_flags(uint8_t mode) {
    switch (mode & 7) {
    case 0: return O_RDONLY;
    case 1: return O_WRONLY;
    case 2: return O_RDWR;
    default: return -1;
    }
}

// Decodes UTF-8 from a standard stream into the machine's set, one byte at a time.
bool read_standard_byte(Machine& m, DosHandle& d, uint8_t& out) {
    for (;;) {
        unsigned char b;
        // Reading single bytes takes nothing from the stream beyond what is delivered. End of
        // input and a read error both end in false.
        if (read(d.fd, &b, 1) != 1) return false;
        // The carriage return of a CR LF pair was already delivered, perhaps by an earlier call,
        // so its line feed is swallowed.
        if (b == '\n' && d.last_was_cr) {
            d.last_was_cr = false;
            continue;
        }
        // The flag has to be set from the byte as read, before the replacement below; otherwise
        // the second of two line feeds would be lost as half of a pair.
        d.last_was_cr = b == '\r';
        if (b == '\n') b = '\r';
        if (b < 0x80 || b >= 0xC0) {
            // The lead byte tells how many bytes follow, and the mask keeps its data bits. E2 82
            // AC: two follow, E2 & 0F = 2, then 82h, then 20ACh. A new lead byte drops an
            // unfinished sequence.
            d.pending_left = b < 0x80 ? 0 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
            d.pending_code = b < 0x80 ? b : b & (0x3F >> d.pending_left);
        } else if (d.pending_left > 0) {
            d.pending_code = (d.pending_code << 6) | (b & 0x3F);
            --d.pending_left;
        } else {
            continue;  // a stray continuation byte
        }
        if (d.pending_left > 0) continue;
        int code = code_of(m.dos, d.pending_code);
        if (code < 0) continue;  // a character the set does not have
        out = static_cast<uint8_t>(code);
        return true;
    }
}

// A count of 0 for a non-empty buffer means the end of the input. The carriage return is part of
// the count, and a line longer than the buffer continues with the next call.
DosResult read_standard(Machine& m, DosHandle& d, std::span<uint8_t> buffer) {
    size_t n = 0;
    while (n < buffer.size() && read_standard_byte(m, d, buffer[n])) {
        // A line is handed over as soon as it ends, as the console device does.
        if (buffer[n++] == '\r') break;
    }
    return {0, static_cast<uint32_t>(n)};
}

DosResult write_standard(Machine& m, DosHandle& d, std::span<const uint8_t> data) {
    std::string out;
    for (uint8_t b : data) {
        bool after_cr = d.last_was_cr;
        d.last_was_cr = b == '\r';
        // The carriage return before it already went out as a line feed. The flag lives in the
        // handle because the pair may be split over two calls, as when INT 21h function 02h writes
        // one character at a time.
        if (b == '\n' && after_cr) continue;
        if (b == '\r') {
            out += '\n';
        } else {
            append_utf8(out, m.dos.charset[b]);
        }
    }
    // The host may accept only part of the text, so the rest is offered again until all of it is
    // out.
    for (size_t done = 0; done < out.size();) {
        ssize_t w = write(d.fd, out.data() + done, out.size() - done);
        if (w <= 0) return dos_fail(m, dos_error::general_failure);
        done += static_cast<size_t>(w);
    }
    // The count is in the caller's bytes, not in the UTF-8 bytes sent, which may be more.
    return {0, static_cast<uint32_t>(data.size())};
}

} // namespace

// The attribute is ignored, and an existing file is emptied.
DosResult dos_create(Machine& m, std::string_view name, uint8_t) {
    ResolvedName r = resolve_name(m, name);
    if (r.error) return dos_fail(m, r.error == dos_error::file_not_found ? dos_error::path_not_found : r.error);
    return open_resolved(m, r, O_RDWR | O_CREAT | O_TRUNC, 2);
}

DosResult dos_open(Machine& m, std::string_view name, uint8_t mode) {
    // The mode is checked before the name, so a bad mode answers invalid_access even when the file
    // is missing.
    int flags = access_flags(mode);
    if (flags < 0) return dos_fail(m, dos_error::invalid_access);
    ResolvedName r = resolve_name(m, name);
    if (r.error) return dos_fail(m, r.error);
    // A device has no host file behind it, so a missing file is an error only for other names.
    if (!r.exists && device_index(r.leaf) < 0) return dos_fail(m, dos_error::file_not_found);
    return open_resolved(m, r, flags, mode);
}

DosResult dos_close(Machine& m, uint16_t h) {
    DosHandle* d = handle_of(m, h);
    if (!d) return dos_fail(m, dos_error::invalid_handle);
    // Handles 0 to 2 are not owned: closing them clears the entry but leaves the process's stream
    // open.
    if (d->owned) close(d->fd);
    *d = DosHandle{};
    return {};
}

DosResult dos_read(Machine& m, uint16_t h, std::span<uint8_t> buffer) {
    DosHandle* d = handle_of(m, h);
    if (!d) return dos_fail(m, dos_error::invalid_handle);
    if (d->standard) return read_standard(m, *d, buffer);
    ssize_t n = read(d->fd, buffer.data(), buffer.size());
    if (n < 0) return dos_fail(m, handle_failure(m, *d, errno));
    return {0, static_cast<uint32_t>(n)};
}

DosResult dos_write(Machine& m, uint16_t h, std::span<const uint8_t> data) {
    DosHandle* d = handle_of(m, h);
    if (!d) return dos_fail(m, dos_error::invalid_handle);
    // This comes before the test for empty data, so writing 0 bytes to a standard stream does
    // nothing instead of cutting it.
    if (d->standard) return write_standard(m, *d, data);
    if (data.empty()) {
        // With the position at 100 a file of 300 bytes is cut to 100; a position past the end
        // extends it. A handle that cannot seek is left as it is.
        off_t at = lseek(d->fd, 0, SEEK_CUR);
        if (at >= 0 && ftruncate(d->fd, at) != 0) return dos_fail(m, handle_failure(m, *d, errno));
        return {};
    }
    ssize_t n = write(d->fd, data.data(), data.size());
    if (n < 0) return dos_fail(m, handle_failure(m, *d, errno));
    // A short write, as on a full disk, still counts as success; the caller has to compare the
    // count.
    return {0, static_cast<uint32_t>(n)};
}

DosResult dos_seek(Machine& m, uint16_t h, int32_t offset, uint8_t method) {
    static constexpr int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    DosHandle* d = handle_of(m, h);
    if (!d) return dos_fail(m, dos_error::invalid_handle);
    // This check also protects the index into whence, whose order is that of the methods 0, 1 and
    // 2.
    if (method > 2) return dos_fail(m, dos_error::invalid_function);
    off_t at = lseek(d->fd, offset, whence[method]);
    // A device that cannot seek, such as a terminal, answers position 0 instead of an error.
    if (at < 0) return (d->info & device_info::character_device) ? DosResult{} : dos_fail(m, error_from_errno(errno));
    return {0, static_cast<uint32_t>(at)};
}

DosResult dos_delete(Machine& m, std::string_view name) {
    ResolvedName r = resolve_name(m, name);
    if (r.error) return dos_fail(m, r.error);
    if (!r.exists) return dos_fail(m, dos_error::file_not_found);
    if (r.directory) return dos_fail(m, dos_error::access_denied);
    if (unlink(r.host_path.c_str()) != 0) return dos_fail(m, dos_host_failure(m, errno, r.drive));
    return {};
}

DosResult dos_rename(Machine& m, std::string_view from, std::string_view to) {
    ResolvedName a = resolve_name(m, from), b = resolve_name(m, to);
    if (a.error) return dos_fail(m, a.error);
    if (!a.exists) return dos_fail(m, dos_error::file_not_found);
    if (b.error) return dos_fail(m, b.error == dos_error::file_not_found ? dos_error::path_not_found : b.error);
    if (a.drive != b.drive) return dos_fail(m, dos_error::not_same_device);
    // The host's rename would silently replace an existing file, so the target is refused
    // beforehand.
    if (b.exists) return dos_fail(m, dos_error::access_denied);
    if (rename(a.host_path.c_str(), b.host_path.c_str()) != 0) return dos_fail(m, dos_host_failure(m, errno, a.drive));
    return {};
}

DosResult dos_ioctl_receive(Machine& m, uint16_t h, std::span<uint8_t>) {
    if (!handle_of(m, h)) return dos_fail(m, dos_error::invalid_handle);
    return dos_fail(m, dos_error::invalid_function);
}

DosResult dos_ioctl_send(Machine& m, uint16_t h, std::span<const uint8_t>) {
    if (!handle_of(m, h)) return dos_fail(m, dos_error::invalid_handle);
    return dos_fail(m, dos_error::invalid_function);
}

DosResult dos_device_info(Machine& m, uint16_t h) {
    DosHandle* d = handle_of(m, h);
    if (!d) return dos_fail(m, dos_error::invalid_handle);
    // For handles 0 and 1 the console setting decides, not the stored information word; the
    // console's bits add up to 0xD3.
    if (h <= 1) {
        ConsoleMode mode = m.dos.console[h];
        if (mode == ConsoleMode::automatic)
            mode = isatty(d->fd) ? ConsoleMode::console : ConsoleMode::redirected;
        if (mode == ConsoleMode::console)
            return {0, static_cast<uint32_t>(device_info::character_device | device_info::not_eof |
                                             0x10 | device_info::console_input |
                                             device_info::console_output)};
        return {0, 2};  // a file on drive C:
    }
    return {0, d->info};
}

DosResult dos_set_raw(Machine& m, uint16_t h, bool raw) {
    DosHandle* d = handle_of(m, h);
    if (!d) return dos_fail(m, dos_error::invalid_handle);
    // In a file's word the raw bit falls within the six bits that handle_failure reads as the
    // drive, so it may be set only on devices.
    if (!(d->info & device_info::character_device)) return dos_fail(m, dos_error::invalid_function);
    d->info = static_cast<uint16_t>(raw ? d->info | device_info::raw : d->info & ~device_info::raw);
    return {};
}

// Handles 0 to 2 and the printer's handle carry no stamp and answer 0.
DosResult dos_file_date_time(Machine& m, uint16_t h) {
    DosHandle* d = handle_of(m, h);
    if (!d) return dos_fail(m, dos_error::invalid_handle);
    return {0, static_cast<uint32_t>(d->date) << 16 | d->time};
}

DosResult dos_lock(Machine& m, uint16_t h, uint32_t offset, uint32_t length, bool unlock) {
    DosHandle* d = handle_of(m, h);
    if (!d) return dos_fail(m, dos_error::invalid_handle);
    // A file open for reading only takes a shared lock: the host refuses an exclusive one.
    int flags = fcntl(d->fd, F_GETFL);
    bool read_only = flags >= 0 && (flags & O_ACCMODE) == O_RDONLY;
    struct flock fl {};
    fl.l_type = unlock ? F_UNLCK : read_only ? F_RDLCK : F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = offset;
    fl.l_len = length;
    // F_SETLK does not wait: a region held by another process fails at once. The host keeps these
    // locks per process, and a length of 0 reaches to the end of the file.
    if (fcntl(d->fd, F_SETLK, &fl) != 0) return dos_fail(m, dos_error::lock_violation);
    return {};
}

ExtendedError dos_extended_error(Machine& m) { return m.dos.last_error; }

void dos_open_standard_handles(Machine& m) {
    for (int h = 0; h < 3; ++h) {
        DosHandle& d = m.dos.handles[h];
        d = DosHandle{};
        d.fd = h;
        d.standard = true;
        d.info = device_info::character_device;
    }
}

void dos_printer_output(Machine& m, uint8_t byte) {
    // Handle 4 is opened by the first byte printed and then kept, so later bytes go to the same
    // descriptor.
    DosHandle& d = m.dos.handles[4];
    if (d.fd < 0) {
        d.fd = open_device(m, prn, 1);
        d.owned = true;
        d.info = device_info::character_device;
    }
    if (d.fd >= 0 && write(d.fd, &byte, 1) != 1) dos_fail(m, dos_error::general_failure);
}

} // namespace basic
