// A copy of what the display shows, published by the interpreter thread for the hosts, which
// never read live video memory.
#pragma once
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/video.h"

namespace basic {

struct ScreenSnapshot {
    uint64_t sequence = 0;        // 0: nothing published yet
    Adapter adapter = Adapter::ega;
    Display display = Display::enhanced;
    uint8_t mode = 3;
    bool text = true;
    uint8_t columns = 80, rows = 25;
    uint8_t char_height = 8;
    std::vector<uint8_t> cells;   // text modes: (character, attribute) per cell, row by row
    std::vector<uint8_t> video;   // graphics modes: the shown page (CGA) or its 4 planes (EGA)
    CursorState cursor;
    bool cursor_visible = true;
    bool blink = true;            // attribute bit 7 blinks (else: bright background)
    uint8_t border = 0;
    uint8_t mode_control = 0;     // CGA mode register (bit 2: the four-colour mode's third palette)
    uint8_t colour_select = 0;    // CGA colour register: background or foreground, palette, intensity
    std::array<uint8_t, 17> palette{};  // EGA palette registers and overscan
};

// Where the interpreter thread leaves the latest snapshot.
struct ScreenBox {
    std::mutex lock;
    ScreenSnapshot latest;
    std::atomic<uint64_t> sequence{0};
};

// The interpreter thread's sleeping place while it waits for keys or time.
struct IdlePoint {
    std::mutex lock;
    std::condition_variable wake;
};

} // namespace basic
