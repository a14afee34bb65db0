// SOUND, BEEP and the PLAY(n) function.
#include "exec/text_reader.h"
#include "expr/eval.h"
#include "sound/sound.h"

namespace basic {
namespace {

constexpr uint16_t beep_divisor = timer_hz / 800;
constexpr uint16_t beep_fast_ticks = 128;
constexpr uint16_t longest_fast_ticks = 0xFFFF;

// The duration in clock ticks as a count of fast ticks: at most 65535, converted as an
// address is.  A magnitude of 65536 ticks or more is refused.
uint16_t sound_duration(Interp& in, const Value& ticks) {
    NumEnv& env = in.num;
    Value limit = add_numbers(env, single_from_unsigned(0xFFFF), Value::integer(1));
    if (compare_numbers(env, num_abs(ticks), limit) >= 0)
        raise_error(in, err::illegal_function_call);
    Value fast = multiply_numbers(env, ticks, Value::integer(32));
    if (compare_numbers(env, fast, limit) >= 0) return longest_fast_ticks;
    return to_unsigned16(env, fast);
}

} // namespace

// SOUND freq, duration: freq in Hz (37..32767, a negative value read as 65536 plus it),
// duration in clock ticks; a duration of 0 stops all sound.
TextPos stmt_sound(Interp& in, TextPos pos) {
    uint16_t hz = static_cast<uint16_t>(eval_integer(in, pos));
    if (hz < lowest_sound_hz) raise_error(in, err::illegal_function_call);
    expect_char(in, pos, ',');
    eval_expression(in, pos);
    Value ticks = to_single(in.num, in.acc);
    if (sign_of(ticks) == 0) {
        stop_all_sound(in);
        return pos;
    }
    uint16_t duration = sound_duration(in, ticks);
    queue_note(in, static_cast<uint16_t>(timer_hz / hz), duration);
    return pos;
}

void sound_beep(Interp& in) { queue_note(in, beep_divisor, beep_fast_ticks); }

TextPos stmt_beep(Interp& in, TextPos pos) {
    sound_beep(in);
    return pos;
}

// PLAY(n): the argument is evaluated and ignored.  In background mode the notes waiting in
// the queue, in foreground mode 0.
TextPos fn_play(Interp& in, TextPos pos) {
    expect_char(in, pos, '(');
    eval_expression(in, pos);
    expect_char(in, pos, ')');
    unsigned notes = in.sound.background ? notes_waiting(in) : 0;
    in.acc = Value::integer(static_cast<int16_t>(notes));
    return pos;
}

} // namespace basic
