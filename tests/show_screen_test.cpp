// Tests of the display's screen: the block centred and cut at the edges, the border of each
// style fitted or round the screen, blinking, the notice line, and the --once frame's bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "show/ansi_frame.h"
#include "screen/grid.h"
#include "screen/screen.h"

namespace {

constexpr text_look kYellow{0, 14, 0};
constexpr text_look kBlinkRedOnBlue{1, 12, 1};

class Screen : public ::testing::Test {
 protected:
  void SetUp() override {
    screen_reset_block();
    screen_begin_walk();
  }
  // A run as the layout hands it out.
  void Run(int16_t row, int col, const std::string& text, text_look look = kYellow) {
    kScreenSink.run(row, col, text.data(), int(text.size()), look);
  }
  void Border(uint8_t fit, uint8_t style, text_look look = kDefaultLook) {
    kScreenSink.border(fit, style, look);
  }
  grid Compose(int cols, int rows, bool blink_shown = true, const std::string& notice = "") {
    screen_end_walk();
    grid g;
    compose(&g, cols, rows, blink_shown, notice);
    return g;
  }
  // Row y as characters: bytes as themselves, border pieces as their Unicode characters.
  static std::string Row(const grid& g, int y) {
    std::string s;
    for (int x = 0; x < g.cols; ++x) {
      const cell& c = g.at(x, y);
      if (c.part == piece::none && c.ch == kWideTail) continue;  // shown by the wide one
      append_utf8(&s, c.part == piece::none ? shown_char(c.ch) : char_of_piece(c.part, c.style));
    }
    return s;
  }
};

TEST_F(Screen, BlockIsCentredKeepingTheLayoutsColumns) {
  Run(1, 2, "abc");
  Run(2, 1, "wxyz");  // a line one column further left
  const grid g = Compose(10, 4);
  EXPECT_EQ(Row(g, 0), "          ");
  EXPECT_EQ(Row(g, 1), "    abc   ");
  EXPECT_EQ(Row(g, 2), "   wxyz   ");
  EXPECT_EQ(g.at(4, 1).fg, 14);
  EXPECT_EQ(g.at(0, 1).fg, 15);  // the screen round the text keeps the defaults
}

TEST_F(Screen, FittedBorderOfEachStyleGoesRoundTheBlockOneCellAway) {
  struct Case {
    uint8_t style;
    const char* top;
    const char* side;
    const char* bottom;
  };
  const Case cases[] = {
      {kStyleThin, "┌┈┈┈┈┐", "┊", "└┈┈┈┈┘"},     {kStyleThick, "┏━━━━┓", "┃", "┗━━━━┛"},
      {kStyleSingle, "┌────┐", "│", "└────┘"},   {kStyleDouble, "╔════╗", "║", "╚════╝"},
      {kStyleDoubleTop, "╒════╕", "│", "╘════╛"}, {kStyleSingleTop, "╓────╖", "║", "╙────╜"},
      {0, "┌┈┈┈┈┐", "┊", "└┈┈┈┈┘"},  // a style the escape cannot hold is the default
  };
  for (const Case& c : cases) {
    SetUp();
    Border(1, c.style);
    Run(1, 1, "ab");
    const grid g = Compose(8, 7);
    const std::string side = c.side;
    EXPECT_EQ(Row(g, 0), "        ") << int(c.style);
    EXPECT_EQ(Row(g, 1), std::string(" ") + c.top + " ") << int(c.style);
    EXPECT_EQ(Row(g, 2), " " + side + "    " + side + " ") << int(c.style);
    EXPECT_EQ(Row(g, 3), " " + side + " ab " + side + " ") << int(c.style);
    EXPECT_EQ(Row(g, 4), " " + side + "    " + side + " ") << int(c.style);
    EXPECT_EQ(Row(g, 5), std::string(" ") + c.bottom + " ") << int(c.style);
  }
}

TEST_F(Screen, TheBorderTakesTheLookBeforeItAndFillsItsBox) {
  Border(1, kStyleDouble, text_look{1, 15, 0});  // white on blue
  Run(1, 1, "ab");
  const grid g = Compose(8, 7);
  EXPECT_EQ(g.at(1, 1).fg, 15);
  EXPECT_EQ(g.at(1, 1).bg, 1);
  EXPECT_EQ(g.at(3, 2).bg, 1);  // the margin inside the box
  EXPECT_EQ(g.at(0, 0).bg, 0);  // outside it
}

TEST_F(Screen, TheLastBorderEscapeCounts) {
  Border(1, kStyleDouble);
  Border(0, kStyleThick);
  Run(1, 1, "ab");
  const grid g = Compose(6, 5);
  EXPECT_EQ(Row(g, 0), "┏━━━━┓");
  EXPECT_EQ(Row(g, 2), "┃ ab ┃");
  EXPECT_EQ(Row(g, 4), "┗━━━━┛");
}

TEST_F(Screen, BorderRoundTheScreenCutsTheTextInsideIt) {
  Border(0, kStyleSingle);
  Run(1, 1, "abcdefgh");
  const grid g = Compose(6, 3);
  EXPECT_EQ(Row(g, 0), "┌────┐");
  EXPECT_EQ(Row(g, 1), "│cdef│");
  EXPECT_EQ(Row(g, 2), "└────┘");
}

TEST_F(Screen, TextWiderAndTallerThanTheScreenIsCutAtItsEdgesNeverWrapped) {
  Run(1, 0, "0123456789");
  Run(2, 0, "abcdefghij");
  Run(3, 0, "ABCDEFGHIJ");
  const grid g = Compose(4, 2);
  EXPECT_EQ(Row(g, 0), "3456");  // from the first row, the middle columns
  EXPECT_EQ(Row(g, 1), "defg");
}

// A block taller than the room shows from its first line: inside a border round the screen, and
// below as much of the top of a fitted border as the room leaves above it; a block that fits
// stays centred.
TEST_F(Screen, ATallBlockShowsFromItsFirstLine) {
  struct Case {
    int fit;  // -1: no border
    int rows;
    const char* first;   // row 0
    const char* second;  // row 1
  } cases[] = {
      {-1, 2, "ab", "cd"},
      {-1, 5, "  ", "ab"},  // fits: centred
      {0, 3, "┌──┐", "│ab│"},
      {1, 5, "┌────┐", "│    │"},  // the border's top and its margin above the first line
      {1, 4, "│    │", "│ ab │"},  // room for the margin only
      {1, 2, "│ ab │", "│ cd │"},  // no room above the first line
  };
  for (const Case& c : cases) {
    SetUp();
    if (c.fit >= 0) Border(uint8_t(c.fit), kStyleSingle);
    Run(1, 0, "ab");
    Run(2, 0, "cd");
    Run(3, 0, "ef");
    const int cols = c.fit == 1 ? 6 : c.fit == 0 ? 4 : 2;
    const grid g = Compose(cols, c.rows);
    EXPECT_EQ(Row(g, 0), c.first) << c.fit << " " << c.rows;
    EXPECT_EQ(Row(g, 1), c.second) << c.fit << " " << c.rows;
  }
}

TEST_F(Screen, BlinkingTextHidesInTheSecondHalfKeepingItsBackground) {
  Run(1, 0, "on", kBlinkRedOnBlue);
  Run(1, 2, "ok");
  grid g = Compose(4, 1, true);
  EXPECT_EQ(Row(g, 0), "onok");
  EXPECT_TRUE(g.at(0, 0).blink);
  EXPECT_FALSE(g.at(2, 0).blink);
  g = Compose(4, 1, false);
  EXPECT_EQ(Row(g, 0), "  ok");
  EXPECT_EQ(g.at(0, 0).bg, 1);
}

TEST_F(Screen, NoticeTakesTheBottomRowCutToTheWidth) {
  Run(1, 0, "a");
  const grid g = Compose(5, 3, true, "file gone");
  EXPECT_EQ(Row(g, 1), "  a  ");
  EXPECT_EQ(Row(g, 2), "file ");
  EXPECT_EQ(g.at(0, 2).bg, kColourRed);
}

TEST_F(Screen, BlockOnlyGrowsUntilTheTextIsReadAgain) {
  Run(1, 0, "wide line");
  screen_end_walk();
  screen_begin_walk();
  Run(1, 0, "short");
  grid g = Compose(11, 1);
  EXPECT_EQ(Row(g, 0), " short     ");  // placed as the wide line was
  screen_reset_block();
  g = Compose(11, 1);
  EXPECT_EQ(Row(g, 0), "   short   ");
}

// A frame whose runs changed in some rows, the cells they may change composed again over it, is the frame
// composed whole: text changed, a row's runs added or gone, blinking text in either half, wide
// characters, a border round the block or the screen, a notice over the last block row, a block
// taller than the screen. Another border, notice or extent of the block composes the whole frame.
TEST_F(Screen, CellsComposedAgainGiveTheWholeFrame) {
  struct Line {
    int16_t row;
    int col;
    const char* text;
    text_look look;
  };
  const std::vector<Line> before = {{1, 0, "12:00:01", kYellow}, {2, 2, "days", kDefaultLook},
                                    {2, 7, "left", kBlinkRedOnBlue}, {3, 0, "日本 x", kYellow},
                                    {5, 1, "end", kDefaultLook}};
  struct Case {
    const char* what;
    std::vector<Line> after;
    int border;  // -1 none, 0 round the screen, 1 round the block
    int cols, rows;
    const char* notice;
  } cases[] = {
      {"a second on", {{1, 0, "12:00:02", kYellow}, {2, 2, "days", kDefaultLook}, {2, 7, "left", kBlinkRedOnBlue},
                       {3, 0, "日本 x", kYellow}, {5, 1, "end", kDefaultLook}}, -1, 16, 8, ""},
      {"a run gone, a row added", {{1, 0, "12:00:01", kYellow}, {2, 2, "days", kDefaultLook},
                                   {3, 0, "本日 y", kYellow}, {4, 3, "new", kBlinkRedOnBlue}, {5, 1, "end", kDefaultLook}},
       1, 18, 10, ""},
      {"a look changed", {{1, 0, "12:00:01", kBlinkRedOnBlue}, {2, 2, "days", kDefaultLook},
                          {2, 7, "left", kYellow}, {3, 0, "日本 x", kYellow}, {5, 1, "end", kDefaultLook}},
       0, 16, 9, ""},
      {"under a notice", {{1, 0, "12:00:01", kYellow}, {2, 2, "days", kDefaultLook}, {2, 7, "left", kBlinkRedOnBlue},
                          {3, 0, "日本 x", kYellow}, {5, 1, "END", kDefaultLook}}, -1, 14, 5, "file gone"},
      {"taller than the screen", {{1, 0, "12:00:09", kYellow}, {3, 0, "x 日本", kYellow}, {5, 1, "END", kDefaultLook}},
       1, 12, 3, ""},
      {"a run moved left and shorter", {{1, 0, "12:00:01", kYellow}, {2, 0, "dy", kDefaultLook},
                                        {2, 7, "left", kBlinkRedOnBlue}, {3, 0, "日本 x", kYellow}, {5, 1, "end", kDefaultLook}},
       1, 16, 12, ""},
      {"wider than the screen", {{1, 0, "12:00:09", kYellow}, {2, 2, "days", kBlinkRedOnBlue}, {3, 0, "日本 x", kDefaultLook}},
       -1, 5, 8, ""},
  };
  const auto walk = [&](const std::vector<Line>& lines, int border) {
    screen_begin_walk();
    if (border >= 0) Border(uint8_t(border), kStyleDouble, kBlinkRedOnBlue);
    for (const Line& l : lines) Run(l.row, l.col, l.text, l.look);
    screen_end_walk();
  };
  for (const Case& c : cases) {
    for (const bool half : {true, false}) {
      SetUp();
      walk(before, c.border);
      grid g;
      compose(&g, c.cols, c.rows, half, c.notice);
      const frame_inputs was = present_frame_inputs(c.cols, c.rows, half, c.notice);
      walk(c.after, c.border);
      const frame_inputs now = present_frame_inputs(c.cols, c.rows, half, c.notice);
      std::vector<row_cells> spans;
      ASSERT_TRUE(spans_changed(was, now, &spans)) << c.what;
      for (const row_cells& span : spans) compose_span(&g, span, half, c.notice);
      grid whole;
      compose(&whole, c.cols, c.rows, half, c.notice);
      for (int y = 0; y < c.rows; ++y) {
        EXPECT_EQ(Row(g, y), Row(whole, y)) << c.what << (half ? "" : ", hidden half") << ", row " << y;
        EXPECT_TRUE(same_cells(&g.at(0, y), &whole.at(0, y), size_t(c.cols))) << c.what << ", row " << y;
      }
    }
  }
  // What moves the whole frame: another border, notice, half of the blink or block.
  SetUp();
  walk(before, -1);
  const frame_inputs was = present_frame_inputs(16, 8, true, "");
  std::vector<row_cells> rows;
  EXPECT_FALSE(spans_changed(was, present_frame_inputs(16, 8, true, "file gone"), &rows));
  EXPECT_FALSE(spans_changed(was, present_frame_inputs(16, 8, false, ""), &rows));
  EXPECT_FALSE(spans_changed(was, present_frame_inputs(17, 8, true, ""), &rows));
  walk(before, 1);
  EXPECT_FALSE(spans_changed(was, present_frame_inputs(16, 8, true, ""), &rows)) << "a border";
  SetUp();
  walk(before, -1);
  const frame_inputs narrow = present_frame_inputs(16, 8, true, "");
  walk({{1, 0, "a wider line than all", kYellow}}, -1);
  EXPECT_FALSE(spans_changed(narrow, present_frame_inputs(16, 8, true, ""), &rows)) << "the block grew";
  walk(before, -1);
  EXPECT_TRUE(spans_changed(present_frame_inputs(16, 8, true, ""), present_frame_inputs(16, 8, true, ""), &rows));
  EXPECT_TRUE(rows.empty()) << "the same runs change no row";
}

TEST_F(Screen, NeededSizeLeavesRoomForMarginAndBorder) {
  Run(1, 3, "abcd");
  Run(2, 3, "ef");
  screen_end_walk();
  int cols = 0, rows = 0;
  screen_needed(&cols, &rows);
  EXPECT_EQ(cols, 6);
  EXPECT_EQ(rows, 4);
  Border(1, kStyleThin);
  screen_needed(&cols, &rows);
  EXPECT_EQ(cols, 8);
  EXPECT_EQ(rows, 6);
}

TEST(AnsiFrame, EveryRowSetsItsColoursAndEndsReset) {
  grid g;
  g.cols = 3;
  g.rows = 2;
  g.cells.assign(6, cell{});
  g.at(1, 0).fg = 14;  // yellow: bright
  g.at(1, 0).bg = 1;   // blue: terminal colour 4
  g.at(1, 0).ch = U'A';
  g.at(2, 0).fg = 4;  // red: terminal colour 1
  g.at(2, 0).blink = true;
  g.at(2, 0).ch = U'b';
  g.at(0, 1).ch = 0xE9;  // e acute
  g.at(1, 1).ch = 0x1B;  // a control character is never sent to the terminal
  g.at(2, 1).part = piece::horizontal;
  g.at(2, 1).style = kStyleDouble;
  EXPECT_EQ(ansi_frame(g),
            "\x1b[0;97;40m \x1b[0;93;44mA\x1b[0;31;40;5mb\x1b[0m\n"
            "\x1b[0;97;40m\xc3\xa9?\xe2\x95\x90\x1b[0m\n");
}

TEST(CellCharacters, CharactersShowAsThemselvesControlsAsQuestionMarks) {
  for (char32_t c : {U'A', U'ÿ', char32_t(0xA0), U'€', U'日', U'😀'}) EXPECT_EQ(shown_char(c), c);
  for (int b : {0, 9, 27, 31, 127, 128, 155, 159}) EXPECT_EQ(shown_char(char32_t(b)), U'?') << b;
}

}  // namespace
