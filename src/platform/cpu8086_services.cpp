// The ROM's interrupt services as a machine-code routine reaches them with INT n: the video
// BIOS (10h), the keyboard BIOS (16h) and a few DOS functions (21h), each passed to the
// platform's own service with the registers the BIOS and DOS use.
#include <string>

#include "platform/cpu8086_internal.h"
#include "platform/machine.h"

namespace basic {
namespace {

using cpu_reg::ax, cpu_reg::bx, cpu_reg::cx, cpu_reg::dx;

uint8_t lo(const CpuState& c, int r) { return static_cast<uint8_t>(c.regs[r]); }
uint8_t hi(const CpuState& c, int r) { return static_cast<uint8_t>(c.regs[r] >> 8); }
uint16_t pair(uint8_t high, uint8_t low) { return static_cast<uint16_t>(high << 8 | low); }
void set_lo(CpuState& c, int r, uint8_t v) { c.regs[r] = pair(hi(c, r), v); }
void set_hi(CpuState& c, int r, uint8_t v) { c.regs[r] = pair(v, lo(c, r)); }

ServiceResult video_service(Machine& m, CpuState& c) {
    uint8_t al = lo(c, ax), page = hi(c, bx);
    switch (hi(c, ax)) {
    case 0x00: video_set_mode(m, al); break;
    case 0x02: video_set_cursor(m, page, hi(c, dx), lo(c, dx)); break;
    case 0x03: {
        CursorState cur = video_get_cursor(m, page);
        c.regs[dx] = pair(cur.row, cur.col);
        c.regs[cx] = pair(cur.start, cur.end);
        break;
    }
    case 0x06:
    case 0x07: {
        ScrollWindow w{hi(c, cx), lo(c, cx), hi(c, dx), lo(c, dx)};
        if (hi(c, ax) == 0x06) video_scroll_up(m, al, page, w);
        else video_scroll_down(m, al, page, w);
        break;
    }
    case 0x08: {
        CharAttr ca = video_read_char(m, page);
        c.regs[ax] = pair(ca.attr, ca.ch);
        break;
    }
    case 0x09: video_write_char_attr(m, page, al, lo(c, bx), c.regs[cx]); break;
    case 0x0A: video_write_char(m, page, al, c.regs[cx]); break;
    case 0x0E: video_teletype(m, al, lo(c, bx)); break;
    case 0x0F: {
        ModeReport r = video_get_mode(m);
        c.regs[ax] = pair(r.columns, r.mode);
        set_hi(c, bx, r.page);
        break;
    }
    default: return ServiceResult::unserved;
    }
    return ServiceResult::done;
}

ServiceResult keyboard_service(Machine& m, CpuState& c) {
    uint8_t function = hi(c, ax);
    bool enhanced = function >= 0x10;
    switch (function) {
    case 0x00:
    case 0x10: {
        // The key is taken only when one is there, so that a routine waiting for a key
        // leaves the machine free to run its interrupts and notice Ctrl-Break.
        if (!bios_peek_key(m, enhanced)) {
            m.keyboard.waiting.store(true, std::memory_order_relaxed);  // as the BIOS wait
            return ServiceResult::waiting;
        }
        KeyPair key = bios_read_key(m, enhanced);
        c.regs[ax] = pair(key.scan, key.ch);
        break;
    }
    case 0x01:
    case 0x11: {
        std::optional<KeyPair> key = bios_peek_key(m, enhanced);
        if (key) c.regs[ax] = pair(key->scan, key->ch);
        c.flags = static_cast<uint16_t>(key ? c.flags & ~cpu_flag::zf : c.flags | cpu_flag::zf);
        break;
    }
    case 0x02: set_lo(c, ax, bios_shift_flags(m)); break;
    default: return ServiceResult::unserved;
    }
    return ServiceResult::done;
}

// DOS function 09h: the text at DS:DX up to the first '$' (at most one segment of it).
std::string dollar_string(Machine& m, const CpuState& c) {
    std::string text;
    for (uint32_t i = 0; i < 0x10000; ++i) {
        uint8_t b = mem_read(m, linear(c.segs[cpu_seg::ds], static_cast<uint16_t>(c.regs[dx] + i)));
        if (b == '$') break;
        text.push_back(static_cast<char>(b));
    }
    return text;
}

ServiceResult dos_service(Machine& m, CpuState& c) {
    switch (hi(c, ax)) {
    case 0x02: {
        uint8_t ch = lo(c, dx);
        dos_write(m, 1, std::span<const uint8_t>(&ch, 1));
        break;
    }
    case 0x09: {
        dos_string_output(m, dollar_string(m, c));
        set_lo(c, ax, '$');
        break;
    }
    case 0x2A: {
        DosDate d = dos_get_date(m);
        c.regs[cx] = d.year;
        c.regs[dx] = pair(d.month, d.day);
        set_lo(c, ax, d.weekday);
        break;
    }
    case 0x2C: {
        DosTime t = dos_get_time(m);
        c.regs[cx] = pair(t.hour, t.minute);
        c.regs[dx] = pair(t.second, t.hundredths);
        break;
    }
    case 0x30: {
        DosVersion v = dos_version(m);
        c.regs[ax] = pair(v.minor, v.major);
        c.regs[bx] = 0;
        c.regs[cx] = 0;
        break;
    }
    default: return ServiceResult::unserved;
    }
    return ServiceResult::done;
}

} // namespace

ServiceResult cpu_serve_interrupt(Machine& m, CpuState& c, uint8_t number) {
    switch (number) {
    case 0x10: return video_service(m, c);
    case 0x16: return keyboard_service(m, c);
    case 0x21: return dos_service(m, c);
    default: return ServiceResult::unserved;
    }
}

} // namespace basic
