// The display's drawing surface: the characters of text bytes and of border pieces, and the
// lines each border style is drawn in.
#include "screen/grid.h"

#include <algorithm>
#include <utility>

namespace {

constexpr char32_t kFirstPrintable = 32;
constexpr char32_t kDelete = 127;
constexpr char32_t kFirstLatin1Printable = 160;  // 128..159 are control characters
constexpr char32_t kUnshown = U'?';

// Each style's pieces in the order of the piece enumeration after none: top left, top right,
// bottom left, bottom right, horizontal, vertical.
struct style_chars {
  char32_t c[6];
};
constexpr style_chars kStyleChars[] = {
    {{U'┌', U'┐', U'└', U'┘', U'┈', U'┊'}},  // THIN: light quadruple dashes
    {{U'┏', U'┓', U'┗', U'┛', U'━', U'┃'}},  // THICK
    {{U'┌', U'┐', U'└', U'┘', U'─', U'│'}},  // SINGLE
    {{U'╔', U'╗', U'╚', U'╝', U'═', U'║'}},  // DOUBLE
    {{U'╒', U'╕', U'╘', U'╛', U'═', U'│'}},  // DOUBLETOP: double top and bottom, single sides
    {{U'╓', U'╖', U'╙', U'╜', U'─', U'║'}},  // SINGLETOP: single top and bottom, double sides
};

constexpr frame_strokes kStyleStrokes[] = {
    {stroke::hairline, stroke::hairline},
    {stroke::heavy, stroke::heavy},
    {stroke::light, stroke::light},
    {stroke::twin, stroke::twin},
    {stroke::twin, stroke::light},
    {stroke::light, stroke::twin},
};

// Line widths of the border in a cell of width w: a hairline is one pixel, the lightest line a
// screen draws; a twin line is two light lines `gap` apart from the centre.
struct pen_widths {
  int light, heavy, gap;
};
pen_widths widths_for(int w) {
  const int light = std::max(1, (w + 4) / 8);
  return {light, std::max(light + 1, (w + 2) / 4), std::max(light + 1, w / 5)};
}

int width_of(stroke s, const pen_widths& pw) {
  if (s == stroke::hairline) return 1;
  return s == stroke::heavy ? pw.heavy : pw.light;
}

// Offsets from the cell's centre line of the lines of a stroke: one line, or two for a twin.
int offsets_of(stroke s, const pen_widths& pw, int out[2]) {
  if (s != stroke::twin) return out[0] = 0, 1;
  out[0] = -pw.gap;
  out[1] = pw.gap;
  return 2;
}

// A line of thickness t along x from a to b at y (or along y when vertical), in cell pixels.
bar_rect bar(bool vertical, int a, int b, int at, int t) {
  if (b < a) std::swap(a, b);
  return vertical ? bar_rect{at - t / 2, a, t, b - a} : bar_rect{a, at - t / 2, b - a, t};
}

}  // namespace

void grid::reset(int new_cols, int new_rows, const cell& c) {
  cols = std::max(new_cols, 0);
  rows = std::max(new_rows, 0);
  const size_t n = size_t(cols) * size_t(rows);
  cells.resize(n);
  if (n == 0) return;
  // The first cell set, then the set part copied behind itself, doubling: a frame of a wall
  // screen has some hundred thousand cells, and block copies are far cheaper than a cell at a time.
  cells[0] = c;
  for (size_t done = 1; done < n;) {
    const size_t take = std::min(done, n - done);
    std::memcpy(&cells[done], &cells[0], take * sizeof(cell));
    done += take;
  }
}

char32_t shown_char(char32_t c) {
  if (c < kFirstPrintable || (c >= kDelete && c < kFirstLatin1Printable) || c > 0x10FFFF) return kUnshown;
  return c;
}

uint8_t border_style_of(uint8_t style) {
  return style >= kStyleThin && style <= kStyleSingleTop ? style : kStyleThin;
}

char32_t char_of_piece(piece part, uint8_t style) {
  if (part == piece::none) return U' ';
  if (part == piece::half_block) {
    constexpr char32_t kHalves[] = {U' ', U'▀', U'▄', U'█'};
    return kHalves[style & (kUpperHalf | kLowerHalf)];
  }
  return kStyleChars[border_style_of(style) - 1].c[int(part) - 1];
}

frame_strokes strokes_of(uint8_t style) { return kStyleStrokes[border_style_of(style) - 1]; }

int piece_bars(const cell& c, int x, int y, int w, int h, bar_rect out[kMaxPieceBars]) {
  if (c.part == piece::none) return 0;
  if (c.part == piece::half_block) {
    const int half = h / 2;
    int n = 0;
    if (c.style & kUpperHalf) out[n++] = {x, y, w, half};
    if (c.style & kLowerHalf) out[n++] = {x, y + half, w, h - half};
    return n;
  }
  const frame_strokes fs = strokes_of(c.style);
  const pen_widths pw = widths_for(w);
  const int cx = x + w / 2, cy = y + h / 2;
  const int right_edge = x + w, bottom_edge = y + h;
  int ho[2], vo[2];
  const int nh = offsets_of(fs.horizontal, pw, ho), nv = offsets_of(fs.vertical, pw, vo);
  const int th = width_of(fs.horizontal, pw), tv = width_of(fs.vertical, pw);
  int n = 0;
  if (c.part == piece::horizontal) {
    for (int i = 0; i < nh; ++i) out[n++] = bar(false, x, right_edge, cy + ho[i], th);
    return n;
  }
  if (c.part == piece::vertical) {
    for (int i = 0; i < nv; ++i) out[n++] = bar(true, y, bottom_edge, cx + vo[i], tv);
    return n;
  }
  const bool right = c.part == piece::top_left || c.part == piece::bottom_left;
  const bool down = c.part == piece::top_left || c.part == piece::top_right;
  const int dx = right ? 1 : -1, dy = down ? 1 : -1;
  const int x_end = right ? right_edge : x, y_end = down ? bottom_edge : y;
  // In the corner's own frame the offsets grow towards the inside of the box. Each line runs
  // from its joint, where it covers the whole width of the line it meets, to the cell's edge.
  for (int i = 0; i < nh; ++i) {
    const int o = ho[i];
    const int joint = cx + dx * (nv == 2 ? (nh == 2 ? o : -pw.gap) : 0);
    const int a = dx > 0 ? joint - tv / 2 : x_end, b = dx > 0 ? x_end : joint - tv / 2 + tv;
    out[n++] = bar(false, a, b, cy + dy * o, th);
  }
  for (int i = 0; i < nv; ++i) {
    const int o = vo[i];
    const int joint = cy + dy * (nh == 2 ? (nv == 2 ? o : -pw.gap) : 0);
    const int a = dy > 0 ? joint - th / 2 : y_end, b = dy > 0 ? y_end : joint - th / 2 + th;
    out[n++] = bar(true, a, b, cx + dx * o, tv);
  }
  return n;
}
