// The word form of decoded expressions: built from the decoded steps when every operand is an
// integer or a single, run before them.  Nothing here writes to the interpreter state, so
// giving up part way leaves the steps to start from the beginning.
#include "expr/word_steps.h"

#include "expr/variables.h"
#include "numbers/float_words.h"

namespace basic {

namespace {

using fp::single_sign;

// Only these two types have a word form. Every operand type passes through type_of, so a double or
// a string ends the build there.
enum class WordType : uint8_t { integer, single };

// ---- The builder ------------------------------------------------------------------------------

struct Refused {};

// The gate for operand types: any other type throws Refused, which build_words and
// build_index_words catch.
WordType type_of(ValType t) {
    if (t == ValType::Integer) return WordType::integer;
    if (t == ValType::Single) return WordType::single;
    throw Refused{};
}

// An integer is sign-extended to the full 32 bits, so -1 is held as FFFFFFFF hex. Code that
// converts such a word to a single casts it back to 16 bits first.
uint32_t constant_word(const Value& v, WordType t) {
    if (t == WordType::integer) return static_cast<uint32_t>(int32_t{v.int_value()});
    return fp::word_of_single(v);
}

// The array record `record` as entry `used` of the table of `out`: one dimension only.
uint8_t add_array(const Interp& in, WordCode& out, uint8_t& used, Addr record) {
    // `body` is the length word, so the dimension count is at body + 2 and the single size at body
    // + 3. With one dimension the elements start at body + 5.
    Addr body = record_value(in, record);
    if (in.mem[static_cast<Addr>(body + 2)] != 1) throw Refused{};
    // An array named twice takes two entries, so this limit counts uses of arrays rather than
    // distinct arrays.
    if (used == max_word_arrays) throw Refused{};
    WordArray& a = out.arrays[used];
    // Address, size and option base are copied out of the interpreter here, so the built code
    // holds good only while the record stays in place and the base is unchanged.
    a.elements = array_elements(in, record);
    a.size = in.mem.word(static_cast<Addr>(body + 3));
    a.base = in.expr.option_base;
    return used++;
}

// The operation of binary operator `token` (a relation when `relation`) on operands of types
// `l` and `r`, and whether it works in single precision.
WordOp operation_of(uint8_t token, bool relation, WordType l, WordType r, bool& single) {
    // Division and power work in single precision even on two integers, so 5 / 2 keeps its
    // fraction. For a relation `token` is a relation set, not an operator, and so must not be
    // compared with operator tokens.
    single = l == WordType::single || r == WordType::single ||
             (!relation && (token == op::divide || token == op::power));
    if (relation) return single ? WordOp::rel_s : WordOp::rel_i;
    // Power returns before the test below, so integer operands are not demanded of it.
    if (token == op::power) return WordOp::pow_s;
    // This test relies on the numbering of the operators: those that take integers only have
    // tokens above op::divide.
    if (token > op::divide && (l != WordType::integer || r != WordType::integer))
        throw Refused{};  // AND OR XOR MOD \ of integers only
    switch (token) {
    case op::plus: return single ? WordOp::add_s : WordOp::add_i;
    case op::minus: return single ? WordOp::sub_s : WordOp::sub_i;
    case op::times: return single ? WordOp::mul_s : WordOp::mul_i;
    case op::divide: return WordOp::div_s;
    case op::and_: return WordOp::and_i;
    case op::or_: return WordOp::or_i;
    case op::xor_: return WordOp::xor_i;
    case op::mod: return WordOp::mod_i;
    case op::int_divide: return WordOp::idiv_i;
    default: throw Refused{};
    }
}

// A subscript operand (a constant or a variable) of the chain's element leaves and of the
// target index form.
void set_subscript(WordLeaf& l, bool constant, const Value& v, Addr place) {
    // A constant subscript becomes an integer now, so running the code needs no conversion. A
    // single that whole_of_single turns down refuses the form.
    if (constant) {
        int32_t sub;
        if (v.type == ValType::Integer) sub = v.int_value();
        else if (v.type != ValType::Single || !words::whole_of_single(fp::word_of_single(v), sub))
            throw Refused{};
        l.subscript = WordSource::constant;
        l.word = static_cast<uint32_t>(sub);
        return;
    }
    // The source records whether the variable is an integer or a single, since a single must still
    // be made whole when the code runs.
    l.subscript = type_of(v.type) == WordType::integer ? WordSource::int_var : WordSource::single_var;
    l.place = place;
}

// The chain form: an operand, then operators each with its own operand.
class ChainBuilder {
public:
    ChainBuilder(const Interp& in, WordCode& out) : in_(in), out_(out) {}

