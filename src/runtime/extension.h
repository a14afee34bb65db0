// The extension half's entry: its start-up installs the hook handlers and fills the override
// tables of the core.  A build of the core alone never calls it.
#pragma once
#include "runtime/interp.h"

namespace basic {

void install_extension(Interp& in);

} // namespace basic
