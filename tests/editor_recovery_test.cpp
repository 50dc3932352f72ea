// Unsaved work kept for recovery: written after a change and at the session's end, private,
// removed by Save and by No to the unsaved question, offered back at the next start; and the
// unsaved marker, which follows whether the boxes hold what was saved.
#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "editor/edit_buffer.h"
#include "editor/main_window.h"
#include "editor/recovery.h"
#include "platform/headless/headless.h"
#include "support/editor_harness.h"

namespace {

const std::string kSimple = "% Title \"Simple\" DOSF%\r\nHello\r\n";

class RecoveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    harness::reset_all();
    setenv("XDG_STATE_HOME", state.path().c_str(), 1);
  }
  void TearDown() override {
    for (const std::string& f : headless::failures()) ADD_FAILURE() << f;
    EXPECT_TRUE(headless::script_done());
  }
  std::string folder() const { return state.path() + "/yorvane"; }
  // The recovery files in the folder.
  std::vector<std::string> recovery_files() const {
    std::vector<std::string> out;
    DIR* d = opendir(folder().c_str());
    if (d == nullptr) return out;
    while (const dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n.size() > 9 && n.compare(n.size() - 9, 9, kRecoverySuffix) == 0)
        out.push_back(folder() + "/" + n);
    }
    closedir(d);
    return out;
  }
  // The one recovery file there is, read; fails the test when there is not exactly one.
  recovered_text the_recovered() const {
    recovered_text r;
    const std::vector<std::string> files = recovery_files();
    EXPECT_EQ(files.size(), 1u);
    if (files.size() == 1) {
      EXPECT_TRUE(recovery_read(files[0], &r));
    }
    return r;
  }
  // Starts the editor on a file with "Hello" typed after it, not yet ticked.
  std::string start_and_type(const char* typed = " there") {
    const std::string path = dir.write("A.DAT", kSimple);
    harness::launch(path.c_str());
    SendMessage(hEditWnd, EM_SETSEL, 7, 7);
    headless::type(hEditWnd, typed);
    return path;
  }
  harness::TempDir state, dir;
};

