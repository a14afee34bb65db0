// Program and memory-image files on the cassette, and MOTOR.  SAVE writes a B (or, with ,P,
// a scrambled P) file: the header, then the program text in one recording; SAVE ,A an A file
// through the listing in data blocks; BSAVE an M file like a B file.  LOAD, RUN and MERGE take
// the first D, A, B or P file of the name; BLOAD only an M file.  All of them use file 0.
#include <string>

#include "exec/exec.h"
#include "exec/text_reader.h"
#include "expr/eval.h"
#include "expr/expr.h"
#include "files/cassette.h"
#include "files/program_files.h"
#include "platform/cassette.h"
#include "platform/machine.h"
#include "runtime/memory.h"
#include "text/program_store.h"
#include "text/text.h"

namespace basic {
namespace {

// File 0 on the cassette for the length of one statement: one that ends in an error leaves
// no cassette file open behind it.
class File0 {
public:
    File0(Interp& in, const FileName& name, uint8_t mode, uint8_t type)
        : in_(in), f_(fcb_address(in, 0)) {
        OpenRequest r;
        r.block = f_;
        r.mode = mode;
        r.name = &name;
        cassette_open(in, r, type);
    }
    ~File0() {
        if (fcb_mode(in_, f_) != file_mode::closed && fcb_device(in_, f_) == device_code::cas1)
            cassette_abandon(in_, f_);
    }
    File0(const File0&) = delete;
    File0& operator=(const File0&) = delete;

    Addr block() const { return f_; }
    uint8_t type() const { return in_.mem[Addr(f_ + fcb::cassette_type)]; }
    void close() { close_file(in_, 0); }

private:
    Interp& in_;
    Addr f_;
};

// SAVE and SAVE ,P: the program text with line numbers in its references, as one recording.
void save_block(Interp& in, const FileName& name, uint8_t type) {
    File0 file(in, name, file_mode::output, type);
    addresses_to_numbers(in);
    auto length = static_cast<uint16_t>(in.variables_start - in.program_start);
    std::span<uint8_t> text(&in.mem[in.program_start], length);
    cassette_write_header(in, length, in.expr.def_seg, in.program_start);
    if (type == cassette_type::scrambled) scramble_program(text);
    uint8_t status = bios_cassette_write(in.machine, data_segment, in.program_start, length);
    if (type == cassette_type::scrambled) unscramble_program(text);
    check_cassette_write(in, status);
    cassette_pause(in);
    file.close();
}

// SAVE ,A: the listing, each line ended by a carriage return.  As the listing would, it ends
// at the prompt, also when a program saved itself.
[[noreturn]] void save_listing(Interp& in, const FileName& name) {
    File0 file(in, name, file_mode::output, cassette_type::text);
    for (Addr line = in.program_start; in.mem.word(line) != 0; line = in.mem.word(line)) {
        for (char c : list_line(in, line))
            cassette_write_char(in, file.block(), static_cast<uint8_t>(c));
        cassette_write_char(in, file.block(), '\r');
    }
    file.close();
    close_files_unless_kept(in);
    throw ToPrompt{};
}

// The data of a D or A file as text lines: its carriage returns end the lines.
std::string read_stream(Interp& in, File0& file) {
    std::string bytes;
    uint8_t c;
    while (cassette_read_char(in, file.block(), c)) {
        if (c == '\r')
            c = '\n';
        else if (c == '\n' && !bytes.empty() && bytes.back() == '\n')
            continue;  // CR LF
        bytes.push_back(static_cast<char>(c));
    }
    file.close();
    return bytes;
}

// A B or P file into the program text area; a failed read leaves no program.
TextPos load_block(Interp& in, File0& file, bool run_after) {
    bool scrambled = file.type() == cassette_type::scrambled;
    uint16_t length = cassette_found_word(in, 10);
    file.close();
    if (uint32_t{in.program_start} + length >= in.string_bottom) {
        clear_program(in);
        raise_error(in, err::out_of_memory);
    }
    set_keep_files(in, run_after);
    clear_program(in);
    uint8_t status = bios_cassette_read(in.machine, data_segment, in.program_start, length);
    if (status != cassette_status::ok) {
        clear_program(in);
        raise_cassette_read_error(in, status);
    }
    settle_loaded_program(in, length, scrambled);
    set_keep_files(in, false);
    if (!run_after) throw ToPrompt{};
    return static_cast<TextPos>(in.program_start - 1);
}

TextPos load(Interp& in, const ProgramFileRequest& r) {
    File0 file(in, r.name, file_mode::input, cassette_type::data);
    if (!is_stream_type(file.type())) {
        if (r.op == ProgramOp::merge) raise_error(in, err::bad_file_mode);
        return load_block(in, file, r.run_after);
    }
    std::string text = read_stream(in, file);
    if (r.op != ProgramOp::merge) {
        set_keep_files(in, r.run_after);
        clear_program(in);
    }
    begin_text_load(in, text, r.run_after);
    throw ToReadEntry{};
}

void bsave(Interp& in, const ProgramFileRequest& r) {
    File0 file(in, r.name, file_mode::output, cassette_type::image);
    uint16_t segment = in.expr.def_seg;
    cassette_write_header(in, r.length, segment, r.offset);
    check_cassette_write(in, bios_cassette_write(in.machine, segment, r.offset, r.length));
    cassette_pause(in);
    file.close();
}

// BLOAD: to the offset given in the current segment, else where the image came from.  A
// failed read may have overwritten anything, the program text too, so the program goes.
void bload(Interp& in, const ProgramFileRequest& r) {
    File0 file(in, r.name, file_mode::input, cassette_type::image);
    uint16_t length = cassette_found_word(in, 10);
    uint16_t segment = r.offset_given ? in.expr.def_seg : cassette_found_word(in, 12);
    uint16_t offset = r.offset_given ? r.offset : cassette_found_word(in, 14);
    file.close();
    uint8_t status = bios_cassette_read(in.machine, segment, offset, length);
    forget_variable_places(in);  // the image may have rewritten records or program text
    if (status != cassette_status::ok) {
        clear_program(in);
        raise_cassette_read_error(in, status);
    }
}

}  // namespace

TextPos cassette_program(Interp& in, TextPos pos, ProgramFileRequest& r) {
    switch (r.op) {
    case ProgramOp::save:
        if (r.save_form == 'A') save_listing(in, r.name);
        save_block(in, r.name,
                   r.save_form == 'P' ? cassette_type::scrambled : cassette_type::tokenized);
        close_files_unless_kept(in);
        return pos;
    case ProgramOp::load:
    case ProgramOp::run:
    case ProgramOp::merge:
        return load(in, r);
    case ProgramOp::bsave:
        bsave(in, r);
        return pos;
    case ProgramOp::bload:
        bload(in, r);
        return pos;
    }
    return pos;
}

TextPos stmt_motor(Interp& in, TextPos pos) {
    bool on = is_statement_end(current_char(in, pos)) ? !cassette_recorder(in.machine).motor_on
                                                      : eval_byte(in, pos) != 0;
    if (!is_statement_end(current_char(in, pos))) raise_error(in, err::syntax);
    bios_cassette_motor(in.machine, on);
    return pos;
}

}  // namespace basic
