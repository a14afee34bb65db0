// The runners made for each pair form of an IF whose operation is a hot one.
#include <iterator>

#include "decoded/statement_runners.h"

namespace basic::statement_runs {

#define BASIC_PAIR(op, first, right) run_if_pair<Op::op, steps::First::first, steps::First::right>,
#define BASIC_FIRST(op, first) {BASIC_PAIR_RIGHTS(BASIC_PAIR, op, first)},
#define BASIC_PAIRS(op)                                                                            \
    {{BASIC_PAIR_CONSTANT_RIGHTS(BASIC_PAIR, op, constant)},                                       \
     BASIC_FIRST(op, variable) BASIC_FIRST(op, element)},
const PairTable if_pairs[] = {BASIC_HOT_OPS(BASIC_PAIRS)};
#undef BASIC_PAIRS
#undef BASIC_FIRST
#undef BASIC_PAIR
static_assert(std::size(if_pairs) == std::size(steps::hot_ops));

}  // namespace basic::statement_runs
