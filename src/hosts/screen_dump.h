// The shown text page as UTF-8 lines, for headless runs and tests.
#pragma once
#include <string>

#include "platform/snapshot.h"

namespace basic {

// Each row with its trailing blanks cut, trailing empty rows left out.  With attributes,
// each row is followed by a line of runs "AA*n" (attribute in hex, cell count).
// Graphics modes give a line naming the mode.
std::string dump_screen(const ScreenSnapshot& snapshot, bool attributes);

} // namespace basic
