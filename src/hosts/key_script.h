// The keys a headless run types: UTF-8 text, where a line end is Enter and braces name other
// keys: {F1} .. {F12}, {UP} {DOWN} {LEFT} {RIGHT} {HOME} {END} {PGUP} {PGDN} {INS} {DEL}
// {ESC} {BS} {TAB} {ENTER} {BREAK}; prefixes C- A- S- add Ctrl, Alt, Shift ({C-HOME}, {A-P});
// {{} is a brace.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "hosts/term_keys.h"

namespace basic {

// The keys of a script, or false with `error` naming the first item that is no key.
bool parse_key_script(std::string_view script, std::vector<TermKey>& keys, std::string& error);

} // namespace basic
