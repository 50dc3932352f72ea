// The title box holds its whole title up to its limit, whatever the window's width, says when it
// is full, and shows what a save writes: the characters the title line cannot carry are
// replaced as they are typed. And the preview shows every text the display can read, of any
// number of lines, its pane as tall as they need.
#include <gtest/gtest.h>

#include <string>

#include "editor/edit_buffer.h"
#include "editor/main_window.h"
#include "editor/preview_moment.h"
#include "editor/status_bar.h"
#include "platform/headless/headless.h"
#include "preview/layout.h"
#include "preview/preview_pane.h"
#include "tests/support/editor_harness.h"

namespace {

class TitleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    harness::start_editor();
    SetWindowText(hTitleWnd, "");
  }
  void TearDown() override {
    for (const std::string& f : headless::failures()) ADD_FAILURE() << f;
    EXPECT_TRUE(headless::script_done());
  }
  static std::string note() {
    std::string s = status_text();
    for (int n = 2; n > 0; --n) s.erase(0, s.find('\t') + 1);
    return s.substr(0, s.find('\t'));
  }
  static std::string saved_title_line(const std::string& path) {
    headless::expect_save_file(path);
    harness::command(IDM_SAVEAS);
    const std::string bytes = harness::read_file(path);
    return bytes.substr(0, bytes.find("\r\n"));
  }
  harness::TempDir dir;
};

TEST_F(TitleTest, TheTitleBoxTakesItsWholeLimitAtAnyWidthAndBeepsPastIt) {
  // A narrow window: the box is far narrower than 149 characters.
  SetWindowPos(mhW, nullptr, 0, 0, 320, 480, SWP_NOZORDER | SWP_NOACTIVATE);
  const struct {
    const char* name;
    std::string one;  // one character
  } cases[] = {{"ascii", "x"}, {"latin", "\u00E9"}, {"cjk", "\u65E5"}, {"emoji", "\U0001F600"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetWindowText(hTitleWnd, "");
    const int beeps = headless::beeps();
    std::string typed;
    for (int i = 0; i < kTitleBoxMax; ++i) typed += c.one;
    headless::type(hTitleWnd, typed);
    EXPECT_EQ(harness::title_text(), typed);
    EXPECT_EQ(headless::beeps(), beeps);
    EXPECT_EQ(note(), moment_text());
    headless::type(hTitleWnd, c.one);  // one past the limit
    EXPECT_EQ(harness::title_text(), typed);
    EXPECT_EQ(headless::beeps(), beeps + 1);
    EXPECT_EQ(note(), kTitleFullNote);
    const std::string path = dir.file(std::string(c.name) + ".DAT");
    EXPECT_EQ(saved_title_line(path), "% Title \"" + typed + "\" DOSF%");
    // Opened again, the whole title is back in the box.
    headless::expect_open_file(path);
    harness::command(IDM_OPEN);
    EXPECT_EQ(harness::title_text(), typed);
  }
}

TEST_F(TitleTest, AQuoteOrAPercentSignIsReplacedAsItIsTypedAndTheSaveWritesWhatShows) {
  headless::type(hTitleWnd, "He said ");
  EXPECT_EQ(note(), moment_text());
  headless::type(hTitleWnd, "\"hi\"");
  EXPECT_EQ(harness::title_text(), "He said 'hi'");
  EXPECT_EQ(note(), kTitleCharsNote);
  EXPECT_EQ(headless::sel_start(hTitleWnd), 12);  // the caret stays after what was typed
  headless::type(hTitleWnd, " at 50% off");
  EXPECT_EQ(harness::title_text(), "He said 'hi' at 50' off");
  EXPECT_EQ(saved_title_line(dir.file("q.DAT")), "% Title \"He said 'hi' at 50' off\" DOSF%");
  EXPECT_EQ(harness::title_text(), "He said 'hi' at 50' off");
  // The next keystroke that needs no replacing clears the note.
  headless::type(hTitleWnd, "!");
  EXPECT_EQ(note(), moment_text());
}

// --- Texts of many lines --------------------------------------------------------------------

class LongTextTest : public TitleTest {};

TEST_F(LongTextTest, EveryNumberOfLinesShowsInAPaneAsTallAsItsLines) {
  const RECT outer0 = headless::window_rect(hRendWnd);
  const RECT client0 = headless::client_rect(hRendWnd);
  const int frame = (outer0.bottom - outer0.top) - client0.bottom;
  // Short lines up to the display's limit and past it (10,000 lines are 68,913 bytes, whose
  // stream still fits the stream's 64,511 bytes); 2,340 lines were once the most shown.
  for (int lines : {1, 100, 2340, 2341, 4095, 10000}) {
    SCOPED_TRACE(lines);
    std::string body;
    for (int i = 1; i <= lines; ++i) body += "L" + std::to_string(i) + "\r\n";
    const std::string path = dir.write("long" + std::to_string(lines) + ".DAT",
                                       "% Title \"T\" DOSF%\r\n" + body);
    if (isdirty) headless::expect_message_box(IDNO, "Save current file first?");
    headless::expect_open_file(path);
    harness::command(IDM_OPEN);
    headless::clear_text_outs();
    harness::tick();
    EXPECT_EQ(linesdeep, lines);
    EXPECT_EQ(ywide, (lines + 2) * cychar + frame);
    const RECT pane = headless::window_rect(hRendWnd);
    EXPECT_EQ(pane.bottom - pane.top, ywide);
    const std::string shown = harness::preview_lines();
    EXPECT_EQ(shown.substr(0, 3), "L1\n");
    const std::string last = "L" + std::to_string(lines) + "\n";
    ASSERT_GE(shown.size(), last.size());
    EXPECT_EQ(shown.substr(shown.size() - last.size()), last);
  }
}

}  // namespace
