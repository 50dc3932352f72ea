// A file that another program changes while the editor has it open: Save asks before it replaces
// the other program's version, and the window coming to the front offers to read it again.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "editor/edit_buffer.h"
#include "editor/main_window.h"
#include "platform/headless/headless.h"
#include "support/editor_harness.h"

namespace {

const std::string kMine = "% Title \"Mine\" DOSF%\r\nmine\r\n";

// The ways another program changes a file.
enum class Change { ReplacedByRename, WrittenInPlace, SameSizeLater };

struct ChangeCase {
  const char* what;
  Change how;
};
const ChangeCase kChanges[] = {
    {"replaced, as editors save", Change::ReplacedByRename},
    {"written over in place", Change::WrittenInPlace},
    {"written in place to the same size, later", Change::SameSizeLater},
};

class DiskChange : public ::testing::Test {
 protected:
  void SetUp() override {
    harness::start_editor();
    path = dir.write("shared.DAT", kMine);
    headless::expect_open_file(path);
    harness::command(IDM_OPEN);
  }
  void TearDown() override {
    EXPECT_TRUE(headless::failures().empty()) << headless::failures().front();
    EXPECT_TRUE(headless::script_done()) << "a question that was expected was not asked";
  }
  // Another program puts text in the file, the way given.
  void other_program(Change how, const std::string& text) {
    if (how == Change::ReplacedByRename) {
      std::filesystem::rename(dir.write("other.tmp", text), path);
      return;
    }
    harness::write_file(path, text);
    if (how == Change::SameSizeLater) {
      // A clock's step of a second, so that even a coarse file system sees a new time.
      struct stat st;
      stat(path.c_str(), &st);
      timespec times[2] = {st.st_atim, st.st_mtim};
      times[1].tv_sec += 1;
      utimensat(AT_FDCWD, path.c_str(), times, 0);
    }
  }
  std::string replace_question() const {
    return path + " has changed on disk since it was opened. Replace it with this text?";
  }

  harness::TempDir dir;
  std::string path;
};

TEST_F(DiskChange, SaveAsksBeforeReplacingAFileChangedOnDisk) {
  for (const ChangeCase& c : kChanges) {
    SCOPED_TRACE(c.what);
    headless::type(hEditWnd, "more ");
    harness::tick();
    const std::string theirs = c.how == Change::SameSizeLater
                                   ? std::string(harness::read_file(path).size(), 't')
                                   : "% Title \"Theirs\" DOSF%\r\ntheirs\r\n";
    other_program(c.how, theirs);
    // No keeps their version and the unsaved text.
    headless::expect_message_box(IDNO, replace_question());
    harness::command(IDM_SAVE);
    EXPECT_EQ(headless::message_boxes().back().type & 0xF, UINT(MB_YESNO));
    EXPECT_EQ(harness::read_file(path), theirs);
    EXPECT_EQ(isdirty, 1);
    // The user heard of the change: the window's return to the front does not offer it again.
    headless::activate(mhW);
    // Yes replaces it; the next save has nothing to ask.
    headless::expect_message_box(IDYES, replace_question());
    harness::command(IDM_SAVE);
    const std::string saved = harness::read_file(path);
    EXPECT_NE(saved, theirs);
    EXPECT_EQ(isdirty, 0);
    headless::type(hEditWnd, "x");
    harness::tick();
    const size_t boxes = headless::message_boxes().size();
    harness::command(IDM_SAVE);
    EXPECT_EQ(headless::message_boxes().size(), boxes) << headless::message_boxes().back().text;
    EXPECT_EQ(isdirty, 0);
  }
}

TEST_F(DiskChange, NoToReplacingStopsTheCommandThatAskedToSave) {
  headless::type(hEditWnd, "unsaved ");
  harness::tick();
  other_program(Change::ReplacedByRename, "theirs\r\n");
  headless::expect_message_box(IDYES, "Save current file first?");
  headless::expect_message_box(IDNO, replace_question());
  harness::command(IDM_NEW);
  EXPECT_EQ(std::string(filename), path);
  EXPECT_NE(harness::body_text().find("unsaved "), std::string::npos);
  EXPECT_EQ(isdirty, 1);
  EXPECT_EQ(harness::read_file(path), "theirs\r\n");
}

TEST_F(DiskChange, SaveAsUnderAnotherNameDoesNotAskAboutTheOldFile) {
  other_program(Change::ReplacedByRename, "theirs\r\n");
  const std::string other = dir.file("copy.DAT");
  headless::expect_save_file(other);
  harness::command(IDM_SAVEAS);
  EXPECT_EQ(harness::read_file(other), kMine);
  EXPECT_EQ(harness::read_file(path), "theirs\r\n");
  EXPECT_TRUE(headless::message_boxes().empty()) << headless::message_boxes().back().text;
}

TEST_F(DiskChange, ComingToTheFrontOffersToReadTheChangedFileAgain) {
  for (const ChangeCase& c : kChanges) {
    SCOPED_TRACE(c.what);
    const std::string before = harness::read_file(path);
    const std::string theirs = c.how == Change::SameSizeLater
                                   ? "% Title \"Theirs\" DOSF%\r\n" + std::string(before.size() - 26, 'n') + "\r\n"
                                   : "% Title \"Theirs\" DOSF%\r\ntheirs\r\n";
    other_program(c.how, theirs);
    headless::expect_message_box(
        IDYES, path + " has changed on disk since it was opened. Read it again?");
    headless::activate(mhW);
    EXPECT_EQ(harness::title_text(), "Theirs");
    EXPECT_EQ(isdirty, 0);
    // Unchanged since: nothing to ask, and Save asks nothing either.
    headless::activate(mhW);
    const size_t boxes = headless::message_boxes().size();
    headless::type(hEditWnd, "y");
    harness::tick();
    harness::command(IDM_SAVE);
    EXPECT_EQ(headless::message_boxes().size(), boxes);
  }
}

TEST_F(DiskChange, ADeclinedChangeIsNotOfferedAgainButSaveStillAsks) {
  headless::type(hEditWnd, "unsaved ");
  harness::tick();
  other_program(Change::WrittenInPlace, "theirs\r\n");
  headless::expect_message_box(IDNO, path +
                                         " has changed on disk since it was opened. Read it again, "
                                         "losing the changes made here?");
  headless::activate(mhW);
  EXPECT_NE(harness::body_text().find("unsaved "), std::string::npos);
  headless::activate(mhW);  // the same change: not asked again
  EXPECT_EQ(headless::message_boxes().size(), 1u);
  // A later change is offered again.
  other_program(Change::ReplacedByRename, "theirs, later\r\n");
  headless::expect_message_box(IDNO, "Read it again, losing the changes made here?");
  headless::activate(mhW);
  headless::expect_message_box(IDNO, replace_question());
  harness::command(IDM_SAVE);
  EXPECT_EQ(harness::read_file(path), "theirs, later\r\n");
}

TEST_F(DiskChange, AFileGoneFromDiskOrANewTextIsNotOffered) {
  std::filesystem::remove(path);
  headless::activate(mhW);
  harness::command(IDM_NEW);
  dir.write("shared.DAT", "back\r\n");
  headless::activate(mhW);
  EXPECT_TRUE(headless::message_boxes().empty()) << headless::message_boxes().back().text;
}

}  // namespace
