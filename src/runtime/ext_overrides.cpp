// The extension's versions of core statements and functions, entered into the override
// tables at start-up in this order: with event traps, files, graphics and background sound
// they do more than the core's own.
#include <iterator>

#include "exec/exec.h"
#include "expr/eval.h"
#include "expr/output.h"
#include "console/screen.h"
#include "events/events.h"
#include "files/ext_disk.h"
#include "files/printer.h"
#include "graphics/graphics.h"
#include "runtime/ext_parts.h"
#include "runtime/extension.h"
#include "sound/sound.h"

namespace basic {
namespace {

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
    {0x8E, stmt_return_events},  // RETURN
    {0x8D, stmt_gosub},      // GOSUB
    {0x95, stmt_on_events},  // ON
    {0xC6, stmt_pset_ext},   // PSET
    {0xC7, stmt_preset_ext}, // PRESET
    {0xC4, stmt_sound},      // SOUND
    {0xC5, stmt_beep},       // BEEP
    {0xB7, stmt_write_ext},  // WRITE
    {0xA0, stmt_width},      // WIDTH
    {0x85, stmt_input},      // INPUT
    {0xB0, stmt_line_ext},   // LINE, LINE INPUT
    {0xB8, stmt_option},     // OPTION
    {0xB9, stmt_randomize},  // RANDOMIZE
    {0xA9, stmt_delete},     // DELETE
    {0xBB, stmt_close_ext},  // CLOSE
    {0x9E, stmt_llist},      // LLIST
    {0xBA, stmt_open_ext},   // OPEN
    {0xBF, stmt_color_ega},  // COLOR
};
static_assert(std::size(statement_overrides) == 21);

constexpr FunctionOverride function_overrides[] = {
    {0xA3, fn_eof_ext},  // EOF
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
