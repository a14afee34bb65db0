// What a host loop shares with the interpreter's thread, and the table entry of a host.
#pragma once
#include <any>
#include <atomic>
#include <string>

#include "hosts/hosts.h"
#include "hosts/psf_font.h"

namespace basic {

struct HostSession {
    HostSession(Machine& m, const HostOptions& o) : machine(m), options(o) {}
    Machine& machine;
    const HostOptions& options;
    std::atomic<bool> interpreter_done{false};
    int status = host_ended_status;
    std::any host_state;  // what the host keeps between open, run and close
    ScreenFonts fonts;       // what text is drawn with, loaded before the host opens
    std::string font_error;  // why the fonts are blank ("" when they loaded)
};

struct HostOps {
    const char* name;
    bool (*open)(HostSession&);   // false: the host cannot run here (it said why)
    void (*run)(HostSession&);    // until the interpreter is done
    void (*close)(HostSession&);
};

extern const HostOps terminal_host;
extern const HostOps headless_host;
extern const HostOps window_host;

// Loads the fonts the options name into the session and the machine's character tables.
// When they cannot be read, the run goes on with blank ones; the reason is told on standard
// error when the fonts were asked for (named fonts, a PNG to write) unless `quiet`, for a
// host that says it itself.
void load_session_fonts(HostSession& session, bool quiet);

// Writes the latest screen as the PNG file the options name (nothing when they name none);
// says why on standard error when it cannot.
void write_screen_png(HostSession& session);

} // namespace basic
