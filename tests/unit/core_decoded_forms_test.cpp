// The check every decoded expression passes: the forms the decoder builds pass it, and a form
// whose steps claim what the data area or the steps themselves do not say is refused.
#include <gtest/gtest.h>

#include <string>

#include "core_session.h"
#include "decoded/expr_form.h"
#include "text/program_store.h"
#include "text/tokens.h"

namespace basic {
namespace {

// A session that has run `setup` (line 10) and holds `X=expression` as line 20.
struct Decoded {
    Session s;
    ExprForm form;
    bool decoded = false;

    explicit Decoded(const std::string& expression) {
        s.type("10 A=1.5: B%=3: D#=2: DIM C(5), M%(3,3): C(2)=4\n20 X=" + expression +
               "\nRUN\n");
        LineSearch line = find_line(s.in, 20);
        auto p = static_cast<TextPos>(line.line + 4);  // past the link and the number
        while (s.in.mem[p] != tok::equal) ++p;
        decoded = decode_expression(s.in, static_cast<TextPos>(p + 1), form);
    }
};

TEST(DecodedFormCheck, EveryFormTheDecoderBuildsPasses) {
    const char* expressions[] = {
        "A+B%",          "-A*B%^2",         "NOT B% AND 7",        "C(B%)+M%(1,2)",
        "ABS(B%)+SGN(A)", "D#/3+A",         "SQR(A)+LOG(D#)",      "B% MOD 2+B%\\2",
        "A>B% OR D#<=1", "CINT(A)+CSNG(D#)+CDBL(B%)", "INT(-A)+FIX(D#)", "1/-B%",
        ".1",            "100000",          "&H7FFF",              "-32768",
        "C(A)*2",        "(A+1)*(B%-1)",    "A XOR B% EQV 1 IMP 0", "M%(B%-1,B%)",
    };
    for (const char* e : expressions) {
        Decoded d(e);
        ASSERT_TRUE(d.decoded) << e;
        EXPECT_TRUE(verify_form(d.s.in, d.form)) << e;
    }
}

TEST(DecodedFormCheck, RefusesStepsThatClaimWhatIsNotSo) {
    struct Case {
        const char* name;
        void (*spoil)(ExprForm&);
    };
    const Case cases[] = {
        // A+B%*C(2): var_single A, var_int B%, int_to_single, elem_single C(2), mul, add
        {"a single variable read as an integer",
         [](ExprForm& f) { f.steps[0].op = Op::var_int; }},
        {"an operation of another kind than its operands",
         [](ExprForm& f) { f.steps[f.count - 1].op = Op::add_int; }},
        {"a conversion left out", [](ExprForm& f) {
             for (unsigned i = 0; i < f.count; ++i)
                 if (f.steps[i].op == Op::int_to_single) f.steps[i].op = Op::neg_int;
         }},
        {"a variable's place that is not its value",
         [](ExprForm& f) { f.steps[0].place = static_cast<Addr>(f.steps[0].place + 1); }},
        {"a result of another kind", [](ExprForm& f) { f.result = NumKind::double_; }},
        {"a stack left with two values", [](ExprForm& f) { --f.count; }},
        {"a step that is no operation", [](ExprForm& f) { f.steps[1].op = Op::count_; }},
    };
    for (const Case& c : cases) {
        Decoded d("A+B%*C(2)");
        ASSERT_TRUE(d.decoded);
        ASSERT_TRUE(verify_form(d.s.in, d.form));
        c.spoil(d.form);
        EXPECT_FALSE(verify_form(d.s.in, d.form)) << c.name;
    }
}

} // namespace
} // namespace basic
