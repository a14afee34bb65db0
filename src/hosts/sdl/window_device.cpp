// The window device: an SDL2 window with a renderer and a streaming texture that shows the
// frames it is given, and SDL's events told as the window host's events.
#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "hosts/sdl/devices.h"
#include "hosts/window_keys.h"

// Shows frames in a resizable window and turns SDL's event queue into the host's events.
// window_present uploads the pixels to a texture, scales and centres them, and stores the
// rectangle in `place`; frame_point later uses that rectangle to map the mouse back to frame
// pixels. window_next_event takes one SDL event and passes it to translate, which also opens and
// closes joysticks in the two slots of `sticks`. Video must be started before window_create, and
// window_destroy releases what the window holds.
struct basic::SdlWindow {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int texture_width = 0, texture_height = 0;
    SDL_Rect place{0, 0, 0, 0};  // where the last frame went, in the renderer's pixels
    bool joysticks = false;      // the joystick subsystem started
    SDL_Joystick* sticks[2] = {nullptr, nullptr};
};

namespace basic::sdl {

namespace {

// Scancodes go into usb_code unconverted, so these samples check that both numberings agree.
static_assert(SDL_SCANCODE_A == usb::a && SDL_SCANCODE_F1 == usb::f1 &&
              SDL_SCANCODE_PAUSE == usb::pause && SDL_SCANCODE_KP_ENTER == usb::keypad_enter &&
              SDL_SCANCODE_KP_PERIOD == usb::keypad_period &&
              SDL_SCANCODE_NONUSBACKSLASH == usb::non_us_backslash);
// Guarantees that copy_text never cuts typed text, which could split a UTF-8 character.
static_assert(sizeof(SdlWindowEvent{}.text) >= SDL_TEXTINPUTEVENT_TEXT_SIZE);

// Cuts text that is too long but always ends it with a zero: "abcdef" into 5 bytes gives "abcd". A
// zero-sized buffer is left untouched.
void copy_text(const char* text, char* out, size_t out_size) {
    if (out_size == 0) return;
    size_t n = std::min(std::strlen(text), out_size - 1);
    std::memcpy(out, text, n);
    out[n] = '\0';
}

void set_modifiers(SdlWindowEvent& out, uint16_t mod) {
    out.shift = (mod & KMOD_SHIFT) != 0;
    out.ctrl = (mod & KMOD_CTRL) != 0;
    // Right Alt stays out: on many layouts it is AltGr, which types characters.
    out.alt = (mod & KMOD_LALT) != 0;
    out.num_lock = (mod & KMOD_NUM) != 0;
}

// A point of the window in the last frame's pixels, or -1, -1 off the frame.
void frame_point(const SdlWindow& w, int wx, int wy, SdlWindowEvent& out) {
    // Set first, so that each early return below reports a point off the frame.
    out.x = out.y = -1;
    int win_w = 0, win_h = 0, out_w = 0, out_h = 0;
    SDL_GetWindowSize(w.window, &win_w, &win_h);
    SDL_GetRendererOutputSize(w.renderer, &out_w, &out_h);
    // Until a frame has been presented `place` is empty, and dividing by its size would fail.
    if (win_w <= 0 || win_h <= 0 || w.place.w <= 0 || w.place.h <= 0) return;
    // Window units become renderer pixels, then lose the frame's offset. With a 640x200 texture
    // shown at 60,50 as 1280x800 and equal window and output sizes, the point 700,450 gives
    // 640,400 here and 320,100 in the frame.
    int px = wx * out_w / win_w - w.place.x, py = wy * out_h / win_h - w.place.y;
    if (px < 0 || py < 0 || px >= w.place.w || py >= w.place.h) return;
    out.x = px * w.texture_width / w.place.w;
    out.y = py * w.texture_height / w.place.h;
}

// The device number (0, 1) of an open joystick, or -1.
int stick_number(const SdlWindow& w, SDL_JoystickID id) {
    for (int d = 0; d < 2; ++d)
        if (w.sticks[d] && SDL_JoystickInstanceID(w.sticks[d]) == id) return d;
    return -1;
}

void stick_event(SdlWindow& w, const SDL_Event& e, SdlWindowEvent& out) {
    // Paths that return early, such as a third joystick or an unknown one, leave this kind in
    // place.
    out.kind = SdlWindowEvent::other;
    if (e.type == SDL_JOYDEVICEADDED) {
        for (int d = 0; d < 2; ++d) {
            if (w.sticks[d]) continue;
            // For an added device `which` is a device index, good only for opening; in the other
            // joystick events it is the instance id that stick_number compares.
            w.sticks[d] = SDL_JoystickOpen(e.jdevice.which);
            if (!w.sticks[d]) return;
            out.kind = SdlWindowEvent::stick_added;
            out.device = d;
            return;
        }
        return;
    }
    if (e.type == SDL_JOYDEVICEREMOVED) {
        int d = stick_number(w, e.jdevice.which);
        if (d < 0) return;
        SDL_JoystickClose(w.sticks[d]);
        // The freed slot goes to the next joystick added. The host gets no removal event, just
        // `other`.
        w.sticks[d] = nullptr;
        return;
    }
    // Further axes, and buttons from the third on, stay `other`.
    if (e.type == SDL_JOYAXISMOTION && e.jaxis.axis < 2) {
        out.device = stick_number(w, e.jaxis.which);
        out.kind = out.device < 0 ? SdlWindowEvent::other : SdlWindowEvent::stick_axis;
        out.control = e.jaxis.axis;
        out.value = e.jaxis.value;
        return;
    }
    if ((e.type == SDL_JOYBUTTONDOWN || e.type == SDL_JOYBUTTONUP) && e.jbutton.button < 2) {
        out.device = stick_number(w, e.jbutton.which);
        out.kind = out.device < 0 ? SdlWindowEvent::other : SdlWindowEvent::stick_button;
        out.control = e.jbutton.button;
        out.value = e.type == SDL_JOYBUTTONDOWN;
    }
}

void translate(SdlWindow& w, const SDL_Event& e, SdlWindowEvent& out) {
    // Clears what the caller's event held before, so fields a kind does not set read as zero.
    out = SdlWindowEvent{};
    switch (e.type) {
    case SDL_MOUSEMOTION:
        out.kind = SdlWindowEvent::pointer;
        frame_point(w, e.motion.x, e.motion.y, out);
        out.buttons = (e.motion.state & SDL_BUTTON_LMASK) ? 1 : 0;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        out.kind = SdlWindowEvent::pointer;
        frame_point(w, e.button.x, e.button.y, out);
        // A button event names the button that changed, perhaps not the left one, so the left
        // button's state is asked for separately.
        out.buttons = (SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK) ? 1 : 0;
        break;
    case SDL_JOYDEVICEADDED:
    case SDL_JOYDEVICEREMOVED:
    case SDL_JOYAXISMOTION:
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        stick_event(w, e, out);
        break;
    case SDL_QUIT:
        out.kind = SdlWindowEvent::quit;
        break;
    case SDL_WINDOWEVENT:
        // Window events other than a close request count as a reason to draw again.
        out.kind = e.window.event == SDL_WINDOWEVENT_CLOSE ? SdlWindowEvent::window_close
                                                           : SdlWindowEvent::window_change;
        break;
    case SDL_KEYDOWN:
        out.kind = SdlWindowEvent::key_down;
        out.usb_code = e.key.keysym.scancode;
        set_modifiers(out, e.key.keysym.mod);
        break;
    case SDL_TEXTINPUT:
        out.kind = SdlWindowEvent::text_input;
        // SDL's text events carry no modifiers, so the current state is used.
        set_modifiers(out, static_cast<uint16_t>(SDL_GetModState()));
        copy_text(e.text.text, out.text, sizeof out.text);
        break;
    default:
        out.kind = SdlWindowEvent::other;
        break;
    }
}

// Keeps the texture while the frame size is unchanged and replaces it otherwise. If creation fails
// the pointer is null, so the next frame tries again.
bool ensure_texture(SdlWindow& w, int width, int height) {
    if (w.texture && w.texture_width == width && w.texture_height == height) return true;
    if (w.texture) SDL_DestroyTexture(w.texture);
    w.texture = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                  width, height);
    w.texture_width = width;
    w.texture_height = height;
    return w.texture != nullptr;
}

// The frame scaled as asked, then by the largest whole factor that fits, centred.
SDL_Rect frame_place(int width, int height, int out_w, int out_h) {
    // Sizes must be positive. 640x400 in 1400x900 gives factor 2 at 60,50. In 600x400 the quotient
    // is 0 and is raised to 1, so x becomes -20 and both sides are cropped equally.
    int factor = std::max(1, std::min(out_w / width, out_h / height));
    return {(out_w - width * factor) / 2, (out_h - height * factor) / 2, width * factor,
            height * factor};
}

void copy_sdl_error(char* error, size_t error_size) {
    copy_text(SDL_GetError(), error, error_size);
}

}  // namespace

