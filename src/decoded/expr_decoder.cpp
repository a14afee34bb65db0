// The decoder of numeric expressions: reads the text exactly as the evaluator's precedence
// loop and operand parser do, without touching the interpreter state, and writes typed steps
// with every conversion the evaluator's operators make as a step of its own.
#include <cassert>
#include <cstring>

#include "decoded/expr_form.h"
#include "exec/text_reader.h"
#include "expr/eval_parts.h"
#include "expr/variables.h"
#include "numbers/float_words.h"

namespace basic {
namespace {

bool is_letter(uint8_t c) {
    return c >= 'A' && c <= 'Z';
}
bool is_name_char(uint8_t c) {
    return is_letter(c) || (c >= '0' && c <= '9') || c == '.';
}
bool is_relational(uint8_t c) {
    return c >= tok::greater && c <= tok::less;
}

constexpr uint8_t fn_sgn = 0x04, fn_int = 0x05, fn_abs = 0x06, fn_cint = 0x1C, fn_csng = 0x1D,
                  fn_cdbl = 0x1E, fn_fix = 0x1F;

// SQR, SIN, LOG, EXP, COS, TAN, ATN: a single argument, a single result.
bool is_single_function(uint8_t number) {
    return number == 0x07 || (number >= 0x09 && number <= 0x0E);
}
bool is_numeric_function(uint8_t number) {
    return is_single_function(number) || (number >= fn_sgn && number <= fn_abs) ||
           (number >= fn_cint && number <= fn_fix);
}

// One operation in three kinds, by the kind it works in.
struct ByKind {
    Op integer, single, double_;
    Op of(NumKind k) const {
        return k == NumKind::integer ? integer : k == NumKind::single ? single : double_;
    }
};
constexpr ByKind constants{Op::const_int, Op::const_single, Op::const_double};
constexpr ByKind variables{Op::var_int, Op::var_single, Op::var_double};
constexpr ByKind elements{Op::elem_int, Op::elem_single, Op::elem_double};
constexpr ByKind negations{Op::neg_int, Op::neg_single, Op::neg_double};
constexpr ByKind relations{Op::rel_int, Op::rel_single, Op::rel_double};
constexpr ByKind signs{Op::sgn_int, Op::sgn_single, Op::sgn_double};
constexpr ByKind magnitudes{Op::abs_int, Op::abs_single, Op::abs_double};
// + - * / by token - op::plus; an integer "/" is never made (it divides singles).
constexpr ByKind arithmetic[] = {
    {Op::add_int, Op::add_single, Op::add_double},
    {Op::sub_int, Op::sub_single, Op::sub_double},
    {Op::mul_int, Op::mul_single, Op::mul_double},
    {Op::div_single, Op::div_single, Op::div_double},
};
// AND OR XOR EQV IMP MOD \ by token - op::and_: integers on both sides.
constexpr Op integer_operators[] = {Op::and_int, Op::or_int,  Op::xor_int, Op::eqv_int,
                                    Op::imp_int, Op::mod_int, Op::idiv_int};

bool is_constant(Op o) {
    return o >= Op::const_int && o <= Op::const_double;
}
bool is_variable(Op o) {
    return o >= Op::var_int && o <= Op::var_double;
}
bool is_element(Op o) {
    return o >= Op::elem_int && o <= Op::elem_double;
}

NumKind wider(NumKind a, NumKind b) {
    return a > b ? a : b;
}

class Decoder {
  public:
    Decoder(const Interp& in, ExprForm& out) : in_(in), out_(out) {
        out_.count = 0;
        out_.results = 1;
        out_.transcendental = false;
    }

    bool expression(TextPos p) {
        p_ = p;
        NumKind k;
        if (!level(0, k)) return false;
        out_.result = k;
        return finish();
    }