    // Walks the steps from left to right, with `t` as the type of the value so far. A%+B%*3 gives
    // A% as the first leaf and one link: right leaf B%, inner operator * with 3, operator add_i.
    // Whatever does not fit throws, and since the shape is set only at the end, the shape set by
    // build_words stays in force.
    void build(const ExprCode& code) {
        out_.count = 0;
        out_.messages = false;
        unsigned i = 0;
        // The prepare step of a power makes no link of its own, so the conversion is remembered
        // here and handed to the next link. For I%^2 `t` is already single when the link is made,
        // and without this flag the link would not know that the stored value is an integer.
        bool widen_next = false;  // the value so far is an integer the power takes as a single
        WordType t = leaf(code, i, out_.first);
        while (i < code.count) {
            const Step& s = code.steps[i];
            if (s.kind == StepKind::prepare) {
                if (s.arg == op::power) {  // the left operand as a single
                    if (t == WordType::integer) widen_next = true;
                    t = WordType::single;
                } else if (t != WordType::integer) {  // AND OR XOR MOD \ take it as it is
                    throw Refused{};
                }
                ++i;
                continue;
            }
            // A full link table refuses the chain before anything is written past its end.
            if (out_.count == max_word_links) throw Refused{};
            WordLink& k = out_.links[out_.count++];
            k = WordLink{};
            WordType r;
            const Step* o = &s;
            // A step of these kinds carries its own right operand. Otherwise the right operand is
            // a leaf of its own, perhaps with one inner operator, and the operator step comes
            // after it.
            if (s.kind == StepKind::binary_with || s.kind == StepKind::relation_with) {
                r = step_operand(s, k.right);
                ++i;
            } else {
                r = leaf(code, i, k.right);
                // With a single operand, or before a power, the prepare step is left in hand. It
                // is then no operator step, so the chain is refused below: A+B^2 goes to the stack
                // form.
                if (i < code.count && code.steps[i].kind == StepKind::prepare &&
                    code.steps[i].arg != op::power && r == WordType::integer)
                    ++i;  // AND OR XOR MOD \ of the inner operator take the integer as it is
                // An inner operator needs a further step after it, the outer operator that joins
                // its result to the value so far; hence the test of i + 1.
                if (i + 1 < code.count && (code.steps[i].kind == StepKind::binary_with ||
                                           code.steps[i].kind == StepKind::relation_with))
                    r = inner(code.steps[i++], r, k.inner);
                if (i >= code.count) throw Refused{};
                o = &code.steps[i++];
                if (o->kind != StepKind::binary && o->kind != StepKind::relation) throw Refused{};
            }
            bool relation = o->kind == StepKind::relation || o->kind == StepKind::relation_with;
            bool single;
            k.op = operation_of(o->arg, relation, t, r, single);
            k.set = relation ? o->arg : 0;
            if (single) {
                // The value so far needs widening if it is an integer now, or if a power's prepare
                // step has already relabelled it as single.
                k.widen = widen_next || t == WordType::integer;
                if (r == WordType::integer) {
                    // A unary or inner operation must work on the integer first, so its result is
                    // widened afterwards. A bare leaf is changed to read as a single at once.
                    if (k.inner.op != WordOp::push || k.right.unary != WordOp::push)
                        k.widen_right = true;
                    else
                        widen(k.right);
                }
            }
            widen_next = false;
            // One operation of this kind anywhere in the chain is enough for build_words to pick
            // the run_chain variant with messages.
            if (words::single_arithmetic(k.op)) out_.messages = true;
            // A relation yields an integer even when it compares singles.
            t = relation || !single ? WordType::integer : WordType::single;
        }
        out_.single = t == WordType::single;
        out_.shape = WordShape::chain;
        // Rich means that some leaf has a unary operation or some link an inner operator;
        // build_words picks the plainer runner when there is none.
        out_.rich = out_.first.unary != WordOp::push;
        for (unsigned j = 0; j < out_.count; ++j) {
            const WordLink& k = out_.links[j];
            if (k.right.unary != WordOp::push || k.inner.op != WordOp::push) out_.rich = true;
        }
    }

private:
    // The operand at step `i` (a constant, a variable, an element with such a subscript), with
    // a unary operation that follows it.
    WordType leaf(const ExprCode& code, unsigned& i, WordLeaf& l) {
        // At most one unary step is folded into a leaf. A second one is left in hand and, being
        // neither an operand nor a binary operator, makes build refuse the chain.
        WordType t = plain_leaf(code, i, l);
        if (i >= code.count) return t;
        const Step& u = code.steps[i];
        bool integer = t == WordType::integer;
        // `o` left at push with `taken` set means that the step is consumed but has nothing to do,
        // as for INT of an integer.
        WordOp o = WordOp::push;
        bool taken = true;
        if (u.kind == StepKind::negate) {
            o = integer ? WordOp::neg_i : WordOp::neg_s;
        } else if (u.kind == StepKind::not_ && integer) {
            o = WordOp::not_i;
        } else if (u.kind == StepKind::function) {
            switch (u.arg) {
            case 0x06: o = integer ? WordOp::abs_i : WordOp::abs_s; break;
            case 0x04: o = integer ? WordOp::sgn_i : WordOp::sgn_s; t = WordType::integer; break;
            case 0x05: if (!integer) o = WordOp::int_s; break;    // INT
            case 0x1F: taken = integer; break;                    // FIX of an integer
            case 0x1C: taken = integer; break;                    // CINT of an integer
            case 0x1D: if (integer) o = WordOp::csng_i; t = WordType::single; break;  // CSNG
            case 0x07: case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x0E:
                // SQR..ATN of a single operand
                taken = !integer;
                // These fields are set even when the operand is an integer and the step is not
                // taken. That does no harm, because the untaken step refuses the chain and
                // WordBuilder clears `messages` again.
                o = WordOp::function_s;
                l.function = u.arg;
                out_.messages = true;
                break;
            default: taken = false;
            }
        } else {
            taken = false;
        }
        if (taken) {
            l.unary = o;
            ++i;
        }
        return t;
    }

