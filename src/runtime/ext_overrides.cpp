// The extension's versions of core statements and functions, entered into the override
// tables at start-up in this order.  Versions whose extra powers (event traps, files,
// graphics, background sound) are not built yet run the core's statement for now.
#include <iterator>

#include "exec/exec.h"
#include "expr/eval.h"
#include "expr/output.h"
#include "console/screen.h"
#include "files/printer.h"
#include "runtime/extension.h"

namespace basic {
namespace {

TextPos stmt_not_built(Interp& in, TextPos) { raise_error(in, err::advanced_feature); }

struct StatementOverride {
    uint8_t token;
    StatementFn fn;
};

struct FunctionOverride {
    uint8_t index;  // 0x80 + the function number
    FunctionFn fn;
};

constexpr StatementOverride statement_overrides[] = {
    {0xC0, stmt_cls},         // CLS
    {0xC8, stmt_screen_ega},  // SCREEN
    {0xC9, stmt_key_ext},     // KEY
    {0x8E, stmt_return},     // RETURN
    {0x8D, stmt_gosub},      // GOSUB
    {0x95, stmt_on},         // ON
    {0xC6, stmt_not_built},  // PSET
    {0xC7, stmt_not_built},  // PRESET
    {0xC4, stmt_not_built},  // SOUND
    {0xC5, stmt_not_built},  // BEEP
    {0xB7, stmt_write},      // WRITE
    {0xA0, stmt_width},      // WIDTH
    {0x85, stmt_input},      // INPUT
    {0xB0, stmt_line},       // LINE
    {0xB8, stmt_option},     // OPTION
    {0xB9, stmt_randomize},  // RANDOMIZE
    {0xA9, stmt_delete},     // DELETE
    {0xBB, stmt_not_built},  // CLOSE
    {0x9E, stmt_llist},      // LLIST
    {0xBA, stmt_not_built},  // OPEN
    {0xBF, stmt_color_ega},  // COLOR
};
static_assert(std::size(statement_overrides) == 21);

constexpr FunctionOverride function_overrides[] = {
    {0xA3, nullptr},  // EOF: the files work fills it
    {0x9B, fn_lpos},  // LPOS
    {0xA1, nullptr},  // STICK
    {0xA2, nullptr},  // STRIG
};
static_assert(std::size(function_overrides) == 4);

} // namespace

void install_overrides(Interp& in) {
    for (const StatementOverride& o : statement_overrides)
        in.overrides.statement[o.token - first_statement_token] = o.fn;
    for (const FunctionOverride& o : function_overrides)
        if (o.fn) in.overrides.function[o.index - 0x81] = o.fn;
}

} // namespace basic
