// Unpacking, normalisation, rounding and packing of singles and doubles, and the overflow and
// division-by-zero rules.  The word routines (float_words.h) give the results round_pack
// gives, without the trip through the unpacked form.
#include "numbers/float_core.h"
#include "numbers/float_words.h"

#include <bit>

namespace basic::fp {

namespace {

// n must be 0 to 63; a shift by 64 is undefined.
constexpr uint64_t bit(int n) {
    return uint64_t{1} << n;
}

// The widths include the hidden leading bit, which is not stored.
int mantissa_width(Prec p) {
    return p == Prec::Single ? 24 : 56;
}

// Writes the integer mantissa (hidden bit at bit width-1), exponent and sign.
Value store(uint64_t mant, int exp, bool neg, Prec p) {
    Value v;
    int first = p == Prec::Single ? 4 : 0;
    int count = p == Prec::Single ? 3 : 7;
    for (int i = 0; i < count; ++i)
        v.b[first + i] = static_cast<uint8_t>(mant >> (8 * i));
    // The hidden bit landed in the top bit of b[6], and the sign overwrites it. A single -1.0 has
    // mantissa 0x800000 and ends as 00 00 80 81; +1.0 ends as 00 00 00 81.
    v.b[6] = static_cast<uint8_t>((v.b[6] & 0x7F) | (neg ? 0x80 : 0));
    // The exponent is cut to a byte here, so callers must have brought it into 1 to 255 first.
    v.b[7] = static_cast<uint8_t>(exp);
    v.type = p == Prec::Single ? ValType::Single : ValType::Double;
    return v;
}

}  // namespace

Unpacked unpack(const Value& v) {
    if (v.type != ValType::Double) return unpack_single_view(v);
    Unpacked u;
    // A zero exponent byte means zero whatever the mantissa bytes hold.
    if (v.b[7] == 0) return u;
    uint64_t mant = 0;
    for (int i = 6; i >= 0; --i)
        mant = (mant << 8) | v.b[i];
    // The sign bit occupies the hidden bit's place, so setting it restores the mantissa for either
    // sign. The shift puts the leading one at bit 63 and leaves eight low bits for rounding.
    u.m = (mant | bit(55)) << 8;
    u.exp = v.b[7];
    u.neg = (v.b[6] & 0x80) != 0;
    return u;
}

// Reads just the upper four bytes, so a double yields its value cut to 24 mantissa bits;
// general_double_to_single builds on this.
Unpacked unpack_single_view(const Value& v) {
    Unpacked u;
    if (v.b[7] == 0) return u;
    uint64_t mant = (uint64_t{v.b[6]} << 16) | (uint64_t{v.b[5]} << 8) | v.b[4];
    u.m = (mant | bit(23)) << 40;
    u.exp = v.b[7];
    u.neg = (v.b[6] & 0x80) != 0;
    return u;
}

// Relies on a default Value having a zero exponent byte.
Value zero_of(Prec p) {
    Value v;
    v.type = p == Prec::Single ? ValType::Single : ValType::Double;
    return v;
}

Value max_of(Prec p, bool neg) {
    return store(bit(mantissa_width(p)) - 1, 0xFF, neg, p);
}

// Mode 2 silences reports, mode 1 passes one and moves to 2, and other modes pass them on. The
// mode advances even when no message callback is set.
void numeric_message(NumEnv& env, uint8_t code) {
    if (env.overflow_mode == 2) return;
    if (env.overflow_mode == 1) env.overflow_mode = 2;
    if (env.message) env.message(env.ctx, code);
}

// Overflow is reported, not raised: the caller carries on with the largest magnitude of the right
// sign.
Value overflow(NumEnv& env, Prec p, bool neg) {
    Value v = max_of(p, neg);
    numeric_message(env, err::overflow);
    return v;
}

Value division_by_zero(NumEnv& env, Prec p, bool neg) {
    Value v = max_of(p, neg);
    numeric_message(env, err::division_by_zero);
    return v;
}

// A non-zero mantissa must arrive with its leading one at bit 63; normalise_pack sees to that for
// other input. Underflow gives zero without a message.
Value round_pack(NumEnv& env, Unpacked u, Prec p) {
    if (u.m == 0 || u.exp <= 0) return zero_of(p);
    if (u.exp > 0xFF) return overflow(env, p, u.neg);
    int width = mantissa_width(p);
    uint64_t mant = u.m >> (64 - width);
    // The extension byte: a single keeps only its guard, round and sticky bits.
    unsigned ext = p == Prec::Single ? static_cast<unsigned>(u.m >> 32) & 0xE0
                                     : static_cast<unsigned>(u.m & 0xFF);
    // Adding 0x80 carries out of the byte exactly when the discarded part is at least one half. A
    // sum of 0x100 is the tie: mantissa 5 goes to 6 and stays, while 4 goes to 5 and is cleared
    // back to 4.
    ext += 0x80;
    if (ext >= 0x100) {
        ++mant;
        if ((ext & 0xFF) == 0) mant &= ~uint64_t{1};  // exactly one half: to even
        // Rounding up an all-ones mantissa spills into the next bit; halving restores the width,
        // and the exponent takes the factor of two, which may itself overflow.
        if (mant == bit(width)) {
            mant >>= 1;
            ++u.exp;
            if (u.exp > 0xFF) return overflow(env, p, u.neg);
        }
    }
    return store(mant, u.exp, u.neg, p);
}

Value normalise_pack(NumEnv& env, Unpacked u, Prec p) {
    // Zero has no leading one: the count would be 64, and shifting by that is undefined.
    if (u.m == 0) return zero_of(p);
    int s = std::countl_zero(u.m);
    u.m <<= s;
    u.exp -= s;
    if (u.exp <= 0) return zero_of(p);
    return round_pack(env, u, p);
}

Value double_to_single(NumEnv& env, const Value& d) {
    return single_of_word(single_word_of_double_word(env, word_of_double(d)));
}

Value general_double_to_single(NumEnv& env, const Value& d) {
    if (d.b[7] == 0) return zero_of(Prec::Single);
    Unpacked u = unpack_single_view(d);
    uint64_t mant = u.m >> 40;
    // The increment can carry through the whole mantissa: 0xFFFFFF becomes 0x1000000, which is
    // stored as 0x800000 with the next exponent.
    if (d.b[3] & 0x80) ++mant;  // the byte below, bit 6 forced on: halves go away from zero
    if (mant == bit(24)) {
        mant >>= 1;
        ++u.exp;
        if (u.exp > 0xFF) return overflow(env, Prec::Single, u.neg);
    }
    return store(mant, u.exp, u.neg, Prec::Single);
}

// Bits 7 and 6 of the result stay as guard and round bits, and anything lost below them is
// gathered into bit 5. Shifting 0x101 by one gives 0xA0, not 0x80, so round_pack sees more than a
// half and not a tie. Distances of 64 or more are handled apart because such a shift is undefined.
uint64_t shift_right_sticky(uint64_t r, int d) {
    if (d <= 0) return r;
    uint64_t result = d >= 64 ? 0 : r >> d;
    uint64_t lost = d >= 64 ? r : r & (bit(d) - 1);
    bool sticky = lost != 0 || (result & 0x3F) != 0;
    result &= ~uint64_t{0x3F};
    return sticky ? result | 0x20 : result;
}

// Counts the mantissa bits below the binary point: 23 for a single 1.0. Zero or less means the
// value is whole.
int frac_bits(const Unpacked& u, Prec p) {
    return (p == Prec::Single ? single_bias_int : double_bias_int) - u.exp;
}

uint64_t magnitude_floor(const Unpacked& u, Prec p) {
    if (u.exp == 0) return 0;
    uint64_t mant = u.m >> (64 - mantissa_width(p));
    int k = frac_bits(u, p);
    // A whole value too large for 64 bits saturates to all ones, so callers that compare against a
    // limit still see it as too big.
    if (k <= 0) return -k > 64 - mantissa_width(p) ? ~uint64_t{0} : mant << -k;
    return k >= 64 ? 0 : mant >> k;
}

Value from_whole(NumEnv& env, uint64_t n, bool neg, Prec p) {
    // Exponent 192 makes the 64-bit register read as a plain integer, and normalising lowers it by
    // the leading zeros. For n = 1 there are 63, giving 129, or 0x81, which is 1.0. A zero n loses
    // its sign, and an n wider than the mantissa is rounded.
    Unpacked u{n, 128 + 64, neg};
    return normalise_pack(env, u, p);
}

// k must be 0 to 38, as the index is not checked; 1E38 is the largest power of ten the format
// holds. Entries up to 1E24 are exact, since 5^24 still fits in 56 bits, and later ones are
// rounded.
Value power_of_ten(int k) {
    static constexpr uint8_t table[39][8] = {
        {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x81},  // 1E0
        {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0x84},  // 1E1
        {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x48, 0x87},  // 1E2
        {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x7A, 0x8A},  // 1E3
        {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x1C, 0x8E},  // 1E4
        {0x00, 0x00, 0x00, 0x00, 0x00, 0x50, 0x43, 0x91},  // 1E5
        {0x00, 0x00, 0x00, 0x00, 0x00, 0x24, 0x74, 0x94},  // 1E6
        {0x00, 0x00, 0x00, 0x00, 0x80, 0x96, 0x18, 0x98},  // 1E7
        {0x00, 0x00, 0x00, 0x00, 0x20, 0xBC, 0x3E, 0x9B},  // 1E8
        {0x00, 0x00, 0x00, 0x00, 0x28, 0x6B, 0x6E, 0x9E},  // 1E9
        {0x00, 0x00, 0x00, 0x00, 0xF9, 0x02, 0x15, 0xA2},  // 1E10
        {0x00, 0x00, 0x00, 0x40, 0xB7, 0x43, 0x3A, 0xA5},  // 1E11
        {0x00, 0x00, 0x00, 0x10, 0xA5, 0xD4, 0x68, 0xA8},  // 1E12
        {0x00, 0x00, 0x00, 0x2A, 0xE7, 0x84, 0x11, 0xAC},  // 1E13
        {0x00, 0x00, 0x80, 0xF4, 0x20, 0xE6, 0x35, 0xAF},  // 1E14
        {0x00, 0x00, 0xA0, 0x31, 0xA9, 0x5F, 0x63, 0xB2},  // 1E15
        {0x00, 0x00, 0x04, 0xBF, 0xC9, 0x1B, 0x0E, 0xB6},  // 1E16
        {0x00, 0x00, 0xC5, 0x2E, 0xBC, 0xA2, 0x31, 0xB9},  // 1E17
        {0x00, 0x40, 0x76, 0x3A, 0x6B, 0x0B, 0x5E, 0xBC},  // 1E18
        {0x00, 0xE8, 0x89, 0x04, 0x23, 0xC7, 0x0A, 0xC0},  // 1E19
        {0x00, 0x62, 0xAC, 0xC5, 0xEB, 0x78, 0x2D, 0xC3},  // 1E20
        {0x80, 0x7A, 0x17, 0xB7, 0x26, 0xD7, 0x58, 0xC6},  // 1E21
        {0x90, 0xAC, 0x6E, 0x32, 0x78, 0x86, 0x07, 0xCA},  // 1E22
        {0xB4, 0x57, 0x0A, 0x3F, 0x16, 0x68, 0x29, 0xCD},  // 1E23
        {0xA1, 0xED, 0xCC, 0xCE, 0x1B, 0xC2, 0x53, 0xD0},  // 1E24
        {0x85, 0x14, 0x40, 0x61, 0x51, 0x59, 0x04, 0xD4},  // 1E25
        {0xA6, 0x19, 0x90, 0xB9, 0xA5, 0x6F, 0x25, 0xD7},  // 1E26
        {0x0F, 0x20, 0xF4, 0x27, 0x8F, 0xCB, 0x4E, 0xDA},  // 1E27
        {0x0A, 0x94, 0xF8, 0x78, 0x39, 0x3F, 0x01, 0xDE},  // 1E28
        {0x0C, 0xB9, 0x36, 0xD7, 0x07, 0x8F, 0x21, 0xE1},  // 1E29
        {0x4F, 0x67, 0x04, 0xCD, 0xC9, 0xF2, 0x49, 0xE4},  // 1E30
        {0x23, 0x81, 0x45, 0x40, 0x7C, 0x6F, 0x7C, 0xE7},  // 1E31
        {0xB6, 0x70, 0x2B, 0xA8, 0xAD, 0xC5, 0x1D, 0xEB},  // 1E32
        {0xE3, 0x4C, 0x36, 0x12, 0x19, 0x37, 0x45, 0xEE},  // 1E33
        {0x1C, 0xE0, 0xC3, 0x56, 0xDF, 0x84, 0x76, 0xF1},  // 1E34
        {0x11, 0x6C, 0x3A, 0x96, 0x0B, 0x13, 0x1A, 0xF5},  // 1E35
        {0x16, 0x07, 0xC9, 0x7B, 0xCE, 0x97, 0x40, 0xF8},  // 1E36
        {0xDB, 0x48, 0xBB, 0x1A, 0xC2, 0xBD, 0x70, 0xFB},  // 1E37
        {0x89, 0x0D, 0xB5, 0x50, 0x99, 0x76, 0x16, 0xFF},  // 1E38
    };
    return Value::double_bytes(table[k]);
}

}  // namespace basic::fp
