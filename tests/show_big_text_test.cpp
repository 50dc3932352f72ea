// Tests of big text: the glyphs come from the Terminus font through FreeType, each cell becomes a
// block of scale x scale cells in half blocks with the cell's colours, border pieces run through
// the middle of their blocks, and --scale auto takes the largest scale that fits.
#include <gtest/gtest.h>

#include <string>

#include "screen/big_text.h"
#include "screen/grid.h"

namespace {

// The glyph as rows of '#' and '.'.
std::string picture(const std::string& g, int scale) {
  std::string s;
  for (int y = 0; y < 2 * scale; ++y) {
    for (int x = 0; x < scale; ++x) s += g[size_t(y * scale + x)] ? '#' : '.';
    s += '\n';
  }
  return s;
}

class BigText : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    if (!big_font_open(&error)) GTEST_SKIP() << error;
  }
};

// At a scale the font has a strike of (8: 8 x 16 pixels) the glyph is the font's own: a bar is one
// column of lit pixels, a blank has none, and letters differ.
TEST_F(BigText, GlyphsAreTheFontsOwn) {
  const std::string bar = big_glyph(U'|', 8), blank = big_glyph(U' ', 8);
  ASSERT_EQ(bar.size(), 8u * 16u);
  EXPECT_EQ(blank, std::string(8 * 16, '\0'));
  int columns_lit = 0;
  for (int x = 0; x < 8; ++x) {
    int lit = 0;
    for (int y = 0; y < 16; ++y) lit += bar[size_t(y * 8 + x)];
    columns_lit += lit > 8;
  }
  EXPECT_GE(columns_lit, 1) << picture(bar, 8);
  EXPECT_LE(columns_lit, 2) << picture(bar, 8);
  EXPECT_NE(big_glyph(U'O', 8), big_glyph(U'C', 8));
  // Latin-1 letters are the font's too.
  EXPECT_NE(big_glyph(U'\u00e9', 8), big_glyph(U'e', 8));
  // At every scale the glyph has its size, and a digit some pixels lit.
  for (int scale = 2; scale <= 20; ++scale) {
    const std::string g = big_glyph(U'8', scale);
    ASSERT_EQ(g.size(), size_t(2 * scale * scale)) << scale;
    EXPECT_NE(g.find('\1'), std::string::npos) << scale;
  }
}

// A cell becomes a block of half blocks in its own colours and blink; its pixels pair into cells
// two at a time, upper and lower.
TEST_F(BigText, ACellBecomesABlockOfHalfBlocksInItsColours) {
  grid small;
  small.cols = 1;
  small.rows = 1;
  cell c;
  c.ch = U'H';
  c.fg = 14;
  c.bg = 1;
  c.blink = true;
  small.cells = {c};
  grid big;
  draw_big(small, 8, &big, 8, 8);
  const std::string g = big_glyph(U'H', 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const cell& b = big.at(x, y);
      const bool upper = g[size_t(2 * y * 8 + x)] != 0, lower = g[size_t((2 * y + 1) * 8 + x)] != 0;
      EXPECT_EQ(b.part == piece::half_block, upper || lower) << x << "," << y;
      if (b.part == piece::half_block) {
        EXPECT_EQ(b.style, (upper ? kUpperHalf : 0) | (lower ? kLowerHalf : 0));
      }
      EXPECT_EQ(b.fg, 14);
      EXPECT_EQ(b.bg, 1);
      EXPECT_TRUE(b.blink);
    }
  EXPECT_EQ(char_of_piece(piece::half_block, kUpperHalf | kLowerHalf), U'█');
  EXPECT_EQ(char_of_piece(piece::half_block, kLowerHalf), U'▄');
}

// Border pieces keep their look: lines through the middle of their blocks, joined at the corners;
// the big grid is centred on the screen, and what does not fit is cut.
TEST(BigBorder, PiecesRunThroughTheMiddleOfTheirBlocks) {
  grid small;
  small.cols = 2;
  small.rows = 1;
  cell corner, line;
  corner.part = piece::top_left;
  line.part = piece::horizontal;
  small.cells = {corner, line};
  grid big;
  draw_big(small, 4, &big, 10, 5);  // 8 x 4 centred: one column and half a row spare
  ASSERT_EQ(big.cols, 10);
  const int my = 0 + 2, mx = 1 + 2;   // the middle of the corner's block
  EXPECT_EQ(big.at(mx, my).part, piece::top_left);
  EXPECT_EQ(big.at(mx + 1, my).part, piece::horizontal);
  EXPECT_EQ(big.at(8, my).part, piece::horizontal);  // through the next block to its edge
  EXPECT_EQ(big.at(mx, my + 1).part, piece::vertical);
  EXPECT_EQ(big.at(mx - 1, my).part, piece::none);
  EXPECT_EQ(big.at(mx, my - 1).part, piece::none);
  EXPECT_EQ(big.at(0, my).part, piece::none);
}

TEST(BigScale, AutoTakesTheLargestThatFits) {
  struct Case {
    int need_cols, need_rows, cols, rows, scale;
  } const cases[] = {
      {40, 10, 80, 25, 2},   {40, 10, 200, 60, 5}, {40, 10, 39, 25, 1},
      {0, 0, 80, 25, 25},    {1, 1, 1000, 1000, kMaxScale},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fitting_scale(c.need_cols, c.need_rows, c.cols, c.rows), c.scale)
        << c.need_cols << "x" << c.need_rows << " on " << c.cols << "x" << c.rows;
}

}  // namespace
