// Strings: the string functions, the MID$ statement, and string space with its collector run
// often by a small data area.
#include "core_eval_fixture.h"

namespace basic::testing {
namespace {

using Strings = ExprFixture;

struct Case {
    const char* expression;
    const char* value;
};

TEST_F(Strings, Functions) {
    // INSTR with an empty pattern gives the start position, but 0 when the start lies past the
    // text, as for 5 in ABC or 1 in an empty string. In AAB the search for AB must go back to the
    // second A after its first try fails. STRING$ repeats just the first character of XY, and VAL
    // stops at the first character that cannot belong to a number. LEFT$ counts 8-bit characters,
    // so 3 gives three Cyrillic letters, not three UTF-8 bytes.
    const Case cases[] = {
        {R"(LEFT$("ABC",0))", ""},         {R"(LEFT$("ABC",2))", "AB"},
        {R"(RIGHT$("ABC",5))", "ABC"},     {R"(RIGHT$("ABC",1))", "C"},
        {R"(MID$("ABCDE",2,2))", "BC"},    {R"(MID$("ABC",4))", ""},
        {R"(MID$("ABCDE",3))", "CDE"},     {R"(MID$("ABC",2,200))", "BC"},
        {R"(INSTR("ABCABC","C"))", " 3"},  {R"(INSTR(4,"ABCABC","C"))", " 6"},
        {R"(INSTR("ABC",""))", " 1"},      {R"(INSTR(5,"ABC",""))", " 0"},
        {R"(INSTR("",""))", " 0"},         {R"(INSTR("ABC","CD"))", " 0"},
        {R"(INSTR("AAB","AB"))", " 2"},    {R"(INSTR("abc","B"))", " 0"},
        {R"(STRING$(3,"XY"))", "XXX"},     {R"(STRING$(2,65))", "AA"},
        {R"(SPACE$(0))", ""},              {R"(SPACE$(2)+"|")", "  |"},
        {R"(VAL("  12AB"))", " 12"},       {R"(VAL(""))", " 0"},
        {R"(VAL("-1.5E2"))", "-150"},      {R"(VAL("X1"))", " 0"},
        {R"(STR$(5))", " 5"},              {R"(STR$(-5))", "-5"},
        {R"(HEX$(-1))", "FFFF"},           {R"(HEX$(255))", "FF"},
        {R"(OCT$(8))", "10"},              {R"(LEN("ABCD"))", " 4"},
        {R"(ASC("A"))", " 65"},            {R"(CHR$(66)+CHR$(0)="B"+CHR$(0))", "-1"},
        {R"(ASC(CHR$(208)))", " 208"},     {R"(LEFT$("Привет",3))", "При"},
    };
    for (const Case& c : cases) EXPECT_EQ(value_of(c.expression), c.value) << c.expression;
    // The stack of temporary string descriptors is back at its base, so none of these expressions
    // left an entry behind.
    EXPECT_EQ(in.expr.temp_top, layout::temp_descriptors);
}

TEST_F(Strings, FunctionErrors) {
    // STRING$ of an empty string fails because there is no first character to repeat, and HEX$
    // overflows at 65536, the first value beyond 16 bits.
    const struct {
        const char* expression;
        uint8_t code;
    } cases[] = {
        {R"(ASC(""))", err::illegal_function_call},
        {R"(CHR$(256))", err::illegal_function_call},
        {R"(CHR$(-1))", err::illegal_function_call},
        {R"(MID$("ABC",0))", err::illegal_function_call},
        {R"(INSTR(0,"A","A"))", err::illegal_function_call},
        {R"(STRING$(2,""))", err::illegal_function_call},
        {R"(LEFT$(1,1))", err::type_mismatch},
        {R"(LEN(1))", err::type_mismatch},
        {R"(STR$("A"))", err::type_mismatch},
        {R"(INSTR("A",1))", err::type_mismatch},
        {R"(HEX$(65536))", err::overflow},
    };
    for (const auto& c : cases) EXPECT_EQ(eval_error(c.expression), c.code) << c.expression;
}

TEST_F(Strings, MidStatementChangesTheVariableButNeverTheProgram) {
    // A$ may point straight at the literal inside the stored line, so MID$ has to give the
    // variable its own copy before it writes. The listing below shows that the program still holds
    // HELLO.
    ASSERT_EQ(run_stored(R"(A$="HELLO":MID$(A$,2)="EY")"), no_error);
    EXPECT_EQ(value_of("A$"), "HEYLO");
    // The text of a stored line starts after 4 bytes, the link and the line number.
    EXPECT_NE(detokenized_text(in, static_cast<TextPos>(in.program_start + 4)).find("\"HELLO\""),
              std::string::npos);
    // MID$ cannot lengthen A$: from position 5 there is room for X alone. Below, a length of 0
    // changes nothing, and position 6, past the end, is an error.
    EXPECT_EQ(run(R"(MID$(A$,5)="XYZ")"), no_error);
    EXPECT_EQ(value_of("A$"), "HEYLX");
    EXPECT_EQ(run(R"(MID$(A$,1,0)="Q":MID$(A$,2,1)="12")"), no_error);
    EXPECT_EQ(value_of("A$"), "H1YLX");
    EXPECT_EQ(run(R"(MID$(A$,6)="X")"), err::illegal_function_call);
    EXPECT_EQ(run(R"(MID$(N,1)="X")"), err::type_mismatch);
}

// A data area of a few kilobytes, so that string space fills quickly.
struct SmallStringSpace : ExprFixture {
    SmallStringSpace() : ExprFixture(0x1400 + 2048, 300) {}

