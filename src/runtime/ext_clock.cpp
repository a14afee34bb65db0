// DATE$, TIME$ and TIMER: the machine's clock read and set (setting moves the clock of this
// process only, never the host's).
#include <cstdio>
#include <string>

#include "exec/text_reader.h"
#include "expr/eval.h"
#include "expr/strings.h"
#include "numbers/numbers.h"
#include "platform/dos.h"
#include "runtime/extension.h"

namespace basic {
namespace {

// The string after "=" of DATE$ = and TIME$ =, as 8-bit bytes.
std::string assigned_text(Interp& in, TextPos& pos) {
    eval_after_equals(in, pos);
    return take_string_bytes(in);
}

// Reads one to `max_digits` digits at `i`; false when there is none.
bool read_number(const std::string& t, size_t& i, int max_digits, int& value) {
    value = 0;
    int n = 0;
    while (i < t.size() && n < max_digits && t[i] >= '0' && t[i] <= '9') {
        value = value * 10 + (t[i++] - '0');
        ++n;
    }
    return n > 0;
}

bool is_one_of(const std::string& t, size_t i, const char* set) {
    return i < t.size() && std::string_view(set).find(t[i]) != std::string_view::npos;
}

} // namespace

TextPos fn_date(Interp& in, TextPos pos) {
    DosDate d = dos_get_date(in.machine);
    char text[16];
    std::snprintf(text, sizeof text, "%02u-%02u-%04u", d.month, d.day, d.year);
    make_temporary(in, text);
    return pos;
}

// The time rounded to the nearest second, the hour wrapping from 23 to 0.
TextPos fn_time(Interp& in, TextPos pos) {
    DosTime t = dos_get_time(in.machine);
    int seconds = (t.hour * 60 + t.minute) * 60 + t.second + (t.hundredths >= 50 ? 1 : 0);
    seconds %= 24 * 3600;
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    make_temporary(in, text);
    return pos;
}

// Seconds since midnight with hundredths, through the numeric core.
TextPos fn_timer(Interp& in, TextPos pos) {
    DosTime t = dos_get_time(in.machine);
    Value hundredths = add_numbers(
        in.num,
        multiply_numbers(in.num, Value::integer(static_cast<int16_t>(t.hour * 60 + t.minute)),
                         Value::integer(6000)),
        Value::integer(static_cast<int16_t>(t.second * 100 + t.hundredths)));
    in.acc = divide_numbers(in.num, to_single(in.num, hundredths), Value::integer(100));
    return pos;
}

TextPos stmt_date(Interp& in, TextPos pos) {
    std::string t = assigned_text(in, pos);
    size_t i = 0;
    int month = 0, day = 0, year = 0;
    bool ok = read_number(t, i, 2, month) && is_one_of(t, i++, "/-") &&
              read_number(t, i, 2, day) && is_one_of(t, i++, "/-");
    size_t year_start = i;
    ok = ok && read_number(t, i, 4, year) && i == t.size();
    if (ok && i - year_start == 2) year += 1900;
    else if (ok && i - year_start != 4) ok = false;
    if (!ok || !dos_set_date(in.machine, static_cast<uint16_t>(year), static_cast<uint8_t>(month),
                             static_cast<uint8_t>(day)))
        raise_error(in, err::illegal_function_call);
    return pos;
}

TextPos stmt_time(Interp& in, TextPos pos) {
    std::string t = assigned_text(in, pos);
    size_t i = 0;
    int part[3] = {0, 0, 0};
    bool ok = read_number(t, i, 2, part[0]);
    for (int k = 1; ok && k < 3 && i < t.size(); ++k)
        ok = is_one_of(t, i++, ":.") && read_number(t, i, 2, part[k]);
    DosTime time;
    time.hour = static_cast<uint8_t>(part[0]);
    time.minute = static_cast<uint8_t>(part[1]);
    time.second = static_cast<uint8_t>(part[2]);
    if (!ok || i != t.size() || !dos_set_time(in.machine, time))
        raise_error(in, err::illegal_function_call);
    return pos;
}

} // namespace basic
