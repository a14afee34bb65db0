// Decoded numeric expressions: the decoder, which reads the text exactly as the evaluator's
// precedence loop and operand parser do but without touching the interpreter state, and the
// runner of the decoded steps.
#include "expr/compiled_expr.h"

#include <cstring>
#include <memory>

#include "exec/text_reader.h"
#include "expr/eval.h"
#include "expr/eval_parts.h"
#include "expr/variables.h"
#include "expr/word_steps.h"
#include "runtime/zeroed_table.h"

namespace basic {

// Runs numeric expressions and assignment targets from decoded steps instead of reading their text
// again at each execution. eval_compiled looks its text position up in a table of 1024 entries:
// the first meeting only records the key, the second decodes, and later ones reuse the steps.
// Decoder emits the steps in postfix order, throws Refused for whatever they cannot hold, and
// finally fuses operands into the operators that use them. run_expression and run_target take the
// quickest path the decoded form allows and fall back on the value stack of run_steps. The steps
// hold addresses of variables and arrays, so the key includes the places generation, and steps
// from an older generation must not be run.
constexpr unsigned table_size = 1024;

// A refused entry stays refused for as long as its key matches, so text the decoder cannot take is
// tried once and not at each execution. A new key puts the entry back to seen.
enum class EntryState : uint8_t { seen, decoded, refused };

struct CompiledExpr {
    // The places generation it was made in above bit 17, bit 16 for a start on the repeat
    // mark, the text position below: 0 is never one.
    uint64_t key = 0;
    // seen has to stay the first enumerator, so that the zeroed table starts with entries in that
    // state.
    EntryState state = EntryState::seen;
    ExprCode code;
};

// Each position has exactly one slot. Two positions that share it replace each other's entry, and
// the replaced one has to be met twice again before it runs decoded.
struct CompiledExprTable {
    CompiledExpr entries[table_size];
};

namespace {

bool is_letter(uint8_t c) { return c >= 'A' && c <= 'Z'; }
bool is_name_char(uint8_t c) { return is_letter(c) || (c >= '0' && c <= '9') || c == '.'; }
// Relies on the relational tokens being contiguous, with greater the lowest and less the highest;
// level() also turns the distance from greater into a bit number.
bool is_relational(uint8_t c) { return c >= tok::greater && c <= tok::less; }

// Functions whose whole work is the numeric core on one parenthesised argument.
enum class FnClass : uint8_t { none, numeric, single };

// numeric functions get their argument in the type it has, single ones get it converted to single
// first. A number that gives none makes the decoder refuse the whole expression, so a number added
// here also needs its case in apply_function and its type in function_type.
FnClass function_class(uint8_t number) {
    switch (number) {
    case 0x04: case 0x05: case 0x06: case 0x1C: case 0x1D: case 0x1E: case 0x1F:
        return FnClass::numeric;
    case 0x07: case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x0E:
        return FnClass::single;
    default:
        return FnClass::none;
    }
}

Value apply_function(NumEnv& env, uint8_t number, const Value& v) {
    switch (number) {
    case 0x04: return num_sgn(v);
    case 0x05: return num_int(v);
    case 0x06: return num_abs(v);
    case 0x1C: return to_integer(v);
    case 0x1D: return to_single(env, v);
    case 0x1E: return to_double(v);
    case 0x1F: return num_fix(v);
    default: break;
    }
    // Only the numbers classed as single get this far, which is why the default of the switch
    // below can stand for 0x0E.
    Value x = to_single(env, v);
    switch (number) {
    case 0x07: return num_sqr(env, x);
    case 0x09: return num_sin(env, x);
    case 0x0A: return num_log(env, x);
    case 0x0B: return num_exp(env, x);
    case 0x0C: return num_cos(env, x);
    case 0x0D: return num_tan(env, x);
    default: return num_atn(env, x);
    }
}

// ---- The decoder ------------------------------------------------------------------------------

struct Refused {};

// A recursive descent over the text with its own position p_. Each operand's steps are emitted
// before the operator that uses them, so the last step emitted is always the one that produces the
// value on top of the stack. Throwing Refused unwinds from any depth and leaves the output half
// filled, to be ignored.
class Decoder {
public:
    Decoder(Interp& in, ExprCode& out) : in_(in), out_(out) {
        out_.count = 0;
        out_.transcendental = false;
    }

    // Decodes from the character at `p`; throws Refused for anything the steps do not hold.
    void expression(TextPos p) {
        p_ = p;
        level(0);
        finish();
    }

