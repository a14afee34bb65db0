// The window host: shows the published screen in an SDL2 window, scaled by a whole factor
// (the 200-line modes with their lines doubled, the 320-wide ones with their pixels), and
// types the window's keys and text input as PC keys.  Ctrl-C, Ctrl-Break and
// Ctrl-Scroll Lock are the break key; closing the window ends the run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "hosts/frame_render.h"
#include "hosts/host_session.h"
#include "platform/service.h"

#if BASIC_HAVE_SDL2
#include <SDL.h>

#include "hosts/window_keys.h"
#endif

namespace basic {

namespace {

#if BASIC_HAVE_SDL2

using Clock = std::chrono::steady_clock;
constexpr int event_wait_ms = 10;
constexpr int logical_width = 640, logical_height = 400;  // the start-up window at factor 1
constexpr auto halt_grace = std::chrono::seconds(2);

static_assert(SDL_SCANCODE_A == usb::a && SDL_SCANCODE_F1 == usb::f1 &&
              SDL_SCANCODE_PAUSE == usb::pause && SDL_SCANCODE_KP_ENTER == usb::keypad_enter &&
              SDL_SCANCODE_KP_PERIOD == usb::keypad_period &&
              SDL_SCANCODE_NONUSBACKSLASH == usb::non_us_backslash);

struct WindowState {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int texture_width = 0, texture_height = 0;
    ScreenSnapshot shown;
    uint64_t seen = 0;
    Frame frame;
    Clock::time_point start = Clock::now();
    BlinkPhase drawn_phase;
    bool dirty = true;
    std::deque<KeyEvent> backlog;
    bool quit_posted = false;
    Clock::time_point quit_time;
};

WindowState& win(HostSession& s) {
    return std::any_cast<WindowState&>(s.host_state);
}

// The largest whole factor at which the start-up window fits the desktop with room to spare.
int start_factor() {
    SDL_DisplayMode dm;
    if (SDL_GetDesktopDisplayMode(0, &dm) != 0) return 1;
    int factor = 1;
    while (factor < 3 && logical_width * (factor + 1) <= dm.w * 9 / 10 &&
           logical_height * (factor + 1) <= dm.h * 9 / 10)
        ++factor;
    return factor;
}

// SDL falls back to drivers that show nothing when there is no display; those serve only
// when asked for by name (SDL_VIDEODRIVER), as the tests do.
bool invisible_by_default() {
    const char* driver = SDL_GetCurrentVideoDriver();
    bool invisible =
        driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    return invisible && !SDL_getenv("SDL_VIDEODRIVER");
}

bool refuse(const std::string& why) {
    std::fprintf(stderr, "basic: окно не открывается: %s\n", why.c_str());
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
}

bool create_window(WindowState& w) {
    int factor = start_factor();
    w.window =
        SDL_CreateWindow("БЕЙСИК", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         logical_width * factor, logical_height * factor, SDL_WINDOW_RESIZABLE);
    if (!w.window) return false;
    w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!w.renderer) w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_SOFTWARE);
    if (w.renderer) return true;
    SDL_DestroyWindow(w.window);
    return false;
}

bool window_open(HostSession& s) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return refuse(SDL_GetError());
    if (invisible_by_default()) return refuse("нет дисплея (DISPLAY не задан)");
    if (!s.font_error.empty()) return refuse("шрифт не загружен: " + s.font_error);
    s.host_state = WindowState{};
    WindowState& w = win(s);
    if (!create_window(w)) return refuse(SDL_GetError());
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_SetWindowMinimumSize(w.window, logical_width / 2, logical_height / 2);
    SDL_StartTextInput();
    return true;
}

