// Variables and arrays as packed records in the data area, seen through VARPTR, PEEK and FRE;
// the statements that create, remove and exchange them; raw memory access.
#include <chrono>
#include <thread>

#include "console/screen.h"
#include "core_eval_fixture.h"
#include "core_session.h"
#include "platform/keyboard.h"

namespace basic::testing {
namespace {

using Variables = ExprFixture;

TEST_F(Variables, SimpleRecordsArePackedInCreationOrder) {
    ASSERT_EQ(run("A%=258:AB1.XYZ#=1"), no_error);
    Addr a = varptr("A%");
    EXPECT_EQ(a, in.variables_start + 4);
    const uint8_t a_record[] = {2, 'A', 0, 0, 2, 1};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(in.mem[a - 4 + i], a_record[i]) << i;
    EXPECT_EQ(value_of("PEEK(VARPTR(A%))+256*PEEK(VARPTR(A%)+1)"), " 258");
    // The next record: type 8, 'A', 'B', five further characters with bit 7 set, the value.
    Addr b = varptr("AB1.XYZ#");
    EXPECT_EQ(b, a + 2 + 4 + 5);
    EXPECT_EQ(in.mem[b - 9], 8);
    EXPECT_EQ(in.mem[b - 6], 5);
    EXPECT_EQ(in.mem[b - 5], '1' | 0x80);
    EXPECT_EQ(in.arrays_start, b + 8);
    ASSERT_EQ(eval_error("VARPTR$(AB1.XYZ#)"), no_error);
    StringRef v = read_descriptor(in, in.acc.descriptor());
    ASSERT_EQ(v.length, 3);
    EXPECT_EQ(in.mem[v.text], 8);
    EXPECT_EQ(in.mem.word(static_cast<Addr>(v.text + 1)), b);
}

TEST_F(Variables, FreeSpaceShrinksByTheRecordSizes) {
    auto fre = [&] {
        EXPECT_EQ(eval_error("FRE(0)"), no_error);
        return std::stoi(accumulator_text());
    };
    int before = fre();
    run("C#=1");
    EXPECT_EQ(fre(), before - 12);  // header 4 + 8 value bytes
    run("DIM D%(2,3)");
    EXPECT_EQ(fre(), before - 12 - (4 + 2 + 1 + 2 * 2 + 12 * 2));
    run("ERASE D%");
    EXPECT_EQ(fre(), before - 12);
    EXPECT_EQ(fre(), static_cast<int>(in.string_bottom - in.arrays_end));
}

TEST_F(Variables, NamesTypesAndDefaultTypes) {
    ASSERT_EQ(run(R"(A=1.5:A%=2:A$="X":A#=4:AB1.X=5:AB1.Y=6)"), no_error);
    EXPECT_EQ(value_of("A"), " 1.5");
    EXPECT_EQ(value_of("A%"), " 2");
    EXPECT_EQ(value_of("A$"), "X");
    EXPECT_EQ(value_of("A#"), " 4");
    EXPECT_EQ(value_of("AB1.X+AB1.Y"), " 11");
    const std::string long_name = "L" + std::string(39, 'X');  // 40 characters in all
    EXPECT_EQ(run(long_name + "=7"), no_error);
    EXPECT_EQ(value_of(long_name), " 7");
    EXPECT_EQ(run(long_name + "X=7"), err::syntax);

    ASSERT_EQ(run("X=1.5:DEFINT I-N,X:I=2.6"), no_error);
    EXPECT_EQ(value_of("I"), " 3");
    EXPECT_EQ(value_of("X"), " 0");  // X is now another variable; the single keeps its value
    EXPECT_EQ(value_of("X!"), " 1.5");
    EXPECT_EQ(run("DEFSTR S:S=1"), err::type_mismatch);
    EXPECT_EQ(run(R"(S="Q":T=1)"), no_error);
    EXPECT_EQ(value_of("S+S"), "QQ");
    EXPECT_EQ(run("DEFDBL Z-A"), err::syntax);
    EXPECT_EQ(run("DEFSNG 1"), err::syntax);
}

TEST_F(Variables, ImplicitArraysAndOptionBase) {
    EXPECT_EQ(run("A(10)=1"), no_error);
    EXPECT_EQ(run("A(11)=1"), err::subscript_out_of_range);
    EXPECT_EQ(run("A(-1)=1"), err::illegal_function_call);
    EXPECT_EQ(run("A(1,1)=1"), err::subscript_out_of_range);
    EXPECT_EQ(run("OPTION BASE 1"), err::duplicate_definition);  // an array exists
    EXPECT_EQ(run("OPTION BASE 0:OPTION BASE 0"), no_error);
    EXPECT_EQ(run("OPTION BASE 1"), err::duplicate_definition);

    run_stored("REM");  // clears the variables and the base
    EXPECT_EQ(run("OPTION BASE 1:B(10)=1"), no_error);
    EXPECT_EQ(run("B(0)=1"), err::subscript_out_of_range);
    EXPECT_EQ(varptr("B(10)") - varptr("B(1)"), 9 * 4);
}

TEST_F(Variables, DimEraseAndElementPlacement) {
    EXPECT_EQ(run("A(1)=2:DIM A(5)"), err::duplicate_definition);
    EXPECT_EQ(run("ERASE A:DIM A(5):A(5)=3"), no_error);
    EXPECT_EQ(value_of("A(5)"), " 3");
    EXPECT_EQ(run("ERASE Q"), err::illegal_function_call);
    EXPECT_EQ(run("DIM M(2,3)"), no_error);
    EXPECT_EQ(varptr("M(1,2)") - varptr("M(0,0)"), (1 + 3 * 2) * 4);
    EXPECT_EQ(run("M(3,0)=1"), err::subscript_out_of_range);
    EXPECT_EQ(run("DIM N(-1)"), err::illegal_function_call);
    EXPECT_EQ(run("DIM P#(100,100)"), err::subscript_out_of_range);  // over 64 KB of elements
    EXPECT_EQ(run("DIM Q(8000)"), no_error);
    Addr end = in.arrays_end;
    EXPECT_EQ(run("DIM R(8000)"), err::out_of_memory);
    EXPECT_EQ(in.arrays_end, end);  // nothing half-created
}

TEST_F(Variables, CreatingASimpleVariableMovesTheArrays) {
    run("DIM A(3):A(1)=5:A(3)=7");
    Addr element = varptr("A(1)");
    run("B=1");
    EXPECT_EQ(varptr("A(1)"), element + 8);
    EXPECT_EQ(value_of("A(1)+A(3)"), " 12");
    // ERASE of the first array moves the later ones down over it.
    run("DIM C%(2):C%(2)=9:ERASE A");
    EXPECT_EQ(value_of("C%(2)"), " 9");
    EXPECT_EQ(in.arrays_start + 4 + 2 + 1 + 2 + 3 * 2, in.arrays_end);
}

TEST_F(Variables, Swap) {
    EXPECT_EQ(run("A=1:SWAP A,B"), err::illegal_function_call);  // creating B moved the arrays
    EXPECT_EQ(run("B=0:SWAP A,B"), no_error);
    EXPECT_EQ(value_of("A*10+B"), " 1");
    EXPECT_EQ(run("SWAP A,B$"), err::type_mismatch);

    run(R"(X$="ONE":Y$="TWO":DIM Z%(2):Z%(1)=5)");
    Addr x = varptr("X$"), y = varptr("Y$");
    StringRef dx = read_descriptor(in, x), dy = read_descriptor(in, y);
    uint16_t free = free_bytes(in);
    EXPECT_EQ(run("SWAP X$,Y$:SWAP Z%(1),Z%(2)"), no_error);
    EXPECT_EQ(read_descriptor(in, x).text, dy.text);  // only the descriptors changed places
    EXPECT_EQ(read_descriptor(in, y).text, dx.text);
    EXPECT_EQ(free_bytes(in), free);
    EXPECT_EQ(value_of("X$+Y$"), "TWOONE");
    EXPECT_EQ(value_of("Z%(2)"), " 5");
}

TEST_F(Variables, StringAssignmentKeepsProgramTextInPlaceAndCopiesTheRest) {
    ASSERT_EQ(run_stored(R"(A$="ABC":B$=A$:C$=LEFT$(A$,2):D$=C$)"), no_error);
    StringRef a = read_descriptor(in, varptr("A$"));
    EXPECT_GT(a.text, in.program_start);
    EXPECT_LT(a.text, in.variables_start);
    EXPECT_EQ(read_descriptor(in, varptr("B$")).text, a.text);  // program text is shared
    // LEFT$'s text changes hands without a copy; D$ gets its own copy of C$'s.
    EXPECT_EQ(in.string_top - in.string_bottom, 2 + 2);
    StringRef c = read_descriptor(in, varptr("C$"));
    StringRef d = read_descriptor(in, varptr("D$"));
    EXPECT_EQ(c.text, in.string_top - 1);
    EXPECT_EQ(d.text, in.string_bottom + 1);
    // A line typed in direct mode lives in a buffer: its constants are copied.
    ASSERT_EQ(run(R"(E$="XY")"), no_error);
    EXPECT_EQ(read_descriptor(in, varptr("E$")).text, in.string_bottom + 1);
    EXPECT_EQ(value_of("A$+B$+C$+D$+E$"), "ABCABCABABXY");
}

TEST_F(Variables, PeekPokeAndDefSeg) {
    EXPECT_EQ(run("POKE -1,77"), no_error);
    EXPECT_EQ(value_of("PEEK(65535)"), " 77");
    EXPECT_EQ(value_of("PEEK(-1)"), " 77");
    EXPECT_EQ(eval_error("PEEK(65536)"), err::overflow);
    EXPECT_EQ(run("POKE 0,256"), err::illegal_function_call);
    EXPECT_EQ(run("DEF SEG=&H2000:POKE 5,9"), no_error);
    EXPECT_EQ(mem_read(machine, 0x20005), 9);
    EXPECT_EQ(value_of("PEEK(5)"), " 9");
    EXPECT_EQ(run("DEF SEG:POKE 5,3"), no_error);
    EXPECT_EQ(in.mem[5], 3);
}

TEST_F(Variables, MachineCodeEntriesAndWait) {
    EXPECT_EQ(run("DEF USR1=&H100"), no_error);
    EXPECT_EQ(in.expr.usr_entry[1], 0x100);
    EXPECT_EQ(eval_error("USR2(0)"), err::illegal_function_call);
    EXPECT_EQ(eval_error("USR(\"A\"+1)"), err::type_mismatch);  // the argument is evaluated
    EXPECT_EQ(run("A=1:CALL A(B,C"), err::syntax);
    // A routine that only returns (RETF 4), in a segment of its own.
    EXPECT_EQ(run("DEF SEG=&H2000:POKE 1,&HCA:POKE 2,4:POKE 3,0:CALL A(B,C):DEF SEG"), no_error);
    in.break_flag = 1;  // a port that never changes: only Ctrl-Break ends the wait
    EXPECT_EQ(run("WAIT &H3FF,0"), no_error);
}

// Ctrl-Break pressed while WAIT waits on a port that never changes: the key reaches the
// machine as a host posts it, the wait ends and the program stops as at a break between
// statements; CONT goes on after WAIT.
TEST(Wait, CtrlBreakFromTheKeyboardEndsTheWait) {
    Session s(install_keyboard_handlers);
    std::thread host([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        post_ctrl_break(s.machine);
    });
    std::string out = s.type(
        "10 PRINT \"W\"\n"
        "20 WAIT &H3FF,255,255\n"
        "30 PRINT \"AFTER\"\n"
        "RUN\n"
        "CONT\n");
    host.join();
    size_t run = out.find("RUN\n");
    ASSERT_NE(run, std::string::npos) << out;
    EXPECT_EQ(out.substr(run + 4), "W\n^C\nОСТАНОВ В СТРОКЕ 20\nБЕЙСИК:\nCONT\nAFTER\n");
}

} // namespace
} // namespace basic::testing
