// The command string engine of the one-letter languages: PLAY's music commands, and DRAW's
// graphics commands when they come.  Each language gives a table of rows; the engine reads
// the string's letters (blanks skipped, a..z folded to upper case), reads numeric arguments
// (decimal digits, "=name;" or "=" and the VARPTR$ form) and runs X substrings held in
// string variables, keeping the suspended strings as frames on the run-time stack.
#pragma once
#include <cstdint>
#include <span>

#include "runtime/interp.h"

namespace basic {

// The string being read: where its next byte is and how many are left.
struct CommandReader {
    Addr text = 0;
    uint16_t left = 0;
};

// A numeric argument: 1 and not given when the string ends or a letter follows the command.
struct CommandArg {
    int16_t value = 1;
    bool given = false;
};

using CommandFn = void (*)(Interp&, CommandReader&, CommandArg);

struct CommandRow {
    uint8_t letter;
    bool takes_number;  // the engine reads the argument before the routine runs
    CommandFn fn;
};

// Evaluates the string expression at `pos` (error 13 for a number) and runs its commands
// with `table`.  A letter not in the table is error 5.  A Ctrl-Break that ended a wait inside
// a command ends the string.
void run_command_string(Interp& in, TextPos& pos, std::span<const CommandRow> table);

// For the commands' routines: the next character of the current string (blanks skipped, upper
// case), 0 at its end; `take_command_char` also reads past it.
uint8_t peek_command_char(Interp& in, CommandReader& r);
uint8_t take_command_char(Interp& in, CommandReader& r);
// A number: "+" skipped, "-" negating, "=" and a variable reference (its value by the CINT
// rule), or up to five digits in 16 bits (a ";" after them is read too, anything else left).
int16_t read_command_number(Interp& in, CommandReader& r);
// The X command: runs the string variable named next, then goes on after it.
void command_execute_substring(Interp& in, CommandReader& r, CommandArg);

} // namespace basic
