// A session with the extension on the virtual clock, so that the note queue, the fast tick
// and the speaker can be watched tick by tick.
#pragma once
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/console.h"
#include "decoding_switch.h"
#include "exec/exec.h"
#include "platform/service.h"
#include "runtime/extension.h"
#include "runtime/interp.h"
#include "runtime/memory.h"
#include "sound/sound.h"

namespace basic {

inline MachineOptions virtual_clock_options() {
    MachineOptions o;
    o.virtual_clock = true;
    return o;
}

struct QueuedNote {
    uint16_t divisor;
    uint16_t duration;
    bool operator==(const QueuedNote&) const = default;
};

struct SoundSession {
    Machine machine{virtual_clock_options()};
    Interp in{machine};
    std::string output;
    int status = -1;

    SoundSession() {
        in.stdin_redirected = true;
        in.stdout_redirected = true;
        in.console.capture = &output;
        follow_decoding_switch(in);
        install_extension(in);
        layout_data_area(in, 0x1400, 0xFFFE, 512);
        in.current_line = direct_mode_line;
        reset_run_state(in, 0);
        // A program waiting for something that never comes is halted after this many clock
        // ticks (a minute of machine time) instead of hanging the test.
        InterruptHandler previous = machine.timer.user_tick;
        auto ticks = std::make_shared<uint32_t>(0);
        machine.timer.user_tick = [previous, ticks](Machine& m) {
            if (previous) previous(m);
            if (++*ticks == tick_limit) post_attention(m, attention::quit);
        };
        // Once serviced, the virtual clock asks for attention at every statement.
        post_attention(machine, attention::timer);
    }

    static constexpr uint32_t tick_limit = 1100;

    std::string type(std::string input) {
        std::FILE* f = fmemopen(input.data(), input.size(), "r");
        in.console.input = f;
        in.input_exhausted = false;
        try {
            direct_mode(in);
        } catch (const ExitProcess& e) {
            status = e.status;
        } catch (const MachineHalt&) {
            ADD_FAILURE() << "halted after " << tick_limit << " ticks";
        }
        console_flush(in);
        in.console.input = stdin;
        std::fclose(f);
        return output;
    }

    // The notes waiting in the queue, oldest first, as the driver will read them.
    std::vector<QueuedNote> queued() const {
        std::vector<QueuedNote> notes;
        Addr r = in.mem.word(layout::note_queue + 4);
        for (uint16_t n = 0; n < note_queue_count(in); n += 4) {
            uint8_t b[4];
            for (uint8_t& x : b) {
                x = in.mem[r];
                if (++r >= layout::note_queue_end) r = layout::note_queue_buffer;
            }
            notes.push_back({static_cast<uint16_t>(b[2] << 8 | b[3]),
                             static_cast<uint16_t>(b[0] << 8 | b[1])});
        }
        return notes;
    }

    // Moves the clock to the next channel-0 deadline and runs that timer interrupt.
    void next_tick() {
        uint64_t now = clock_now(machine);
        if (machine.timer.next_tick > now) advance_virtual_clock(machine, machine.timer.next_tick - now);
        run_due_ticks(machine);
    }

    uint32_t tone() const { return speaker_tone_hz(machine); }
};

} // namespace basic
