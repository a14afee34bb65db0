// Screen dumps.
#include "hosts/screen_dump.h"

#include <cstdio>
#include <vector>

#include "text/charset.h"

namespace basic {

namespace {

std::string row_text(const ScreenSnapshot& s, int row) {
    std::string text;
    // Counted in bytes of text, not in cells, because one character may take several bytes in
    // UTF-8. It marks the end of the last character that is not a blank.
    size_t used = 0;
    for (int c = 0; c < s.columns; ++c) {
        uint8_t ch = s.cells[(static_cast<size_t>(row) * s.columns + c) * 2];
        utf8_append(text, display_glyph(ch));
        if (ch != ' ' && ch != 0 && ch != 0xFF) used = text.size();
    }
    text.resize(used);
    return text;
}

std::string row_attributes(const ScreenSnapshot& s, int row) {
    std::string runs;
    int c = 0;
    while (c < s.columns) {
        // A cell is two bytes, the character and then its attribute. A row of 80 cells with
        // attribute 07 gives "07*80".
        uint8_t a = s.cells[(static_cast<size_t>(row) * s.columns + c) * 2 + 1];
        int n = 0;
        while (c < s.columns && s.cells[(static_cast<size_t>(row) * s.columns + c) * 2 + 1] == a) ++c, ++n;
        char run[16];
        std::snprintf(run, sizeof run, "%s%02X*%d", runs.empty() ? "" : " ", a, n);
        runs += run;
    }
    return runs;
}

} // namespace

std::string dump_screen(const ScreenSnapshot& s, bool attributes) {
    if (!s.text) {
        char line[48];
        std::snprintf(line, sizeof line, "[graphics mode %02Xh]\n", s.mode);
        return line;
    }
    std::vector<std::string> lines;
    size_t last_used = 0;
    for (int r = 0; r < s.rows; ++r) {
        lines.push_back(row_text(s, r));
        if (attributes) lines.push_back(row_attributes(s, r));
        // With attributes the row's text is the line before the last. Every row then counts as
        // used, so blank rows at the bottom are kept; without them last_used stops at the last row
        // with text.
        if (!lines[lines.size() - (attributes ? 2 : 1)].empty() || attributes) last_used = lines.size();
    }
    std::string out;
    // Empty rows above the last used one are kept, so line positions match screen rows.
    for (size_t i = 0; i < last_used; ++i) out += lines[i] + "\n";
    return out;
}

} // namespace basic
