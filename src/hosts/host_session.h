// What a host loop shares with the interpreter's thread, and the table entry of a host.
#pragma once
#include <any>
#include <atomic>

#include "hosts/hosts.h"

namespace basic {

struct HostSession {
    HostSession(Machine& m, const HostOptions& o) : machine(m), options(o) {}
    Machine& machine;
    const HostOptions& options;
    std::atomic<bool> interpreter_done{false};
    int status = host_ended_status;
    std::any host_state;  // what the host keeps between open, run and close
};

struct HostOps {
    const char* name;
    bool (*open)(HostSession&);   // false: the host cannot run here (it said why)
    void (*run)(HostSession&);    // until the interpreter is done
    void (*close)(HostSession&);
};

extern const HostOps terminal_host;
extern const HostOps headless_host;

} // namespace basic
