// The preview pane in the display's look: the layout's runs gathered as the display gathers
// them, composed on a grid of the pane's size in cells of the fixed font and painted in the
// palette, with the display's border and its blink.
#include "screen/pane_look.h"

#include <algorithm>
#include <utility>

#include "dates/local_time.h"
#include "preview/layout.h"
#include "preview/preview_pane.h"
#include "screen/screen.h"

bool pane_look = false;
bool look_blink_shown = true;
grid look_painted;
cell_geometry look_geometry{};
HWND look_blink_window = nullptr;

namespace {

HWND look_window = nullptr;   // the pane the look was last switched on for
uint32_t walked_serial = 0;  // the pane's text whose block the screen holds
bool walked_any = false;     // the screen holds a block at all
grid composed;               // the frame being painted; its cells' room is kept

// The layout's drawing walk over the stream, its lines going to the screen.
void walk() {
  screen_begin_walk();
  const layout_sink* was = lsink;
  lsink = &kScreenSink;
  render_ob(1);
  lsink = was;
  screen_end_walk();
}

// A new text's block starts from nothing; the block of the same text only grows, so that a
// field whose text changes length does not move the whole block from one second to the next.
// When the walk of a new text widened the room its lines are laid out in, the walk is made
// again in the room it left, as the display does before it shows a text.
void walk_text() {
  const bool fresh = !walked_any || walked_serial != pane_text_serial;
  if (fresh) screen_reset_block();
  const int16_t room = pixwide;
  walk();
  if (fresh && pixwide != room) {
    screen_reset_block();
    walk();
  }
  walked_serial = pane_text_serial;
  walked_any = true;
}

struct pane_cells {
  int cw, ch;
  RECT client;
};

pane_cells measure(HDC hdc) {
  TEXTMETRIC tm{};
  GetTextMetrics(hdc, &tm);
  pane_cells p{std::max(tm.tmAveCharWidth, 1), std::max(tm.tmHeight + tm.tmExternalLeading, 1), {}};
  GetClientRect(hW, &p.client);
  return p;
}

// The pane grows to hold the block with its margin and border where the layout's size is too
// small for them: the layout leaves a row above and below, a fitted border needs two.
void fit_pane(const pane_cells& p) {
  int need_cols = 0, need_rows = 0;
  screen_needed(&need_cols, &need_rows);
  const int need_w = need_cols * p.cw, need_h = need_rows * p.ch;
  if (p.client.right >= need_w && p.client.bottom >= need_h) return;
  RECT outer{};
  GetWindowRect(hW, &outer);
  const int frame_w = (outer.right - outer.left) - p.client.right;
  const int frame_h = (outer.bottom - outer.top) - p.client.bottom;
  const int w = std::max(int(p.client.right), need_w) + frame_w;
  ywide = std::max(int(p.client.bottom), need_h) + frame_h;
  if (place_panes) place_panes(int16_t(std::min(w, int(INT16_MAX))));
}

// The strips of the pane round the grid, black as round the display's screen.
void paint_surround(HDC hdc, const RECT& client, const cell_geometry& at, int cols, int rows) {
  HBRUSH black = CreateSolidBrush(palette_colour(kColourBlack));
  const int gx2 = at.x0 + cols * at.cw, gy2 = at.y0 + rows * at.ch;
  const RECT strips[] = {{0, 0, client.right, at.y0},
                         {0, gy2, client.right, client.bottom},
                         {0, at.y0, at.x0, gy2},
                         {gx2, at.y0, client.right, gy2}};
  for (const RECT& r : strips) FillRect(hdc, &r, black);
  DeleteObject(black);
}

bool blinking_text() {
  for (const laid_run& r : laid_runs)
    if (r.look.blink && laid_bytes.find_first_not_of(' ', r.at) < size_t(r.at) + r.n) return true;
  return false;
}

LRESULT blink_tick(HWND, UINT, WPARAM, LPARAM);

// The blink timer runs while blinking text is on the screen; without it the text shows.
void follow_blink() {
  const bool running = look_blink_window != nullptr && look_blink_window == hW && IsWindow(hW);
  const bool wanted = pane_look && blinking_text();
  if (wanted && !running) {
    look_blink_window = SetTimer(hW, kLookBlinkTimerId, kBlinkHalfMs, blink_tick) != 0 ? hW : nullptr;
  } else if (!wanted && running) {
    KillTimer(hW, kLookBlinkTimerId);
    look_blink_window = nullptr;
  }
  if (!wanted) look_blink_shown = true;
}

// Paints the grid of the pane's size: only the cells that changed since the last painting
// unless whole, or the pane's size or cells changed.
void paint(bool whole) {
  HDC hdc = GetDC(hW);
  const pane_cells p = measure(hdc);
  int cols = p.client.right / p.cw, rows = p.client.bottom / p.ch;
  // A border round the screen takes the pane's edges; otherwise the cells round the block are
  // blank and the grid needs no more of them than the block's margin and fitted border, the rest
  // of the pane is painted black round it. A long text of short lines in a wide pane then holds
  // no screen of blanks.
  if (!(has_border && border_fit == 0)) {
    int need_cols = 0, need_rows = 0;
    screen_needed(&need_cols, &need_rows);
    cols = std::min(cols, need_cols);
    rows = std::min(rows, need_rows);
  }
  compose(&composed, cols, rows, look_blink_shown, "");
  const cell_geometry at{(p.client.right - cols * p.cw) / 2, (p.client.bottom - rows * p.ch) / 2, p.cw, p.ch};
  const bool same = !whole && at == look_geometry && composed.cols == look_painted.cols &&
                    composed.rows == look_painted.rows;
  if (!same) paint_surround(hdc, p.client, at, cols, rows);
  paint_grid(hdc, composed, same ? &look_painted : nullptr, at);
  ReleaseDC(hW, hdc);
  std::swap(look_painted, composed);
  look_geometry = at;
}

// The pane's drawing in the look: the walk of the text at the present moment, then the grid.
void look_draw(bool whole) {
  walk_text();
  HDC hdc = GetDC(hW);
  const pane_cells p = measure(hdc);
  ReleaseDC(hW, hdc);
  fit_pane(p);
  follow_blink();
  paint(whole);
}

LRESULT blink_tick(HWND, UINT, WPARAM, LPARAM) {
  if (!pane_look || hW == nullptr) return 0;
  look_blink_shown = !look_blink_shown;
  paint(false);
  return 0;
}

}  // namespace

void pane_look_set(bool on) {
  // The choice the pane shows already changes nothing: the plain pane at start-up stays as drawn.
  if (on == pane_look && (!on || look_window == hW)) return;
  look_window = on ? hW : nullptr;
  pane_look = on;
  pane_draw_hook = on ? look_draw : nullptr;
  look_painted = grid{};
  look_blink_shown = true;
  walked_any = false;
  if (hW == nullptr || !IsWindow(hW)) return;
  SetWindowFont(hW, on ? reinterpret_cast<HFONT>(GetStockObject(SYSTEM_FIXED_FONT)) : nullptr);
  if (!on) follow_blink();
  if (bInit != 1) return;
  // The sizing starts again in the new font, as for a new text.
  clock_hold();
  layout_new_text();
  render_ob(0);
  resizerend = 1;
  pane_draw();
  clock_release();
  InvalidateRect(hW, nullptr, TRUE);
}

void pane_look_reset() {
  pane_look = false;
  pane_draw_hook = nullptr;
  look_blink_shown = true;
  look_painted = grid{};
  composed = grid{};
  look_geometry = {};
  look_blink_window = nullptr;
  walked_any = false;
  walked_serial = 0;
  look_window = nullptr;
}
