// Linear addresses of the BIOS data area fields that the BIOS services keep and that programs
// read and write with PEEK and POKE.
#pragma once
#include <cstdint>

namespace basic::bda {

constexpr uint32_t serial_ports = 0x400;      // 4 words: base port of COM1..COM4, 0 = none
constexpr uint32_t printer_ports = 0x408;     // 3 words: base port of LPT1..LPT3, 0 = none
constexpr uint32_t equipment = 0x410;         // word: installed hardware, initial video mode
constexpr uint32_t memory_kb = 0x413;         // word: conventional memory in KB
constexpr uint32_t shift_flags = 0x417;       // keyboard flags (bits below)
constexpr uint32_t shift_flags2 = 0x418;      // keys held: left Ctrl/Alt, Sys Req, ...
constexpr uint32_t key_head = 0x41A;          // word: offset (from 0x400) of the next key
constexpr uint32_t key_tail = 0x41C;          // word: offset where the next key is stored
constexpr uint32_t key_buffer = 0x41E;        // 16 words of (character, scan code)
constexpr uint32_t video_mode = 0x449;
constexpr uint32_t columns = 0x44A;           // word
constexpr uint32_t page_size = 0x44C;         // word: bytes of video memory per page
constexpr uint32_t page_start = 0x44E;        // word: offset of the page the BIOS scrolls
constexpr uint32_t cursor_pos = 0x450;        // 8 words: per page, low byte column, high row
constexpr uint32_t cursor_shape = 0x460;      // word: low byte end line, high byte start
constexpr uint32_t active_page = 0x462;       // the page the BIOS shows
constexpr uint32_t crtc_base = 0x463;         // word: 0x3D4 or 0x3B4
constexpr uint32_t mode_control = 0x465;      // last value written to the mode register
constexpr uint32_t colour_select = 0x466;     // last value written to the colour register
constexpr uint32_t tick_count = 0x46C;        // double word: timer ticks since midnight
constexpr uint32_t midnight = 0x470;          // set when the tick count passes midnight
constexpr uint32_t break_flag = 0x471;        // bit 7 set by Ctrl-Break
constexpr uint32_t key_buffer_start = 0x480;  // word: offset of the buffer's first word
constexpr uint32_t key_buffer_end = 0x482;    // word: offset just past its last word
constexpr uint32_t rows_minus_one = 0x484;
constexpr uint32_t char_height = 0x485;       // word: scan lines per character row
constexpr uint32_t ega_info = 0x487;          // bit 1 monochrome, bits 5-6 memory size
constexpr uint32_t ega_switches = 0x488;
constexpr uint32_t keyboard_status = 0x496;   // bit 4: enhanced keyboard

// Bits of the keyboard flags byte.
constexpr uint8_t right_shift = 0x01;
constexpr uint8_t left_shift = 0x02;
constexpr uint8_t ctrl = 0x04;
constexpr uint8_t alt = 0x08;
constexpr uint8_t scroll_lock = 0x10;
constexpr uint8_t num_lock = 0x20;
constexpr uint8_t caps_lock = 0x40;
constexpr uint8_t insert = 0x80;
constexpr uint8_t held_keys = right_shift | left_shift | ctrl | alt;

// The keyboard buffer's bounds as offsets from segment 0x40.
constexpr uint16_t key_buffer_first = 0x1E;
constexpr uint16_t key_buffer_limit = 0x3E;

} // namespace basic::bda
