// File-name parsing: the device prefix before the first colon, the core's device names, and
// disk names handed to the extension (hook points 0xAB without a prefix, 0xAC with a drive).
#include <iterator>
#include <string_view>

#include "expr/strings.h"
#include "files/files.h"
#include "text/tokens.h"

namespace basic {
namespace {

struct DeviceName {
    std::string_view name;
    uint8_t code;
};

constexpr DeviceName core_device_names[] = {
    {"KYBD", device_code::kybd},
    {"SCRN", device_code::scrn},
    {"LPT1", device_code::lpt1_core},
    {"CAS1", device_code::cas1},
};

} // namespace

bool same_name(std::string_view typed, std::string_view name) {
    if (typed.size() != name.size()) return false;
    for (size_t i = 0; i < typed.size(); ++i)
        if (to_upper_ascii(static_cast<uint8_t>(typed[i])) != static_cast<uint8_t>(name[i]))
            return false;
    return true;
}

namespace {

bool is_drive_char(uint8_t c) {
    uint8_t u = to_upper_ascii(c);
    return (u >= 'A' && u <= 'Z') || (c >= '0' && c <= '9');
}

// A name the extension parses: a disk name (without the extension the core cannot serve
// one), or at hook point 0xA8 a device of its own list, which is searched before the core's
// (`value` the colon's place).
bool extension_name(Interp& in, Hook hook, std::string_view text, bool file0, FileName& out,
                    uint16_t value = 0) {
    DiskNameRequest request;
    request.text = std::string(text);
    request.file0 = file0;
    HookCall call{0, 0, value, &request};
    if (raise_hook(in, in.hooks, hook, call) != HookResult::Complete) return false;
    out = request.result;
    return true;
}

} // namespace

FileName parse_file_name(Interp& in, bool file0) {
    StringRef s = take_string(in);
    if (s.length == 0) raise_error(in, err::bad_file_number);
    std::string_view text(reinterpret_cast<const char*>(&in.mem[s.text]), s.length);
    FileName name;
    size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        if (!extension_name(in, Hook::filename_no_device, text, file0, name)) {
            name.device = device_code::cas1;
            name.path = std::string(text);
        }
        return name;
    }
    if (colon == 1 && is_drive_char(static_cast<uint8_t>(text[0]))) {
        if (!extension_name(in, Hook::filename_drive_letter, text, file0, name))
            raise_error(in, err::bad_file_number);
        return name;
    }
    if (colon < 2 || colon > 4) raise_error(in, err::bad_file_number);
    auto at_colon = static_cast<uint16_t>(colon);
    if (extension_name(in, Hook::filename_device_scan, text, false, name, at_colon)) return name;
    for (const DeviceName& d : core_device_names) {
        if (!same_name(text.substr(0, colon), d.name)) continue;
        name.device = d.code;
        name.path = std::string(text.substr(colon + 1));
        return name;
    }
    raise_error(in, err::bad_file_number);
}

} // namespace basic
