// Snapshots to pixels.
#include "hosts/frame_render.h"

#include <algorithm>

namespace basic {

namespace {

constexpr uint32_t mono_normal = 0xAAAAAA, mono_bright = 0xFFFFFF, mono_dim = 0x555555;
constexpr int text_rows_max = 25;
constexpr int cga_odd_lines = 0x2000;  // the odd pixel rows' half of the CGA memory
constexpr int cga_row_bytes = 80;

uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) {
    return r << 16 | g << 8 | b;
}

// The enhanced display's 64 colours: bits 0-2 blue, green, red at two thirds, bits 3-5 the
// same at one third.
uint32_t rgb64(uint8_t v) {
    auto level = [v](int primary, int secondary) {
        return static_cast<uint32_t>((v >> primary & 1) * 0xAA + (v >> secondary & 1) * 0x55);
    };
    return rgb(level(2, 5), level(1, 4), level(0, 3));
}

// The monochrome display reads bit 3 as video and bit 4 as intensity.
uint32_t mono_level(uint8_t v) {
    bool video = v & 0x08, intense = v & 0x10;
    return video ? (intense ? mono_bright : mono_normal) : (intense ? mono_dim : 0);
}

// The enhanced display shows all 64 colours only in its 350-line modes; in the 200-line
// modes it takes, like the colour display, bit 4 as intensity.
bool lines_350(const ScreenSnapshot& s) {
    return s.text ? s.char_height == 14 : s.mode == 0x0F || s.mode == 0x10;
}

// What a palette register's value shows.
uint32_t palette_rgb(const ScreenSnapshot& s, uint8_t v) {
    if (s.display == Display::monochrome) return mono_level(v);
    if (s.display == Display::enhanced && lines_350(s)) return rgb64(v);
    return cga_rgb(static_cast<uint8_t>((v & 7) | (v & 0x10 ? 8 : 0)));
}

// A colour number through the EGA's palette registers; the CGA shows it directly.
uint32_t colour_rgb(const ScreenSnapshot& s, uint8_t index) {
    if (s.adapter != Adapter::ega) return cga_rgb(index);
    return palette_rgb(s, s.palette[index & 15]);
}

struct CellLook {
    uint32_t fg = 0, bg = 0;
    bool underline = false;
    bool blinks = false;
};

// The monochrome attributes: 0x70 is reverse video, foreground 1 underlined, foreground and
// background 0 invisible, bit 3 bright, bit 7 blink (or a bright background).
CellLook mono_look(const ScreenSnapshot& s, uint8_t attr) {
    CellLook look;
    look.blinks = s.blink && (attr & 0x80);
    uint8_t fg = attr & 7, bg = (attr >> 4) & 7;
    if (fg == 0 && bg == 7) {
        look.bg = !s.blink && (attr & 0x80) ? mono_bright : mono_normal;
        return look;
    }
    if (fg == 0) return look;
    look.fg = attr & 0x08 ? mono_bright : mono_normal;
    look.underline = fg == 1;
    return look;
}

CellLook colour_look(const ScreenSnapshot& s, uint8_t attr) {
    CellLook look;
    look.blinks = s.blink && (attr & 0x80);
    look.fg = colour_rgb(s, attr & 15);
    look.bg = colour_rgb(s, static_cast<uint8_t>((attr >> 4) & (s.blink ? 7 : 15)));
    return look;
}

void size_frame(Frame& f, int width, int height) {
    f.width = width;
    f.height = height;
    f.pixels.assign(static_cast<size_t>(width) * height, 0);
}

void fill_rows(Frame& f, int x, int y, uint8_t bits, uint32_t fg, uint32_t bg) {
    uint32_t* p = &f.pixels[static_cast<size_t>(y) * f.width + x];
    for (int b = 0; b < 8; ++b)
        p[b] = bits & (0x80 >> b) ? fg : bg;
}

// The scan lines the cursor covers, as a mask of the cell's rows.  A shape set for 8-line
// cells is stretched over a taller cell; a start after the end wraps around the cell.
uint32_t cursor_rows(const CursorState& c, int height) {
    int start = c.start & 0x1F, end = c.end & 0x1F;
    if (height > 8 && start < 8 && end < 8) {
        start = start * height / 8;
        end = (end + 1) * height / 8 - 1;
    }
    uint32_t mask = 0;
    for (int r = 0; r < height; ++r) {
        bool on = start <= end ? r >= start && r <= end : r >= start || r <= end;
        if (on) mask |= 1u << r;
    }
    return mask;
}

void render_text(const ScreenSnapshot& s, const ScreenFonts& fonts, BlinkPhase phase, Frame& f) {
    int height = s.char_height == 14 ? 14 : 8;
    const uint8_t* glyphs = height == 14 ? fonts.font14.data() : fonts.font8.data();
    int rows = std::min<int>(s.rows, text_rows_max);
    size_frame(f, s.columns * 8, rows * height);
    bool mono = s.mode == 7;
    size_t cells = static_cast<size_t>(rows) * s.columns;
    if (s.cells.size() < cells * 2) return;
    bool cursor_shown =
        s.cursor_visible && phase.cursor_on && s.cursor.row < rows && s.cursor.col < s.columns;
    uint32_t cursor_mask = cursor_shown ? cursor_rows(s.cursor, height) : 0;
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < s.columns; ++col) {
            size_t at = (static_cast<size_t>(row) * s.columns + col) * 2;
            uint8_t ch = s.cells[at], attr = s.cells[at + 1];
            CellLook look = mono ? mono_look(s, attr) : colour_look(s, attr);
            bool hidden = look.blinks && !phase.characters_on;
            bool here = cursor_shown && row == s.cursor.row && col == s.cursor.col;
            for (int r = 0; r < height; ++r) {
                uint8_t bits = hidden ? 0 : glyphs[ch * height + r];
                if (look.underline && !hidden && r == height - 1) bits = 0xFF;
                if (here && (cursor_mask >> r & 1)) bits = 0xFF;
                fill_rows(f, col * 8, row * height + r, bits, look.fg, look.bg);
            }
        }
    }
}

