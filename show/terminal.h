// The display on a terminal, through ncurses: the terminal's own size, redrawn on resize, in 16
// colours, the nearest 8 or none as the terminal has them; q, Esc or Ctrl+C leave.
#pragma once

#include <csignal>
#include <cstdio>

#include "screen/grid.h"

struct screen;  // ncurses' own
constexpr int kPairCount = kPaletteSize * kDarkColours;  // one colour pair per foreground and background

// How the terminal shows colours and characters, found when the display starts on it.
struct terminal_caps {
  bool colours = false;    // it has colours and pairs enough for every foreground and background
  bool sixteen = false;    // it has the bright colours as colours of their own
  bool unicode = false;    // the locale's characters are UTF-8: box drawing and Latin-1 can be shown
  bool pair_ready[kPairCount + 1] = {};  // the colour pairs set up so far
};

// --- State -------------------------------------------------------------------------------
extern grid term_frame;                      // the frame last composed
extern grid term_shown;                      // what the terminal shows: only cells that differ are written
extern terminal_caps term_caps;              // of the terminal the display runs on
extern screen* term_screen;                  // the ncurses screen while the display runs
extern volatile std::sig_atomic_t stop_signal;  // the signal that asked the display to end, or 0

// Starts ncurses on the streams, as the terminal type term (null: $TERM), in raw mode without
// echo or cursor. False when that terminal cannot be used.
bool terminal_open(const char* term, FILE* out, FILE* in);
// One refresh: the display brought to the present, composed for the terminal's size and
// written where it changed.
void terminal_refresh();
// Gives the terminal back as it was before terminal_open.
void terminal_close();

// Runs until a key that leaves (or a signal that ends programs) and gives the terminal back as
// it was. Returns the exit status; a terminal that cannot be used is reported on standard error.
int run_terminal();
