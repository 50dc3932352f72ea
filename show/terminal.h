// The display on a terminal, through ncurses: the terminal's own size, redrawn on resize, in 16
// colours, the nearest 8 or none as the terminal has them; q, Esc or Ctrl+C leave.
#pragma once

// Runs until a key that leaves (or a signal that ends programs) and gives the terminal back as
// it was. Returns the exit status; a terminal that cannot be used is reported on standard error.
int run_terminal();
