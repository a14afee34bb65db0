// Random files: FIELD lays string variables over the record buffer, LSET and RSET fill them,
// GET and PUT move whole records, and MKI$/MKS$/MKD$ and CVI/CVS/CVD turn numbers into the
// bytes of a record and back.
#include <algorithm>
#include <cstring>

#include "exec/text_reader.h"
#include "expr/eval.h"
#include "expr/strings.h"
#include "files/ext_disk.h"
#include "platform/dos.h"
#include "text/tokens.h"

namespace basic {
namespace {

Addr field(Addr f, uint16_t offset) { return static_cast<Addr>(f + offset); }

uint16_t record_length(const Interp& in, Addr f) {
    return in.mem.word(field(f, fcb::record_length));
}

// `[#]n` of an open random file.
Addr random_file(Interp& in, TextPos& pos) {
    Addr f = select_file(in, read_file_number(in, pos));
    if (fcb_mode(in, f) != file_mode::random) raise_error(in, err::bad_file_mode);
    return f;
}

// A record number: a number from 1 to 2^32 - 1 after rounding, else error 63.
uint32_t record_number(Interp& in, TextPos& pos) {
    eval_expression(in, pos);
    require_numeric(in);
    if (in.acc.type == ValType::Integer) {
        int16_t n = in.acc.int_value();
        if (n <= 0) raise_error(in, err::bad_record_number);
        return static_cast<uint32_t>(n);
    }
    Value d = to_double(in.acc);
    int bits = d.exponent() - 128;
    if (d.exponent() == 0 || d.negative_float() || bits > 32) raise_error(in, err::bad_record_number);
    uint64_t mantissa = static_cast<uint64_t>(d.b[6] | 0x80) << 48;
    for (int i = 5; i >= 0; --i) mantissa |= static_cast<uint64_t>(d.b[i]) << (8 * i);
    int shift = 55 - bits;
    uint64_t twice = shift >= 64 ? 0 : mantissa >> shift;
    uint64_t n = (twice + 1) >> 1;
    if (n == 0 || n > 0xFFFFFFFFull) raise_error(in, err::bad_record_number);
    return static_cast<uint32_t>(n);
}

// The common part of GET and PUT: the record chosen, the file positioned at its start.
struct RecordPlace {
    Addr f;
    uint32_t position;
    uint16_t length;
};

RecordPlace place_record(Interp& in, TextPos& pos, Addr f) {
    if (fcb_mode(in, f) != file_mode::random) raise_error(in, err::bad_file_mode);
    uint32_t record = 0;
    if (current_char(in, pos) == ',') {
        next_char(in, pos);
        record = record_number(in, pos);
    } else {
        if (current_record(in, f) == 0xFFFFFFFFu) raise_error(in, err::bad_record_number);
        record = current_record(in, f) + 1;
    }
    if (!is_statement_end(current_char(in, pos))) raise_error(in, err::syntax);
    uint16_t length = record_length(in, f);
    uint64_t position = static_cast<uint64_t>(record - 1) * length;
    if (position > 0xFFFFFFFFull) raise_error(in, err::bad_record_number);
    set_current_record(in, f, record);
    in.mem.set_word(field(f, fcb::record_bytes), 0);
    uint16_t h = in.mem.word(field(f, fcb::handle));
    DosResult res = dos_seek(in.machine, h, static_cast<int32_t>(position), 0);
    if (!res) raise_dos_error(in, res.error);
    return {f, static_cast<uint32_t>(position), length};
}

// The variable's text is copied out of the program first, so that LSET and RSET never
// change a literal the variable was assigned from.
StringRef own_text(Interp& in, Addr descriptor) {
    StringRef s = read_descriptor(in, descriptor);
    if (s.length == 0 || s.text < in.program_start || s.text >= in.variables_start) return s;
    Addr text = allocate_string(in, s.length);
    s = read_descriptor(in, descriptor);
    std::memmove(&in.mem[text], &in.mem[s.text], s.length);
    s.text = text;
    write_descriptor(in, descriptor, s);
    return s;
}

TextPos set_field_text(Interp& in, TextPos pos, bool right) {
    VarRef var = find_variable(in, pos);
    if (var.type != ValType::String) raise_error(in, err::type_mismatch);
    expect_char(in, pos, tok::equal);
    own_text(in, var.value);
    eval_expression(in, pos);
    StringRef value = take_string(in);
    StringRef target = read_descriptor(in, var.value);
    if (target.length == 0) return pos;
    uint8_t n = std::min(target.length, value.length);
    Addr copy_to = right ? static_cast<Addr>(target.text + target.length - n) : target.text;
    Addr blanks = right ? target.text : static_cast<Addr>(target.text + n);
    std::memmove(&in.mem[copy_to], &in.mem[value.text], n);
    std::memset(&in.mem[blanks], ' ', target.length - n);
    return pos;
}

TextPos make_bytes(Interp& in, TextPos pos, ValType type) {
    expect_char(in, pos, '(');
    eval_expression(in, pos);
    expect_char(in, pos, ')');
    convert_accumulator(in, type);
    uint8_t bytes[8];
    in.acc.store_bytes(bytes);
    make_temporary(in, bytes, static_cast<uint16_t>(type));
    return pos;
}

TextPos read_bytes(Interp& in, TextPos pos, ValType type) {
    expect_char(in, pos, '(');
    eval_expression(in, pos);
    expect_char(in, pos, ')');
    StringRef s = take_string(in);
    if (s.length < static_cast<uint8_t>(type)) raise_error(in, err::illegal_function_call);
    in.acc = Value::from_bytes(type, &in.mem[s.text]);
    return pos;
}

} // namespace

// FIELD [#]n, width AS var$ [, width AS var$ ...]: each variable describes the next `width`
// bytes of the record buffer; a new FIELD starts again at its first byte.
TextPos stmt_field(Interp& in, TextPos pos) {
    Addr f = random_file(in, pos);
    uint32_t offset = 0;
    while (current_char(in, pos) == ',') {
        next_char(in, pos);
        uint8_t width = eval_byte(in, pos);
        if (!accept_word(in, pos, "AS")) raise_error(in, err::syntax);
        VarRef var = find_variable(in, pos);
        if (var.type != ValType::String) raise_error(in, err::type_mismatch);
        if (offset + width > record_length(in, f)) raise_error(in, err::field_overflow);
        write_descriptor(in, var.value,
                         {width, field(f, static_cast<uint16_t>(fcb::record + offset))});
        offset += width;
    }
    if (!is_statement_end(current_char(in, pos))) raise_error(in, err::syntax);
    return pos;
}

TextPos stmt_lset(Interp& in, TextPos pos) { return set_field_text(in, pos, false); }
TextPos stmt_rset(Interp& in, TextPos pos) { return set_field_text(in, pos, true); }

namespace {

// GET #n [, count] and PUT #n [, count] on a device that moves bytes itself (the serial
// ports): the count is 1 to the record length, 0 or none meaning the record length.
TextPos device_transfer(Interp& in, TextPos pos, Addr f, bool put) {
    if (fcb_mode(in, f) != file_mode::random) raise_error(in, err::bad_file_mode);
    uint16_t length = record_length(in, f);
    int count = length;
    if (current_char(in, pos) == ',') {
        next_char(in, pos);
        count = eval_integer(in, pos);
        if (count < 0 || count > length) raise_error(in, err::illegal_function_call);
        if (count == 0) count = length;
    }
    if (!is_statement_end(current_char(in, pos))) raise_error(in, err::syntax);
    DeviceRequest op{DeviceOp::block_transfer, fcb_device(in, f), f};
    op.count = static_cast<uint16_t>(count);
    op.put = put;
    device_operation(in, op);
    return pos;
}

// The file of GET and PUT; a device of the extension takes the rest of the statement.  The
// cassette moves no blocks of its own.
Addr record_file(Interp& in, TextPos& pos) {
    uint8_t c = current_char(in, pos);
    if (c == '(' || c == '@' || c == tok::step) raise_error(in, err::advanced_feature);
    Addr f = select_file(in, read_file_number(in, pos));
    if (fcb_device(in, f) == device_code::cas1) raise_error(in, err::illegal_function_call);
    return f;
}

} // namespace

TextPos stmt_put(Interp& in, TextPos pos) {
    Addr f = record_file(in, pos);
    if (is_extension_device(fcb_device(in, f))) return device_transfer(in, pos, f, true);
    RecordPlace r = place_record(in, pos, f);
    uint16_t h = in.mem.word(field(r.f, fcb::handle));
    std::span<const uint8_t> record(&in.mem[field(r.f, fcb::record)], r.length);
    DosResult res = dos_write(in.machine, h, record);
    if (!res) raise_dos_error(in, res.error);
    if (res.value < r.length) raise_error(in, err::disk_full);
    uint32_t end = r.position + r.length;
    if (end > fcb_dword(in, r.f, fcb::length)) set_fcb_dword(in, r.f, fcb::length, end);
    return pos;
}

// GET past the end of the file gives zeros for the missing bytes and sets the end flag.
TextPos stmt_get(Interp& in, TextPos pos) {
    Addr f = record_file(in, pos);
    if (is_extension_device(fcb_device(in, f))) return device_transfer(in, pos, f, false);
    RecordPlace r = place_record(in, pos, f);
    uint16_t h = in.mem.word(field(r.f, fcb::handle));
    std::span<uint8_t> record(&in.mem[field(r.f, fcb::record)], r.length);
    std::fill(record.begin(), record.end(), 0);
    DosResult res = dos_read(in.machine, h, record);
    if (!res) raise_dos_error(in, res.error);
    in.mem[field(r.f, fcb::end_of_data)] = res.value < r.length ? 1 : 0;
    return pos;
}

namespace {

// LOCK and UNLOCK: records start TO end of a random file (start 1 and end start when left
// out), or the whole file; the operating system's refusal is error 70.
TextPos lock_range(Interp& in, TextPos pos, bool unlock) {
    Addr f = select_file(in, read_file_number(in, pos));
    bool random = fcb_mode(in, f) == file_mode::random;
    uint32_t offset = 0, length = 0xFFFFFFFFu;
    if (current_char(in, pos) == ',') {
        next_char(in, pos);
        uint32_t start = 1, end = 0;
        bool given = false;
        if (current_char(in, pos) != tok::to) {
            start = record_number(in, pos);
            given = true;
        }
        end = start;
        if (current_char(in, pos) == tok::to) {
            next_char(in, pos);
            end = record_number(in, pos);
            given = true;
        }
        if (!given) raise_error(in, err::missing_operand);
        if (end < start) raise_error(in, err::bad_record_number);
        if (random) {
            uint64_t size = record_length(in, f);
            uint64_t from = (start - 1) * size, bytes = (uint64_t{end} - start + 1) * size;
            offset = static_cast<uint32_t>(std::min<uint64_t>(from, 0xFFFFFFFFu));
            length = static_cast<uint32_t>(std::min<uint64_t>(bytes, 0xFFFFFFFFu - offset));
        }
    }
    if (!is_statement_end(current_char(in, pos))) raise_error(in, err::syntax);
    if (fcb_device(in, f) != device_code::disk) raise_error(in, err::bad_file_mode);
    uint16_t h = in.mem.word(field(f, fcb::handle));
    if (!dos_lock(in.machine, h, offset, length, unlock)) raise_error(in, err::permission_denied);
    return pos;
}

} // namespace

TextPos stmt_lock(Interp& in, TextPos pos) { return lock_range(in, pos, false); }
TextPos stmt_unlock(Interp& in, TextPos pos) { return lock_range(in, pos, true); }

TextPos fn_cvi(Interp& in, TextPos pos) { return read_bytes(in, pos, ValType::Integer); }
TextPos fn_cvs(Interp& in, TextPos pos) { return read_bytes(in, pos, ValType::Single); }
TextPos fn_cvd(Interp& in, TextPos pos) { return read_bytes(in, pos, ValType::Double); }
TextPos fn_mki(Interp& in, TextPos pos) { return make_bytes(in, pos, ValType::Integer); }
TextPos fn_mks(Interp& in, TextPos pos) { return make_bytes(in, pos, ValType::Single); }
TextPos fn_mkd(Interp& in, TextPos pos) { return make_bytes(in, pos, ValType::Double); }

} // namespace basic