    // A target: the name and its subscripts (their steps go to the output).
    void target(TextPos p, TargetCode& t) {
        // For an array, place is the address of the record and the steps compute the subscripts;
        // for a simple variable it is the address of the value itself and there are no steps.
        // run_target tells the two apart by subscripts being 0.
        p_ = p;
        if (!is_letter(cur())) throw Refused{};
        VarName n = name();
        if (n.type == ValType::String) throw Refused{};
        t.type = n.type;
        uint8_t c = cur();
        if (c == '(' || c == '[') {
            t.subscripts = static_cast<uint8_t>(subscripts());
            t.place = find_array_record(in_, n);
            if (t.place == 0) throw Refused{};  // the lookup would create it
        } else {
            t.subscripts = 0;
            Addr record = find_simple_record(in_, n);
            if (record == 0) throw Refused{};  // the lookup would create it
            t.place = record_value(in_, record);
        }
        finish();
    }

private:
    // The significant character at the decoder's position (blanks, TABs and line feeds passed).
    uint8_t cur() {
        p_ = skip_text_blanks(in_, p_);
        return in_.mem[p_];
    }
    // Past the character in hand (a constant with its bytes).
    void advance() {
        // p_ may still rest on blanks, and after_text_char needs the character itself to know how
        // many constant bytes to pass over.
        cur();
        p_ = after_text_char(in_, p_);
    }

    // The type of the value step `i` leaves when the decoder can tell; String: not known
    // (an integer operation may give a single).
    ValType& known(std::size_t i) { return known_[i]; }
    // Needs at least one step emitted. It gives the type of the latest operand as a whole, since
    // its last step is the one that leaves its value.
    ValType last_known() { return known_[out_.count - 1]; }

    // Appends a cleared step and returns it, so that the callers can fill in value and place. The
    // default type String stands for an unknown result type.
    Step& emit(StepKind kind, uint8_t arg = 0, ValType type = ValType::String) {
        if (out_.count == max_steps) throw Refused{};
        known_[out_.count] = type;
        Step& s = out_.steps[out_.count++];
        s = Step{};
        s.kind = kind;
        s.arg = arg;
        return s;
    }
    // Follows at decode time how many values the runner will have on its stack. Refusing beyond
    // max_depth is what allows the runner to use a fixed array without checking it, so each emit
    // that changes the number of values needs its matching push or pop.
    void push(unsigned n = 1) {
        depth_ += n;
        if (depth_ > max_depth) throw Refused{};
    }
    void pop(unsigned n = 1) { depth_ -= n; }

    // The evaluator's precedence level: an operand, then the operators binding tighter than
    // `waiting`.
    void level(uint8_t waiting) {
        operand();
        // Marks the step that completes an operand; the runner clears overflow_mode after it. In
        // (A+B)*C the mark falls on the addition, as the bracketed part is one operand of the
        // multiplication.
        out_.steps[out_.count - 1].ends_operand = true;
        for (;;) {
            uint8_t c = cur();
            // Any other character ends the expression without an error here. Whether it may stand
            // there is decided by what follows: expect() for a bracket, subscripts() for a comma,
            // or whoever reads on from the end position.
            if (c < tok::greater || c > op::last) return;
            if (is_relational(c)) {
                if (waiting >= relation_precedence) return;
                uint8_t set = 0;
                // Collects adjoining relational characters into one set, in either order and with
                // blanks between them, so that >= and => give the same bits. A character given
                // twice, as in >>, is refused.
                for (; is_relational(c); advance(), c = cur()) {
                    auto bit = static_cast<uint8_t>(1u << (c - tok::greater));
                    if (set & bit) throw Refused{};
                    set |= bit;
                }
                std::size_t left = out_.count - 1;
                // Passing the relation's own precedence makes the inner level stop at the next
                // relation, so A=B=C is grouped as (A=B)=C.
                level(relation_precedence);
                fold_constant(left, out_.count - 1);
                emit(StepKind::relation, set, ValType::Integer);
                pop();
                continue;
            }
            uint8_t precedence = binary_precedence[c - op::first];
            // Stopping at equal precedence gives left association. In 8-3-2 the inner level reads
            // 3 and returns at the second minus, 8-3 is emitted, and the loop then subtracts 2,
            // leaving 3.
            if (waiting >= precedence) return;
            // The left operand of these operators is converted before the right one is evaluated,
            // so an error in the conversion comes ahead of any error in the right operand. The
            // conversion replaces the top value, hence no push.
            if (c == op::power || c > op::divide)
                emit(StepKind::prepare, c, c == op::power ? ValType::Single : ValType::Integer);
            advance();
            std::size_t left = out_.count - 1;
            level(precedence);
            std::size_t right = out_.count - 1;
            // Folding may change the known type of a constant, so it has to come before
            // result_type looks at the two types.
            if (c <= op::divide) fold_constant(left, right);
            emit(StepKind::binary, c, result_type(c, known(left), known(right)));
            pop();
        }
    }