    // The right operand's own operator `s` (binary_with or relation_with) on the leaf of type
    // `r` in `in`: the type of its result.
    WordType inner(const Step& s, WordType r, WordInner& in) {
        // The operand held in the step is a bare constant or variable, so it can be widened in
        // place. The left leaf may have a unary operation, so its widening is a flag on the inner
        // operator instead.
        WordType r2 = step_operand(s, in.right);
        bool relation = s.kind == StepKind::relation_with;
        bool single;
        in.op = operation_of(s.arg, relation, r, r2, single);
        in.set = relation ? s.arg : 0;
        if (single) {
            in.widen = r == WordType::integer;
            if (r2 == WordType::integer) widen(in.right);
        }
        if (words::single_arithmetic(in.op)) out_.messages = true;
        return relation || !single ? WordType::integer : WordType::single;
    }

    // The operand a binary_with or relation_with step holds (a constant or a variable).
    static WordType step_operand(const Step& s, WordLeaf& l) {
        // For a variable, the value in the step serves only for its type; the contents are read
        // from `place` when the code runs.
        WordType t = type_of(s.value.type);
        if (s.constant_operand) {
            l.kind = LeafKind::constant;
            l.word = constant_word(s.value, t);
        } else {
            l.kind = t == WordType::integer ? LeafKind::int_var : LeafKind::single_var;
            l.place = s.place;
        }
        return t;
    }

