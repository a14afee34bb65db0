// Add, subtract, multiply, divide and compare of singles and doubles through the unpacked
// form: alignment with a sticky bit, the truncated single product, restoring division.  The
// word routines of float_words.h take the same steps faster; these stay as their reference.
#include <utility>

#include "numbers/float_core.h"

namespace basic::fp {

namespace {

using u128 = unsigned __int128;

// Both operands are non-zero; `x` has the larger exponent.  `reg` takes the register width
// of the type: the single's 32 bits (24 + extension byte) or the double's 64 bits.
Value add_aligned(NumEnv& env, Unpacked x, Unpacked y, Prec p) {
    bool single = p == Prec::Single;
    uint64_t rx = single ? x.m >> 32 : x.m;
    uint64_t ry = shift_right_sticky(single ? y.m >> 32 : y.m, x.exp - y.exp);
    uint64_t sum;
    if (x.neg == y.neg) {
        sum = rx + ry;
        bool carry = single ? (sum >> 32) != 0 : sum < rx;
        if (carry) {  // one place right; the bit that leaves stays in the sticky bit
            sum = shift_right_sticky(sum, 1) | (single ? 0 : uint64_t{1} << 63);
            ++x.exp;
        }
    } else if (rx >= ry) {
        sum = rx - ry;
    } else {
        sum = ry - rx;  // the borrow: negate and flip the sign
        x.neg = !x.neg;
    }
    Unpacked r{single ? sum << 32 : sum, x.exp, x.neg};
    return normalise_pack(env, r, p);
}

Value add_float(NumEnv& env, const Value& a, const Value& b, Prec p) {
    if (is_zero(a)) return is_zero(b) ? zero_of(p) : b;
    if (is_zero(b)) return a;
    Unpacked x = unpack(a), y = unpack(b);
    const Value* larger = &a;
    if (x.exp < y.exp) {
        std::swap(x, y);
        larger = &b;
    }
    int too_far = p == Prec::Single ? 25 : 57;
    if (x.exp - y.exp >= too_far) return *larger;
    return add_aligned(env, x, y, p);
}

int compare_float(const Value& a, const Value& b, int first) {
    bool za = is_zero(a), zb = is_zero(b);
    bool na = (a.b[6] & 0x80) != 0, nb = (b.b[6] & 0x80) != 0;
    if (za && zb) return 0;
    if (za) return nb ? 1 : -1;
    if (zb) return na ? -1 : 1;
    if (na != nb) return na ? -1 : 1;
    int order = 0;
    for (int i = 7; i >= first && order == 0; --i) {
        int ca = i == 6 ? a.b[i] & 0x7F : a.b[i];
        int cb = i == 6 ? b.b[i] & 0x7F : b.b[i];
        if (ca != cb) order = ca < cb ? -1 : 1;
    }
    return na ? -order : order;
}

}  // namespace

Value general_single_add(NumEnv& env, const Value& a, const Value& b) {
    return add_float(env, a, b, Prec::Single);
}

// The 24 x 24-bit product is kept to its upper 32 bits: 24 mantissa bits and an extension
// byte, with no sticky bit for the 16 bits below.
Value general_single_mul(NumEnv& env, const Value& a, const Value& b) {
    if (is_zero(a) || is_zero(b)) return zero_of(Prec::Single);
    Unpacked x = unpack(a), y = unpack(b);
    Unpacked r{0, x.exp + y.exp - 129, x.neg != y.neg};
    if (r.exp < 0) return zero_of(Prec::Single);
    if (r.exp > 0xFF) return overflow(env, Prec::Single, r.neg);
    uint64_t product = ((x.m >> 40) * (y.m >> 40)) >> 16;
    if (product & 0x80000000u) {
        ++r.exp;
    } else {
        product <<= 1;
    }
    r.m = product << 32;
    return round_pack(env, r, Prec::Single);
}

// 32 quotient bits by restoring division; the remainder is dropped.
Value general_single_div(NumEnv& env, const Value& a, const Value& b) {
    if (is_zero(b)) return division_by_zero(env, Prec::Single, !is_zero(a) && a.negative_float());
    if (is_zero(a)) return zero_of(Prec::Single);
    Unpacked x = unpack(a), y = unpack(b);
    Unpacked r{0, x.exp - y.exp + 128, x.neg != y.neg};
    if (r.exp < 0) return zero_of(Prec::Single);
    if (r.exp > 0xFF) return overflow(env, Prec::Single, r.neg);
    uint64_t q = ((x.m >> 40) << 31) / (y.m >> 40);
    if (q & 0x80000000u) {
        ++r.exp;
    } else {
        q <<= 1;
    }
    r.m = q << 32;
    return round_pack(env, r, Prec::Single);
}

int general_single_compare(const Value& a, const Value& b) {
    return compare_float(a, b, 4);
}

Value general_double_add(NumEnv& env, const Value& a, const Value& b) {
    return add_float(env, a, b, Prec::Double);
}

Value general_double_sub(NumEnv& env, const Value& a, const Value& b) {
    return add_float(env, a, flip_sign(b), Prec::Double);
}

// The full 64 x 64-bit product; anything non-zero below its upper eight bytes sets the
// sticky bit of the rounding byte.
Value general_double_mul(NumEnv& env, const Value& a, const Value& b) {
    if (is_zero(a) || is_zero(b)) return zero_of(Prec::Double);
    Unpacked x = unpack(a), y = unpack(b);
    Unpacked r{0, x.exp + y.exp - 129, x.neg != y.neg};
    if (r.exp < 0) return zero_of(Prec::Double);
    if (r.exp > 0xFF) return overflow(env, Prec::Double, r.neg);
    u128 product = static_cast<u128>(x.m) * y.m;
    uint64_t high = static_cast<uint64_t>(product >> 64);
    if (static_cast<uint64_t>(product) != 0) high |= 0x20;
    if (high >> 63) {
        ++r.exp;
    } else {
        high <<= 1;
    }
    r.m = high;
    return round_pack(env, r, Prec::Double);
}

// 64 quotient bits by restoring division; the remainder is dropped.
Value general_double_div(NumEnv& env, const Value& a, const Value& b) {
    if (is_zero(b)) return division_by_zero(env, Prec::Double, !is_zero(a) && a.negative_float());
    if (is_zero(a)) return zero_of(Prec::Double);
    Unpacked x = unpack(a), y = unpack(b);
    Unpacked r{0, x.exp - y.exp + 128, x.neg != y.neg};
    if (r.exp < 0) return zero_of(Prec::Double);
    if (r.exp > 0xFF) return overflow(env, Prec::Double, r.neg);
    uint64_t q = static_cast<uint64_t>((static_cast<u128>(x.m >> 8) << 63) / (y.m >> 8));
    if (q >> 63) {
        ++r.exp;
    } else {
        q <<= 1;
    }
    r.m = q;
    return round_pack(env, r, Prec::Double);
}

int general_double_compare(const Value& a, const Value& b) {
    return compare_float(a, b, 0);
}

}  // namespace basic::fp
