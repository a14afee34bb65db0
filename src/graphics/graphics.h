// Graphics: the device of the screen mode, coordinates with the viewport and the world window,
// clipped points and lines, and the graphics statements and functions built on them.
#pragma once
#include <cstdint>

#include "runtime/interp.h"

namespace basic {

// ---- The device (graphics_device.cpp) -------------------------------------------------------

// Picks the device row for the current BIOS mode (none in text modes).
void select_graphics_device(Interp& in);
// Error 5 unless a graphics mode is on; returns its device.
const GraphicsDevice& require_graphics(Interp& in);

// ---- Viewport and window (graphics_view.cpp) ------------------------------------------------

// The viewport becomes the whole screen, the window goes off, the last point is centred.
void reset_viewport(Interp& in);
// DRAW's scale, angle and sub-pixel remainders back to their start (VIEW and viewport reset).
void clear_draw_state(Interp& in);
// Recomputes the window scales for the physical extent, and the world last point.
void update_window_scales(Interp& in);
// Moves the last point to the centre of the viewport (or the screen) and recomputes the world
// last point.
void centre_last_point(Interp& in);
int16_t physical_width(const Interp& in);
int16_t physical_height(const Interp& in);
// World to physical, relative to the viewport (no view origin); error 6 out of range.
int16_t world_to_physical_x(Interp& in, const Value& wx);
int16_t world_to_physical_y(Interp& in, const Value& wy);
// Physical (relative to the viewport) to world, as singles.
Value physical_to_world_x(Interp& in, int16_t px);
Value physical_to_world_y(Interp& in, int16_t py);

// ---- Coordinates and drawing (graphics_coordinates.cpp, graphics_lines.cpp) -----------------

// [STEP](x, y): the physical point; it becomes the last point and the line start point.
GraphicsPoint read_coordinate(Interp& in, TextPos& pos);
// The (x, y) pair after an already evaluated x and y (the parentheses already read).
GraphicsPoint coordinate_from_values(Interp& in, const Value& x, const Value& y, bool step);
// The colour after a comma when one is given, else `fallback`; passed to the device.
void set_colour_argument(Interp& in, TextPos& pos, uint8_t fallback);
// After an optional argument: true when one stands after the comma at `pos` (the comma is
// read), false at a comma-less end or an empty place.
bool argument_after_comma(Interp& in, TextPos& pos);
// Error 2 unless the statement ends at `pos`.
void expect_statement_end(Interp& in, TextPos& pos);
// The colour statements draw in when none is given.
uint8_t default_colour(const Interp& in);

bool inside_view(const Interp& in, GraphicsPoint p);
void plot_point(Interp& in, GraphicsPoint p);                  // nothing outside the viewport
void draw_line(Interp& in, GraphicsPoint a, GraphicsPoint b);  // clipped, styled
void draw_box(Interp& in, GraphicsPoint a, GraphicsPoint b);
void fill_box(Interp& in, GraphicsPoint a, GraphicsPoint b);  // clipped to the viewport

// POINT as an operand, `pos` on its token.
void operand_point(Interp& in, TextPos& pos);

// ---- The extension's statements and functions (ext_graphics_*.cpp) --------------------------

TextPos stmt_pset_ext(Interp& in, TextPos pos);
TextPos stmt_preset_ext(Interp& in, TextPos pos);
TextPos stmt_line_ext(Interp& in, TextPos pos);  // LINE INPUT goes on to the input statement
TextPos stmt_view(Interp& in, TextPos pos);
TextPos stmt_window(Interp& in, TextPos pos);
TextPos stmt_circle(Interp& in, TextPos pos);
TextPos stmt_paint(Interp& in, TextPos pos);
TextPos stmt_draw(Interp& in, TextPos pos);
// GET and PUT are the graphics forms when "(", STEP or "@" follows the keyword.
bool graphics_block_form(Interp& in, TextPos pos);
TextPos stmt_get_graphics(Interp& in, TextPos pos);
TextPos stmt_put_graphics(Interp& in, TextPos pos);
TextPos stmt_palette(Interp& in, TextPos pos);
// The palette table back to the adapter type's defaults (a mode change).
void reset_palette(Interp& in);
// Fills the area around `start` bounded by `border` with `paint` (DRAW's P command).
void paint_area(Interp& in, GraphicsPoint start, uint8_t paint, uint8_t border);
// PMAP(v, n) as an operand: `pos` after its token; the result is left in the accumulator.
TextPos fn_pmap(Interp& in, TextPos pos);
// Attaches the graphics state to the screen's mode changes and CLS.
void install_graphics_extension(Interp& in);
// RUN and NEW: the window off and the viewport back to the whole screen.
void reset_graphics_for_run(Interp& in);

}  // namespace basic
