// Reading files: INPUT #, LINE INPUT #, INPUT$ with a file number, and the functions EOF,
// LOC and LOF of the core.  An item is read byte by byte into the input buffer through the
// file's read-character operation, then converted or assigned as INPUT does.
#include "exec/text_reader.h"
#include "expr/eval.h"
#include "expr/strings.h"
#include "files/cassette.h"
#include "files/files.h"

namespace basic {
namespace {

constexpr uint16_t max_item_length = 255;

enum class ItemKind : uint8_t { number, string, line };

// The bytes of one item as they are collected in the input buffer.
struct Item {
    Interp& in;
    Addr f;
    uint16_t length = 0;

    bool read(uint8_t& c) { return file_read_char(in, f, c); }
    void store(uint8_t c) {
        if (c != 0 && length < max_item_length)
            in.mem[Addr(layout::input_buffer + length++)] = c;
    }
    bool full() const { return length >= max_item_length; }
};

// A carriage return that ends an item on a disk file takes a line feed right after it along.
void swallow_line_feed(Item& item) {
    if (fcb_device(item.in, item.f) != device_code::disk) return;
    uint8_t c;
    if (item.read(c) && c != '\n') file_put_back(item.in, item.f, c);
}

// After a quoted item or one ended by a blank: blanks up to a comma or carriage return are
// passed over; any other byte is kept for the next read.
void skip_to_separator(Item& item) {
    uint8_t c;
    while (item.read(c)) {
        if (c == ' ') continue;
        if (c == '\r') swallow_line_feed(item);
        else if (c != ',') file_put_back(item.in, item.f, c);
        return;
    }
}

void read_quoted(Item& item) {
    uint8_t c;
    while (item.read(c) && c != '"' && !item.full()) item.store(c);
    skip_to_separator(item);
}

// An unquoted item ends at a carriage return, a comma (not LINE INPUT #), a blank (numbers),
// the end of the data or 255 bytes.  A line feed is kept (numbers, LINE INPUT #) or dropped
// (strings), and a carriage return right after it does not end the item.
void read_unquoted(Item& item, ItemKind kind, uint8_t c) {
    bool after_line_feed = false;
    for (;;) {
        if (c == '\r' && !after_line_feed) return swallow_line_feed(item);
        if (c == ',' && kind != ItemKind::line) return;
        if (c == ' ' && kind == ItemKind::number) return skip_to_separator(item);
        after_line_feed = c == '\n';
        bool dropped = kind == ItemKind::string && (c == '\n' || c == '\r');
        if (!dropped) item.store(c);
        if (item.full() || !item.read(c)) return;
    }
}

// Reads one item of file `f` into the input buffer (zero-terminated); returns its length.
uint8_t read_item(Interp& in, Addr f, ItemKind kind) {
    Item item{in, f};
    uint8_t c;
    if (!item.read(c)) raise_error(in, err::input_past_end);
    bool at_end = false;
    if (kind != ItemKind::line)
        while (c == ' ' && !at_end) at_end = !item.read(c);
    if (!at_end) {
        if (kind == ItemKind::string && c == '"') read_quoted(item);
        else read_unquoted(item, kind, c);
    }
    in.mem[Addr(layout::input_buffer + item.length)] = 0;
    return static_cast<uint8_t>(item.length);
}

// The item as the variable's value, in the accumulator.
void item_to_accumulator(Interp& in, Addr f, ValType type) {
    if (type == ValType::String) {
        uint8_t length = read_item(in, f, ItemKind::string);
        return push_temporary(in, {length, layout::input_buffer});
    }
    read_item(in, f, ItemKind::number);
    ParseMode mode = type == ValType::Double ? ParseMode::Double : ParseMode::Default;
    in.acc = parse_number(in.num, &in.mem[layout::input_buffer], mode).value;
}

Addr file_argument(Interp& in, TextPos& pos) {
    expect_char(in, pos, '(');
    int n = eval_integer(in, pos);
    expect_char(in, pos, ')');
    return select_file(in, n);
}

// LOC, LOF and EOF: a device of the extension answers through its table, a disk file through
// the hook point `hook`.
Value disk_question(Interp& in, Addr f, Hook hook, DeviceOp op) {
    if (is_extension_device(fcb_device(in, f))) {
        DeviceRequest request{op, fcb_device(in, f), f};
        device_operation(in, request);
        return request.value;
    }
    if (fcb_device(in, f) != device_code::disk) raise_error(in, err::illegal_function_call);
    DeviceAnswer answer;
    HookCall call{0, 0, f, &answer};
    if (raise_hook(in, in.hooks, hook, call) != HookResult::Complete)
        raise_error(in, err::illegal_function_call);
    return answer.value;
}

} // namespace

TextPos input_from_file(Interp& in, TextPos pos) {
    Addr f = file_prefix(in, pos, false);
    for (;;) {
        VarRef var = find_variable(in, pos);
        item_to_accumulator(in, f, var.type);
        assign_variable(in, var);
        if (current_char(in, pos) != ',') break;
        next_char(in, pos);
    }
    if (!is_statement_end(current_char(in, pos))) raise_error(in, err::syntax);
    return pos;
}

TextPos line_input_from_file(Interp& in, TextPos pos) {
    Addr f = file_prefix(in, pos, false);
    VarRef var = find_variable(in, pos);
    if (var.type != ValType::String) raise_error(in, err::type_mismatch);
    uint8_t length = read_item(in, f, ItemKind::line);
    push_temporary(in, {length, layout::input_buffer});
    assign_variable(in, var);
    return pos;
}

void input_chars_from_file(Interp& in, int number, uint8_t n) {
    Addr f = select_file(in, number);
    if (fcb_mode(in, f) == file_mode::output) raise_error(in, err::bad_file_mode);
    uint8_t chars[255];
    for (uint8_t i = 0; i < n; ++i)
        if (!file_read_char(in, f, chars[i])) raise_error(in, err::input_past_end);
    make_temporary(in, chars, n);
}

TextPos fn_eof(Interp& in, TextPos pos) {
    Addr f = file_argument(in, pos);
    if (fcb_device(in, f) == device_code::cas1) {
        in.acc = Value::integer(cassette_at_end(in, f) ? -1 : 0);
        return pos;
    }
    in.acc = disk_question(in, f, Hook::eof_other, DeviceOp::eof);
    return pos;
}

TextPos fn_loc(Interp& in, TextPos pos) {
    Addr f = file_argument(in, pos);
    in.acc = disk_question(in, f, Hook::loc_disk, DeviceOp::loc);
    return pos;
}

TextPos fn_lof(Interp& in, TextPos pos) {
    Addr f = file_argument(in, pos);
    in.acc = disk_question(in, f, Hook::lof_disk, DeviceOp::lof);
    return pos;
}

} // namespace basic
