// The extension function table, 0xFD 0x81-0xFD 0x8B, run from hook point 0x9F.
#include <iterator>

#include "exec/text_reader.h"
#include "files/ext_disk.h"
#include "runtime/ext_parts.h"
#include "runtime/extension.h"

namespace basic {
namespace {

// Tokens reserved for devices this system does not have.
TextPos fn_reserved(Interp& in, TextPos) { raise_error(in, err::advanced_feature); }

constexpr FunctionFn ext_functions[] = {
    /* 0x81 CVI    */ fn_cvi,
    /* 0x82 CVS    */ fn_cvs,
    /* 0x83 CVD    */ fn_cvd,
    /* 0x84 MKI$   */ fn_mki,
    /* 0x85 MKS$   */ fn_mks,
    /* 0x86 MKD$   */ fn_mkd,
    /* 0x87        */ fn_reserved,
    /* 0x88        */ fn_reserved,
    /* 0x89        */ fn_reserved,
    /* 0x8A        */ fn_reserved,
    /* 0x8B EXTERR */ fn_exterr,
};
static_assert(std::size(ext_functions) == 0x8B - 0x81 + 1);

} // namespace

// `call.pos` is on the 0xFD prefix; the function's value is left in the accumulator and the
// position after its arguments returned in `call.pos`.
HookResult ext_function(Interp& in, HookCall& call) {
    uint8_t t = in.mem[static_cast<Addr>(call.pos + 1)];
    if (t < 0x81 || t > 0x8B) raise_error(in, err::syntax);
    TextPos pos = static_cast<TextPos>(call.pos + 1);
    next_char(in, pos);
    call.pos = ext_functions[t - 0x81](in, pos);
    return HookResult::Complete;
}

} // namespace basic
