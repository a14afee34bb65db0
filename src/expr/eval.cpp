// The expression evaluator's precedence loop: binary operators, relations, concatenation and
// string comparison, and the evaluator helpers statements call.
//
// Pending operators and their left operands are kept on the machine stack, one precedence
// frame per level, so that the depth of an expression is bounded by the stack check.
#include <cstring>

#include "exec/text_reader.h"
#include "decoded/expr_form.h"
#include "expr/eval_parts.h"
#include "expr/strings.h"
#include "runtime/memory.h"

namespace basic {
namespace {

constexpr uint8_t compare_index = 4;

bool is_relational(uint8_t c) { return c >= tok::greater && c <= tok::less; }
// + - * / go through the arithmetic tables; the rest of the operators take integers, except ^.
bool is_arithmetic(uint8_t token) { return token >= op::plus && token < op::power; }

// The operand and its tag (type and operator index) as the evaluator saves them.
void push_operand(Interp& in, const Value& left, uint8_t index) {
    push_value(in, left);
    push_word(in, static_cast<uint16_t>(static_cast<uint8_t>(left.type) << 8 | index));
}

Value pop_operand(Interp& in) {
    auto type = static_cast<ValType>(pop_word(in) >> 8);
    return pop_value(in, type);
}

int16_t integer_operand(Interp& in) { return cint(in.acc); }

// ---- Concatenation and relations -------------------------------------------------------------

// The right side of + on a string is one operand, so concatenation binds tighter than every
// other operator.
void concatenate(Interp& in, TextPos& pos) {
    Addr left = in.acc.descriptor();
    push_value(in, in.acc);
    next_char(in, pos);
    eval_operand(in, pos);
    require_string(in);
    Addr right = in.acc.descriptor();
    pop_word(in);
    unsigned total = in.mem[left] + in.mem[right];
    if (total > 255) raise_error(in, err::string_too_long);
    Addr text = make_string(in, static_cast<uint8_t>(total));
    StringRef r = free_temporary(in, right);
    StringRef l = free_temporary(in, left);
    std::memmove(&in.mem[text], &in.mem[l.text], l.length);
    std::memmove(&in.mem[static_cast<Addr>(text + l.length)], &in.mem[r.text], r.length);
    push_temporary(in, {static_cast<uint8_t>(total), text});
}

// Consecutive relational tokens form one set: > 1, = 2, < 4.  A token met twice is error 2.
uint8_t read_relation_set(Interp& in, TextPos& pos) {
    uint8_t set = 0;
    for (uint8_t c = current_char(in, pos); is_relational(c); c = next_char(in, pos)) {
        auto bit = static_cast<uint8_t>(1u << (c - tok::greater));
        if (set & bit) raise_error(in, err::syntax);
        set |= bit;
    }
    return set;
}

// Strings compare by their bytes as unsigned codes; a prefix is less than the longer string.
int compare_strings(Interp& in, Addr left, Addr right) {
    StringRef r = free_temporary(in, right);
    StringRef l = free_temporary(in, left);
    for (unsigned i = 0; i < l.length && i < r.length; ++i) {
        uint8_t a = in.mem[static_cast<Addr>(l.text + i)];
        uint8_t b = in.mem[static_cast<Addr>(r.text + i)];
        if (a != b) return a < b ? -1 : 1;
    }
    return l.length < r.length ? -1 : l.length > r.length ? 1 : 0;
}

void apply_relation(Interp& in, TextPos& pos) {
    uint8_t set = read_relation_set(in, pos);
    Value left = in.acc;
    push_operand(in, left, compare_index);
    push_word(in, set);
    eval_level(in, pos, relation_precedence);
    pop_word(in);
    left = pop_operand(in);
    int comparison;
    if (left.is_string()) {
        require_string(in);
        comparison = compare_strings(in, left.descriptor(), in.acc.descriptor());
    } else {
        require_numeric(in);
        comparison = compare_numbers(in.num, left, in.acc);
    }
    in.acc = Value::integer((set & outcome_bit(comparison)) ? -1 : 0);
}

// ---- Binary operators ------------------------------------------------------------------------

// The left operand as the operator takes it: single for ^, an integer for the logical and
// integer operators.
Value prepare_left(Interp& in, uint8_t token) {
    if (token == op::power) return to_single(in.num, in.acc);
    if (!is_arithmetic(token)) return to_integer(in.acc);
    return in.acc;
}

void apply_binary(Interp& in, TextPos& pos, uint8_t token, uint8_t precedence) {
    BinaryOverride taken;
    if (in.hooks[Hook::eval_binary]) {  // the call record is built only for a handler
        HookCall call{pos, token, precedence, &taken};
        if (raise_hook(in, in.hooks, Hook::eval_binary, call) != HookResult::Complete)
            taken.apply = nullptr;
    }
    require_numeric(in);
    Value left = taken.apply ? in.acc : prepare_left(in, token);
    push_operand(in, left, static_cast<uint8_t>(token - op::plus));
    next_char(in, pos);
    eval_level(in, pos, precedence);
    left = pop_operand(in);
    require_numeric(in);
    if (taken.apply)
        in.acc = taken.apply(in, left, in.acc);
    else
        in.acc = apply_operator(in.num, token, left, in.acc);
}

// Applies the operator at `pos` if it binds tighter than `waiting`; false when the level ends.
bool apply_next_operator(Interp& in, TextPos& pos, uint8_t waiting) {
    uint8_t c = current_char(in, pos);
    if (c < tok::greater || c > op::last) return false;
    if (c == op::plus && in.acc.is_string()) {
        concatenate(in, pos);
        return true;
    }
    if (is_relational(c)) {
        if (waiting >= relation_precedence) return false;
        apply_relation(in, pos);
        return true;
    }
    uint8_t precedence = binary_precedence[c - op::first];
    if (waiting >= precedence) return false;
    apply_binary(in, pos, c, precedence);
    return true;
}

} // namespace

void eval_level(Interp& in, TextPos& pos, uint8_t waiting) {
    stack_check(in, 1);
    push_word(in, waiting);
    if (in.hooks[Hook::eval_entry]) {  // the call record is built only for a handler
        HookCall call{pos};
        raise_hook(in, in.hooks, Hook::eval_entry, call);
    }
    eval_operand(in, pos);
    in.num.overflow_mode = 0;
    while (apply_next_operator(in, pos, waiting)) {
    }
    pop_word(in);
}

// ---- Saved operands ----------------------------------------------------------------------------

// The words go on the stack highest first, so that the value lies in memory in its own layout.
void push_value(Interp& in, const Value& v) {
    switch (v.type) {
    case ValType::String:
    case ValType::Integer:
        push_word(in, static_cast<uint16_t>(v.b[4] | v.b[5] << 8));
        return;
    case ValType::Single:
        push_word(in, static_cast<uint16_t>(v.b[6] | v.b[7] << 8));
        push_word(in, static_cast<uint16_t>(v.b[4] | v.b[5] << 8));
        return;
    case ValType::Double:
        for (unsigned i = 8; i > 0; i -= 2)
            push_word(in, static_cast<uint16_t>(v.b[i - 2] | v.b[i - 1] << 8));
        return;
    }
}

Value pop_value(Interp& in, ValType t) {
    if (t == ValType::String) return Value::string(pop_word(in));
    Value v;
    v.type = t;
    unsigned first = t == ValType::Double ? 0 : 4;
    unsigned end = t == ValType::Integer ? 6 : 8;
    for (unsigned i = first; i < end; i += 2) {
        uint16_t w = pop_word(in);
        v.b[i] = static_cast<uint8_t>(w);
        v.b[i + 1] = static_cast<uint8_t>(w >> 8);
    }
    return v;
}

// ---- Helpers for statements ------------------------------------------------------------------

void eval_expression(Interp& in, TextPos& pos) {
    if (!eval_decoded(in, pos)) eval_level(in, pos, 0);
}

void eval_after_equals(Interp& in, TextPos& pos) {
    expect_char(in, pos, tok::equals);
    eval_expression(in, pos);
}

void require_string(Interp& in) {
    if (!in.acc.is_string()) raise_error(in, err::type_mismatch);
}

void require_numeric(Interp& in) {
    if (in.acc.is_string()) raise_error(in, err::type_mismatch);
}

void convert_accumulator(Interp& in, ValType t) { in.acc = convert_to(in.num, in.acc, t); }

int16_t eval_integer(Interp& in, TextPos& pos) {
    eval_expression(in, pos);
    require_numeric(in);
    return integer_operand(in);
}

uint8_t eval_byte(Interp& in, TextPos& pos) {
    eval_expression(in, pos);
    return accumulator_byte(in);
}

uint16_t eval_address(Interp& in, TextPos& pos) {
    eval_expression(in, pos);
    return accumulator_address(in);
}

uint8_t accumulator_byte(Interp& in) {
    require_numeric(in);
    int16_t v = integer_operand(in);
    if (v < 0 || v > 255) raise_error(in, err::illegal_function_call);
    return static_cast<uint8_t>(v);
}

} // namespace basic
