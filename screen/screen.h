// The display's screen: the runs of text and the border that the layout hands out, gathered into
// the text block, and that block placed centred on a grid of cells with its border and a notice.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "preview/layout.h"
#include "screen/grid.h"

// One run of text as the layout handed it out; its bytes are laid_bytes[at, at + n).
struct laid_run {
  int32_t row;     // the drawn line, from 1
  int col;         // blanks from the left of the layout's room
  text_look look;
  uint32_t at;
  uint32_t n;
};

constexpr int kBorderMargin = 1;  // blank cells between the text block and a fitted border
constexpr int kFrameWidth = 1;    // cells a border line takes

// --- State ---------------------------------------------------------------------------------
extern std::vector<laid_run> laid_runs;  // the runs of the last drawing walk
extern std::vector<size_t> composed_blinking;  // the cells compose() last drew blinking text in, in their order
extern std::string laid_bytes;           // their text
extern bool has_border;                  // the last walk met a border escape
extern uint8_t border_fit;               // of the last border escape: 1 fitted to the text, 0 the screen
extern uint8_t border_kind;              // its style, 1..6
extern text_look border_look;            // the look in force before it
// The block the text takes, in the layout's columns and rows. Like the preview pane it only grows
// until the text is read again, so that a field whose text changes length does not make the
// whole block jump from one second to the next.
extern int block_left;   // first column any run started at
extern int block_right;  // the column after the last character of any run
extern int block_rows;   // rows any walk drew

extern const layout_sink kScreenSink;  // what lsink is set to while the display walks

// A new text: the block starts again from nothing.
void screen_reset_block();
// Before a drawing walk: forgets the runs and the border of the walk before.
void screen_begin_walk();
// After it: the block grows to hold the runs just handed out.
void screen_end_walk();

// Places the block centred on a grid of cols x rows cells: with a fitted border, the border goes
// round it one cell away and its box takes the border's background; with a border round the
// screen, the block is centred inside it. What does not fit is cut at the edges, except that a
// block taller than the room shows from its first line. In the hidden
// half of a blink the blinking bytes show as blanks. A notice, when not empty, takes the bottom row.
void compose(grid* g, int cols, int rows, bool blink_shown, const std::string& notice);

// What a frame is composed from: its size, the half of the blink, the notice, the border, the
// block's extent and the runs with their text. Two frames composed from inputs that agree in all
// but the runs differ only in the rows whose runs differ.
struct frame_inputs {
  int cols = -1;
  int rows = -1;
  bool blink_shown = true;
  std::string notice;
  bool has_border = false;
  uint8_t border_fit = 0;
  uint8_t border_kind = kStyleThin;
  text_look border_look = kDefaultLook;
  int block_left = 0;
  int block_right = 0;
  int block_rows = 0;
  std::vector<laid_run> runs;
  std::string bytes;
};

// The inputs a compose() of the present runs and block into cols x rows cells would take, into
// *f, whose room is used again: a display takes them at every second.
void take_frame_inputs(frame_inputs* f, int cols, int rows, bool blink_shown, const std::string& notice);
// The same as a new value.
frame_inputs present_frame_inputs(int cols, int rows, bool blink_shown, const std::string& notice);

// Cells x1 .. x2 - 1 of row y.
struct row_cells {
  int y, x1, x2;
};

// The cells, row by row in order, of a frame composed from `was` that composing it from `now`
// would change: in a row whose runs differ, from the first run that differs to the end of the
// last (the whole row where a run holds characters other than ASCII, which may take cells other
// than their columns). False when more may change (another size, half of the blink, notice,
// border or extent of the block): the whole frame is composed then.
bool spans_changed(const frame_inputs& was, const frame_inputs& now, std::vector<row_cells>* spans);

// The cells of the span composed as compose() composes them from the present runs and block,
// whatever they held before; the cells it draws blinking text in are added to composed_blinking.
void compose_span(grid* g, const row_cells& span, bool blink_shown, const std::string& notice);

// The notice on the bottom row of the grid, white on red, cut to its width.
void put_notice(grid* g, const std::string& notice);

// The cells the block needs with room round it for its margin and border: the size a window
// scales its font to.
void screen_needed(int* cols, int* rows);
