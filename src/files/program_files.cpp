// The text form of program files.
#include "files/program_files.h"

namespace basic {

void begin_text_load(Interp& in, std::string_view bytes, bool run_after) {
    TextLoad& load = in.loader;
    load.lines.clear();
    load.next = 0;
    size_t end = bytes.find('\x1A');
    if (end != std::string_view::npos) bytes = bytes.substr(0, end);
    while (!bytes.empty()) {
        size_t eol = bytes.find('\n');
        std::string_view line = bytes.substr(0, eol);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        load.lines.emplace_back(line);
        if (eol == std::string_view::npos) break;
        bytes.remove_prefix(eol + 1);
    }
    if (!load.lines.empty() && load.lines[0].rfind("#!", 0) == 0) load.next = 1;
    load.active = true;
    load.run_after = run_after;
}

bool next_loaded_line(Interp& in, std::string& line) {
    TextLoad& load = in.loader;
    if (!load.active) return false;
    if (load.next >= load.lines.size()) {
        load.active = false;
        load.lines.clear();
        return false;
    }
    line = load.lines[load.next++];
    return true;
}

} // namespace basic