    // The result type of operator `token` on operands of the known types.
    static ValType result_type(uint8_t token, ValType l, ValType r) {
        // String again means that the type cannot be told. Two integers stay unknown for plus,
        // minus and times because the result may leave the integer range: 30000+30000 gives 60000,
        // which no 16-bit integer holds.
        if (token == op::power) return ValType::Single;
        if (token > op::power) {
            return token == op::mod || token == op::int_divide ? ValType::String
                                                                : ValType::Integer;
        }
        if (l == ValType::Double || r == ValType::Double) return ValType::Double;
        if (l == ValType::String || r == ValType::String) return ValType::String;
        if (l == ValType::Single || r == ValType::Single) return ValType::Single;
        return token == op::divide ? ValType::Single : ValType::String;
    }

    // A mixed pair of a constant and an operand whose float type is known is promoted by
    // exact widening before the operator compares or computes: the constant is stored
    // widened once.
    void fold_constant(std::size_t left, std::size_t right) {
        // left and right are the last steps of the two operands. If such a step is a constant, it
        // is the whole operand, because any operator would have put its own step after it. With
        // two constants nothing is changed.
        Step& l = out_.steps[left];
        Step& r = out_.steps[right];
        if (l.kind == StepKind::constant && r.kind != StepKind::constant)
            widen(known(right), l, known(left));
        else if (r.kind == StepKind::constant && l.kind != StepKind::constant)
            widen(known(left), r, known(right));
    }
    // An unknown type matches neither branch and leaves the constant as it is. In A!*2 the 2 is
    // stored as a single, so binary() meets two singles and takes its equal-type path without
    // converting at each run.
    void widen(ValType t, Step& k, ValType& kt) {
        if (t == ValType::Single && k.value.type == ValType::Integer)
            k.value = to_single(in_.num, k.value);
        else if (t == ValType::Double && k.value.type != ValType::Double)
            k.value = to_double(k.value);
        kt = k.value.type;
    }

    void operand() {
        uint8_t c = cur();
        if (is_letter(c)) return variable();
        if (is_constant_lead(c)) return constant(c);
        switch (c) {
        case tok::function_prefix: return function();
        case op::minus:
            advance();
            // Operators that bind tighter than the unary minus are taken into the operand first
            // and the negation is emitted after them. Only a float type is carried over as known.
            level(unary_minus_precedence);
            emit(StepKind::negate, 0,
                 last_known() == ValType::Single || last_known() == ValType::Double
                     ? last_known()
                     : ValType::String);
            return;
        case op::plus:
            advance();
            // A unary plus leaves no step; it simply gives way to the operand after it.
            return operand();
        case tok::op_not:
            advance();
            level(not_precedence);
            emit(StepKind::not_, 0, ValType::Integer);
            return;
        case '(':
            advance();
            // Brackets leave no step either. Starting again at precedence 0 emits everything
            // inside before the operators outside, and that order is all the grouping the runner
            // needs.
            level(0);
            expect(')');
            return;
        default:
            throw Refused{};
        }
    }

    void expect(uint8_t c) {
        if (cur() != c) throw Refused{};
        advance();
    }

    // Reads the constant straight from the text, with p_ on the lead byte, and leaves the constant
    // register alone. The two-byte forms are low byte first: 0x10 0x27 gives 0x2710, which is
    // 10000.
    void constant(uint8_t lead) {
        TextPos at = static_cast<TextPos>(p_ + 1);
        Value v;
        uint16_t word = static_cast<uint16_t>(in_.mem[at] | in_.mem[static_cast<TextPos>(at + 1)] << 8);
        if (lead >= 0x11 && lead <= 0x1A) {
            v = Value::integer(static_cast<int16_t>(lead - 0x11));
        } else if (lead == 0x0F) {
            v = Value::integer(in_.mem[at]);
        } else if (lead == 0x0E) {
            v = single_from_unsigned(word);
        } else if (lead == 0x0D) {
            // The constant holds a line's address, and the number is fetched from that line now.
            // The step keeps the number as it was when decoded.
            v = single_from_unsigned(in_.mem.word(static_cast<Addr>(word + 3)));
        } else if (lead == 0x1D) {
            v = Value::from_bytes(ValType::Single, in_.mem.base + at);
        } else if (lead == 0x1F) {
            v = Value::from_bytes(ValType::Double, in_.mem.base + at);
        } else {  // 0x0B, 0x0C, 0x1C
            v = Value::integer(static_cast<int16_t>(word));
        }
        advance();
        emit(StepKind::constant, 0, v.type).value = v;
        push();
    }

