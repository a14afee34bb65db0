// PLAY string$: the music language's commands on the command string engine, and the notes
// they put into the note queue.
#include <iterator>

#include "exec/text_reader.h"
#include "sound/command_string.h"
#include "sound/sound.h"
#include "text/tokens.h"
#include "events/events.h"

namespace basic {
namespace {

constexpr uint8_t top_octave = 6;
constexpr uint8_t highest_note = 84;
constexpr uint8_t longest_length = 64;
constexpr uint8_t lowest_tempo = 32, highest_tempo = 255;
// Fast ticks of a whole note at one quarter note per minute: 4 x 60 s x 582.4 ticks/s.
constexpr uint32_t whole_note_fast_ticks = 139776;

// Hz of the twelve semitones in the top octave, C to B; lower octaves halve them.
constexpr uint16_t top_octave_hz[] = {4186, 4435, 4699, 4978, 5274, 5588,
                                      5920, 6272, 6645, 7040, 7459, 7902};
static_assert(std::size(top_octave_hz) == 12);

// Semitone (1..12) of each letter A..G as written, without an accidental.
constexpr uint8_t letter_semitone[] = {10, 12, 1, 3, 5, 6, 8};

void check_range(Interp& in, int value, int low, int high) {
    if (value < low || value > high) raise_error(in, err::illegal_function_call);
}

int required(Interp& in, CommandArg arg) {
    if (!arg.given) raise_error(in, err::illegal_function_call);
    return arg.value;
}

// The frequency of semitone `s` (1..12) in `octave`: the table value shifted down, rounded by
// the last bit shifted out.
uint16_t note_hz(uint8_t octave, uint8_t s) {
    unsigned hz = top_octave_hz[s - 1];
    unsigned shift = top_octave - octave;
    if (shift == 0) return static_cast<uint16_t>(hz);
    return static_cast<uint16_t>((hz >> shift) + ((hz >> (shift - 1)) & 1));
}

uint32_t plain_duration(const Interp& in, uint8_t length) {
    return whole_note_fast_ticks / (static_cast<uint32_t>(in.sound.music.tempo) * length);
}

// The duration of a note of `length` at the tempo, each dot adding half the last addition.
uint16_t dotted_duration(Interp& in, CommandReader& r, uint8_t length) {
    uint32_t add = plain_duration(in, length);
    uint32_t total = add;
    while (peek_command_char(in, r) == '.') {
        take_command_char(in, r);
        add /= 2;
        total += add;
        if (total > 0xFFFF) raise_error(in, err::illegal_function_call);
    }
    return static_cast<uint16_t>(total);
}

// Queues a note (0 Hz: a rest) of `duration` fast ticks.  Under normal and staccato
// articulation a tone is followed by the rest that separates it from the next note.
void play_note(Interp& in, uint16_t hz, uint16_t duration) {
    if (duration == 0) return;
    uint8_t a = in.sound.music.articulation;
    if (hz == 0 || a == articulation::legato) {
        queue_note(in, hz == 0 ? 0 : static_cast<uint16_t>(timer_hz / hz), duration);
        return;
    }
    uint32_t tone = a == articulation::normal ? duration * 7u / 8 : duration * 3u / 4;
    uint16_t rest = static_cast<uint16_t>(a == articulation::normal ? duration / 8 : duration / 4);
    if (tone == 0) tone = 1;
    if (!queue_note(in, static_cast<uint16_t>(timer_hz / hz), static_cast<uint16_t>(tone))) return;
    if (rest != 0) queue_note(in, 0, rest);
}

// A..G, then #, + or - , an optional length (0: the default) and dots.
void command_note(Interp& in, CommandReader& r, uint8_t letter) {
    int s = letter_semitone[letter - 'A'];
    uint8_t c = peek_command_char(in, r);
    if (c == '#' || c == '+' || c == '-') {
        take_command_char(in, r);
        int natural = s;
        s += c == '-' ? -1 : 1;
        bool missing = (c == '-' && (natural == 1 || natural == 6)) ||
                       (c != '-' && (natural == 12 || natural == 5));
        if (missing) raise_error(in, err::illegal_function_call);
    }
    uint8_t length = in.sound.music.length;
    c = peek_command_char(in, r);
    if (is_digit(c) || c == '=') {
        int n = read_command_number(in, r);
        check_range(in, n, 0, longest_length);
        if (n != 0) length = static_cast<uint8_t>(n);
    }
    uint16_t duration = dotted_duration(in, r, length);
    play_note(in, note_hz(in.sound.music.octave, static_cast<uint8_t>(s)), duration);
}

template <uint8_t Letter>
void command_letter(Interp& in, CommandReader& r, CommandArg) { command_note(in, r, Letter); }

void command_number_note(Interp& in, CommandReader&, CommandArg arg) {
    int n = required(in, arg);
    check_range(in, n, 0, highest_note);
    auto duration = static_cast<uint16_t>(plain_duration(in, in.sound.music.length));
    if (n == 0) return play_note(in, 0, duration);
    uint8_t octave = static_cast<uint8_t>((n - 1) / 12);
    play_note(in, note_hz(octave, static_cast<uint8_t>((n - 1) % 12 + 1)), duration);
}

void command_octave(Interp& in, CommandReader&, CommandArg arg) {
    int n = required(in, arg);
    check_range(in, n, 0, top_octave);
    in.sound.music.octave = static_cast<uint8_t>(n);
}

void command_octave_up(Interp& in, CommandReader&, CommandArg) {
    if (in.sound.music.octave < top_octave) ++in.sound.music.octave;
}

void command_octave_down(Interp& in, CommandReader&, CommandArg) {
    if (in.sound.music.octave > 0) --in.sound.music.octave;
}

void command_length(Interp& in, CommandReader&, CommandArg arg) {
    int n = required(in, arg);
    check_range(in, n, 1, longest_length);
    in.sound.music.length = static_cast<uint8_t>(n);
}

// T without a number is T1, below the slowest tempo.
void command_tempo(Interp& in, CommandReader&, CommandArg arg) {
    check_range(in, arg.value, lowest_tempo, highest_tempo);
    in.sound.music.tempo = static_cast<uint8_t>(arg.value);
}

void command_pause(Interp& in, CommandReader& r, CommandArg arg) {
    int n = required(in, arg);
    check_range(in, n, 0, longest_length);
    if (n == 0) return;
    play_note(in, 0, dotted_duration(in, r, static_cast<uint8_t>(n)));
}

// MF, MB, ML, MN, MS.
void command_mode(Interp& in, CommandReader& r, CommandArg) {
    SoundState& s = in.sound;
    switch (take_command_char(in, r)) {
    case 'F': s.background = 0; break;
    case 'B': s.background = 0xFF; break;
    case 'L': s.music.articulation = articulation::legato; break;
    case 'N': s.music.articulation = articulation::normal; break;
    case 'S': s.music.articulation = articulation::staccato; break;
    default: raise_error(in, err::illegal_function_call);
    }
}

constexpr CommandRow play_commands[] = {
    {'A', false, command_letter<'A'>},
    {'B', false, command_letter<'B'>},
    {'C', false, command_letter<'C'>},
    {'D', false, command_letter<'D'>},
    {'E', false, command_letter<'E'>},
    {'F', false, command_letter<'F'>},
    {'G', false, command_letter<'G'>},
    {'N', true, command_number_note},
    {'O', true, command_octave},
    {'>', false, command_octave_up},
    {'<', false, command_octave_down},
    {'L', true, command_length},
    {'T', true, command_tempo},
    {'P', true, command_pause},
    {'M', false, command_mode},
    {'X', false, command_execute_substring},
};

} // namespace

TextPos stmt_play_music(Interp& in, TextPos pos) {
    uint8_t c = current_char(in, pos);
    if (c == tok::on || c == tok::off || c == tok::stop) return stmt_play(in, pos);
    run_command_string(in, pos, play_commands);
    return pos;
}

} // namespace basic
