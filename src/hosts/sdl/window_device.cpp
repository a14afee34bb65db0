// The window device: an SDL2 window with a renderer and a streaming texture that shows the
// frames it is given, and SDL's events told as the window host's events.
#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "hosts/sdl/devices.h"
#include "hosts/window_keys.h"

struct basic::SdlWindow {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int texture_width = 0, texture_height = 0;
};

namespace basic::sdl {

namespace {

static_assert(SDL_SCANCODE_A == usb::a && SDL_SCANCODE_F1 == usb::f1 &&
              SDL_SCANCODE_PAUSE == usb::pause && SDL_SCANCODE_KP_ENTER == usb::keypad_enter &&
              SDL_SCANCODE_KP_PERIOD == usb::keypad_period &&
              SDL_SCANCODE_NONUSBACKSLASH == usb::non_us_backslash);
static_assert(sizeof(SdlWindowEvent{}.text) >= SDL_TEXTINPUTEVENT_TEXT_SIZE);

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

void translate(const SDL_Event& e, SdlWindowEvent& out) {
    out = SdlWindowEvent{};
    switch (e.type) {
    case SDL_QUIT:
        out.kind = SdlWindowEvent::quit;
        break;
    case SDL_WINDOWEVENT:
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
        set_modifiers(out, static_cast<uint16_t>(SDL_GetModState()));
        copy_text(e.text.text, out.text, sizeof out.text);
        break;
    default:
        out.kind = SdlWindowEvent::other;
        break;
    }
}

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

int desktop_size(int* width, int* height) {
    SDL_DisplayMode dm;
    if (SDL_GetDesktopDisplayMode(0, &dm) != 0) return 0;
    *width = dm.w;
    *height = dm.h;
    return 1;
}

SdlWindow* window_create(const char* title, int width, int height, int min_width, int min_height,
                         char* error, size_t error_size) {
    SdlWindow w;
    w.window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                height, SDL_WINDOW_RESIZABLE);
    if (w.window) w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (w.window && !w.renderer)
        w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_SOFTWARE);
    if (!w.renderer) {
        copy_sdl_error(error, error_size);
        if (w.window) SDL_DestroyWindow(w.window);
        return nullptr;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_SetWindowMinimumSize(w.window, min_width, min_height);
    SDL_StartTextInput();
    return new SdlWindow(w);
}

void window_destroy(SdlWindow* w) {
    SDL_StopTextInput();
    if (w->texture) SDL_DestroyTexture(w->texture);
    SDL_DestroyRenderer(w->renderer);
    SDL_DestroyWindow(w->window);
    delete w;
}

int window_next_event(SdlWindow*, int wait_ms, SdlWindowEvent* event) {
    SDL_Event e;
    int got = wait_ms > 0 ? SDL_WaitEventTimeout(&e, wait_ms) : SDL_PollEvent(&e);
    if (got) translate(e, *event);
    return got ? 1 : 0;
}

void window_present(SdlWindow* w, const uint32_t* pixels, int width, int height, int scale_x,
                    int scale_y, uint32_t border) {
    if (!ensure_texture(*w, width, height)) return;
    SDL_UpdateTexture(w->texture, nullptr, pixels, width * 4);
    SDL_SetRenderDrawColor(w->renderer, border >> 16 & 0xFF, border >> 8 & 0xFF, border & 0xFF,
                           0xFF);
    SDL_RenderClear(w->renderer);
    int out_w = 0, out_h = 0;
    SDL_GetRendererOutputSize(w->renderer, &out_w, &out_h);
    SDL_Rect place = frame_place(width * scale_x, height * scale_y, out_w, out_h);
    SDL_RenderCopy(w->renderer, w->texture, nullptr, &place);
    SDL_RenderPresent(w->renderer);
}

void window_hide(SdlWindow* w) {
    SDL_HideWindow(w->window);
}

}  // namespace basic::sdl
