// LOAD, MERGE, SAVE, RUN with a file name, BSAVE and BLOAD: the statements are read here and
// carried out on a disk file by the extension (hook points 0xE9-0xEC), or on the cassette,
// the only other device that holds programs.
#include "exec/text_reader.h"
#include "expr/eval.h"
#include "files/cassette.h"
#include "files/files.h"
#include "text/tokens.h"

namespace basic {
namespace {

void require_end(Interp& in, TextPos& pos) {
    if (!is_statement_end(current_char(in, pos))) raise_error(in, err::syntax);
}

// `, letter` where `letters` lists the letters allowed; 0 when no comma follows.
uint8_t option_letter(Interp& in, TextPos& pos, std::string_view letters) {
    if (current_char(in, pos) != ',') return 0;
    uint8_t c = to_upper_ascii(next_char(in, pos));
    if (letters.find(static_cast<char>(c)) == std::string_view::npos) raise_error(in, err::syntax);
    next_char(in, pos);
    return c;
}

ProgramFileRequest named(Interp& in, TextPos& pos, ProgramOp op) {
    ProgramFileRequest r;
    r.op = op;
    eval_expression(in, pos);
    r.name = parse_file_name(in, true);
    return r;
}

TextPos carry_out(Interp& in, TextPos pos, ProgramFileRequest& r, Hook hook) {
    HookCall call{pos, 0, 0, &r};
    if (raise_hook(in, in.hooks, hook, call) == HookResult::Complete) return call.pos;
    if (r.name.device == device_code::cas1) return cassette_program(in, pos, r);
    raise_error(in, err::bad_file_mode);
}

} // namespace

TextPos stmt_load(Interp& in, TextPos pos) {
    ProgramFileRequest r = named(in, pos, ProgramOp::load);
    r.run_after = option_letter(in, pos, "R") != 0;
    require_end(in, pos);
    return carry_out(in, pos, r, Hook::load_file);
}

TextPos run_program_file(Interp& in, TextPos pos) {
    ProgramFileRequest r = named(in, pos, ProgramOp::run);
    option_letter(in, pos, "R");
    r.run_after = true;
    require_end(in, pos);
    return carry_out(in, pos, r, Hook::load_file);
}

TextPos stmt_merge(Interp& in, TextPos pos) {
    ProgramFileRequest r = named(in, pos, ProgramOp::merge);
    require_end(in, pos);
    return carry_out(in, pos, r, Hook::load_file);
}

TextPos stmt_save(Interp& in, TextPos pos) {
    ProgramFileRequest r = named(in, pos, ProgramOp::save);
    r.save_form = option_letter(in, pos, "AP");
    require_end(in, pos);
    return carry_out(in, pos, r, Hook::save_file);
}

TextPos stmt_bsave(Interp& in, TextPos pos) {
    ProgramFileRequest r = named(in, pos, ProgramOp::bsave);
    expect_char(in, pos, ',');
    r.offset = eval_address(in, pos);
    r.offset_given = true;
    expect_char(in, pos, ',');
    r.length = eval_address(in, pos);
    require_end(in, pos);
    return carry_out(in, pos, r, Hook::bsave_other);
}

TextPos stmt_bload(Interp& in, TextPos pos) {
    ProgramFileRequest r = named(in, pos, ProgramOp::bload);
    if (current_char(in, pos) == ',') {
        next_char(in, pos);
        r.offset = eval_address(in, pos);
        r.offset_given = true;
    }
    require_end(in, pos);
    return carry_out(in, pos, r, Hook::bload_other);
}

} // namespace basic