int video_start(const char** driver, char* error, size_t error_size) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        copy_sdl_error(error, error_size);
        return -1;
    }
    *driver = SDL_GetCurrentVideoDriver();
    return 0;
}

void video_stop() {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Asks about display 0; on failure the outputs are left unwritten.
int desktop_size(int* width, int* height) {
    SDL_DisplayMode dm;
    if (SDL_GetDesktopDisplayMode(0, &dm) != 0) return 0;
    *width = dm.w;
    *height = dm.h;
    return 1;
}

SdlWindow* window_create(const char* title, int width, int height, int min_width, int min_height,
                         char* error, size_t error_size) {
    // Built on the stack and copied to the heap once window and renderer exist, so a failure has
    // no object to free.
    SdlWindow w;
    w.window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                height, SDL_WINDOW_RESIZABLE);
    if (w.window) w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_PRESENTVSYNC);
    // Falls back to software drawing when no renderer with vertical sync can be made.
    if (w.window && !w.renderer)
        w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_SOFTWARE);
    if (!w.renderer) {
        // The reason is copied before SDL_DestroyWindow, since later SDL calls may replace it.
        copy_sdl_error(error, error_size);
        if (w.window) SDL_DestroyWindow(w.window);
        return nullptr;
    }
    // SDL reads this hint when a texture is created, so it must precede the first ensure_texture.
    // "nearest" keeps enlarged pixels sharp.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_SetWindowMinimumSize(w.window, min_width, min_height);
    SDL_StartTextInput();
    // Joysticks already connected arrive as device-added events.
    w.joysticks = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
    return new SdlWindow(w);
}

