// Saves where permissions and disk space matter, run in a child process as an ordinary user (the
// tests usually run as root, whom permissions do not stop) and on a small disk of its own:
// set-id bits, owner and group, read-only files, folders the user may not write, a full disk.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "editor/file_io.h"
#include "editor/main_window.h"
#include "platform/headless/headless.h"
#include "support/child_process.h"
#include "support/editor_harness.h"

namespace {

const std::string kOld = "% Title \"Old\" DOSF%\r\nthe old text, a little longer than the new\r\n";
const std::string kNew = "% Title \"New\" DOSF%\r\nnew\r\n";

// The checks a child makes, one failure per line; "" when all held.
struct Checks {
  std::string report;
  void expect(bool ok, const std::string& what) {
    if (!ok) report += what + "\n";
  }
  void equal(const std::string& got, const std::string& want, const std::string& what) {
    expect(got == want, what + ": got \"" + got + "\", want \"" + want + "\"");
  }
};

struct stat stat_of(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st;
}

std::string group_name(gid_t gid) {
  const group* g = getgrgid(gid);
  return g != nullptr ? g->gr_name : std::to_string(gid);
}

class Permissions : public ::testing::Test {
 protected:
  void SetUp() override {
    harness::start_editor();
    // The ordinary user must reach the scratch folder.
    chmod(dir.path().c_str(), 0755);
  }
  void TearDown() override {
    file_ops = kSystemFileOps;
    // So that the scratch folder can be removed by a user whom permissions stop.
    for (const std::string& f : locked) chmod(f.c_str(), 0755);
    EXPECT_TRUE(headless::failures().empty()) << headless::failures().front();
  }
  // A folder of the ordinary user's own.
  std::string user_folder(const char* name) const {
    const std::string path = dir.file(name);
    std::filesystem::create_directory(path);
    harness::give_to_ordinary_user(path);
    return path;
  }
  // Takes the write permission of a folder from its owner, the ordinary user.
  void lock(const std::string& folder) {
    chmod(folder.c_str(), 0555);
    locked.push_back(folder);
  }
  // A file of the ordinary user's own with the mode.
  static std::string user_file(const std::string& path, const std::string& bytes, mode_t mode) {
    harness::write_file(path, bytes);
    harness::give_to_ordinary_user(path);
    chmod(path.c_str(), mode);
    return path;
  }
  static harness::ChildSetup as_user() {
    harness::ChildSetup s;
    s.ordinary_user = true;
    return s;
  }

  harness::TempDir dir;
  std::vector<std::string> locked;
};

TEST_F(Permissions, AnOrdinaryUserKeepsTheSetIdBits) {
  const std::string path = user_file(user_folder("own") + "/s.DAT", kOld, 06755);
  const harness::ChildResult r = harness::run_in_child(as_user(), [&] {
    Checks c;
    const SaveReport rep = save_file_safely(path.c_str(), kNew.data(), kNew.size());
    c.equal(save_error_text(rep, path.c_str()), "", "the save");
    c.equal(rep.note, "", "the note");
    c.equal(harness::read_file(path), kNew, "the content");
    c.expect((stat_of(path).st_mode & 07777) == 06755, "the mode is not 6755");
    return c.report;
  });
  if (!r.skipped.empty()) GTEST_SKIP() << r.skipped;
  EXPECT_EQ(r.report, "");
  EXPECT_EQ(stat_of(path).st_uid, harness::ordinary_uid());
  EXPECT_EQ(stat_of(path).st_gid, harness::ordinary_gid());
}

TEST_F(Permissions, RootKeepsTheOwnerAndGroupOfAnotherUsersFile) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  const std::string path = user_file(dir.file("n.DAT"), kOld, 06750);
  const SaveReport rep = save_file_safely(path.c_str(), kNew.data(), kNew.size());
  EXPECT_EQ(rep.step, SaveStep::None);
  EXPECT_EQ(rep.note, "");
  EXPECT_EQ(stat_of(path).st_uid, harness::ordinary_uid());
  EXPECT_EQ(stat_of(path).st_gid, harness::ordinary_gid());
  EXPECT_EQ(stat_of(path).st_mode & 07777, 06750u);
}