    bool target(TextPos p, TargetForm& t) {
        p_ = p;
        if (!is_letter(cur())) return false;
        VarName n;
        if (!name(n) || n.type == ValType::String) return false;
        t.kind = kind_of(n.type);
        uint8_t c = cur();
        if (c == '(' || c == '[') {
            unsigned count;
            if (!subscripts(count)) return false;
            Addr record = find_array_record(in_, n);
            if (!array_fits(record, count)) return false;  // the lookup would create it
            t.subscripts = static_cast<uint8_t>(count);
            Addr sub_record = 0;
            if (count != 1 || !simple_subscript(0, t.sub_src, t.sub, sub_record, t.sub_kind))
                t.sub_src = Src::stack;
            t.record = record;
            t.place = array_elements(in_, record);
            t.size = in_.mem.word(static_cast<Addr>(record_value(in_, record) + 3));
            out_.results = static_cast<uint8_t>(count);
        } else {
            Addr record = find_simple_record(in_, n);
            if (record == 0) return false;  // the lookup would create it
            t.subscripts = 0;
            t.record = record;
            t.place = record_value(in_, record);
            out_.results = 0;
        }
        out_.result = NumKind::integer;
        return finish();
    }

  private:
    // The significant character at the decoder's position (blanks, TABs and line feeds passed).
    uint8_t cur() {
        p_ = skip_text_blanks(in_, p_);
        return in_.mem[p_];
    }
    // Past the character in hand (a constant with its bytes).
    void advance() {
        cur();
        p_ = after_text_char(in_, p_);
    }
    bool expect(uint8_t c) {
        if (cur() != c) return false;
        advance();
        return true;
    }

    bool emit(const Step& s) {
        if (out_.count == max_form_steps) return false;
        out_.steps[out_.count++] = s;
        return true;
    }
    bool emit(Op o, uint8_t arg = 0) {
        Step s;
        s.op = o;
        s.arg = arg;
        return emit(s);
    }
    bool insert(unsigned at, const Step& s) {
        if (out_.count == max_form_steps) return false;
        std::memmove(&out_.steps[at + 1], &out_.steps[at], (out_.count - at) * sizeof(Step));
        out_.steps[at] = s;
        ++out_.count;
        return true;
    }

    // The value that the steps [start, end) leave, of kind `from`, made kind `to`: an exact
    // widening of a lone constant is done now, anything else is a step at `end`.  `end` moves
    // past an inserted step.
    bool convert(unsigned start, unsigned& end, NumKind from, NumKind to) {
        if (from == to) return true;
        if (end == start + 1 && is_constant(out_.steps[start].op) && to > from) {
            Step& only = out_.steps[start];
            only.word = widened(only.word, from, to);
            only.op = constants.of(to);
            return true;
        }
        Step s;
        s.op = conversion(from, to);
        if (!insert(end, s)) return false;
        ++end;
        return true;
    }
    static uint64_t widened(uint64_t w, NumKind from, NumKind to) {
        if (from == NumKind::single) return fp::double_word_of_single(static_cast<uint32_t>(w));
        auto n = static_cast<int16_t>(w);
        return to == NumKind::single ? fp::single_word_of_int(n) : fp::double_word_of_int(n);
    }
    static Op conversion(NumKind from, NumKind to) {
        switch (to) {
        case NumKind::integer:
            return from == NumKind::single ? Op::single_to_int : Op::double_to_int;
        case NumKind::single:
            return from == NumKind::integer ? Op::int_to_single : Op::double_to_single;
        case NumKind::double_:
            break;
        }
        return from == NumKind::integer ? Op::int_to_double : Op::single_to_double;
    }
    // The value on top, whose steps start at `start`, made kind `to`.
    bool convert_top(unsigned start, NumKind from, NumKind to) {
        unsigned end = out_.count;
        return convert(start, end, from, to);
    }

