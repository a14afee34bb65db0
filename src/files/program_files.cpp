// Loading program files: the tokenized and scrambled forms and the text form.
#include "files/program_files.h"

#include <cstring>
#include <string>

#include "exec/exec.h"
#include "files/files.h"
#include "runtime/memory.h"
#include "text/charset.h"
#include "text/program_store.h"

namespace basic {

namespace {

// The scramble keys, indexed by the counters 11..1 and 13..1.
constexpr uint8_t key11[11] = {0x1E, 0x8B, 0x47, 0xD2, 0x35, 0xA9, 0x6C, 0xF0, 0x13, 0x5E, 0xC7};
constexpr uint8_t key13[13] = {0xB4, 0x29, 0x7A, 0xE3, 0x56, 0x0D, 0x98, 0x61, 0xCF, 0x3B,
                               0x84, 0xF5, 0x2A};

// Runs the two counters over `bytes`, applying `step` to each byte.
template <typename Step>
void run_counters(std::span<uint8_t> bytes, Step step) {
    uint8_t c11 = 11, c13 = 13;
    for (uint8_t& b : bytes) {
        b = step(b, c11, c13);
        c11 = c11 == 1 ? 11 : static_cast<uint8_t>(c11 - 1);
        c13 = c13 == 1 ? 13 : static_cast<uint8_t>(c13 - 1);
    }
}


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

void set_keep_files(Interp& in, bool keep) { in.mem[layout::keep_files] = keep ? 1 : 0; }

void close_files_unless_kept(Interp& in) {
    if (!in.mem[layout::keep_files]) close_all_files(in);
}

void scramble_program(std::span<uint8_t> bytes) {
    run_counters(bytes, [](uint8_t b, uint8_t c11, uint8_t c13) {
        return static_cast<uint8_t>(((b - c13) ^ key11[c11 - 1] ^ key13[c13 - 1]) + c11);
    });
}

void unscramble_program(std::span<uint8_t> bytes) {
    run_counters(bytes, [](uint8_t b, uint8_t c11, uint8_t c13) {
        return static_cast<uint8_t>(((b - c11) ^ key13[c13 - 1] ^ key11[c11 - 1]) + c13);
    });
}

bool is_tokenized_program(std::string_view bytes) {
    auto first = bytes.empty() ? 0 : static_cast<uint8_t>(bytes[0]);
    return first == tokenized_mark || first == scrambled_mark;
}

void settle_loaded_program(Interp& in, uint16_t length, bool scrambled) {
    if (scrambled) unscramble_program(std::span<uint8_t>(&in.mem[in.program_start], length));
    relink_from(in, in.program_start);
    Addr end = in.program_start;
    while (in.mem.word(end) != 0) end = in.mem.word(end);
    in.variables_start = static_cast<Addr>(end + 2);
    reset_run_state(in, 0);
}

void load_tokenized_program(Interp& in, std::string_view bytes) {
    std::span<const uint8_t> body(reinterpret_cast<const uint8_t*>(bytes.data()) + 1,
                                  bytes.size() - 1);
    if (in.program_start + body.size() + program_load_headroom > in.string_bottom) {
        clear_program(in);
        raise_error(in, err::out_of_memory);
    }
    std::memcpy(&in.mem[in.program_start], body.data(), body.size());
    settle_loaded_program(in, static_cast<uint16_t>(body.size()),
                          static_cast<uint8_t>(bytes[0]) == scrambled_mark);
}

TextPos load_program(Interp& in, std::string_view bytes, bool run_after) {
    set_keep_files(in, run_after);
    clear_program(in);
    if (!is_tokenized_program(bytes)) {
        begin_text_load(in, bytes, run_after);
        throw ToReadEntry{};
    }
    load_tokenized_program(in, bytes);
    set_keep_files(in, false);
    if (!run_after) throw ToPrompt{};
    return static_cast<TextPos>(in.program_start - 1);
}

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
