// Window keys to PC keys.
#include "hosts/window_keys.h"

#include "text/charset.h"

namespace basic {

namespace {

// The table and functions here turn a key press, named by its USB code, into one of the action
// kinds. Keys with a fixed PC meaning are looked up by place, while character keys wait for the
// text input or, with Ctrl or Alt held, go through the US layout. The pen and joystick functions
// at the end are plain arithmetic on their arguments and keep no state.
struct SpecialPlace {
    int usb;
    PcKey key;
};

constexpr SpecialPlace special_places[] = {
    {usb::escape, PcKey::esc},  {usb::backspace, PcKey::backspace}, {usb::tab, PcKey::tab},
    {usb::enter, PcKey::enter}, {usb::keypad_enter, PcKey::enter},  {usb::insert, PcKey::insert},
    {usb::home, PcKey::home},   {usb::page_up, PcKey::page_up},     {usb::del, PcKey::del},
    {usb::end, PcKey::end},     {usb::page_down, PcKey::page_down}, {usb::right, PcKey::right},
    {usb::left, PcKey::left},   {usb::down, PcKey::down},           {usb::up, PcKey::up},
};

// The numeric keypad without Num Lock: its cursor keys, keypad 1 to 9, then 0 and the point.
constexpr std::optional<PcKey> keypad_keys[] = {
    PcKey::end,  PcKey::down, PcKey::page_down, PcKey::left,   std::nullopt, PcKey::right,
    PcKey::home, PcKey::up,   PcKey::page_up,   PcKey::insert, PcKey::del,
};
// The table is indexed by code minus keypad_1, so it needs one entry for each code from 89 to 99,
// eleven in all.
static_assert(std::size(keypad_keys) == usb::keypad_period - usb::keypad_1 + 1);

// The US keyboard's characters on the keys from the minus key to the slash.
constexpr std::u32string_view sign_keys = U"-=[]\\\\;'`,./";
// Twelve characters for codes 45 to 56; the backslash stands twice because codes 49 and 50 both
// give it.
static_assert(sign_keys.size() == usb::slash - usb::minus + 1);

std::optional<PcKey> special_key(int code, bool num_lock) {
    for (const SpecialPlace& p : special_places)
        if (p.usb == code) return p.key;
    // Counts on PcKey numbering f1 to f12 in a row: code 60 is two past usb::f1 and gives
    // PcKey::f1 + 2.
    if (code >= usb::f1 && code <= usb::f12)
        return static_cast<PcKey>(static_cast<int>(PcKey::f1) + code - usb::f1);
    // Keypad 5 has an empty entry, so without Num Lock it yields no key.
    if (!num_lock && code >= usb::keypad_1 && code <= usb::keypad_period)
        return keypad_keys[code - usb::keypad_1];
    return std::nullopt;
}

// The character the key types on the US layout without Shift; none for keys that type none.
std::optional<char32_t> us_character(int code) {
    if (code >= usb::a && code <= usb::z) return U'a' + (code - usb::a);
    // The digits run 1 to 9 and then 0 in the USB codes, so 0 can't be reached by the same sum and
    // has its own line.
    if (code >= usb::digit_1 && code < usb::digit_0) return U'1' + (code - usb::digit_1);
    if (code == usb::digit_0) return U'0';
    if (code == usb::space) return U' ';
    if (code >= usb::minus && code <= usb::slash) return sign_keys[code - usb::minus];
    if (code == usb::non_us_backslash) return U'\\';
    return std::nullopt;
}

bool types_text(int code, bool num_lock) {
    if (us_character(code)) return true;
    // The keypad signs type text whatever Num Lock says; keypad Enter, the next code, is outside
    // the range and is a special key.
    if (code >= usb::keypad_divide && code <= usb::keypad_plus) return true;
    return num_lock && code >= usb::keypad_1 && code <= usb::keypad_period;
}

}  // namespace

WindowKeyAction window_key_down(int code, WindowModifiers mods) {
    Modifiers pc{mods.shift, mods.ctrl, mods.alt};
    constexpr int usb_c = usb::a + ('c' - 'a');
    // Tested before the other rules, since Ctrl with the C key would otherwise become an ordinary
    // character key below.
    if (mods.ctrl && (code == usb_c || code == usb::pause || code == usb::scroll_lock))
        return {WindowKeyAction::ctrl_break, {}};
    if (std::optional<PcKey> k = special_key(code, mods.num_lock)) {
        return {WindowKeyAction::key, pc_special_key(*k, pc)};
    }
    // Posting the key here as well would type it twice, because the same press also arrives as
    // text input; handle_key therefore queues nothing for wait_for_text.
    if (!mods.ctrl && !mods.alt)
        return {types_text(code, mods.num_lock) ? WindowKeyAction::wait_for_text
                                                : WindowKeyAction::none,
                {}};
    std::optional<char32_t> ch = us_character(code);
    if (!ch) return {};
    std::optional<KeyEvent> k = pc_char_key(*ch, pc);
    if (!k) return {};
    return {WindowKeyAction::key, *k};
}

std::vector<KeyEvent> window_text_keys(std::string_view utf8) {
    std::vector<KeyEvent> keys;
    for (char c : from_utf8(utf8, 0)) {
        // Where char is signed, codes from 0x80 up would be negative and fall under the 0x20 test
        // without this cast.
        uint8_t code = static_cast<uint8_t>(c);
        if (code < 0x20 || code == 0x7F) continue;  // control codes come as keys, not text
        // No modifiers are passed: the layout has already applied Shift in choosing the character.
        if (std::optional<KeyEvent> k = pc_char_key(code_to_unicode(code), {})) keys.push_back(*k);
    }
    return keys;
}

PenTouch pen_touch(int x, int y, int width, int height, int columns, int rows) {
    PenTouch t;
    // Without a frame size there is nothing to divide by, so the touch stays at zero.
    if (width <= 0 || height <= 0) return t;
    t.x = static_cast<uint16_t>(x);
    t.y = static_cast<uint16_t>(y);
    // Division rounds down to the cell holding the pixel: y = 100 of 200 lines with 25 rows gives
    // 12. The row stays below `rows` as long as y is below `height`.
    t.row = static_cast<uint8_t>(y * rows / height);
    t.col = static_cast<uint8_t>(x * columns / width);
    return t;
}

int16_t stick_position(int value) {
    // Shifts the range to 0..65535 before scaling, so -32768 gives 0, 0 gives 100 and 32767 gives
    // 200.
    return static_cast<int16_t>((value + 32768) * 200 / 65535);
}

uint8_t stick_button_bit(int device, int button) {
    static constexpr uint8_t bits[2][2] = {{0x10, 0x20}, {0x40, 0x80}};
    // The masks keep both indexes inside the table; device 1, button 0 gives 0x40.
    return bits[device & 1][button & 1];
}

}  // namespace basic
