// Console state: cursor column and width of the console output, soft keys, editor.
#pragma once
#include <cstdint>

namespace basic {

struct ConsoleState {
    uint8_t column = 0;   // 0-based output column of the console
    uint8_t width = 80;   // console line width
};

} // namespace basic
