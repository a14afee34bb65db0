// The picture a monitor shows for a screen snapshot: text modes drawn with the host's fonts
// (attributes, blink, the cursor), graphics modes from the CGA memory or the EGA planes, all
// coloured as the adapter's registers and the display say.  One pixel of the frame is one
// pixel of the mode (320, 640 wide; 200, 350 high); scaling is the window's business.
#pragma once
#include <cstdint>
#include <vector>

#include "hosts/psf_font.h"
#include "platform/snapshot.h"

namespace basic {

struct Frame {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0xRRGGBB, row by row
    uint32_t border = 0;           // the overscan colour around the picture
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Where the blinking stands: the cursor flashes every 8 frames of 60 a second, blinking
// characters every 16.
struct BlinkPhase {
    bool cursor_on = true;
    bool characters_on = true;
};
BlinkPhase blink_phase_at(uint64_t elapsed_ms);

void render_frame(const ScreenSnapshot& snapshot, const ScreenFonts& fonts, BlinkPhase phase,
                  Frame& frame);

// The 16 colours of the colour display (colour 6 is brown).
uint32_t cga_rgb(uint8_t colour);

}  // namespace basic