// Releases in dependency order: joysticks before their subsystem, then texture, renderer and
// window.
void window_destroy(SdlWindow* w) {
    SDL_StopTextInput();
    for (SDL_Joystick* stick : w->sticks)
        if (stick) SDL_JoystickClose(stick);
    if (w->joysticks) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    if (w->texture) SDL_DestroyTexture(w->texture);
    SDL_DestroyRenderer(w->renderer);
    SDL_DestroyWindow(w->window);
    delete w;
}

// A wait of zero or less only polls. When 0 is returned, `event` is unchanged.
int window_next_event(SdlWindow* w, int wait_ms, SdlWindowEvent* event) {
    SDL_Event e;
    int got = wait_ms > 0 ? SDL_WaitEventTimeout(&e, wait_ms) : SDL_PollEvent(&e);
    if (got) translate(*w, e, *event);
    return got ? 1 : 0;
}

void window_present(SdlWindow* w, const uint32_t* pixels, int width, int height, int scale_x,
                    int scale_y, uint32_t border) {
    // Without a texture this frame is skipped and the previous picture stays.
    if (!ensure_texture(*w, width, height)) return;
    // The pitch is in bytes, four per pixel, so rows must be contiguous.
    SDL_UpdateTexture(w->texture, nullptr, pixels, width * 4);
    SDL_SetRenderDrawColor(w->renderer, border >> 16 & 0xFF, border >> 8 & 0xFF, border & 0xFF,
                           0xFF);
    // Paints the area around the frame too; the back buffer's contents are undefined after a
    // present.
    SDL_RenderClear(w->renderer);
    int out_w = 0, out_h = 0;
    SDL_GetRendererOutputSize(w->renderer, &out_w, &out_h);
    SDL_Rect place = frame_place(width * scale_x, height * scale_y, out_w, out_h);
    // Mouse events arriving later are mapped through this rectangle.
    w->place = place;
    SDL_RenderCopy(w->renderer, w->texture, nullptr, &place);
    SDL_RenderPresent(w->renderer);
}

// Only hides: the window and its resources remain until window_destroy.
void window_hide(SdlWindow* w) {
    SDL_HideWindow(w->window);
}

}  // namespace basic::sdl
