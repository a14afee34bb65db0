// The machine at power-on, its memory map and the interrupt vector table.
#include "platform/machine.h"

#include <cstdlib>
#include <ctime>
#include <new>
#include <filesystem>

#include "platform/bios_data.h"

// Builds a machine in its power-on state and gives the rest of the program byte and word access to
// its memory. The constructor takes zeroed memory, then fills in vectors, BIOS data, timer, video
// and DOS in turn. The resets write low memory through the same accessors that running programs
// use, so these route each address to the EGA, the ROM rule or the plain array. The accessors
// consult the options on each call, so options must be set before the first write.
extern char** environ;

namespace basic {

namespace {

constexpr uint32_t ega_window = 0xA0000;
constexpr uint32_t ega_window_end = 0xB0000;
constexpr uint16_t dummy_handler = 0xFF53;  // an IRET in the ROM

bool ega_present(const Machine& m) { return m.options.video.adapter == Adapter::ega; }

// Every vector points at an IRET in the ROM until a program takes it over; the timer,
// keyboard and video vectors at their (emulated) BIOS entry points.
void reset_vectors(Machine& m) {
    // The counter is an int because a uint8_t could never reach 256. This fill must come first,
    // since the lines below overwrite some of its entries.
    for (int n = 0; n < 256; ++n) set_vector(m, static_cast<uint8_t>(n), bios_segment, dummy_handler);
    set_vector(m, 0x08, bios_segment, 0xFEA5);
    set_vector(m, 0x09, bios_segment, 0xE987);
    set_vector(m, 0x10, bios_segment, 0xF065);
    set_vector(m, 0x16, bios_segment, 0xE82E);
    set_vector(m, 0x1F, 0, 0);  // no user font for characters 128-255
}

uint16_t equipment_word(const Machine& m) {
    uint16_t word = 0x0001 | 0x0002;               // a diskette drive, a maths coprocessor
    bool mono = m.options.video.adapter == Adapter::mda ||
                (ega_present(m) && m.options.video.display == Display::monochrome);
    word |= mono ? 0x30 : 0x20;                     // initial video mode 80x25 (mono/colour)
    // With the default two serial ports and one printer on a colour EGA the word is 0x0003 | 0x20
    // | 0x0400 | 0x4000 = 0x4423.
    word |= static_cast<uint16_t>((m.options.serial_ports & 7) << 9);
    word |= static_cast<uint16_t>((m.options.printers & 3) << 14);
    return word;
}

// The model byte is stored straight into the array, because mem_write drops everything from
// rom_start up.
void reset_bios_data(Machine& m) {
    static constexpr uint16_t printer_bases[] = {0x378, 0x278, 0x3BC};
    for (int i = 0; i < m.options.printers && i < 3; ++i)
        mem_write_word(m, bda::printer_ports + 2 * i, printer_bases[i]);
    for (int i = 0; i < m.options.serial_ports && i < serial_port::count; ++i)
        mem_write_word(m, bda::serial_ports + 2 * i, serial_port::bases[i]);
    mem_write_word(m, bda::equipment, equipment_word(m));
    mem_write_word(m, bda::memory_kb, 640);
    // Equal head and tail mean an empty buffer; the start and end words are what the keyboard code
    // reads to wrap a slot.
    mem_write_word(m, bda::key_head, bda::key_buffer_first);
    mem_write_word(m, bda::key_tail, bda::key_buffer_first);
    mem_write_word(m, bda::key_buffer_start, bda::key_buffer_first);
    mem_write_word(m, bda::key_buffer_end, bda::key_buffer_limit);
    mem_write(m, bda::keyboard_status, m.options.enhanced_keyboard ? 0x10 : 0x00);
    (*m.memory)[model_byte_address] = m.options.model;
}

void reset_timer(Machine& m) {
    m.timer.virtual_clock = m.options.virtual_clock;
    m.timer.pit[0].reload = normal_tick_divisor;
    m.timer.pit[0].mode = 3;
    m.timer.next_tick = normal_tick_divisor;
    m.timer.timer_interrupt = bios_timer_interrupt;
    // A virtual clock skips the host's time of day, so such runs don't depend on when they start.
    if (!m.timer.virtual_clock) {
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        set_ticks_from_time_of_day(
            m, static_cast<uint32_t>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec));
    }
}

std::vector<std::string> host_environment() {
    std::vector<std::string> entries;
    for (char** e = environ; e && *e; ++e) entries.emplace_back(*e);
    return entries;
}

} // namespace

// The block comes from calloc, so it must go back through free, not delete.
void Machine::ReleaseMemory::operator()(std::array<uint8_t, 0x100000>* p) const { std::free(p); }

Machine::Machine(const MachineOptions& opts)
    : options(opts),
      memory(static_cast<std::array<uint8_t, 0x100000>*>(
          std::calloc(1, sizeof(std::array<uint8_t, 0x100000>)))) {
    if (!memory) throw std::bad_alloc();
    reset_vectors(*this);
    reset_bios_data(*this);
    reset_timer(*this);
    video_reset(*this);
    // With the error code, a failed lookup yields an empty path instead of an exception.
    std::error_code ec;
    dos_start(*this, std::filesystem::current_path(ec).string(), host_environment());
}

Machine::~Machine() = default;

uint8_t mem_read(Machine& m, uint32_t address) {
    address &= 0xFFFFF;
    if (address >= ega_window && address < ega_window_end && ega_present(m))
        return ega_read(m, address - ega_window);
    return (*m.memory)[address];
}

void mem_write(Machine& m, uint32_t address, uint8_t value) {
    address &= 0xFFFFF;
    if (address >= ega_window && address < ega_window_end && ega_present(m)) {
        ega_write(m, address - ega_window, value);
    } else if (address < rom_start) {
        (*m.memory)[address] = value;
    }
}

// Each byte is masked on its own, so a word at 0xFFFFF takes its high byte from address 0.
uint16_t mem_read_word(Machine& m, uint32_t address) {
    return static_cast<uint16_t>(mem_read(m, address) | (mem_read(m, address + 1) << 8));
}

void mem_write_word(Machine& m, uint32_t address, uint16_t value) {
    mem_write(m, address, static_cast<uint8_t>(value));
    mem_write(m, address + 1, static_cast<uint8_t>(value >> 8));
}

// Offset lies below segment: vector 0x10 has its offset at 0x40 and its segment at 0x42.
void set_vector(Machine& m, uint8_t number, uint16_t segment, uint16_t offset) {
    mem_write_word(m, number * 4u, offset);
    mem_write_word(m, number * 4u + 2, segment);
}

} // namespace basic
