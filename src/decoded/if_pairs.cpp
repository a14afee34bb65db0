// The table of the runners made for each pair form of an IF: one for each operation and source of
// each operand.
#include <iterator>

#include "decoded/statement_runners.h"

namespace basic::statement_runs {

#define BASIC_PAIR(op, first, right) run_if_pair<Op::op, steps::First::first, steps::First::right>,
#define BASIC_FIRST(op, first) {BASIC_PAIR_RIGHTS(BASIC_PAIR, op, first)},
#define BASIC_PAIRS(op) {BASIC_PAIR_SHAPES(BASIC_FIRST, op)},
const StatementRun if_pair_runners[22][3][3] = {BASIC_BINARY_OPS(BASIC_PAIRS)};
#undef BASIC_PAIRS
#undef BASIC_FIRST
#undef BASIC_PAIR
static_assert(std::size(if_pair_runners) == static_cast<unsigned>(Op::rel_double) -
                                                 static_cast<unsigned>(Op::add_int) + 1);

} // namespace basic::statement_runs
