// What the main window shows beside the boxes, on the headless backend: the preview compiled
// again shortly after typing, the status bar (caret, size against the display's limit, moment),
// the warning when a text above the limit is saved, and the preview at a chosen moment.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "dates/local_time.h"
#include "editor/main_window.h"
#include "editor/preview_moment.h"
#include "editor/status_bar.h"
#include "platform/headless/headless.h"
#include "preview/preview_pane.h"
#include "support/editor_harness.h"

namespace {

class ViewTest : public ::testing::Test {
 protected:
  void SetUp() override { harness::start_editor(); }
  void TearDown() override {
    clock_source = host_clock;
    for (const std::string& f : headless::failures()) ADD_FAILURE() << f;
    EXPECT_TRUE(headless::script_done());
  }
  // One part of the status bar: 0 caret, 1 size, 2 moment.
  static std::string part(int n) {
    std::string s = status_text() + "\t";
    for (; n > 0; --n) s.erase(0, s.find('\t') + 1);
    return s.substr(0, s.find('\t'));
  }
  harness::TempDir dir;
};

// --- Preview as you type -------------------------------------------------------------------

TEST_F(ViewTest, TypingIsDrawnAtTheNextFrameWithoutTheTick) {
  SetWindowText(hEditWnd, "");
  EXPECT_FALSE(headless::timer_set(mhW, kTypingTimerId));
  headless::type(hEditWnd, "Hel");
  EXPECT_TRUE(headless::timer_set(mhW, kTypingTimerId));
  headless::type(hTitleWnd, "x");  // either box joins the same frame
  headless::type(hEditWnd, "lo");
  headless::clear_text_outs();
  ASSERT_TRUE(harness::typing_pause());
  EXPECT_EQ(harness::preview_lines(), "Hello\n");
  EXPECT_EQ(isdirty, 1);
  EXPECT_FALSE(headless::timer_set(mhW, kTypingTimerId));  // a single shot
  EXPECT_TRUE(headless::timer_set(harness::preview_pane(), kPreviewTimerId));  // the tick goes on
  headless::clear_text_outs();
  harness::tick();  // nothing new to compile: the tick only draws
  EXPECT_EQ(harness::preview_lines(), "Hello\n");
  // The next change asks for a frame again, and it shows that change.
  headless::type(hEditWnd, "!");
  headless::clear_text_outs();
  ASSERT_TRUE(harness::typing_pause());
  EXPECT_EQ(harness::preview_lines(), "Hello!\n");
}

// A change long after the last frame is drawn on the next turn of the loop; one within a frame's
// time waits for the rest of it, so that a burst is drawn at most once a frame.
TEST(FramePacing, AChangeWaitsOnlyForTheRestOfTheFrame) {
  struct Case {
    long long since_ms;
    UINT delay_ms;
  };
  const Case cases[] = {
      {0, kFrameIntervalMs}, {1, kFrameIntervalMs - 1}, {kFrameIntervalMs - 1, 1},
      {kFrameIntervalMs, 0}, {1000000, 0},            {-5, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(frame_delay_ms(c.since_ms), c.delay_ms) << c.since_ms;
}

TEST_F(ViewTest, TheWaitDoesNotMoveAChosenMoment) {
  moment_set({1999, 12, 31, 23, 59, 58});
  headless::type(hEditWnd, "%TimeMS%");
  headless::clear_text_outs();
  ASSERT_TRUE(harness::typing_pause());
  EXPECT_EQ(harness::preview_lines(), "23:59:58\n");
  headless::clear_text_outs();
  harness::tick();
  EXPECT_EQ(harness::preview_lines(), "23:59:59\n");
}

// --- The status bar -------------------------------------------------------------------------

TEST_F(ViewTest, TheStatusBarFollowsTheCaret) {
  SetWindowText(hEditWnd, "ab\r\ncdef\r\n");
  struct Case {
    int caret;
    const char* shown;
  } cases[] = {
      {0, "Line 1, Column 1"}, {2, "Line 1, Column 3"}, {4, "Line 2, Column 1"},
      {7, "Line 2, Column 4"}, {10, "Line 3, Column 1"},
  };
  for (const Case& c : cases) {
    headless::set_sel(hEditWnd, c.caret, c.caret);
    EXPECT_EQ(part(0), c.shown) << c.caret;
  }
  headless::type(hEditWnd, "\r\nx");  // typing moves the caret too
  EXPECT_EQ(part(0), "Line 4, Column 2");
}

TEST_F(ViewTest, TheSizeIsTheSavedTextsAndAboveTheDisplaysLimitItIsMarked) {
  // The new text: the title line and the body's line end.
  EXPECT_EQ(part(1), "28 of 31,743 bytes");
  const int32_t line = 28 - 2;  // "% Title "Title here" DOSF%"
  struct Case {
    int32_t body;
    const char* shown;
  } cases[] = {
      {31743 - line, "31,743 of 31,743 bytes"},
      {31744 - line, "31,744 of 31,743 bytes: too long"},
      {0, "26 of 31,743 bytes"},
  };
  for (const Case& c : cases) {
    // The last byte typed (or typed and taken back), the rest already there.
    SetWindowText(hEditWnd, std::string(size_t(std::max(c.body - 1, 0)), 'a').c_str());
    headless::set_sel(hEditWnd, -1, -1);
    headless::set_sel(hEditWnd, c.body, c.body);
    headless::type(hEditWnd, c.body > 0 ? "a" : "a\b");
    EXPECT_TRUE(harness::typing_pause());
    EXPECT_EQ(part(1), c.shown) << c.body;
  }
}

TEST_F(ViewTest, SavingATextAboveTheLimitWarnsOnceForThatText) {
  SetWindowText(hEditWnd, std::string(31800, 'a').c_str());
  headless::type(hEditWnd, "a");
  const std::string path = dir.file("long.DAT");
  headless::expect_save_file(path);
  headless::expect_message_box(IDOK, "The text is 31,827 bytes long. The display reads only its first 31,743 bytes.");
  harness::command(IDM_SAVEAS);
  EXPECT_EQ(harness::read_file(path).size(), 31827u);  // saved whole all the same
  headless::type(hEditWnd, "b");
  harness::tick();
  harness::command(IDM_SAVE);  // no second warning
  EXPECT_EQ(harness::read_file(path).size(), 31828u);
  // Another text is warned about again.
  harness::command(IDM_NEW);  // saved: no question
  SetWindowText(hEditWnd, std::string(31800, 'c').c_str());
  headless::type(hEditWnd, "c");
  harness::tick();
  headless::expect_save_file(dir.file("other.DAT"));
  headless::expect_message_box(IDOK, "The display reads only its first 31,743 bytes.");
  harness::command(IDM_SAVEAS);
  // A text within the limit never is.
  harness::command(IDM_NEW);
  headless::type(hEditWnd, "short");
  harness::tick();
  headless::expect_save_file(dir.file("short.DAT"));
  harness::command(IDM_SAVEAS);
}

// Typing and saving before the next tick: the saved text stays saved at that tick.
TEST_F(ViewTest, ASaveRightAfterTypingStaysSaved) {
  const std::string path = dir.file("quick.DAT");
  headless::type(hEditWnd, "typed");
  headless::expect_save_file(path);
  harness::command(IDM_SAVEAS);
  EXPECT_NE(harness::read_file(path).find("typed"), std::string::npos);
  harness::tick();
  harness::typing_pause();
  EXPECT_EQ(isdirty, 0);
  EXPECT_EQ(harness::main_caption().find('*'), std::string::npos);
  harness::command(IDM_NEW);  // no question: nothing is unsaved
}

// --- The preview at a moment -----------------------------------------------------------------

TEST_F(ViewTest, PreviewAtShowsEveryFieldAtTheMomentAndTheTickMovesItOn) {
  headless::type(hEditWnd, "%TimeMS% %WDay% %Days Until 12/25 As D%");
  harness::tick();
  EXPECT_EQ(part(2), "Live");
  headless::expect_dialog("PreviewAtDlg", [](HWND dlg) {
    // The dialog opens on the moment shown now.
    EXPECT_EQ(headless::item_text(dlg, IDC_ATDATE), "1995-12-01");
    EXPECT_EQ(headless::item_text(dlg, IDC_ATTIME), "10:00:00");
    headless::set_item_text(dlg, IDC_ATDATE, "1999-12-31");
    headless::set_item_text(dlg, IDC_ATTIME, "23:59:58");
    headless::clear_text_outs();
    headless::click(dlg, IDOK);
  });
  harness::command(IDM_PREVIEWAT);
  EXPECT_EQ(harness::preview_lines(), "23:59:58 Friday 359\n");  // drawn at once: 12/25 is the one of 2000
  EXPECT_EQ(part(2), "Preview at 1999-12-31 23:59:58");
  EXPECT_EQ(isdirty, 1);  // the typing, not the moment
  const char* expected[] = {"23:59:59 Friday 359\n", "0:00:00 Saturday 359\n"};
  for (const char* e : expected) {
    headless::clear_text_outs();
    harness::tick();
    EXPECT_EQ(harness::preview_lines(), e);
  }
  EXPECT_EQ(part(2), "Preview at 2000-01-01 00:00:00");
}

// A host clock for Live: the test's own reading.
clock_reading test_host() { return {1996, 2, 29, 12, 30, 0}; }

TEST_F(ViewTest, LiveShowsTheClockAgain) {
  clock_source = test_host;
  headless::type(hEditWnd, "%TimeMS%");
  moment_set({2001, 1, 1, 0, 0, 0});
  headless::clear_text_outs();
  harness::command(IDM_LIVE);
  EXPECT_EQ(harness::preview_lines(), "12:30:00\n");
  EXPECT_EQ(part(2), "Live");
  headless::clear_text_outs();
  harness::tick();  // live: the clock's moment, not one moved on by the tick
  EXPECT_EQ(harness::preview_lines(), "12:30:00\n");
}

TEST_F(ViewTest, PreviewAtRefusesAMomentItCannotShowAndCancelChangesNothing) {
  const char* bad[][2] = {
      {"1999-02-29", "10:00:00"}, {"2100-02-29", "00:00:00"}, {"1999-12-31", "24:00:00"},
      {"1999-12-31", "10:60"},    {"12/31/1999", "10:00:00"}, {"", ""},
  };
  const char* out_of_range[][2] = {{"2200-01-01", "00:00:00"}, {"1969-12-31", "23:59:59"}};
  headless::expect_dialog("PreviewAtDlg", [&](HWND dlg) {
    for (const auto& b : bad) {
      headless::set_item_text(dlg, IDC_ATDATE, b[0]);
      headless::set_item_text(dlg, IDC_ATTIME, b[1]);
      headless::expect_message_box(IDOK, "Enter the date as YYYY-MM-DD, a year from 1970 to 2199");
      headless::click(dlg, IDOK);
      EXPECT_TRUE(preview_live) << b[0] << " " << b[1];
    }
    for (const auto& b : out_of_range) {
      headless::set_item_text(dlg, IDC_ATDATE, b[0]);
      headless::set_item_text(dlg, IDC_ATTIME, b[1]);
      headless::expect_message_box(IDOK, "The preview shows moments from 1970-01-01 00:00:00 to 2199-12-31 23:59:59.");
      headless::click(dlg, IDOK);
      EXPECT_TRUE(preview_live) << b[0] << " " << b[1];
    }
    headless::set_item_text(dlg, IDC_ATDATE, "2000-02-29");
    headless::set_item_text(dlg, IDC_ATTIME, "9:05");  // a short hour, no seconds
    headless::click(dlg, IDOK);
  });
  harness::command(IDM_PREVIEWAT);
  EXPECT_EQ(part(2), "Preview at 2000-02-29 09:05:00");
  headless::expect_dialog("PreviewAtDlg", [](HWND dlg) {
    headless::set_item_text(dlg, IDC_ATDATE, "2010-01-01");
    headless::press_escape(dlg);
  });
  harness::command(IDM_PREVIEWAT);
  EXPECT_EQ(part(2), "Preview at 2000-02-29 09:05:00");
}

}  // namespace
