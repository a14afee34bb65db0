// The numeric fields of PRINT USING: digits rounded to the field, sign before or after,
// "$", "*" fill, commas, the exponential form, and "%" for a number that does not fit.
#include "numbers/float_core.h"
#include "numbers/number_text.h"

namespace basic {

using namespace fp;

namespace {

// The value's decimal digits, rounded at a chosen place: |value| = digits * 10^exponent.
// Digits past the type's precision come out as zeros.
struct Digits {
    char d[48] = {};
    int count = 0;
    int exponent = 0;
};

Digits digits_of(uint64_t n, int exponent) {
    Digits g;
    char buf[20];
    int count = 0;
    do {
        buf[count++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    while (count > 0)
        g.d[g.count++] = buf[--count];
    g.exponent = exponent;
    return g;
}

// Rounded so that the last digit has the place value 10^place.
Digits round_at_place(const Scaled& sc, int place) {
    int drop = place - sc.e;
    if (drop > sc.precision) return digits_of(0, place);
    if (drop >= 0) return digits_of(round_scaled(sc.s, drop), place);
    Digits g = digits_of(round_scaled(sc.s, 0), sc.e);
    while (g.exponent > place && g.count < 40) {
        g.d[g.count++] = '0';
        --g.exponent;
    }
    return g;
}

// Rounded to `count` significant digits (exponential form).
Digits round_significant(const Scaled& sc, int count) {
    Digits g = round_at_place(sc, sc.e + sc.precision - count);
    if (g.count > count && g.count > 1) {  // 9.99 became 10.0: one place up
        --g.count;
        ++g.exponent;
    }
    return g;
}

struct Field {
    uint8_t flags;
    int before;
    int after;
    bool negative;
    bool is_double;
    bool has(uint8_t f) const { return (flags & f) != 0; }
    int fraction_digits() const { return after > 0 ? after - 1 : 0; }
    char sign_char() const {
        if (negative) return '-';
        return has(using_flag::plus) ? '+' : ' ';
    }
    bool leading_sign_shown() const {
        return !has(using_flag::trailing_sign) && sign_char() != ' ';
    }
};

void put_fraction(NumText& t, const Field& f, const char* digits) {
    if (f.after == 0) return;
    put(t, '.');
    for (int i = 0; i < f.fraction_digits(); ++i)
        put(t, digits[i]);
}

void put_trailing_sign(NumText& t, const Field& f) {
    if (f.has(using_flag::trailing_sign)) put(t, f.sign_char());
}

// Whole-part digits with commas every three places.
int put_whole(NumText& t, const Field& f, const char* digits, int count) {
    int written = 0;
    for (int i = 0; i < count; ++i) {
        put(t, digits[i]);
        ++written;
        int left = count - 1 - i;
        if (f.has(using_flag::commas) && left > 0 && left % 3 == 0) {
            put(t, ',');
            ++written;
        }
    }
    return written;
}

int whole_width(const Field& f, int count) {
    return count + (f.has(using_flag::commas) && count > 0 ? (count - 1) / 3 : 0);
}

NumText fixed_field(NumEnv& env, const Field& f, const Value& magnitude) {
    Digits g;
    if (!is_zero(magnitude))
        g = round_at_place(scale_to_digits(env, magnitude), -f.fraction_digits());
    char fraction[48];
    int whole = g.count - f.fraction_digits();
    for (int i = 0; i < f.fraction_digits(); ++i) {
        int at = whole + i;
        fraction[i] = at >= 0 && at < g.count ? g.d[at] : '0';
    }
    if (whole < 0) whole = 0;
    if (whole == 1 && g.d[0] == '0') whole = 0;
    int need = whole_width(f, whole) + (f.leading_sign_shown() ? 1 : 0) +
               (f.has(using_flag::dollar) ? 1 : 0);
    bool fits = need <= f.before;
    bool zero_before_point = whole == 0 && need < f.before;
    NumText t;
    if (!fits) put(t, '%');
    char fill = f.has(using_flag::asterisks) ? '*' : ' ';
    int pad = fits ? f.before - need - (zero_before_point ? 1 : 0) : 0;
    for (int i = 0; i < pad; ++i)
        put(t, fill);
    if (f.leading_sign_shown()) put(t, f.sign_char());
    if (f.has(using_flag::dollar)) put(t, '$');
    if (zero_before_point) put(t, '0');
    put_whole(t, f, g.d, whole);
    put_fraction(t, f, fraction);
    put_trailing_sign(t, f);
    return t;
}

// The digit positions before and after the point hold the significant digits; the sign
// takes one position before the point unless it trails.
NumText exponential_field(NumEnv& env, const Field& f, const Value& magnitude) {
    int lead =
        f.before - (f.has(using_flag::trailing_sign) ? 0 : 1) - (f.has(using_flag::dollar) ? 1 : 0);
    if (lead < 0) lead = 0;
    if (lead == 0 && f.fraction_digits() == 0) lead = 1;
    int significant = lead + f.fraction_digits();
    Digits g;
    int exponent = 0;
    if (!is_zero(magnitude)) {
        g = round_significant(scale_to_digits(env, magnitude), significant);
        exponent = g.exponent + g.count - lead;
    } else {
        for (g.count = 0; g.count < significant; ++g.count)
            g.d[g.count] = '0';
    }
    NumText t;
    if (!f.has(using_flag::trailing_sign)) put(t, f.sign_char());
    if (f.has(using_flag::dollar)) put(t, '$');
    for (int i = 0; i < lead; ++i)
        put(t, g.d[i]);
    put_fraction(t, f, g.d + lead);
    put(t, f.is_double ? 'D' : 'E');
    put(t, exponent < 0 ? '-' : '+');
    put_digits(t, static_cast<uint64_t>(exponent < 0 ? -exponent : exponent), 2);
    put_trailing_sign(t, f);
    return t;
}

// 10^16 or more cannot be shown in fixed form: "%" and the free format.
bool too_large_for_fixed(NumEnv& env, const Value& magnitude) {
    return compare_numbers(env, magnitude, to_double(power_of_ten(16))) >= 0;
}

}  // namespace

NumText format_using(NumEnv& env, const Value& v, uint8_t flags, uint8_t before, uint8_t after) {
    require_number(v);
    Value magnitude = v;
    if (v.type == ValType::Integer) magnitude = to_single(env, v);
    Field f{flags, before, after, sign_of(v) < 0, v.type == ValType::Double};
    magnitude = num_abs(magnitude);
    if (f.has(using_flag::exponential)) return exponential_field(env, f, magnitude);
    if (too_large_for_fixed(env, magnitude)) {
        NumText free = format_number(env, v);
        NumText t;
        put(t, '%');
        for (int i = 0; i < free.length; ++i)
            put(t, free.text[i]);
        return t;
    }
    return fixed_field(env, f, magnitude);
}

}  // namespace basic
