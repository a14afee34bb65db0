// A fresh interpreter with helpers that tokenize typed text and list stored text.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "runtime/interp.h"
#include "text/charset.h"
#include "text/ext_keywords.h"
#include "text/text.h"

namespace basic::testing {

using Bytes = std::vector<uint8_t>;

// Where long typed lines are put: free data area, far from the interpreter state.
constexpr TextPos scratch_text = 0x3000;

struct TextFixture : ::testing::Test {
    Machine machine;
    Interp in{machine};

    // Tokenizes `typed` (8-bit bytes) and returns the text bytes written.
    Bytes crunch_bytes(std::string_view typed) {
        for (size_t i = 0; i < typed.size(); ++i)
            in.mem[static_cast<Addr>(scratch_text + i)] = static_cast<uint8_t>(typed[i]);
        in.mem[static_cast<Addr>(scratch_text + typed.size())] = 0;
        uint16_t length = crunch_line(in, scratch_text);
        const uint8_t* text = &in.mem[layout::crunch_buffer];
        return Bytes(text, text + (length - 5));
    }

    // Tokenizes UTF-8 typed text.
    Bytes crunch(std::string_view typed_utf8) { return crunch_bytes(from_utf8(typed_utf8)); }

    // Lists `stored` (text bytes, a 0 is added) as 8-bit bytes.
    std::string list_bytes(const Bytes& stored) {
        TextPos p = scratch_text;
        for (uint8_t b : stored)
            in.mem[p++] = b;
        in.mem[p] = 0;
        return detokenized_text(in, scratch_text);
    }

    // Tokenizes and lists UTF-8 text, giving UTF-8.
    std::string relist(std::string_view typed_utf8) {
        return to_utf8(list_bytes(crunch(typed_utf8)));
    }
};

// With the extension's keyword hooks attached.
struct ExtTextFixture : TextFixture {
    ExtTextFixture() { install_keyword_hooks(in); }
};

inline std::string hex(const Bytes& b) {
    std::string s;
    char buf[4];
    for (uint8_t c : b) {
        std::snprintf(buf, sizeof buf, "%02X ", c);
        s += buf;
    }
    return s;
}

}  // namespace basic::testing
