// The core keyword lists: for each initial letter the keywords in the order the tokenizer
// tries them.  The lister finds a token's spelling by the first row that carries it, so of
// two spellings of one token (GOTO, GO TO) the first is the one listed.
#include "text/tokens.h"

#include <iterator>

namespace basic {
namespace {

// Rows with this prefix are written as two bytes, 0xFF and then the token. Rows with 0 are written
// as the token alone, so the same token value may appear once under each prefix.
constexpr uint8_t F = function_prefix;
constexpr bool lines = true;  // numbers after the keyword are line references

// clang-format off
constexpr KeywordRow core_rows[] = {
    {"AUTO", 0, tok::auto_, lines}, {"AND", 0, tok::and_}, {"ABS", F, 0x86}, {"ATN", F, 0x8E},
    {"ASC", F, 0x95},
    {"BSAVE", 0, tok::bsave}, {"BLOAD", 0, tok::bload}, {"BEEP", 0, tok::beep},
    {"COLOR", 0, tok::color}, {"CLOSE", 0, tok::close}, {"CONT", 0, tok::cont},
    {"CLEAR", 0, tok::clear}, {"CSRLIN", 0, tok::csrlin}, {"CINT", F, 0x9C},
    {"CSNG", F, 0x9D}, {"CDBL", F, 0x9E}, {"COS", F, 0x8C}, {"CHR$", F, 0x96},
    {"CALL", 0, tok::call}, {"CLS", 0, tok::cls},
    {"DELETE", 0, tok::delete_, lines}, {"DATA", 0, tok::data}, {"DIM", 0, tok::dim},
    {"DEFSTR", 0, tok::defstr}, {"DEFINT", 0, tok::defint}, {"DEFSNG", 0, tok::defsng},
    {"DEFDBL", 0, tok::defdbl}, {"DEF", 0, tok::def},
    {"ELSE", 0, tok::else_, lines}, {"END", 0, tok::end}, {"ERASE", 0, tok::erase},
    {"EDIT", 0, tok::edit, lines}, {"ERROR", 0, tok::error}, {"ERL", 0, tok::erl, lines},
    {"ERR", 0, tok::err}, {"EXP", F, 0x8B}, {"EOF", F, 0xA3}, {"EQV", 0, tok::eqv},
    {"FOR", 0, tok::for_}, {"FN", 0, tok::fn}, {"FRE", F, 0x8F}, {"FIX", F, 0x9F},
    {"GOTO", 0, tok::goto_, lines}, {"GO TO", 0, tok::goto_, lines},
    {"GOSUB", 0, tok::gosub, lines},
    {"HEX$", F, 0x9A},
    {"INPUT", 0, tok::input}, {"IF", 0, tok::if_}, {"INSTR", 0, tok::instr}, {"INT", F, 0x85},
    {"INP", F, 0x90}, {"IMP", 0, tok::imp}, {"INKEY$", 0, tok::inkey},
    {"KEY", 0, tok::key},
    {"LOCATE", 0, tok::locate}, {"LPRINT", 0, tok::lprint}, {"LLIST", 0, tok::llist, lines},
    {"LPOS", F, 0x9B}, {"LET", 0, tok::let}, {"LINE", 0, tok::line}, {"LOAD", 0, tok::load},
    {"LIST", 0, tok::list, lines}, {"LOG", F, 0x8A}, {"LOC", F, 0xA4}, {"LEN", F, 0x92},
    {"LEFT$", F, 0x81}, {"LOF", F, 0xA5},
    {"MOTOR", 0, tok::motor}, {"MERGE", 0, tok::merge}, {"MOD", 0, tok::mod},
    {"MID$", F, 0x83},
    {"NEXT", 0, tok::next}, {"NEW", 0, tok::new_}, {"NOT", 0, tok::not_},
    {"OPEN", 0, tok::open}, {"OUT", 0, tok::out}, {"ON", 0, tok::on}, {"OR", 0, tok::or_},
    {"OCT$", F, 0x99}, {"OPTION", 0, tok::option}, {"OFF", 0, tok::off},
    {"PRINT", 0, tok::print}, {"POKE", 0, tok::poke}, {"POS", F, 0x91}, {"PEEK", F, 0x97},
    {"PSET", 0, tok::pset}, {"PRESET", 0, tok::preset}, {"POINT", 0, tok::point},
    {"PEN", F, 0xA0},
    {"RUN", 0, tok::run, lines}, {"RETURN", 0, tok::return_, lines}, {"READ", 0, tok::read},
    {"RESTORE", 0, tok::restore, lines}, {"REM", 0, tok::rem},
    {"RESUME", 0, tok::resume, lines}, {"RIGHT$", F, 0x82}, {"RND", F, 0x88},
    {"RENUM", 0, tok::renum, lines}, {"RANDOMIZE", 0, tok::randomize},
    {"SCREEN", 0, tok::screen}, {"STOP", 0, tok::stop}, {"SWAP", 0, tok::swap},
    {"SAVE", 0, tok::save}, {"SPC(", 0, tok::spc}, {"STEP", 0, tok::step}, {"SGN", F, 0x84},
    {"SQR", F, 0x87}, {"SIN", F, 0x89}, {"STR$", F, 0x93}, {"STRING$", 0, tok::string},
    {"SPACE$", F, 0x98}, {"SOUND", 0, tok::sound}, {"STICK", F, 0xA1}, {"STRIG", F, 0xA2},
    {"THEN", 0, tok::then, lines}, {"TRON", 0, tok::tron}, {"TROFF", 0, tok::troff},
    {"TAB(", 0, tok::tab}, {"TO", 0, tok::to}, {"TAN", F, 0x8D},
    {"USING", 0, tok::using_}, {"USR", 0, tok::usr},
    {"VAL", F, 0x94}, {"VARPTR", 0, tok::varptr},
    {"WIDTH", 0, tok::width}, {"WAIT", 0, tok::wait}, {"WHILE", 0, tok::while_},
    {"WEND", 0, tok::wend}, {"WRITE", 0, tok::write},
    {"XOR", 0, tok::xor_},
};
// clang-format on
static_assert(sorted_by_letter(core_rows));
static_assert(std::size(core_rows) == 130);  // 93 keywords, 37 functions

// Built at compile time as a view of core_rows, so the row pointers handed out by the searches
// stay valid for the whole run. The five A rows give start[0] = 0 and start[1] = 5. A letter
// without rows, such as J, gets two equal bounds and so an empty list.
constexpr LetterLists core_lists{core_rows};

}  // namespace

const LetterLists& core_keywords() {
    return core_lists;
}

// Order in the list matters: a keyword that begins another must come after it. With DEF ahead of
// DEFINT, the word DEFINT would match DEF, be refused because of the I, and never reach its own
// row.
KeywordMatch match_keyword(const Interp& in, TextPos word, std::span<const KeywordRow> list,
                           bool core_exceptions) {
    KeywordMatch m;
    for (const KeywordRow& row : list) {
        size_t i = 0;
        // The zero that ends the line equals no keyword character, so the comparison cannot run
        // past it. Blanks must match exactly: "GO TO" needs one blank, while two blanks are taken
        // by match_go_rule before this search.
        while (i < row.text.size() && to_upper_ascii(in.mem[static_cast<TextPos>(word + i)]) ==
                                          static_cast<uint8_t>(row.text[i]))
            ++i;
        if (i < row.text.size()) continue;
        // Row and end are filled in even when the match is then refused, so callers must test
        // accepted before moving to end.
        m.row = &row;
        m.end = static_cast<TextPos>(word + i);
        // What follows these belongs to their operand: the 5 in TAB(5), the A in FNA, the 3 in
        // USR3. The ordinary test would refuse all three.
        bool stands_alone =
            core_exceptions && row.prefix == 0 &&
            (row.text.back() == '(' || row.token == tok::fn || row.token == tok::usr);
        uint8_t after = in.mem[m.end];
        // A zero, blank, "(" or "$" lets the keyword stand. PRINT5 is refused.
        m.accepted = stands_alone ||
                     !(is_ascii_letter(after) || (after >= '0' && after <= '9') || after == '.');
        // Leaves even on a refusal: TOTAL matches TO, is refused for the second T, and crunch_word
        // goes on to the extension and then to a plain name.
        return m;
    }
    return m;
}

// Both bytes must agree, since 0x81 alone is END but after 0xFF is LEFT$.
const KeywordRow* find_token(const LetterLists& lists, uint8_t prefix, uint8_t token) {
    for (const KeywordRow& row : lists.rows) {
        if (row.prefix == prefix && row.token == token) return &row;
    }
    // Reached for tokens without a row, such as tok::plus, whose character comes from
    // operator_char.
    return nullptr;
}

}  // namespace basic
