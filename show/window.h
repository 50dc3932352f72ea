// The display in a full-screen Qt window, for a wall display or a kiosk: the same cells in a
// monospace font scaled so that the text block fills the screen, black around it.
#pragma once

// Runs until Esc or q (or the window is closed). Returns the exit status; a display that cannot
// be opened is reported on standard error.
int run_window(char* program);
