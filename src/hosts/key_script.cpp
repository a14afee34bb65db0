// Key scripts of the headless host.
#include "hosts/key_script.h"

#include "hosts/pc_keys.h"

namespace basic {

namespace {

// One {...} item: modifiers, then a key name or a single character.
bool named_key(std::string_view item, TermKey& key) {
    Modifiers mods;
    // Needing more than two characters leaves at least one for the key itself, so {C--} is Ctrl
    // with the minus key.
    while (item.size() > 2 && item[1] == '-') {
        char m = item[0];
        if (m == 'C') mods.ctrl = true;
        else if (m == 'A') mods.alt = true;
        else if (m == 'S') mods.shift = true;
        else return false;
        item.remove_prefix(2);
    }
    if (item == "BREAK") {
        key = {{}, true};
        return true;
    }
    if (std::optional<PcKey> k = pc_key_named(item)) {
        key = {pc_special_key(*k, mods), false};
        return true;
    }
    if (item.size() == 1) {
        char c = item[0];
        // pc_char_key sets Shift for a capital, so P in {A-P} is lowered to p first; with Ctrl or
        // Alt only an S- prefix adds Shift to a letter.
        if (mods.ctrl || mods.alt) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        std::optional<KeyEvent> e = pc_char_key(static_cast<unsigned char>(c), mods);
        if (!e) return false;
        key = {*e, false};
        return true;
    }
    return false;
}

} // namespace

bool parse_key_script(std::string_view script, std::vector<TermKey>& keys, std::string& error) {
    TermKeyDecoder text;
    size_t at = 0;
    while (at < script.size()) {
        size_t brace = script.find('{', at);
        // With no brace left, brace is npos and substr stops at the script's end.
        std::string plain(script.substr(at, brace - at));
        // A terminal sends Enter as a carriage return, so line ends are turned into that before
        // decoding.
        for (char& c : plain)
            if (c == '\n') c = '\r';
        text.feed(plain, keys);
        if (brace == std::string_view::npos) break;
        // Searching from two past the brace lets the item itself be a closing brace, as in {}}, so
        // an item is never empty.
        size_t close = script.find('}', brace + 2);
        if (close == std::string_view::npos) {
            error = std::string(script.substr(brace));
            return false;
        }
        std::string_view item = script.substr(brace + 1, close - brace - 1);
        TermKey key;
        if (item == "{") {
            text.feed("{", keys);
        } else if (!named_key(item, key)) {
            error = "{" + std::string(item) + "}";
            return false;
        } else {
            keys.push_back(key);
        }
        at = close + 1;
    }
    text.flush(keys);
    return true;
}

} // namespace basic