    // A name as the variable lookup reads it, without its side effects.
    VarName name() {
        // Needs a letter at p_, because the default type is looked up by c - 'A'. Characters after
        // the first must follow without blanks. COUNT% gives first C, second O, the extras U, N
        // and T with bit 7 set (U, 0x55, becomes 0xD5) and type integer.
        VarName n;
        uint8_t c = cur();
        n.first = c;
        TextPos p = static_cast<TextPos>(p_ + 1);
        if (is_name_char(in_.mem[p])) n.second = in_.mem[p++];
        while (is_name_char(in_.mem[p])) {
            if (n.extra_count == max_extra_name_chars) throw Refused{};
            n.extra[n.extra_count++] = static_cast<uint8_t>(in_.mem[p++] | 0x80);
        }
        switch (in_.mem[p]) {
        case '%': n.type = ValType::Integer, ++p; break;
        case '$': n.type = ValType::String, ++p; break;
        case '!': n.type = ValType::Single, ++p; break;
        case '#': n.type = ValType::Double, ++p; break;
        default: n.type = static_cast<ValType>(in_.expr.default_type[c - 'A']);
        }
        n.end = p;
        p_ = p;
        return n;
    }

    void variable() {
        VarName n = name();
        if (n.type == ValType::String) throw Refused{};
        uint8_t c = cur();
        if (c == '(' || c == '[') return element(n);
        Addr record = find_simple_record(in_, n);
        if (record == 0) {  // a variable never assigned reads as zero and is not created
            emit(StepKind::constant, 0, n.type).value =
                convert_to(in_.num, Value::integer(0), n.type);
        } else {
            // The address is fixed now, but the value is read at each run. value.type tells the
            // runner how many bytes to load.
            Step& s = emit(StepKind::variable, 0, n.type);
            s.place = record_value(in_, record);
            s.value.type = n.type;
        }
        push();
    }

    // The subscript list, the opening bracket in hand: the steps leave one value each.
    unsigned subscripts() {
        unsigned count = 0;
        for (;;) {
            advance();  // the bracket or the comma
            level(0);
            // Converts and checks the value where it lies on the stack, so the depth stays the
            // same and one value per subscript remains for the element step.
            emit(StepKind::subscript, 0, ValType::Integer);
            // At most 254 subscripts are accepted, so the count fits the one-byte arg of the step.
            if (++count == 255) throw Refused{};
            uint8_t c = cur();
            if (c == ')' || c == ']') break;
            if (c != ',') throw Refused{};
        }
        advance();
        return count;
    }

    void element(const VarName& n) {
        unsigned count = subscripts();
        Addr record = find_array_record(in_, n);
        if (record == 0) throw Refused{};  // the lookup would create it
        // The number of subscripts is not compared with the array's dimensions here;
        // element_address does that at each run and raises the error then.
        Step& s = emit(StepKind::element, static_cast<uint8_t>(count), n.type);
        s.place = record;
        s.value.type = n.type;
        pop(count);
        push();
    }

    void function() {
        uint8_t number = static_cast<uint8_t>(in_.mem[static_cast<TextPos>(p_ + 1)] - 0x80);
        FnClass kind = function_class(number);
        // The class is tested first, so number is at least 4 when it is used as an index into the
        // overrides. A function with an override entry is left to the ordinary evaluator path,
        // since apply_function would bypass it.
        if (kind == FnClass::none || in_.overrides.function[number - 1]) throw Refused{};
        p_ = static_cast<TextPos>(p_ + 2);
        expect('(');
        level(0);
        expect(')');
        emit(StepKind::function, number, function_type(number, last_known()));
        if (kind == FnClass::single) out_.transcendental = true;
    }

    void finish() {
        out_.end = p_;
        // Taken from the number of steps before fusing, so it does not shrink when steps are
        // merged: 3 steps give 16 * 3 + 32 = 80.
        out_.stack_need = static_cast<uint16_t>(16u * out_.count + 32u);
        fuse_operands();
        auto simple = [](const Step& st) {
            return st.kind == StepKind::constant || st.kind == StepKind::variable;
        };
        // After fusing, A+1 is a variable and a binary_with, hence operand_operator, and A+1-B is
        // a chain. A+B*C is general, because the product needs a second value held beside A.
        const Step* st = out_.steps;
        out_.shape = ExprShape::general;
        if (out_.count == 1 && simple(st[0]))
            out_.shape = ExprShape::operand;
        else if (simple(st[0]) && operators_with(1))
            out_.shape = out_.count == 2 ? ExprShape::operand_operator : ExprShape::chain;
    }

