// Unsigned 16-bit numbers as text: the form line numbers take after " В СТРОКЕ " and in LIST.
#include "numbers/numbers.h"

namespace basic {

NumText format_line_number(uint16_t n) {
    NumText t;
    char digits[5];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + n % 10);
        n = static_cast<uint16_t>(n / 10);
    } while (n != 0);
    t.text[t.length++] = ' ';
    while (count > 0) t.text[t.length++] = digits[--count];
    return t;
}

} // namespace basic
