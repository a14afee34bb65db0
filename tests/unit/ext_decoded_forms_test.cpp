// The decoded forms of expressions and statements against reading the text every time: the
// same program must print the same bytes either way, errors, messages and jumps included.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "core_session.h"
#include "expr/eval.h"
#include "runtime/extension.h"

namespace basic {
namespace {

// Each call starts from a fresh Session, so no variable, stored program or decoded form of one run
// can reach the other. The switch has to be set before anything is typed: RUN is part of the same
// input, so the program has already finished when `type` returns.
std::string run(const std::string& program, bool decoding) {
    Session s(install_extension);
    s.in.expr.decoding = decoding;
    std::string out = s.type(program + "RUN\n");
    // The check works in both directions. If the pointer were also set after a text run, or null
    // after a decoded one, both runs would have taken the same path and their agreement would
    // prove nothing.
    EXPECT_EQ(decoding, s.in.expr.statements != nullptr);  // the decoded forms were used
    return out;
}

// Runs `program` both ways; the outputs must agree and equal `expected` when given.
void check(const std::string& program, const std::string& expected = {}) {
    // Reading the text is the reference. `expected` is searched for in this output alone, because
    // the comparison already ties the decoded output to it byte for byte.
    std::string read = run(program, false);
    std::string decoded = run(program, true);
    EXPECT_EQ(read, decoded) << program;
    if (!expected.empty()) {
        // Finding `expected` somewhere is enough, since the output also holds the echoed input and
        // the prompts. An empty `expected` skips this step and leaves only the comparison of the
        // two ways.
        EXPECT_NE(read.find(expected), std::string::npos) << read;
    }
}

// The programs put their statements in loops, so that later passes can run from the decoded form.
// A case then changes something between passes, or makes a statement fail or leave its type's
// range, and the decoded form has to notice just as a new reading of the text would.
TEST(DecodedForms, AgreeWithTheTextOnChosenCases) {
    struct Case {
        const char* name;
        std::string program;
        // Often only the start of what the loop prints; the rest is covered by the comparison.
        // Blanks count, because PRINT puts a sign or a blank before a number and a blank after it.
        std::string expected;
    };
    // In the first case Y does not exist on passes one and two, so X is 1 twice; Y=10 comes at the
    // end of pass two, and pass three must find it and print 11. In the second, DEFINT A after
    // pass two makes A name a different, integer variable that starts at 0: 0+1.5 is rounded to 2,
    // where a stale form would go on from 3 to 4.5.
    const Case cases[] = {
        {"a variable created later",
         "10 FOR T=1 TO 3: X=Y+1: PRINT X;: IF T=2 THEN Y=10\n20 NEXT T\n", " 1  1  11 "},
        {"default types changed in the loop",
         "10 FOR T=1 TO 3: A=A+1.5: PRINT A;: IF T=2 THEN DEFINT A\n20 NEXT T\n",
         " 1.5  3  2 "},
        {"a constant of the text poked",
         "10 DEF SEG\n20 FOR T=1 TO 4\n30 A=5: PRINT A;\n40 IF T=2 THEN GOSUB 100\n"
         "50 NEXT T\n60 END\n100 FOR P=0 TO 65000: IF PEEK(P)=65 AND PEEK(P+1)=231 AND "
         "PEEK(P+2)=22 THEN POKE P+2,25: RETURN\n110 NEXT P: RETURN\n",
         " 5  5  8  8 "},
        {"values poked into a variable and bytes poked elsewhere",
         "10 A=0: FOR I=1 TO 4: PRINT A;: POKE VARPTR(A)+3,129+I: DEF SEG=&HB800: POKE 0,65: "
         "DEF SEG: NEXT\n",
         " 0  2  4  8 "},
        {"a subscript out of range on a later pass",
         "10 ON ERROR GOTO 100\n20 DIM M(3)\n30 FOR I=1 TO 5: M(I)=I*2: X=M(I)+1: PRINT X;: "
         "NEXT\n40 END\n100 PRINT \"E\";ERR;ERL;: RESUME NEXT\n",
         " 3  5  7 E 9  30 E 9  30  7 "},
        {"overflow messages in operators and functions",
         "10 FOR I=1 TO 3: X=1E+38*I*10: Y=EXP(I*100)+EXP(I*200): PRINT X;Y: NEXT\n", ""},
        {"integer results that leave the integer range",
         "10 A%=32767: B%=-32768\n20 FOR I=1 TO 3: PRINT A%+I;B%-I;A%*I;-B%;ABS(B%);: NEXT\n",
         " 32768 -32769  32767  32768  32768 "},
        {"division by zero and the integer operators",
         "10 FOR I=0 TO 2: PRINT 1/I;7\\I;7 MOD I;5 MOD 5;I AND 3;NOT I;: NEXT\n", ""},
        {"errors of functions trapped",
         "10 ON ERROR GOTO 100\n20 FOR I=-1 TO 1: PRINT SQR(I);LOG(I);: NEXT\n30 END\n"
         "100 PRINT \"E\";ERR;: RESUME NEXT\n",
         "E 5 "},
        {"single subscripts: whole, halves, quarters and the range's ends",
         "10 DIM M(40): FOR I=0 TO 40: M(I)=I: NEXT: ON ERROR GOTO 100\n"
         "20 FOR T=1 TO 2: FOR X=-1 TO 40.75 STEP .25: PRINT M(X);: NEXT X: "
         "X=32767: PRINT M(X);: X=-32768!: PRINT M(X);: X=32767.5: PRINT M(X);: NEXT T: END\n"
         "100 PRINT \"E\";ERR;: RESUME NEXT\n",
         " 0  0  1  1  1  1  2  2  2  2  3 "},
        {"arrays of two dimensions and option base",
         "10 OPTION BASE 1: DIM N%(3,4), D#(2)\n20 FOR I=1 TO 3: FOR J=1 TO 4: "
         "N%(I,J)=I*10+J: NEXT J,I\n30 FOR K=1 TO 2: FOR I=1 TO 3: PRINT N%(I,4)-N%(I,1);: "
         "D#(K)=D#(K)+1/3#: NEXT I,K: PRINT D#(1);D#(2)\n",
         " 3  3  3  3  3  3  1 "},
        {"conditions, branches and subroutines",
         "10 FOR I=1 TO 6\n20 IF I MOD 2 THEN PRINT \"O\"; ELSE PRINT \"E\";\n"
         "30 IF I>4 GOTO 60\n40 IF I=2 THEN GOSUB 100: PRINT \"R\";\n50 IF I<3 THEN 70\n"
         "60 PRINT I;\n70 NEXT I: END\n100 PRINT \"S\";: RETURN\n",
         "OESRO 3 E 4 O 5 E 6 "},
        {"false conditions finding their ELSE, nested IFs, quotes and comments",
         "10 FOR I=1 TO 4\n20 IF I>2 THEN IF I>3 THEN PRINT \"A\"; ELSE PRINT \"B\"; ELSE "
         "PRINT \"C\";\n30 IF I=1 THEN PRINT \"X\";: PRINT \"Y\"; ELSE PRINT \"Z\";: PRINT "
         "\"W\";\n40 IF I=2 THEN PRINT \"Q:ELSE\"; ' ELSE comment\n50 GOSUB 100: NEXT I: END\n"
         "100 REM \"a comment: ELSE\n110 RETURN\n",
         "CXYCZWQ:ELSEBZWAZW"},
        {"loops: zero passes, negative steps, the integer limit, re-entry",
         "10 ON ERROR GOTO 100\n20 FOR T=1 TO 3\n30 FOR I=T TO 2: PRINT I;: NEXT I\n"
         "40 FOR J=5 TO 1 STEP -2: PRINT J;: NEXT\n50 FOR K%=32766 TO 32767: NEXT K%\n"
         "60 NEXT T: PRINT K%\n70 FOR L=1 TO 2: N=N+1: IF N<5 THEN 70\n80 NEXT L: PRINT N;L: END\n"
         "100 PRINT \"E\";ERR;: RESUME NEXT\n",
         " 1  2  5  3  1 E 6  2  5  3  1 E 6  5  3  1 E 6  32767 \n 6  3 "},
        {"a FOR whose NEXT names another loop's variable",
         "10 ON ERROR GOTO 100: J=0\n20 FOR T=1 TO 3\n30 FOR I=1 TO 2: PRINT I;: NEXT J\n"
         "40 NEXT T: PRINT I;J: END\n100 PRINT \"E\";ERR;ERL;: RESUME 40\n",
         "E 1  30 E 1  30 E 1  30  0  0 "},
        // Each loop meets its case on a pass run from the decoded form (an error makes
        // every decoded form stale, so each loop has at most one, on its last pass).
        {"integer word forms giving way: results out of range, refused subscripts, zero "
         "divisors",
         "10 DEFINT A-Z: ON ERROR GOTO 100: DIM Q(4): A=32000: B=-32768: X!=0: C=0: D=0: E=0: "
         "F=0\n20 FOR I=-2 TO 2: X!=A+I*1000: E=I AND 6 OR 1 XOR I: F=(I>1)+(I=X!)+1: "
         "PRINT X!;E;F;: NEXT\n30 FOR I=4 TO 0 STEP -1: Q(I)=I*3: C=Q(I-1)+Q(I)+1: PRINT C;: NEXT\n"
         "40 FOR I=2 TO 5: Q(I)=I: PRINT Q(I);: NEXT\n"
         "50 FOR I=3 TO 0 STEP -1: D=7 MOD I+7\\I: PRINT D;: NEXT\n"
         "60 FOR I=3 TO -1 STEP -2: PRINT B\\I;B MOD I;: NEXT\n70 END\n"
         "100 PRINT \"E\";ERR;: RESUME NEXT\n",
         " 32000  1  1  33000  0  1  34000  1  0  13 "},
        {"single word forms giving way: overflow and division messages, integer targets",
         "10 ON ERROR GOTO 100: DIM S(4), T%(4): Z=0: X=0: Y=0: K%=0\n"
         "20 FOR I=1 TO 3: X=I*1E+37*6+1: PRINT X;: NEXT\n"
         "30 FOR I=1 TO 3: Y=I/(Z+I-3)-1: PRINT Y;: NEXT\n"
         "40 FOR I=1 TO 4: K%=I*2.5+.25: PRINT K%;: NEXT\n"
         "50 FOR I=1 TO 4: S(I*.75)=I/3: T%(I-.5)=S(I-1)+.5: PRINT S(1);T%(I-1);: NEXT\n"
         "60 END\n100 PRINT \"E\";ERR;: RESUME NEXT\n",
         " 6E+37  1.2E+38 "},
        {"word forms of functions and powers giving way at their errors and messages",
         "10 ON ERROR GOTO 100: X=0: Y=0: I%=0\n"
         "20 FOR I=3 TO 0 STEP -1: X=LOG(I)+SQR(I): PRINT X;: NEXT\n"
         "30 FOR I=1 TO 3: X=EXP(I*40): Y=SIN(I)*COS(I)-TAN(I)/ATN(I): PRINT X;Y;: NEXT\n"
         "35 FOR I=1 TO 3: X=SIN(I): Y=LOG(I)-COS(I): PRINT X;Y;2*ATN(I);: NEXT\n"
         "40 FOR I%=3 TO -1 STEP -1: X=(I%-2)^(1/3)+I%^2+(-2)^I%: Y=I%^-1: PRINT X;Y;: NEXT\n"
         "50 FOR I=1 TO 3: X=SQR(2-I): PRINT X;: NEXT\n60 END\n"
         "100 PRINT \"E\";ERR;: RESUME NEXT\n",
         ""},
        {"compiled chains over every operand kind and operator",
         "10 DEFINT I-N: DIM P%(5), S!(5): X!=0: Y%=0: Z!=0\n"
         "20 FOR I=0 TO 5: P%(I)=I*7-9: S!(I)=I/4: NEXT\n"
         "30 FOR T=1 TO 2: FOR I=0 TO 5: J=5-I: Y%=P%(I): X!=S!(J): Z!=X!: PRINT Y%;X!;Z!;"
         "P%(I)+I;P%(I)-P%(J);P%(J)*3;S!(I)*S!(J);S!(I)+X!;X!-.5;X!/S!(I);P%(I)>J;S!(I)<=X!;"
         "X!=.25: NEXT I,T\n",
         "-2  1  1 -1 -21  57  .25  1.25  .5  4  0 -1  0 "},
        {"element targets with a single subscript: whole, halves rounded, out of range",
         "10 ON ERROR GOTO 100: DIM M(4), N%(4): Y=0\n20 FOR X=0 TO 5 STEP .5: M(X)=X*2: "
         "N%(X)=X+1: Y=M(X)+N%(X): PRINT Y;: NEXT\n30 END\n100 PRINT \"E\";ERR;: RESUME NEXT\n",
         " 1  3  4  6  7  9  10  12  13 E 9 E 9 E 9  13 E 9 "},
        {"chains with unary operations and inner operators, integer and single mixed",
         "10 DEFINT I-N: B!=2.5: M=-32768: X!=0: Y%=0\n"
         "20 FOR T=1 TO 2: FOR I=-2 TO 2: X!=-I+ABS(I)*B!-SGN(I)+INT(B!)-I*B!+B!-I MOD 2: "
         "Y%=ABS(I)-I\\2: PRINT X!;Y%;ABS(I-1)=I+1;-B!>I*2;I+B!*2;B!*2=I*5;: NEXT I: "
         "PRINT -M;ABS(M);NOT I+I*3: NEXT T\n",
         ""},
        {"line numbers traced while decoded lines run",
         "10 TRON: FOR I=1 TO 3\n20 A=A+I: IF A>3 THEN 40\n30 NEXT I\n40 TROFF: PRINT A\n",
         "[20][30][20][30][20][40] 6 "},
        {"mixed types in relations",
         "10 A!=0.1: B#=0.1#: C%=1\n20 FOR I=1 TO 3: PRINT A!=B#;A!<>CSNG(B#);C%=1!;"
         "C%<1.5;0.1=A!;: NEXT\n",
         " 0  0 -1 -1 -1 "},
    };
    for (const Case& c : cases) {
        // Names the case in a failure message; `check` itself reports only the program text or its
        // output.
        SCOPED_TRACE(c.name);
        check(c.program, c.expected);
    }
}

// Error 7 from a deep subroutine chain falls at the same depth: near the stack's end the
// decoded forms give way to the text.
TEST(DecodedForms, StackOverflowAtTheSameDepth) {
    check("10 ON ERROR GOTO 100\n20 D=D+1: X=((((D+1)*2)+3)*(D-(D/2)))\n30 GOSUB 20\n"
          "100 PRINT ERR;ERL;D: END\n",
          " 7 ");
}

// A handler attached to an evaluator hook point after the program has run is still met: the
// decoded forms of the second run stand aside for it, and again run once it is detached.
TEST(DecodedForms, StandAsideWhileAnEvaluatorHookHasAHandler) {
    // `run` is not used here because one session has to live through all three RUNs: the handler
    // must arrive when decoded forms of this very program already exist.
    Session s(install_extension);
    const std::string program = "10 FOR I=1 TO 3: X=I^2: PRINT X;: NEXT\n";
    EXPECT_NE(s.type(program + "RUN\n").find(" 1  4  9 "), std::string::npos);
    // The handler takes over powers alone. Continue leaves other operators to the normal
    // evaluation; for a power it supplies a function that ignores both operands and yields 42, and
    // Complete says that the override is to be used.
    s.in.hooks.attach(Hook::eval_binary, [](Interp&, HookCall& call) {
        if (call.ch != op::power) return HookResult::Continue;
        static_cast<BinaryOverride*>(call.data)->apply = [](Interp&, const Value&, const Value&) {
            return Value::integer(42);
        };
        return HookResult::Complete;
    });
    // Only RUN is typed, so the program is not entered again. A decoded I^2 that went past the
    // hook would print 1, 4 and 9 here instead of 42 three times.
    EXPECT_NE(s.type("RUN\n").find(" 42  42  42 "), std::string::npos);
    // Attaching a null handler detaches the one above, so the last RUN must compute real squares
    // again.
    s.in.hooks.attach(Hook::eval_binary, nullptr);
    EXPECT_NE(s.type("RUN\n").find(" 1  4  9 "), std::string::npos);
}

// Random numeric expressions over every kind of operand, operator and function, evaluated on
// three passes (the second and third from the decoded form), with errors trapped.
class RandomExpressions : public testing::TestWithParam<unsigned> {};

// The test parameter seeds the generator, so a failing program comes back when the test is
// repeated with the same seed. The program is built once and then run both ways; building it
// separately for each run would draw different random numbers.
TEST_P(RandomExpressions, AgreeWithTheText) {
    std::mt19937 rng(GetParam());
    // Gives 0 to n-1, so `n` must be positive. The modulo is taken unsigned, which keeps the index
    // from going negative.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    // Z is not assigned anywhere, so it supplies zero divisors. B% is -1, -5 and -18 on the three
    // passes, which makes P%(B%) a subscript error each time it is evaluated; M(K), N%(1,K) and
    // P%(K) stay in range.
    const char* operands[] = {"A", "B%", "C#", "D!", "Z", "K", "M(K)", "N%(1,K)", "0", "1", "7",
                              "12", "300", "32767", "1.5", "2.5E+10", "1E-20", "0.1#",
                              "&H7FFF", "-3", ".5", "P%(K)", "P%(B%)"};
    // The word operators carry their own blanks, so that they stay apart from a neighbouring name
    // such as K.
    const char* binaries[] = {"+", "-", "*", "/", "^", "\\", " MOD ", " AND ", " OR ",
                              " XOR ", " EQV ", " IMP ", "<", ">", "=", "<=", ">=", "<>"};
    // SQR and LOG refuse negative arguments, CINT refuses values outside the integer range and EXP
    // can overflow, so errors and messages arise within larger expressions too.
    const char* functions[] = {"ABS", "SGN", "INT", "FIX", "SQR", "SIN", "COS", "TAN", "ATN",
                               "LOG", "EXP", "CINT", "CSNG", "CDBL"};
    // A std::function, because the lambda has to call itself. Beyond depth 3 an operand is forced,
    // which ends the recursion: starting from depth 0 there are at most four nested operators and
    // 16 operands. Of the ten draws three give an operand, three a binary operator and one each a
    // minus, NOT, parentheses and a function call.
    std::function<std::string(int)> expr = [&](int depth) -> std::string {
        int k = depth > 3 ? 0 : pick(10);
        switch (k) {
        case 0: case 1: case 2: return operands[pick(std::size(operands))];
        case 3: return "-" + expr(depth + 1);
        case 4: return "NOT " + expr(depth + 1);
        case 5: return "(" + expr(depth + 1) + ")";
        case 6: return std::string(functions[pick(std::size(functions))]) + "(" +
                       expr(depth + 1) + ")";
        // No parentheses are added, so the interpreter's own priorities decide the grouping: "A"
        // joined by * to "1+7" is read as (A*1)+7. This tests the order of operations as well as
        // the operators.
        default: return expr(depth + 1) + binaries[pick(std::size(binaries))] + expr(depth + 1);
        }
    };
    std::string program =
        "10 ON ERROR GOTO 9000\n20 DIM M(3), N%(2,3), P%(3)\n30 FOR K=1 TO 3: A=A+1.7: B%=B%*3-K: "
        "C#=C#-1/7#: D!=K*K: M(K)=K/3: N%(1,K)=K*100: P%(K)=K*1000-1500\n";
    for (int i = 0; i < 120; ++i) {
        int line = 100 + i;
        std::string e = expr(0);
        // Of the 120 lines, 40 are conditions, 40 assign to X, 20 to Y% and 20 to an element of
        // P%. The element's subscript starts at depth 2, so it holds at most two nested operators,
        // and it can itself fail or round.
        if (i % 3 == 0)
            program += std::to_string(line) + " IF " + e + " THEN PRINT \"T\"; ELSE PRINT \"F\";\n";
        else if (i % 3 == 1)
            program += std::to_string(line) + " X=" + e + ": PRINT X;\n";
        else if (i % 2 == 0)
            program += std::to_string(line) + " Y%=" + e + ": PRINT Y%;\n";
        else
            program += std::to_string(line) + " P%(" + expr(2) + ")=" + e + ": PRINT P%(K);\n";
    }
    // RESUME NEXT carries on after the failed statement, so one error does not end the test. ERR
    // and ERL go into the output, which makes the comparison cover which error occurred and where.
    program += "800 NEXT K: END\n9000 PRINT \"E\";ERR;ERL: RESUME NEXT\n";
    std::string read = run(program, false);
    std::string decoded = run(program, true);
    EXPECT_EQ(read, decoded);
    // Two empty or cut-off outputs would also be equal; the minimum length rules out such an
    // agreement.
    EXPECT_GT(read.size(), 2000u) << read;
    std::fprintf(stderr, "%s", read.substr(read.size() - 1500).c_str());  // the expressions ran and printed
}

INSTANTIATE_TEST_SUITE_P(DecodedForms, RandomExpressions, testing::Values(1u, 2u, 3u, 4u));

} // namespace
} // namespace basic
