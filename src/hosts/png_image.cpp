// PNG files through libpng's simplified interface.
#include "hosts/png_image.h"

#include <cstring>

#if BASIC_HAVE_PNG
#include <png.h>
#endif

namespace basic {

#if BASIC_HAVE_PNG

bool write_png(const std::string& path, const Frame& frame, std::string& error) {
    std::vector<uint8_t> bytes;
    bytes.reserve(frame.pixels.size() * 3);
    for (uint32_t p : frame.pixels) {
        // The top byte of a pixel is dropped: 0x00123456 is stored as 12, 34, 56 (hex).
        bytes.push_back(static_cast<uint8_t>(p >> 16));
        bytes.push_back(static_cast<uint8_t>(p >> 8));
        bytes.push_back(static_cast<uint8_t>(p));
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(frame.width);
    image.height = static_cast<png_uint_32>(frame.height);
    image.format = PNG_FORMAT_RGB;
    // No buffer length is passed, so frame.pixels must hold width * height pixels. A row stride of
    // 0 means rows follow each other without padding.
    if (png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), 0, nullptr)) return true;
    error = path + ": " + image.message;
    return false;
}

bool read_png(const std::string& path, Frame& frame, std::string& error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        error = path + ": " + image.message;
        return false;
    }
    // The format must be set between the two read calls: PNG_IMAGE_SIZE depends on it, and libpng
    // converts whatever the file holds to three bytes per pixel.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
    // With no background given, libpng blends transparent pixels onto what the buffer holds, here
    // zeros, so they darken towards black.
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) {
        error = path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    // The frame is first touched here, so a failed read leaves it as it was.
    frame.width = static_cast<int>(image.width);
    frame.height = static_cast<int>(image.height);
    frame.border = 0;
    frame.pixels.resize(static_cast<size_t>(frame.width) * frame.height);
    for (size_t i = 0; i < frame.pixels.size(); ++i)
        frame.pixels[i] =
            static_cast<uint32_t>(bytes[3 * i]) << 16 | bytes[3 * i + 1] << 8 | bytes[3 * i + 2];
    return true;
}

#else

// The signature stays the same without libpng, so callers need no condition of their own and see
// an ordinary failure.
bool write_png(const std::string& path, const Frame&, std::string& error) {
    error = path + ": сборка без libpng, изображения не записываются";
    return false;
}

bool read_png(const std::string& path, Frame&, std::string& error) {
    error = path + ": сборка без libpng";
    return false;
}

#endif

}  // namespace basic
