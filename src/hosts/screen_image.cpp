// The hosts' fonts and the final screen as an image.
#include <algorithm>
#include <cstdio>

#include "hosts/frame_render.h"
#include "hosts/host_session.h"
#include "hosts/png_image.h"
#include "platform/service.h"

namespace basic {

namespace {

// Loads two character fonts, from the option paths or the defaults, and copies them into the
// machine's video tables. load_machine_fonts drops its copy afterwards, while load_session_fonts
// keeps one in the session, because write_screen_png draws its snapshot with it. Session fonts are
// therefore loaded before the image is written.
bool load_fonts(const HostOptions& o, ScreenFonts& fonts, std::string& error) {
    const std::string& f8 = o.font8_path.empty() ? default_font8_path : o.font8_path;
    const std::string& f14 = o.font14_path.empty() ? default_font14_path : o.font14_path;
    return load_screen_fonts(f8, f14, fonts, error);
}

// std::copy checks no bounds, so the machine's tables must be at least as large as the fonts.
void fill_character_tables(Machine& m, const ScreenFonts& fonts) {
    std::copy(fonts.font8.begin(), fonts.font8.end(), m.video.font8.begin());
    std::copy(fonts.font14.begin(), fonts.font14.end(), m.video.font14.begin());
}

}  // namespace

bool load_machine_fonts(const HostOptions& options, Machine& machine, std::string& error) {
    ScreenFonts fonts;
    if (!load_fonts(options, fonts, error)) return false;
    fill_character_tables(machine, fonts);
    return true;
}

void load_session_fonts(HostSession& s, bool quiet) {
    s.font_error.clear();
    if (load_fonts(s.options, s.fonts, s.font_error)) {
        fill_character_tables(s.machine, s.fonts);
        return;
    }
    // A failed load thus always leaves font_error non-empty; success leaves it empty.
    if (s.font_error.empty()) s.font_error = "?";
    const HostOptions& o = s.options;
    // A failure with default paths and no PNG requested stays silent, with only font_error
    // recording it.
    if (!quiet && (!o.font8_path.empty() || !o.font14_path.empty() || !o.screen_png.empty()))
        std::fprintf(stderr, "basic: шрифт не загружен: %s\n", s.font_error.c_str());
}

void write_screen_png(HostSession& s) {
    if (s.options.screen_png.empty()) return;
    ScreenSnapshot snap;
    Frame frame;
    std::string error;
    if (take_snapshot(s.machine, snap, 0)) render_frame(snap, s.fonts, BlinkPhase{}, frame);
    // Without a snapshot the frame stays empty, so write_png is skipped and the message says why.
    if (frame.pixels.empty() || !write_png(s.options.screen_png, frame, error))
        std::fprintf(stderr, "basic: снимок экрана не записан: %s\n",
                     frame.pixels.empty() ? "экран ещё не показан" : error.c_str());
}

}  // namespace basic
