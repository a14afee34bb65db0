// Number to text: the free format of PRINT, STR$, WRITE and the lister, the scaling of a float
// to its decimal digits, and HEX$/OCT$.
#include "numbers/float_core.h"
#include "numbers/number_text.h"

namespace basic {

using namespace fp;

namespace {

using u128 = unsigned __int128;

// Power of ten to multiply by, for each exponent byte: aims a binade at 2^19..2^23, where
// the entry is 0 (exponent bytes 0x94..0x97).  Entry = round((149.5 - byte) * log10 2).
constexpr int8_t scale_power(int byte) {
    int scaled = (1495 - 10 * byte) * 30103;  // in units of 1/10^6
    int whole = scaled >= 0 ? (scaled + 500000) / 1000000 : -((-scaled + 500000) / 1000000);
    return static_cast<int8_t>(whole > 38 ? 38 : whole);
}
struct ScaleTable {
    int8_t power[256];
    constexpr ScaleTable() : power() {
        for (int b = 0; b < 256; ++b)
            power[b] = scale_power(b);
    }
};
constexpr ScaleTable scale_table;
static_assert(scale_table.power[24] == 38 && scale_table.power[25] == 37);
static_assert(scale_table.power[0x94] == 0 && scale_table.power[0x97] == 0);
static_assert(scale_table.power[0x93] != 0 && scale_table.power[0x98] != 0);
static_assert(scale_table.power[255] == -32);

uint64_t pow10(int k) {
    uint64_t r = 1;
    while (k-- > 0)
        r *= 10;
    return r;
}

// One scaling step in double precision; a single is rounded back after every step.
Value times_power(NumEnv& env, const Value& s, int k) {
    Value d = to_double(s);
    d = k >= 0 ? double_mul(env, d, power_of_ten(k)) : double_div(env, d, power_of_ten(-k));
    return s.type == ValType::Double ? d : double_to_single(env, d);
}

bool below(NumEnv& env, const Value& s, int k) {
    return compare_numbers(env, s, power_of_ten(k)) < 0;
}

void put_text(NumText& t, const char* s) {
    while (*s)
        put(t, *s++);
}

NumText format_integer(int16_t n) {
    NumText t;
    put(t, n < 0 ? '-' : ' ');
    put_digits(t, static_cast<uint64_t>(n < 0 ? -int32_t{n} : n), 1);
    return t;
}

// The digits of s * 10^e in fixed notation: no zero before the point, trailing fraction
// zeros and a bare point dropped.
void put_fixed(NumText& t, const char* digits, int count, int e) {
    int whole = count + e;
    for (int i = 0; i < whole; ++i)
        put(t, digits[i]);
    int last = count;
    while (last > (whole > 0 ? whole : 0) && digits[last - 1] == '0')
        --last;
    if (last <= whole) return;
    put(t, '.');
    for (int i = whole; i < 0; ++i)
        put(t, '0');
    for (int i = whole > 0 ? whole : 0; i < last; ++i)
        put(t, digits[i]);
}

void put_exponential(NumText& t, const char* digits, int count, int exponent, char letter) {
    put(t, digits[0]);
    int last = count;
    while (last > 1 && digits[last - 1] == '0')
        --last;
    if (last > 1) put(t, '.');
    for (int i = 1; i < last; ++i)
        put(t, digits[i]);
    put(t, letter);
    put(t, exponent < 0 ? '-' : '+');
    put_digits(t, static_cast<uint64_t>(exponent < 0 ? -exponent : exponent), 2);
}

// Fixed when the value is below 10^P and at least 0.1, or below 0.1 with at most P digits
// after the point; exponential otherwise.
bool fixed_notation(const char* digits, int count, int e) {
    if (e > 0) return false;
    if (e >= -count) return true;
    int last = count;
    while (last > 1 && digits[last - 1] == '0')
        --last;
    return (-e - count) + last <= count;
}

NumText format_float(NumEnv& env, const Value& v) {
    NumText t;
    put(t, v.negative_float() ? '-' : ' ');
    Scaled sc = scale_to_digits(env, num_abs(v));
    uint64_t n = round_scaled(sc.s, 0);
    if (n == pow10(sc.precision)) {
        n /= 10;
        ++sc.e;
    }
    char digits[20];
    for (int i = sc.precision - 1; i >= 0; --i, n /= 10)
        digits[i] = static_cast<char>('0' + n % 10);
    if (fixed_notation(digits, sc.precision, sc.e)) {
        put_fixed(t, digits, sc.precision, sc.e);
    } else {
        char letter = v.type == ValType::Double ? 'D' : 'E';
        put_exponential(t, digits, sc.precision, sc.e + sc.precision - 1, letter);
    }
    return t;
}

NumText format_radix(NumEnv& env, const Value& v, int bits_per_digit) {
    uint16_t n = to_unsigned16(env, v);
    char digits[6];
    int count = 0;
    do {
        digits[count++] = "0123456789ABCDEF"[n & ((1 << bits_per_digit) - 1)];
        n = static_cast<uint16_t>(n >> bits_per_digit);
    } while (n != 0);
    NumText t;
    while (count > 0)
        put(t, digits[--count]);
    return t;
}

}  // namespace

namespace fp {

void put(NumText& t, char c) {
    if (t.length < sizeof t.text - 1) t.text[t.length++] = c;
}

int digit_count(uint64_t n) {
    int count = 1;
    while (n >= 10) {
        n /= 10;
        ++count;
    }
    return count;
}

void put_digits(NumText& t, uint64_t n, int min_digits) {
    int count = digit_count(n);
    for (int i = count; i < min_digits; ++i)
        put(t, '0');
    char buf[20];
    for (int i = count - 1; i >= 0; --i, n /= 10)
        buf[i] = static_cast<char>('0' + n % 10);
    for (int i = 0; i < count; ++i)
        put(t, buf[i]);
}

Scaled scale_to_digits(NumEnv& env, const Value& magnitude) {
    Scaled sc;
    sc.s = magnitude;
    sc.precision = magnitude.type == ValType::Double ? 16 : 7;
    for (int k = scale_table.power[sc.s.b[7]]; k != 0; k = scale_table.power[sc.s.b[7]]) {
        sc.s = times_power(env, sc.s, k);
        sc.e -= k;
    }
    if (below(env, sc.s, 6)) {
        sc.s = times_power(env, sc.s, 1);
        --sc.e;
    }
    if (sc.precision == 16) {
        sc.s = times_power(env, sc.s, 9);
        sc.e -= 9;
        if (!below(env, sc.s, 16)) {
            sc.s = times_power(env, sc.s, -1);
            ++sc.e;
        }
    }
    return sc;
}

// At drop 0 an exact half of S goes to the even neighbour, as the packing rounds: 7853982.5
// (ATN(1) scaled) gives 7853982 and 3333333.5 (1/3 scaled) gives 3333334.  Rounding at a
// decimal place above S's units adds one half and truncates: 2.5 to no decimals gives 3.
uint64_t round_scaled(const Value& s, int drop) {
    Prec p = prec_of(s);
    Unpacked u = unpack(s);
    if (u.exp == 0) return 0;
    u128 mant = u.m >> (p == Prec::Single ? 40 : 8);
    int k = frac_bits(u, p);  // s = mant / 2^k
    u128 num = k <= 0 ? mant << -k : mant;
    u128 den = k <= 0 ? u128{pow10(drop)} : u128{pow10(drop)} << k;
    u128 q = num / den, twice_rest = 2 * (num % den);
    if (twice_rest > den || (twice_rest == den && (drop > 0 || (q & 1)))) ++q;
    return static_cast<uint64_t>(q);
}

}  // namespace fp

NumText format_number(NumEnv& env, const Value& v) {
    require_number(v);
    if (v.type == ValType::Integer) {
        int16_t n = v.int_value();
        if (n == -32768) return format_float(env, to_single(env, v));
        return format_integer(n);
    }
    if (is_zero(v)) {
        NumText t;
        put_text(t, " 0");
        return t;
    }
    return format_float(env, v);
}

NumText format_hex(NumEnv& env, const Value& v) {
    return format_radix(env, v, 4);
}

// Six octal digits: the first of one bit, then five of three bits.
NumText format_oct(NumEnv& env, const Value& v) {
    return format_radix(env, v, 3);
}

}  // namespace basic