    // Whether every step from `from` on is an operator holding its right operand.
    bool operators_with(unsigned from) const {
        for (unsigned i = from; i < out_.count; ++i)
            if (out_.steps[i].kind != StepKind::binary_with &&
                out_.steps[i].kind != StepKind::relation_with)
                return false;
        return true;
    }

    // A constant or variable right before an operator is that operator's right operand: the
    // two steps become one.
    void fuse_operands() {
        // Has to run after all decoding, as fold_constant and known_ use the step numbers from
        // before the merging. Writing into the same array works because to never passes i. A(I)+2
        // shrinks from five steps (I, subscript, element, 2, plus) to two: element_with and
        // binary_with.
        unsigned to = 0;
        for (unsigned i = 0; i < out_.count; ++i) {
            Step s = out_.steps[i];
            bool simple = s.kind == StepKind::constant || s.kind == StepKind::variable;
            if (simple && i + 2 < out_.count && out_.steps[i + 1].kind == StepKind::subscript &&
                out_.steps[i + 2].kind == StepKind::element && out_.steps[i + 2].arg == 1) {
                const Step& e = out_.steps[i + 2];
                Step f = e;
                // The merged step describes two things: record and arg give the array and its
                // element type, while place and value give the subscript operand. arg is free for
                // the type because the number of subscripts is known to be 1.
                f.kind = StepKind::element_with;
                f.arg = static_cast<uint8_t>(e.value.type);
                f.constant_operand = s.kind == StepKind::constant;
                f.record = e.place;
                f.place = s.place;
                f.value = s.value;
                out_.steps[to++] = f;
                i += 2;
                continue;
            }
            if (simple && i + 1 < out_.count) {
                const Step& op = out_.steps[i + 1];
                if (op.kind == StepKind::binary || op.kind == StepKind::relation) {
                    // Copying the operator keeps its own ends_operand mark but drops the
                    // operand's. The runner makes up for that by clearing overflow_mode itself in
                    // the merged steps.
                    Step f = op;
                    f.kind = op.kind == StepKind::binary ? StepKind::binary_with
                                                         : StepKind::relation_with;
                    f.constant_operand = s.kind == StepKind::constant;
                    f.place = s.place;
                    f.value = s.value;
                    out_.steps[to++] = f;
                    ++i;
                    continue;
                }
            }
            out_.steps[to++] = s;
        }
        out_.count = static_cast<uint8_t>(to);
    }

    static ValType function_type(uint8_t number, ValType arg) {
        switch (number) {
        case 0x04: case 0x1C: return ValType::Integer;                 // SGN, CINT
        case 0x05: case 0x1F: return arg;                              // INT, FIX
        case 0x06: return arg == ValType::Integer ? ValType::String : arg;  // ABS
        case 0x1E: return ValType::Double;                             // CDBL
        default: return ValType::Single;                               // CSNG, SQR..ATN
        }
    }

