// The SDL2 module: the window's and the speaker's devices, built as a shared object of their
// own so that the interpreter starts without SDL2 and its many libraries.  The executable
// loads it, from its own directory, the first time a window or a sound is wanted; its one
// exported function gives this table of plain C functions, whose version both sides check.
// The module only drives SDL: what is drawn, what a key means and what the speaker plays are
// decided on the executable's side.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace basic {

// Raised whenever a function, a parameter or a structure below changes.
constexpr uint32_t sdl_module_version = 2;
constexpr const char* sdl_module_entry = "basic_sdl_module";

extern "C" {

struct SdlWindow;  // a window with its renderer, owned by the module
struct SdlAudio;   // an open audio device, owned by the module

// What the window reports, translated out of SDL's events.
struct SdlWindowEvent {
    enum Kind : uint8_t {
        other,          // nothing the host acts on
        quit,           // the session is asked to end
        window_close,   // the window's close button
        window_change,  // shown, moved, resized, exposed: draw again
        key_down,       // `usb_code` and the modifiers say which key
        text_input,     // `text` holds the characters the layout typed (UTF-8)
        pointer,        // the mouse: `x`, `y` in frame pixels (-1: off the frame), `buttons`
        stick_added,    // joystick `device` (0 or 1) was connected
        stick_axis,     // its axis `control` (0 x, 1 y) moved to `value` (-32768..32767)
        stick_button,   // its button `control` (0, 1) went down (`value` 1) or up (0)
    } kind;
    int usb_code;  // the physical key (SDL's scancodes are the USB usage codes)
    // The modifiers held with the key, or now for text input.  Alt is the left one only.
    uint8_t shift, ctrl, alt, num_lock;
    char text[32];
    int x, y;
    uint8_t buttons;  // bit 0: the left button held
    int device, control, value;
};

// Fills `samples` with the next `count` samples of 16-bit mono sound.
using SdlAudioRender = void (*)(void* user, int16_t* samples, int count);

struct SdlModule {
    uint32_t version;  // sdl_module_version of the module's build

    // Starts SDL's video: 0 and the driver's name in `driver`, or -1 with SDL's reason.
    int (*video_start)(const char** driver, char* error, size_t error_size);
    void (*video_stop)();
    // The desktop's size in pixels; 0 when it is not known.
    int (*desktop_size)(int* width, int* height);
    // A resizable window of the given size that types text and reports the mouse over its
    // frame and the first two joysticks; null with SDL's reason.
    SdlWindow* (*window_create)(const char* title, int width, int height, int min_width,
                                int min_height, char* error, size_t error_size);
    void (*window_destroy)(SdlWindow* window);
    // The next event, waiting up to `wait_ms` for one (0: only what is there): 1 when
    // `event` was filled, 0 when none came.
    int (*window_next_event)(SdlWindow* window, int wait_ms, SdlWindowEvent* event);
    // Shows a frame of 0xRRGGBB pixels, scaled by `scale_x` and `scale_y` and then by the
    // largest whole factor that fits, centred on the `border` colour.
    void (*window_present)(SdlWindow* window, const uint32_t* pixels, int width, int height,
                           int scale_x, int scale_y, uint32_t border);
    void (*window_hide)(SdlWindow* window);

    // Opens the default audio device for mono 16-bit sound at about `rate` samples a second,
    // stores the rate it got in `*got_rate` and then starts calling `render` from SDL's audio
    // thread; null when there is no device.
    SdlAudio* (*audio_open)(int rate, int buffer_samples, SdlAudioRender render, void* user,
                            int* got_rate);
    void (*audio_close)(SdlAudio* audio);
};

// The module's one exported function, named by sdl_module_entry.
const SdlModule* basic_sdl_module();
using SdlModuleEntry = const SdlModule* (*)();

}  // extern "C"

// The module's table, loaded on first use and kept to the end of the run; null when the
// module cannot be loaded, with the reason in `error`.  Safe to call from any thread.
const SdlModule* load_sdl_module(std::string& error);

}  // namespace basic
