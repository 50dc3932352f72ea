// Commands of the whole editor on the headless backend: Close, a dropped file, the folder the file
// dialogs start in, format codes as undo steps of their own, and Show on Display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "editor/display_launch.h"
#include "editor/main_window.h"
#include "platform/headless/headless.h"
#include "support/editor_harness.h"

namespace {

const std::string kSimple = "% Title \"Simple\" DOSF%\r\nHello\r\n";

class CommandTest : public ::testing::Test {
 protected:
  void SetUp() override { harness::start_editor(); }
  void TearDown() override {
    display_stop();
    for (const std::string& f : headless::failures()) ADD_FAILURE() << f;
    EXPECT_TRUE(headless::script_done());
  }
  harness::TempDir dir;
};

TEST_F(CommandTest, CloseAsksThenLeavesANewText) {
  const std::string path = dir.write("A.DAT", kSimple);
  harness::launch(path.c_str());
  headless::type(hEditWnd, "x");
  headless::expect_message_box(IDCANCEL, "Save current file first?");
  harness::command(IDM_CLOSE);
  EXPECT_EQ(std::string(filename), path);  // Cancel keeps the text
  headless::expect_message_box(IDNO, "Save current file first?");
  harness::command(IDM_CLOSE);
  EXPECT_EQ(filename[0], 0);
  EXPECT_EQ(isdirty, 0);
  EXPECT_EQ(harness::title_text(), "Title here");
  EXPECT_EQ(harness::main_caption(), harness::titled("UNTITLED"));
}

TEST_F(CommandTest, ADroppedFileOpensAfterTheQuestion) {
  const std::string a = dir.write("A.DAT", kSimple);
  const std::string b = dir.write("B.DAT", "% Title \"B\" DOSF%\r\nBee\r\n");
  SendMessage(mhW, WM_DROPFILES, reinterpret_cast<WPARAM>(a.c_str()), 0);
  EXPECT_EQ(std::string(filename), a);
  headless::type(hEditWnd, "x");
  headless::expect_message_box(IDCANCEL, "Save current file first?");
  SendMessage(mhW, WM_DROPFILES, reinterpret_cast<WPARAM>(b.c_str()), 0);
  EXPECT_EQ(std::string(filename), a);
  headless::expect_message_box(IDNO, "Save current file first?");
  SendMessage(mhW, WM_DROPFILES, reinterpret_cast<WPARAM>(b.c_str()), 0);
  EXPECT_EQ(std::string(filename), b);
  EXPECT_EQ(harness::title_text(), "B");
  // One that is gone says so and keeps the text.
  const std::string gone = dir.file("GONE.DAT");
  headless::expect_message_box(IDOK, "Can't open " + gone);
  SendMessage(mhW, WM_DROPFILES, reinterpret_cast<WPARAM>(gone.c_str()), 0);
  EXPECT_EQ(std::string(filename), b);
}

TEST(FileFolder, IsTheFoldersPartOfTheName) {
  struct Case {
    const char* name;
    const char* folder;
  };
  const Case cases[] = {
      {"", ""}, {"A.DAT", ""}, {"/A.DAT", "/"}, {"/data/A.DAT", "/data"},
      {"rel/sub/A.DAT", "rel/sub"}, {"/data/", "/data"},
  };
  for (const Case& c : cases) EXPECT_EQ(file_folder(c.name), c.folder) << c.name;
}

TEST_F(CommandTest, OpenAndSaveAsStartInTheCurrentFilesFolder) {
  const std::string path = dir.write("A.DAT", kSimple);
  harness::launch(path.c_str());
  for (int id : {IDM_OPEN, IDM_SAVEAS}) {
    if (id == IDM_OPEN) headless::expect_open_file("");
    else headless::expect_save_file("");
    harness::command(id);
    // The copy points at the editor's own string, which lasts until the next dialog.
    const OPENFILENAME d = headless::file_dialogs().back();
    ASSERT_NE(d.lpstrInitialDir, nullptr);
    EXPECT_EQ(std::string(d.lpstrInitialDir), dir.path());
  }
}

// Each code of the Format codes menu is one step of the body's undo, apart from the typing
// before it.
TEST_F(CommandTest, AFormatCodeIsAnUndoStepOfItsOwn) {
  SetWindowText(hEditWnd, "");
  headless::type(hEditWnd, "ab");
  harness::command(IDM_CENTER);
  EXPECT_EQ(harness::body_text(), "ab%Center%");
  harness::typing_pause();
  EXPECT_EQ(isdirty, 1);
  headless::set_focus(hEditWnd);
  harness::command(IDM_UNDO);
  EXPECT_EQ(harness::body_text(), "ab");
  harness::command(IDM_REDO);
  EXPECT_EQ(harness::body_text(), "ab%Center%");
}

// The display is started with its arguments as a list, no shell between: a program of its name
// on PATH records what it was given.
TEST_F(CommandTest, ShowOnDisplayStartsTheDisplayOnTheFile) {
  const std::string bin = dir.path() + "/bin";
  ASSERT_EQ(mkdir(bin.c_str(), 0700), 0);
  const std::string record = dir.file("args");
  const std::string fake = bin + "/" + kDisplayProgram;
  harness::write_file(fake, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                                record + "'\nexec sleep 30\n");
  ASSERT_EQ(chmod(fake.c_str(), 0700), 0);
  const char* old_path = std::getenv("PATH");
  const std::string saved_path = old_path ? old_path : "";
  setenv("PATH", (bin + ":" + saved_path).c_str(), 1);
  const std::string path = dir.write("A file; $(x).DAT", kSimple);
  harness::launch(path.c_str());
  harness::command(IDM_SHOWDISPLAY);
  ASSERT_NE(display_pid, 0);
  // Ends: the program writes its record at once; a few seconds cap a slow machine.
  for (int k = 0; k < 500 && harness::read_file(record).empty(); ++k) usleep(10000);
  EXPECT_EQ(harness::read_file(record), "--window\n--\n" + path + "\n");
  const pid_t first = display_pid;
  harness::command(IDM_SHOWDISPLAY);  // already showing this file: nothing new
  EXPECT_EQ(display_pid, first);
  display_stop();
  EXPECT_EQ(display_pid, 0);
  // Without the program: a message, and nothing runs.
  setenv("PATH", dir.path().c_str(), 1);
  headless::expect_message_box(IDOK, std::string("Can't start ") + kDisplayProgram + ": ");
  harness::command(IDM_SHOWDISPLAY);
  EXPECT_EQ(display_pid, 0);
  setenv("PATH", saved_path.c_str(), 1);
}

TEST_F(CommandTest, ShowOnDisplaySavesAnUntitledTextFirst) {
  headless::expect_save_file("");  // cancelled: nothing is started
  harness::command(IDM_SHOWDISPLAY);
  EXPECT_EQ(display_pid, 0);
}

TEST(DisplayArguments, AreAListWithTheNameAfterTheEndOfOptions) {
  const std::vector<std::string> want = {"/usr/bin/yorvane-show", "--window", "--", "-x.DAT"};
  EXPECT_EQ(display_arguments("/usr/bin/yorvane-show", "-x.DAT"), want);
}

}  // namespace
