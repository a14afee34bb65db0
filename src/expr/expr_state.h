// Evaluator, variable and string state kept in the interpreter state.
#pragma once
#include <cstdint>

namespace basic {

struct ExprState {
    uint8_t default_type[26] = {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
                                4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4};
    uint8_t option_base = 0;
    uint8_t option_base_set = 0;
};

} // namespace basic
