// The display's screen: the runs of text and the border that the layout hands out, gathered into
// the text block, and that block placed centred on a grid of cells with its border and a notice.
#include "screen/screen.h"

#include <algorithm>
#include <climits>
#include <cstring>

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

// Whether the n bytes from s are all ASCII, eight at a time: such a run is as many characters
// and cells as bytes.
bool is_ascii(const char* s, size_t n) {
  constexpr uint64_t kHighBits = 0x8080808080808080u;
  size_t i = 0;
  uint64_t high = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, s + i, 8);
    high |= w;
  }
  for (; i < n; ++i) high |= uint8_t(s[i]);
  return (high & kHighBits) == 0;
}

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

// The cells a composition writes, rows [y1, y2) and columns [x1, x2): the others stay as they are.
struct cell_span {
  int y1, y2, x1, x2;
};
constexpr cell_span kAllCells{0, INT_MAX, 0, INT_MAX};
cell_span writing = kAllCells;

// Fills a rectangle, as far as it lies on the grid and in the rows written: its first row cell
// by cell, the others copied from it.
void fill(grid* g, rect r, const cell& c) {
  const int x1 = std::max({r.x, 0, writing.x1}), x2 = std::min({r.x + r.w, g->cols, writing.x2});
  const int y1 = std::max({r.y, 0, writing.y1}), y2 = std::min({r.y + r.h, g->rows, writing.y2});
  if (x1 >= x2 || y1 >= y2) return;
  for (int x = x1; x < x2; ++x) g->at(x, y1) = c;
  for (int y = y1 + 1; y < y2; ++y) std::memcpy(&g->at(x1, y), &g->at(x1, y1), size_t(x2 - x1) * sizeof(cell));
}

void put(grid* g, int x, int y, const cell& c) {
  if (x >= 0 && y >= 0 && x < g->cols && y < g->rows && y >= writing.y1 && y < writing.y2 && x >= writing.x1 &&
      x < writing.x2)
    g->at(x, y) = c;
}

// The border on the edge cells of r, in the border's look, as far as it lies on the grid.
void draw_frame(grid* g, rect r) {
  cell c = look_cell(border_look);
  c.style = border_kind;
  const int x1 = r.x + r.w - 1, y1 = r.y + r.h - 1;
  c.part = piece::horizontal;
  for (const int y : {r.y, y1})
    if (y >= writing.y1 && y < writing.y2)
      for (int x = r.x + 1; x < x1; ++x) put(g, x, y, c);
  c.part = piece::vertical;
  for (int y = std::max(r.y + 1, writing.y1); y < std::min(y1, writing.y2); ++y) put(g, r.x, y, c), put(g, x1, y, c);
  c.part = piece::top_left, put(g, r.x, r.y, c);
  c.part = piece::top_right, put(g, x1, r.y, c);
  c.part = piece::bottom_left, put(g, r.x, y1, c);
  c.part = piece::bottom_right, put(g, x1, y1, c);
}

// The text block's runs with their top left cell at (x, y), cut to the area and the rows written.
void draw_block(grid* g, int x, int y, rect area, bool blink_shown) {
  const int ax1 = std::max({area.x, 0, writing.x1}), ay1 = std::max({area.y, 0, writing.y1});
  const int ax2 = std::min({area.x + area.w, g->cols, writing.x2}), ay2 = std::min({area.y + area.h, g->rows, writing.y2});
  if (ay1 >= ay2) return;
  // The layout counts columns in characters: a wide character earlier in the row moves the
  // rest of the row one cell further right. A row's runs come one after another, left to right,
  // and the rows in order: the walk starts at the first row written.
  const int32_t first_row = ay1 - y + 1;
  const auto from = std::lower_bound(laid_runs.begin(), laid_runs.end(), first_row,
                                     [](const laid_run& r, int32_t row) { return r.row < row; });
  int32_t row = -1;
  int wide_extra = 0;
  for (auto it = from; it != laid_runs.end(); ++it) {
    const laid_run& r = *it;
    if (r.row != row) row = r.row, wide_extra = 0;
    const int cy = y + r.row - 1;
    // Rows come in order: none after one below the area shows, and one above it shows nothing
    // (what its wide characters move stays in its own row).
    if (cy >= ay2) break;
    if (cy < ay1) continue;
    cell c = look_cell(r.look);
    c.blink = r.look.blink != 0;
    const bool hidden = c.blink && !blink_shown;
    int cx = x + r.col - block_left + wide_extra;
    const char* bytes = laid_bytes.data() + r.at;
    if (!c.blink && is_ascii(bytes, r.n)) {
      // One cell a byte: those that lie in the area are set as they come.
      const int from = std::max(cx, ax1), to = std::min(cx + int(r.n), ax2);
      for (int at_x = from; at_x < to; ++at_x) {
        c.ch = char32_t(uint8_t(bytes[at_x - cx]));
        g->at(at_x, cy) = c;
      }
      continue;
    }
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
    const bool ascii = is_ascii(laid_bytes.data() + r.at, r.n);
    const int cells = ascii ? int(r.n) : run_cells(r);
    const int chars = ascii ? int(r.n) : int(char_count(std::string_view(laid_bytes.data() + r.at, r.n)));
    block_left = std::min(block_left, r.col);
    block_right = std::max(block_right, r.col + wide_extra + cells);
    wide_extra += cells - chars;
    block_rows = std::max<int>(block_rows, r.row);
  }
}

