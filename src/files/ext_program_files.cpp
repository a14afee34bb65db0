// Program and memory-image files on disk: SAVE in its three forms, LOAD, RUN and MERGE, and
// BSAVE/BLOAD.  A tokenized file is 0xFF and the program text as held in memory; a
// scrambled one 0xFE and the same bytes scrambled; a text file is the listing with CR LF
// line ends; a memory image 0xFD, segment, offset and length, then the bytes.  Each ends with
// the end-of-file mark.
#include <string>
#include <vector>

#include "exec/exec.h"
#include "expr/expr.h"
#include "files/ext_disk.h"
#include "files/program_files.h"
#include "platform/machine.h"
#include "text/program_store.h"
#include "text/text.h"

namespace basic {
namespace {

constexpr uint8_t image_mark = 0xFD;

ProgramFileRequest& request_of(HookCall& call) {
    return *static_cast<ProgramFileRequest*>(call.data);
}

// The program text as the tokenized form holds it, with line numbers in every reference.
std::vector<uint8_t> program_image(Interp& in, uint8_t mark) {
    addresses_to_numbers(in);
    std::vector<uint8_t> bytes{mark};
    bytes.insert(bytes.end(), &in.mem[in.program_start], &in.mem[in.variables_start]);
    if (mark == scrambled_mark) scramble_program(std::span<uint8_t>(bytes).subspan(1));
    return bytes;
}

std::vector<uint8_t> program_listing(Interp& in) {
    std::vector<uint8_t> bytes;
    for (Addr line = in.program_start; in.mem.word(line) != 0; line = in.mem.word(line)) {
        std::string text = list_line(in, line);
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back('\r');
        bytes.push_back('\n');
    }
    return bytes;
}

HookResult load_file(Interp& in, HookCall& call) {
    ProgramFileRequest& r = request_of(call);
    if (r.name.device != device_code::disk) return HookResult::Continue;
    std::string bytes = read_disk_file(in, r.name);
    if (r.op == ProgramOp::merge) {
        if (is_tokenized_program(bytes)) raise_error(in, err::bad_file_mode);
        begin_text_load(in, bytes, false);
        throw ToReadEntry{};
    }
    call.pos = load_program(in, bytes, r.run_after);
    return HookResult::Complete;
}

HookResult save_file(Interp& in, HookCall& call) {
    ProgramFileRequest& r = request_of(call);
    if (r.name.device != device_code::disk) return HookResult::Continue;
    std::vector<uint8_t> bytes = r.save_form == 'A' ? program_listing(in)
                                 : program_image(in, r.save_form == 'P' ? scrambled_mark
                                                                        : tokenized_mark);
    close_file(in, 0);
    write_disk_file(in, r.name, bytes);
    close_files_unless_kept(in);
    return HookResult::Complete;
}

HookResult bsave_file(Interp& in, HookCall& call) {
    ProgramFileRequest& r = request_of(call);
    if (r.name.device != device_code::disk) return HookResult::Continue;
    uint16_t segment = in.expr.def_seg;
    std::vector<uint8_t> bytes{image_mark};
    for (uint16_t w : {segment, r.offset, r.length}) {
        bytes.push_back(static_cast<uint8_t>(w));
        bytes.push_back(static_cast<uint8_t>(w >> 8));
    }
    for (uint32_t i = 0; i < r.length; ++i)
        bytes.push_back(mem_read(in.machine, linear(segment, static_cast<uint16_t>(r.offset + i))));
    write_disk_file(in, r.name, bytes);
    return HookResult::Complete;
}

// BLOAD: to the offset given in the current segment, else where the image came from; bytes
// missing at the end of a short file are stored as 0x1A.
HookResult bload_file(Interp& in, HookCall& call) {
    ProgramFileRequest& r = request_of(call);
    if (r.name.device != device_code::disk) return HookResult::Continue;
    std::string bytes = read_disk_file(in, r.name);
    if (bytes.size() < 7 || static_cast<uint8_t>(bytes[0]) != image_mark)
        raise_error(in, err::bad_file_mode);
    auto word_at = [&](size_t i) {
        return static_cast<uint16_t>(static_cast<uint8_t>(bytes[i]) |
                                     static_cast<uint8_t>(bytes[i + 1]) << 8);
    };
    uint16_t segment = r.offset_given ? in.expr.def_seg : word_at(1);
    uint16_t offset = r.offset_given ? r.offset : word_at(3);
    uint16_t length = word_at(5);
    for (uint32_t i = 0; i < length; ++i) {
        uint8_t b = 7 + i < bytes.size() ? static_cast<uint8_t>(bytes[7 + i]) : 0x1A;
        mem_write(in.machine, linear(segment, static_cast<uint16_t>(offset + i)), b);
    }
    forget_variable_places(in);  // the image may have rewritten records or program text
    return HookResult::Complete;
}

constexpr HookRegistration program_hooks[] = {
    {Hook::load_file, load_file},
    {Hook::save_file, save_file},
    {Hook::bsave_other, bsave_file},
    {Hook::bload_other, bload_file},
    {Hook::merge_end, chain_load_ended},
};

} // namespace

void install_program_file_hooks(Interp& in) {
    install_hooks(in.hooks, program_hooks);
}

} // namespace basic