TEST_F(RecoveryTest, AChangeIsKeptPrivatelyWithinTheWaitAsASaveWouldWriteIt) {
  const std::string path = start_and_type();
  EXPECT_TRUE(recovery_files().empty());
  ASSERT_TRUE(headless::timer_set(mhW, kRecoveryTimerId));
  headless::type(hEditWnd, "!");  // joins the same write
  ASSERT_TRUE(headless::fire_timer(mhW, kRecoveryTimerId));
  const recovered_text r = the_recovered();
  EXPECT_EQ(r.name, path);
  EXPECT_EQ(r.text, "% Title \"Simple\" DOSF%\r\nHello there!\r\n");
  struct stat st;
  ASSERT_EQ(stat(recovery_files()[0].c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(folder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // The next change is written over it: one file an editor.
  headless::type(hEditWnd, "?");
  ASSERT_TRUE(headless::fire_timer(mhW, kRecoveryTimerId));
  EXPECT_EQ(the_recovered().text, "% Title \"Simple\" DOSF%\r\nHello there!?\r\n");
}

TEST_F(RecoveryTest, TheSessionsEndWritesAtOnce) {
  start_and_type();
  SendMessage(mhW, WM_ENDSESSION, TRUE, 0);
  EXPECT_EQ(the_recovered().text, "% Title \"Simple\" DOSF%\r\nHello there\r\n");
  EXPECT_FALSE(headless::timer_set(mhW, kRecoveryTimerId));
}

TEST_F(RecoveryTest, ANewTextKeepsItsTitleBoxToo) {
  harness::launch("");
  headless::type(hTitleWnd, "X");
  headless::type(hEditWnd, "Body");
  SendMessage(mhW, WM_ENDSESSION, TRUE, 0);
  const recovered_text r = the_recovered();
  EXPECT_EQ(r.name, "");
  ASSERT_TRUE(GetEditData());
  EXPECT_EQ(r.text, mdata);
  EXPECT_NE(r.text.find("XTitle here"), std::string::npos);
  EXPECT_NE(r.text.find("Body"), std::string::npos);
}

// What ends the unsaved work ends its recovery file; Cancel keeps both.
TEST_F(RecoveryTest, SaveAndNoRemoveItCancelKeepsIt) {
  struct Case {
    const char* what;
    int answer;  // to "Save file before quitting?"; 0: Save instead
    bool kept;
  };
  for (const Case c : {Case{"save", 0, false}, Case{"no", IDNO, false},
                       Case{"yes", IDYES, false}, Case{"cancel", IDCANCEL, true}}) {
    SCOPED_TRACE(c.what);
    harness::reset_all();
    setenv("XDG_STATE_HOME", state.path().c_str(), 1);
    start_and_type();
    ASSERT_TRUE(headless::fire_timer(mhW, kRecoveryTimerId));
    ASSERT_EQ(recovery_files().size(), 1u);
    if (c.answer == 0) {
      harness::command(IDM_SAVE);
    } else {
      headless::expect_message_box(c.answer, "Save file before quitting?");
      SendMessage(mhW, WM_CLOSE, 0, 0);
    }
    EXPECT_EQ(recovery_files().size(), c.kept ? 1u : 0u);
    EXPECT_EQ(IsWindow(mhW) != 0, c.kept || c.answer == 0);
    if (IsWindow(mhW)) {
      // Going on typing keeps the text again.
      headless::type(hEditWnd, "+");
      ASSERT_TRUE(headless::fire_timer(mhW, kRecoveryTimerId));
      EXPECT_EQ(recovery_files().size(), 1u);
      isdirty = 0;
      recovery_discard();
    }
  }
}

TEST_F(RecoveryTest, ATextBackAtItsSavedStateHasNone) {
  start_and_type("x");
  headless::type(hEditWnd, "\b");
  ASSERT_TRUE(headless::fire_timer(mhW, kRecoveryTimerId));
  EXPECT_TRUE(recovery_files().empty());
  EXPECT_EQ(isdirty, 0);
}

TEST_F(RecoveryTest, TheNextStartOffersItAndYesTakesItAsUnsavedWork) {
  const std::string path = start_and_type();
  SendMessage(mhW, WM_ENDSESSION, TRUE, 0);
  const std::string body = harness::body_text(), title = harness::title_text();
  // A fresh start in the same session folder, as after the program was ended.
  harness::reset_all();
  setenv("XDG_STATE_HOME", state.path().c_str(), 1);
  harness::launch("");
  headless::expect_message_box(IDYES, "Recover the unsaved changes to " + path + " from ");
  recovery_offer();
  EXPECT_EQ(harness::body_text(), body);
  EXPECT_EQ(harness::title_text(), title);
  EXPECT_EQ(isdirty, 1);
  EXPECT_EQ(harness::main_caption(), harness::titled(path, true));
  // Its text is this editor's now: one recovery file, holding it.
  EXPECT_EQ(the_recovered().text, "% Title \"Simple\" DOSF%\r\nHello there\r\n");
  // Saving writes what was recovered, and ends the recovery file.
  harness::command(IDM_SAVE);
  EXPECT_EQ(harness::read_file(path), "% Title \"Simple\" DOSF%\r\nHello there\r\n");
  EXPECT_TRUE(recovery_files().empty());
}

TEST_F(RecoveryTest, NoToTheOfferRemovesItAndEachFileIsAskedAbout) {
  ASSERT_TRUE(recovery_write_file(folder() + "/unsaved-1-1.recovery", "/a/A.DAT", "a"));
  ASSERT_TRUE(recovery_write_file(folder() + "/unsaved-2-2.recovery", "/b/B.DAT", "b"));
  harness::launch("");
  headless::expect_message_box(IDNO, "Recover the unsaved changes to /");
  headless::expect_message_box(IDNO, "Recover the unsaved changes to /");
  recovery_offer();
  EXPECT_TRUE(recovery_files().empty());
  EXPECT_EQ(isdirty, 0);
}

TEST_F(RecoveryTest, ATextOfARunningEditorIsNotOffered) {
  const std::string mine = folder() + "/unsaved-7-7.recovery";
  ASSERT_TRUE(recovery_write_file(mine, "A.DAT", "a"));
  const int lock = open((folder() + "/unsaved-7-7.lock").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  EXPECT_TRUE(recovery_orphans().empty());
  close(lock);
  EXPECT_EQ(recovery_orphans().size(), 1u);
}

// Any bytes of a name and a text come back; a file that is not a whole recovery file is not
// offered and is left alone.
TEST_F(RecoveryTest, TheFileReadsBackWholeAndABrokenOneIsLeftAlone) {
  const std::string p = folder() + "/unsaved-3-3.recovery";
  const std::string odd_name = "/tmp/a\nname 9\n\xE9.DAT";
  const std::string odd_text = "% Title \"\xFC\" DOSF%\r\ntext 3\n\r\n\x80\xFF";
  ASSERT_TRUE(recovery_write_file(p, odd_name, odd_text));
  recovered_text r;
  ASSERT_TRUE(recovery_read(p, &r));
  EXPECT_EQ(r.name, odd_name);
  EXPECT_EQ(r.text, odd_text);
  const std::string whole = harness::read_file(p);
  const std::string broken[] = {
      "",
      "not a recovery file\n",
      whole.substr(0, whole.size() - 1),               // cut short
      whole + "x",                                      // more after its end
      std::string(kRecoveryMagic) + "name 99\nab\n",   // a length past the end
      std::string(kRecoveryMagic) + "name -1\n\n",
      std::string(kRecoveryMagic) + "name 1\na\ntime x\ntext 1\nb\n",
      std::string(kRecoveryMagic) + "name 1\na\ntime 5\ntext 1\n\0\n",
  };
  for (const std::string& b : broken) {
    harness::write_file(p, b);
    EXPECT_FALSE(recovery_read(p, &r)) << b;
    EXPECT_TRUE(recovery_orphans().empty());
    EXPECT_TRUE(harness::file_exists(p));
  }
}

TEST_F(RecoveryTest, TheFolderFollowsTheStateHome) {
  const char* home = std::getenv("HOME");
  const std::string saved_home = home ? home : "";
  struct Case {
    const char* state;  // null: unset
    const char* home;
    std::string folder;
  };
  const Case cases[] = {
      {"/s", "/h", "/s/yorvane"},
      {"relative", "/h", "/h/.local/state/yorvane"},
      {"", "/h", "/h/.local/state/yorvane"},
      {nullptr, "/h", "/h/.local/state/yorvane"},
      {nullptr, "", ""},
  };
  for (const Case& c : cases) {
    if (c.state) setenv("XDG_STATE_HOME", c.state, 1); else unsetenv("XDG_STATE_HOME");
    setenv("HOME", c.home, 1);
    EXPECT_EQ(recovery_folder(), c.folder) << (c.state ? c.state : "(unset)") << " " << c.home;
  }
  setenv("HOME", saved_home.c_str(), 1);
  setenv("XDG_STATE_HOME", state.path().c_str(), 1);
}

// --- The unsaved marker ---------------------------------------------------------------------

TEST_F(RecoveryTest, TheMarkerFollowsWhetherTheBoxesHoldWhatWasSaved) {
  const std::string path = start_and_type("x");
  harness::typing_pause();
  EXPECT_EQ(harness::main_caption(), harness::titled(path, true));
  headless::press(hEditWnd, "Ctrl+Z");  // back to the text as opened
  harness::typing_pause();
  EXPECT_EQ(isdirty, 0);
  EXPECT_EQ(harness::main_caption(), harness::titled(path, false));
  headless::press(hEditWnd, "Ctrl+Y");
  harness::typing_pause();
  EXPECT_EQ(harness::main_caption(), harness::titled(path, true));
  // After a save, the saved text is the one compared with.
  harness::command(IDM_SAVE);
  headless::type(hTitleWnd, "t");
  harness::typing_pause();
  EXPECT_EQ(isdirty, 1);
  headless::type(hTitleWnd, "\b");
  harness::typing_pause();
  EXPECT_EQ(isdirty, 0);
  EXPECT_EQ(harness::main_caption(), harness::titled(path, false));
}

}  // namespace