    // The text S$(k) must hold after the assignment in round `i`.
    static std::string expected(int i) {
        // Round 399 gives 30 letters J and then 399. The number makes the rounds differ, so a slot
        // that took over another's bytes is noticed.
        return std::string(30 + i % 7, static_cast<char>('A' + i % 26)) + std::to_string(i);
    }
};

TEST_F(SmallStringSpace, CollectorKeepsEveryLiveString) {
    // Joining two literals builds K$ in string space, where the collector has to preserve it
    // although it is not assigned again.
    ASSERT_EQ(run("DIM S$(19):K$=\"KEEP\"+\"ME\""), no_error);
    int collections = 0;
    for (int i = 0; i < 400; ++i) {
        // String space fills downwards, so a bottom that is higher after the assignment means that
        // the collector ran.
        Addr bottom = in.string_bottom;
        std::string line = "S$(" + std::to_string(i % 20) + ")=STRING$(" +
                           std::to_string(30 + i % 7) + ",\"" + char('A' + i % 26) +
                           "\")+MID$(STR$(" + std::to_string(i) + "),2)";
        ASSERT_EQ(run(line), no_error) << line;
        if (in.string_bottom > bottom) ++collections;
    }
    EXPECT_GT(collections, 5);
    // Slot k was last set in round 380 + k, as 380 is a multiple of 20.
    for (int k = 0; k < 20; ++k)
        EXPECT_EQ(value_of("S$(" + std::to_string(k) + ")"), expected(380 + k)) << k;
    EXPECT_EQ(value_of("K$"), "KEEPME");
    // After a collection nothing is left to squeeze out.
    EXPECT_EQ(eval_error(R"(FRE(""))"), no_error);
    std::string first = accumulator_text();
    EXPECT_EQ(eval_error(R"(FRE(""))"), no_error);
    EXPECT_EQ(accumulator_text(), first);
    // FRE reports the gap between the end of the arrays and the lowest string.
    EXPECT_EQ(std::stoi(first), static_cast<int>(in.string_bottom - in.arrays_end));
}

TEST_F(SmallStringSpace, ExhaustedStringSpaceLeavesTheStringsIntact) {
    ASSERT_EQ(run("DIM S$(9)"), no_error);
    int filled = 0;
    uint8_t code = no_error;
    // The first refused assignment ends the loop, so `filled` counts the slots whose text is
    // checked below.
    while (code == no_error && filled < 10) {
        code = run("S$(" + std::to_string(filled) + ")=STRING$(250,\"" +
                   char('A' + filled) + "\")");
        if (code == no_error) ++filled;
    }
    EXPECT_EQ(code, err::out_of_string_space);
    ASSERT_GT(filled, 2);
    for (int k = 0; k < filled; ++k)
        EXPECT_EQ(value_of("S$(" + std::to_string(k) + ")"), std::string(250, 'A' + k)) << k;
    // Freed strings make room again.
    EXPECT_EQ(run(R"(S$(0)="":S$(1)=STRING$(250,"Z"))"), no_error);
    // The new S$(1) is built while its old text still exists, so it relies on the space that S$(0)
    // gave up.
    EXPECT_EQ(value_of("LEFT$(S$(1),3)+S$(0)"), "ZZZ");
}

TEST_F(SmallStringSpace, CollectorWalksTheParameterBlocks) {
    // Garbage first and little free space, so that the inner body collects while the outer
    // function's block is saved on the machine stack.
    ASSERT_EQ(run("DIM G$(6)"), no_error);
    for (int k = 0; k < 7; ++k)
        ASSERT_EQ(run("G$(" + std::to_string(k) + ")=STRING$(200,\"G\")"), no_error);
    // Emptying four of the seven leaves 800 bytes of garbage to squeeze out beside 600 bytes of
    // live text.
    ASSERT_EQ(run(R"(G$(0)="":G$(1)="":G$(2)="":G$(3)="")"), no_error);
    ASSERT_EQ(run("DEF FNI$(A$)=A$+STRING$(150,\"-\")+A$:"
                  "DEF FNO$(B$)=B$+FNI$(B$+\"!\")+B$:"
                  "R$=FNO$(LEFT$(\"XYZW\",3))"),
              no_error);
    // FNI$ gets XYZ! and returns 4 + 150 + 4 = 158 characters; FNO$ puts XYZ on both sides, 164 in
    // all. B$ is read again after the inner call, so its descriptor in the saved block must follow
    // the string if the collector moves it.
    EXPECT_EQ(value_of("LEFT$(R$,7)"), "XYZXYZ!");
    EXPECT_EQ(value_of("RIGHT$(R$,7)"), "XYZ!XYZ");
    EXPECT_EQ(value_of("LEN(R$)"), " 164");
}

} // namespace
} // namespace basic::testing
