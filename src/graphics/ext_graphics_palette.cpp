// PALETTE and PALETTE USING: the EGA's palette registers, kept in a 17-byte table (sixteen
// registers and the overscan register) that mirrors the adapter.
#include <algorithm>
#include <array>
#include <iterator>

#include "exec/exec.h"
#include "exec/text_reader.h"
#include "expr/eval.h"
#include "expr/variables.h"
#include "graphics/graphics.h"
#include "text/tokens.h"

namespace basic {
namespace {

// Changes the colours that the screen's attributes show by writing the adapter's palette
// registers. adapter_type turns the BIOS mode, the memory size and the display into a row of
// palette_rows, and that row fixes how many attributes and colours a statement may name.
// stmt_palette restores the defaults, takes one pair or reads an integer array; the last two meet
// in set_attribute, which translates a colour into register values for the adapter type. The table
// in.graphics.palette has to follow each register write, so that it still matches the adapter.
constexpr uint8_t no_ega = 0xFF;
constexpr uint8_t overscan_index = 16;

// What each adapter type offers and its palette after a mode change.
struct PaletteRow {
    uint8_t attributes, colours;
    std::array<uint8_t, 16> defaults;
};

// clang-format off
constexpr PaletteRow palette_rows[] = {
    /* 0 640x350, 64 KB   */ {4, 64, {0x00, 0x3B, 0x00, 0x00, 0x3D, 0x3F}},
    /* 1 320x200, 4 col.  */ {4, 16, {0x00, 0x3B, 0x3D, 0x3F}},
    /* 2 640x200, 2 col.  */ {2, 16, {0x00, 0x3F}},
    /* 3 monochrome 350   */ {4, 9, {0x00, 0x08, 0x00, 0x00, 0x18, 0x18, 0x00, 0x00,
                                     0x00, 0x08, 0x00, 0x00, 0x00, 0x18, 0x00, 0x00}},
    /* 4 enhanced display */ {16, 64, {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                       0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F}},
    /* 5 monochrome text  */ {16, 3, {0x00, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08,
                                      0x00, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18}},
    /* 6 colour display   */ {16, 16, {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                                       0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17}},
};
// clang-format on
static_assert(std::size(palette_rows) == 7);

// Monochrome adapter type: two registers per attribute, set to a pair chosen by the colour.
constexpr uint8_t mono_registers[4][2] = {{0, 8}, {1, 9}, {4, 12}, {5, 13}};
// A colour is three times the first register's level plus the second's, with levels 0, 1 and 2
// giving 0x00, 0x08 and 0x18: colour 5 is 3 * 1 + 2, the pair 0x08, 0x18.
constexpr uint8_t mono_values[9][2] = {{0x00, 0x00}, {0x00, 0x08}, {0x00, 0x18},
                                       {0x08, 0x00}, {0x08, 0x08}, {0x08, 0x18},
                                       {0x18, 0x00}, {0x18, 0x08}, {0x18, 0x18}};
// Indexed by attribute for adapter type 0, so attribute 2 is kept in register 4.
constexpr uint8_t four_attribute_registers[4] = {0, 1, 4, 5};
constexpr uint8_t mono_text_values[3] = {0x00, 0x08, 0x18};

bool small_memory(Interp& in) {
    auto info = video_ega_info(in.machine);
    return info && info->memory_code == 0;
}

// The adapter type of the present mode and display.
uint8_t adapter_type(Interp& in) {
    auto info = video_ega_info(in.machine);
    // 0xFF lies beyond the 7 rows; palette_row turns it into error 5 and reset_palette into a
    // silent return.
    if (!info) return no_ega;
    switch (in.screen.bios_mode) {
    case 0x04:
    case 0x05:
        return 1;
    case 0x06:
        return 2;
    case 0x07:
        return 5;
    case 0x0D:
    case 0x0E:
        return 6;
    case 0x0F:
        return 3;
    case 0x10:
        return small_memory(in) ? 0 : 4;
    default:
        // Modes not listed above, such as the colour text modes, depend on the display alone.
        return in.machine.options.video.display == Display::enhanced ? 4 : 6;
    }
}

const PaletteRow& palette_row(Interp& in) {
    uint8_t type = adapter_type(in);
    if (type >= std::size(palette_rows)) raise_error(in, err::illegal_function_call);
    return palette_rows[type];
}

// Fills the table only; the caller decides whether it goes to the adapter. The device must already
// be the current mode's, because it chooses the overscan: 0 in graphics, the background colour in
// text.
void load_defaults(Interp& in, const PaletteRow& row) {
    std::array<uint8_t, 17>& table = in.graphics.palette;
    std::copy(row.defaults.begin(), row.defaults.end(), table.begin());
    table[overscan_index] = in.graphics.device ? 0 : in.screen.background;
}

void set_register(Interp& in, uint8_t reg, uint8_t value) {
    video_set_palette_register(in.machine, reg, value);
    in.graphics.palette[reg] = value;
}

// One attribute's registers from a colour, as the adapter type wants them.
void set_attribute(Interp& in, uint8_t type, uint8_t attribute, uint8_t colour) {
    if (type == 3) {
        // Attribute 2 with colour 5 writes 0x08 to register 4 and 0x18 to register 12. Both
        // numbers index the tables directly, so the caller must have checked them against the row.
        for (int i = 0; i < 2; ++i)
            set_register(in, mono_registers[attribute][i], mono_values[colour][i]);
        return;
    }
    uint8_t value = colour;
    // Bit 3 is copied into bit 4: colour 9 becomes 0x19, while 7 stays 0x07.
    if (type == 1 || type == 2 || type == 6)
        value = static_cast<uint8_t>(colour | (colour & 8) << 1);
    if (type == 5) value = mono_text_values[colour];
    uint8_t reg = type == 0 ? four_attribute_registers[attribute] : attribute;
    set_register(in, reg, value);
    if (type == 1 && attribute == 0) {
        video_set_overscan(in.machine, value);
        in.graphics.palette[overscan_index] = value;
    }
}

// PALETTE USING array(index): every entry checked before any is set, then set last to first.
void palette_using(Interp& in, TextPos& pos, const PaletteRow& row, uint8_t type) {
    // The name is read on a copy, as find_variable has to start at it again.
    TextPos at = pos;
    VarName name = read_name(in, at);
    VarRef element = find_variable(in, pos);
    if (element.type != ValType::Integer) raise_error(in, err::type_mismatch);
    Addr record = find_array_record(in, name);
    if (record == 0) raise_error(in, err::illegal_function_call);
    // Counts the integers from the chosen element to the array's end, two bytes each: 16
    // attributes need 32 bytes, and 30 give 15 and error 5.
    if ((array_record_end(in, record) - element.value) / 2 < row.attributes)
        raise_error(in, err::illegal_function_call);
    auto entry = [&](int i) {
        return static_cast<int16_t>(in.mem.word(static_cast<Addr>(element.value + 2 * i)));
    };
    // -1 leaves an attribute as it is. 255 fails here, unlike in palette_entry, because no row has
    // more than 64 colours.
    for (int i = 0; i < row.attributes; ++i)
        if (entry(i) != -1 && (entry(i) < 0 || entry(i) >= row.colours))
            raise_error(in, err::illegal_function_call);
    for (int i = row.attributes - 1; i >= 0; --i)
        if (entry(i) != -1)
            set_attribute(in, type, static_cast<uint8_t>(i), static_cast<uint8_t>(entry(i)));
}

void palette_entry(Interp& in, TextPos& pos, const PaletteRow& row, uint8_t type) {
    int16_t attribute = eval_integer(in, pos);
    expect_char(in, pos, ',');
    int16_t colour = eval_integer(in, pos);
    expect_statement_end(in, pos);
    if (attribute < 0 || attribute > 255 || colour < -1 || colour > 255)
        raise_error(in, err::illegal_function_call);
    // Returns before the row's limits are applied, so attribute 200 is accepted with -1 or 255
    // though no row has more than 16.
    if (colour == -1 || colour == 255) return;
    if (attribute >= row.attributes || colour >= row.colours)
        raise_error(in, err::illegal_function_call);
    set_attribute(in, type, static_cast<uint8_t>(attribute), static_cast<uint8_t>(colour));
}

}  // namespace

TextPos stmt_palette(Interp& in, TextPos pos) {
    const PaletteRow& row = palette_row(in);
    uint8_t type = adapter_type(in);
    uint8_t c = current_char(in, pos);
    if (is_statement_end(c)) {
        load_defaults(in, row);
        video_set_all_palette(in.machine, in.graphics.palette);
    } else if (c == tok::using_) {
        next_char(in, pos);
        palette_using(in, pos, row, type);
        expect_statement_end(in, pos);
    } else {
        palette_entry(in, pos, row, type);
    }
    return pos;
}

void reset_palette(Interp& in) {
    uint8_t type = adapter_type(in);
    if (type >= std::size(palette_rows)) return;
    load_defaults(in, palette_rows[type]);
    // Below mode 0x0D only the table is brought up to date.
    if (in.screen.bios_mode >= 0x0D) video_set_all_palette(in.machine, in.graphics.palette);
}

}  // namespace basic
