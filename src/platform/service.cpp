// The interpreter thread's side of the attention word: servicing, idle waits, the screen
// snapshot; and the timer thread that posts the clock's deadlines.
#include "platform/service.h"

#include <algorithm>

#include "platform/bios_data.h"

namespace basic {

namespace {

constexpr uint32_t frame_clocks = timer_hz / 30;   // snapshots a second: 30
constexpr uint64_t longest_sleep_clocks = timer_hz / 50;
// What a Ctrl-Break looks like on the keyboard: Ctrl held, the Break key (E0 46).
constexpr KeyEvent ctrl_break_key{0x46, true, bda::ctrl, 0, 0};

// Both the ticker, through wake_at, and idle_wait() take their deadline from here.
uint64_t next_deadline(const Machine& m) { return std::min(m.timer.next_tick, m.timer.next_frame); }

// The next frame is counted from now, not from the old deadline, so a long pause costs one
// snapshot and no burst of late ones.
void publish_if_due(Machine& m) {
    uint64_t now = clock_now(m);
    if (now < m.timer.next_frame) return;
    m.timer.next_frame = now + frame_clocks;
    publish_screen(m);
}

// Bits that must bring the interpreter back at its next statement.
uint32_t still_pending(Machine& m) {
    uint32_t bits = 0;
    // Keys left after run_keyboard() set the bit again, so poll_attention() calls service() at the
    // next statement without a new post.
    if (!m.keyboard.queue.empty()) bits |= attention::key;
    if (m.timer.virtual_clock) bits |= attention::timer;  // the virtual clock moves per statement
    return bits;
}

// Offsets wrap inside the adapter's window: on a CGA with start 0x3F00, byte 0x100 of the page
// comes from offset 0. The size needs s.columns set beforehand; 80 by 25 cells make 4000 bytes.
void copy_text_page(Machine& m, const ModeInfo& info, ScreenSnapshot& s) {
    uint32_t start = display_start(m);
    uint32_t window = info.base == 0xB0000 ? 0x1000 : 0x8000;
    if (m.options.video.adapter == Adapter::cga) window = 0x4000;
    s.cells.resize(static_cast<size_t>(s.rows) * s.columns * 2);
    for (size_t i = 0; i < s.cells.size(); ++i)
        s.cells[i] = (*m.memory)[info.base + (start + i) % window];
}

// EGA planes are stored one after another, plane p at p * page_size, so with a page of 0x2000
// plane 2 starts at 0x4000. Otherwise 16 KB are copied, wrapping at 0x3FFF.
void copy_graphics_page(Machine& m, const ModeInfo& info, ScreenSnapshot& s) {
    uint32_t start = display_start(m);
    if (info.base == 0xA0000) {
        Ega& e = m.video.ega;
        s.video.resize(4 * static_cast<size_t>(info.page_size));
        for (int p = 0; p < 4; ++p)
            for (uint32_t i = 0; i < info.page_size; ++i)
                s.video[p * info.page_size + i] = e.plane(p)[(start + i) % e.plane_size];
        return;
    }
    s.video.resize(0x4000);
    for (uint32_t i = 0; i < 0x4000; ++i) s.video[i] = (*m.memory)[info.base + ((start + i) & 0x3FFF)];
}

bool blink_enabled(const Machine& m) {
    if (m.options.video.adapter == Adapter::ega) return m.video.ega.attr[0x10] & 0x08;
    return m.video.mode_control & 0x20;
}

} // namespace

// Bits accumulate until service() takes them. Passing through the idle lock before the notify
// means a sleeper has either yet to test the word or is already waiting; without it the wake could
// fall between test and wait and be lost.
void post_attention(Machine& m, uint32_t bits) {
    m.attention.fetch_or(bits, std::memory_order_release);
    { std::lock_guard<std::mutex> g(m.idle.lock); }
    m.idle.wake.notify_one();
}

void service(Machine& m) {
    // The word is cleared before any work, so a bit posted while the handlers run stays set for
    // the next poll.
    uint32_t bits = m.attention.exchange(0, std::memory_order_acquire);
    if (bits & attention::quit) {
        // The quit bit is put back so that any later service() call throws again.
        m.attention.fetch_or(attention::quit);
        throw MachineHalt{};
    }
    // Time moves before the ticks are checked; on the real clock this does nothing. At 256 clocks
    // a call, a 56263-clock tick falls due after about 220 calls.
    advance_virtual_clock(m, m.timer.virtual_step);
    if (bits & attention::ctrl_break) keyboard_interrupt(m, ctrl_break_key);
    run_keyboard(m);
    run_due_ticks(m);
    run_serial_interrupts(m);
    publish_if_due(m);
    // Stored after the ticks and the frame have moved their deadlines; an old value would keep the
    // ticker posting.
    m.timer.wake_at.store(next_deadline(m), std::memory_order_relaxed);
    if (uint32_t again = still_pending(m)) m.attention.fetch_or(again, std::memory_order_relaxed);
}

// The first service() clears pending work and brings the deadlines up to date, the second handles
// whatever ended the wait. It can return with nothing new, so callers must loop.
void idle_wait(Machine& m) {
    service(m);
    uint64_t now = clock_now(m);
    uint64_t deadline = next_deadline(m);
    if (m.timer.virtual_clock) {
        if (deadline > now) advance_virtual_clock(m, deadline - now);
    } else if (deadline > now) {
        uint64_t sleep = std::min(deadline - now, longest_sleep_clocks);
        std::unique_lock<std::mutex> lock(m.idle.lock);
        // The timer bit is ignored because the sleep already ends at the deadline. A key bit set
        // again by service() ends the wait at once. The longest sleep, 20480 clocks, is 20000
        // microseconds.
        m.idle.wake.wait_for(lock, std::chrono::microseconds(sleep * 1000000 / timer_hz), [&] {
            return (m.attention.load(std::memory_order_acquire) & ~attention::timer) != 0;
        });
    }
    service(m);
}

// Reads live machine state without a lock, so it belongs on the interpreter thread. The sequence
// stays 0 until publish_screen() numbers the copy.
ScreenSnapshot make_snapshot(Machine& m) {
    ScreenSnapshot s;
    ModeInfo info = mode_info(m, current_mode(m));
    s.adapter = m.options.video.adapter;
    s.display = m.options.video.display;
    s.mode = current_mode(m);
    s.text = info.text;
    s.columns = info.columns;
    s.char_height = info.char_height;
    if (info.text) {
        copy_text_page(m, info, s);
    } else {
        copy_graphics_page(m, info, s);
    }
    s.cursor = displayed_cursor(m);
    // Only the value 01 in bits 6-5 hides the cursor: start 0x20 is hidden, 0x06 and 0x60 are
    // shown.
    s.cursor_visible = info.text && (s.cursor.start & 0x60) != 0x20;
    s.blink = blink_enabled(m);
    const Ega& e = m.video.ega;
    s.border = m.options.video.adapter == Adapter::ega ? e.attr[0x11] : m.video.colour_select & 0x0F;
    std::copy(e.attr.begin(), e.attr.begin() + 16, s.palette.begin());
    s.palette[16] = e.attr[0x11];
    s.mode_control = m.video.mode_control;
    s.colour_select = m.video.colour_select;
    return s;
}

void publish_screen(Machine& m) {
    // Built before the lock is taken, so a host waits only for the move.
    ScreenSnapshot s = make_snapshot(m);
    std::lock_guard<std::mutex> g(m.screen.lock);
    s.sequence = m.screen.latest.sequence + 1;
    m.screen.latest = std::move(s);
    m.screen.sequence.store(m.screen.latest.sequence, std::memory_order_release);
}

bool take_snapshot(Machine& m, ScreenSnapshot& out, uint64_t seen) {
    // Lets a host poll without the lock. On false `out` is untouched; on true out.sequence is the
    // value to pass as `seen` next time.
    if (m.screen.sequence.load(std::memory_order_acquire) <= seen) return false;
    std::lock_guard<std::mutex> g(m.screen.lock);
    out = m.screen.latest;
    return true;
}

// The ticker sleeps on a condition the stop request wakes, so that the process ends at once.
ClockTicker::ClockTicker(Machine& m)
    : thread_([this, &m](std::stop_token stop) {
          std::unique_lock<std::mutex> lock(mutex_);
          while (!stop.stop_requested()) {
              uint64_t now = clock_now(m);
              uint64_t deadline = m.timer.wake_at.load(std::memory_order_relaxed);
              // Once the deadline has passed, the bit is posted again about every millisecond
              // until service() stores a later one.
              uint64_t wait = deadline > now ? std::min(deadline - now, longest_sleep_clocks)
                                             : timer_hz / 1000;
              if (deadline <= now) post_attention(m, attention::timer);
              wake_.wait_for(lock, stop, std::chrono::microseconds(wait * 1000000 / timer_hz),
                             [] { return false; });
          }
      }) {}

// thread_ is destroyed first, being declared last: it requests the stop and joins while the mutex
// and condition still exist.
ClockTicker::~ClockTicker() = default;

} // namespace basic