    // Takes exactly one step and clears the leaf first, so nothing of an earlier use remains.
    // Separate subscript and element steps are refused here and left to the stack form.
    WordType plain_leaf(const ExprCode& code, unsigned& i, WordLeaf& l) {
        if (i >= code.count) throw Refused{};
        const Step& s = code.steps[i++];
        l = WordLeaf{};
        switch (s.kind) {
        case StepKind::constant: {
            WordType t = type_of(s.value.type);
            l.kind = LeafKind::constant;
            l.word = constant_word(s.value, t);
            return t;
        }
        case StepKind::variable: {
            WordType t = type_of(s.value.type);
            l.kind = t == WordType::integer ? LeafKind::int_var : LeafKind::single_var;
            l.place = s.place;
            return t;
        }
        case StepKind::element_with: {
            // In this step `arg` is the type of the element, while `value` and `place` describe
            // its subscript.
            WordType t = type_of(static_cast<ValType>(s.arg));
            l.kind = LeafKind::element;
            l.element = t == WordType::integer ? ElementRead::integer : ElementRead::single;
            set_subscript(l, s.constant_operand, s.value, s.place);
            l.array = add_array(in_, out_, arrays_, s.record);
            return t;
        }
        default:
            throw Refused{};
        }
    }

    // An integer operand read as a single.
    static void widen(WordLeaf& l) {
        // A constant is converted once, now: the integer 3 becomes the word of 3.0. For a variable
        // or an element only the way of reading changes, and the conversion happens on each run.
        switch (l.kind) {
        case LeafKind::constant:
            l.word = fp::single_word_of_int(static_cast<int16_t>(l.word));
            return;
        case LeafKind::int_var: l.kind = LeafKind::int_var_as_single; return;
        case LeafKind::element: l.element = ElementRead::integer_as_single; return;
        default: throw Refused{};
        }
    }

    const Interp& in_;
    WordCode& out_;
    // Entries of the array table in use, shared by all leaves of the chain.
    uint8_t arrays_ = 0;
};

// The stack form, for what the chain cannot hold. Each decoded step is turned into word steps
// while `types_` follows the types that the running stack will have, so that operations and
// conversions are chosen here and the runner tests no types.
class WordBuilder {
public:
    WordBuilder(const Interp& in, WordCode& out) : in_(in), out_(out) {
        // A refused chain may have left links counted and messages set, so both start afresh.
        out_.count = 0;
        out_.messages = false;
    }

    void step(const Step& s) {
        switch (s.kind) {
        case StepKind::constant: {
            WordStep& w = emit(WordOp::push);
            w.src = WordSource::constant;
            w.word = constant_word(s.value, type_of(s.value.type));
            push(type_of(s.value.type));
            return;
        }
        case StepKind::variable: {
            WordStep& w = emit(WordOp::push);
            WordType t = type_of(s.value.type);
            w.src = t == WordType::integer ? WordSource::int_var : WordSource::single_var;
            w.place = s.place;
            push(t);
            return;
        }
        case StepKind::subscript:
            // Nothing is emitted yet, since the index step needs the array record and that comes
            // with the element step or, for a target, with index_for.
            pending_index_ = true;  // the element step that follows names the array
            return;
        case StepKind::element: {
            // `arg` is the number of subscripts; an array element with two or more has no word
            // form.
            if (s.arg != 1 || !pending_index_) throw Refused{};
            pending_index_ = false;
            element(s.place, type_of(s.value.type));
            return;
        }
        case StepKind::element_with: {
            // the subscript operand first, then the element
            Step operand;
            // The fused step is split again: A(I%) becomes push I%, index, element, the same as if
            // its parts had been decoded separately.
            operand.kind = s.constant_operand ? StepKind::constant : StepKind::variable;
            operand.place = s.place;
            operand.value = s.value;
            step(operand);
            element(s.record, type_of(static_cast<ValType>(s.arg)));
            return;
        }
        case StepKind::negate:
            emit(top() == WordType::integer ? WordOp::neg_i : WordOp::neg_s);
            return;
        case StepKind::not_:
            if (top() != WordType::integer) throw Refused{};
            emit(WordOp::not_i);
            return;
        case StepKind::prepare:
            // The conversion must come now, while the left operand is on top and the right one is
            // not yet pushed. operation() then finds a single on the left and does not convert it
            // again.
            if (s.arg == op::power) {  // the left operand as a single
                if (top() == WordType::integer) emit(WordOp::to_single);
                top() = WordType::single;
            } else if (top() != WordType::integer) {  // AND, OR, XOR, MOD, \: integers only
                throw Refused{};
            }
            return;
        case StepKind::binary:
        case StepKind::relation: {
            // The right type is taken off first, because operation() expects the left operand on
            // top and leaves the result type in its place.
            WordType r = pop();
            operation(s, WordSource::stack, r, 0, 0);
            return;
        }
        case StepKind::binary_with:
        case StepKind::relation_with: {
            // The operand is read straight from the step when the operator runs, so it takes no
            // room on the stack.
            WordType r = type_of(s.value.type);
            WordSource src = s.constant_operand    ? WordSource::constant
                             : r == WordType::integer ? WordSource::int_var
                                                      : WordSource::single_var;
            uint32_t word = s.constant_operand ? constant_word(s.value, r) : 0;
            operation(s, src, r, s.place, word);
            return;
        }
        case StepKind::function:
            function(s.arg);
            return;
        }
        throw Refused{};
    }

