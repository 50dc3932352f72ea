// Tests of the display's second: the file read again when the editor replaces it by rename or it
// is written in place, the last good screen and a notice while it cannot be read, and --at moving
// on a second a tick.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "show/display.h"
#include "screen/screen.h"

namespace {

namespace fs = std::filesystem;

constexpr clock_reading kAt{2026, 12, 10, 9, 30, 15};

class Display : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("yv_show_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    file_ = (dir_ / "wall.dat").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  static void Write(const std::string& path, const std::string& body) {
    std::ofstream(path, std::ios::binary) << "% Title \"T\" DOSF%\r\n" << body << "\r\n";
  }
  // As the editor saves: a temporary file beside it, renamed over it.
  void SaveByRename(const std::string& body) {
    const std::string tmp = file_ + ".tmp";
    Write(tmp, body);
    ASSERT_EQ(std::rename(tmp.c_str(), file_.c_str()), 0);
  }
  // The next second, whenever the test runs.
  static void Tick() {
    --ticked_second;
    display_advance();
  }
  // Every row of an 40 x 7 frame, bytes only.
  static std::string Frame() {
    grid g;
    display_frame(&g, 40, 7);
    std::string s;
    for (int y = 0; y < g.rows; ++y) {
      for (int x = 0; x < g.cols; ++x) s += g.at(x, y).part == piece::none ? char(g.at(x, y).ch) : '#';
      s += '\n';
    }
    return s;
  }
  static std::string BottomRow() {
    const std::string f = Frame();
    const size_t end = f.size() - 1;
    return f.substr(f.rfind('\n', end - 1) + 1, end - f.rfind('\n', end - 1) - 1);
  }

  fs::path dir_;
  std::string file_;
};

TEST_F(Display, ReadsTheFileAgainAfterTheEditorReplacesItByRename) {
  Write(file_, "Alpha");
  std::string error;
  ASSERT_TRUE(display_open(file_, &kAt, &error)) << error;
  EXPECT_NE(Frame().find("Alpha"), std::string::npos);
  SaveByRename("Beta");
  Tick();
  EXPECT_NE(Frame().find("Beta"), std::string::npos);
  EXPECT_EQ(Frame().find("Alpha"), std::string::npos);
  EXPECT_TRUE(notice.empty());
}

TEST_F(Display, ReadsTheFileAgainWhenItIsWrittenInPlace) {
  Write(file_, "Alpha");
  std::string error;
  ASSERT_TRUE(display_open(file_, &kAt, &error)) << error;
  const ino_t before = shown_stamp.ino;
  Write(file_, "Gamma and more");
  Tick();
  EXPECT_EQ(shown_stamp.ino, before);
  EXPECT_NE(Frame().find("Gamma and more"), std::string::npos);
}

TEST_F(Display, AFileThatCannotBeReadKeepsTheLastGoodScreenWithANotice) {
  Write(file_, "Alpha");
  std::string error;
  ASSERT_TRUE(display_open(file_, &kAt, &error)) << error;
  fs::remove(file_);
  Tick();
  EXPECT_NE(Frame().find("Alpha"), std::string::npos);
  EXPECT_NE(BottomRow().find("wall.dat: No such file or directory"), std::string::npos) << BottomRow();
  // A folder in its place is refused as a data file, never read as one.
  fs::create_directory(file_);
  Tick();
  EXPECT_NE(BottomRow().find("not a regular file"), std::string::npos) << BottomRow();
  fs::remove(file_);
  SaveByRename("Delta");
  Tick();
  EXPECT_NE(Frame().find("Delta"), std::string::npos);
  EXPECT_TRUE(notice.empty());
  EXPECT_EQ(BottomRow().find_first_not_of(' '), std::string::npos);
}

TEST_F(Display, AtMovesOnASecondATick) {
  Write(file_, "%TimeS%");
  std::string error;
  ASSERT_TRUE(display_open(file_, &kAt, &error)) << error;
  EXPECT_NE(Frame().find("9:30:15"), std::string::npos);
  Tick();
  EXPECT_NE(Frame().find("9:30:16"), std::string::npos);
  // A wall clock set back still moves the moment on by a second.
  ticked_second += 10;
  display_advance();
  EXPECT_NE(Frame().find("9:30:17"), std::string::npos) << Frame();
  // Past midnight and into the next day through the calendar.
  const clock_reading late{2026, 12, 31, 23, 59, 59};
  Write(file_, "%Date% %TimeS%");
  ASSERT_TRUE(display_open(file_, &late, &error)) << error;
  Tick();
  EXPECT_NE(Frame().find("January 1, 2027 12:00:00"), std::string::npos) << Frame();
}

