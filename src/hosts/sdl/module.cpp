// The module's exported entry: the table of its functions.
#include "hosts/sdl/devices.h"

namespace basic {

// Gives the executable the module's function table through one symbol, whose C linkage and default
// visibility let dlsym find it by its plain name.
extern "C" __attribute__((visibility("default"))) const SdlModule* basic_sdl_module() {
    // Static storage keeps the returned pointer valid while the module stays loaded.
    static constexpr SdlModule table = {
        .version = sdl_module_version,
        .video_start = sdl::video_start,
        .video_stop = sdl::video_stop,
        .desktop_size = sdl::desktop_size,
        .window_create = sdl::window_create,
        .window_destroy = sdl::window_destroy,
        .window_next_event = sdl::window_next_event,
        .window_present = sdl::window_present,
        .window_hide = sdl::window_hide,
        .audio_open = sdl::audio_open,
        .audio_close = sdl::audio_close,
    };
    return &table;
}

}  // namespace basic
