// String space: descriptors, the temporary descriptor stack, allocation and the garbage
// collector.
#include "expr/strings.h"

#include <cstring>

#include "expr/expr.h"
#include "expr/variables.h"

namespace basic {

// Keeps string text packed downward from string_top towards arrays_end, and reaches it through
// 3-byte descriptors. A result is built by reserving text, filling it and pushing a descriptor on
// the temporary stack; consumers release slots newest first. When a request does not fit, the
// collector slides live text up and rewrites the descriptors it finds, so a raw text address held
// across an allocation may go stale and must be read again from its descriptor.
StringRef read_descriptor(const Interp& in, Addr descriptor) {
    return {in.mem[descriptor], in.mem.word(static_cast<Addr>(descriptor + 1))};
}

void write_descriptor(Interp& in, Addr descriptor, StringRef s) {
    in.mem[descriptor] = s.length;
    in.mem.set_word(static_cast<Addr>(descriptor + 1), s.text);
}

// string_bottom is the highest free byte. With string_bottom 1000 and arrays_end 990 the result is
// 10, exactly the longest request that still fits: its text takes 991 to 1000.
uint16_t free_bytes(const Interp& in) {
    return static_cast<uint16_t>(in.string_bottom - in.arrays_end);
}

Addr allocate_string(Interp& in, uint8_t length) {
    for (int attempt = 0;; ++attempt) {
        // Signed 32-bit arithmetic lets a length larger than string_bottom go negative instead of
        // wrapping to a high address that would pass the test.
        int32_t p = static_cast<int32_t>(in.string_bottom) - length;
        if (p >= in.arrays_end) {
            in.string_bottom = static_cast<Addr>(p);
            return static_cast<Addr>(p + 1);
        }
        // One collection packs everything, so a second failure is final.
        if (attempt > 0) raise_error(in, err::out_of_string_space);
        collect_string_space(in);
    }
}

// ---- Temporaries -----------------------------------------------------------------------------

bool is_temporary(const Interp& in, Addr descriptor) {
    return descriptor >= layout::temp_descriptors && descriptor < in.expr.temp_top;
}

void push_temporary(Interp& in, StringRef s) {
    if (in.expr.temp_top >= layout::temp_descriptors_end)
        raise_error(in, err::string_formula_too_complex);
    Addr slot = in.expr.temp_top;
    write_descriptor(in, slot, s);
    in.expr.temp_top = static_cast<uint16_t>(slot + 3);
    in.acc = Value::string(slot);
}

// Push the temporary before allocating again: a collection keeps only text whose descriptor it
// scans.
Addr make_string(Interp& in, uint8_t length) {
    Addr text = allocate_string(in, length);
    write_descriptor(in, layout::scratch_descriptor, {length, text});
    return text;
}

void make_temporary(Interp& in, const uint8_t* bytes, uint16_t length) {
    // The test comes before the narrowing to 8 bits, which would turn 256 into 0.
    if (length > 255) raise_error(in, err::string_too_long);
    auto n = static_cast<uint8_t>(length);
    Addr text = make_string(in, n);
    for (uint8_t i = 0; i < n; ++i) in.mem[static_cast<Addr>(text + i)] = bytes[i];
    push_temporary(in, {n, text});
}

StringRef free_temporary(Interp& in, Addr descriptor) {
    StringRef s = read_descriptor(in, descriptor);
    HookCall call{0, 0, descriptor};
    raise_hook(in, in.hooks, Hook::free_temporary, call);
    // A variable's descriptor, or a slot that is not the newest, is only read and nothing is
    // released.
    if (descriptor + 3 != in.expr.temp_top || !is_temporary(in, descriptor)) return s;
    in.expr.temp_top = descriptor;
    // With string_bottom 990, a 10-byte text at 991 raises it back to 1000. The bytes stay
    // readable until the next allocation overwrites them.
    if (s.length != 0 && s.text == static_cast<Addr>(in.string_bottom + 1))
        in.string_bottom = static_cast<Addr>(in.string_bottom + s.length);
    return s;
}

StringRef take_string(Interp& in) {
    require_string(in);
    return free_temporary(in, in.acc.descriptor());
}

std::string take_string_bytes(Interp& in) {
    StringRef s = take_string(in);
    return std::string(reinterpret_cast<const char*>(&in.mem[s.text]), s.length);
}

// The descriptor must be one the collector updates, or the second read would give the old address.
void copy_to_temporary(Interp& in, Addr descriptor) {
    uint8_t length = in.mem[descriptor];
    Addr text = make_string(in, length);
    // Read the source only now: making room may have moved it.
    StringRef src = read_descriptor(in, descriptor);
    std::memmove(&in.mem[text], &in.mem[src.text], length);
    push_temporary(in, {length, text});
}

// Only the slots are dropped; their text stays in string space until a collection.
void release_temporaries(Interp& in) { in.expr.temp_top = layout::temp_descriptors; }

TextPos string_constant(Interp& in, TextPos pos, uint8_t terminator, uint8_t other_terminator) {
    TextPos end = pos;
    for (uint8_t c = in.mem[end]; c != 0 && c != terminator && c != other_terminator;)
        c = in.mem[++end];
    TextPos last = end;
    // Trimming stops at the start, so an all-blank item becomes an empty string, while the
    // returned position still lies at the terminator.
    if (terminator == ',' || other_terminator == ',')
        while (last != pos && in.mem[static_cast<Addr>(last - 1)] == ' ') --last;
    push_temporary(in, {static_cast<uint8_t>(last - pos), pos});
    return end;
}

// ---- Garbage collection ----------------------------------------------------------------------

namespace {

// One pass of the collector: among the descriptors whose text lies above the array area and
// not above the string bottom, the one with the highest text address.
struct Candidate {
    Addr descriptor = 0;
    Addr text = 0;
};

void consider(const Interp& in, Addr descriptor, Candidate& best) {
    StringRef s = read_descriptor(in, descriptor);
    // The lower bound skips constants used in place in the program; the upper bound skips text
    // this collection has already moved.
    if (s.length == 0 || s.text <= in.arrays_end || s.text > in.string_bottom) return;
    if (best.descriptor == 0 || s.text > best.text) best = {descriptor, s.text};
}

// The string records of a run of simple records (the variable area or a parameter block).
void consider_records(const Interp& in, Addr from, Addr to, Candidate& best) {
    for (Addr r = from; r < to; r = simple_record_end(in, r)) {
        // A set high bit in the first name byte marks a DEF FN record, whose value is the
        // definition's position and not a descriptor.
        if (in.mem[r] == static_cast<uint8_t>(ValType::String) && !(in.mem[r + 1] & 0x80))
            consider(in, record_value(in, r), best);
    }
}

void consider_arrays(const Interp& in, Candidate& best) {
    for (Addr r = in.arrays_start; r < in.arrays_end; r = array_record_end(in, r)) {
        if (in.mem[r] != static_cast<uint8_t>(ValType::String)) continue;
        Addr end = array_record_end(in, r);
        for (Addr e = array_elements(in, r); e < end; e = static_cast<Addr>(e + 3))
            consider(in, e, best);
    }
}

// The active parameter block and the caller's blocks saved on the machine stack, linked from
// the active one; also the block being filled by a call in progress.
void consider_parameter_blocks(const Interp& in, Candidate& best) {
    Addr records = layout::active_block_records;
    Addr link = in.mem.word(layout::active_block);
    uint16_t length = in.mem.word(layout::active_block_length);
    for (;;) {
        // A block is laid out as link word, length word, records. Saved copies keep that layout,
        // hence the offsets 2 and 4 below; a zero link ends the chain.
        consider_records(in, records, static_cast<Addr>(records + length), best);
        if (link == 0) break;
        length = in.mem.word(static_cast<Addr>(link + 2));
        records = static_cast<Addr>(link + 4);
        link = in.mem.word(link);
    }
    Addr building = layout::building_block_records;
    // The length grows only after an argument is stored, so a half-built record is not scanned.
    consider_records(in, building, building + in.mem[layout::building_block_length], best);
}

Candidate highest_string(const Interp& in) {
    Candidate best;
    for (Addr d = layout::temp_descriptors; d < in.expr.temp_top; d = static_cast<Addr>(d + 3))
        consider(in, d, best);
    consider_records(in, in.variables_start, in.arrays_start, best);
    consider_parameter_blocks(in, best);
    consider_arrays(in, best);
    return best;
}

} // namespace

void collect_string_space(Interp& in) {
    // Starting from the top makes all of string space eligible again.
    in.string_bottom = in.string_top;
    for (;;) {
        Candidate c = highest_string(in);
        if (c.descriptor == 0) return;
        StringRef s = read_descriptor(in, c.descriptor);
        // Taking the highest text first means it moves up or stays, never onto live text not yet
        // moved. With string_top 1000, texts of 10 bytes at 971 and 5 at 951 go to 991 and 986.
        // Source and target may overlap, hence memmove.
        Addr to = static_cast<Addr>(in.string_bottom - s.length + 1);
        std::memmove(&in.mem[to], &in.mem[s.text], s.length);
        write_descriptor(in, c.descriptor, {s.length, to});
        // Lowering the bottom below the moved text excludes it from the next pass, which is what
        // ends the loop.
        in.string_bottom = static_cast<Addr>(to - 1);
    }
}

} // namespace basic
