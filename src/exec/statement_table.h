// The core statement dispatch table, one routine per token 0x81-0xCA.
#pragma once
#include "runtime/hooks.h"

namespace basic {

extern const StatementFn core_statements[last_statement_token - first_statement_token + 1];

} // namespace basic
