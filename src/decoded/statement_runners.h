// The parts of the decoded statements' runners that the tables of runners made for each
// pair form share (assign_pairs.cpp, if_pairs.cpp, statement_forms.cpp).
#pragma once
#include "decoded/statement_forms.h"
#include "decoded/step_ops.h"

namespace basic::statement_runs {

// The statement read from the text: what a runner does when its form gives up.
TextPos from_text(Interp& in, StatementForm& d);
// An IF whose condition is `truth`, apart from the commonest outcomes: the statement after
// THEN, or the text read as IF reads it.
TextPos if_branch(Interp& in, StatementForm& d, bool truth);

// The end of an assignment whose value `w` of kind `from` the target takes in another kind.
TextPos assign_converted(Interp& in, StatementForm& d, NumKind from, Addr place, uint64_t w);

// IF's test of its condition: any number but zero (a float with exponent 0 is zero).
inline bool is_true(NumKind k, uint64_t w) {
    switch (k) {
    case NumKind::integer:
        return (w & 0xFFFF) != 0;
    case NumKind::single:
        return ((w >> 24) & 0xFF) != 0;
    case NumKind::double_:
        break;
    }
    return (w >> 56) != 0;
}

// An assignment whose value `Compute` gives (false: give up): the store and the accumulator
// as LET leaves them, or the statement read from the text.
// `from` is the kind of the value.
template <class Compute>
[[gnu::always_inline]] inline TextPos assign(Interp& in, StatementForm& d, NumKind from,
                                             Compute compute) {
    Addr place;
    uint64_t w;
    if (!form_may_run(in, d.stack_need) || !run_target(in, d.target, place) || !compute(w))
        return from_text(in, d);
    // The commonest case apart, so that a runner whose value's kind is fixed has the store
    // of that kind inline.
    if (d.target.kind != from) [[unlikely]]
        return assign_converted(in, d, from, place, w);
    store_word(in, place, from, w);
    in.acc = value_of(from, w);
    in.num.overflow_mode = 0;
    return d.after;
}

// An IF whose condition has been computed into `w`, of kind `k`.
[[gnu::always_inline]] inline TextPos if_taken(Interp& in, StatementForm& d, NumKind k,
                                               uint64_t w) {
    in.acc = value_of(k, w);
    in.num.overflow_mode = 0;
    bool truth = is_true(k, w);
    if (truth) {
        if (d.jump) return d.jump;
    } else if (d.otherwise) {
        return d.otherwise;
    }
    return if_branch(in, d, truth);
}

// A value that is an operand (from `F`) and operation `O` with its right operand (a constant
// or a variable), computed in place.
template <Op O, steps::First F, steps::First R>
TextPos run_assign_pair(Interp& in, StatementForm& d) {
    return assign(in, d, steps::result_kind<O>(),
                  [&](uint64_t& w) { return steps::pair_value<O, F, R>(in, d.expr, w); });
}

template <Op O, steps::First F, steps::First R> TextPos run_if_pair(Interp& in, StatementForm& d) {
    uint64_t w;
    if (!form_may_run(in, d.stack_need) || !steps::pair_value<O, F, R>(in, d.expr, w))
        return from_text(in, d);
    return if_taken(in, d, steps::result_kind<O>(), w);
}

// By hot operation (steps::hot_ops), the source of the left operand, that of the right one.
using PairTable = StatementRun[3][3];
extern const PairTable assign_pairs[std::size(steps::hot_ops)];
extern const PairTable if_pairs[std::size(steps::hot_ops)];

}  // namespace basic::statement_runs
