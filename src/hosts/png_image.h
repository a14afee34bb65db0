// Frames as PNG files, so that what a run drew can be looked at and compared as an image.
#pragma once
#include <string>

#include "hosts/frame_render.h"

namespace basic {

// False with `error` when the file cannot be written (or the build has no PNG library).
bool write_png(const std::string& path, const Frame& frame, std::string& error);

// Reads an RGB image back into a frame (no border); for checks of written images.
bool read_png(const std::string& path, Frame& frame, std::string& error);

}  // namespace basic
