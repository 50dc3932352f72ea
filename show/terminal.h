// The display on a terminal, through ncurses: the terminal's own size, redrawn on resize, in 16
// colours, the nearest 8 or none as the terminal has them; q, Esc or Ctrl+C leave.
#pragma once

#include <cstdio>

#include "show/grid.h"

// --- State -------------------------------------------------------------------------------
extern grid term_frame;  // the frame last composed
extern grid term_shown;  // what the terminal shows: only cells that differ from it are written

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