    // The binary step `o` on the left operand of kind `l` (steps [left, right)) made kind
    // `lt` and the right one of kind `r` (steps [right, count)) made kind `rt`.  A right
    // operand that is one constant or variable step goes into the operation's step.
    bool binary(unsigned left, unsigned right, NumKind l, NumKind lt, NumKind r, NumKind rt, Op o,
                uint8_t arg) {
        if (!convert(left, right, l, lt)) return false;
        if (!convert_top(right, r, rt)) return false;
        Step s;
        s.op = o;
        s.arg = arg;
        const Step& operand = out_.steps[right];
        bool element = is_element(operand.op) && operand.src != Src::stack;
        if (out_.count == right + 1 &&
            (is_constant(operand.op) || is_variable(operand.op) || element)) {
            s.src = is_constant(operand.op) ? Src::constant
                    : element               ? Src::element
                                            : Src::variable;
            s.word = operand.word;
            s.place = operand.place;
            s.record = operand.record;
            s.sub = operand.sub;
            s.sub_record = operand.sub_record;
            s.sub_kind = operand.sub_kind;
            s.sub_src = operand.sub_src;
            --out_.count;
        }
        return emit(s);
    }

    // The precedence loop: an operand and the operators that bind tighter than `waiting`,
    // as eval_level applies them; `k` is the kind of the value left.
    bool level(uint8_t waiting, NumKind& k) {
        unsigned left = out_.count;
        if (!operand(k)) return false;
        for (;;) {
            uint8_t c = cur();
            if (c < tok::greater || c > op::last) return true;
            ++items_;
            if (is_relational(c)) {
                if (waiting >= relation_precedence) return true;
                uint8_t set = 0;
                for (; is_relational(c); advance(), c = cur()) {
                    auto bit = static_cast<uint8_t>(1u << (c - tok::greater));
                    if (set & bit) return false;
                    set |= bit;
                }
                unsigned right = out_.count;
                NumKind r;
                if (!level(relation_precedence, r)) return false;
                NumKind common = wider(k, r);
                if (!binary(left, right, k, common, r, common, relations.of(common), set))
                    return false;
                k = NumKind::integer;
                continue;
            }
            uint8_t precedence = binary_precedence[c - op::first];
            if (waiting >= precedence) return true;
            advance();
            unsigned right = out_.count;
            NumKind r;
            if (!level(precedence, r)) return false;
            if (!operator_step(c, left, right, k, r)) return false;
        }
    }

    // Operator `token` between the left operand (kind `k`, which becomes the result's) and
    // the right one: the operand types as apply_operator gives them.
    bool operator_step(uint8_t token, unsigned left, unsigned right, NumKind& k, NumKind r) {
        if (token == op::power) {  // both sides in single precision
            if (!binary(left, right, k, NumKind::single, r, NumKind::single, Op::pow_single, 0))
                return false;
            k = NumKind::single;
            return true;
        }
        if (token > op::power) {  // integers on both sides, by the CINT rule
            Op o = integer_operators[token - op::and_];
            if (!binary(left, right, k, NumKind::integer, r, NumKind::integer, o, 0)) return false;
            k = NumKind::integer;
            return true;
        }
        NumKind common = wider(k, r);
        if (token == op::divide && common == NumKind::integer) common = NumKind::single;
        if (!binary(left, right, k, common, r, common, arithmetic[token - op::plus].of(common), 0))
            return false;
        k = common;
        return true;
    }

    bool operand(NumKind& k) {
        ++items_;
        uint8_t c = cur();
        if (is_letter(c)) return variable(k);
        if (is_constant_lead(c)) return constant(c, k);
        unsigned start = out_.count;
        switch (c) {
        case tok::function_prefix:
            return function(k);
        case op::minus:  // binds tighter than everything but ^
            advance();
            return level(unary_minus_precedence, k) && emit(negations.of(k));
        case op::plus:
            advance();
            return operand(k);
        case tok::op_not:
            advance();
            if (!level(not_precedence, k) || !convert_top(start, k, NumKind::integer)) return false;
            k = NumKind::integer;
            return emit(Op::not_int);
        case '(':
            advance();
            return level(0, k) && expect(')');
        default:
            return false;
        }
    }

