// The single way out of a failing statement: an error code thrown to the run loop.
#pragma once
#include <cstdint>

namespace basic {

struct Interp;

// Thrown by raise_error and caught only by the run loop (and the direct-mode loop), which
// performs the error entry's steps: stack cut-back, trapping, message.
struct BasicError {
    uint8_t code;
};

// Error codes used by name across the interpreter.
namespace err {
constexpr uint8_t next_without_for = 1;
constexpr uint8_t syntax = 2;
constexpr uint8_t return_without_gosub = 3;
constexpr uint8_t out_of_data = 4;
constexpr uint8_t illegal_function_call = 5;
constexpr uint8_t overflow = 6;
constexpr uint8_t out_of_memory = 7;
constexpr uint8_t undefined_line = 8;
constexpr uint8_t subscript_out_of_range = 9;
constexpr uint8_t duplicate_definition = 10;
constexpr uint8_t division_by_zero = 11;
constexpr uint8_t illegal_direct = 12;
constexpr uint8_t type_mismatch = 13;
constexpr uint8_t out_of_string_space = 14;
constexpr uint8_t string_too_long = 15;
constexpr uint8_t string_formula_too_complex = 16;
constexpr uint8_t cant_continue = 17;
constexpr uint8_t undefined_user_function = 18;
constexpr uint8_t no_resume = 19;
constexpr uint8_t resume_without_error = 20;
constexpr uint8_t unprintable = 21;
constexpr uint8_t missing_operand = 22;
constexpr uint8_t line_buffer_overflow = 23;
constexpr uint8_t device_timeout = 24;
constexpr uint8_t device_fault = 25;
constexpr uint8_t for_without_next = 26;
constexpr uint8_t out_of_paper = 27;
constexpr uint8_t while_without_wend = 29;
constexpr uint8_t wend_without_while = 30;
constexpr uint8_t field_overflow = 50;
constexpr uint8_t internal = 51;
constexpr uint8_t bad_file_number = 52;
constexpr uint8_t file_not_found = 53;
constexpr uint8_t bad_file_mode = 54;
constexpr uint8_t file_already_open = 55;
constexpr uint8_t device_io = 57;
constexpr uint8_t file_already_exists = 58;
constexpr uint8_t disk_full = 61;
constexpr uint8_t input_past_end = 62;
constexpr uint8_t bad_record_number = 63;
constexpr uint8_t bad_file_name = 64;
constexpr uint8_t direct_statement_in_file = 66;
constexpr uint8_t too_many_files = 67;
constexpr uint8_t device_unavailable = 68;
constexpr uint8_t comm_buffer_overflow = 69;
constexpr uint8_t permission_denied = 70;
constexpr uint8_t disk_not_ready = 71;
constexpr uint8_t disk_media = 72;
constexpr uint8_t advanced_feature = 73;
constexpr uint8_t rename_across_disks = 74;
constexpr uint8_t path_file_access = 75;
constexpr uint8_t path_not_found = 76;
} // namespace err

// Raises BASIC error `code`.  Layers below the interpreter state (the numeric core) use the
// second form; both end in the same run-loop catch.
[[noreturn]] inline void raise_error(uint8_t code) { throw BasicError{code}; }
[[noreturn]] inline void raise_error(Interp&, uint8_t code) { throw BasicError{code}; }

} // namespace basic
