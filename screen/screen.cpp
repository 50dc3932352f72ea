// The display's screen: the runs of text and the border that the layout hands out, gathered into
// the text block, and that block placed centred on a grid of cells with its border and a notice.
#include "screen/screen.h"

#include <algorithm>
#include <climits>

#include "platform/text_encoding.h"

std::vector<laid_run> laid_runs;
std::vector<size_t> composed_blinking;
std::string laid_bytes;
bool has_border = false;
uint8_t border_fit = 0;
uint8_t border_kind = kStyleThin;
text_look border_look = kDefaultLook;
int block_left = INT_MAX;
int block_right = 0;
int block_rows = 0;

namespace {

constexpr uint8_t kNoticeFg = kColourWhite;
constexpr uint8_t kNoticeBg = kColourRed;
constexpr int kRoomAround = kBorderMargin + kFrameWidth;  // cells between block and screen edge

// The cells the run's characters take: wide ones two.
int run_cells(const laid_run& r) {
  int cells = 0;
  // Ends: every round takes one character, at least one byte.
  for (uint32_t i = 0; i < r.n;) {
    int len = 1;
    cells += cell_width(char_at(laid_bytes.data() + r.at + i, r.n - i, &len));
    i += uint32_t(len);
  }
  return cells;
}

void take_run(int32_t row, int col, const char* text, int n, text_look look) {
  laid_runs.push_back({row, col, look, uint32_t(laid_bytes.size()), uint32_t(n)});
  laid_bytes.append(text, size_t(n));
}

void take_border(uint8_t fit, uint8_t style, text_look look) {
  has_border = true;
  border_fit = fit;
  border_kind = border_style_of(style);
  border_look = look;
}

struct rect {
  int x, y, w, h;
};

cell look_cell(text_look look) {
  cell c;
  c.fg = look.fg % kPaletteSize;
  c.bg = look.bg % kDarkColours;
  return c;
}

// Fills a rectangle, as far as it lies on the grid.
void fill(grid* g, rect r, const cell& c) {
  for (int y = std::max(r.y, 0); y < std::min(r.y + r.h, g->rows); ++y)
    for (int x = std::max(r.x, 0); x < std::min(r.x + r.w, g->cols); ++x) g->at(x, y) = c;
}

void put(grid* g, int x, int y, const cell& c) {
  if (x >= 0 && y >= 0 && x < g->cols && y < g->rows) g->at(x, y) = c;
}

// The border on the edge cells of r, in the border's look, as far as it lies on the grid.
void draw_frame(grid* g, rect r) {
  cell c = look_cell(border_look);
  c.style = border_kind;
  const int x1 = r.x + r.w - 1, y1 = r.y + r.h - 1;
  c.part = piece::horizontal;
  for (int x = r.x + 1; x < x1; ++x) put(g, x, r.y, c), put(g, x, y1, c);
  c.part = piece::vertical;
  for (int y = r.y + 1; y < y1; ++y) put(g, r.x, y, c), put(g, x1, y, c);
  c.part = piece::top_left, put(g, r.x, r.y, c);
  c.part = piece::top_right, put(g, x1, r.y, c);
  c.part = piece::bottom_left, put(g, r.x, y1, c);
  c.part = piece::bottom_right, put(g, x1, y1, c);
}

// The text block's runs with their top left cell at (x, y), cut to the area.
void draw_block(grid* g, int x, int y, rect area, bool blink_shown) {
  const int ax1 = std::max(area.x, 0), ay1 = std::max(area.y, 0);
  const int ax2 = std::min(area.x + area.w, g->cols), ay2 = std::min(area.y + area.h, g->rows);
  // The layout counts columns in characters: a wide character earlier in the row moves the
  // rest of the row one cell further right. A row's runs come one after another, left to right.
  int32_t row = -1;
  int wide_extra = 0;
  for (const laid_run& r : laid_runs) {
    if (r.row != row) row = r.row, wide_extra = 0;
    const int cy = y + r.row - 1;
    cell c = look_cell(r.look);
    c.blink = r.look.blink != 0;
    const bool hidden = c.blink && !blink_shown;
    int cx = x + r.col - block_left + wide_extra;
    // Ends: every round takes one character, at least one byte.
    for (uint32_t i = 0; i < r.n;) {
      int len = 1;
      const char32_t ch = char_at(laid_bytes.data() + r.at + i, r.n - i, &len);
      i += uint32_t(len);
      const int w = cell_width(ch);
      wide_extra += w - 1;
      const bool row_shows = cy >= ay1 && cy < ay2;
      const auto put_at = [&](int at_x) {
        g->at(at_x, cy) = c;
        if (c.blink) composed_blinking.push_back(size_t(cy) * size_t(g->cols) + size_t(at_x));
      };
      if (w == 2 && row_shows) {
        // Both halves or neither: a wide character cut by the edge shows as blanks.
        const bool whole = cx >= ax1 && cx + 1 < ax2;
        c.ch = hidden || !whole ? U' ' : ch;
        if (cx >= ax1 && cx < ax2) put_at(cx);
        c.ch = hidden || !whole ? U' ' : kWideTail;
        if (cx + 1 >= ax1 && cx + 1 < ax2) put_at(cx + 1);
      } else if (row_shows && cx >= ax1 && cx < ax2) {
        c.ch = hidden ? U' ' : ch;
        put_at(cx);
      }
      cx += w;
    }
  }
}


}  // namespace

