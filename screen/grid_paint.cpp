// A grid painted through a device context of the windowing calls, as the editor's preview pane
// in the display's look paints it.
#include "screen/grid_paint.h"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/text_encoding.h"

namespace {

// The palette's brushes, made once when first needed and kept for the program's life.
HBRUSH palette_brush(uint8_t colour) {
  static HBRUSH brushes[kPaletteSize] = {};
  HBRUSH& b = brushes[colour % kPaletteSize];
  if (b == nullptr) b = CreateSolidBrush(palette_colour(colour));
  return b;
}

void fill(HDC hdc, int x, int y, int w, int h, uint8_t colour) {
  const RECT r{x, y, x + w, y + h};
  FillRect(hdc, &r, palette_brush(colour));
}

bool is_tail(const cell& c) { return c.part == piece::none && c.ch == kWideTail; }
bool is_wide(const cell& c) { return c.part == piece::none && c.ch != kWideTail && cell_width(c.ch) == 2; }

// A run of cells of one look that TextOut draws as one string: narrow characters only.
bool joins_run(const cell& c, const cell& first) {
  return c.part == piece::none && !is_tail(c) && !is_wide(c) && c.fg == first.fg && c.bg == first.bg;
}

}  // namespace

COLORREF palette_colour(uint8_t colour) {
  const uint32_t rgb = kPaletteRgb[colour % kPaletteSize];
  return RGB(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb));
}

void paint_grid(HDC hdc, const grid& g, const grid* before, cell_geometry at) {
  const bool diff = before != nullptr && before->cols == g.cols && before->rows == g.rows;
  const COLORREF text_was = SetTextColor(hdc, palette_colour(kColourWhite));
  const COLORREF back_was = SetBkColor(hdc, palette_colour(kColourBlack));
  const int mode_was = SetBkMode(hdc, OPAQUE);
  std::string run;
  for (int y = 0; y < g.rows; ++y) {
    // A row is painted whole when any of its cells changed, so that each run of text stays one
    // string (what a screen reader reads of the pane).
    if (diff && std::equal(&g.at(0, y), &g.at(0, y) + g.cols, &before->at(0, y))) continue;
    const int py = at.y0 + y * at.ch;
    // Ends: each round paints at least the cell at x and moves past it.
    for (int x = 0; x < g.cols;) {
      const cell& c = g.at(x, y);
      const int px = at.x0 + x * at.cw;
      // A wide character's second cell is painted with it.
      if (is_tail(c)) {
        ++x;
        continue;
      }
      if (c.part != piece::none) {
        fill(hdc, px, py, at.cw, at.ch, c.bg);
        bar_rect bars[kMaxPieceBars];
        const int n = piece_bars(c, px, py, at.cw, at.ch, bars);
        for (int i = 0; i < n; ++i) fill(hdc, bars[i].x, bars[i].y, bars[i].w, bars[i].h, c.fg);
        ++x;
        continue;
      }
      SetTextColor(hdc, palette_colour(c.fg));
      if (is_wide(c)) {
        fill(hdc, px, py, at.cw, at.ch, c.bg);
        if (x + 1 < g.cols) fill(hdc, px + at.cw, py, at.cw, at.ch, g.at(x + 1, y).bg);
        run.clear();
        append_utf8(run, shown_char(c.ch));
        SetBkMode(hdc, TRANSPARENT);
        TextOut(hdc, px, py, run.data(), int(run.size()));
        SetBkMode(hdc, OPAQUE);
        x += x + 1 < g.cols && is_tail(g.at(x + 1, y)) ? 2 : 1;
        continue;
      }
      // The cells of this look that follow, as one string.
      run.clear();
      int end = x;
      while (end < g.cols && joins_run(g.at(end, y), c)) append_utf8(run, shown_char(g.at(end++, y).ch));
      SetBkColor(hdc, palette_colour(c.bg));
      TextOut(hdc, px, py, run.data(), int(run.size()));
      x = end;
    }
  }
  SetTextColor(hdc, text_was);
  SetBkColor(hdc, back_was);
  SetBkMode(hdc, mode_was);
}
