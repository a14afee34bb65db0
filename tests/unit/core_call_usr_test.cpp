// CALL and USR entering machine code that a program POKEd: arguments by their data-area
// offsets, the USR value area, ROM services, errors, and Ctrl-Break ending an endless routine.
#include <chrono>
#include <thread>

#include "console/screen.h"
#include "core_eval_fixture.h"
#include "core_session.h"
#include "platform/keyboard.h"

namespace basic::testing {
namespace {

using CallUsr = ExprFixture;
using Code = std::vector<uint8_t>;

// "DEF SEG=&H2000:POKE 0,b0:POKE 1,b1:..." placing `code` at 2000:offset.
std::string poke_routine(const Code& code, unsigned offset = 0) {
    std::string s = "DEF SEG=&H2000";
    for (size_t i = 0; i < code.size(); ++i)
        s += ":POKE " + std::to_string(offset + i) + "," + std::to_string(code[i]);
    return s;
}

// Adds the integers whose offsets are the first two arguments into the third.
const Code add_routine = {
    0x55,              // PUSH BP
    0x89, 0xE5,        // MOV BP,SP
    0x8B, 0x5E, 0x0A,  // MOV BX,[BP+10]  first argument
    0x8B, 0x07,        // MOV AX,[BX]
    0x8B, 0x5E, 0x08,  // MOV BX,[BP+8]   second
    0x03, 0x07,        // ADD AX,[BX]
    0x8B, 0x5E, 0x06,  // MOV BX,[BP+6]   third
    0x89, 0x07,        // MOV [BX],AX
    0x5D,              // POP BP
    0xCA, 0x06, 0x00,  // RETF 6
};

TEST_F(CallUsr, CallAddsItsArgumentsIntoTheThird) {
    ASSERT_EQ(run(poke_routine(add_routine)), no_error);
    ASSERT_EQ(run("A%=12:B%=30:C%=0:R=0:CALL R(A%,B%,C%)"), no_error);
    EXPECT_EQ(value_of("C%"), " 42");
    EXPECT_EQ(value_of("A%"), " 12");
    ASSERT_EQ(run("B%=-20:CALL R(A%,B%,A%)"), no_error);
    EXPECT_EQ(value_of("A%"), "-8");
}

TEST_F(CallUsr, CallPrintsThroughTheVideoBios) {
    // MOV AX,0E41h; MOV BX,7; INT 10h; RETF
    ASSERT_EQ(run(poke_routine({0xB8, 0x41, 0x0E, 0xBB, 0x07, 0x00, 0xCD, 0x10, 0xCB})), no_error);
    CursorState before = video_get_cursor(machine, 0);
    ASSERT_EQ(run("R=0:CALL R"), no_error);
    uint32_t cell = 0xB8000 + (before.row * 80u + before.col) * 2;
    EXPECT_EQ(mem_read(machine, cell), 'A');
    EXPECT_EQ(video_get_cursor(machine, 0).col, before.col + 1);
}

TEST_F(CallUsr, UsrTakesAndGivesBackTheValueAreaOfItsType) {
    struct Case {
        const char* name;
        Code code;
        const char* call;
        const char* want;
    };
    const Case cases[] = {
        {"integer doubled", {0xD1, 0x27, 0xCB}, "USR(21)", " 42"},                // SHL WORD [BX],1
        {"single doubled", {0xFE, 0x47, 0x03, 0xCB}, "USR(1.5)", " 3"},          // INC BYTE [BX+3]
        {"type code in AL", {0x88, 0x07, 0xC6, 0x47, 0x01, 0x00, 0xCB}, "USR(5)", " 2"},
        {"string shortened", {0xFE, 0x0F, 0xCB}, "USR(\"ABC\")", "AB"},          // DEC BYTE [BX]
    };
    for (const Case& t : cases) {
        ASSERT_EQ(run(poke_routine(t.code) + ":DEF USR=0"), no_error) << t.name;
        EXPECT_EQ(value_of(t.call), t.want) << t.name;
    }
    // The entry offset is kept per digit, in the DEF SEG segment.
    ASSERT_EQ(run(poke_routine({0xD1, 0x27, 0xCB}, 0x100) + ":DEF USR3=&H100"), no_error);
    EXPECT_EQ(value_of("USR3(-4)+1"), "-7");
}

// HLT lets the machine run and goes on; INT 16h 00h takes the key waiting in the BIOS buffer.
TEST_F(CallUsr, UsrReadsAKeyThroughTheKeyboardBios) {
    // HLT; MOV AH,0; INT 16h; MOV [BX],AX; RETF
    ASSERT_EQ(run(poke_routine({0xF4, 0xB4, 0x00, 0xCD, 0x16, 0x89, 0x07, 0xCB}) + ":DEF USR=0"),
              no_error);
    ASSERT_TRUE(bios_store_key(machine, {'Q', 0x10}));
    EXPECT_EQ(value_of("USR(0)"), " 4177");  // scan code 10h, character 51h
    EXPECT_EQ(bios_keys_buffered(machine), 0);
}

TEST_F(CallUsr, RoutinesEndingBadlyAreErrors) {
    struct Case {
        const char* name;
        Code code;
        uint8_t want;
    };
    const Case cases[] = {
        {"unknown opcode", {0x0F}, err::illegal_function_call},
        {"unserved INT 21h", {0xB4, 0x4C, 0xCD, 0x21}, err::illegal_function_call},
        {"divide by zero", {0x30, 0xDB, 0xF6, 0xF3}, err::division_by_zero},  // XOR BL,BL; DIV BL
    };
    for (const Case& t : cases) {
        ASSERT_EQ(run(poke_routine(t.code)), no_error) << t.name;
        EXPECT_EQ(run("R=0:CALL R"), t.want) << t.name;
        EXPECT_EQ(run("DEF USR=0:X=USR(1)"), t.want) << t.name;
    }
    EXPECT_EQ(eval_error("USR2(0)"), err::illegal_function_call);  // never set by DEF USR
    EXPECT_EQ(run("CALL A$"), err::type_mismatch);
    EXPECT_EQ(run("A=1:CALL A(B,C"), err::syntax);
}

// An endless routine (JMP $) runs until Ctrl-Break, which stops the program at the CALL;
// CONT runs the CALL again, which now finds a RETF.
TEST(CallBreak, CtrlBreakEndsAnEndlessRoutine) {
    Session s(install_keyboard_handlers);
    std::thread host([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        post_ctrl_break(s.machine);
    });
    std::string out = s.type(
        "10 DEF SEG=&H2000:POKE 0,&HEB:POKE 1,&HFE\n"
        "20 X=0:CALL X\n"
        "30 PRINT \"AFTER\"\n"
        "RUN\n"
        "POKE 0,&HCB\n"
        "CONT\n");
    host.join();
    size_t run = out.find("RUN\n");
    ASSERT_NE(run, std::string::npos) << out;
    const std::string stopped = "^C\nОСТАНОВ В СТРОКЕ 20\n";
    EXPECT_EQ(out.substr(run + 4, stopped.size()), stopped) << out;
    size_t cont = out.find("CONT\n");
    ASSERT_NE(cont, std::string::npos) << out;
    EXPECT_EQ(out.substr(cont), "CONT\nAFTER\n") << out;
}

} // namespace
} // namespace basic::testing
