// A whole interpreter session in the test process: lines typed through redirected standard
// input, the output collected as UTF-8, the exit status kept.
#pragma once
#include <cstdio>
#include <string>

#include "console/console.h"
#include "decoding_switch.h"
#include "exec/exec.h"
#include "runtime/interp.h"
#include "runtime/memory.h"

namespace basic {

struct Session {
    Machine machine;
    Interp in{machine};
    std::string output;
    int status = -1;

    // `install` attaches the extension (install_extension) or nothing for the core alone;
    // `options` builds the machine (a virtual clock for timing tests).
    explicit Session(void (*install)(Interp&) = nullptr, const MachineOptions& options = {})
        : machine(options) {
        in.stdin_redirected = true;
        in.stdout_redirected = true;
        in.console.capture = &output;
        follow_decoding_switch(in);
        if (install) install(in);
        layout_data_area(in, 0x1400, 0xFFFE, 512);
        in.current_line = direct_mode_line;
    }

    // Types `input` (lines ended by \n) at the prompt until it is used up; returns the output.
    std::string type(std::string input) {
        std::FILE* f = fmemopen(input.data(), input.size(), "r");
        in.console.input = f;
        in.input_exhausted = false;
        try {
            direct_mode(in);
        } catch (const ExitProcess& e) {
            status = e.status;
        }
        console_flush(in);
        in.console.input = stdin;
        std::fclose(f);
        return output;
    }
};

} // namespace basic
