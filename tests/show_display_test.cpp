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
      for (int x = 0; x < g.cols; ++x) s += g.at(x, y).part == piece::none ? char(g.at(x, y).byte) : '#';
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

TEST_F(Display, AMissingFileIsRefusedAtTheStart) {
  std::string error;
  EXPECT_FALSE(display_open(file_, &kAt, &error));
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}

}  // namespace
