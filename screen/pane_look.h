// The preview pane in the display's look: the layout's runs gathered as the display gathers
// them, composed on a grid of the pane's size in cells of the fixed font and painted in the
// palette, with the display's border and its blink.
#pragma once

#include <cstdint>

#include "platform/win.h"
#include "screen/grid.h"
#include "screen/grid_paint.h"

// The pane's blink timer: it runs while blinking text is shown, and only then.
constexpr UINT kLookBlinkTimerId = 403;

// --- State -------------------------------------------------------------------------------
extern bool pane_look;              // the pane shows the display's look
extern bool look_blink_shown;       // the half of the blink in force: blinking text shows
extern grid look_painted;           // the cells last painted in the pane
extern cell_geometry look_geometry; // where they were painted
extern HWND look_blink_window;      // the window the blink timer runs on; null: none runs

// Switches the look of the preview pane (hW): the pane's font, its sizing made again in it, and
// who draws it; the pane is drawn again whole. Nothing is done before the pane exists but
// noting the choice, which its next switch applies.
void pane_look_set(bool on);

// Forgets the look's state as at program load (the look off). For tests.
void pane_look_reset();
