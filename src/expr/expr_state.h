// Evaluator, variable and string state kept in the interpreter state.  What programs can see
// through VARPTR and PEEK (descriptors, parameter blocks) lives at fixed data-area places; the
// rest are plain fields.
#pragma once
#include <cstdint>
#include <memory>

#include "numbers/numbers.h"
#include "platform/machine.h"
#include "runtime/data_area.h"
#include "runtime/layout.h"

namespace basic::layout {

// The ten temporary string descriptors, the scratch descriptor in which a new string is
// prepared, and an always-empty descriptor that a never-assigned string variable reads as.
constexpr uint16_t temp_descriptors = strings_base;           // 10 x 3 bytes
constexpr uint16_t temp_descriptor_count = 10;
constexpr uint16_t temp_descriptors_end = temp_descriptors + 3 * temp_descriptor_count;
constexpr uint16_t scratch_descriptor = temp_descriptors_end;  // 3 bytes
constexpr uint16_t empty_descriptor = scratch_descriptor + 3;  // 3 zero bytes

// User-function parameter blocks: the active block (link to the caller's saved block, length
// word, records) and the block under construction (length byte, records).
constexpr uint16_t parameter_block_max = 99;
constexpr uint16_t active_block = expr_base;                  // link word
constexpr uint16_t active_block_length = expr_base + 2;       // length word
constexpr uint16_t active_block_records = expr_base + 4;      // up to 99 bytes
constexpr uint16_t building_block_length = expr_base + 0x68;  // length byte
constexpr uint16_t building_block_records = expr_base + 0x69; // up to 99 bytes

// USR's value area: the argument's bytes (a string's descriptor) on entry to the routine, the
// result's on its return.
constexpr uint16_t usr_value = expr_base + 0xD0;  // 8 bytes

static_assert(empty_descriptor + 3 <= expr_base);
static_assert(active_block_records + parameter_block_max <= building_block_length);
static_assert(building_block_records + parameter_block_max <= usr_value);
static_assert(usr_value + 8 <= exec_base);

} // namespace basic::layout

namespace basic {

// Where a name written at a place of the program text was last found: the value of its
// simple variable, or its array record.  Only the interpreter's own bookkeeping: nothing in
// the data area changes when it is filled or forgotten.
struct VarPlace {
    TextPos name_at = 0;     // the text position the lookup started from
    TextPos name_last = 0;   // the last byte of the name and its suffix
    Addr place = 0;          // value of a simple variable, record of an array
    uint32_t generation = 0; // 0: never filled
    ValType type = ValType::Single;
    bool array = false;
};
constexpr unsigned var_place_count = 512;

struct ExprFormTable;       // decoded expressions (decoded/expr_form.h)
struct StatementFormTable;  // decoded statements (decoded/statement_forms.h)

struct ExprState {
    uint8_t default_type[26] = {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
                                4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4};
    uint8_t option_base = 0;
    uint8_t option_base_set = 0;

    // Next free temporary descriptor slot.
    uint16_t temp_top = layout::temp_descriptors;

    // User functions being evaluated (the active parameter block is searched while nonzero).
    uint16_t fn_depth = 0;

    // The places found by name lookups; every entry of an older generation is stale.
    uint32_t places_generation = 1;
    VarPlace places[var_place_count];
    // Expressions of the program text in decoded form, valid for one places generation.
    std::shared_ptr<ExprFormTable> forms;
    std::shared_ptr<StatementFormTable> statements;
    bool decoding = true;  // off: every expression and statement is read from the text
    // The decoded forms' numeric environment: no message routine, and an overflow-message mode
    // set to 1 before each run, so that a message the operations would show moves it to 2.
    NumEnv quiet;

    // Segment of PEEK, POKE, BLOAD/BSAVE, CALL and USR.
    uint16_t def_seg = data_segment;

    // DEF USR entry offsets; bit n of usr_defined tells that USRn has been set.
    uint16_t usr_entry[10] = {};
    uint16_t usr_defined = 0;
};

} // namespace basic
