// The event statements: ON event GOSUB line; the switches KEY(n), TIMER, COM(n), PEN,
// STRIG(n) and PLAY with ON, OFF or STOP; and the extension's ON and RETURN, which know the
// event forms and the trap record of a GOSUB frame.
#include "console/screen.h"
#include "events/events.h"
#include "exec/exec.h"
#include "exec/frames.h"
#include "exec/text_reader.h"
#include "expr/eval.h"
#include "numbers/numbers.h"
#include "text/program_store.h"
#include "text/tokens.h"

namespace basic {
namespace {

constexpr uint8_t tok_com = 0x90, tok_play = 0x93, tok_timer = 0x94;  // after 0xFE
constexpr uint8_t fn_pen = 0xA0, fn_strig = 0xA2;                     // after 0xFF
constexpr uint8_t key_trap_count = 31;
constexpr uint8_t play_threshold_max = 32;
constexpr uint32_t seconds_per_day = 86400;

[[noreturn]] void bad_number(Interp& in) { raise_error(in, err::illegal_function_call); }

// ---- Event numbers from the arguments ---------------------------------------------------------

// "(" n ")", n evaluated as an integer and 0..255 (else error 5).
uint8_t paren_byte(Interp& in, TextPos& pos) {
    expect_char(in, pos, '(');
    uint8_t n = eval_byte(in, pos);
    expect_char(in, pos, ')');
    return n;
}

uint8_t key_event(Interp& in, uint8_t n) {
    if (!((n >= 1 && n <= 25) || n == 30 || n == 31)) bad_number(in);
    return static_cast<uint8_t>(event::key1 + n - 1);
}

uint8_t com_event(Interp& in, uint8_t n) {
    if (n < 1 || n > 2) bad_number(in);
    return static_cast<uint8_t>(event::com1 + n - 1);
}

uint8_t strig_event(Interp& in, uint8_t n) {
    if (n > 6 || n % 2 != 0) bad_number(in);
    return static_cast<uint8_t>(event::strig0 + n / 2);
}

// ON TIMER's n: made single precision, then whole seconds (the fraction dropped), which must
// be 1..86400.
uint32_t timer_seconds(Interp& in) {
    Value n = to_single(in.num, in.acc);
    Value day_end = add_numbers(in.num, single_from_unsigned(0xFFFF),
                                single_from_unsigned(seconds_per_day + 1 - 0xFFFF));
    if (compare_numbers(in.num, n, single_from_unsigned(1)) < 0 ||
        compare_numbers(in.num, n, day_end) >= 0)
        bad_number(in);
    return static_cast<uint32_t>(float_to_int24(n));
}

// 18.2 ticks a second, rounded.
uint32_t interval_ticks(uint32_t seconds) { return 18 * seconds + (seconds + 2) / 5; }

// Readers of what follows the keyword in ON event GOSUB: each returns the event number and
// sets what its event keeps besides the handler (the PLAY threshold, the TIMER interval).
uint8_t on_key(Interp& in, TextPos& pos) { return key_event(in, paren_byte(in, pos)); }
uint8_t on_com(Interp& in, TextPos& pos) { return com_event(in, paren_byte(in, pos)); }
uint8_t on_strig(Interp& in, TextPos& pos) { return strig_event(in, paren_byte(in, pos)); }
uint8_t on_pen(Interp&, TextPos&) { return event::pen; }

uint8_t on_play(Interp& in, TextPos& pos) {
    uint8_t n = paren_byte(in, pos);
    if (n < 1 || n > play_threshold_max) bad_number(in);
    in.mem[layout::play_threshold] = n;
    return event::play;
}

uint8_t on_timer(Interp& in, TextPos& pos) {
    expect_char(in, pos, '(');
    eval_expression(in, pos);
    uint32_t seconds = timer_seconds(in);
    expect_char(in, pos, ')');
    set_timer_interval(in, interval_ticks(seconds));
    return event::timer;
}

struct EventKeyword {
    uint8_t prefix;  // 0, or the 0xFE / 0xFF byte before the token
    uint8_t token;
    uint8_t (*read)(Interp&, TextPos&);
};

constexpr EventKeyword event_keywords[] = {
    {0, tok::key, on_key},
    {ext_statement_prefix, tok_com, on_com},
    {function_prefix, fn_strig, on_strig},
    {ext_statement_prefix, tok_play, on_play},
    {ext_statement_prefix, tok_timer, on_timer},
    {function_prefix, fn_pen, on_pen},
};

// The event keyword at `pos` (character `c` in hand), or null for the other forms of ON.
const EventKeyword* event_keyword(Interp& in, TextPos pos, uint8_t c) {
    for (const EventKeyword& k : event_keywords) {
        if (k.prefix == 0 ? c == k.token
                          : c == k.prefix && in.mem[static_cast<Addr>(pos + 1)] == k.token)
            return &k;
    }
    return nullptr;
}

// GOSUB and a line reference: 0 for no handler, else the address of the line (error 8 when
// it does not exist).
Addr handler_line(Interp& in, TextPos& pos) {
    if (current_char(in, pos) != tok::gosub) raise_error(in, err::syntax);
    next_char(in, pos);
    LineNumberRead ref = read_line_number(in, pos);
    if (ref.marker == 0x0D) return static_cast<Addr>(ref.value + 1);
    if (ref.marker != 0x0E) raise_error(in, err::syntax);
    if (ref.value == 0) return 0;
    LineSearch s = find_line(in, ref.value);
    if (!s.found) raise_error(in, err::undefined_line);
    return s.line;
}

// ---- ON, OFF, STOP -----------------------------------------------------------------------------

struct TrapSwitch {
    uint8_t token;
    void (*apply)(Interp&, Addr record);
};

constexpr TrapSwitch trap_switches[] = {
    {tok::on, trap_on},
    {tok::off, trap_off},
    {tok::stop, trap_stop},
};

// ON, OFF or STOP, which must end the statement (error 2 otherwise).
const TrapSwitch& read_switch(Interp& in, TextPos& pos) {
    uint8_t c = current_char(in, pos);
    for (const TrapSwitch& s : trap_switches) {
        if (s.token != c) continue;
        if (!is_statement_end(next_char(in, pos))) raise_error(in, err::syntax);
        return s;
    }
    raise_error(in, err::syntax);
}

TextPos switch_event(Interp& in, TextPos pos, uint8_t event_number) {
    read_switch(in, pos).apply(in, trap_record(event_number));
    return pos;
}

} // namespace

TextPos stmt_on_events(Interp& in, TextPos pos) {
    uint8_t c = current_char(in, pos);
    const EventKeyword* k = event_keyword(in, pos, c);
    if (!k) return stmt_on(in, pos);
    if (k->prefix) ++pos;
    next_char(in, pos);
    uint8_t e = k->read(in, pos);
    Addr line = handler_line(in, pos);
    in.mem.set_word(static_cast<Addr>(trap_record(e) + 1), line);
    return pos;
}

TextPos stmt_return_events(Interp& in, TextPos pos) {
    FrameSearch f = search_for_frame(in, impossible_variable);
    if (f.found_gosub) {
        Addr record = in.mem.word(static_cast<Addr>(f.frame + 2));
        if (in.mem[record] & trap::on) rearm_trap(in, record);
    }
    return stmt_return(in, pos);
}

TextPos stmt_key_trap(Interp& in, TextPos pos) {
    uint8_t n = paren_byte(in, pos);
    if (n != 0) return switch_event(in, pos, key_event(in, n));
    const TrapSwitch& s = read_switch(in, pos);
    for (uint8_t i = key_trap_count; i > 0; --i)
        s.apply(in, trap_record(static_cast<uint8_t>(event::key1 + i - 1)));
    return pos;
}

TextPos stmt_timer(Interp& in, TextPos pos) {
    const TrapSwitch& s = read_switch(in, pos);
    run_timer_countdown(in, s.token != tok::off);
    s.apply(in, trap_record(event::timer));
    return pos;
}

TextPos stmt_com(Interp& in, TextPos pos) {
    uint8_t e = com_event(in, paren_byte(in, pos));
    return switch_event(in, pos, e);
}

// PEN ON and OFF also switch the pen's polling; STOP leaves it as it is.
TextPos stmt_pen(Interp& in, TextPos pos) {
    const TrapSwitch& s = read_switch(in, pos);
    s.apply(in, trap_record(event::pen));
    if (s.token != tok::stop) set_pen_polling(in, s.token == tok::on);
    return pos;
}

// STRIG ON|OFF without "(" switches the triggers' polling alone.  STRIG(n) ON polls them too
// and forgets an earlier press of that trigger; STRIG(n) OFF stops the polling only when no
// trigger trap is left on.
TextPos stmt_strig(Interp& in, TextPos pos) {
    if (current_char(in, pos) != '(') return stmt_strig_switch(in, pos);
    uint8_t e = strig_event(in, paren_byte(in, pos));
    const TrapSwitch& s = read_switch(in, pos);
    s.apply(in, trap_record(e));
    if (s.token == tok::on) {
        set_trigger_polling(in, true);
        in.screen.devices.trigger_latch[e - event::strig0] = 0;
    } else if (s.token == tok::off) {
        bool any_on = false;
        for (uint8_t k = 0; k < 4; ++k)
            any_on |= (trap_status(in, static_cast<uint8_t>(event::strig0 + k)) & trap::on) != 0;
        if (!any_on) set_trigger_polling(in, false);
    }
    return pos;
}

TextPos stmt_play(Interp& in, TextPos pos) { return switch_event(in, pos, event::play); }

} // namespace basic
