// EXTERR, ERDEV and ERDEV$: what the operating system said about the last failed call and the
// last critical error, and the critical-error handler that records the latter.
#include "exec/text_reader.h"
#include "expr/eval.h"
#include "expr/strings.h"
#include "platform/dos.h"
#include "runtime/extension.h"

namespace basic {

// The operating system's version as the extended error service needs it (3 or later).
constexpr uint8_t os_major_version = 5;

// EXTERR(n): 0 the extended error code, 1 its class, 2 the suggested action, 3 the locus;
// 0 when the last error came without a failed call during its statement.
TextPos fn_exterr(Interp& in, TextPos pos) {
    expect_char(in, pos, '(');
    int16_t n = eval_integer(in, pos);
    expect_char(in, pos, ')');
    if (n < 0 || n > 3) raise_error(in, err::illegal_function_call);
    const OsErrorRecord& r = in.os_error;
    int16_t v = 0;
    if (os_major_version >= 3 && in.err_code != 0 && r.error_statement) {
        const uint16_t fields[] = {r.code, r.error_class, r.action, r.locus};
        v = static_cast<int16_t>(fields[n]);
    }
    in.acc = Value::integer(v);
    return pos;
}

// ERDEV: the device-error word of the last critical error.
TextPos fn_erdev(Interp& in, TextPos pos) {
    if (current_char(in, pos) == '$') {
        next_char(in, pos);
        make_temporary(in, in.os_error.device_text);
        return pos;
    }
    in.acc = Value::integer(static_cast<int16_t>(in.os_error.device_word));
    return pos;
}

// At an error's stack cut-back: whether the failing statement had a failed call.
void keep_os_error_for_error(Interp& in) {
    bool failed = in.machine.dos.call_failed;
    in.os_error.error_statement = failed;
    if (!failed) return;
    const ExtendedError& e = in.machine.dos.last_error;
    in.os_error.code = e.code;
    in.os_error.error_class = e.error_class;
    in.os_error.action = e.action;
    in.os_error.locus = e.locus;
}

namespace {

// The critical-error handler: the device error kept for ERDEV (the code, and for a disk no
// attribute bits) and ERDEV$ (the drive), the disks reset after a write-protect error, and
// the failure raised as the interpreter's error.
[[noreturn]] void take_critical_error(Interp& in, const CriticalError& e) {
    in.os_error.device_word = e.code;
    in.os_error.device_text = std::string(1, static_cast<char>('A' + e.drive)) + ":";
    if (e.code == critical::write_protected) dos_disk_reset(in.machine);
    switch (e.code) {
    case critical::write_protected: raise_error(in, err::permission_denied);
    case critical::not_ready: raise_error(in, err::disk_not_ready);
    case critical::general_failure: {
        uint16_t extended = in.machine.dos.last_error.code;
        if (extended == dos_error::sharing_violation || extended == dos_error::lock_violation)
            raise_error(in, err::permission_denied);
        raise_error(in, err::device_io);
    }
    default: raise_error(in, err::device_io);
    }
}

} // namespace

void install_critical_error_handler(Interp& in) {
    in.machine.dos.critical_error = [&in](const CriticalError& e) { take_critical_error(in, e); };
}

} // namespace basic