    // A target's single subscript: its value as the index into the array `record`.
    void index_for(Addr record, ValType type) {
        if (!pending_index_ || depth_ != 1) throw Refused{};
        // Called only for its refusal of a target that is neither integer nor single.
        type_of(type);
        emit_index(record);
        out_.result_array = static_cast<uint8_t>(arrays_ - 1);
        pending_index_ = false;
    }

    void finish() {
        // Exactly one value must remain, as the runner returns the lowest stack entry. An
        // expression without steps is refused here too.
        if (depth_ != 1 || pending_index_) throw Refused{};
        out_.single = types_[0] == WordType::single;
    }

private:
    WordStep& emit(WordOp o) {
        // The step is cleared before use, so fields that a caller does not set have their
        // defaults.
        if (out_.count == max_word_steps) throw Refused{};
        WordStep& w = out_.steps[out_.count++];
        w = WordStep{};
        w.op = o;
        return w;
    }
    void push(WordType t) {
        // This is the only check of stack depth: run_word_stack has an array of the same size and
        // relies on it.
        if (depth_ == max_depth) throw Refused{};
        types_[depth_++] = t;
    }
    // pop and top expect at least one value on the stack.
    WordType pop() { return types_[--depth_]; }
    WordType& top() { return types_[depth_ - 1]; }

    uint8_t array_of(Addr record) { return add_array(in_, out_, arrays_, record); }

    void emit_index(Addr record) {
        uint8_t array = array_of(record);
        WordStep& w = emit(WordOp::index);
        // An `arg` of 1 tells the runner that the subscript is a single and must be made whole
        // first.
        w.arg = top() == WordType::single ? 1 : 0;
        w.array = array;
        top() = WordType::integer;
    }

    void element(Addr record, WordType t) {
        emit_index(record);
        WordStep& w = emit(WordOp::element);
        // emit_index has just added the array, so its entry is the last one.
        w.array = static_cast<uint8_t>(arrays_ - 1);
        w.arg = t == WordType::integer ? 0 : 1;
        top() = t;
    }

    // A binary operator or relation with its right operand of type `r` from `src`; the left
    // operand is on top.
    void operation(const Step& s, WordSource src, WordType r, Addr place, uint32_t word) {
        WordType l = top();
        bool relation = s.kind == StepKind::relation || s.kind == StepKind::relation_with;
        bool single;
        WordOp o = operation_of(s.arg, relation, l, r, single);
        if (single) {  // the integer side widened, exactly
            // With the right operand on the running stack, the left one lies second from the top,
            // although its type is already on top here. I%/J% with both stacked gives to_single_2,
            // to_single, div_s; I%/2 gives to_single, then div_s with the constant 2.0.
            if (l == WordType::integer)
                emit(src == WordSource::stack ? WordOp::to_single_2 : WordOp::to_single);
            if (r == WordType::integer) {
                if (src == WordSource::stack) emit(WordOp::to_single);
                else if (src == WordSource::int_var) src = WordSource::int_var_as_single;
                else word = fp::single_word_of_int(static_cast<int16_t>(word));
            }
        }
        WordStep& w = emit(o);
        w.src = src;
        w.place = place;
        w.word = word;
        w.arg = relation ? s.arg : 0;
        if (words::single_arithmetic(o)) out_.messages = true;
        top() = relation || !single ? WordType::integer : WordType::single;
    }

