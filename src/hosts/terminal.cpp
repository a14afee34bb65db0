// The terminal host: shows the published screen in a full-screen ncursesw terminal with the
// 16 colours, blink and the cursor, and types what the terminal sends as PC keys.  The tty is
// raw (no signals, no flow control), so Ctrl-C, Ctrl-S, Ctrl-Q and Ctrl-Z reach the machine
// as keys.  The terminal is put back on exit, on SIGINT/SIGTERM/SIGHUP and on a crash.
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "hosts/host_session.h"
#include "hosts/term_keys.h"
#include "platform/dos.h"
#include "platform/service.h"
#include "text/charset.h"

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>
#include <ncursesw/term.h>
// The terminfo header names capabilities as macros that clash with ordinary words.
#undef columns
#undef lines
#undef cursor_visible

namespace basic {

namespace {

using Clock = std::chrono::steady_clock;
constexpr int poll_ms = 15;
constexpr auto lone_escape_wait = std::chrono::milliseconds(40);

// xterm's mouse reporting (button presses and drags, extended coordinates), asked for only
// while a program polls the light pen: otherwise the mouse selects text as usual.
constexpr const char* mouse_reports_on = "\x1B[?1000h\x1B[?1002h\x1B[?1006h";
constexpr const char* mouse_reports_off = "\x1B[?1006l\x1B[?1002l\x1B[?1000l";

// A signal handler reaches only static storage, so what it needs to put the terminal back
// is kept here: the tty, its settings before the run, and the terminal's reset sequence.
struct RestoreInfo {
    int fd = -1;       // the tty's settings are put back here
    int out_fd = -1;   // and the reset sequence written here
    termios saved{};
    char sequence[256] = {};
    size_t length = 0;
};
RestoreInfo restore_info;
volatile sig_atomic_t window_resized = 0;

constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int crash_signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

void restore_terminal_now() {
    if (restore_info.fd < 0) return;
    ssize_t ignored = write(restore_info.out_fd, restore_info.sequence, restore_info.length);
    (void)ignored;
    tcsetattr(restore_info.fd, TCSANOW, &restore_info.saved);
}

// Puts the terminal back and lets the signal do what it would have done.
void on_fatal_signal(int sig) {
    restore_terminal_now();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void on_resize(int) { window_resized = 1; }

// A command SHELL runs: the interpreter's thread hands it to the host's, which gives the
// terminal up while it runs, and waits for its status.
struct CommandHandoff {
    std::mutex mutex;
    std::condition_variable changed;
    bool pending = false;
    HostCommand command;
    int status = 0;
};

struct TermState {
    int in_fd = -1, out_fd = -1, own_fd = -1;
    FILE* in_file = nullptr;
    FILE* out_file = nullptr;
    SCREEN* screen = nullptr;
    TermKeyDecoder decoder;
    std::deque<TermKey> backlog;
    Clock::time_point last_byte;
    ScreenSnapshot shown;
    uint64_t seen = 0;
    bool sixteen_colours = false;
    std::array<bool, 257> pair_ready{};
    bool gone = false;  // the terminal hung up
    bool mouse_reports = false;  // the terminal reports the mouse (while a program polls the pen)
    std::shared_ptr<CommandHandoff> handoff = std::make_shared<CommandHandoff>();
};

TermState& term(HostSession& s) { return std::any_cast<TermState&>(s.host_state); }

void add_capability(RestoreInfo& r, const char* name) {
    char* cap = tigetstr(const_cast<char*>(name));
    if (!cap || cap == reinterpret_cast<char*>(-1)) return;
    size_t n = std::strlen(cap);
    if (r.length + n >= sizeof r.sequence) return;
    std::memcpy(r.sequence + r.length, cap, n);
    r.length += n;
}

void install_signal_handlers() {
    struct sigaction sa {};
    sa.sa_handler = on_fatal_signal;
    sigemptyset(&sa.sa_mask);
    for (int sig : ending_signals) sigaction(sig, &sa, nullptr);
    for (int sig : crash_signals) sigaction(sig, &sa, nullptr);
    sa.sa_handler = on_resize;
    sa.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &sa, nullptr);
}

void remove_signal_handlers() {
    for (int sig : ending_signals) std::signal(sig, SIG_DFL);
    for (int sig : crash_signals) std::signal(sig, SIG_DFL);
    std::signal(SIGWINCH, SIG_DFL);
}

// Raw input: no signals from the keyboard, no flow control, no translation of CR.
void make_raw(int fd) {
    termios t{};
    if (tcgetattr(fd, &t) != 0) return;
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
    t.c_lflag &= ~static_cast<tcflag_t>(ISIG | ICANON | ECHO | IEXTEN);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &t);
}

void use_utf8_locale() {
    std::setlocale(LC_CTYPE, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

bool find_tty(TermState& t) {
    bool in_tty = isatty(0), out_tty = isatty(1);
    if (!in_tty || !out_tty) t.own_fd = open("/dev/tty", O_RDWR | O_CLOEXEC);
    t.in_fd = in_tty ? 0 : t.own_fd;
    t.out_fd = out_tty ? 1 : t.own_fd;
    return t.in_fd >= 0 && t.out_fd >= 0;
}

bool terminal_open(HostSession& s) {
    s.host_state = TermState{};
    TermState& t = term(s);
    if (!find_tty(t)) {
        std::fprintf(stderr, "basic: нет терминала (нужен /dev/tty)\n");
        return false;
    }
    use_utf8_locale();
    tcgetattr(t.in_fd, &restore_info.saved);
    t.out_file = fdopen(dup(t.out_fd), "w");
    t.in_file = fdopen(dup(t.in_fd), "r");
    t.screen = t.out_file && t.in_file ? newterm(nullptr, t.out_file, t.in_file) : nullptr;
    if (!t.screen) {
        std::fprintf(stderr, "basic: терминал не поддерживается (TERM=%s)\n", getenv("TERM") ? getenv("TERM") : "");
        return false;
    }
    set_term(t.screen);
    raw();
    noecho();
    nonl();
    keypad(stdscr, FALSE);
    if (has_colors()) {
        start_color();
        t.sixteen_colours = COLORS >= 16 && COLOR_PAIRS > 256;
    }
    make_raw(t.in_fd);
    restore_info.fd = t.in_fd;
    restore_info.out_fd = t.out_fd;
    std::strncpy(restore_info.sequence, mouse_reports_off, sizeof restore_info.sequence - 1);
    restore_info.length = std::strlen(restore_info.sequence);
    add_capability(restore_info, "sgr0");
    add_capability(restore_info, "cnorm");
    add_capability(restore_info, "rmcup");
    install_signal_handlers();
    std::shared_ptr<CommandHandoff> h = t.handoff;
    s.machine.dos.run_command = [h](const HostCommand& command) {
        std::unique_lock lock(h->mutex);
        h->command = command;
        h->pending = true;
        h->changed.notify_all();
        h->changed.wait(lock, [&] { return !h->pending; });
        return h->status;
    };
    return true;
}

// CGA colour numbers run blue-green-red in bits 0-2, curses' red-green-blue.
short curses_colour(uint8_t cga) {
    return static_cast<short>((cga & 0x0A) | ((cga & 1) << 2) | ((cga >> 2) & 1));
}

// The colour an attribute's colour number shows through the EGA palette registers.
uint8_t shown_colour(const ScreenSnapshot& s, uint8_t index) {
    if (s.adapter != Adapter::ega) return index;
    static constexpr uint8_t enhanced_defaults[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                                      0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
    uint8_t v = s.palette[index & 15];
    if (s.display != Display::enhanced) return static_cast<uint8_t>((v & 7) | (v & 0x10 ? 8 : 0));
    for (uint8_t c = 0; c < 16; ++c)
        if (enhanced_defaults[c] == v) return c;
    // Another of the 64 colours: the primary bits, bright when any secondary bit is on too.
    return static_cast<uint8_t>((v & 7) | (v & 0x38 ? 8 : 0));
}

struct CellLook {
    uint8_t fg, bg;
    attr_t extra;
};

CellLook mono_look(uint8_t attr, bool blink) {
    uint8_t fg = attr & 7, bg = (attr >> 4) & 7;
    attr_t extra = (attr & 0x08) ? A_BOLD : 0;
    if (blink && (attr & 0x80)) extra |= A_BLINK;
    if (fg == 0 && bg == 7) return {0, 7, extra};     // reverse video
    if (fg == 0 && (bg == 0 || bg == 7)) return {0, 0, extra};  // invisible
    if (fg == 1 && bg == 0) return {7, 0, extra | A_UNDERLINE};
    return {7, 0, extra};
}

CellLook colour_look(const ScreenSnapshot& s, uint8_t attr) {
    uint8_t bg = (attr >> 4) & (s.blink ? 7 : 15);
    attr_t extra = s.blink && (attr & 0x80) ? A_BLINK : 0;
    return {shown_colour(s, attr & 15), shown_colour(s, bg), extra};
}

// The colour pair of a look, made on first use; terminals with 8 colours get bold for the
// bright foregrounds.
short pair_for(TermState& t, CellLook& look) {
    uint8_t fg = look.fg, bg = look.bg;
    if (!t.sixteen_colours) {
        if (fg & 8) look.extra |= A_BOLD;
        fg &= 7;
        bg &= 7;
    }
    int colours = t.sixteen_colours ? 16 : 8;
    short pair = static_cast<short>(1 + fg + colours * bg);
    if (!t.pair_ready[pair]) {
        init_pair(pair, curses_colour(fg), curses_colour(bg));
        t.pair_ready[pair] = true;
    }
    return pair;
}

void draw_cell(TermState& t, const ScreenSnapshot& s, int row, int col) {
    size_t at = (static_cast<size_t>(row) * s.columns + col) * 2;
    uint8_t code = s.cells[at], attr = s.cells[at + 1];
    bool mono = s.mode == 7;
    CellLook look = mono ? mono_look(attr, s.blink) : colour_look(s, attr);
    short pair = has_colors() ? pair_for(t, look) : 0;
    wchar_t text[2] = {static_cast<wchar_t>(display_glyph(code)), 0};
    cchar_t cc;
    setcchar(&cc, text, look.extra, pair, nullptr);
    mvadd_wch(row, col, &cc);
}

void draw_cursor(const ScreenSnapshot& s, int rows, int cols) {
    const CursorState& c = s.cursor;
    if (!s.cursor_visible || c.row >= rows || c.col >= cols) {
        curs_set(0);
        return;
    }
    int height = (c.end & 0x1F) - (c.start & 0x1F);
    curs_set(height >= s.char_height / 2 ? 2 : 1);
    move(c.row, c.col);
}

void render(TermState& t) {
    const ScreenSnapshot& s = t.shown;
    if (!s.text) {
        erase();
        mvprintw(0, 0, "Графический режим %02Xh: изображение показывает только окно.", s.mode);
        curs_set(0);
    } else {
        int rows = std::min<int>(LINES, s.rows), cols = std::min<int>(COLS, s.columns);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) draw_cell(t, s, r, c);
        draw_cursor(s, rows, cols);
    }
    wnoutrefresh(stdscr);
    doupdate();
}

void handle_resize(TermState& t) {
    window_resized = 0;
    winsize ws{};
    if (ioctl(t.out_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
        resizeterm(ws.ws_row, ws.ws_col);
    clear();
    if (t.seen) render(t);
}

// Bytes from the terminal into the decoder; a lone Esc that nothing follows is the Esc key.
void read_keys(TermState& t) {
    pollfd p{t.in_fd, POLLIN, 0};
    int ready = poll(&p, 1, poll_ms);
    std::vector<TermKey> keys;
    if (ready > 0 && (p.revents & POLLIN)) {
        char buf[256];
        ssize_t n = read(t.in_fd, buf, sizeof buf);
        if (n > 0) {
            t.decoder.feed(std::string_view(buf, static_cast<size_t>(n)), keys);
            t.last_byte = Clock::now();
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            t.gone = true;
        }
    } else if (ready > 0 && (p.revents & (POLLHUP | POLLERR))) {
        t.gone = true;
    }
    if (t.decoder.pending() && Clock::now() - t.last_byte > lone_escape_wait) t.decoder.flush(keys);
    t.backlog.insert(t.backlog.end(), keys.begin(), keys.end());
}

// The mouse as the light pen: the left button held presses it on the cell under the mouse.
void move_pen(HostSession& s, const TermState& t, const TermMouse& m) {
    InputDevices& d = s.machine.devices;
    if (!m.left_down) return d.lift_pen();
    int columns = t.shown.columns ? t.shown.columns : 80;
    d.press_pen(static_cast<uint16_t>(m.col * (640 / columns)), static_cast<uint16_t>(m.row * 8),
                static_cast<uint8_t>(m.row), static_cast<uint8_t>(m.col));
}

void set_mouse_reports(TermState& t, bool on) {
    if (t.mouse_reports == on) return;
    t.mouse_reports = on;
    std::fputs(on ? mouse_reports_on : mouse_reports_off, t.out_file);
    std::fflush(t.out_file);
}

void deliver_keys(HostSession& s, TermState& t) {
    while (!t.backlog.empty()) {
        const TermKey& k = t.backlog.front();
        if (k.is_mouse) {
            move_pen(s, t, k.mouse);
        } else if (k.ctrl_break) {
            post_ctrl_break(s.machine);
        } else if (!post_key(s.machine, k.key)) {
            return;
        }
        t.backlog.pop_front();
    }
}

// Runs a handed-over command on the terminal as it was before the run, then takes the
// terminal back and draws the whole screen again.
void run_handed_command(TermState& t) {
    CommandHandoff& h = *t.handoff;
    std::unique_lock lock(h.mutex);
    if (!h.pending) return;
    bool mouse = t.mouse_reports;
    set_mouse_reports(t, false);
    def_prog_mode();
    endwin();
    tcsetattr(t.in_fd, TCSANOW, &restore_info.saved);
    h.status = run_host_command(h.command);
    reset_prog_mode();
    make_raw(t.in_fd);
    clearok(curscr, TRUE);
    render(t);
    set_mouse_reports(t, mouse);
    h.pending = false;
    h.changed.notify_all();
}

void terminal_run(HostSession& s) {
    TermState& t = term(s);
    bool quit_posted = false;
    while (!s.interpreter_done) {
        read_keys(t);
        deliver_keys(s, t);
        if (t.gone && !quit_posted) {
            post_attention(s.machine, attention::quit);
            quit_posted = true;
        }
        if (window_resized) handle_resize(t);
        run_handed_command(t);
        set_mouse_reports(t, s.machine.devices.pen_wanted.load());
        if (take_snapshot(s.machine, t.shown, t.seen)) {
            t.seen = t.shown.sequence;
            render(t);
        }
    }
}

void terminal_close(HostSession& s) {
    TermState& t = term(s);
    s.machine.dos.run_command = run_host_command;
    set_mouse_reports(t, false);
    endwin();
    delscreen(t.screen);
    std::fclose(t.out_file);
    std::fclose(t.in_file);
    tcsetattr(t.in_fd, TCSANOW, &restore_info.saved);
    remove_signal_handlers();
    restore_info.fd = -1;
    if (t.own_fd >= 0) close(t.own_fd);
}

} // namespace

const HostOps terminal_host = {"terminal", terminal_open, terminal_run, terminal_close};

} // namespace basic
