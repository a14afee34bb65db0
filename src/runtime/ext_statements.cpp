// The extension statement table, 0xFE 0x81-0xFE 0xA8, and SYSTEM.
#include <iterator>

#include "console/console.h"
#include "console/screen.h"
#include "events/events.h"
#include "exec/exec.h"
#include "exec/text_reader.h"
#include "files/ext_disk.h"
#include "files/ext_os.h"
#include "graphics/graphics.h"
#include "runtime/ext_parts.h"
#include "runtime/extension.h"
#include "sound/sound.h"

namespace basic {
namespace {

// Tokens reserved for devices this system does not have.
TextPos stmt_reserved(Interp& in, TextPos) { raise_error(in, err::advanced_feature); }

// ERDEV only yields a value.
TextPos stmt_erdev(Interp& in, TextPos) { raise_error(in, err::syntax); }

// Statements of the extension not built yet (files, graphics, sound, events).
TextPos stmt_not_built(Interp& in, TextPos) { raise_error(in, err::advanced_feature); }

// GET and PUT: the graphics blocks, or records of a random file.
TextPos stmt_put_either(Interp& in, TextPos pos) {
    return graphics_block_form(in, pos) ? stmt_put_graphics(in, pos) : stmt_put(in, pos);
}
TextPos stmt_get_either(Interp& in, TextPos pos) {
    return graphics_block_form(in, pos) ? stmt_get_graphics(in, pos) : stmt_get(in, pos);
}

// SYSTEM: back to the operating system through the one exit path.
TextPos stmt_system(Interp& in, TextPos pos) {
    if (!is_statement_end(current_char(in, pos))) raise_error(in, err::syntax);
    throw ExitProcess{0};
}

constexpr StatementFn ext_statements[] = {
    /* 0x81 FILES   */ stmt_files,
    /* 0x82 FIELD   */ stmt_field,
    /* 0x83 SYSTEM  */ stmt_system,
    /* 0x84 NAME    */ stmt_name,
    /* 0x85 LSET    */ stmt_lset,
    /* 0x86 RSET    */ stmt_rset,
    /* 0x87 KILL    */ stmt_kill,
    /* 0x88 PUT     */ stmt_put_either,
    /* 0x89 GET     */ stmt_get_either,
    /* 0x8A RESET   */ stmt_reset,
    /* 0x8B COMMON  */ stmt_common,
    /* 0x8C CHAIN   */ stmt_chain,
    /* 0x8D DATE$   */ stmt_date,
    /* 0x8E TIME$   */ stmt_time,
    /* 0x8F PAINT   */ stmt_paint,
    /* 0x90 COM     */ stmt_com,
    /* 0x91 CIRCLE  */ stmt_circle,
    /* 0x92 DRAW    */ stmt_draw,
    /* 0x93 PLAY    */ stmt_play_music,
    /* 0x94 TIMER   */ stmt_timer,
    /* 0x95 ERDEV   */ stmt_erdev,
    /* 0x96 IOCTL   */ stmt_ioctl,
    /* 0x97 CHDIR   */ stmt_chdir,
    /* 0x98 MKDIR   */ stmt_mkdir,
    /* 0x99 RMDIR   */ stmt_rmdir,
    /* 0x9A SHELL   */ stmt_shell,
    /* 0x9B ENVIRON */ stmt_environ,
    /* 0x9C VIEW    */ stmt_view,
    /* 0x9D WINDOW  */ stmt_window,
    /* 0x9E PMAP    */ stmt_not_built,
    /* 0x9F PALETTE */ stmt_palette,
    /* 0xA0         */ stmt_reserved,
    /* 0xA1         */ stmt_reserved,
    /* 0xA2         */ stmt_reserved,
    /* 0xA3         */ stmt_reserved,
    /* 0xA4         */ stmt_reserved,
    /* 0xA5 PCOPY   */ stmt_pcopy,
    /* 0xA6         */ stmt_reserved,
    /* 0xA7 LOCK    */ stmt_lock,
    /* 0xA8 UNLOCK  */ stmt_unlock,
};
static_assert(std::size(ext_statements) == 0xA8 - 0x81 + 1);

} // namespace

// Runs the 0xFE-prefixed statement at `pos` (on the 0xFE byte).
TextPos ext_statement(Interp& in, TextPos pos) {
    uint8_t t = in.mem[static_cast<Addr>(pos + 1)];
    if (t < 0x81) raise_error(in, err::syntax);
    ++pos;
    if (t > 0xA8) raise_error(in, err::syntax);
    next_char(in, pos);
    return ext_statements[t - 0x81](in, pos);
}

} // namespace basic
