// The interpreter state: the data area with its area pointers and every interpreter variable,
// passed by hand (`Interp& in`) to every routine.  Header-only, so that every subsystem's
// library can build an interpreter state without linking the rest of the core.
#pragma once
#include <atomic>
#include <cassert>
#include <cstdint>
#include <string>
#include <vector>

#include "console/console_state.h"
#include "console/screen_state.h"
#include "expr/expr_state.h"
#include "graphics/graphics_state.h"
#include "numbers/numbers.h"
#include "platform/machine.h"
#include "runtime/data_area.h"
#include "runtime/error.h"
#include "runtime/hooks.h"
#include "runtime/layout.h"
#include "sound/sound_state.h"
#include "text/text_state.h"

namespace basic {

constexpr uint16_t direct_mode_line = 0xFFFF;
constexpr uint16_t startup_line = 0xFFFE;
constexpr uint16_t max_line_number = 65529;

// Sizes of the data area's parts that start-up lays out.
struct StartupSettings {
    uint8_t file_count = 3;             // /F:n
    uint16_t record_length = 128;       // /S:n
    uint16_t comm_buffer = 256;         // /C:n
    uint16_t memory_top = 0;            // /M:n (0: the whole area)
    uint16_t block_units = 4096;        // /M:n,m
    bool memory_given = false;
    bool double_functions = false;      // /D
};

// A program being loaded as text: its lines go through the direct-mode loop one by one.
struct TextLoad {
    std::vector<std::string> lines;
    size_t next = 0;
    bool active = false;
    bool run_after = false;  // RUN "name" and a program named on the command line
};

// The last failed operating-system call, as EXTERR reports it, and the last critical error,
// as ERDEV and ERDEV$ report it.
struct OsErrorRecord {
    uint16_t code = 0;
    uint8_t error_class = 0, action = 0, locus = 0;
    bool error_statement = false;  // taken during the statement that raised the last error
    uint16_t device_word = 0;      // ERDEV
    std::string device_text;       // ERDEV$ (8-bit bytes)
};

struct Interp {
    explicit Interp(Machine& m) : machine(m) {
        mem.base = machine.data_area();
        mem[layout::repeat_mark] = 0x1E;
        mem[layout::resume_mark] = 0x10;
        mem[layout::crunch_colon] = ':';
    }

    Machine& machine;
    DataArea mem;

    // Area pointers, in ascending order (see check_area_order).
    Addr program_start = 0;
    Addr variables_start = 0;
    Addr arrays_start = 0;
    Addr arrays_end = 0;
    Addr string_bottom = 0;
    Addr string_top = 0;   // top of string space, lowest address of the run-time stack
    Addr memory_top = 0;
    Addr sp = 0;           // the emulated machine stack pointer (grows down from memory_top)

    // Execution variables.
    uint16_t current_line = startup_line;
    TextPos statement_start = 0;
    Addr saved_stack = 0;
    uint8_t err_code = 0;
    uint16_t err_line = 0;
    TextPos err_statement = 0;
    Addr err_handler_line = 0;
    uint8_t in_handler = 0;
    uint16_t cont_line = 0;
    TextPos cont_pos = 0;
    uint16_t dot_line = 0;
    TextPos data_pos = 0;
    uint16_t data_line = 0;  // number of the line holding the DATA being read (READ errors)
    uint8_t pointers_present = 0;
    uint8_t trace = 0;
    uint8_t auto_flag = 0;
    uint16_t auto_line = 10;
    uint16_t auto_increment = 10;
    uint16_t scan_line = 0;
    uint8_t keep_variables = 0;
    uint8_t keep_strings = 0;
    Value for_start;  // FOR: the start value, held between FOR and its first test
    bool input_exhausted = false;  // redirected standard input has reached its end
    bool stdin_redirected = false;
    bool stdout_redirected = false;
    TextLoad loader;
    OsErrorRecord os_error;

    // Constant register: what the text reader decoded from an embedded constant.
    uint8_t const_marker = 0;
    ValType const_type = ValType::Integer;
    uint8_t const_value[8] = {};
    TextPos after_const = 0;

    // The numeric accumulator and the numeric core's own state.
    Value acc;
    NumEnv num;

    // Set by the keyboard interrupt (Ctrl-Break); tested once per statement.
    std::atomic<uint8_t> break_flag{0};

    StartupSettings settings;
    HookTable hooks;
    OverrideTables overrides;

    TextState text;
    ExprState expr;
    ConsoleState console;
    ScreenState screen;
    SoundState sound;
    GraphicsState graphics;
};

// Reads and writes of the data area used everywhere.
inline uint8_t peek(const Interp& in, Addr a) { return in.mem[a]; }
inline void poke(Interp& in, Addr a, uint8_t v) { in.mem[a] = v; }

// Asserts (in debug builds) that the area pointers are in their order.
inline void check_area_order([[maybe_unused]] const Interp& in) {
    assert(in.program_start < in.variables_start);
    assert(in.variables_start <= in.arrays_start);
    assert(in.arrays_start <= in.arrays_end);
    assert(in.arrays_end <= in.string_bottom);
    assert(in.string_bottom <= in.string_top);
    assert(in.string_top < in.memory_top);
}

} // namespace basic