    bool constant(uint8_t lead, NumKind& k) {
        TextPos at = static_cast<TextPos>(p_ + 1);
        Value v;
        uint16_t word = in_.mem.word(at);
        if (lead >= 0x11 && lead <= 0x1A) {
            v = Value::integer(static_cast<int16_t>(lead - 0x11));
        } else if (lead == 0x0F) {
            v = Value::integer(in_.mem[at]);
        } else if (lead == 0x0E) {  // a line number, read as a single
            v = single_from_unsigned(word);
        } else if (lead == 0x0D) {  // the number of the line it points at
            v = single_from_unsigned(in_.mem.word(static_cast<Addr>(word + 3)));
        } else if (lead == 0x1D) {
            v = Value::from_bytes(ValType::Single, in_.mem.base + at);
        } else if (lead == 0x1F) {
            v = Value::from_bytes(ValType::Double, in_.mem.base + at);
        } else {  // 0x0B, 0x0C, 0x1C
            v = Value::integer(static_cast<int16_t>(word));
        }
        advance();
        k = kind_of(v.type);
        Step s;
        s.op = constants.of(k);
        s.word = k == NumKind::integer  ? static_cast<uint16_t>(v.int_value())
                 : k == NumKind::single ? fp::word_of_single(v)
                                        : fp::word_of_double(v);
        return emit(s);
    }

    // A name as the variable lookup reads it, without its side effects.
    bool name(VarName& n) {
        uint8_t c = cur();
        n.first = c;
        TextPos p = static_cast<TextPos>(p_ + 1);
        if (is_name_char(in_.mem[p])) n.second = in_.mem[p++];
        while (is_name_char(in_.mem[p])) {
            if (n.extra_count == max_extra_name_chars) return false;
            n.extra[n.extra_count++] = static_cast<uint8_t>(in_.mem[p++] | 0x80);
        }
        switch (in_.mem[p]) {
        case '%':
            n.type = ValType::Integer, ++p;
            break;
        case '$':
            n.type = ValType::String, ++p;
            break;
        case '!':
            n.type = ValType::Single, ++p;
            break;
        case '#':
            n.type = ValType::Double, ++p;
            break;
        default:
            n.type = static_cast<ValType>(in_.expr.default_type[c - 'A']);
        }
        n.end = p;
        p_ = p;
        return true;
    }

    bool variable(NumKind& k) {
        VarName n;
        if (!name(n) || n.type == ValType::String) return false;
        k = kind_of(n.type);
        uint8_t c = cur();
        if (c == '(' || c == '[') return element(n);
        Addr record = find_simple_record(in_, n);
        Step s;
        if (record == 0) {  // a variable never assigned reads as zero and is not created
            s.op = constants.of(k);
        } else {
            s.op = variables.of(k);
            s.record = record;
            s.place = record_value(in_, record);
        }
        return emit(s);
    }

    // The subscript list, the opening bracket in hand: the steps leave one integer each,
    // already less the array base.
    bool subscripts(unsigned& count) {
        count = 0;
        for (;;) {
            advance();  // the bracket or the comma
            unsigned start = out_.count;
            NumKind k;
            if (!level(0, k) || !convert_top(start, k, NumKind::integer)) return false;
            if (!emit(Op::subscript) || ++count == 255) return false;
            uint8_t c = cur();
            if (c == ')' || c == ']') break;
            if (c != ',') return false;
        }
        advance();
        return true;
    }

    // Whether `record` is an array of `count` dimensions (the lookup reports anything else).
    bool array_fits(Addr record, unsigned count) const {
        return record != 0 && in_.mem[static_cast<Addr>(record_value(in_, record) + 2)] == count;
    }

    bool element(const VarName& n) {
        unsigned count;
        unsigned start = out_.count;
        if (!subscripts(count)) return false;
        Addr record = find_array_record(in_, n);
        if (!array_fits(record, count)) return false;
        Step s;
        s.op = elements.of(kind_of(n.type));
        s.arg = static_cast<uint8_t>(count);
        s.record = record;
        s.place = array_elements(in_, record);
        if (count == 1) s.word = in_.mem.word(static_cast<Addr>(record_value(in_, record) + 3));
        if (count == 1 && simple_subscript(start, s.src, s.sub, s.sub_record, s.sub_kind)) {
            out_.count = static_cast<uint8_t>(start);  // the subscript goes into the step
            s.sub_src = s.src;
        }
        return emit(s);
    }

