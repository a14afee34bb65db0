// User-defined functions: parameter binding and scope, result types, the parameter block
// limit, and the errors of definitions and calls.
#include "core_eval_fixture.h"

namespace basic::testing {
namespace {

using UserFunctions = ExprFixture;

TEST_F(UserFunctions, ParametersHideVariablesOnlyWhileTheBodyRuns) {
    ASSERT_EQ(run("DEF FNA(X)=X*X+B:B=1:X=7:Y=FNA(3)"), no_error);
    EXPECT_EQ(value_of("Y"), " 10");
    EXPECT_EQ(value_of("X"), " 7");
    // Inside FNA only its own X is seen, not the X of FNB that called it.
    ASSERT_EQ(run("DEF FNA(X)=X*10+Z:DEF FNB(X,Z)=FNA(X+1)+X:Z=0.5:Y=FNB(2,100)"), no_error);
    EXPECT_EQ(value_of("Y"), " 32.5");
    EXPECT_EQ(value_of("X+Z"), " 7.5");
    EXPECT_EQ(in.expr.fn_depth, 0);
    EXPECT_EQ(in.mem.word(layout::active_block_length), 0);
}

TEST_F(UserFunctions, ResultAndArgumentTypes) {
    ASSERT_EQ(run(R"(DEF FNS$(A$)=LEFT$(A$,2):R$=FNS$("HELLO"))"), no_error);
    EXPECT_EQ(value_of("R$"), "HE");
    ASSERT_EQ(run("DEF FNI%(X)=X:I=FNI%(2.6)"), no_error);
    EXPECT_EQ(value_of("I"), " 3");
    ASSERT_EQ(run("DEF FNP(N%)=N%:Y=FNP(2.6)"), no_error);  // converted to the parameter's type
    EXPECT_EQ(value_of("Y"), " 3");
    // A body that is a parameter: the result is copied before the block goes away.
    ASSERT_EQ(run(R"(DEF FNQ$(A$)=A$:Q$=FNQ$("AB"+"C")+FNQ$("D"))"), no_error);
    EXPECT_EQ(value_of("Q$"), "ABCD");
    ASSERT_EQ(run("DEF FNC=7:Y=FNC*2"), no_error);  // no parameters, no brackets
    EXPECT_EQ(value_of("Y"), " 14");
    EXPECT_EQ(in.expr.temp_top, layout::temp_descriptors);
}

TEST_F(UserFunctions, Errors) {
    const struct {
        const char* line;
        uint8_t code;
    } cases[] = {
        {"DEF FNA(X)=X:Y=FNA(1,2)", err::syntax},
        {"DEF FNA(X,Y)=X:Y=FNA(1)", err::syntax},
        {"DEF FNA(X)=X:Y=FNA", err::syntax},
        {"DEF FNA(X)=X:Y=FNA(\"S\")", err::type_mismatch},
        {"DEF FNA$(X)=X:Y$=FNA$(1)", err::type_mismatch},
        {"DEF FNA(X) X:Y=FNA(1)", err::syntax},
        {"DEF FNA(X)=X 1:Y=FNA(1)", err::syntax},
        {"Y=FNZ(1)", err::undefined_user_function},
        {"DEF FOO", err::syntax},
    };
    for (const auto& c : cases) EXPECT_EQ(run(c.line), c.code) << c.line;
    in.current_line = direct_mode_line;
    EXPECT_EQ(run("DEF FNA(X)=X"), err::illegal_direct);
}

TEST_F(UserFunctions, ParameterBlockHoldsAtMost99Bytes) {
    // Twelve singles with one-letter names: 12 * 8 = 96 bytes.
    ASSERT_EQ(run("DEF FNT(A,B,C,D,E,F,G,H,I,J,K,L)=A+L:Y=FNT(1,2,3,4,5,6,7,8,9,10,11,12)"),
              no_error);
    EXPECT_EQ(value_of("Y"), " 13");
    // Nine doubles with two-letter names: 9 * 12 = 108 bytes.
    EXPECT_EQ(run("DEF FNU(AA#,BB#,CC#,DD#,EE#,FF#,GG#,HH#,II#)=AA#:"
                  "Y=FNU(1,2,3,4,5,6,7,8,9)"),
              err::illegal_function_call);
}

} // namespace
} // namespace basic::testing
