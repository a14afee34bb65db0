// The runner of decoded expressions, and the table that keeps them by text position.
//
// The steps run on words in a numeric environment of their own whose message routine is
// never called: a message the operations would show moves its overflow-message mode from 1
// to 2, and the run gives up.  Every other case the evaluator would report (an error, an
// integer result that becomes a single) gives up where it is met.  Nothing the steps do
// before giving up can be seen: they only read.
#include "decoded/expr_form.h"

#include <iterator>

#include "decoded/step_ops.h"
#include "exec/text_reader.h"
#include "runtime/zeroed_table.h"

namespace basic {

constexpr unsigned expr_table_size = 1024;

enum class EntryState : uint8_t { seen, decoded, refused };

struct ExprEntry {
    // The places generation it was made in above bit 17, bit 16 for a start on the repeat
    // mark, the text position below: 0 is never one.
    uint64_t key = 0;
    EntryState state = EntryState::seen;
    ExprForm form;
};

struct ExprFormTable {
    ExprEntry entries[expr_table_size];
};

namespace {

using namespace steps;

// Runs the steps from the second on (the first has left `t`); false to give up.  `st[1..n)`
// are the values under the top.
[[gnu::always_inline]] inline bool run_steps(Interp& in, const ExprForm& f, uint64_t* st,
                                             unsigned& n, uint64_t& t) {
    NumEnv& env = in.expr.quiet;
    const Step* s = f.steps + 1;
    for (const Step* end = f.steps + f.count; s != end; ++s) {
        uint64_t r;
        switch (s->op) {
        case Op::const_int:
        case Op::const_single:
        case Op::const_double:
            st[n++] = t;
            t = s->word;
            break;
        case Op::var_int:
            st[n++] = t;
            t = load_int(in, s->place);
            break;
        case Op::var_single:
            st[n++] = t;
            t = load_single(in, s->place);
            break;
        case Op::var_double:
            st[n++] = t;
            t = load_double(in, s->place);
            break;
        case Op::elem_int:
            if (!push_element<NumKind::integer>(in, *s, st, n, t)) return false;
            break;
        case Op::elem_single:
            if (!push_element<NumKind::single>(in, *s, st, n, t)) return false;
            break;
        case Op::elem_double:
            if (!push_element<NumKind::double_>(in, *s, st, n, t)) return false;
            break;
            BASIC_BINARY_OPS(BASIC_BINARY_STEP_CASE)
            BASIC_UNARY_CASES(*s)
        case Op::count_:
            return false;
        }
    }
    return true;
}

// Any form.
bool run_general(Interp& in, const ExprForm& f, uint64_t* out) {
    uint64_t st[max_form_depth + 1];
    unsigned n = 0;
    uint64_t t;
    if (!first_value(in, f.steps[0], t)) return false;
    in.expr.quiet.overflow_mode = 1;
    if (!run_steps(in, f, st, n, t) || in.expr.quiet.overflow_mode != 1) return false;
    // st[0] holds the empty top of the start; the results are st[1..n) and the top.
    for (unsigned i = 0; i + 1 < f.results; ++i)
        out[i] = st[n - f.results + 1 + i];
    out[f.results - 1] = t;
    return true;
}

// A form of one constant or variable.
bool run_operand(Interp& in, const ExprForm& f, uint64_t* out) {
    return first_value(in, f.steps[0], *out);
}

// A form of an operand and a binary operation with its right operand in the step: the
// commonest expressions, run without the loop.
template <Op O> bool run_pair(Interp& in, const ExprForm& f, uint64_t* out) {
    return pair_value<O, First::any>(in, f, *out);
}

// By operation (from Op::add_int).
#define BASIC_PAIR_RUNNER(op) run_pair<Op::op>,
constexpr FormRun pair_runners[] = {BASIC_BINARY_OPS(BASIC_PAIR_RUNNER)};
#undef BASIC_PAIR_RUNNER
static_assert(std::size(pair_runners) ==
              static_cast<unsigned>(Op::rel_double) - static_cast<unsigned>(Op::add_int) + 1);

}  // namespace

// A form of an operand and one unary step.
bool run_unary(Interp& in, const ExprForm& f, uint64_t* out) {
    return unary_value(in, f, *out);
}

// A chain form.
bool run_chain(Interp& in, const ExprForm& f, uint64_t* out) {
    return chain_value(in, f, *out);
}

void choose_runner(ExprForm& f) {
    f.run = run_general;
    if (f.results == 1 && f.count == 1) f.run = run_operand;
    if (is_unary_pair(f)) f.run = run_unary;
    if (is_chain(f)) f.run = run_chain;
    if (int pair = pair_index(f); pair >= 0) f.run = pair_runners[pair];
}

WordResult single_subscript_value(const Interp& in, Addr sub) {
    uint32_t w = static_cast<uint32_t>(load_single(in, sub));
    int16_t n;
    if (!fp::whole_of_single_word(w, n) && !cint_in_range(fp::single_of_word(w), n))
        return {0, false};
    return {static_cast<uint16_t>(n), true};
}

WordResult run_element_target(Interp& in, const TargetForm& target) {
    if (Addr place = 0; target.sub_src != Src::stack) {
        bool ok = run_simple_element_target(in, target, place);
        return {place, ok};
    }
    unsigned size = bytes_of(target.kind);
    uint64_t subs[max_form_depth];
    if (!run_form(in, target.subs, subs)) return {0, false};
    uint32_t index;
    const unsigned count = target.subscripts;
    if (count == 1) {
        index = static_cast<uint16_t>(subs[0]);
        if (index >= in.mem.word(static_cast<Addr>(record_value(in, target.record) + 3)))
            return {0, false};
    } else if (!element_index(in, target.record, count, subs + count - 1, subs[count - 1], index)) {
        return {0, false};
    }
    return {static_cast<Addr>(target.place + index * size), true};
}

WordResult convert_kind(Interp& in, NumKind from, NumKind to, uint64_t w) {
    NumEnv& env = in.expr.quiet;
    env.overflow_mode = 1;
    Op o;
    switch (to) {
    case NumKind::integer:
        o = from == NumKind::single ? Op::single_to_int : Op::double_to_int;
        break;
    case NumKind::single:
        o = from == NumKind::integer ? Op::int_to_single : Op::double_to_single;
        break;
    default:
        o = from == NumKind::integer ? Op::int_to_double : Op::single_to_double;
        break;
    }
    WordResult r{0, false};
    r.ok = convert(env, o, w, r.word) && env.overflow_mode == 1;
    return r;
}

bool eval_decoded(Interp& in, TextPos& pos) {
    TextPos at = pos;
    uint64_t key = pos;
    if (pos == layout::repeat_mark) {  // the expression starts with the constant in hand
        at = static_cast<TextPos>(in.after_const - 1 - constant_length(in.const_marker));
        key = at | 0x10000u;
    }
    if (at < in.program_start || at >= in.variables_start || in.expr.fn_depth != 0 ||
        !in.expr.decoding)
        return false;
    if (!in.expr.forms) in.expr.forms = make_zeroed_table<ExprFormTable>();
    ExprEntry& e = in.expr.forms->entries[(at ^ (at >> 10)) % expr_table_size];
    key |= uint64_t{in.expr.places_generation} << 17;
    if (e.key != key) {  // first meeting in this generation: the text is read
        e.key = key;
        e.state = EntryState::seen;
        return false;
    }
    if (e.state == EntryState::seen)
        e.state = decode_expression(in, at, e.form) ? EntryState::decoded : EntryState::refused;
    uint64_t w;
    if (e.state != EntryState::decoded || !form_may_run(in, e.form.stack_need) ||
        !run_form(in, e.form, &w))
        return false;
    in.acc = value_of(e.form.result, w);
    in.num.overflow_mode = 0;
    pos = e.form.end;
    current_char(in, pos);
    return true;
}

}  // namespace basic
