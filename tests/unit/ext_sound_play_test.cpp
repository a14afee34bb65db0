// PLAY strings: the notes each command puts into the queue (divisor and fast ticks of every
// entry), the music state, X substrings and numbers from variables, and the errors.
#include <gtest/gtest.h>

#include "ext_sound_session.h"

namespace basic {
namespace {

// Divisor of a silent entry: the rest after a note, as well as N0 and P.
constexpr uint16_t rest = rest_divisor;
// The division drops the remainder, as the expected queue entries do. The result must fit 16 bits;
// the lowest note used here, 65 Hz, does.
constexpr uint16_t hz(uint32_t f) { return static_cast<uint16_t>(timer_hz / f); }

// A long note holds the driver, so that what PLAY queues stays in the queue to be read.
std::vector<QueuedNote> play_queued(const std::string& setup, const std::string& music) {
    // The held note is queued after the setup and leaves the queue at once to sound, so it is not
    // among the notes returned. Background mode has to be on before PLAY, or PLAY would wait for
    // the held note to end.
    SoundSession s;
    if (!setup.empty()) s.type(setup + "\n");
    s.in.sound.background = 0xFF;
    EXPECT_TRUE(queue_note(s.in, 1, 60000));
    s.type("PLAY " + music + "\n");
    EXPECT_EQ(s.status, 0) << music << ": " << s.output;
    return s.queued();
}

// Both parts of a note are cut to whole ticks: 291 * 7 / 8 gives 254 and 291 / 8 gives 36, one
// tick less in all. Staccato splits 3/4 to 1/4, 218 and 72; legato queues the 291 as one entry.
// Dots lengthen each part after the split, by a half and then a quarter: 254 + 127 + 63 = 444 and
// 36 + 18 + 9 = 63. Pauses are never split.
TEST(PlayString, QueuesEachNoteAsToneAndRest) {
    // N counts semitones from 1 at the C of octave 0: N49 is 48 / 12 = octave 4, C, and N84 is
    // octave 6, B. The octave signs stop at 0 and 6, so eight of them give the same as just
    // enough. A length of 0 after a note means the current length, but P0 queues nothing.
    struct Case {
        const char* music;
        std::vector<QueuedNote> notes;
    } cases[] = {
        // At the reset state (O4 L4 T120 MN) C is 4186 / 4 rounded up: 1047 Hz, 291 ticks
        // split 7/8 of tone and 1/8 of rest.
        {"\"C\"", {{hz(1047), 254}, {rest, 36}}},
        {"\"c\"", {{hz(1047), 254}, {rest, 36}}},
        {"\" C \"", {{hz(1047), 254}, {rest, 36}}},
        {"\"C0\"", {{hz(1047), 254}, {rest, 36}}},
        {"\"O0C\"", {{hz(65), 254}, {rest, 36}}},
        {"\"O6B\"", {{hz(7902), 254}, {rest, 36}}},
        {"\"O2C\"", {{hz(262), 254}, {rest, 36}}},
        {"\"A-\"", {{hz(1661), 254}, {rest, 36}}},
        {"\"G#\"", {{hz(1661), 254}, {rest, 36}}},
        {"\"C#\"", {{hz(1109), 254}, {rest, 36}}},
        {"\"C+\"", {{hz(1109), 254}, {rest, 36}}},
        {"\"D-\"", {{hz(1109), 254}, {rest, 36}}},
        {"\"L4C.\"", {{hz(1047), 381}, {rest, 54}}},
        {"\"C..\"", {{hz(1047), 444}, {rest, 63}}},
        {"\"L8C\"", {{hz(1047), 126}, {rest, 18}}},
        {"\"C8\"", {{hz(1047), 126}, {rest, 18}}},
        {"\"MLC\"", {{hz(1047), 291}}},
        {"\"MLL64C\"", {{hz(1047), 18}}},
        {"\"MSC\"", {{hz(1047), 218}, {rest, 72}}},
        {"\"MSMNC\"", {{hz(1047), 254}, {rest, 36}}},
        {"\"T255C\"", {{hz(1047), 119}, {rest, 17}}},
        {"\"T32MLC\"", {{hz(1047), 1092}}},
        {"\">>>>>>>>C\"", {{hz(4186), 254}, {rest, 36}}},
        {"\"<<<<<<<<C\"", {{hz(65), 254}, {rest, 36}}},
        {"\"O3>C<<C\"", {{hz(1047), 254}, {rest, 36}, {hz(262), 254}, {rest, 36}}},
        {"\"N0\"", {{rest, 291}}},
        {"\"N1\"", {{hz(65), 254}, {rest, 36}}},
        {"\"N49\"", {{hz(1047), 254}, {rest, 36}}},
        {"\"N84\"", {{hz(7902), 254}, {rest, 36}}},
        {"\"P4\"", {{rest, 291}}},
        {"\"P4.\"", {{rest, 436}}},
        {"\"P2..\"", {{rest, 1018}}},
        {"\"P0\"", {}},
        {"\"MLCDE\"", {{hz(1047), 291}, {hz(1175), 291}, {hz(1319), 291}}},
        {"\"MLL2;C2;D2;\"", {{hz(1047), 582}, {hz(1175), 582}}},
    };
    // A session for each string, because octave, length, tempo and articulation would carry over
    // to the next.
    for (const Case& c : cases) {
        EXPECT_EQ(play_queued("", c.music), c.notes) << c.music;
    }
}

// A substring runs in the same music state: ML set outside holds for the notes of A$ and for the E
// after it. A name needs its closing semicolon, while the VARPTR$ form has none. Single-precision
// and integer variables both serve as numbers.
TEST(PlayString, SubstringsAndNumbersComeFromVariables) {
    const std::vector<QueuedNote> cde = {{hz(1047), 291}, {hz(1175), 291}, {hz(1319), 291}};
    const std::vector<QueuedNote> o2c = {{hz(262), 291}};
    struct Case {
        const char* music;
        std::vector<QueuedNote> notes;
    } cases[] = {
        {"\"MLXA$;E\"", cde},
        {"\"ML X A$; E\"", cde},
        {"\"ML\"+\"X\"+VARPTR$(A$)+\"E\"", cde},
        {"\"MLXB$;\"", cde},  // B$ runs A$ inside
        {"\"MLXZ$;\"", {}},   // a string never set is empty
        {"\"MLO=I;C\"", o2c},
        {"\"MLO=\"+VARPTR$(I)+\"C\"", o2c},
        {"\"MLO=J%;C\"", o2c},
        {"\"MLO+2C\"", o2c},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(play_queued("A$=\"CD\":B$=\"XA$;E\":I=2:J%=2", c.music), c.notes) << c.music;
    }
}

TEST(PlayString, MusicStateLastsBetweenStatements) {
    SoundSession s;
    // The second PLAY changes only the mode, so the other four settings must come from the first.
    s.type("PLAY \"O2L8T200MS\"\nPLAY \"MB\"\n");
    const MusicState& m = s.in.sound.music;
    EXPECT_EQ(m.octave, 2);
    EXPECT_EQ(m.length, 8);
    EXPECT_EQ(m.tempo, 200);
    EXPECT_EQ(m.articulation, articulation::staccato);
    EXPECT_EQ(s.in.sound.background, 0xFF);
}

// The accepted ranges end just beside these cases: N to 84, T from 32, L 1 to 64, O 0 to 6, P and
// a note's own length to 64. Sharps and flats are refused where no black key lies, as between E
// and F. A variable of the wrong type is error 13, and 40000, too large for a signed 16-bit
// integer, is error 6.
TEST(PlayString, RefusesWhatIsNoCommandOrOutOfRange) {
    struct Case {
        const char* music;
        uint8_t code;
    } cases[] = {
        {"\"C-\"", 5},  {"\"B#\"", 5},   {"\"E#\"", 5},   {"\"F-\"", 5},   {"\"N85\"", 5},
        {"\"T31\"", 5}, {"\"L65\"", 5},  {"\"O7\"", 5},   {"\"L300\"", 5}, {"\"L0\"", 5},
        {"\"L\"", 5},   {"\"O\"", 5},    {"\"N\"", 5},    {"\"P\"", 5},    {"\"T\"", 5},
        {"\"P65\"", 5}, {"\"C65\"", 5},  {"\"O-1\"", 5},  {"\"H\"", 5},    {"\"MX\"", 5},
        {"\"M\"", 5},   {"\"C,\"", 5},   {"\"XN;\"", 13}, {"\"O=A$;\"", 13},
        {"\"O=I\"", 5}, {"\"XA$\"", 5},  {"\"O=K;\"", 6}, {"\"X\"", 5},    {"5", 13},
    };
    for (const Case& c : cases) {
        // The error ends the redirected session with status 1, so each string needs a new one.
        SoundSession s;
        s.type("N=1:A$=\"C\":I=2:K=40000\n");
        s.type(std::string("PLAY ") + c.music + "\n");
        EXPECT_EQ(s.in.err_code, c.code) << c.music;
        EXPECT_EQ(s.status, 1) << c.music;
    }
}

TEST(PlayString, TempoTwoHundredFiftyFiveIsTheFastest) {
    // A quarter note gets shorter as the tempo number grows: 1092 fast ticks at T32, 291 at T120
    // and 137 here.
    std::vector<QueuedNote> q = play_queued("", "\"T255MLC\"");
    EXPECT_EQ(q, (std::vector<QueuedNote>{{hz(1047), 137}}));
}

TEST(PlayString, StaccatoNotesFillTheBackgroundQueueAtSixteen) {
    SoundSession s;
    // Sixteen notes make 32 entries. One sounds, and the other 31 fit the queue without a wait;
    // PLAY(0) counts them by notes, 31 / 2 = 15.
    s.type("PLAY \"MBMSL1CCCCCCCCCCCCCCCC\":PRINT PLAY(0)\n");
    // The first tone sounds; its rest and fifteen notes of two entries wait.
    EXPECT_NE(s.output.find("\n 15 \n"), std::string::npos) << s.output;
    // 31 entries of 4 bytes.
    EXPECT_EQ(note_queue_count(s.in), 124);
}

TEST(PlayString, ForegroundReturnsWhileItsLastNoteSounds) {
    SoundSession s;
    // Legato leaves no rest behind E, so its tone is still on when PLAY returns.
    s.type("PLAY \"MLL64CDE\"\n");
    EXPECT_EQ(note_queue_count(s.in), 0);
    EXPECT_EQ(s.tone(), 1319u);
}

} // namespace
} // namespace basic

namespace basic {
namespace {

TEST(PlayEvent, ComesWhenANoteEndsWithFewerNotesLeftThanTheThreshold) {
    SoundSession s;
    s.type("10 ON PLAY(2) GOSUB 100:PLAY ON\n"
           "20 PLAY \"MBMLL64CDEFG\"\n"
           "30 IF N=0 THEN 30\n"
           "40 PRINT N;P\n"
           "50 END\n"
           "100 N=N+1:P=PLAY(0):RETURN\n"
           "RUN\n");
    // C sounds first; the event comes when F starts, with G alone left.
    EXPECT_NE(s.output.find("\n 1  1 \n"), std::string::npos) << s.output;
}

TEST(PlayEvent, NotInForegroundMode) {
    SoundSession s;
    // The empty loop gives an event time to arrive before N is printed.
    s.type("10 ON PLAY(2) GOSUB 100:PLAY ON\n"
           "20 PLAY \"MLL64CDEFG\"\n"
           "30 FOR I=1 TO 100:NEXT:PRINT N\n"
           "40 END\n"
           "100 N=N+1:RETURN\n"
           "RUN\n");
    EXPECT_NE(s.output.find("\n 0 \n"), std::string::npos) << s.output;
}

} // namespace
} // namespace basic
