// A grid painted through a device context of the windowing calls, as the editor's preview pane
// in the display's look paints it.
#pragma once

#include "platform/win.h"
#include "screen/grid.h"

// The palette colour as the windowing calls take it.
COLORREF palette_colour(uint8_t colour);

// Where a grid is painted: its top left cell's corner and the size of a cell, in pixels.
struct cell_geometry {
  int x0, y0, cw, ch;
  bool operator==(const cell_geometry&) const = default;
};

// Paints the cells of g through hdc, whose font is the fixed one (one character a cell): every
// row, or only the rows that differ from before's when before is a grid of the same size. A
// character's cell takes its background colour and the character in its foreground colour, a
// wide one both its cells; a border piece or half block its bars. The context's colours and mode
// are left as they were.
void paint_grid(HDC hdc, const grid& g, const grid* before, cell_geometry at);
