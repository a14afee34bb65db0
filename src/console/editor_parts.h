// The editing actions of the line editor, one per key, shared by editor.cpp (the key loop)
// and editor_actions.cpp (what each key does to the screen).
#pragma once
#include <cstdint>

#include "console/screen_parts.h"

namespace basic {

// How a key leaves the line input: go on editing, the line is entered, or it is abandoned.
enum class EditOutcome : uint8_t { go_on, entered, abandoned };

using EditFn = EditOutcome (*)(Interp& in, uint8_t code);

EditOutcome edit_tab(Interp& in, uint8_t code);
EditOutcome edit_line_feed(Interp& in, uint8_t code);
EditOutcome edit_backspace(Interp& in, uint8_t code);
EditOutcome edit_delete(Interp& in, uint8_t code);
EditOutcome edit_toggle_insert(Interp& in, uint8_t code);
EditOutcome edit_previous_word(Interp& in, uint8_t code);
EditOutcome edit_next_word(Interp& in, uint8_t code);
EditOutcome edit_erase_to_end(Interp& in, uint8_t code);
EditOutcome edit_to_end(Interp& in, uint8_t code);
EditOutcome edit_erase_line(Interp& in, uint8_t code);
EditOutcome edit_abandon(Interp& in, uint8_t code);
EditOutcome edit_enter(Interp& in, uint8_t code);
EditOutcome edit_pass_to_screen(Interp& in, uint8_t code);
EditOutcome edit_ignore(Interp& in, uint8_t code);
// Printable characters and the remaining control codes: inserted or overtyped.
EditOutcome edit_type(Interp& in, uint8_t code);

// The cell after the last non-blank character of the logical line at the cursor (column 1
// of its last row when that row is empty).
void cursor_to_line_end(Interp& in);

} // namespace basic