    Interp& in_;
    ExprCode& out_;
    ValType known_[max_steps] = {};
    TextPos p_ = 0;
    unsigned depth_ = 0;
};

// ---- The runner -------------------------------------------------------------------------------

uint32_t single_word(const Value& v) {
    // A single lies in bytes 4 to 7 of a Value, lowest first, so bytes 00 00 00 81 give
    // 0x81000000.
    return uint32_t{v.b[4]} | uint32_t{v.b[5]} << 8 | uint32_t{v.b[6]} << 16 |
           uint32_t{v.b[7]} << 24;
}

// Variable and array values lie below string space and the stack, never across the end of
// the segment: their bytes are read straight.
[[gnu::always_inline]] inline Value load(const Interp& in, Addr at, ValType t) {
    // The bytes go where their type keeps them in a Value: an integer in 4 and 5, a single in 4 to
    // 7, a double in 0 to 7.
    Value v;
    v.type = t;
    const uint8_t* p = in.mem.base + at;
    if (t == ValType::Integer) {
        v.b[4] = p[0];
        v.b[5] = p[1];
    } else if (t == ValType::Single) {
        std::memcpy(v.b + 4, p, 4);
    } else {
        std::memcpy(v.b, p, 8);
    }
    return v;
}

// The right operand held by a binary_with or relation_with step.
[[gnu::always_inline]] inline Value with_operand(const Interp& in, const Step& s) {
    return s.constant_operand ? s.value : load(in, s.place, s.value.type);
}

// A constant or variable step's value.
[[gnu::always_inline]] inline Value operand_value(const Interp& in, const Step& s) {
    return s.kind == StepKind::constant ? s.value : load(in, s.place, s.value.type);
}

// The order of the operands becomes -1, 0 or 1, and the result is true when the set holds the bit
// for it. For 3>=2 the order is 1, the set holds the greater bit, and the result is -1, BASIC's
// true.
Value relation(NumEnv& env, uint8_t set, const Value& l, const Value& r) {
    int c;
    if (l.type == ValType::Integer && r.type == ValType::Integer) {
        int16_t a = l.int_value(), b = r.int_value();
        c = a < b ? -1 : a > b ? 1 : 0;
    } else if (l.type == ValType::Single && r.type == ValType::Single) {
        c = single_word_compare(single_word(l), single_word(r));
    } else {
        c = compare_numbers(env, l, r);
    }
    return Value::integer((set & outcome_bit(c)) ? -1 : 0);
}

Value binary(NumEnv& env, uint8_t token, const Value& l, const Value& r) {
    if (l.type == ValType::Integer && r.type == ValType::Integer) {
        // 32 bits hold every sum, difference and product of two 16-bit integers; the largest
        // product is 32768 * 32768 = 1073741824. A result outside the integer range falls through
        // to apply_operator, which does the operation again from the operands.
        int32_t a = l.int_value(), b = r.int_value(), n;
        switch (token) {
        case op::plus: n = a + b; break;
        // Subtracting -32768 is always given to apply_operator: 65536 is out of range on purpose,
        // even where the true result would fit, as in -1 - (-32768) = 32767.
        case op::minus: n = b == -32768 ? 65536 : a - b; break;
        case op::times: n = a * b; break;
        default: return apply_operator(env, token, l, r);
        }
        if (n >= -32768 && n <= 32767) return Value::integer(static_cast<int16_t>(n));
    } else if (l.type == r.type && token <= op::divide) {
        if (token == op::plus && l.type == ValType::Single) {
            uint32_t w = single_word_add(env, single_word(l), single_word(r));
            return Value::single_bytes(static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8),
                                       static_cast<uint8_t>(w >> 16),
                                       static_cast<uint8_t>(w >> 24));
        }
        if (l.type == ValType::Single) return single_arithmetic(env, token, l, r);
        if (l.type == ValType::Double) return double_arithmetic(env, token, l, r);
    }
    return apply_operator(env, token, l, r);
}

// Expects subscripts already reduced by the array base, the first one at subscripts[0]. With sizes
// 3 and 4 for the two dimensions, stored as 4, 3, element (1,2) starts with index 2 and then
// becomes 2 * 3 + 1 = 7, so the first subscript varies fastest. For singles that is 28 bytes into
// the elements.
Addr element_address(Interp& in, Addr record, uint8_t count, ValType type,
                     const Value* subscripts) {
    Addr body = record_value(in, record);
    if (in.mem[static_cast<Addr>(body + 2)] != count) raise_error(in, err::subscript_out_of_range);
    uint32_t index = 0;
    for (uint8_t i = 0; i < count; ++i) {  // the sizes are stored last dimension first
        uint16_t size = in.mem.word(static_cast<Addr>(body + 3 + 2 * i));
        auto sub = static_cast<uint16_t>(subscripts[count - 1 - i].int_value());
        if (sub >= size) raise_error(in, err::subscript_out_of_range);
        index = index * size + sub;
    }
    return static_cast<Addr>(array_elements(in, record) + index * type_size(type));
}

// A value as a subscript: the CINT rule, the checks, less the array base.
Value subscript_of(Interp& in, const Value& v) {
    // The order of the tests decides the error: a negative subscript is an illegal function call
    // under either base, while 0 under base 1 is out of range. Under base 1 a subscript of 3
    // becomes 2.
    int16_t n = cint(v);
    if (n < 0) raise_error(in, err::illegal_function_call);
    if (n < in.expr.option_base) raise_error(in, err::subscript_out_of_range);
    return Value::integer(static_cast<int16_t>(n - in.expr.option_base));
}

// A value slot left unset until written: the steps write every slot before reading it.
union Slot {
    // The empty constructor keeps the array of max_depth slots from being initialised at each run.
    Slot() {}
    Value v;
};

// Runs the steps with the value stack `st`; returns how many values they leave.
unsigned run_steps(Interp& in, const ExprCode& e, Value* st) {
    // n is the number of values on the stack and st[n] the next free slot. There is no bounds
    // check, as the decoder has already refused whatever would go beyond max_depth.
    unsigned n = 0;
    NumEnv& env = in.num;
    for (unsigned i = 0; i < e.count; ++i) {
        const Step& s = e.steps[i];
        switch (s.kind) {
        case StepKind::constant:
            st[n++] = s.value;
            break;
        case StepKind::variable:
            st[n++] = load(in, s.place, s.value.type);
            break;
        case StepKind::element:
            // Drops all the subscripts at once; they still lie in st[n] onwards, first subscript
            // first, which is the order element_address wants. The element then takes the place of
            // the first.
            n -= s.arg;
            st[n] = load(in, element_address(in, s.place, s.arg, s.value.type, &st[n]),
                         s.value.type);
            ++n;
            break;
        case StepKind::subscript:
            st[n - 1] = subscript_of(in, st[n - 1]);
            break;
        case StepKind::element_with: {
            Value sub = with_operand(in, s);
            // The operand merged into this step lost its ends_operand mark, so the reset is done
            // here, before the subscript is converted.
            env.overflow_mode = 0;
            sub = subscript_of(in, sub);
            auto type = static_cast<ValType>(s.arg);
            st[n++] = load(in, element_address(in, s.record, 1, type, &sub), type);
            break;
        }
        case StepKind::negate:
            st[n - 1] = num_neg(st[n - 1]);
            break;
        case StepKind::not_:
            st[n - 1] = num_not(st[n - 1]);
            break;
        case StepKind::prepare:
            st[n - 1] = s.arg == op::power ? to_single(env, st[n - 1]) : to_integer(st[n - 1]);
            break;
        case StepKind::binary:
            // After the decrement st[n] is the right operand and st[n - 1] the left, which the
            // result overwrites.
            --n;
            st[n - 1] = binary(env, s.arg, st[n - 1], st[n]);
            break;
        case StepKind::relation:
            --n;
            st[n - 1] = relation(env, s.arg, st[n - 1], st[n]);
            break;
        case StepKind::binary_with: {
            Value r = with_operand(in, s);
            env.overflow_mode = 0;
            st[n - 1] = binary(env, s.arg, st[n - 1], r);
            break;
        }
        case StepKind::relation_with: {
            Value r = with_operand(in, s);
            env.overflow_mode = 0;
            st[n - 1] = relation(env, s.arg, st[n - 1], r);
            break;
        }
        case StepKind::function:
            // The mode lasts for this function only. A function step always ends an operand, so
            // the reset at the bottom of the loop follows at once.
            env.overflow_mode = 1;
            st[n - 1] = apply_function(env, s.arg, st[n - 1]);
            break;
        }
        if (s.ends_operand) env.overflow_mode = 0;
    }
    return n;
}

} // namespace

