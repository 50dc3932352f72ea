// Big text from the glyphs of a bitmap font, read with FreeType and drawn in half blocks.
#include "platform/text_encoding.h"
#include "screen/big_text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <map>
#include <utility>

namespace {

constexpr int kSamples = 4;  // points each way over a pixel's area when a glyph is sampled
constexpr int kLitShareNum = 3, kLitShareDen = 8;  // share of them on the glyph that lights it

FT_Library library = nullptr;
FT_Face face = nullptr;
bool tried = false;
std::string open_error;

// Glyphs already drawn at a scale, by character and scale.
std::map<std::pair<char32_t, int>, std::string> glyph_cache;

// The strike to sample a glyph of the given width from: the narrowest at least that wide, or the
// widest there is. Sampled down, a pixel is lit when enough of its area is (a stroke that covers
// most of a pixel stays, one that grazes it does not); sampled up, pixels repeat.
int strike_for(int width) {
  int best = -1;
  for (int i = 0; i < face->num_fixed_sizes; ++i) {
    const int w = face->available_sizes[i].width;
    if (w >= width && (best < 0 || w < face->available_sizes[best].width)) best = i;
  }
  if (best >= 0) return best;
  for (int i = 0; i < face->num_fixed_sizes; ++i)
    if (best < 0 || face->available_sizes[i].width > face->available_sizes[best].width) best = i;
  return best;
}

std::string render_glyph(char32_t c, int scale) {
  const int w = scale, h = 2 * scale;
  if (face == nullptr || face->num_fixed_sizes == 0) return {};
  const FT_UInt index = FT_Get_Char_Index(face, FT_ULong(c));
  if (index == 0 && c != U' ') return {};
  const int strike = strike_for(w);
  if (FT_Select_Size(face, strike) != 0) return {};
  if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return {};
  const FT_Bitmap& b = face->glyph->bitmap;
  const int cell_w = face->available_sizes[strike].width, cell_h = face->available_sizes[strike].height;
  const int ascent = int(face->size->metrics.ascender >> 6);
  // The glyph's pixels on the strike's whole cell, baseline at the ascent.
  auto lit = [&](int x, int y) {
    const int bx = x - face->glyph->bitmap_left, by = y - (ascent - face->glyph->bitmap_top);
    if (bx < 0 || by < 0 || bx >= int(b.width) || by >= int(b.rows)) return false;
    return (b.buffer[by * b.pitch + bx / 8] >> (7 - bx % 8) & 1) != 0;
  };
  std::string out(size_t(w) * size_t(h), '\0');
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Points spread over the pixel's area of the strike's cell: lit when enough of them fall
      // on lit pixels of the strike.
      int on = 0;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx)
          on += lit(((x * kSamples + sx) * 2 + 1) * cell_w / (2 * w * kSamples),
                    ((y * kSamples + sy) * 2 + 1) * cell_h / (2 * h * kSamples));
      out[size_t(y) * size_t(w) + size_t(x)] = on * kLitShareDen >= kLitShareNum * kSamples * kSamples ? 1 : 0;
    }
  return out;
}

void put(grid* g, int x, int y, const cell& c) {
  if (x >= 0 && y >= 0 && x < g->cols && y < g->rows) g->at(x, y) = c;
}

// A border piece through the middle of its block: lines from the centre to the edges it joins.
void draw_big_piece(grid* big, int bx, int by, int scale, const cell& c) {
  const int mx = bx + scale / 2, my = by + scale / 2;
  cell line = c;
  const bool left = c.part == piece::horizontal || c.part == piece::top_right || c.part == piece::bottom_right;
  const bool right = c.part == piece::horizontal || c.part == piece::top_left || c.part == piece::bottom_left;
  const bool up = c.part == piece::vertical || c.part == piece::bottom_left || c.part == piece::bottom_right;
  const bool down = c.part == piece::vertical || c.part == piece::top_left || c.part == piece::top_right;
  line.part = piece::horizontal;
  for (int x = left ? bx : mx + 1; x < (right ? bx + scale : mx); ++x) put(big, x, my, line);
  line.part = piece::vertical;
  for (int y = up ? by : my + 1; y < (down ? by + scale : my); ++y) put(big, mx, y, line);
  if (c.part != piece::horizontal && c.part != piece::vertical) put(big, mx, my, c);
}

}  // namespace

bool big_font_open(std::string* error) {
  if (!tried) {
    tried = true;
    if (FT_Init_FreeType(&library) != 0) {
      open_error = "the font library cannot start";
    } else if (FT_New_Face(library, kBigTextFont, 0, &face) != 0) {
      face = nullptr;
      open_error = std::string("cannot read the font ") + kBigTextFont + " (package fonts-terminus-otb)";
    } else if (face->num_fixed_sizes == 0) {
      open_error = std::string("the font ") + kBigTextFont + " has no bitmap sizes";
    }
  }
  if (!open_error.empty() && error) *error = open_error;
  return open_error.empty();
}

int fitting_scale(int need_cols, int need_rows, int cols, int rows) {
  need_cols = std::max(need_cols, 1);
  need_rows = std::max(need_rows, 1);
  return std::clamp(std::min(cols / need_cols, rows / need_rows), 1, kMaxScale);
}

std::string big_glyph(char32_t c, int scale) {
  const auto key = std::make_pair(c, scale);
  if (auto it = glyph_cache.find(key); it != glyph_cache.end()) return it->second;
  return glyph_cache[key] = render_glyph(c, scale);
}

void draw_big(const grid& small, int scale, grid* big, int cols, int rows) {
  scale = std::clamp(scale, 1, kMaxScale);
  big->reset(cols, rows, cell{});
  // Centred as the small grid was: the spare cells of the big one split on either side.
  const int ox = (big->cols - small.cols * scale) / 2, oy = (big->rows - small.rows * scale) / 2;
  for (int y = 0; y < small.rows; ++y)
    for (int x = 0; x < small.cols; ++x) {
      const cell& c = small.at(x, y);
      const int bx = ox + x * scale, by = oy + y * scale;
      cell back = c;
      back.part = piece::none;
      back.ch = U' ';
      for (int dy = 0; dy < scale; ++dy)
        for (int dx = 0; dx < scale; ++dx) put(big, bx + dx, by + dy, back);
      if (c.part != piece::none) {
        draw_big_piece(big, bx, by, scale, c);
        continue;
      }
      if (c.ch == U' ' || c.ch == kWideTail) continue;
      const std::string g = big_glyph(shown_char(c.ch), scale);
      for (int dy = 0; dy < scale; ++dy)
        for (int dx = 0; dx < scale; ++dx) {
          const auto at = [&](int row) { return g.empty() || g[size_t(row) * size_t(scale) + size_t(dx)] != 0; };
          const uint8_t halves = uint8_t((at(2 * dy) ? kUpperHalf : 0) | (at(2 * dy + 1) ? kLowerHalf : 0));
          if (halves == 0) continue;
          cell h = back;
          h.part = piece::half_block;
          h.style = halves;
          put(big, bx + dx, by + dy, h);
        }
    }
}
