// CHAIN and COMMON through whole sessions: which variables reach the chained program in which
// form of program file, and what a failing CHAIN leaves behind.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "file_session.h"

namespace basic {
namespace {

// A file session that also writes text program files, types whole sessions and reads the
// program text and variable area back.
struct ChainSession : FileSession {
    // A text program file as an editor writes it.
    void write(const std::string& name, const std::string& text) const {
        // Binary mode leaves the \r\n line ends of the text as given on every platform.
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    // What typing `typed` printed.
    std::string type(const std::string& typed) {
        size_t before = s.output.size();
        s.type(typed);
        return s.output.substr(before);
    }
    // Copies the bytes from `from` up to but not including `to`, so a snapshot stays the same
    // while later statements change the memory.
    std::vector<uint8_t> bytes(Addr from, Addr to) const {
        return std::vector<uint8_t>(s.in.mem.base + from, s.in.mem.base + to);
    }
    // The program text ends where the simple variables begin.
    std::vector<uint8_t> program() const { return bytes(s.in.program_start, s.in.variables_start); }
    // Covers the simple variables and the arrays behind them in one piece. String variables are
    // descriptors here, so equal snapshots mean that the strings also have the same lengths and
    // text addresses.
    std::vector<uint8_t> variables() const { return bytes(s.in.variables_start, s.in.arrays_end); }
};

// One chained run. With an empty overlay name, `typed` itself enters and saves the program to
// chain to, then types NEW and enters the program that chains.
struct ChainCase {
    const char* what;
    const char* overlay_name;  // a text program file written before the session, or ""
    const char* overlay;
    const char* typed;
    const char* expected;  // the output of the last RUN
};

// The expected output shows what survived, since a lost number prints as 0 and a lost string as
// nothing. In the first case A, B$ and C%(2) give 1.5, ST and -4, while D prints 0 and E$ is
// empty. The DEFINT K cases work alike: K=2.5 prints 2.5 once the types are set back, and 3 where
// they are kept. DIM Z(0) gives error 9 as long as OPTION BASE 1 is in force.
const ChainCase chain_cases[] = {
    {"COMMON keeps a simple variable, a string and an array; the others are gone", "", "",
     "10 PRINT A;B$;C%(2);D;E$\nSAVE \"TOK\"\nNEW\n"
     "10 COMMON A,B$,C%()\n20 A=1.5: B$=\"S\"+\"T\": DIM C%(2): C%(2)=-4: D=8: E$=\"X\"\n"
     "30 CHAIN \"TOK\"\n",
     " 1.5 ST-4  0 \n"},
    {"COMMON after END, in a line never run, after THEN, ELSE and DATA", "", "",
     "10 PRINT A;B;C;D\nSAVE \"TOK\"\nNEW\n"
     "10 A=1: B=2: C=3: D=4: CHAIN \"TOK\"\n20 END\n"
     "30 IF A THEN COMMON A ELSE COMMON B\n40 DATA 1,\"::\": COMMON C\n",
     " 1  2  3  0 \n"},
    {"a name COMMON gives without a variable keeps nothing", "", "",
     "10 PRINT X;Y\nSAVE \"TOK\"\nNEW\n10 COMMON X,Y,Z(),W$: X=5: CHAIN \"TOK\"\n", " 5  0 \n"},
    {"ALL keeps every variable, with a scrambled file", "", "",
     "10 PRINT A;B$;C(1)\nSAVE \"SCR\",P\nNEW\n"
     "10 A=3: B$=\"IN TEXT\": C(1)=7: CHAIN \"SCR\",,ALL\n",
     " 3 IN TEXT 7 \n"},
    {"the start line may be an expression", "", "",
     "10 PRINT \"TEN\"\n20 PRINT \"TWENTY\";N\nSAVE \"TOK\"\nNEW\n"
     "10 COMMON N: N=2: CHAIN \"TOK\",N*10\n",
     "TWENTY 2 \n"},
    {"a text file goes through the line store and keeps the strings of the program text",
     "TEXT.BAS", "10 PRINT A$;\"/\";B$(1)\r\n20 X$=STRING$(250,\"-\"): X=FRE(\"\"): PRINT A$\r\n",
     "10 COMMON A$,B$(): A$=\"LITERAL\": READ B$(1): CHAIN \"TEXT\"\n20 DATA FROM DATA\n",
     "LITERAL/FROM DATA\nLITERAL\n"},
    {"user functions never stay, not even with ALL", "TEXT.BAS",
     "10 ON ERROR GOTO 30: PRINT A: PRINT FNF(1)\n20 END\n30 PRINT \"ERR\";ERR: END\n",
     "10 DEF FNF(X)=X: A=FNF(4): CHAIN \"TEXT\",,ALL\n", " 4 \nERR 18 \n"},
    {"a plain CHAIN sets the DEF types back but keeps the OPTION BASE value", "TEXT.BAS",
     "10 ON ERROR GOTO 30: K=2.5: PRINT K: DIM Z(0)\n20 END\n30 PRINT \"ERR\";ERR: END\n",
     "10 DEFINT K: OPTION BASE 1: CHAIN \"TEXT\"\n", " 2.5 \nERR 9 \n"},
    {"with no array kept OPTION BASE may be given again", "TEXT.BAS",
     "10 OPTION BASE 0: DIM Z(0): PRINT \"BASE 0\"\n", "10 OPTION BASE 1: CHAIN \"TEXT\"\n",
     "BASE 0\n"},
    {"CHAIN MERGE keeps the DEF types and OPTION BASE and starts at the given line", "OVL.BAS",
     "1000 ON ERROR GOTO 1030: K=2.5: PRINT K: DIM Z(0)\n1010 END\n1030 PRINT \"ERR\";ERR: END\n",
     "10 DEFINT K: OPTION BASE 1: CHAIN MERGE \"OVL\",1000\n", " 3 \nERR 9 \n"},
    {"DELETE removes the old lines before the new ones are merged", "OVL.BAS",
     "2000 PRINT \"NEW\"\n",
     "10 CHAIN MERGE \"OVL\",2000,DELETE 1000-2999\n1000 PRINT \"OLD\"\n2000 PRINT \"OLD\"\n"
     "2010 PRINT \"OLD\"\n",
     "NEW\n"},
    {"open files stay open and the stack starts empty", "", "",
     "10 PRINT #1,\"TWO\": CLOSE: OPEN \"I\",#1,\"F.TXT\": LINE INPUT #1,A$: LINE INPUT #1,B$\n"
     "20 PRINT A$;B$: RETURN\nSAVE \"TOK\"\nNEW\n"
     "10 OPEN \"O\",#1,\"F.TXT\": PRINT #1,\"ONE\": GOSUB 20\n20 CHAIN \"TOK\"\n",
     "ONETWO\nRETURN БЕЗ GOSUB В СТРОКЕ 20\n"},
};

TEST(Chain, CasesRunAsTheChainedProgramSeesThem) {
    for (const ChainCase& c : chain_cases) {
        ChainSession f;
        // The text program has to be on disk before RUN, because the chaining program only names
        // it.
        if (*c.overlay_name) f.write(c.overlay_name, c.overlay);
        f.type(c.typed);
        // The prompt appears when the next line is asked for, so it heads this output and not that
        // of the text typed before.
        EXPECT_EQ(f.type("RUN\n"), std::string("БЕЙСИК:\nRUN\n") + c.expected) << c.what;
        // The marks that make CHAIN keep strings, variables and files must be back at zero
        // afterwards, also in the cases where the chained program stops with an error.
        EXPECT_EQ(f.s.in.keep_strings, 0) << c.what;
        EXPECT_EQ(f.s.in.keep_variables, 0) << c.what;
        EXPECT_EQ(f.s.in.mem[layout::keep_files], 0) << c.what;
    }
}

// A program that stops with variables of every kind, strings made at run time only.
constexpr const char* self_program =
    "10 IF A THEN 50\n"
    "20 A=1: B%=-2: C#=1/3#: D$=STRING$(5,\"D\"): DIM E$(2), F!(1,2)\n"
    "30 E$(1)=\"E\"+\"1\": E$(2)=D$+D$: F!(1,2)=0.5: SAVE \"SELF\": STOP\n"
    "50 STOP\n"
    "60 COMMON A,B%,C#,D$,E$(),F!()\n";

TEST(Chain, ChainingToTheSameProgramKeepsTheVariableAreaByteForByte) {
    for (const char* statement : {"CHAIN \"SELF\",50,ALL\n", "CHAIN \"SELF\",50\n"}) {
        ChainSession f;
        f.type(std::string(self_program) + "RUN\n");
        std::vector<uint8_t> vars = f.variables();
        Addr string_bottom = f.s.in.string_bottom;
        std::string out = f.type(statement);
        EXPECT_NE(out.find("В СТРОКЕ 50"), std::string::npos) << statement << out;
        EXPECT_EQ(f.variables(), vars) << statement;
        // The strings were computed at run time and so lie in the string space, not in the program
        // text. Keeping them must need no further copies.
        EXPECT_EQ(f.s.in.string_bottom, string_bottom) << statement;
        // Reads the values through the kept records: E$(2) is D$ twice, ten letters D, and .5 has
        // a blank in the place of its sign.
        EXPECT_NE(f.type("PRINT E$(2);F!(1,2)\n").find("\nDDDDDDDDDD .5 \n"), std::string::npos)
            << statement;
    }
}

struct FailingChain {
    const char* statement;
    const char* message;
};

const FailingChain failing_chains[] = {
    {"CHAIN \"NOPE\"", "ФАЙЛ НЕ НАЙДЕН"},
    {"CHAIN MERGE \"SELF\"", "НЕПРАВИЛЬНОЕ ИСПОЛЬЗОВАНИЕ ФАЙЛА"},
    {"CHAIN \"SELF\",,DELETE 40", "НЕДОПУСТИМОЕ ЗНАЧЕНИЕ ПАРАМЕТРА"},
    {"CHAIN \"SELF\",,DELETE 25-45", "НЕДОПУСТИМОЕ ЗНАЧЕНИЕ ПАРАМЕТРА"},
    {"CHAIN \"SELF\",,ALL,DELETE", "СИНТАКСИЧЕСКАЯ ОШИБКА"},
    {"CHAIN \"SELF\",,ALL DELETE 10", "СИНТАКСИЧЕСКАЯ ОШИБКА"},
    {"CHAIN \"SELF\",10,20", "СИНТАКСИЧЕСКАЯ ОШИБКА"},
    {"CHAIN \"CAS1:X\"", "УСТРОЙСТВО НЕДОПУСТИМО"},
};

TEST(Chain, AFailingChainLeavesProgramAndVariablesAsTheyWere) {
    for (const FailingChain& c : failing_chains) {
        ChainSession f;
        f.type(std::string(self_program) + "RUN\n");
        // Both areas are copied before the statement, because a CHAIN that fails must not have
        // replaced the old program or dropped a variable yet.
        std::vector<uint8_t> program = f.program(), vars = f.variables();
        Addr string_bottom = f.s.in.string_bottom;
        std::string out = f.type(std::string(c.statement) + "\n");
        EXPECT_NE(out.find(c.message), std::string::npos) << c.statement << out;
        EXPECT_EQ(f.program(), program) << c.statement;
        EXPECT_EQ(f.variables(), vars) << c.statement;
        EXPECT_EQ(f.s.in.string_bottom, string_bottom) << c.statement;
    }
}

TEST(Chain, AMissingStartLineIsErrorFiveWithTheKeptVariablesInPlace) {
    ChainSession f;
    f.type(std::string(self_program) + "RUN\n");
    std::vector<uint8_t> vars = f.variables();
    std::string out = f.type("CHAIN \"SELF\",40\n");
    // The line end directly after the message shows that no line number is reported.
    EXPECT_NE(out.find("НЕДОПУСТИМОЕ ЗНАЧЕНИЕ ПАРАМЕТРА\n"), std::string::npos) << out;
    EXPECT_EQ(f.variables(), vars);
    EXPECT_EQ(f.s.in.keep_strings, 0);
}

TEST(Chain, ABadCommonListIsASyntaxErrorOfItsLine) {
    ChainSession f;
    std::string out = f.type("10 X=1: SAVE \"ME\": CHAIN \"ME\"\n20 COMMON X(1)\nRUN\n");
    EXPECT_NE(out.find("СИНТАКСИЧЕСКАЯ ОШИБКА В СТРОКЕ 20"), std::string::npos) << out;
}

TEST(Chain, AProgramThatDoesNotFitUnderTheKeptVariablesIsClearedWithErrorSeven) {
    ChainSession f;
    std::string lines;
    // The 40 lines hold 100 letters each, so the program takes more than 4000 bytes.
    for (int n = 1; n <= 40; ++n)
        lines += std::to_string(n) + " PRINT \"" + std::string(100, 'P') + "\"\r\n";
    f.write("BIGTEXT.BAS", lines);
    // Loading the text and saving it again turns it into a tokenised file, and that form is the
    // one chained to.
    f.type("LOAD \"BIGTEXT\"\nSAVE \"BIG\"\nNEW\n");
    // A#(7000) has 7001 elements of 8 bytes, 56008 bytes in all. ALL obliges CHAIN to keep them,
    // which leaves too little of the 64 KB segment for the new program.
    std::string out = f.type("10 OPEN \"O\",#1,\"F.TXT\": DIM A#(7000): CHAIN \"BIG\",,ALL\nRUN\n");
    EXPECT_NE(out.find("НЕ ХВАТАЕТ ПАМЯТИ"), std::string::npos) << out;
    // A zero word at the start of the program area marks an empty program.
    EXPECT_EQ(f.s.in.mem.word(f.s.in.program_start), 0) << "the program is cleared";
    // The file opened before the CHAIN stays open for output even though the program that opened
    // it is gone.
    EXPECT_EQ(fcb_mode(f.s.in, fcb_address(f.s.in, 1)), file_mode::output);
    // An empty string space has its bottom at its top.
    EXPECT_EQ(f.s.in.string_bottom, f.s.in.string_top);
    EXPECT_EQ(f.s.in.mem[layout::keep_files], 0);
}

} // namespace
} // namespace basic
