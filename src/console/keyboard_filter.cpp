// The keyboard interrupt filter, which sees every scan code before the BIOS does: trap keys
// of a running program (consumed when their trap is on), Ctrl-PrtSc printer echo and Ctrl+Z;
// and the Ctrl-Break handler, which raises the break flag.
#include "console/screen_parts.h"
#include "platform/bios_data.h"
#include "platform/machine.h"

namespace basic {
namespace {

constexpr uint8_t scan_prefix_e0 = 0xE0, scan_prefix_e1 = 0xE1;
constexpr uint8_t scan_prtsc = 0x37, scan_z = 0x2C;
constexpr uint8_t scan_f1 = 0x3B, scan_f10 = 0x44;
constexpr uint8_t prefix_flag = 0x80;  // merged into the shift flags: a cursor-block key
constexpr uint8_t both_shifts = bda::right_shift | bda::left_shift;
constexpr uint16_t port_pic = 0x20, port_system = 0x61;
constexpr uint8_t end_of_interrupt = 0x20, keyboard_ack = 0x80;
constexpr uint8_t model_without_ack = 0xFC;

struct FixedTrapKey {
    uint8_t scan;
    uint8_t key;
};

// Keys with a trap number of their own (without the cursor-block prefix): the cursor keys
// 11..14 and F11, F12 as 30, 31.
constexpr FixedTrapKey fixed_trap_keys[] = {
    {0x48, 11}, {0x4B, 12}, {0x4D, 13}, {0x50, 14}, {0x57, 30}, {0x58, 31},
};

uint8_t fixed_trap_key(uint8_t scan) {
    if (scan >= scan_f1 && scan <= scan_f10) return static_cast<uint8_t>(scan - scan_f1 + 1);
    for (const FixedTrapKey& k : fixed_trap_keys)
        if (k.scan == scan) return k.key;
    return 0;
}

uint8_t user_trap_key(const Interp& in, uint8_t flags, uint8_t scan) {
    if (flags & both_shifts) flags |= both_shifts;
    for (uint8_t i = 0; i < layout::trap_key_count; ++i) {
        Addr entry = static_cast<Addr>(layout::trap_keys + 2 * i);
        uint8_t key_scan = in.mem[static_cast<Addr>(entry + 1)];
        if (key_scan != 0 && key_scan == scan && in.mem[entry] == flags)
            return static_cast<uint8_t>(15 + i);
    }
    return 0;
}

uint8_t trap_key_number(const Interp& in, uint8_t flags, uint8_t scan) {
    if (!(flags & prefix_flag))
        if (uint8_t key = fixed_trap_key(scan)) return key;
    return user_trap_key(in, flags, scan);
}

// A consumed key is acknowledged to the interrupt controller and, except on the model that
// needs none, to the keyboard.
void acknowledge(Machine& m) {
    port_write(m, port_pic, end_of_interrupt);
    if (mem_read(m, model_byte_address) == model_without_ack) return;
    uint8_t v = port_read(m, port_system);
    port_write(m, port_system, static_cast<uint8_t>(v | keyboard_ack));
    port_write(m, port_system, v);
}

void ctrl_keys(Interp& in, uint8_t scan) {
    if (scan == scan_prtsc && mem_read_word(in.machine, bda::printer_ports) != 0)
        in.screen.printer_echo = !in.screen.printer_echo;
    if (scan == scan_z) in.screen.ctrl_z = true;
}

bool filter_scan(Interp& in, uint8_t scan) {
    ScreenState& s = in.screen;
    if (scan == scan_prefix_e0 || scan == scan_prefix_e1) {
        s.extended_prefix = true;
        return false;
    }
    uint8_t flags = mem_read(in.machine, bda::shift_flags) &
                    static_cast<uint8_t>(~(bda::scroll_lock | bda::insert));
    if (s.extended_prefix) flags |= prefix_flag;
    if (scan < scan_prefix_e0) s.extended_prefix = false;
    if (flags & bda::ctrl) ctrl_keys(in, scan);
    if (in.current_line == direct_mode_line || !s.links.key_trap) return false;
    uint8_t key = trap_key_number(in, flags, scan);
    if (key == 0 || !s.links.key_trap(in, key)) return false;
    acknowledge(in.machine);
    return true;
}

void ctrl_break(Interp& in) {
    if (in.screen.links.stop_sound) in.screen.links.stop_sound(in);
    in.screen.expansion_state = expansion::none;
    in.break_flag = 0xFF;
}

} // namespace

void install_keyboard_handlers(Interp& in) {
    Machine& m = in.machine;
    in.screen.enhanced_keyboard = mem_read(m, bda::keyboard_status) & 0x10;
    KeyboardFilter previous = m.keyboard.filter;
    install_keyboard_filter(m, [&in, previous](Machine& machine, uint8_t scan) {
        if (filter_scan(in, scan)) return true;
        return previous ? previous(machine, scan) : false;
    });
    m.keyboard.ctrl_break = [&in](Machine&) { ctrl_break(in); };
}

} // namespace basic
