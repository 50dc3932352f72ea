// Whole-editor tests of data files as a user opens and edits them: what the preview pane draws
// for realistic texts at a fixed clock, the title, justification, tabs and conditions included.
#include <gtest/gtest.h>

#include <string>

#include "dates/local_time.h"
#include "editor/edit_buffer.h"
#include "editor/main_window.h"
#include "platform/headless/headless.h"
#include "preview/layout.h"
#include "preview/preview_pane.h"
#include "support/editor_harness.h"

namespace {

constexpr clock_reading kDec1 = {1995, 12, 1, 10, 0, 0};    // a Friday
constexpr clock_reading kDec26 = {1995, 12, 26, 10, 0, 0};  // a Tuesday

const std::string kCountdown =
    "% Title \"Countdown\" DOSF%\r\n"
    "%CENTER%Christmas is in %Days Until 12/25% days\r\n"
    "%LEFT%Today is %WDay%, %Date%\r\n"
    "Name\tDays\r\n"
    "%IF UNTIL 12/25/1995%Not yet Christmas%ENDIF%\r\n"
    "%IF SINCE 12/25/1995%Merry Christmas%ENDIF%\r\n"
    "%RIGHT%That's 100%% sure.\r\n";

class EditorChain : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_TRUE(headless::failures().empty()); }

  // Starts the editor at the clock on a file holding text and lets one tick draw the preview.
  void open_at(const clock_reading& at, const std::string& text) {
    harness::reset_all(at);
    const std::string path = dir_.write("YORV.DAT", text);
    harness::launch(path.c_str());
    headless::clear_text_outs();
    harness::tick();
  }

  // The strings drawn into the preview pane, untrimmed, blank rows left out.
  static std::vector<std::string> drawn() {
    std::vector<std::string> out;
    for (const headless::TextOutRecord& r : headless::text_outs())
      if (r.hwnd == hW && r.text.find_first_not_of(' ') != std::string::npos) out.push_back(r.text);
    return out;
  }

  // The leading blanks a line of n characters gets under a justification: the offset in pixels
  // divided by the blank's width, plus one.
  static int leading_blanks(int justify, int n) {
    const int width = headless::client_rect(hW).right - 10;
    const int dx = n * headless::kCharWidth;
    const int offset = justify == 1 ? (width - dx) / 2 : justify == 2 ? width + 5 - dx : 0;
    return offset / headless::kCharWidth + 1;
  }

  harness::TempDir dir_;
};

TEST_F(EditorChain, AFileOpenedOnDecember1) {
  open_at(kDec1, kCountdown);
  EXPECT_EQ(harness::preview_lines(),
            "Christmas is in 23 days\n"
            "Today is Friday, December 1, 1995\n"
            "Name Days\n"
            "Not yet Christmas\n"
            "That's 100% sure.\n");
  EXPECT_EQ(headless::window_text(hW), "Countdown");
  EXPECT_EQ(harness::title_text(), "Countdown");

  const std::vector<std::string> lines = drawn();
  ASSERT_EQ(lines.size(), 5u);
  const std::string centred = "Christmas is in 23 days";
  EXPECT_EQ(lines[0].find_first_not_of(' '), size_t(leading_blanks(1, int(centred.size()))));
  EXPECT_EQ(lines[1].find_first_not_of(' '), size_t(leading_blanks(0, 0)));
  EXPECT_EQ(lines[2].substr(0, 11), " Name Days ");  // the tab moves "Days" to column 5
  const std::string right = "That's 100% sure.";
  EXPECT_EQ(lines[4].find_first_not_of(' '), size_t(leading_blanks(2, int(right.size()))));
}

TEST_F(EditorChain, TheSameFileOnDecember26) {
  open_at(kDec26, kCountdown);
  EXPECT_EQ(harness::preview_lines(),
            "Christmas is in 364 days\n"
            "Today is Tuesday, December 26, 1995\n"
            "Name Days\n"
            "Merry Christmas\n"
            "That's 100% sure.\n");
}

// The values move on at every tick while the dates stay as the last parse fixed them.
TEST_F(EditorChain, FieldsMoveOnWithTheClockBetweenParses) {
  open_at({1995, 12, 24, 23, 59, 58}, "%UNTIL 12/25/1995 SECONDS% %TIMES%");
  EXPECT_EQ(harness::preview_lines(), "2 11:59:58\n");
  clock_fix({1995, 12, 25, 0, 0, 1});
  headless::clear_text_outs();
  harness::tick();
  EXPECT_EQ(harness::preview_lines(), "1 12:00:01\n");  // a distance is never negative
}

// What the user types is compiled at the next tick, with the settings carried between codes:
// the format YD stays, so the seconds are what is left below the days (14 hours).
TEST_F(EditorChain, TypedCodesCarryTheirSettings) {
  open_at(kDec26, "% Title \"Typed\" DOSF%\r\n");
  headless::set_sel(hEditWnd, 2, 2);
  headless::type(hEditWnd,
                 "%NOCOMMA%%Until 1/1/2000 YD Years% years, %Days% days, %Hours% hours\n"
                 "%COMMA SECONDS% seconds");
  headless::clear_text_outs();
  harness::tick();
  EXPECT_EQ(harness::preview_lines(), "4 years, 5 days, 14 hours\n50,400 seconds\n");
}

}  // namespace

namespace {

// A percent sign or a double quote typed into the title box cannot stand in the title line;
// the body still shows as it reads.
TEST_F(EditorChain, ATitleWithAPercentSignLeavesTheBodyAsItReads) {
  open_at(kDec1, "% Title \"Plain\" DOSF%\r\n%UNTIL 12/25/1995 DAYS% days left\r\n");
  headless::set_sel(hTitleWnd, 0, 5);
  headless::type(hTitleWnd, "50% \"off\"");
  headless::clear_text_outs();
  harness::tick();
  EXPECT_EQ(harness::preview_lines(), "23 days left\n");
}

}  // namespace
