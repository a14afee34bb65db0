// The display adapter (CGA, monochrome adapter or EGA), its registers and video memory, and the
// video BIOS services built on them.  The BIOS keeps its state in the BIOS data area, so a
// program that PEEKs or POKEs those fields sees and steers what the services do.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

namespace basic {

struct Machine;

enum class Adapter : uint8_t { cga, mda, ega };
enum class Display : uint8_t { monochrome, colour, enhanced };  // what an EGA drives

struct VideoConfig {
    Adapter adapter = Adapter::ega;
    Display display = Display::enhanced;
    uint16_t ega_memory_kb = 256;  // 64, 128, 192 or 256
};

struct Crtc {
    uint8_t index = 0;
    std::array<uint8_t, 32> regs{};
};

// The EGA's four bit planes behind segment A000 and the registers that steer access to them.
struct Ega {
    std::unique_ptr<uint8_t[]> planes;  // 4 planes of plane_size bytes
    uint32_t plane_size = 0x10000;
    std::array<uint8_t, 4> latch{};
    uint8_t seq_index = 0;
    std::array<uint8_t, 5> seq{};       // index 2: map mask
    uint8_t gc_index = 0;
    std::array<uint8_t, 9> gc{};        // set/reset .. bit mask
    uint8_t attr_index = 0;
    bool attr_data_next = false;        // the attribute controller's index/data flip-flop
    std::array<uint8_t, 0x15> attr{};   // 16 palette registers, mode, overscan, plane enable
    uint8_t misc_output = 0;
    uint8_t* plane(int p) { return planes.get() + p * plane_size; }
};

// Indices of the graphics controller.
namespace gc {
constexpr uint8_t set_reset = 0, enable_set_reset = 1, colour_compare = 2, rotate = 3,
                  read_map = 4, mode = 5, misc = 6, colour_dont_care = 7, bit_mask = 8;
}

struct VideoState {
    Crtc crtc;
    uint8_t mode_control = 0;    // CGA port 0x3D8 / monochrome 0x3B8
    uint8_t colour_select = 0;   // CGA port 0x3D9
    Ega ega;
    // Character patterns for the graphics modes (8 and 14 lines per character), loaded by
    // the host from a font of its own; all zero until then.
    std::array<uint8_t, 256 * 8> font8{};
    std::array<uint8_t, 256 * 14> font14{};
};

// Facts of a BIOS video mode.
struct ModeInfo {
    bool valid = false;
    bool text = true;
    uint8_t columns = 80;
    uint16_t page_size = 0x1000;
    uint32_t base = 0xB8000;     // linear start of the mode's video memory
    uint8_t char_height = 8;
    uint8_t max_page = 0;        // highest page the adapter's memory holds
};
ModeInfo mode_info(const Machine& machine, uint8_t mode);
uint8_t current_mode(const Machine& machine);
bool has_colour_crtc(const Machine& machine);

struct CharAttr {
    uint8_t ch = 0;
    uint8_t attr = 0;
};

struct CursorState {
    uint8_t row = 0, col = 0;    // 0-based, on the page asked for
    uint8_t start = 6, end = 7;  // scan lines; start bit 5 hides the cursor
};

struct ScrollWindow {
    uint8_t top = 0, left = 0, bottom = 24, right = 79;
};

struct EgaInfo {
    bool monochrome = false;     // BH: the EGA drives a monochrome display
    uint8_t memory_code = 3;     // BL: 64/128/192/256 KB as 0..3
    uint8_t switches = 9;        // CL: the configuration switches
};

// INT 10h.  Rows, columns and pages are 0-based as in the BIOS.
void video_set_mode(Machine& machine, uint8_t mode);                           // 00h
void video_set_cursor_shape(Machine& machine, uint8_t start, uint8_t end);     // 01h
void video_set_cursor(Machine& machine, uint8_t page, uint8_t row, uint8_t col);  // 02h
CursorState video_get_cursor(Machine& machine, uint8_t page);                  // 03h
void video_select_page(Machine& machine, uint8_t page);                        // 05h
// 06h/07h: lines 0 clears the window.  Acts on the page that the page-start word names.
void video_scroll_up(Machine& machine, uint8_t lines, uint8_t fill_attr, ScrollWindow w);
void video_scroll_down(Machine& machine, uint8_t lines, uint8_t fill_attr, ScrollWindow w);
CharAttr video_read_char(Machine& machine, uint8_t page);                      // 08h
void video_write_char_attr(Machine& machine, uint8_t page, uint8_t ch, uint8_t attr,
                           uint16_t count);                                    // 09h
void video_write_char(Machine& machine, uint8_t page, uint8_t ch, uint16_t count);  // 0Ah
void video_teletype(Machine& machine, uint8_t ch, uint8_t colour);             // 0Eh
void video_set_colour(Machine& machine, uint8_t subfunction, uint8_t value);   // 0Bh
struct ModeReport {
    uint8_t mode = 3, columns = 80, page = 0;
};
ModeReport video_get_mode(Machine& machine);                                   // 0Fh
void video_set_palette_register(Machine& machine, uint8_t reg, uint8_t value); // 10h/00h
void video_set_overscan(Machine& machine, uint8_t value);                      // 10h/01h
void video_set_all_palette(Machine& machine, const std::array<uint8_t, 17>& regs);  // 10h/02h
std::optional<EgaInfo> video_ega_info(Machine& machine);                      // 12h/10h
// 04h: the light pen, triggered while a host reports it touching the screen.
struct PenReport {
    bool triggered = false;
    uint8_t row = 0, col = 0;
    uint16_t x = 0, y = 0;
};
PenReport video_read_pen(Machine& machine);

// Memory-mapped devices and ports of the adapter (called by the memory map and port bus).
uint8_t ega_read(Machine& machine, uint32_t offset);
void ega_write(Machine& machine, uint32_t offset, uint8_t value);
uint8_t video_port_read(Machine& machine, uint16_t port);
void video_port_write(Machine& machine, uint16_t port, uint8_t value);

// Where the display starts: the CRTC start address, in bytes from the mode's video base.
uint32_t display_start(const Machine& machine);
// The cursor the display shows: CRTC cursor address relative to the display start.
CursorState displayed_cursor(const Machine& machine);

// Puts the adapter in its power-on state and sets the start-up mode (3, or 7 on monochrome).
void video_reset(Machine& machine);

} // namespace basic
