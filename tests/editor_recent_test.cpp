// The Open Recent list through the whole editor on the headless backend: what opening and saving
// put on it, what is kept between runs, choosing an entry, and an entry whose file is gone.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editor/main_window.h"
#include "editor/recent_files.h"
#include "platform/headless/headless.h"
#include "support/editor_harness.h"

namespace {

const std::string kSimple = "% Title \"Simple\" DOSF%\r\nHello\r\n";

class RecentTest : public ::testing::Test {
 protected:
  void SetUp() override { harness::start_editor(); }
  void TearDown() override {
    for (const std::string& f : headless::failures()) ADD_FAILURE() << f;
    EXPECT_TRUE(headless::script_done());
  }
  static std::vector<std::string> shown() { return headless::menu_list(mhW, IDM_RECENT); }
  // The menu entries for names, newest first.
  static std::vector<std::string> entries(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (size_t k = 0; k < names.size(); ++k) out.push_back("&" + std::to_string(k + 1) + " " + names[k]);
    return out;
  }
  void open(const std::string& path) {
    headless::expect_open_file(path);
    harness::command(IDM_OPEN);
  }
  harness::TempDir dir;
};

TEST_F(RecentTest, OpeningAndSavingPutTheFileOnTopOnce) {
  EXPECT_TRUE(shown().empty());
  const std::string a = dir.write("a.DAT", kSimple), b = dir.write("b.DAT", kSimple);
  open(a);
  open(b);
  headless::expect_save_file(dir.file("c.DAT"));
  harness::command(IDM_SAVEAS);
  EXPECT_EQ(shown(), entries({dir.file("c.DAT"), b, a}));
  open(a);  // again: it moves to the top, and is not listed twice
  EXPECT_EQ(shown(), entries({a, dir.file("c.DAT"), b}));
  EXPECT_EQ(headless::settings().at("RecentFiles/File1"), a);
  EXPECT_EQ(headless::settings().at("RecentFiles/File3"), b);
  EXPECT_EQ(headless::settings().count("RecentFiles/File4"), 0u);
}

TEST_F(RecentTest, TheListKeepsTheLastEight) {
  std::vector<std::string> names;
  for (int i = 0; i < 10; ++i) {
    names.insert(names.begin(), dir.write("f" + std::to_string(i) + ".DAT", kSimple));
    open(names.front());
  }
  names.resize(kRecentFiles);
  EXPECT_EQ(shown(), entries(names));
  EXPECT_EQ(headless::settings().size(), size_t(kRecentFiles));
}

// The command line's name, as given, is listed by its absolute name; "&" shows as itself.
TEST(RecentStart, ARelativeNameIsListedInFullAndAmpersandsAreDoubled) {
  harness::TempDir dir;
  dir.write("R&D.DAT", kSimple);
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  harness::start_editor("./R&D.DAT");
  std::filesystem::current_path(before);
  EXPECT_EQ(headless::menu_list(mhW, IDM_RECENT),
            std::vector<std::string>{"&1 " + dir.path() + "/R&&D.DAT"});
}

// What an earlier run kept is shown at start-up; empty and repeated entries are left out.
TEST(RecentStart, TheListOfAnEarlierRunIsShown) {
  harness::reset_all();
  WriteProfileString(kRecentSection, "File1", "/data/one.DAT");
  WriteProfileString(kRecentSection, "File2", "");
  WriteProfileString(kRecentSection, "File3", "/data/two.DAT");
  WriteProfileString(kRecentSection, "File4", "/data/one.DAT");
  harness::launch();
  EXPECT_EQ(headless::menu_list(mhW, IDM_RECENT),
            (std::vector<std::string>{"&1 /data/one.DAT", "&2 /data/two.DAT"}));
}

TEST_F(RecentTest, ChoosingAnEntryOpensItAfterTheQuestion) {
  const std::string a = dir.write("a.DAT", "% Title \"A\" DOSF%\r\nfirst\r\n");
  const std::string b = dir.write("b.DAT", kSimple);
  open(a);
  open(b);
  headless::type(hEditWnd, "unsaved");  // and the command at once
  headless::expect_message_box(IDCANCEL, "Save current file first?");
  harness::command(IDM_RECENT + 2);
  EXPECT_EQ(std::string(filename), b);
  headless::expect_message_box(IDNO, "Save current file first?");
  harness::command(IDM_RECENT + 2);
  EXPECT_EQ(std::string(filename), a);
  EXPECT_EQ(harness::title_text(), "A");
  EXPECT_EQ(harness::main_caption(), harness::titled(a));
  EXPECT_EQ(shown(), entries({a, b}));
  harness::command(IDM_RECENT + 5);  // beyond the list: nothing
  EXPECT_EQ(std::string(filename), a);
}

TEST_F(RecentTest, AFileThatIsGoneIsTakenOffWithAMessage) {
  const std::string a = dir.write("a.DAT", kSimple), b = dir.write("b.DAT", kSimple);
  open(a);
  open(b);
  headless::type(hEditWnd, "kept");
  std::filesystem::remove(a);
  headless::expect_message_box(IDOK, a + " no longer exists; it is taken off the list");
  harness::command(IDM_RECENT + 2);
  EXPECT_EQ(shown(), entries({b}));
  EXPECT_EQ(headless::settings().count("RecentFiles/File2"), 0u);
  EXPECT_EQ(std::string(filename), b);
  EXPECT_EQ(harness::body_text(), "kept\r\nHello\r\n");
}

}  // namespace
