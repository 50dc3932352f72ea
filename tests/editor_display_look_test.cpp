// View > Display Look on the headless backend: the preview pane painted as the display paints its
// screen (the palette's colours, the border, the blink on its timer), only what changed painted
// again, the choice kept in the settings across a restart and off by default.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "dates/local_time.h"
#include "editor/display_look.h"
#include "editor/main_window.h"
#include "platform/headless/headless.h"
#include "platform/text_encoding.h"
#include "preview/layout.h"
#include "preview/preview_pane.h"
#include "screen/grid_paint.h"
#include "screen/pane_look.h"
#include "support/editor_harness.h"

namespace {

constexpr int kCw = headless::kCharWidth, kCh = headless::kCharHeight;

std::vector<headless::TextOutRecord> pane_texts() {
  std::vector<headless::TextOutRecord> out;
  for (const headless::TextOutRecord& r : headless::text_outs())
    if (r.hwnd == harness::preview_pane()) out.push_back(r);
  return out;
}

std::vector<headless::FillRecord> pane_fills() {
  std::vector<headless::FillRecord> out;
  for (const headless::FillRecord& f : headless::fills())
    if (f.hwnd == harness::preview_pane()) out.push_back(f);
  return out;
}

// The record whose text holds s, or null.
const headless::TextOutRecord* drawn(const std::vector<headless::TextOutRecord>& records, const std::string& s) {
  for (const headless::TextOutRecord& r : records)
    if (r.text.find(s) != std::string::npos) return &r;
  return nullptr;
}

class DisplayLookTest : public ::testing::Test {
 protected:
  void SetUp() override { harness::start_editor(); }
  void TearDown() override {
    for (const std::string& f : headless::failures()) ADD_FAILURE() << f;
    EXPECT_TRUE(headless::script_done());
  }
  // The body box holds the text, taken and drawn as a tick takes a change.
  static void show(const std::string& body) {
    SetWindowText(hEditWnd, body.c_str());
    SendMessage(hEditWnd, EM_SETMODIFY, 1, 0);
    headless::clear_text_outs();
    harness::tick();
  }
  static void look_on() {
    harness::command(IDM_DISPLAYLOOK);
    ASSERT_TRUE(pane_look);
  }
};

TEST_F(DisplayLookTest, ThePlainPaneIsTheDefault) {
  EXPECT_FALSE(pane_look);
  EXPECT_FALSE(headless::menu_checked(mhW, IDM_DISPLAYLOOK));
  EXPECT_EQ(headless::settings().count("View/DisplayLook"), 0u);
  EXPECT_FALSE(CheckMenuCommand(mhW, 9999, TRUE));  // no item of that command
  EXPECT_FALSE(CheckMenuCommand(mhW, 0, TRUE));     // a popup's title is no command
  show("%FG_YELLOW BK_BLUE%Hello");
  const std::vector<headless::TextOutRecord> texts = pane_texts();
  const headless::TextOutRecord* hello = drawn(texts, "Hello");
  ASSERT_NE(hello, nullptr);
  EXPECT_FALSE(hello->fixed);
  EXPECT_EQ(hello->colour, headless::kDefaultText);
  EXPECT_EQ(hello->back, headless::kDefaultBack);
  EXPECT_TRUE(pane_fills().empty());
  EXPECT_FALSE(headless::timer_set(harness::preview_pane(), kLookBlinkTimerId));
}

// Each run of text in its colours, in the cells of the fixed font, centred in the pane as the
// display centres its block; black round it.
TEST_F(DisplayLookTest, TextShowsInThePalettesColoursInCells) {
  look_on();
  EXPECT_TRUE(headless::menu_checked(mhW, IDM_DISPLAYLOOK));
  show("%CENTER FG_YELLOW BK_BLUE%Hello%FG_LIGHTRED BK_BLACK% there\r\n%FG_WHITE%second line");
  const std::vector<headless::TextOutRecord> texts = pane_texts();
  const headless::TextOutRecord* hello = drawn(texts, "Hello");
  const headless::TextOutRecord* there = drawn(texts, " there");
  const headless::TextOutRecord* second = drawn(texts, "second line");
  ASSERT_TRUE(hello && there && second);
  EXPECT_TRUE(hello->fixed);
  EXPECT_EQ(hello->colour, palette_colour(14));
  EXPECT_EQ(hello->back, palette_colour(1));
  EXPECT_TRUE(hello->opaque);
  EXPECT_EQ(there->colour, palette_colour(12));
  EXPECT_EQ(there->back, palette_colour(0));
  // " there" follows "Hello" on its row; the lines are a row apart and centred on each other.
  EXPECT_EQ(there->y, hello->y);
  EXPECT_EQ(there->x - hello->x, 5 * kCw + int(hello->text.find("Hello")) * kCw);
  EXPECT_EQ(second->y, hello->y + kCh);
  RECT rc{};
  GetClientRect(harness::preview_pane(), &rc);
  const int hello_left = hello->x + int(hello->text.find("Hello")) * kCw;
  const int block_mid = hello_left + 11 * kCw / 2;
  EXPECT_LE(std::abs(block_mid - rc.right / 2), kCw);
  EXPECT_LE(std::abs(hello->y + kCh - rc.bottom / 2), kCh);
  // The cells round the text are black, the display's background.
  for (const headless::TextOutRecord& r : texts)
    if (&r != hello) EXPECT_EQ(r.back, palette_colour(0)) << r.text;
}

// A fitted border goes round the text a cell away, in the colour in force before it; the pane
// grows to hold it.
TEST_F(DisplayLookTest, AFittedBorderIsPaintedRoundTheText) {
  look_on();
  show("%FG_LIGHTGREEN BORDER_DOUBLE_FIT FG_WHITE%Hi");
  const std::vector<headless::TextOutRecord> texts = pane_texts();
  const headless::TextOutRecord* hi = drawn(texts, "Hi");
  ASSERT_NE(hi, nullptr);
  const int left = hi->x + int(hi->text.find("Hi")) * kCw, right = left + 2 * kCw;
  int x1 = INT32_MAX, y1 = INT32_MAX, x2 = INT32_MIN, y2 = INT32_MIN;
  for (const headless::FillRecord& f : pane_fills()) {
    if (f.colour != palette_colour(10)) continue;
    x1 = std::min(x1, f.rect.left), y1 = std::min(y1, f.rect.top);
    x2 = std::max(x2, f.rect.right), y2 = std::max(y2, f.rect.bottom);
  }
  ASSERT_NE(x1, INT32_MAX) << "no border painted";
  // Two cells out (the margin, then the frame's cell) on every side, lines near the cells' middles.
  EXPECT_GT(x1, left - 2 * kCw);
  EXPECT_LT(x1, left - kCw);
  EXPECT_GT(x2, right + kCw);
  EXPECT_LT(x2, right + 2 * kCw);
  EXPECT_GT(y1, hi->y - 2 * kCh);
  EXPECT_LT(y1, hi->y - kCh);
  EXPECT_GT(y2, hi->y + 2 * kCh);
  EXPECT_LT(y2, hi->y + 3 * kCh);
  RECT rc{};
  GetClientRect(harness::preview_pane(), &rc);
  EXPECT_GE(rc.bottom, 5 * kCh);  // a row of text with its margin and frame above and below
}

// Only the rows of the pane painted since the last clear: all on one row, their y.
int painted_row(const std::vector<headless::TextOutRecord>& texts, const std::vector<headless::FillRecord>& fills) {
  int y = -1;
  for (const headless::TextOutRecord& r : texts) {
    if (y != -1 && r.y != y) return -2;
    y = r.y;
  }
  for (const headless::FillRecord& f : fills)
    if (f.rect.top < y || f.rect.bottom > y + kCh) return -2;
  return y;
}

// Blinking text hides and shows at each tick of the 500 ms timer, only its row painted; the
// timer runs only while blinking text is shown.
TEST_F(DisplayLookTest, BlinkingTextFlipsAtTheTimer) {
  look_on();
  show("Now %BLINK%blink%NOBLINK% steady");
  HWND pane = harness::preview_pane();
  ASSERT_TRUE(headless::timer_set(pane, kLookBlinkTimerId));
  std::vector<headless::TextOutRecord> texts = pane_texts();
  const headless::TextOutRecord* shown = drawn(texts, "Now blink steady");
  ASSERT_NE(shown, nullptr);
  const int at_y = shown->y;
  headless::clear_text_outs();
  ASSERT_TRUE(headless::fire_timer(pane, kLookBlinkTimerId));
  EXPECT_FALSE(look_blink_shown);
  texts = pane_texts();
  EXPECT_NE(drawn(texts, "Now       steady"), nullptr);
  EXPECT_EQ(painted_row(texts, pane_fills()), at_y);
  headless::clear_text_outs();
  ASSERT_TRUE(headless::fire_timer(pane, kLookBlinkTimerId));
  texts = pane_texts();
  EXPECT_NE(drawn(texts, "Now blink steady"), nullptr);
  EXPECT_EQ(painted_row(texts, pane_fills()), at_y);
  // Without blinking text the timer stops, and the text shows.
  show("Now steady");
  EXPECT_FALSE(headless::timer_set(pane, kLookBlinkTimerId));
  EXPECT_TRUE(look_blink_shown);
  // A blinking blank is no blinking text.
  show("Now%BLINK% %NOBLINK%steady");
  EXPECT_FALSE(headless::timer_set(pane, kLookBlinkTimerId));
  show("%BLINK%x");
  EXPECT_TRUE(headless::timer_set(pane, kLookBlinkTimerId));
  harness::command(IDM_DISPLAYLOOK);  // off: the plain pane does not blink
  EXPECT_FALSE(headless::timer_set(pane, kLookBlinkTimerId));
}

// A tick that changes nothing paints nothing; a field that changes paints its row again.
TEST_F(DisplayLookTest, OnlyWhatChangedIsPaintedAgain) {
  look_on();
  show("%FG_CYAN%At %TimeMS% now\r\nsteady");
  const std::vector<headless::TextOutRecord> first = pane_texts();
  const headless::TextOutRecord* at = drawn(first, "At 10:00:00 now");
  ASSERT_NE(at, nullptr);
  const int at_y = at->y;
  headless::clear_text_outs();
  harness::tick();
  EXPECT_TRUE(pane_texts().empty());
  EXPECT_TRUE(pane_fills().empty());
  clock_fix({1995, 12, 1, 10, 0, 1});
  headless::clear_text_outs();
  harness::tick();
  const std::vector<headless::TextOutRecord> texts = pane_texts();
  const headless::TextOutRecord* now = drawn(texts, "At 10:00:01 now");
  ASSERT_NE(now, nullptr);
  EXPECT_EQ(now->colour, palette_colour(3));
  EXPECT_EQ(painted_row(texts, pane_fills()), at_y);
  // The system asking for the pane paints all of it again.
  headless::clear_text_outs();
  headless::paint(harness::preview_pane());
  EXPECT_NE(drawn(pane_texts(), "10:00:01"), nullptr);
  EXPECT_FALSE(pane_fills().empty());
}

// Characters of any script show as in the plain pane; a wide one takes two cells, painted whole.
TEST_F(DisplayLookTest, Utf8TextShowsInItsCells) {
  look_on();
  show("%BK_RED%Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5x");
  const std::vector<headless::TextOutRecord> texts = pane_texts();
  const headless::TextOutRecord* latin = drawn(texts, "Gr\xC3\xBC\xC3\x9F" "e ");
  const headless::TextOutRecord* wide = drawn(texts, "\xE6\x97\xA5");
  const headless::TextOutRecord* after = drawn(texts, "x");
  ASSERT_TRUE(latin && wide && after);
  EXPECT_EQ(wide->text, "\xE6\x97\xA5");
  EXPECT_FALSE(wide->opaque);  // its two cells are filled first
  const int wide_x = latin->x + int(char_count(latin->text)) * kCw;
  EXPECT_EQ(wide->x, wide_x);
  EXPECT_EQ(after->x, wide_x + 2 * kCw);
  int red_cells = 0;
  for (const headless::FillRecord& f : pane_fills())
    if (f.colour == palette_colour(4) && f.rect.top == wide->y && f.rect.left >= wide_x && f.rect.left < wide_x + 2 * kCw)
      red_cells += (f.rect.right - f.rect.left) / kCw;
  EXPECT_EQ(red_cells, 2);
}

// Switching back draws the plain pane again, black on white in the default font.
TEST_F(DisplayLookTest, OffDrawsThePlainPaneAgain) {
  look_on();
  show("%FG_YELLOW%Hello");
  harness::command(IDM_DISPLAYLOOK);
  EXPECT_FALSE(pane_look);
  EXPECT_FALSE(headless::menu_checked(mhW, IDM_DISPLAYLOOK));
  headless::clear_text_outs();
  harness::tick();
  const std::vector<headless::TextOutRecord> texts = pane_texts();
  const headless::TextOutRecord* hello = drawn(texts, "Hello");
  ASSERT_NE(hello, nullptr);
  EXPECT_FALSE(hello->fixed);
  EXPECT_EQ(hello->colour, headless::kDefaultText);
  EXPECT_EQ(harness::preview_lines(), "Hello\n");
}

// The choice is kept in the settings and taken at the next start, either way.
TEST(DisplayLookStart, TheChoiceIsKeptAcrossARestart) {
  for (const bool on : {true, false}) {
    harness::start_editor();
    if (on) harness::command(IDM_DISPLAYLOOK);
    else harness::command(IDM_DISPLAYLOOK), harness::command(IDM_DISPLAYLOOK);
    const std::map<std::string, std::string> kept = headless::settings();
    EXPECT_EQ(kept.at("View/DisplayLook"), on ? "1" : "0");
    harness::reset_all();  // the program ends; its settings stay on the desktop
    for (const auto& [key, value] : kept) {
      const size_t slash = key.find('/');
      WriteProfileString(key.substr(0, slash).c_str(), key.substr(slash + 1).c_str(), value.c_str());
    }
    harness::launch();
    EXPECT_EQ(pane_look, on);
    EXPECT_EQ(headless::menu_checked(mhW, IDM_DISPLAYLOOK), on);
    SetWindowText(hEditWnd, "Hello");
    SendMessage(hEditWnd, EM_SETMODIFY, 1, 0);
    headless::clear_text_outs();
    harness::tick();
    const std::vector<headless::TextOutRecord> texts = pane_texts();
  const headless::TextOutRecord* hello = drawn(texts, "Hello");
    ASSERT_NE(hello, nullptr);
    EXPECT_EQ(hello->fixed, on);
  }
}

}  // namespace