// Starts from a position in the text itself, not from the repeat mark; eval_compiled works out the
// former from the latter. When the result is false the contents of out must not be run.
bool decode_expression(Interp& in, TextPos at, ExprCode& out) {
    if (in.expr.fn_depth != 0) return false;  // names may mean a function's parameters
    try {
        Decoder(in, out).expression(at);
        build_words(in, out);
        return true;
    } catch (const Refused&) {
        return false;
    } catch (const BasicError&) {  // a constant whose conversion would fail
        return false;
    }
}

bool decode_target(Interp& in, TextPos at, TargetCode& out) {
    if (in.expr.fn_depth != 0) return false;
    try {
        // The steps of the subscripts go to out.code, while the type, place and number of
        // subscripts go to out itself.
        Decoder(in, out.code).target(at, out);
        build_index_words(in, out);
        return true;
    } catch (const Refused&) {
        return false;
    } catch (const BasicError&) {
        return false;
    }
}

Value run_expression(Interp& in, const ExprCode& code) {
    const Step* s = code.steps;
    if (code.shape != ExprShape::operand && code.words.shape != WordShape::none) {
        // When the word form gives up, the steps below compute the whole expression from its
        // start; nothing of the attempt is carried over.
        if (uint32_t w; run_words(in, code.words, w)) {
            in.num.overflow_mode = 0;
            return word_value(code.words, w);
        }
    }
    switch (code.shape) {
    case ExprShape::operand:
        in.num.overflow_mode = 0;
        return operand_value(in, s[0]);
    case ExprShape::operand_operator: {
        Value l = operand_value(in, s[0]);
        Value r = with_operand(in, s[1]);
        // Both operands are merged or direct here, so no step resets the mode for them, and it has
        // to be cleared before the operator is applied.
        in.num.overflow_mode = 0;
        Value v = s[1].kind == StepKind::binary_with ? binary(in.num, s[1].arg, l, r)
                                                     : relation(in.num, s[1].arg, l, r);
        if (s[1].ends_operand) in.num.overflow_mode = 0;
        return v;
    }
    case ExprShape::chain: {  // one value in hand, each operator applied to it in turn
        Value v = operand_value(in, s[0]);
        for (unsigned i = 1; i < code.count; ++i) {
            Value r = with_operand(in, s[i]);
            in.num.overflow_mode = 0;
            v = s[i].kind == StepKind::binary_with ? binary(in.num, s[i].arg, v, r)
                                                   : relation(in.num, s[i].arg, v, r);
            if (s[i].ends_operand) in.num.overflow_mode = 0;
        }
        return v;
    }
    case ExprShape::general:
        break;
    }
    // Only this shape needs a stack. run_steps indexes the slots as a plain array of Value, so
    // Slot must stay the same size as Value.
    Slot slots[max_depth];
    Value* st = &slots[0].v;
    run_steps(in, code, st);
    return st[0];
}