const layout_sink kScreenSink{take_run, take_border};

void screen_reset_block() {
  block_left = INT_MAX;
  block_right = 0;
  block_rows = 0;
}

void screen_begin_walk() {
  laid_runs.clear();
  laid_bytes.clear();
  has_border = false;
}

void screen_end_walk() {
  // A row's right end counts the cells its wide characters take beyond one each.
  int32_t row = -1;
  int wide_extra = 0;
  for (const laid_run& r : laid_runs) {
    if (r.row != row) row = r.row, wide_extra = 0;
    const int cells = run_cells(r);
    const int chars = int(char_count(std::string_view(laid_bytes.data() + r.at, r.n)));
    block_left = std::min(block_left, r.col);
    block_right = std::max(block_right, r.col + wide_extra + cells);
    wide_extra += cells - chars;
    block_rows = std::max<int>(block_rows, r.row);
  }
}

void compose(grid* g, int cols, int rows, bool blink_shown, const std::string& notice) {
  g->cols = std::max(cols, 0);
  g->rows = std::max(rows, 0);
  g->cells.assign(size_t(g->cols) * size_t(g->rows), cell{});
  composed_blinking.clear();
  if (g->cells.empty()) return;
  const int bw = block_right > block_left ? block_right - block_left : 0;
  const int bh = block_rows;
  rect area{0, 0, g->cols, g->rows};
  if (has_border && border_fit == 0) {
    fill(g, area, look_cell(border_look));
    draw_frame(g, area);
    area = {kFrameWidth, kFrameWidth, g->cols - 2 * kFrameWidth, g->rows - 2 * kFrameWidth};
  }
  // Centred; a block wider than the area loses as much on either side, one taller than it shows
  // from its first line, below as much of the top of a fitted border as the room leaves.
  const int x = area.x + (area.w - bw) / 2;
  const int fitted_room = has_border && border_fit == 1 ? kRoomAround : 0;
  const int y = bh + 2 * fitted_room > area.h ? area.y + std::min(fitted_room, std::max(area.h - bh, 0))
                                              : area.y + (area.h - bh) / 2;
  if (has_border && border_fit == 1) {
    const rect box{x - kRoomAround, y - kRoomAround, bw + 2 * kRoomAround, bh + 2 * kRoomAround};
    fill(g, box, look_cell(border_look));
    draw_frame(g, box);
  }
  draw_block(g, x, y, area, blink_shown);
  if (!notice.empty()) put_notice(g, notice);
}

void put_notice(grid* g, const std::string& notice) {
  cell c;
  c.fg = kNoticeFg;
  c.bg = kNoticeBg;
  const int y = g->rows - 1;
  for (int x = 0; x < g->cols; ++x) {
    c.ch = size_t(x) < notice.size() ? char32_t(static_cast<uint8_t>(notice[size_t(x)])) : U' ';
    g->at(x, y) = c;
  }
}

void screen_needed(int* cols, int* rows) {
  const int bw = block_right > block_left ? block_right - block_left : 0;
  const int room = has_border ? 2 * kRoomAround : 2 * kBorderMargin;
  *cols = bw + room;
  *rows = block_rows + room;
}
