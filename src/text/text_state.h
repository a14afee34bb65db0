// Tokenizer and lister variables kept in the interpreter state.
#pragma once
#include <cstdint>

namespace basic {

struct TextState {
    uint8_t data_mode = 0;         // tokenizer: copying the rest of a DATA statement
    uint8_t line_number_mode = 0;  // tokenizer: 0 numbers are constants, 1 line references,
                                   // 0xFF just after a name (digits are characters)
    uint8_t list_spacing = 0;      // lister: 0 after punctuation, 1 after a word or constant,
                                   // 0xFF after a keyword
    uint8_t list_quote = 0;        // lister: text_flag bits, inside a string, DATA or REM
};

} // namespace basic