// Returns the address of the value's bytes, not of the record. Subscripts are evaluated and
// checked anew at each call, so the errors for a bad subscript can arise here.
Addr run_target(Interp& in, const TargetCode& t) {
    if (t.subscripts == 0) return t.place;
    if (uint32_t index;
        t.code.words.shape != WordShape::none && run_index_words(in, t.code.words, index)) {
        in.num.overflow_mode = 0;
        return static_cast<Addr>(t.code.words.arrays[t.code.words.result_array].elements +
                                 index * type_size(t.type));
    }
    const Step* s = t.code.steps;
    // These two steps are the operand and its subscript step. fuse_operands leaves them apart
    // because a target has no element step after them.
    if (t.subscripts == 1 && t.code.count == 2 &&
        (s[0].kind == StepKind::constant || s[0].kind == StepKind::variable)) {
        Value sub = operand_value(in, s[0]);  // one subscript, a constant or a variable
        in.num.overflow_mode = 0;
        sub = subscript_of(in, sub);
        return element_address(in, t.place, 1, t.type, &sub);
    }
    Slot slots[max_depth];
    Value* st = &slots[0].v;
    run_steps(in, t.code, st);
    return element_address(in, t.place, t.subscripts, t.type, st);
}

// On false neither pos nor the accumulator has changed, and the expression still has to be
// evaluated from the text. On true the value is in in.acc and pos is on the first significant
// character after the expression.
bool eval_compiled(Interp& in, TextPos& pos) {
    TextPos at = pos;
    uint64_t key = pos;
    if (pos == layout::repeat_mark) {  // the expression starts with the constant in hand
        // Goes back from the position after the constant to its lead byte. For a two-byte constant
        // with after_const at 0x2003 this gives 0x2003 - 1 - 2 = 0x2000.
        at = static_cast<TextPos>(in.after_const - 1 - constant_length(in.const_marker));
        key = at | 0x10000u;  // the register holds the first constant
    }
    if (at < in.program_start || at >= in.variables_start || in.expr.fn_depth != 0 ||
        !in.expr.decoding)
        return false;
    if (!in.expr.compiled) in.expr.compiled = make_zeroed_table<CompiledExprTable>();
    // Mixing in the upper bits keeps positions 1024 apart from always sharing a slot. Position
    // 0x1234 becomes 0x1234 ^ 4 = 0x1230, which is slot 0x230, or 560.
    CompiledExpr& e = in.expr.compiled->entries[(at ^ (at >> 10)) % table_size];
    key |= uint64_t{in.expr.places_generation} << 17;
    // A new places generation changes the key too, so steps with old addresses are never matched
    // and the text is decoded again after two more meetings.
    if (e.key != key) {  // first meeting in this generation: the text is read
        e.key = key;
        e.state = EntryState::seen;
        return false;
    }
    if (e.state == EntryState::seen)
        e.state = decode_expression(in, at, e.code) ? EntryState::decoded : EntryState::refused;
    // steps_may_run is asked before each run. If it declines, the entry stays decoded and can be
    // used at the next meeting.
    if (e.state != EntryState::decoded || !steps_may_run(in, e.code)) return false;
    in.acc = run_expression(in, e.code);
    // The decoder moved only its own position. current_char now settles pos as the ordinary reader
    // would, passing over blanks and decoding a constant into the register if one stands there.
    pos = e.code.end;
    current_char(in, pos);
    return true;
}

} // namespace basic