TEST_F(Permissions, AGroupTheUserIsNotInIsNotKeptAndTheMessageSaysSo) {
  if (geteuid() != 0) GTEST_SKIP() << "a file of a group the user is not in needs root to make";
  const std::string path = user_file(user_folder("own") + "/g.DAT", kOld, 02664);
  ASSERT_EQ(chown(path.c_str(), harness::ordinary_uid(), 0), 0);
  const harness::ChildResult r = harness::run_in_child(as_user(), [&] {
    Checks c;
    headless::expect_open_file(path);
    harness::command(IDM_OPEN);
    headless::type(hEditWnd, "x");
    harness::tick();
    headless::expect_message_box(IDOK, "was saved, but");
    harness::command(IDM_SAVE);
    const auto& boxes = headless::message_boxes();
    c.expect(!boxes.empty(), "no message");
    if (!boxes.empty())
      c.equal(boxes.back().text,
              path + " was saved, but the system did not let it keep its group " +
                  group_name(0) + " and its set-group-id bit (Operation not permitted); it now "
                  "belongs to " + getpwuid(getuid())->pw_name + ":" + group_name(getgid()) + ".",
              "the message");
    c.expect(isdirty == 0, "the text is still marked unsaved");
    c.expect(harness::read_file(path).find('x') != std::string::npos, "the text was not saved");
    c.expect((stat_of(path).st_mode & 07777) == 0664, "the set-group-id bit stayed");
    c.expect(headless::failures().empty(), "the script went wrong");
    return c.report;
  });
  if (!r.skipped.empty()) GTEST_SKIP() << r.skipped;
  EXPECT_EQ(r.report, "");
}

TEST_F(Permissions, AFileTheUserMayNotWriteIsLeftAlone) {
  const std::string path = user_file(user_folder("own") + "/ro.DAT", kOld, 0444);
  const harness::ChildResult r = harness::run_in_child(as_user(), [&] {
    Checks c;
    const SaveReport rep = save_file_safely(path.c_str(), kNew.data(), kNew.size());
    c.equal(save_error_text(rep, path.c_str()),
            "Can't save " + path + ": the file may not be written (Permission denied). The file "
            "on disk was not changed.",
            "the message");
    c.equal(harness::read_file(path), kOld, "the content");
    return c.report;
  });
  if (!r.skipped.empty()) GTEST_SKIP() << r.skipped;
  EXPECT_EQ(r.report, "");
}

TEST_F(Permissions, InAFolderTheUserMayNotWriteTheFileIsWrittenInPlace) {
  const std::string folder = user_folder("locked");
  const std::string path = user_file(folder + "/p.DAT", kOld, 04754);
  lock(folder);
  const ino_t inode = stat_of(path).st_ino;
  const harness::ChildResult r = harness::run_in_child(as_user(), [&] {
    Checks c;
    c.expect(access(folder.c_str(), W_OK) != 0, "the folder is writable after all");
    headless::expect_open_file(path);
    harness::command(IDM_OPEN);
    headless::type(hEditWnd, "in place ");
    harness::tick();
    harness::command(IDM_SAVE);
    c.expect(headless::message_boxes().empty(), "a message was shown");
    c.equal(harness::read_file(path),
            "% Title \"Old\" DOSF%in place \r\nthe old text, a little longer than the new\r\n",
            "a longer text");
    const SaveReport shorter = save_file_safely(path.c_str(), kNew.data(), kNew.size());
    c.expect(shorter.step == SaveStep::None && shorter.in_place, "the shorter save");
    c.equal(harness::read_file(path), kNew, "a shorter text");
    c.expect((stat_of(path).st_mode & 07777) == 04754, "the mode changed");
    c.expect(stat_of(path).st_ino == inode, "the file was replaced, not written in place");
    c.expect(headless::failures().empty(), "the script went wrong");
    return c.report;
  });
  if (!r.skipped.empty()) GTEST_SKIP() << r.skipped;
  EXPECT_EQ(r.report, "");
  EXPECT_EQ(std::filesystem::directory_iterator(folder)->path().filename(), "p.DAT");
}

TEST_F(Permissions, OpeningAFileTheUserMayNotReadSaysWhy) {
  const std::string path = user_file(user_folder("own") + "/secret.DAT", kOld, 0200);
  const harness::ChildResult r = harness::run_in_child(as_user(), [&] {
    Checks c;
    const std::string before = harness::body_text() + "|" + filename;
    headless::expect_open_file(path);
    headless::expect_message_box(IDOK, "Permission denied");
    harness::command(IDM_OPEN);
    const auto& boxes = headless::message_boxes();
    c.expect(!boxes.empty(), "no message");
    if (!boxes.empty())
      c.equal(boxes.back().text, "Can't open " + path + ": Permission denied.", "the message");
    c.equal(harness::body_text() + "|" + filename, before, "the text and its name");
    c.expect(headless::failures().empty(), "the script went wrong");
    return c.report;
  });
  if (!r.skipped.empty()) GTEST_SKIP() << r.skipped;
  EXPECT_EQ(r.report, "");
}

// Each step of a save in place made to fail in turn.
ssize_t write_half(int fd, const void* data, size_t len) {
  static bool first = true;
  if (first) {
    first = false;
    return ::write(fd, data, len / 2);
  }
  first = true;
  errno = ENOSPC;
  return -1;
}
int failing_fsync(int) {
  errno = EIO;
  return -1;
}

