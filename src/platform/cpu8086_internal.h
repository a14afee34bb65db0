// Between the processor and the ROM services it stands in for (cpu8086_services.cpp).
#pragma once
#include "platform/cpu8086.h"

namespace basic {

enum class ServiceResult : uint8_t { done, waiting, unserved };

// Serves INT n for a vector into the ROM.  `waiting` leaves the registers as they were, so
// that the caller can run the INT again once the machine had a chance to run.
ServiceResult cpu_serve_interrupt(Machine& machine, CpuState& cpu, uint8_t number);

} // namespace basic
