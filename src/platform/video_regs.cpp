// The adapter's registers on the port bus: CRTC (start address, cursor), the CGA and
// monochrome mode and colour registers, the status port whose retrace bits move with the
// clock, and the EGA's attribute controller, sequencer and graphics controller.
#include "platform/machine.h"

namespace basic {

namespace {

constexpr uint32_t frame_clocks = timer_hz / 60;         // 60 frames a second
constexpr uint32_t vertical_retrace_clocks = frame_clocks / 16;
constexpr uint32_t line_clocks = 65;                     // about 15.7 kHz lines
constexpr uint32_t horizontal_retrace_clocks = 16;
// A program that polls the status port on the virtual clock sees time pass by this much per
// read, so that waiting for the retrace ends.
constexpr uint32_t status_read_clocks = 64;

bool ega(const Machine& m) { return m.options.video.adapter == Adapter::ega; }

// The adapter answers either at 0x3Dx (colour) or at 0x3Bx (monochrome).
bool crtc_block_present(const Machine& m, uint16_t port) {
    bool colour_block = (port & 0xFFF0) == 0x3D0;
    return colour_block == has_colour_crtc(m);
}

uint8_t status_read(Machine& m) {
    advance_virtual_clock(m, status_read_clocks);
    uint64_t now = clock_now(m);
    bool vertical = now % frame_clocks >= frame_clocks - vertical_retrace_clocks;
    bool horizontal = now % line_clocks < horizontal_retrace_clocks;
    m.video.ega.attr_data_next = false;  // reading the status resets the attribute flip-flop
    return static_cast<uint8_t>((vertical ? 0x08 : 0) | (vertical || horizontal ? 0x01 : 0));
}

void attribute_write(Machine& m, uint8_t value) {
    Ega& e = m.video.ega;
    if (!e.attr_data_next) {
        e.attr_index = value & 0x1F;
    } else if (e.attr_index < e.attr.size()) {
        e.attr[e.attr_index] = value;
    }
    e.attr_data_next = !e.attr_data_next;
}

void ega_port_write(Machine& m, uint16_t port, uint8_t value) {
    Ega& e = m.video.ega;
    switch (port) {
    case 0x3C0: attribute_write(m, value); break;
    case 0x3C2: e.misc_output = value; break;
    case 0x3C4: e.seq_index = value; break;
    case 0x3C5:
        if (e.seq_index < e.seq.size()) e.seq[e.seq_index] = value;
        break;
    case 0x3CE: e.gc_index = value; break;
    case 0x3CF:
        if (e.gc_index < e.gc.size()) e.gc[e.gc_index] = value;
        break;
    default: break;
    }
}

void crtc_block_write(Machine& m, uint16_t port, uint8_t value) {
    Crtc& c = m.video.crtc;
    switch (port & 0x0F) {
    case 0x4: c.index = value & 0x1F; break;
    case 0x5: c.regs[c.index] = value; break;
    case 0x8: m.video.mode_control = value; break;
    case 0x9: m.video.colour_select = value; break;
    default: break;
    }
}

uint8_t crtc_block_read(Machine& m, uint16_t port) {
    const Crtc& c = m.video.crtc;
    switch (port & 0x0F) {
    case 0x4: return c.index;
    case 0x5: return c.regs[c.index];
    case 0xA: return status_read(m);
    default: return 0xFF;
    }
}

} // namespace

bool has_colour_crtc(const Machine& m) {
    const VideoConfig& v = m.options.video;
    if (v.adapter == Adapter::mda) return false;
    return v.adapter == Adapter::cga || v.display != Display::monochrome;
}

uint8_t video_port_read(Machine& m, uint16_t port) {
    if (port >= 0x3C0 && port <= 0x3CF) return 0xFF;  // the EGA's registers are write-only
    if (!crtc_block_present(m, port)) return 0xFF;
    return crtc_block_read(m, port);
}

void video_port_write(Machine& m, uint16_t port, uint8_t value) {
    if (port >= 0x3C0 && port <= 0x3CF) {
        if (ega(m)) ega_port_write(m, port, value);
        return;
    }
    if (crtc_block_present(m, port)) crtc_block_write(m, port, value);
}

uint32_t display_start(const Machine& m) {
    const Crtc& c = m.video.crtc;
    uint32_t start = static_cast<uint32_t>(c.regs[0x0C] << 8 | c.regs[0x0D]);
    ModeInfo info = mode_info(m, current_mode(m));
    bool planar = info.base == 0xA0000;
    return planar ? start : start * 2;
}

CursorState displayed_cursor(const Machine& m) {
    const Crtc& c = m.video.crtc;
    ModeInfo info = mode_info(m, current_mode(m));
    uint32_t start = static_cast<uint32_t>(c.regs[0x0C] << 8 | c.regs[0x0D]);
    uint32_t at = static_cast<uint32_t>(c.regs[0x0E] << 8 | c.regs[0x0F]);
    uint32_t cell = (at - start) & 0xFFFF;
    CursorState s;
    s.row = static_cast<uint8_t>(cell / info.columns);
    s.col = static_cast<uint8_t>(cell % info.columns);
    s.start = c.regs[0x0A];
    s.end = c.regs[0x0B];
    return s;
}

} // namespace basic