WindowModifiers modifiers_of(uint16_t mod) {
    // Right Alt stays out: on many layouts it is AltGr, which types characters.
    return {(mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0, (mod & KMOD_LALT) != 0,
            (mod & KMOD_NUM) != 0};
}

void post_quit(HostSession& s, WindowState& w) {
    if (w.quit_posted) return;
    SDL_HideWindow(w.window);
    post_attention(s.machine, attention::quit);
    w.quit_posted = true;
    w.quit_time = Clock::now();
}

// The interpreter does not come back from a blocking call of its own: the run ends here.
void end_if_stuck(HostSession& s, WindowState& w) {
    if (!w.quit_posted || Clock::now() - w.quit_time < halt_grace) return;
    write_screen_png(s);
    std::_Exit(host_ended_status);
}

void handle_key(HostSession& s, WindowState& w, const SDL_KeyboardEvent& e) {
    WindowKeyAction a = window_key_down(e.keysym.scancode, modifiers_of(e.keysym.mod));
    if (a.kind == WindowKeyAction::ctrl_break) post_ctrl_break(s.machine);
    if (a.kind == WindowKeyAction::key) w.backlog.push_back(a.event);
}

void handle_event(HostSession& s, WindowState& w, const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT:
        post_quit(s, w);
        break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) post_quit(s, w);
        w.dirty = true;
        break;
    case SDL_KEYDOWN:
        handle_key(s, w, e.key);
        break;
    case SDL_TEXTINPUT:
        // With Ctrl or Alt held the key press has already made the PC key.
        if (SDL_GetModState() & (KMOD_CTRL | KMOD_LALT)) break;
        for (const KeyEvent& k : window_text_keys(e.text.text))
            w.backlog.push_back(k);
        break;
    default:
        break;
    }
}

void deliver_keys(HostSession& s, WindowState& w) {
    while (!w.backlog.empty() && post_key(s.machine, w.backlog.front()))
        w.backlog.pop_front();
}

bool ensure_texture(WindowState& w) {
    if (w.texture && w.texture_width == w.frame.width && w.texture_height == w.frame.height)
        return true;
    if (w.texture) SDL_DestroyTexture(w.texture);
    w.texture = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                  w.frame.width, w.frame.height);
    w.texture_width = w.frame.width;
    w.texture_height = w.frame.height;
    return w.texture != nullptr;
}

// Where the frame goes: 200 lines doubled, 320 pixels doubled, then the largest whole
// factor that fits, centred on the border colour.
SDL_Rect frame_place(const Frame& f, int out_w, int out_h) {
    int w = f.width <= 320 ? f.width * 2 : f.width, h = f.height <= 200 ? f.height * 2 : f.height;
    int factor = std::max(1, std::min(out_w / w, out_h / h));
    return {(out_w - w * factor) / 2, (out_h - h * factor) / 2, w * factor, h * factor};
}

void draw(HostSession& s, WindowState& w, BlinkPhase phase) {
    render_frame(w.shown, s.fonts, phase, w.frame);
    w.drawn_phase = phase;
    w.dirty = false;
    if (w.frame.pixels.empty() || !ensure_texture(w)) return;
    SDL_UpdateTexture(w.texture, nullptr, w.frame.pixels.data(), w.frame.width * 4);
    uint32_t b = w.frame.border;
    SDL_SetRenderDrawColor(w.renderer, b >> 16 & 0xFF, b >> 8 & 0xFF, b & 0xFF, 0xFF);
    SDL_RenderClear(w.renderer);
    int out_w = 0, out_h = 0;
    SDL_GetRendererOutputSize(w.renderer, &out_w, &out_h);
    SDL_Rect place = frame_place(w.frame, out_w, out_h);
    SDL_RenderCopy(w.renderer, w.texture, nullptr, &place);
    SDL_RenderPresent(w.renderer);
}

void window_run(HostSession& s) {
    WindowState& w = win(s);
    while (!s.interpreter_done) {
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, event_wait_ms)) {
            handle_event(s, w, e);
            while (SDL_PollEvent(&e))
                handle_event(s, w, e);
        }
        deliver_keys(s, w);
        end_if_stuck(s, w);
        if (take_snapshot(s.machine, w.shown, w.seen)) {
            w.seen = w.shown.sequence;
            w.dirty = true;
        }
        auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - w.start).count();
        BlinkPhase phase = blink_phase_at(static_cast<uint64_t>(ms));
        bool blink_moved = phase.cursor_on != w.drawn_phase.cursor_on ||
                           phase.characters_on != w.drawn_phase.characters_on;
        if (w.dirty || (w.shown.text && blink_moved)) draw(s, w, phase);
    }
}

void window_close(HostSession& s) {
    WindowState& w = win(s);
    write_screen_png(s);
    SDL_StopTextInput();
    if (w.texture) SDL_DestroyTexture(w.texture);
    SDL_DestroyRenderer(w.renderer);
    SDL_DestroyWindow(w.window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

#else

bool window_open(HostSession&) {
    std::fprintf(stderr, "basic: окно недоступно: программа собрана без SDL2\n");
    return false;
}

void window_run(HostSession&) {}
void window_close(HostSession&) {}

#endif

}  // namespace

const HostOps window_host = {"window", window_open, window_run, window_close};

}  // namespace basic