namespace {

// Where a frame of cols x rows cells puts the block and its border.
struct placement {
  rect area;            // where the block shows
  int x, y;             // the block's top left cell
  bool screen_border;   // a border round the screen
  bool fitted_border;   // a border round the block
  rect box;             // the fitted border's box
};

placement place(int cols, int rows) {
  placement p{};
  const int bw = block_right > block_left ? block_right - block_left : 0;
  const int bh = block_rows;
  p.area = {0, 0, cols, rows};
  p.screen_border = has_border && border_fit == 0;
  p.fitted_border = has_border && border_fit == 1;
  if (p.screen_border) p.area = {kFrameWidth, kFrameWidth, cols - 2 * kFrameWidth, rows - 2 * kFrameWidth};
  // Centred; a block wider than the area loses as much on either side, one taller than it shows
  // from its first line, below as much of the top of a fitted border as the room leaves.
  p.x = p.area.x + (p.area.w - bw) / 2;
  const int fitted_room = p.fitted_border ? kRoomAround : 0;
  p.y = bh + 2 * fitted_room > p.area.h ? p.area.y + std::min(fitted_room, std::max(p.area.h - bh, 0))
                                        : p.area.y + (p.area.h - bh) / 2;
  p.box = {p.x - kRoomAround, p.y - kRoomAround, bw + 2 * kRoomAround, bh + 2 * kRoomAround};
  return p;
}

void put_notice_cells(grid* g, const std::string& notice, int x1, int x2);

// The cells of the span of the frame, over the blank cells they hold.
void compose_cells(grid* g, bool blink_shown, const std::string& notice, cell_span span) {
  const placement p = place(g->cols, g->rows);
  writing = span;
  if (p.screen_border) {
    const rect screen{0, 0, g->cols, g->rows};
    fill(g, screen, look_cell(border_look));
    draw_frame(g, screen);
  }
  if (p.fitted_border) {
    fill(g, p.box, look_cell(border_look));
    draw_frame(g, p.box);
  }
  draw_block(g, p.x, p.y, p.area, blink_shown);
  writing = kAllCells;
  if (!notice.empty() && g->rows - 1 >= span.y1 && g->rows - 1 < span.y2) put_notice_cells(g, notice, span.x1, span.x2);
}

// The notice's cells [x1, x2) of the bottom row.
void put_notice_cells(grid* g, const std::string& notice, int x1, int x2) {
  cell c;
  c.fg = kNoticeFg;
  c.bg = kNoticeBg;
  const int y = g->rows - 1;
  for (int x = std::max(x1, 0); x < std::min(x2, g->cols); ++x) {
    c.ch = size_t(x) < notice.size() ? char32_t(static_cast<uint8_t>(notice[size_t(x)])) : U' ';
    g->at(x, y) = c;
  }
}

bool same_look(const text_look& a, const text_look& b) { return a.bg == b.bg && a.fg == b.fg && a.blink == b.blink; }

// Whether a run of one frame and one of another draw the same.
bool same_run(const frame_inputs& a, const laid_run& r, const frame_inputs& b, const laid_run& q) {
  return r.col == q.col && r.n == q.n && same_look(r.look, q.look) &&
         std::memcmp(a.bytes.data() + r.at, b.bytes.data() + q.at, r.n) == 0;
}

// The layout columns [*lo, *hi) that runs [i, ie) of f take, widened to hold them; false when
// one of them is not ASCII, whose characters may take other cells than their columns.
bool widen_to_runs(const frame_inputs& f, size_t i, size_t ie, int* lo, int* hi) {
  for (; i < ie; ++i) {
    const laid_run& r = f.runs[i];
    if (!is_ascii(f.bytes.data() + r.at, r.n)) return false;
    *lo = std::min(*lo, r.col);
    *hi = std::max(*hi, r.col + int(r.n));
  }
  return true;
}

}  // namespace

