// The text form of program files.
#include "files/program_files.h"

#include <string>

#include "exec/exec.h"
#include "text/charset.h"

namespace basic {

namespace {

// True when `bytes` holds multi-byte UTF-8 sequences and nothing else outside ASCII: the text
// was written by a Linux editor.  Text in the 8-bit set almost never passes, because its
// letters 0xB0-0xEF do not follow the lead/continuation pattern.
bool is_utf8_text(std::string_view bytes) {
    bool multi_byte = false;
    for (size_t i = 0; i < bytes.size();) {
        auto c = static_cast<unsigned char>(bytes[i]);
        int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2
                                 : (c & 0xF8) == 0xF0 ? 3 : -1;
        if (extra < 0 || (c & 0xFE) == 0xC0 || i + extra >= bytes.size())
            return false;
        for (int k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
        multi_byte |= extra > 0;
        i += 1 + extra;
    }
    return multi_byte;
}

} // namespace

void begin_text_load(Interp& in, std::string_view bytes, bool run_after) {
    // A program written in UTF-8 (Cyrillic typed in a Linux editor) is taken into the 8-bit
    // set; any other text is taken byte for byte, as the original machine wrote it.
    std::string converted;
    if (is_utf8_text(bytes)) {
        converted = from_utf8(bytes);
        bytes = converted;
    }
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
        // A CHAIN that read this file goes on in the chained program (hook point 0xDB).
        HookCall call{};
        if (raise_hook(in, in.hooks, Hook::merge_end, call) == HookResult::Divert)
            run_from(in, call.pos);
        return false;
    }
    line = load.lines[load.next++];
    return true;
}

} // namespace basic
