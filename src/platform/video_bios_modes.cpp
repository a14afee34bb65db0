// Video BIOS: the mode table, setting a mode, pages, colours and palette, the adapter
// description and the power-on state of the adapter.
#include <algorithm>

#include "platform/bios_data.h"
#include "platform/machine.h"

namespace basic {

namespace {

// Describes the video modes, sets them and keeps the BIOS data area in step with the adapter's
// register images. video_reset sizes the EGA planes and then sets the start-up mode;
// video_set_mode checks the mode, writes the BIOS data, loads the registers and last clears
// memory. Later calls read the mode number back from the BIOS data and derive its ModeInfo again
// through mode_info. The adapter values are single bits, so one table row can name several
// adapters and be tested against the one configured.
enum : uint8_t { on_cga = 1, on_mda = 2, on_ega_colour = 4, on_ega_enhanced = 8, on_ega_mono = 16 };

struct ModeRow {
    uint8_t mode;
    bool text;
    uint8_t columns;
    // Bytes from one page to the next; in the planar modes this counts within each plane.
    uint16_t page_size;
    uint32_t base;
    uint8_t adapters;        // where the mode exists
    uint8_t mode_control;    // CGA / monochrome mode register
    std::array<uint8_t, 4> ega_pages;  // highest EGA page for 64/128/192/256 KB
};

constexpr uint8_t cga_modes = on_cga | on_ega_colour | on_ega_enhanced;
constexpr uint8_t ega_16 = on_ega_colour | on_ega_enhanced;

constexpr ModeRow mode_table[] = {
    {0x00, true, 40, 0x0800, 0xB8000, cga_modes, 0x2C, {7, 7, 7, 7}},
    {0x01, true, 40, 0x0800, 0xB8000, cga_modes, 0x28, {7, 7, 7, 7}},
    {0x02, true, 80, 0x1000, 0xB8000, cga_modes, 0x2D, {3, 3, 3, 3}},
    {0x03, true, 80, 0x1000, 0xB8000, cga_modes, 0x29, {3, 3, 3, 3}},
    {0x04, false, 40, 0x4000, 0xB8000, cga_modes, 0x2A, {0, 0, 0, 0}},
    {0x05, false, 40, 0x4000, 0xB8000, cga_modes, 0x2E, {0, 0, 0, 0}},
    {0x06, false, 80, 0x4000, 0xB8000, cga_modes, 0x1E, {0, 0, 0, 0}},
    {0x07, true, 80, 0x1000, 0xB0000, on_mda | on_ega_mono, 0x29, {3, 7, 7, 7}},
    {0x0D, false, 40, 0x2000, 0xA0000, ega_16, 0, {1, 3, 3, 7}},
    {0x0E, false, 80, 0x4000, 0xA0000, ega_16, 0, {0, 1, 1, 3}},
    {0x0F, false, 80, 0x8000, 0xA0000, on_ega_mono, 0, {0, 0, 0, 1}},
    {0x10, false, 80, 0x8000, 0xA0000, on_ega_enhanced, 0, {0, 0, 0, 1}},
};

// Returns null for a number without a row, such as 0x08, so the result must be checked before use.
const ModeRow* find_mode(uint8_t mode) {
    for (const ModeRow& r : mode_table)
        if (r.mode == mode) return &r;
    return nullptr;
}

// Gives exactly one bit. The display type matters only for the EGA, where it decides which modes
// exist.
uint8_t adapter_bit(const Machine& m) {
    const VideoConfig& v = m.options.video;
    if (v.adapter == Adapter::cga) return on_cga;
    if (v.adapter == Adapter::mda) return on_mda;
    if (v.display == Display::monochrome) return on_ega_mono;
    return v.display == Display::enhanced ? on_ega_enhanced : on_ega_colour;
}

uint8_t memory_code(const Machine& m) {
    // Turns the memory size into an index for ega_pages: 192 KB gives 3 - 1 = 2. Sizes below 64 KB
    // count as 64, those above 256 KB as 256.
    return static_cast<uint8_t>(std::clamp(m.options.video.ega_memory_kb / 64, 1, 4) - 1);
}

bool is_ega(const Machine& m) { return m.options.video.adapter == Adapter::ega; }

// Default palette registers by display: 64-colour enhanced and monochrome values, or the
// 16 CGA colours with the intensity bit in bit 4.
std::array<uint8_t, 16> default_palette(const Machine& m, uint8_t mode) {
    if (mode == 0x07 || mode == 0x0F)
        return {0x00, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08,
                0x10, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18};
    // The CGA graphics modes: palette 1 at high intensity (cyan, magenta, white) in the
    // four-colour modes, white on black in the two-colour mode.
    if (mode == 0x04 || mode == 0x05)
        return {0x00, 0x13, 0x15, 0x17, 0x02, 0x04, 0x06, 0x07,
                0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};
    if (mode == 0x06)
        return {0x00, 0x17, 0x17, 0x17, 0x17, 0x17, 0x17, 0x17,
                0x17, 0x17, 0x17, 0x17, 0x17, 0x17, 0x17, 0x17};
    // Only the text modes and mode 0x10 get the 64-colour values on an enhanced display; its other
    // 16-colour modes fall through to the CGA set below.
    if (m.options.video.display == Display::enhanced && (mode == 0x10 || mode <= 3))
        return {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
    return {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
            0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};
}

void reset_ega_registers(Machine& m, uint8_t mode, bool text) {
    Ega& e = m.video.ega;
    e.seq = {0x03, 0x00, 0x0F, 0x00, 0x06};
    e.gc = {0, 0, 0, 0, 0, 0, 0, 0x0F, 0xFF};
    // This entry depends on the mode, so it is set after the common values, which would otherwise
    // overwrite it.
    e.gc[gc::misc] = text ? (mode == 7 ? 0x0A : 0x0E) : 0x05;
    std::array<uint8_t, 16> pal = default_palette(m, mode);
    std::copy(pal.begin(), pal.end(), e.attr.begin());
    e.attr[0x10] = text ? 0x08 : 0x01;  // text: blink on; graphics: graphics mode
    e.attr[0x11] = 0;
    e.attr[0x12] = 0x0F;
    e.attr[0x13] = 0;
    // Makes the next write to port 0x3C0 an index again, even if a program left an index and data
    // pair half finished.
    e.attr_data_next = false;
    e.latch = {};
}

void clear_video_memory(Machine& m, const ModeInfo& info) {
    if (info.base == 0xA0000) {
        // The four planes are one contiguous block, so a single fill clears them all.
        std::fill_n(m.video.ega.planes.get(), 4 * m.video.ega.plane_size, 0);
        return;
    }
    // The size follows the adapter: 4 KB for the MDA, 16 KB for the CGA and 32 KB for the EGA's
    // text and CGA-compatible modes.
    uint32_t size = info.base == 0xB0000 && !is_ega(m) ? 0x1000 : 0x8000;
    if (m.options.video.adapter == Adapter::cga) size = 0x4000;
    // Steps over character and attribute pairs: text modes get blanks with attribute 0x07,
    // graphics modes get zero in both bytes.
    for (uint32_t i = 0; i < size; i += 2) {
        (*m.memory)[info.base + i] = info.text ? ' ' : 0;
        (*m.memory)[info.base + i + 1] = info.text ? 0x07 : 0;
    }
}

void write_mode_bios_data(Machine& m, uint8_t mode, const ModeInfo& info) {
    mem_write(m, bda::video_mode, mode);
    mem_write_word(m, bda::columns, info.columns);
    mem_write_word(m, bda::page_size, info.page_size);
    mem_write_word(m, bda::page_start, 0);
    // Every page has its own cursor word, and all eight go home, whether or not the mode has that
    // many pages.
    for (int p = 0; p < 8; ++p) mem_write_word(m, bda::cursor_pos + 2 * p, 0);
    mem_write(m, bda::active_page, 0);
    // Tells programs at which port the CRTC answers, matching the block that the port code
    // accepts.
    mem_write_word(m, bda::crtc_base, has_colour_crtc(m) ? 0x3D4 : 0x3B4);
    mem_write(m, bda::rows_minus_one, 24);
    mem_write_word(m, bda::char_height, info.char_height);
}

void set_crtc_start(Machine& m, uint16_t start) {
    m.video.crtc.regs[0x0C] = static_cast<uint8_t>(start >> 8);
    m.video.crtc.regs[0x0D] = static_cast<uint8_t>(start);
}

void set_mode_registers(Machine& m, uint8_t mode, const ModeRow& row) {
    m.video.mode_control = row.mode_control;
    // Bit 5 is the palette choice that video_set_colour changes. It is set here, which agrees with
    // the cyan, magenta and white that default_palette loads for modes 4 and 5.
    m.video.colour_select = mode == 6 ? 0x3F : 0x30;
    mem_write(m, bda::mode_control, m.video.mode_control);
    mem_write(m, bda::colour_select, m.video.colour_select);
    set_crtc_start(m, 0);
    // Cursor address 0 matches the home positions and page start 0 just written to the BIOS data.
    m.video.crtc.regs[0x0E] = m.video.crtc.regs[0x0F] = 0;
    if (is_ega(m)) reset_ega_registers(m, mode, row.text);
}

} // namespace

ModeInfo mode_info(const Machine& m, uint8_t mode) {
    ModeInfo info;
    const ModeRow* row = find_mode(mode);
    // A mode that is unknown or that this adapter lacks comes back without `valid` set; callers
    // test that before relying on the rest.
    if (!row || !(row->adapters & adapter_bit(m))) return info;
    info.valid = true;
    info.text = row->text;
    info.columns = row->columns;
    info.page_size = row->page_size;
    info.base = row->base;
    // Mode 3 has 14-line characters on an EGA with an enhanced display but 8-line ones on a CGA.
    // Mode 0x0D keeps 8 lines on either colour display.
    bool tall = mode == 0x07 || mode == 0x0F || mode == 0x10 ||
                (row->text && is_ega(m) && m.options.video.display == Display::enhanced);
    info.char_height = tall ? 14 : 8;
    // The EGA's page limit depends on its memory: mode 0x10 allows pages 0 and 1 with 256 KB, only
    // page 0 with less. Mode 7 on the MDA has a single page.
    info.max_page = is_ega(m) ? row->ega_pages[memory_code(m)] : (mode == 7 ? 0 : row->ega_pages[0]);
    if (m.options.video.adapter == Adapter::cga && row->text) info.max_page = row->columns == 40 ? 7 : 3;
    return info;
}

uint8_t current_mode(const Machine& m) { return (*m.memory)[bda::video_mode]; }

void video_set_mode(Machine& m, uint8_t mode_byte) {
    // Bit 7 is a request to keep video memory: 0x83 sets mode 3 without clearing the screen.
    uint8_t mode = mode_byte & 0x7F;
    const ModeRow* row = find_mode(mode);
    ModeInfo info = mode_info(m, mode);
    // Leaves the present mode untouched when the new one is refused. A valid info also means that
    // `row` is not null, which the dereference below relies on.
    if (!info.valid) return;
    write_mode_bios_data(m, mode, info);
    set_mode_registers(m, mode, *row);
    if (info.text) video_set_cursor_shape(m, mode == 7 ? 11 : 6, mode == 7 ? 12 : 7);
    if (!(mode_byte & 0x80)) clear_video_memory(m, info);
}

void video_select_page(Machine& m, uint8_t page) {
    ModeInfo info = mode_info(m, current_mode(m));
    if (page > info.max_page) return;
    uint32_t start = static_cast<uint32_t>(page) * info.page_size;
    mem_write(m, bda::active_page, page);
    mem_write_word(m, bda::page_start, static_cast<uint16_t>(start));
    // The CRTC counts bytes in the planar modes and two-byte units elsewhere, whereas page_start
    // is in bytes. Page 1 of mode 3 stores 0x1000 there but 0x0800 in the CRTC.
    set_crtc_start(m, static_cast<uint16_t>(info.base == 0xA0000 ? start : start / 2));
    // Setting the page's own cursor again moves the hardware cursor to it. active_page must
    // already hold the new page, because video_set_cursor updates the CRTC for that page only.
    CursorState c = video_get_cursor(m, page);
    video_set_cursor(m, page, c.row, c.col);
}

void video_set_colour(Machine& m, uint8_t subfunction, uint8_t value) {
    ModeInfo info = mode_info(m, current_mode(m));
    if (subfunction == 0) {
        m.video.colour_select = static_cast<uint8_t>((m.video.colour_select & 0xE0) | (value & 0x1F));
        if (is_ega(m)) {
            // The intensity bit moves from bit 3 to bit 4 of the palette value, so colour 9
            // becomes 0x11.
            uint8_t reg = static_cast<uint8_t>((value & 7) | ((value & 0x10) ? 0x10 : 0) |
                                               ((value & 8) ? 0x10 : 0));
            m.video.ega.attr[0x11] = reg;
            // In text modes only the border changes; in graphics modes the value is the background
            // colour too.
            if (!info.text) m.video.ega.attr[0] = reg;
        }
    } else if (subfunction == 1) {
        m.video.colour_select = static_cast<uint8_t>((m.video.colour_select & 0xDF) | ((value & 1) << 5));
        if (is_ega(m) && !info.text) {
            static constexpr uint8_t palettes[2][3] = {{0x02, 0x04, 0x06}, {0x03, 0x05, 0x07}};
            // Registers 1 to 3 take the chosen palette at high intensity: value 1 gives 0x13, 0x15
            // and 0x17.
            for (int i = 0; i < 3; ++i) m.video.ega.attr[1 + i] = palettes[value & 1][i] | 0x10;
        }
    } else {
        return;  // other subfunctions are not this BIOS's
    }
    mem_write(m, bda::colour_select, m.video.colour_select);
}

ModeReport video_get_mode(Machine& m) {
    ModeReport r;
    r.mode = current_mode(m);
    r.columns = static_cast<uint8_t>(mem_read_word(m, bda::columns));
    r.page = mem_read(m, bda::active_page);
    return r;
}

void video_set_palette_register(Machine& m, uint8_t reg, uint8_t value) {
    // Registers from 16 up are not palette entries, so such numbers are ignored.
    if (is_ega(m) && reg < 16) m.video.ega.attr[reg] = value;
}

void video_set_overscan(Machine& m, uint8_t value) {
    if (is_ega(m)) m.video.ega.attr[0x11] = value;
}

void video_set_all_palette(Machine& m, const std::array<uint8_t, 17>& regs) {
    if (!is_ega(m)) return;
    std::copy(regs.begin(), regs.begin() + 16, m.video.ega.attr.begin());
    // The seventeenth value is the border colour. Register 0x10, which holds the text or graphics
    // setting, is skipped.
    m.video.ega.attr[0x11] = regs[16];
}

std::optional<EgaInfo> video_ega_info(Machine& m) {
    if (!is_ega(m)) return std::nullopt;
    EgaInfo info;
    info.monochrome = m.options.video.display == Display::monochrome;
    info.memory_code = memory_code(m);
    info.switches = m.options.video.display == Display::enhanced ? 0x09
                    : m.options.video.display == Display::colour ? 0x08 : 0x0B;
    return info;
}

PenReport video_read_pen(Machine& m) {
    const InputDevices& d = m.devices;
    PenReport r;
    r.triggered = d.pen_down.load();
    // With the pen up, the position fields are not filled in.
    if (!r.triggered) return r;
    r.x = d.pen_x.load();
    r.y = d.pen_y.load();
    r.row = d.pen_row.load();
    r.col = d.pen_col.load();
    return r;
}

void video_reset(Machine& m) {
    Ega& e = m.video.ega;
    if (is_ega(m)) {
        // Each plane gets a quarter of the memory: 256 KB gives 4 * 0x4000 = 0x10000 bytes. The
        // size must be set before a planar mode is used, since video_byte takes offsets modulo it.
        e.plane_size = static_cast<uint32_t>(memory_code(m) + 1) * 0x4000;
        e.planes = std::make_unique<uint8_t[]>(4 * e.plane_size);
        // The memory code sits in bits 5 and 6, so 256 KB gives 3 << 5 = 0x60; bit 1 marks a
        // monochrome display.
        uint8_t info = static_cast<uint8_t>(memory_code(m) << 5);
        if (m.options.video.display == Display::monochrome) info |= 0x02;
        mem_write(m, bda::ega_info, info);
        mem_write(m, bda::ega_switches, video_ega_info(m)->switches);
    }
    bool mono = !has_colour_crtc(m);
    // The choice has to fit the adapter, as video_set_mode ignores a mode the adapter lacks.
    video_set_mode(m, mono ? 0x07 : 0x03);
}

} // namespace basic