// A text that compiles past what the display holds is shown as far as it goes, and the bottom row
// says that it is cut; a text that fits says nothing.
TEST_F(Display, ATextCutAtTheLimitSaysSo) {
  std::string body;
  for (int n = 0; n < 3000; ++n) body += "line " + std::to_string(n) + " of a long notice\r\n";
  Write(file_, body);
  std::string error;
  ASSERT_TRUE(display_open(file_, &kAt, &error)) << error;
  EXPECT_EQ(BottomRow(), cut_notice().substr(0, 40));
  EXPECT_EQ(cut_notice(), "The text is cut here: it compiles past 64,511 bytes, the most a display holds");
  Write(file_, "short");
  Tick();
  EXPECT_EQ(BottomRow().find_first_not_of(' '), std::string::npos) << BottomRow();
}

TEST_F(Display, AMissingFileIsRefusedAtTheStart) {
  std::string error;
  EXPECT_FALSE(display_open(file_, &kAt, &error));
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}

// Several files in turn: each for its seconds in order, round again; one that cannot be read when
// its turn comes is skipped with a notice that names it, and the notice goes at the next turn.
TEST_F(Display, SeveralFilesAreShownInTurnAndAnUnreadableOneIsSkipped) {
  const std::string a = (dir_ / "a.dat").string(), b = (dir_ / "b.dat").string(),
                    c = (dir_ / "c.dat").string();
  Write(a, "Alpha");
  Write(b, "Beta");
  Write(c, "Gamma");
  std::string error;
  ASSERT_TRUE(display_open({a, b, c}, 3, &kAt, &error)) << error;
  const auto shows = [](const char* word) { return Frame().find(word) != std::string::npos; };
  EXPECT_TRUE(shows("Alpha"));
  Tick();
  Tick();
  EXPECT_TRUE(shows("Alpha"));
  Tick();
  EXPECT_TRUE(shows("Beta")) << Frame();
  EXPECT_EQ(shown_rotation.current, 1u);
  EXPECT_EQ(shown_file, b);
  // The current file is followed while it is shown.
  Write(b, "Beta again");
  Tick();
  EXPECT_TRUE(shows("Beta again"));
  fs::remove(c);
  Tick();
  Tick();
  EXPECT_TRUE(shows("Alpha")) << Frame();
  EXPECT_EQ(skip_notice, "c.dat: No such file or directory (skipped)");
  EXPECT_EQ(BottomRow().find("c.dat: No such file"), 0u) << BottomRow();
  for (int n = 0; n < 3; ++n) Tick();
  EXPECT_TRUE(shows("Beta again"));
  EXPECT_EQ(BottomRow().find_first_not_of(' '), std::string::npos) << BottomRow();
  // A late tick that covers many seconds moves on once, not once for each turn it missed.
  ticked_second -= 100;
  display_advance();
  EXPECT_EQ(shown_file, a);
}

TEST_F(Display, TheFirstReadableFileOfARotationIsShownFirst) {
  const std::string gone = (dir_ / "gone.dat").string(), b = (dir_ / "b.dat").string();
  Write(b, "Beta");
  std::string error;
  ASSERT_TRUE(display_open({gone, b}, 5, &kAt, &error)) << error;
  EXPECT_NE(Frame().find("Beta"), std::string::npos);
  EXPECT_EQ(skip_notice, "gone.dat: No such file or directory (skipped)");
  EXPECT_EQ(BottomRow().find("gone.dat: No such file"), 0u) << BottomRow();
  // None of the others readable at its turn: the current file stays, followed as before.
  for (int n = 0; n < 5; ++n) Tick();
  EXPECT_EQ(shown_file, b);
  EXPECT_NE(Frame().find("Beta"), std::string::npos);
  EXPECT_FALSE(display_open({gone, gone}, 5, &kAt, &error));
  EXPECT_NE(error.find("gone.dat: No such file or directory"), std::string::npos) << error;
}

// Each second shows what a fresh read of the file would at that second: a condition turns at its
// moment, a date without a year rolls on when it passes, also when the clock steps days ahead.
TEST_F(Display, EverySecondShowsAFreshCompileAtThatSecond) {
  struct Case {
    const char* body;
    clock_reading start;
    int64_t step;           // seconds the clock moves at the tick
    const char* before;     // shown at the start
    const char* after;      // shown after the step
  } cases[] = {
      {"%IF Before 12/24/2026%open%ENDIF%%IF Since 12/24/2026%closed%ENDIF%",
       {2026, 12, 23, 23, 59, 58}, 2, "open", "closed"},
      {"[%Seconds Until 12/25 NoComma%]", {2026, 12, 24, 23, 59, 59}, 2, "[1]", "[31535999]"},
      {"Only %Days Until 12/25% days", {2026, 12, 22, 12, 0, 0}, 3 * 86400, "Only 2 days", "Only 364 days"},
  };
  for (const Case& c : cases) {
    Write(file_, c.body);
    std::string error;
    ASSERT_TRUE(display_open(file_, &c.start, &error)) << error;
    EXPECT_NE(Frame().find(c.before), std::string::npos) << c.body << "\n" << Frame();
    ticked_second -= c.step;
    display_advance();
    EXPECT_NE(Frame().find(c.after), std::string::npos) << c.body << "\n" << Frame();
  }
}

}  // namespace
