// Tokenizer and lister variables kept in the interpreter state.
#pragma once
#include <cstdint>

namespace basic {

struct TextState {
    uint8_t data_mode = 0;         // tokenizer: inside DATA
    uint8_t line_number_mode = 0;  // tokenizer: numbers after this keyword are line references
    uint8_t list_spacing = 0;      // lister: spacing state
    uint8_t list_quote = 0;        // lister: inside a string, REM or DATA
};

} // namespace basic