// The four-colour mode: colour 0 is the background (the colour-select register's low bits),
// 1-3 one of the CGA's three palettes, brightened by bit 4.  The EGA takes its palette registers.
uint32_t cga4_rgb(const ScreenSnapshot& s, uint8_t pixel) {
    if (s.adapter == Adapter::ega) return colour_rgb(s, pixel);
    if (pixel == 0) return cga_rgb(s.colour_select & 0x0F);
    static constexpr uint8_t palettes[3][3] = {{2, 4, 6}, {3, 5, 7}, {3, 4, 7}};
    int which = s.mode_control & 0x04 ? 2 : (s.colour_select & 0x20 ? 1 : 0);
    uint8_t bright = s.colour_select & 0x10 ? 8 : 0;
    return cga_rgb(static_cast<uint8_t>(palettes[which][pixel - 1] | bright));
}

// The two-colour mode: 1 is the colour-select register's colour on black.
uint32_t cga2_rgb(const ScreenSnapshot& s, uint8_t pixel) {
    if (s.adapter == Adapter::ega) return colour_rgb(s, pixel);
    return pixel ? cga_rgb(s.colour_select & 0x0F) : 0;
}

void render_cga(const ScreenSnapshot& s, Frame& f) {
    bool four = s.mode != 6;
    size_frame(f, four ? 320 : 640, 200);
    if (s.video.size() < 0x4000) return;
    uint32_t colours[4];
    for (uint8_t p = 0; p < 4; ++p)
        colours[p] = four ? cga4_rgb(s, p) : cga2_rgb(s, p & 1);
    for (int y = 0; y < 200; ++y) {
        const uint8_t* line = &s.video[(y & 1) * cga_odd_lines + (y >> 1) * cga_row_bytes];
        uint32_t* out = &f.pixels[static_cast<size_t>(y) * f.width];
        for (int x = 0; x < f.width; ++x)
            out[x] = colours[four ? (line[x >> 2] >> (6 - 2 * (x & 3))) & 3
                                  : (line[x >> 3] >> (7 - (x & 7))) & 1];
    }
}

// The planar modes: one bit per plane makes the colour number of a pixel.
void render_planar(const ScreenSnapshot& s, Frame& f) {
    int width = s.mode == 0x0D ? 320 : 640, height = s.mode == 0x0F || s.mode == 0x10 ? 350 : 200;
    size_frame(f, width, height);
    size_t plane = s.video.size() / 4, row_bytes = static_cast<size_t>(width / 8);
    if (plane < row_bytes * height) return;
    uint32_t colours[16];
    for (uint8_t c = 0; c < 16; ++c)
        colours[c] = colour_rgb(s, c);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            size_t at = y * row_bytes + (x >> 3);
            int bit = 7 - (x & 7);
            uint8_t pixel = 0;
            for (int p = 0; p < 4; ++p)
                pixel |= ((s.video[p * plane + at] >> bit) & 1) << p;
            f.pixels[static_cast<size_t>(y) * width + x] = colours[pixel];
        }
    }
}

uint32_t border_rgb(const ScreenSnapshot& s) {
    if (s.mode == 7) return 0;
    if (s.adapter == Adapter::ega) return palette_rgb(s, s.palette[16]);
    return s.mode == 6 ? 0 : cga_rgb(s.colour_select & 0x0F);
}

}  // namespace

uint32_t cga_rgb(uint8_t c) {
    uint32_t bright = c & 8 ? 0x55 : 0;
    uint32_t r = (c & 4 ? 0xAA : 0) + bright, g = (c & 2 ? 0xAA : 0) + bright,
             b = (c & 1 ? 0xAA : 0) + bright;
    if ((c & 15) == 6) g = 0x55;
    return rgb(r, g, b);
}

BlinkPhase blink_phase_at(uint64_t elapsed_ms) {
    uint64_t frames = elapsed_ms * 60 / 1000;
    return {(frames / 8) % 2 == 0, (frames / 16) % 2 == 0};
}

void render_frame(const ScreenSnapshot& s, const ScreenFonts& fonts, BlinkPhase phase, Frame& f) {
    if (s.text) {
        render_text(s, fonts, phase, f);
    } else if (s.mode >= 4 && s.mode <= 6) {
        render_cga(s, f);
    } else {
        render_planar(s, f);
    }
    f.border = border_rgb(s);
}

}  // namespace basic
