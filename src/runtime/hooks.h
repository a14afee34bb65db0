// Where the extension attaches to the core: numbered hook points, raised at fixed places of the
// core's flow, and the statement and function override tables.
#pragma once
#include <cstdint>
#include <span>

#include "runtime/data_area.h"

namespace basic {

struct Interp;

enum class Hook : uint8_t {
    program_end = 0x86,          // run loop: end of the program text reached
    error_before_lookup = 0x87,  // error handler: before the message is looked up
    error_message_found = 0x88,  // error handler: message found
    error_printed = 0x89,        // error handler: message printed (start-up / redirected exit)
    direct_mode_entry = 0x8A,    // before the prompt is printed
    direct_before_read = 0x8B,   // before a new line is read
    direct_tokenized = 0x8C,     // a line has been tokenized
    line_inserted = 0x8D,        // program store: a numbered line inserted
    links_fixed = 0x8E,          // program store: links fixed, variables cleared
    crunch_line_start = 0x8F,    // tokenizer: start of a line
    crunch_word_start = 0x90,    // tokenizer: a letter begins a word
    crunch_keyword = 0x91,       // tokenizer: a core keyword matched
    crunch_operator = 0x92,      // tokenizer: before operator characters are searched
    crunch_no_keyword = 0x93,    // tokenizer: the word is no core keyword (extension keywords)
    for_limit = 0x94,            // FOR: limit evaluated, before STEP
    not_core_statement = 0x95,   // dispatcher: 0xFE statements, PEN/STRIG statements
    statement_start = 0x96,      // every statement: per-statement flags, event traps (Divert:
                                 // the run goes on at `pos` instead)
    statement_override = 0x97,   // dispatcher: core statement, override dispatch
    return_search = 0x98,        // RETURN: before the stack search
    print_item_ready = 0x99,     // PRINT: item text ready, before the fit test
    print_comma = 0x9A,          // PRINT: comma, before the next zone
    file_output_done = 0x9B,     // end of a statement that wrote to a file
    input_redo = 0x9C,           // INPUT: before the redo message
    eval_entry = 0x9D,           // evaluator entry
    eval_binary = 0x9E,          // evaluator: a binary operator about to be applied
    eval_no_operand_rule = 0x9F, // evaluator: a token without an operand rule
    function_override = 0xA0,    // function dispatcher: a core function
    function_transcendental = 0xA1,  // SQR..ATN before the argument goes to single
    list_entry = 0xA2,           // LIST entry
    list_token = 0xA3,           // lister: before a token is expanded
    address_argument = 0xA4,     // conversion to an unsigned 16-bit address
    renum_token = 0xA5,          // RENUM: a token that may take line numbers
    read_direct_line = 0xA6,     // keyboard line in direct mode
    read_input_line = 0xA7,      // keyboard line for INPUT / LINE INPUT
    filename_device_scan = 0xA8, // file name: scanning for a device prefix
    device_operation = 0xA9,     // device dispatch: an operation on a file control block
    device_index = 0xAA,         // device dispatch: table index computed
    filename_no_device = 0xAB,   // file name without device prefix
    filename_drive_letter = 0xAC,// one-letter device prefix
    draw_key_line = 0xAD,        // screen: the function-key line
    clear_variables = 0xAE,      // clearing variables and pointers
    clear_after_text_reset = 0xAF,  // same routine, after the text pointer is reset
    clear_default_types = 0xB0,  // same routine, before the letters are set to single
    stack_reset = 0xB1,          // resetting the run-time stack
    current_file_test = 0xB2,    // is a file the current output/input
    variable_lookup = 0xB3,      // variable lookup entry
    output_char = 0xB4,          // one character to the current output
    load_text_char = 0xB5,       // one character of a program loaded as text
    output_new_line = 0xB6,      // new line on the current output
    break_test = 0xB7,           // per-statement Ctrl-Break test
    line_clip = 0xB8,            // graphics: clipping a line
    double_sub = 0xB9,
    single_add = 0xBA,
    single_sub = 0xBB,
    double_div = 0xBC,
    int_result_to_single = 0xBD,
    int_operand_to_single = 0xBE,
    single_mul = 0xBF,
    power = 0xC0,
    int_sub_min = 0xC1,
    int_add_overflow = 0xC2,
    int_mul_overflow = 0xC3,
    single_add_memory = 0xC4,
    single_compare = 0xC5,       // extension: normalises zero operands
    single_from_int24 = 0xC6,
    single_from_int24_b = 0xC7,
    sgn = 0xC8,
    single_div_stack = 0xC9,
    number_text_start = 0xCA,
    compare_sign = 0xCB,
    double_compare = 0xCC,
    double_negate_mantissa = 0xCD,
    fix = 0xCE,
    csng = 0xCF,
    cdbl = 0xD0,
    cint = 0xD1,
    negate = 0xD2,
    negate_min_int = 0xD3,
    sign_test = 0xD4,            // extension: RND's zero and negative arguments
    int_of_fraction = 0xD5,
    double_mul = 0xD6,
    double_add = 0xD7,
    number_text = 0xD8,          // extension: formats doubles
    parse_default = 0xD9,
    parse_double = 0xDA,
    merge_end = 0xDB,            // extension: completes CHAIN
    disk_device_check = 0xDC,
    open_short = 0xDD,
    open_long = 0xDE,
    open_disk = 0xDF,
    close_disk = 0xE0,
    input_cr_read = 0xE1,
    input_char_kept = 0xE2,
    file_write_char = 0xE3,
    file_read_char = 0xE4,
    new_control_block = 0xE5,
    loc_disk = 0xE6,
    lof_disk = 0xE7,
    eof_other = 0xE8,
    load_file = 0xE9,
    save_file = 0xEA,
    bsave_other = 0xEB,
    bload_other = 0xEC,
    load_not_tokenized = 0xED,
    free_temporary = 0xEE,
};

constexpr uint8_t first_hook = 0x86;
constexpr uint8_t last_hook = 0xEE;

// How a hook handler ends: go on after the hook point, finish the core routine's job itself,
// or continue at a core continuation (`HookCall::divert_to`).
enum class HookResult : uint8_t { Continue, Complete, Divert };

// What is in hand where the hook point is raised.  Each hook point documents which fields it
// fills and which results it reads back.
struct HookCall {
    TextPos pos = 0;       // the text pointer
    uint8_t ch = 0;        // the character or token in hand
    uint16_t value = 0;    // a count, index, code or address in hand
    void* data = nullptr;  // a hook-specific record
};

using HookFn = HookResult (*)(Interp&, HookCall&);

struct HookTable {
    HookFn slot[last_hook - first_hook + 1] = {};
    // Whether a handler is attached to any of the evaluator's hook points that the decoded
    // expressions stand aside for (see decoded/expr_form.h), kept by attach().
    bool evaluator_hooks = false;
    // The statement-start handler may name two bytes that say whether it has anything to do;
    // the run loop then calls it only while one of them is not zero, since a call before
    // every statement slows programs down measurably.  Without them (both null) it is called
    // before every statement.  Attaching a handler there clears them.
    const uint8_t* statement_gate[2] = {nullptr, nullptr};

