// One routine per core statement token, indexed by token - 0x81.
#include "exec/statement_table.h"

#include <iterator>

#include "console/screen.h"
#include "exec/exec.h"
#include "expr/eval.h"
#include "expr/output.h"
#include "files/cassette.h"
#include "files/files.h"

namespace basic {
namespace {

// Token values without a keyword.
TextPos stmt_no_keyword(Interp& in, TextPos) { raise_error(in, err::syntax); }

// Statements of devices and features this build does not have yet.
TextPos stmt_unavailable(Interp& in, TextPos) { raise_error(in, err::advanced_feature); }

} // namespace

const StatementFn core_statements[] = {
    /* 0x81 END     */ stmt_end,
    /* 0x82 FOR     */ stmt_for,
    /* 0x83 NEXT    */ stmt_next,
    /* 0x84 DATA    */ stmt_data,
    /* 0x85 INPUT   */ stmt_input,
    /* 0x86 DIM     */ stmt_dim,
    /* 0x87 READ    */ stmt_read,
    /* 0x88 LET     */ stmt_let,
    /* 0x89 GOTO    */ stmt_goto,
    /* 0x8A RUN     */ stmt_run,
    /* 0x8B IF      */ stmt_if,
    /* 0x8C RESTORE */ stmt_restore,
    /* 0x8D GOSUB   */ stmt_gosub,
    /* 0x8E RETURN  */ stmt_return,
    /* 0x8F REM     */ stmt_rem,
    /* 0x90 STOP    */ stmt_stop,
    /* 0x91 PRINT   */ stmt_print,
    /* 0x92 CLEAR   */ stmt_clear,
    /* 0x93 LIST    */ stmt_list,
    /* 0x94 NEW     */ stmt_new,
    /* 0x95 ON      */ stmt_on,
    /* 0x96 WAIT    */ stmt_wait,
    /* 0x97 DEF     */ stmt_def,
    /* 0x98 POKE    */ stmt_poke,
    /* 0x99 CONT    */ stmt_cont,
    /* 0x9A         */ stmt_no_keyword,
    /* 0x9B         */ stmt_no_keyword,
    /* 0x9C OUT     */ stmt_out,
    /* 0x9D LPRINT  */ stmt_lprint,
    /* 0x9E LLIST   */ stmt_llist,
    /* 0x9F         */ stmt_no_keyword,
    /* 0xA0 WIDTH   */ stmt_width,
    /* 0xA1 ELSE    */ stmt_else,
    /* 0xA2 TRON    */ stmt_tron,
    /* 0xA3 TROFF   */ stmt_troff,
    /* 0xA4 SWAP    */ stmt_swap,
    /* 0xA5 ERASE   */ stmt_erase,
    /* 0xA6 EDIT    */ stmt_edit,
    /* 0xA7 ERROR   */ stmt_error,
    /* 0xA8 RESUME  */ stmt_resume,
    /* 0xA9 DELETE  */ stmt_delete,
    /* 0xAA AUTO    */ stmt_auto,
    /* 0xAB RENUM   */ stmt_renum,
    /* 0xAC DEFSTR  */ stmt_defstr,
    /* 0xAD DEFINT  */ stmt_defint,
    /* 0xAE DEFSNG  */ stmt_defsng,
    /* 0xAF DEFDBL  */ stmt_defdbl,
    /* 0xB0 LINE    */ stmt_line,
    /* 0xB1 WHILE   */ stmt_while,
    /* 0xB2 WEND    */ stmt_wend,
    /* 0xB3 CALL    */ stmt_call,
    /* 0xB4         */ stmt_no_keyword,
    /* 0xB5         */ stmt_no_keyword,
    /* 0xB6         */ stmt_no_keyword,
    /* 0xB7 WRITE   */ stmt_write,
    /* 0xB8 OPTION  */ stmt_option,
    /* 0xB9 RANDOMIZE */ stmt_randomize,
    /* 0xBA OPEN    */ stmt_open,
    /* 0xBB CLOSE   */ stmt_close,
    /* 0xBC LOAD    */ stmt_load,
    /* 0xBD MERGE   */ stmt_merge,
    /* 0xBE SAVE    */ stmt_save,
    /* 0xBF COLOR   */ stmt_color,
    /* 0xC0 CLS     */ stmt_cls,
    /* 0xC1 MOTOR   */ stmt_motor,
    /* 0xC2 BSAVE   */ stmt_bsave,
    /* 0xC3 BLOAD   */ stmt_bload,
    /* 0xC4 SOUND   */ stmt_unavailable,
    /* 0xC5 BEEP    */ stmt_unavailable,
    /* 0xC6 PSET    */ stmt_unavailable,
    /* 0xC7 PRESET  */ stmt_unavailable,
    /* 0xC8 SCREEN  */ stmt_screen,
    /* 0xC9 KEY     */ stmt_key,
    /* 0xCA LOCATE  */ stmt_locate,
};
static_assert(std::size(core_statements) == last_statement_token - first_statement_token + 1);

} // namespace basic
