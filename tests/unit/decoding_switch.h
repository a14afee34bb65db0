// Whether the interpreters of the tests keep decoded forms: BASIC_NO_DECODE set to anything but
// 0 runs every program on the text path, which is how ctest runs each program test both ways.
#pragma once
#include <cstdlib>
#include <string_view>

#include "runtime/interp.h"

namespace basic {

inline bool decoding_wanted() {
    const char* v = std::getenv("BASIC_NO_DECODE");
    return v == nullptr || std::string_view(v).empty() || std::string_view(v) == "0";
}

inline void follow_decoding_switch(Interp& in) { in.expr.decoding = decoding_wanted(); }

} // namespace basic
