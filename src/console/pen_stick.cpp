// The light pen (through the video BIOS), the two joysticks and their four trigger buttons
// (through the game port, or the joystick service on a machine that has one): the polls that
// run at each timer tick while PEN ON or STRIG ON, and the functions PEN, STICK and STRIG.
// Without the devices nothing is ever pressed and nothing moves: the values stay 0.
#include "console/screen.h"
#include "exec/text_reader.h"
#include "expr/eval.h"
#include "platform/machine.h"
#include "platform/video.h"
#include "text/tokens.h"

namespace basic {
namespace {

constexpr uint8_t model_with_joystick_service = 0xFC;
constexpr uint16_t game_port = 0x201;
constexpr int stick_reads = 257;

// The game-port bit of each trigger (a button is down when its bit reads 0).
constexpr uint8_t trigger_bits[4] = {0x10, 0x40, 0x20, 0x80};

bool has_joystick_service(Interp& in) {
    return mem_read(in.machine, model_byte_address) == model_with_joystick_service;
}

uint8_t trigger_port(Interp& in) {
    if (has_joystick_service(in)) return bios_joystick_buttons(in.machine);
    return port_read(in.machine, game_port);
}

bool trigger_down(Interp& in, int k) { return (trigger_port(in) & trigger_bits[k]) == 0; }

// ON or OFF after the keyword, then the statement's end.
bool read_on_off(Interp& in, TextPos& pos) {
    uint8_t c = current_char(in, pos);
    if (c != tok::on && c != tok::off) raise_error(in, err::syntax);
    if (!is_statement_end(next_char(in, pos))) raise_error(in, err::syntax);
    return c == tok::on;
}

// The argument of PEN(n), STICK(n), STRIG(n).
uint8_t paren_byte_argument(Interp& in, TextPos& pos) {
    expect_char(in, pos, '(');
    uint8_t n = eval_byte(in, pos);
    expect_char(in, pos, ')');
    return n;
}

// BIOS function 4: the current position is taken when the pen is triggered.
bool read_pen(Interp& in) {
    PenReport r = video_read_pen(in.machine);
    if (r.triggered)
        in.screen.devices.current = {r.x, static_cast<uint8_t>(r.y), r.row, r.col};
    return r.triggered;
}

Value truth(bool b) { return Value::integer(b ? -1 : 0); }

// STICK(0) on the game port: the one-shots started, then up to 257 reads; each axis gets the
// count of reads made before its bit dropped, an axis whose bit never dropped keeps its value.
void sample_game_port(Interp& in) {
    auto& stick = in.screen.devices.stick;
    port_write(in.machine, game_port, 0);
    uint8_t running = 0x0F;
    for (int reads = 0; reads < stick_reads && running; ++reads) {
        uint8_t dropped = running & ~port_read(in.machine, game_port);
        for (int k = 0; k < 4; ++k) {
            if (!(dropped & (1 << k))) continue;
            stick[k] = static_cast<uint8_t>(reads > 255 ? 255 : reads);
            running &= static_cast<uint8_t>(~(1 << k));
        }
    }
}

} // namespace

void set_pen_polling(Interp& in, bool on) {
    in.screen.devices.pen_on = on;
    in.machine.devices.pen_wanted = on;
}
void set_trigger_polling(Interp& in, bool on) { in.screen.devices.strig_on = on; }

TextPos stmt_pen_switch(Interp& in, TextPos pos) {
    set_pen_polling(in, read_on_off(in, pos));
    return pos;
}

TextPos stmt_strig_switch(Interp& in, TextPos pos) {
    set_trigger_polling(in, read_on_off(in, pos));
    return pos;
}

void poll_pen_and_triggers(Interp& in) {
    PenStickState& d = in.screen.devices;
    auto trap_takes = [&](uint8_t device) {
        return in.screen.links.device_trap && in.screen.links.device_trap(in, device);
    };
    if (d.pen_on) {
        bool down = read_pen(in);
        if (down && !d.pen_switch) {
            d.activation = d.current;
            if (!trap_takes(0)) d.pen_latch = true;
        }
        d.pen_switch = down;
    }
    if (d.strig_on) {
        for (int k = 0; k < 4; ++k) {
            if (d.trigger_latch[k] != 0 || !trigger_down(in, k)) continue;
            if (!trap_takes(static_cast<uint8_t>(1 + k))) d.trigger_latch[k] = -1;
        }
    }
}

TextPos fn_pen(Interp& in, TextPos pos) {
    uint8_t n = paren_byte_argument(in, pos);
    PenStickState& d = in.screen.devices;
    if (!d.pen_on || n > 9) raise_error(in, err::illegal_function_call);
    const PenPosition& a = d.activation;
    const PenPosition& c = d.current;
    int16_t v = 0;
    switch (n) {
    case 0:
        in.acc = truth(d.pen_latch);
        d.pen_latch = false;
        return pos;
    case 1: v = static_cast<int16_t>(a.x); break;
    case 2: v = a.y; break;
    case 3: in.acc = truth(read_pen(in)); return pos;
    case 4: v = static_cast<int16_t>(c.x); break;
    case 5: v = c.y; break;
    case 6: v = static_cast<int16_t>(a.row + 1); break;
    case 7: v = static_cast<int16_t>(a.col + 1); break;
    case 8: v = static_cast<int16_t>(c.row + 1); break;
    default: v = static_cast<int16_t>(c.col + 1); break;
    }
    in.acc = Value::integer(v);
    return pos;
}

// STICK(0) samples all four axes and gives A's x; 1..3 give A's y, B's x and B's y from the
// last sample.
TextPos fn_stick(Interp& in, TextPos pos) {
    uint8_t n = paren_byte_argument(in, pos);
    if (n > 3) raise_error(in, err::illegal_function_call);
    auto& stick = in.screen.devices.stick;
    if (n == 0) {
        if (has_joystick_service(in)) {
            std::array<uint16_t, 4> axes = bios_joystick_axes(in.machine);
            for (int k = 0; k < 4; ++k) stick[k] = static_cast<uint8_t>(axes[k]);
        } else {
            sample_game_port(in);
        }
    }
    in.acc = Value::integer(stick[n]);
    return pos;
}

// STRIG(2k): trigger k pressed since the last look (the latch cleared); STRIG(2k + 1): held
// now.
TextPos fn_strig(Interp& in, TextPos pos) {
    uint8_t n = paren_byte_argument(in, pos);
    PenStickState& d = in.screen.devices;
    if (!d.strig_on || n > 7) raise_error(in, err::illegal_function_call);
    int k = n / 2;
    if (n % 2 == 0) {
        in.acc = truth(d.trigger_latch[k] != 0);
        d.trigger_latch[k] = 0;
    } else {
        in.acc = truth(trigger_down(in, k));
    }
    return pos;
}

} // namespace basic