struct InPlaceFailure {
  const char* what;
  void (*fail)(FileOps&);
  const char* step;
};

TEST_F(Permissions, AFailedSaveInPlacePutsTheOldContentBackAndSaysSo) {
  const InPlaceFailure cases[] = {
      {"a write", [](FileOps& o) { o.write = write_half; }, "writing failed (No space left on device)"},
      {"the flush", [](FileOps& o) { o.fsync = failing_fsync; },
       "flushing to disk failed (Input/output error)"},
  };
  const std::string folder = user_folder("locked");
  const std::string path = user_file(folder + "/p.DAT", kOld, 0644);
  lock(folder);
  const std::string longer = kOld + std::string(5000, 'L');
  for (const InPlaceFailure& f : cases) {
    SCOPED_TRACE(f.what);
    const harness::ChildResult r = harness::run_in_child(as_user(), [&] {
      Checks c;
      f.fail(file_ops);
      for (const std::string* text : {&longer, &kNew}) {
        const SaveReport rep = save_file_safely(path.c_str(), text->data(), text->size());
        c.equal(save_error_text(rep, path.c_str()),
                "Can't save " + path + ": " + f.step +
                    ". The folder may not be written, so the file was being written in place; "
                    "its old content was put back.",
                "the message");
        c.equal(harness::read_file(path), kOld, "the content");
      }
      return c.report;
    });
    if (!r.skipped.empty()) GTEST_SKIP() << r.skipped;
    EXPECT_EQ(r.report, "");
  }
}

// --- A full disk --------------------------------------------------------------------------------

constexpr size_t kSmallDisk = 64 * 1024;

// Fills the disk that path is on with a file of that name.
void fill_disk(const std::string& path) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const std::string block(4096, 'f');
  // Ends when the disk is full: a small disk holds few blocks.
  while (write(fd, block.data(), block.size()) > 0) {
  }
  // The last partial block too.
  while (write(fd, block.data(), 1) > 0) {
  }
  close(fd);
}

TEST_F(Permissions, AFullDiskLeavesTheOldFileAndNoTemporaryFile) {
  const std::string disk = dir.file("disk");
  std::filesystem::create_directory(disk);
  harness::ChildSetup setup;
  setup.small_disk = disk;
  setup.disk_bytes = kSmallDisk;
  const std::string big = std::string(32 * 1024, 'B');
  const harness::ChildResult r = harness::run_in_child(setup, [&] {
    Checks c;
    const std::string path = disk + "/d.DAT";
    harness::write_file(path, kOld);
    fill_disk(disk + "/filler");
    const SaveReport rep = save_file_safely(path.c_str(), big.data(), big.size());
    c.equal(save_error_text(rep, path.c_str()),
            "Can't save " + path + ": writing failed (No space left on device). The file on disk "
            "was not changed.",
            "the message");
    c.equal(harness::read_file(path), kOld, "the content");
    size_t names = 0;
    for (const auto& e : std::filesystem::directory_iterator(disk)) names += e.exists();
    c.expect(names == 2, "a temporary file was left");
    return c.report;
  });
  if (!r.skipped.empty()) GTEST_SKIP() << r.skipped;
  EXPECT_EQ(r.report, "");
}

TEST_F(Permissions, AFullDiskDuringASaveInPlacePutsTheOldContentBack) {
  const std::string disk = dir.file("disk");
  std::filesystem::create_directory(disk);
  const std::string folder = disk + "/locked";
  const std::string path = folder + "/p.DAT";
  harness::ChildSetup setup;
  setup.small_disk = disk;
  setup.disk_bytes = kSmallDisk;
  setup.ordinary_user = true;
  // On the small disk, as root: a folder the user may not write, their file in it, a full disk.
  setup.prepare = [&] {
    mkdir(folder.c_str(), 0755);
    harness::give_to_ordinary_user(folder);
    user_file(path, kOld, 0644);
    fill_disk(disk + "/filler");
    chmod(folder.c_str(), 0555);
  };
  const std::string big = kOld + std::string(32 * 1024, 'B');
  const harness::ChildResult r = harness::run_in_child(setup, [&] {
    Checks c;
    const SaveReport rep = save_file_safely(path.c_str(), big.data(), big.size());
    c.equal(save_error_text(rep, path.c_str()),
            "Can't save " + path +
                ": writing failed (No space left on device). The folder may not be written, so "
                "the file was being written in place; its old content was put back.",
            "the message");
    c.equal(harness::read_file(path), kOld, "the content");
    return c.report;
  });
  if (!r.skipped.empty()) GTEST_SKIP() << r.skipped;
  EXPECT_EQ(r.report, "");
}

}  // namespace
