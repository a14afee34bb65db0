// The options after "COM1:" or "COM2:": speed, parity, data bits and stop bits in their
// places, then RS, CS[n], DS[n], CD[n], LF and PE in any order.  Blanks are skipped and
// letters taken in either case.
#include <algorithm>
#include <string>
#include <vector>

#include "files/ext_com.h"
#include "text/tokens.h"

namespace basic {
namespace {

constexpr uint32_t two_stop_bits_up_to = 110;
constexpr size_t max_options_length = 64;
constexpr std::string_view parity_letters = "NEOMS";
constexpr std::string_view option_words[] = {"RS", "CS", "DS", "CD", "LF", "PE"};

[[noreturn]] void bad_options(Interp& in) { raise_error(in, err::bad_file_name); }

// The text without blanks, in upper case, cut at the commas.
std::vector<std::string> fields_of(std::string_view text) {
    std::vector<std::string> fields(1);
    for (char c : text) {
        if (c == ' ') continue;
        if (c == ',') fields.emplace_back();
        else fields.back() += static_cast<char>(to_upper_ascii(static_cast<uint8_t>(c)));
    }
    return fields;
}

bool is_option_word(const std::string& field) {
    for (std::string_view w : option_words)
        if (field.compare(0, w.size(), w) == 0) return true;
    return false;
}

// A decimal number of at most 5 digits and at most 65535; `text` empty gives 0.
uint16_t decimal(Interp& in, std::string_view text) {
    if (text.size() > 5) bad_options(in);
    uint32_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') bad_options(in);
        v = v * 10 + static_cast<uint32_t>(c - '0');
    }
    if (v > 0xFFFF) bad_options(in);
    return static_cast<uint16_t>(v);
}

// One field that must be a single character of `allowed` (empty: `otherwise`).
uint8_t letter_field(Interp& in, const std::string& field, std::string_view allowed,
                     uint8_t otherwise) {
    if (field.empty()) return otherwise;
    if (field.size() != 1 || allowed.find(field[0]) == std::string_view::npos) bad_options(in);
    return static_cast<uint8_t>(field[0]);
}

void apply_option(Interp& in, const std::string& field, ComOptions& o) {
    std::string_view word = std::string_view(field).substr(0, 2);
    std::string_view rest = std::string_view(field).substr(std::min<size_t>(2, field.size()));
    if (word == "RS" && rest.empty()) {
        o.rts_off = true;
        o.cts_timeout_ms = 0;
    } else if (word == "LF" && rest.empty()) {
        o.lf = true;
    } else if (word == "PE" && rest.empty()) {
        o.pe = true;
    } else if (word == "CS") {
        o.cts_timeout_ms = decimal(in, rest);
    } else if (word == "DS") {
        o.dsr_timeout_ms = decimal(in, rest);
    } else if (word == "CD") {
        o.cd_timeout_ms = decimal(in, rest);
    } else {
        bad_options(in);
    }
}

} // namespace

ComOptions parse_com_options(Interp& in, std::string_view text) {
    if (text.size() > max_options_length) bad_options(in);
    std::vector<std::string> fields = fields_of(text);
    ComOptions o;
    // The places before the first option word: speed, parity, data bits, stop bits.
    std::string place[4];
    size_t next = 0;
    while (next < fields.size() && next < 4 && !is_option_word(fields[next]))
        place[next] = fields[next], ++next;
    if (!place[0].empty()) {
        o.format.speed = decimal(in, place[0]);
        if (!serial_speed_supported(o.format.speed)) bad_options(in);
    }
    o.format.parity = letter_field(in, place[1], parity_letters, 'E');
    o.format.data_bits = static_cast<uint8_t>(letter_field(in, place[2], "5678", '7') - '0');
    if (o.format.parity != 'N' && o.format.data_bits == 8) bad_options(in);
    uint8_t stop_default = o.format.speed <= two_stop_bits_up_to ? '2' : '1';
    o.format.stop_bits = static_cast<uint8_t>(letter_field(in, place[3], "12", stop_default) - '0');
    for (; next < fields.size(); ++next) apply_option(in, fields[next], o);
    return o;
}

} // namespace basic
