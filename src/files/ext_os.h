// The operating-system commands of the extension: the directory listing, deleting and
// renaming files, directories, running a command, the environment and device control strings.
#pragma once
#include "runtime/interp.h"

namespace basic {

// Statements (0xFE table).
TextPos stmt_files(Interp& in, TextPos pos);
TextPos stmt_kill(Interp& in, TextPos pos);
TextPos stmt_name(Interp& in, TextPos pos);
TextPos stmt_chdir(Interp& in, TextPos pos);
TextPos stmt_mkdir(Interp& in, TextPos pos);
TextPos stmt_rmdir(Interp& in, TextPos pos);
TextPos stmt_shell(Interp& in, TextPos pos);
TextPos stmt_environ(Interp& in, TextPos pos);
TextPos stmt_ioctl(Interp& in, TextPos pos);

// ENVIRON$ and IOCTL$ as operands: `pos` is after the keyword, on the "$".
TextPos fn_environ(Interp& in, TextPos pos);
TextPos fn_ioctl(Interp& in, TextPos pos);

} // namespace basic
