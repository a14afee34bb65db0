// The extension's keywords: its statements and keywords (0xFE xx) and functions (0xFD xx),
// found by the tokenizer through hook point 0x93 and spelled by the lister through 0xA3.
#pragma once
#include "runtime/interp.h"
#include "text/tokens.h"

namespace basic {

// The extension's keyword lists, in the tokenizer's search order.
const LetterLists& extension_keywords();

// Attaches the keyword search (hook point 0x93) and the keyword spelling (0xA3).  Part of
// the extension's start-up.
void install_keyword_hooks(Interp& in);

}  // namespace basic
