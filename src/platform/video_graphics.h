// The video BIOS's character services in the graphics modes: characters are drawn from the
// pattern table and recognised by their pattern, and scrolling moves pixel rows.
#pragma once
#include <cstdint>

#include "platform/video.h"

namespace basic {

void graphics_scroll(Machine& machine, const ModeInfo& info, int lines, uint8_t fill,
                     ScrollWindow w);
void graphics_write_chars(Machine& machine, const ModeInfo& info, uint8_t page, CursorState at,
                          uint8_t ch, uint8_t colour, uint16_t count);
uint8_t graphics_read_char(Machine& machine, const ModeInfo& info, uint8_t page,
                           CursorState at);

} // namespace basic
