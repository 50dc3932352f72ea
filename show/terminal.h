// The display on a terminal: ncurses sets it up, reads its keys and follows its size; the frames
// are written from the terminal's own control strings, the changed cells of each in one write,
// in 16 colours, the nearest 8 or none as the terminal has them. q, Q, a lone Esc or Ctrl+C
// leave, unless the display is a kiosk's; the terminal gone ends it too.
#pragma once

#include <csignal>
#include <cstdio>
#include <string>

#include "screen/grid.h"

struct screen;  // ncurses' own

// How the terminal shows colours and characters, found when the display starts on it.
struct terminal_caps {
  bool colours = false;    // it has colours and pairs enough for every foreground and background
  bool sixteen = false;    // it has the bright colours as colours of their own
  bool unicode = false;    // the locale's characters are UTF-8: box drawing and Latin-1 can be shown
};

// --- State -------------------------------------------------------------------------------
extern grid term_frame;                      // the frame last composed
extern grid term_shown;                      // what the terminal shows: only cells that differ are written
extern terminal_caps term_caps;              // of the terminal the display runs on
extern screen* term_screen;                  // the ncurses screen while the display runs
extern volatile std::sig_atomic_t stop_signal;  // the signal that asked the display to end, or 0
extern std::string term_out;                 // the bytes of the frame last written
extern int term_fd;                          // where frames are written; -1 once the terminal has gone

// Starts ncurses on the streams, as the terminal type term (null: $TERM), in raw mode without
// echo or cursor. False when that terminal cannot be used.
bool terminal_open(const char* term, FILE* out, FILE* in);
// One refresh: the display brought to the present, composed for the terminal's size and
// written where it changed. False when the write failed: the terminal has gone.
bool terminal_refresh();
// Gives the terminal back as it was before terminal_open.
void terminal_close();

// Runs until a key that leaves, a signal that ends programs, or the terminal gone (its input
// ended or hung up, its output failing), and gives the terminal back as it was. Returns the exit
// status: 0 for a key or the terminal gone, 128 + the signal; a terminal that cannot be used is
// reported on standard error.
int run_terminal();