    void function(uint8_t number) {
        bool integer = top() == WordType::integer;
        switch (number) {
        case 0x04: emit(integer ? WordOp::sgn_i : WordOp::sgn_s); top() = WordType::integer; return;
        case 0x05:  // INT
        case 0x1F:  // FIX: the same for integers; for singles only INT is held
            if (!integer) {
                if (number == 0x1F) throw Refused{};
                emit(WordOp::int_s);
            }
            return;
        case 0x06: emit(integer ? WordOp::abs_i : WordOp::abs_s); return;
        case 0x1C:  // CINT
            if (!integer) throw Refused{};
            return;
        case 0x1D:  // CSNG
            if (integer) emit(WordOp::csng_i);
            top() = WordType::single;
            return;
        case 0x07: case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x0E:
            // The chain refuses an integer operand for these functions; here it is converted
            // first, so SQR(I%) gets its word form in this shape.
            if (integer) emit(WordOp::csng_i);
            emit(WordOp::function_s).arg = number;
            out_.messages = true;
            top() = WordType::single;
            return;
        default: throw Refused{};
        }
    }

    const Interp& in_;
    WordCode& out_;
    // The type of each value on the running stack, lowest first.
    WordType types_[max_depth] = {};
    unsigned depth_ = 0;
    uint8_t arrays_ = 0;
    // Set between a subscript step and the step that names its array; finish refuses code that
    // leaves it set.
    bool pending_index_ = false;
};

// ---- The runner of the stack form --------------------------------------------------------------

[[gnu::always_inline]] inline uint32_t operand(const Interp& in, const WordStep& s,
                                               const uint32_t* st, unsigned& n) {
    using namespace words;
    // Only the stack source changes `n`; the others leave the stack as it is.
    switch (s.src) {
    case WordSource::stack: return st[--n];
    case WordSource::constant: return s.word;
    case WordSource::int_var: return static_cast<uint32_t>(load_int(in, s.place));
    case WordSource::single_var: return load_single(in, s.place);
    case WordSource::int_var_as_single:
        return fp::single_word_of_int(static_cast<int16_t>(load_int(in, s.place)));
    }
    return 0;
}

} // namespace

// False means that the caller must use the decoded steps instead. `out` may have been written even
// then, so it counts only when the result is true.
bool run_word_stack(Interp& in, const WordCode& code, uint32_t& out) {
    using namespace words;
    if (code.shape != WordShape::stack) return false;
    uint32_t st[max_depth];
    unsigned n = 0;
    NumEnv& env = in.expr.quiet;
    // Set before the run and tested at the end: an operation that changes it makes the whole run
    // fail, even though the steps went on to the last.
    env.overflow_mode = 1;
    for (unsigned i = 0; i < code.count; ++i) {
        const WordStep& s = code.steps[i];
        switch (s.op) {
        case WordOp::push:
            // The builder gives each push a constant or a variable as its source, so `n` does not
            // move while the operand is read.
            st[n] = operand(in, s, st, n);
            ++n;
            break;
        case WordOp::to_single:
            // The cast takes the low 16 bits with their sign, so a negative integer is widened
            // correctly.
            st[n - 1] = fp::single_word_of_int(static_cast<int16_t>(st[n - 1]));
            break;
        case WordOp::to_single_2:
            st[n - 2] = fp::single_word_of_int(static_cast<int16_t>(st[n - 2]));
            break;
        case WordOp::index: {
            auto sub = static_cast<int32_t>(st[n - 1]);
            // For an integer subscript `sub` is already right; for a single whole_of_single
            // replaces it, or ends the run.
            if (s.arg && !whole_of_single(st[n - 1], sub)) return false;
            if (!index_into(code.arrays[s.array], sub, st[n - 1])) return false;
            break;
        }
        case WordOp::element: {
            // The index is scaled by the element size: index 3 lies 12 bytes past the first
            // element for singles and 6 bytes for integers.
            Addr at = static_cast<Addr>(code.arrays[s.array].elements + st[n - 1] * (s.arg ? 4u : 2u));
            st[n - 1] = s.arg ? load_single(in, at) : static_cast<uint32_t>(load_int(in, at));
            break;
        }
        case WordOp::neg_i: case WordOp::abs_i: case WordOp::neg_s: case WordOp::not_i:
        case WordOp::abs_s: case WordOp::sgn_i: case WordOp::sgn_s: case WordOp::int_s:
        case WordOp::csng_i:
            if (!apply_unary(s.op, st[n - 1])) return false;
            break;
        case WordOp::function_s:
            if (!single_function_word(env, s.arg, st[n - 1], st[n - 1])) return false;
            break;
        default: {  // the binary operations
            // The right operand must be fetched first, because taking it from the stack lowers
            // `n`, and only then is st[n - 1] the left operand, which the result replaces.
            uint32_t r = operand(in, s, st, n);
            if (!apply(env, s.op, s.arg, st[n - 1], r)) return false;
            break;
        }
        }
    }
    out = st[0];
    return env.overflow_mode == 1;
}

namespace {

// A plain function for each combination of leaf classes and operator, so that its address can be
// stored as a WordFn.
template <words::LeafClass A, WordOp O, words::LeafClass B>
bool compiled_chain(Interp& in, const WordCode& c, uint32_t& out) {
    return words::compiled_value<A, O, B>(in, c, out);
}

template <words::LeafClass A, WordOp O, words::LeafClass B>
struct ChainUse {
    static constexpr WordFn fn = compiled_chain<A, O, B>;
};

} // namespace

// Tries the chain, then the stack form. If both refuse, the shape stays none and the expression
// has no word form.
void build_words(const Interp& in, ExprCode& code) {
    WordCode& w = code.words;
    w.shape = WordShape::none;
    w.fn = nullptr;
    try {
        ChainBuilder(in, w).build(code);
        // A function compiled for just this pair of leaves and operator is preferred. Otherwise
        // the general runner is chosen by whether messages can arise and whether the chain is
        // rich.
        w.fn = words::pick_compiled<ChainUse>(w);
        if (!w.fn) {
            if (w.rich) w.fn = w.messages ? run_chain<true, true> : run_chain<false, true>;
            else w.fn = w.messages ? run_chain<true, false> : run_chain<false, false>;
        }
        return;
    } catch (const Refused&) {
    }
    try {
        WordBuilder b(in, w);
        // The stack form leaves `fn` null, since the chain is refused before `fn` is set;
        // run_word_stack is its runner.
        for (unsigned i = 0; i < code.count; ++i) b.step(code.steps[i]);
        b.finish();
        w.shape = WordShape::stack;
    } catch (const Refused&) {
        w.shape = WordShape::none;
    }
}

// Builds the code for the index of an assignment target such as A%(I%+1): push I%, add_i with 1,
// index. More than one subscript, or a target of another type, gets no word form.
void build_index_words(const Interp& in, TargetCode& target) {
    WordCode& w = target.code.words;
    w.shape = WordShape::none;
    w.fn = nullptr;
    if (target.subscripts != 1 ||
        (target.type != ValType::Integer && target.type != ValType::Single))
        return;
    const ExprCode& c = target.code;
    try {
        const Step& s = c.steps[0];
        // Two steps are an operand and its subscript step. The operand then goes into the
        // subscript fields of `first` and there are no links, so no stack is needed.
        if (c.count == 2 && (s.kind == StepKind::constant || s.kind == StepKind::variable)) {
            w.first = WordLeaf{};
            set_subscript(w.first, s.kind == StepKind::constant, s.value, s.place);
            uint8_t used = 0;
            // The table starts empty, so the target's array is entry 0.
            w.result_array = add_array(in, w, used, target.place);
            w.count = 0;
            w.shape = WordShape::chain;
            return;
        }
        WordBuilder b(in, w);
        // The last decoded step is the subscript, which leaves the index pending for index_for to
        // complete with the target's record.
        for (unsigned i = 0; i < c.count; ++i) b.step(c.steps[i]);
        b.index_for(target.place, target.type);
        b.finish();
        w.shape = WordShape::stack;
    } catch (const Refused&) {
        w.shape = WordShape::none;
    }
}

} // namespace basic
