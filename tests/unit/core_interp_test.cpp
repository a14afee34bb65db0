// The interpreter state on a fresh machine.
#include <gtest/gtest.h>

#include "exec/text_reader.h"
#include "runtime/interp.h"

namespace basic {
namespace {

TEST(Interp, DataAreaLivesInTheMachinesDataSegment) {
    Machine m;
    Interp in(m);
    poke(in, 0x1234, 0x5A);
    EXPECT_EQ(mem_read(m, linear(data_segment, 0x1234)), 0x5A);
    EXPECT_EQ(peek(in, layout::repeat_mark), 0x1E);
    EXPECT_EQ(peek(in, layout::resume_mark), 0x10);
    EXPECT_EQ(peek(in, layout::crunch_colon), ':');
}

// Words are low byte first and wrap inside the segment: the word at 0xFFFF ends at offset 0,
// and the byte after the segment is left alone.
TEST(Interp, DataAreaWordsWrapAroundTheSegment) {
    Machine m;
    Interp in(m);
    in.mem.set_word(0x1233, 0xBEEF);
    EXPECT_EQ(peek(in, 0x1233), 0xEF);
    EXPECT_EQ(peek(in, 0x1234), 0xBE);
    EXPECT_EQ(in.mem.word(0x1233), 0xBEEF);
    mem_write(m, linear(data_segment + 0x1000, 0), 0x77);
    in.mem.set_word(0xFFFF, 0x1234);
    EXPECT_EQ(peek(in, 0xFFFF), 0x34);
    EXPECT_EQ(peek(in, 0x0000), 0x12);
    EXPECT_EQ(mem_read(m, linear(data_segment + 0x1000, 0)), 0x77);
    EXPECT_EQ(in.mem.word(0xFFFF), 0x1234);
    in.mem.set_dword(0xFFFE, 0xA1B2C3D4);  // two bytes at the end, two at the start
    EXPECT_EQ(peek(in, 0xFFFE), 0xD4);
    EXPECT_EQ(peek(in, 0xFFFF), 0xC3);
    EXPECT_EQ(peek(in, 0x0000), 0xB2);
    EXPECT_EQ(peek(in, 0x0001), 0xA1);
    EXPECT_EQ(in.mem.dword(0xFFFE), 0xA1B2C3D4u);
    EXPECT_EQ(mem_read(m, linear(data_segment + 0x1000, 0)), 0x77);
    in.mem.set_dword(0x2000, 0x01020304);
    EXPECT_EQ(peek(in, 0x2000), 0x04);
    EXPECT_EQ(in.mem.dword(0x2000), 0x01020304u);
}

// Writes `bytes` at 0x2000 followed by a zero and returns the position before them.
TextPos put_text(Interp& in, std::initializer_list<uint8_t> bytes) {
    TextPos p = 0x2000;
    for (uint8_t b : bytes) poke(in, p++, b);
    poke(in, p, 0);
    return 0x1FFF;
}

TEST(TextReader, SkipsBlanksAndDecodesConstantsThroughTheMarks) {
    Machine m;
    Interp in(m);
    TextPos pos = put_text(in, {' ', 0x09, 'A', 0x0F, 0xC8, ' ', 0x1C, 0x34, 0x12, ':'});
    EXPECT_EQ(next_char(in, pos), 'A');
    EXPECT_EQ(next_char(in, pos), 0x0F);
    EXPECT_EQ(pos, layout::repeat_mark);
    EXPECT_EQ(in.const_value[0], 200);
    EXPECT_EQ(current_char(in, pos), 0x0F);  // the repeat mark gives the constant again
    EXPECT_EQ(next_char(in, pos), 0x1C);     // resume mark, then the next constant
    EXPECT_EQ(in.const_value[0] | in.const_value[1] << 8, 0x1234);
    EXPECT_EQ(next_char(in, pos), ':');
    EXPECT_EQ(pos, 0x2009);
}

TEST(TextReader, LineNumbersFromDigitsAndReferences) {
    Machine m;
    Interp in(m);
    TextPos pos = put_text(in, {'6', ' ', '5', '5', '2', '9', ','});
    next_char(in, pos);
    LineNumberRead r = read_line_number(in, pos);
    EXPECT_EQ(r.value, 65529);
    EXPECT_FALSE(r.too_large);
    EXPECT_EQ(current_char(in, pos), ',');

    pos = put_text(in, {'6', '5', '5', '3', '0'});
    next_char(in, pos);
    EXPECT_TRUE(read_line_number(in, pos).too_large);

    pos = put_text(in, {0x0E, 0x0A, 0x00, ':'});
    next_char(in, pos);
    r = read_line_number(in, pos);
    EXPECT_EQ(r.value, 10);
    EXPECT_EQ(r.marker, 0x0E);
    EXPECT_EQ(current_char(in, pos), ':');
}

} // namespace
} // namespace basic