    HookFn operator[](Hook h) const { return slot[static_cast<uint8_t>(h) - first_hook]; }
    // Attaches `fn` to `h` (nullptr detaches).
    void attach(Hook h, HookFn fn) {
        if (h == Hook::statement_start) statement_gate[0] = statement_gate[1] = nullptr;
        slot[static_cast<uint8_t>(h) - first_hook] = fn;
        evaluator_hooks = (*this)[Hook::eval_entry] || (*this)[Hook::eval_binary] ||
                          (*this)[Hook::variable_lookup] || (*this)[Hook::function_override];
    }
};

// A handler and the hook point it goes to, as the extension's parts list theirs.
struct HookRegistration {
    Hook hook;
    HookFn handler;
};

// Attaches every handler of a list.
inline void install_hooks(HookTable& hooks, std::span<const HookRegistration> list) {
    for (const HookRegistration& r : list) hooks.attach(r.hook, r.handler);
}

// Raises hook point `h`: one null test when nothing is attached.
inline HookResult raise_hook(Interp& in, const HookTable& hooks, Hook h, HookCall& call) {
    HookFn fn = hooks[h];
    return fn ? fn(in, call) : HookResult::Continue;
}

// Whether the statement-start handler has to be called now (see HookTable::statement_gate).
inline bool statement_hook_due(const HookTable& hooks) {
    const uint8_t* const* g = hooks.statement_gate;
    return !g[0] || (*g[0] | *g[1]) != 0;
}

// A statement handler gets the text position after its keyword (the next significant character
// already read) and returns where its statement ended.
using StatementFn = TextPos (*)(Interp&, TextPos);
// A function handler gets the text position after its token, leaves its result in the
// accumulator and returns the position after its arguments.
using FunctionFn = TextPos (*)(Interp&, TextPos);

constexpr uint8_t first_statement_token = 0x81;
constexpr uint8_t last_statement_token = 0xCA;
constexpr uint8_t core_function_count = 0x25;

struct OverrideTables {
    StatementFn statement[last_statement_token - first_statement_token + 1] = {};
    FunctionFn function[core_function_count] = {};
};

} // namespace basic
