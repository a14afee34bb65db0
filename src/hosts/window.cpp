// The window host: shows the published screen in a window, scaled by a whole factor (the
// 200-line modes with their lines doubled, the 320-wide ones with their pixels), types the
// window's keys and text input as PC keys, and makes the mouse the light pen (the left button
// presses it) and the first two joysticks the game port's.  Ctrl-C, Ctrl-Break and Ctrl-Scroll Lock are
// the break key; closing the window ends the run.  The window itself is SDL2's, driven
// through the SDL2 module, which is loaded when the host opens.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "hosts/frame_render.h"
#include "hosts/host_session.h"
#include "hosts/sdl_module.h"
#include "hosts/window_keys.h"
#include "platform/service.h"

namespace basic {

namespace {

using Clock = std::chrono::steady_clock;
constexpr int event_wait_ms = 10;
constexpr int logical_width = 640, logical_height = 400;  // the start-up window at factor 1
constexpr auto halt_grace = std::chrono::seconds(2);

struct WindowState {
    const SdlModule* sdl = nullptr;
    SdlWindow* window = nullptr;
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
int start_factor(const SdlModule& sdl) {
    int desktop_w = 0, desktop_h = 0;
    if (!sdl.desktop_size(&desktop_w, &desktop_h)) return 1;
    int factor = 1;
    while (factor < 3 && logical_width * (factor + 1) <= desktop_w * 9 / 10 &&
           logical_height * (factor + 1) <= desktop_h * 9 / 10)
        ++factor;
    return factor;
}

// SDL falls back to drivers that show nothing when there is no display; those serve only
// when asked for by name (SDL_VIDEODRIVER), as the tests do.
bool invisible_by_default(const char* driver) {
    bool invisible =
        driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    return invisible && !std::getenv("SDL_VIDEODRIVER");
}

bool refuse(const SdlModule* sdl, const std::string& why) {
    std::fprintf(stderr, "basic: окно не открывается: %s\n", why.c_str());
    if (sdl) sdl->video_stop();
    return false;
}

bool window_open(HostSession& s) {
#if !BASIC_HAVE_SDL2
    std::fprintf(stderr, "basic: окно недоступно: программа собрана без SDL2\n");
    return false;
#endif
    std::string error;
    const SdlModule* sdl = load_sdl_module(error);
    if (!sdl) return refuse(nullptr, error);
    char reason[256] = "";
    const char* driver = nullptr;
    if (sdl->video_start(&driver, reason, sizeof reason) != 0) return refuse(sdl, reason);
    if (invisible_by_default(driver)) return refuse(sdl, "нет дисплея (DISPLAY не задан)");
    if (!s.font_error.empty()) return refuse(sdl, "шрифт не загружен: " + s.font_error);
    int factor = start_factor(*sdl);
    SdlWindow* window =
        sdl->window_create("БЕЙСИК", logical_width * factor, logical_height * factor,
                           logical_width / 2, logical_height / 2, reason, sizeof reason);
    if (!window) return refuse(sdl, reason);
    s.host_state = WindowState{};
    win(s).sdl = sdl;
    win(s).window = window;
    return true;
}

void post_quit(HostSession& s, WindowState& w) {
    if (w.quit_posted) return;
    w.sdl->window_hide(w.window);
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

void handle_key(HostSession& s, WindowState& w, const SdlWindowEvent& e) {
    WindowModifiers mods{e.shift != 0, e.ctrl != 0, e.alt != 0, e.num_lock != 0};
    WindowKeyAction a = window_key_down(e.usb_code, mods);
    if (a.kind == WindowKeyAction::ctrl_break) post_ctrl_break(s.machine);
    if (a.kind == WindowKeyAction::key) w.backlog.push_back(a.event);
}

// The left button held over the frame presses the light pen there.
void handle_pointer(HostSession& s, WindowState& w, const SdlWindowEvent& e) {
    InputDevices& d = s.machine.devices;
    if (!(e.buttons & 1) || e.x < 0 || e.y < 0) return d.lift_pen();
    PenTouch t = pen_touch(e.x, e.y, w.frame.width, w.frame.height, w.shown.columns, w.shown.rows);
    d.press_pen(t.x, t.y, t.row, t.col);
}

void handle_stick(HostSession& s, const SdlWindowEvent& e) {
    InputDevices& d = s.machine.devices;
    int first_axis = 2 * e.device;
    switch (e.kind) {
    case SdlWindowEvent::stick_added:
        d.axis[first_axis] = stick_position(0);
        d.axis[first_axis + 1] = stick_position(0);
        break;
    case SdlWindowEvent::stick_axis:
        d.axis[first_axis + e.control] = stick_position(e.value);
        break;
    default: {
        uint8_t bit = stick_button_bit(e.device, e.control);
        d.buttons = static_cast<uint8_t>(e.value ? d.buttons | bit : d.buttons & ~bit);
        break;
    }
    }
}

void handle_event(HostSession& s, WindowState& w, const SdlWindowEvent& e) {
    switch (e.kind) {
    case SdlWindowEvent::quit:
        post_quit(s, w);
        break;
    case SdlWindowEvent::window_close:
        post_quit(s, w);
        w.dirty = true;
        break;
    case SdlWindowEvent::window_change:
        w.dirty = true;
        break;
    case SdlWindowEvent::key_down:
        handle_key(s, w, e);
        break;
    case SdlWindowEvent::text_input:
        // With Ctrl or Alt held the key press has already made the PC key.
        if (e.ctrl || e.alt) break;
        for (const KeyEvent& k : window_text_keys(e.text))
            w.backlog.push_back(k);
        break;
    case SdlWindowEvent::pointer:
        handle_pointer(s, w, e);
        break;
    case SdlWindowEvent::stick_added:
    case SdlWindowEvent::stick_axis:
    case SdlWindowEvent::stick_button:
        handle_stick(s, e);
        break;
    default:
        break;
    }
}

void deliver_keys(HostSession& s, WindowState& w) {
    while (!w.backlog.empty() && post_key(s.machine, w.backlog.front()))
        w.backlog.pop_front();
}

// 200 lines and 320 pixels are doubled; the window then scales by the largest whole factor
// that fits, centred on the border colour.
void draw(HostSession& s, WindowState& w, BlinkPhase phase) {
    render_frame(w.shown, s.fonts, phase, w.frame);
    w.drawn_phase = phase;
    w.dirty = false;
    const Frame& f = w.frame;
    if (f.pixels.empty()) return;
    w.sdl->window_present(w.window, f.pixels.data(), f.width, f.height, f.width <= 320 ? 2 : 1,
                          f.height <= 200 ? 2 : 1, f.border);
}

void take_events(HostSession& s, WindowState& w) {
    SdlWindowEvent e;
    if (!w.sdl->window_next_event(w.window, event_wait_ms, &e)) return;
    handle_event(s, w, e);
    while (w.sdl->window_next_event(w.window, 0, &e))
        handle_event(s, w, e);
}

void window_run(HostSession& s) {
    WindowState& w = win(s);
    while (!s.interpreter_done) {
        take_events(s, w);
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
    w.sdl->window_destroy(w.window);
    w.sdl->video_stop();
}

}  // namespace

const HostOps window_host = {"window", window_open, window_run, window_close};

}  // namespace basic
