// The extension's keyword lists and the two hook handlers that make the tokenizer and the
// lister know them.
#include "text/ext_keywords.h"

#include <iterator>

#include "text/text.h"

namespace basic {
namespace {

constexpr uint8_t S = ext_statement_prefix;
constexpr uint8_t F = ext_function_prefix;

// clang-format off
constexpr KeywordRow extension_rows[] = {
    {"CHAIN", S, 0x8C}, {"CVI", F, 0x81}, {"CVS", F, 0x82}, {"CVD", F, 0x83},
    {"COMMON", S, 0x8B}, {"COM", S, 0x90}, {"CIRCLE", S, 0x91}, {"CHDIR", S, 0x97},
    {"DATE$", S, 0x8D}, {"DRAW", S, 0x92},
    {"ERDEV", S, 0x95}, {"ENVIRON", S, 0x9B}, {"EXTERR", F, 0x8B},
    {"FIELD", S, 0x82}, {"FILES", S, 0x81},
    {"GET", S, 0x89},
    {"IOCTL", S, 0x96},
    {"KILL", S, 0x87},
    {"LSET", S, 0x85}, {"LOCK", S, 0xA7},
    {"MKI$", F, 0x84}, {"MKS$", F, 0x85}, {"MKD$", F, 0x86}, {"MKDIR", S, 0x98},
    {"NAME", S, 0x84},
    {"PUT", S, 0x88}, {"PAINT", S, 0x8F}, {"PLAY", S, 0x93}, {"PMAP", S, 0x9E},
    {"PALETTE", S, 0x9F}, {"PCOPY", S, 0xA5},
    {"RSET", S, 0x86}, {"RESET", S, 0x8A}, {"RMDIR", S, 0x99},
    {"SYSTEM", S, 0x83}, {"SHELL", S, 0x9A},
    {"TIME$", S, 0x8E}, {"TIMER", S, 0x94},
    {"UNLOCK", S, 0xA8},
    {"VIEW", S, 0x9C},
    {"WINDOW", S, 0x9D},
};
// clang-format on
static_assert(sorted_by_letter(extension_rows));
static_assert(std::size(extension_rows) == 41);  // 34 statements and keywords, 7 functions

constexpr LetterLists extension_lists{extension_rows};

// Hook point 0x93: the word at `call.pos` is no core keyword.
HookResult find_extension_keyword(Interp& in, HookCall& call) {
    uint8_t letter = to_upper_ascii(in.mem[call.pos]);
    KeywordMatch m = match_keyword(in, call.pos, extension_lists.of(letter), false);
    if (!m.accepted) return HookResult::Continue;
    call.ch = m.row->prefix;
    call.value = m.row->token;
    call.pos = m.end;
    return HookResult::Complete;
}

// Hook point 0xA3: spells 0xFE and 0xFD tokens.
HookResult spell_extension_token(Interp&, HookCall& call) {
    if (call.ch != ext_statement_prefix && call.ch != ext_function_prefix)
        return HookResult::Continue;
    const KeywordRow* row = find_token(extension_lists, call.ch, static_cast<uint8_t>(call.value));
    if (!row) return HookResult::Continue;
    static_cast<TokenText*>(call.data)->text = row->text;
    return HookResult::Complete;
}

}  // namespace

const LetterLists& extension_keywords() {
    return extension_lists;
}

void install_keyword_hooks(Interp& in) {
    in.hooks.attach(Hook::crunch_no_keyword, find_extension_keyword);
    in.hooks.attach(Hook::list_token, spell_extension_token);
}

}  // namespace basic
