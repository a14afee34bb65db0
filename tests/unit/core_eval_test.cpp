// The expression evaluator: precedence and grouping, relations, strings, radix constants,
// the errors of operands and operators, and its depth against the run-time stack.
#include "core_eval_fixture.h"

namespace basic::testing {
namespace {

using Eval = ExprFixture;

struct Case {
    const char* expression;
    const char* value;
};

TEST_F(Eval, PrecedenceAndGrouping) {
    const Case cases[] = {
        {"2+3*4", " 14"},        {"2*3^2", " 18"},       {"-2^2", "-4"},
        {"2^-1", " .5"},         {"10-4-3", " 3"},       {"2^3^2", " 64"},
        {"7/2", " 3.5"},         {"7\\2", " 3"},         {"7 MOD 3", " 1"},
        {"-7 MOD 2", "-1"},      {"2+7\\2*2", " 3"},     {"10 MOD 4\\2", " 0"},
        {"-3*-2", " 6"},         {"+-+2", "-2"},         {"(2+3)*4", " 20"},
        {"NOT 0", "-1"},         {"NOT 1=1", " 0"},      {"NOT 2 AND 1", " 1"},
        {"1 OR 2 XOR 3", " 0"},  {"3 AND 1.6", " 2"},    {"5 IMP 3", "-5"},
        {"1 EQV 1", "-1"},       {"1=1 AND 2<1", " 0"},  {"-1+2=1", "-1"},
    };
    for (const Case& c : cases) EXPECT_EQ(value_of(c.expression), c.value) << c.expression;
}

TEST_F(Eval, RelationalSets) {
    const Case cases[] = {
        {"1<2", "-1"},    {"1<>2", "-1"},   {"1><2", "-1"},   {"1< >2", "-1"},
        {"2<>2", " 0"},   {"2<=2", "-1"},   {"3=<2", " 0"},   {"2>=3", " 0"},
        {"3=>2", "-1"},   {"1<=>2", "-1"},  {"2<=>2", "-1"},  {"3<=>2", "-1"},
        {"1<2<3", "-1"},  {"3>2>1", " 0"},  {"1+1=2", "-1"},  {"2.5>2", "-1"},
    };
    for (const Case& c : cases) EXPECT_EQ(value_of(c.expression), c.value) << c.expression;
    EXPECT_EQ(value_of("1<<2"), "error 2");
    EXPECT_EQ(value_of("1=>=2"), "error 2");
}

TEST_F(Eval, StringsCompareByTheirBytes) {
    const Case cases[] = {
        {R"("AB"<"ABC")", "-1"},  {R"("B">"AAA")", "-1"}, {R"(""="")", "-1"},
        {R"("A"="a")", " 0"},     {R"("Я"<"а")", "-1"},    {R"("я">"Я")", "-1"},
        {R"("A"+"B"="AB")", "-1"}, {R"("AB"<"A"+"C")", "-1"},
    };
    for (const Case& c : cases) EXPECT_EQ(value_of(c.expression), c.value) << c.expression;
    EXPECT_EQ(value_of(R"("A"+"B"+"C")"), "ABC");
    EXPECT_EQ(in.expr.temp_top, layout::temp_descriptors);  // every temporary was released
}

TEST_F(Eval, TypeMismatchesAndMissingOperands) {
    const struct {
        const char* expression;
        uint8_t code;
    } cases[] = {
        {R"(A$+B)", err::type_mismatch},     {R"(1+"A")", err::type_mismatch},
        {R"(-"A")", err::type_mismatch},     {R"("A"*2)", err::type_mismatch},
        {R"("A"<1)", err::type_mismatch},    {R"(1<"A")", err::type_mismatch},
        {R"(NOT "A")", err::type_mismatch},  {R"("A" AND 1)", err::type_mismatch},
        {"40000 AND 1", err::overflow},      {"1 OR 40000", err::overflow},
        {"1+", err::missing_operand},        {"", err::missing_operand},
        {"(1", err::syntax},                 {"1+)", err::syntax},
        {"LEFT$(A$,256)", err::illegal_function_call},
    };
    for (const auto& c : cases) EXPECT_EQ(eval_error(c.expression), c.code) << c.expression;
}

TEST_F(Eval, RadixConstants) {
    EXPECT_EQ(value_of("&H7FFF"), " 32767");
    EXPECT_EQ(value_of("&HFFFF"), "-1");
    EXPECT_EQ(value_of("&O17"), " 15");
    EXPECT_EQ(value_of("&17+1"), " 16");
    // Text that reaches the evaluator as it was typed (not crunched into a constant).
    EXPECT_EQ(eval_raw("&H1F\xE9" "1"), no_error);  // 0xE9 is the + token
    EXPECT_EQ(in.acc.int_value(), 32);
    EXPECT_EQ(eval_raw("&H10000"), err::overflow);
    EXPECT_EQ(eval_raw("&O18"), err::syntax);
}

TEST_F(Eval, ConcatenationStopsAt255Characters) {
    run(R"(A$=STRING$(128,"A"):B$=STRING$(127,"B"))");
    EXPECT_EQ(value_of("LEN(A$+B$)"), " 255");
    EXPECT_EQ(value_of("A$+A$"), "error 15");
    // A$="X"+A$ repeated: the 256th character fails and A$ keeps its 255.
    run(R"(A$="")");
    int failed_at = 0;
    for (int i = 1; i <= 300 && failed_at == 0; ++i)
        if (run(R"(A$="X"+A$)") == err::string_too_long) failed_at = i;
    EXPECT_EQ(failed_at, 256);
    EXPECT_EQ(value_of("LEN(A$)"), " 255");
}

TEST_F(Eval, ReadingAVariableDoesNotCreateIt) {
    Addr arrays = in.arrays_start;
    EXPECT_EQ(value_of("X+1"), " 1");
    EXPECT_EQ(value_of("X$+\"A\""), "A");
    EXPECT_EQ(value_of("X%"), " 0");
    EXPECT_EQ(in.arrays_start, arrays);
    EXPECT_EQ(eval_error("VARPTR(X)"), err::illegal_function_call);
    EXPECT_EQ(value_of("Z(3)"), " 0");  // an array element is created with its array
    EXPECT_GT(in.arrays_end, arrays);
}

TEST_F(Eval, ErrAndErl) {
    in.err_code = 13;
    in.err_line = 65000;
    EXPECT_EQ(value_of("ERR"), " 13");
    EXPECT_EQ(value_of("ERL"), " 65000");  // unsigned, as a single
    EXPECT_EQ(value_of("ERL=65000"), "-1");
}

TEST_F(Eval, TooManyLiveTemporaries) {
    // Every left operand of the nested concatenations stays a live temporary.
    std::string nested = "\"A\"";
    for (int i = 0; i < 9; ++i) nested = "\"A\"+(" + nested + ")";
    EXPECT_EQ(value_of(nested), "AAAAAAAAAA");  // ten temporaries at the deepest point
    EXPECT_EQ(value_of("\"A\"+(" + nested + ")"), "error 16");
    EXPECT_EQ(value_of("LEFT$(LEFT$(LEFT$(LEFT$(\"ABCDEF\",5),4),3),2)"), "AB");
}

// A small stack makes deep nesting run out of it: error 7, with the saved stack level reset to
// the bottom of the run-time stack.
struct ShortStack : ExprFixture {
    ShortStack() : ExprFixture(0xFFFE, 300) {}
};

TEST_F(ShortStack, DeepNestingEndsInTheStackCheck) {
    EXPECT_EQ(value_of("((((((((((1))))))))))"), " 1");
    std::string deep = std::string(120, '(') + "1" + std::string(120, ')');
    try {
        TextPos pos = layout::crunch_buffer;
        crunch_text(in, deep);
        eval_expression(in, pos);
        ADD_FAILURE() << "no error";
    } catch (const BasicError& e) {
        EXPECT_EQ(e.code, err::out_of_memory);
        EXPECT_EQ(in.saved_stack, in.memory_top - 2);
    }
    in.sp = in.memory_top - 2;
    EXPECT_EQ(value_of("2*(3+(4-(5*(6+1))))"), "-56");  // and the stack works as before
}

// Every level of the evaluator asks for one word with 218 bytes to spare above string space,
// and the operands waiting for their right side occupy the stack they were checked against.
TEST_F(Eval, EachLevelPassesTheStackCheckForOneWord) {
    struct DepthCase {
        const char* expression;
        uint16_t fits;  // the least room above the string space top that evaluates it
    } cases[] = {
        {"1", 220},
        {"(1)", 222},       // the outer level's precedence frame
        {"1+2", 226},       // frame, integer left operand and its tag
        {"1.5+2", 228},     // a single takes two words
        {"\"A\"<\"B\"", 228},  // frame, descriptor address, tag, relation set
    };
    for (const DepthCase& c : cases) {
        in.sp = static_cast<Addr>(in.string_top + c.fits);
        EXPECT_EQ(eval_error(c.expression), no_error) << c.expression;
        in.sp = static_cast<Addr>(in.string_top + c.fits - 2);
        EXPECT_EQ(eval_error(c.expression), err::out_of_memory) << c.expression;
        EXPECT_EQ(in.sp, in.memory_top - 2) << c.expression;  // the stack is emptied
    }
}

TEST_F(ShortStack, RecursiveUserFunctionEndsInTheStackCheck) {
    EXPECT_EQ(run("DEF FNR(X)=FNR(X+1)+1:Y=FNR(0)"), err::out_of_memory);
    EXPECT_EQ(in.expr.fn_depth, 0);
    EXPECT_EQ(in.sp, in.memory_top - 2);
    EXPECT_EQ(run("DEF FNA(X)=X*2:Y=FNA(FNA(3))"), no_error);
    EXPECT_EQ(value_of("Y"), " 12");
}

// The extension reaches the evaluator through hook point 0x9F (its own operands) and the
// function override table (its versions of core functions).
TEST_F(Eval, ExtensionOperandsAndFunctionOverrides) {
    EXPECT_EQ(eval_raw("\xFE\x94"), err::syntax);  // no extension: an 0xFE operand is an error
    in.hooks.attach(Hook::eval_no_operand_rule, [](Interp& i, HookCall& call) {
        if (call.ch != 0xFE) return HookResult::Continue;
        i.acc = Value::integer(42);
        call.pos = static_cast<TextPos>(call.pos + 2);
        return HookResult::Complete;
    });
    EXPECT_EQ(eval_raw("\xFE\x94\xE9" "1"), no_error);
    EXPECT_EQ(in.acc.int_value(), 43);
    in.overrides.function[0x12 - 1] = [](Interp& i, TextPos pos) -> TextPos {  // LEN
        i.acc = Value::integer(-7);
        next_char(i, pos);  // past a one-constant argument
        return pos;
    };
    EXPECT_EQ(value_of("LEN 1+1"), "-6");
    EXPECT_EQ(value_of("ASC(\"A\")"), " 65");
    // Hook point 0x9E takes ^ over: the left operand reaches it in its own type.
    in.hooks.attach(Hook::eval_binary, [](Interp&, HookCall& call) {
        if (call.ch != op::power) return HookResult::Continue;
        static_cast<BinaryOverride*>(call.data)->apply = [](Interp&, const Value& l,
                                                            const Value& r) {
            return Value::integer(static_cast<int16_t>(static_cast<int>(l.type) * 10 +
                                                       r.int_value()));
        };
        return HookResult::Complete;
    });
    EXPECT_EQ(value_of("2#^3+1"), " 84");
    EXPECT_EQ(value_of("2*3"), " 6");
}

} // namespace
} // namespace basic::testing