    // Whether the steps from `start` are one subscript that is an integer constant, or an
    // integer or single variable (made an integer by the CINT rule): its source for an
    // element step.
    bool simple_subscript(unsigned start, Src& src, Addr& sub, Addr& sub_record,
                          NumKind& kind) const {
        const Step* s = &out_.steps[start];
        unsigned n = out_.count - start;
        if (n == 2 && s[0].op == Op::const_int && s[1].op == Op::subscript) {
            src = Src::constant;
            sub = static_cast<Addr>(s[0].word);
            return true;
        }
        bool integer = n == 2 && s[0].op == Op::var_int && s[1].op == Op::subscript;
        bool single = n == 3 && s[0].op == Op::var_single && s[1].op == Op::single_to_int &&
                      s[2].op == Op::subscript;
        if (!integer && !single) return false;
        src = Src::variable;
        sub = s[0].place;
        sub_record = s[0].record;
        kind = integer ? NumKind::integer : NumKind::single;
        return true;
    }

    bool function(NumKind& k) {
        uint8_t number = static_cast<uint8_t>(in_.mem[static_cast<TextPos>(p_ + 1)] - 0x80);
        if (!is_numeric_function(number) || in_.overrides.function[number - 1]) return false;
        p_ = static_cast<TextPos>(p_ + 2);
        unsigned start = out_.count;
        if (!expect('(') || !level(0, k) || !expect(')')) return false;
        if (is_single_function(number)) {
            out_.transcendental = true;
            if (!convert_top(start, k, NumKind::single)) return false;
            k = NumKind::single;
            return emit(Op::fn_single, number);
        }
        switch (number) {
        case fn_sgn:
            if (!emit(signs.of(k))) return false;
            k = NumKind::integer;
            return true;
        case fn_int:
            return k == NumKind::integer ||
                   emit(k == NumKind::single ? Op::int_single : Op::int_double);
        case fn_fix:
            return k == NumKind::integer ||
                   emit(k == NumKind::single ? Op::fix_single : Op::fix_double);
        case fn_abs:
            return emit(magnitudes.of(k));
        default: {  // CINT, CSNG, CDBL
            NumKind to = number == fn_cint   ? NumKind::integer
                         : number == fn_csng ? NumKind::single
                                             : NumKind::double_;
            if (!convert_top(start, k, to)) return false;
            k = to;
            return true;
        }
        }
    }

    bool finish() {
        if (!hooks_allow_forms(in_, out_.transcendental)) return false;
        out_.end = p_;
        out_.stack_need = static_cast<uint16_t>(16u * items_ + 32u);
        if (!verify_form(in_, out_)) {
            assert(!"a decoded form fails its check");
            return false;
        }
        choose_runner(out_);
        return true;
    }

    const Interp& in_;
    ExprForm& out_;
    TextPos p_ = 0;
    unsigned items_ = 0;  // operands and operators read: a bound on the evaluator's levels
};

}  // namespace

bool decode_expression(const Interp& in, TextPos at, ExprForm& out) {
    if (in.expr.fn_depth != 0) return false;  // names may mean a function's parameters
    return Decoder(in, out).expression(at);
}

bool decode_target(const Interp& in, TextPos at, TargetForm& out) {
    if (in.expr.fn_depth != 0) return false;
    if (!Decoder(in, out.subs).target(at, out)) return false;
    if (out.subscripts != 0 && out.subs.results != out.subscripts) return false;
    // The one-subscript shortcut says what the subscript's steps say.
    const Step& first = out.subs.steps[0];
    Op variable = out.sub_kind == NumKind::integer ? Op::var_int : Op::var_single;
    return out.sub_src == Src::stack ||
           (out.sub_src == Src::variable ? first.op == variable && first.place == out.sub
                                         : first.op == Op::const_int && first.word == out.sub);
}

}  // namespace basic