void compose(grid* g, int cols, int rows, bool blink_shown, const std::string& notice) {
  g->reset(cols, rows, cell{});
  composed_blinking.clear();
  if (g->cells.empty()) return;
  compose_cells(g, blink_shown, notice, kAllCells);
}

void take_frame_inputs(frame_inputs* f, int cols, int rows, bool blink_shown, const std::string& notice) {
  f->cols = std::max(cols, 0);
  f->rows = std::max(rows, 0);
  f->blink_shown = blink_shown;
  f->notice = notice;
  f->has_border = has_border;
  f->border_fit = border_fit;
  f->border_kind = border_kind;
  f->border_look = border_look;
  f->block_left = block_left;
  f->block_right = block_right;
  f->block_rows = block_rows;
  f->runs = laid_runs;  // assigned: the room of the runs and bytes taken before is kept
  f->bytes = laid_bytes;
}

frame_inputs present_frame_inputs(int cols, int rows, bool blink_shown, const std::string& notice) {
  frame_inputs f;
  take_frame_inputs(&f, cols, rows, blink_shown, notice);
  return f;
}

bool spans_changed(const frame_inputs& was, const frame_inputs& now, std::vector<row_cells>* spans) {
  spans->clear();
  if (was.cols != now.cols || was.rows != now.rows || was.blink_shown != now.blink_shown ||
      was.notice != now.notice || was.has_border != now.has_border || was.border_fit != now.border_fit ||
      was.border_kind != now.border_kind || !same_look(was.border_look, now.border_look) ||
      was.block_left != now.block_left || was.block_right != now.block_right || was.block_rows != now.block_rows)
    return false;
  // The placement is the same: row r of the block is the same grid row in both.
  const placement p = place(now.cols, now.rows);
  size_t i = 0, j = 0;
  // Ends: every round takes the runs of one row from either frame, at least one run.
  while (i < was.runs.size() || j < now.runs.size()) {
    const int32_t r = std::min(i < was.runs.size() ? was.runs[i].row : INT32_MAX,
                               j < now.runs.size() ? now.runs[j].row : INT32_MAX);
    size_t ie = i, je = j;
    while (ie < was.runs.size() && was.runs[ie].row == r) ++ie;
    while (je < now.runs.size() && now.runs[je].row == r) ++je;
    const int64_t cy = int64_t(p.y) + r - 1;
    // Runs go left to right: the cells before the first that differs are drawn alike, and
    // behind the last run of either frame lie blanks in both.
    size_t k = 0;
    while (i + k < ie && j + k < je && same_run(was, was.runs[i + k], now, now.runs[j + k])) ++k;
    if (cy >= 0 && cy < now.rows && (i + k < ie || j + k < je)) {
      int lo = INT_MAX, hi = INT_MIN;
      row_cells span{int(cy), 0, now.cols};
      if (widen_to_runs(was, i + k, ie, &lo, &hi) && widen_to_runs(now, j + k, je, &lo, &hi)) {
        span.x1 = int(std::clamp<int64_t>(int64_t(p.x) + lo - now.block_left, 0, now.cols));
        span.x2 = int(std::clamp<int64_t>(int64_t(p.x) + hi - now.block_left, 0, now.cols));
      }
      if (span.x1 < span.x2) spans->push_back(span);
    }
    i = ie;
    j = je;
  }
  return true;
}

void compose_span(grid* g, const row_cells& span, bool blink_shown, const std::string& notice) {
  const int x1 = std::max(span.x1, 0), x2 = std::min(span.x2, g->cols);
  if (span.y < 0 || span.y >= g->rows || x1 >= x2) return;
  std::fill_n(&g->at(x1, span.y), size_t(x2 - x1), cell{});
  compose_cells(g, blink_shown, notice, {span.y, span.y + 1, x1, x2});
}

void put_notice(grid* g, const std::string& notice) { put_notice_cells(g, notice, 0, g->cols); }

void screen_needed(int* cols, int* rows) {
  const int bw = block_right > block_left ? block_right - block_left : 0;
  const int room = has_border ? 2 * kRoomAround : 2 * kBorderMargin;
  *cols = bw + room;
  *rows = block_rows + room;
}
