// Saves where permissions and disk space matter, run in a child process as an ordinary user (the
// tests usually run as root, whom permissions do not stop) and on a small disk of its own:
// set-id bits, owner and group, read-only files, folders the user may not write (and the backups
// of a save in place), a full disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "editor/edit_buffer.h"
#include "editor/file_io.h"
#include "editor/main_window.h"
#include "platform/headless/headless.h"
#include "support/child_process.h"
#include "support/editor_harness.h"

namespace {

// kOld is 65 bytes and kNew 26, so writing kNew over kOld in place leaves 39 old bytes at the end
// unless the file is also cut to length. Both begin with a header line, which the tests that open
// the file in the editor expect to find unchanged after a save.
const std::string kOld = "% Title \"Old\" DOSF%\r\nthe old text, a little longer than the new\r\n";
const std::string kNew = "% Title \"New\" DOSF%\r\nnew\r\n";

// The checks a child makes, one failure per line; "" when all held.
struct Checks {
  // A failed expectation in the child cannot reach the test in the parent, so the child collects
  // text here and returns it; the parent then compares it with "". Failures add up, so one run
  // reports all checks that failed and not just the first.
  std::string report;
  void expect(bool ok, const std::string& what) {
    if (!ok) report += what + "\n";
  }
  void equal(const std::string& got, const std::string& want, const std::string& what) {
    expect(got == want, what + ": got \"" + got + "\", want \"" + want + "\"");
  }
};

// The struct starts zeroed, so a path that does not exist gives mode 0 and owner 0. The mode
// comparisons then fail as they should, but an owner of 0 on its own does not tell root's file
// from a missing one.
struct stat stat_of(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st;
}

// getgrgid returns a pointer to storage that its next call may overwrite, so the name is copied
// into a string at once; that lets one message be built from two calls. A group without a name is
// given as its number.
std::string group_name(gid_t gid) {
  const group* g = getgrgid(gid);
  return g != nullptr ? g->gr_name : std::to_string(gid);
}

// The names in a folder, sorted; none when it does not exist.
std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  // With ec given to the constructor, a missing folder yields an iterator already at its end
  // instead of an exception. An empty result therefore means either an empty folder or none at
  // all.
  for (const auto& e : std::filesystem::directory_iterator(folder, ec))
    out.push_back(e.path().filename().string());
  // Directory order is not defined, so the names are sorted to let two listings be compared as
  // whole vectors.
  std::sort(out.begin(), out.end());
  return out;
}

// Tests prepare files in the parent, where the process may be root, and then save in a child that
// permissions bind. Files on the scratch folder outlive the child, so the parent can look at them
// afterwards; variables changed in the child do not come back.
class Permissions : public ::testing::Test {
 protected:
  void SetUp() override {
    harness::start_editor();
    // The ordinary user must reach the scratch folder.
    chmod(dir.path().c_str(), 0755);
  }
  void TearDown() override {
    // file_ops is shared by the whole process, so the system's own calls are put back before the
    // next test runs.
    file_ops = kSystemFileOps;
    // So that the scratch folder can be removed by a user whom permissions stop.
    for (const std::string& f : locked) chmod(f.c_str(), 0755);
    // The text after << is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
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
    // Mode 0555 lets the user list and enter the folder but not create, rename or delete in it. A
    // new file can then not be put in the old one's place, which leaves writing into the existing
    // file as the way to save.
    chmod(folder.c_str(), 0555);
    locked.push_back(folder);
  }
  // A file of the ordinary user's own with the mode.
  static std::string user_file(const std::string& path, const std::string& bytes, mode_t mode) {
    harness::write_file(path, bytes);
    harness::give_to_ordinary_user(path);
    // The mode is set last because on Linux a change of owner clears the set-id bits of an
    // executable file. With the two steps swapped, a file asked for as 06755 would come out as
    // 0755.
    chmod(path.c_str(), mode);
    return path;
  }
  // Each call returns a fresh setup, so a test may add to it, as the timed kills do with
  // kill_after_ms, without changing what the next child gets.
  harness::ChildSetup as_user() const {
    harness::ChildSetup s;
    s.ordinary_user = true;
    s.home = home();
    return s;
  }
  // The ordinary user's home folder in the children, and the cache folder for backups in it.
  std::string home() const { return dir.file("home"); }
  // This is the place used while XDG_CACHE_HOME is not set. When that names another folder, the
  // backups belong in yorvane beneath it.
  std::string cache() const { return home() + "/.cache/yorvane"; }

  harness::TempDir dir;
  std::vector<std::string> locked;
};

// The mode 06755 is set-user-id (04000) and set-group-id (02000) on top of 0755; the mask 07777
// drops the file type bits that st_mode also carries. The folder is writable here, so this covers
// the ordinary save and not the one in place.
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
  // A filled skipped means that the child could not be set up as asked, for instance without the
  // rights to become another user. The test is then skipped, since its empty report would prove
  // nothing.
  if (!r.skipped.empty()) GTEST_SKIP() << r.skipped;
  EXPECT_EQ(r.report, "");
  EXPECT_EQ(stat_of(path).st_uid, harness::ordinary_uid());
  EXPECT_EQ(stat_of(path).st_gid, harness::ordinary_gid());
}

// This save runs in the test process itself, because it has to be root who saves a file belonging
// to someone else. A replacement file made by root would belong to root, so the owner, the group
// and then the mode 06750 must all be carried over.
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
  // Group 0 is one the child is not a member of, so the child cannot give a new file to it. The
  // set-group-id bit survives this chown because 02664 has no group execute bit; Linux clears it
  // on a change of group only when the group may execute the file.
  ASSERT_EQ(chown(path.c_str(), harness::ordinary_uid(), 0), 0);
  const harness::ChildResult r = harness::run_in_child(as_user(), [&] {
    Checks c;
    headless::expect_open_file(path);
    harness::command(IDM_OPEN);
    headless::type(hEditWnd, "x");
    harness::tick();
    // The answer to a box is scripted before the command that shows it, since the command does not
    // return until the box has been answered.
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
    // The message is a remark on a save that succeeded, so the text must count as saved even
    // though a box was shown.
    c.expect(isdirty == 0, "the text is still marked unsaved");
    c.expect(harness::read_file(path).find('x') != std::string::npos, "the text was not saved");
    // Keeping the bit would hand the rights of the user's own group to a file that had carried
    // another group's, so it has to go with the group: 02664 becomes 0664.
    c.expect((stat_of(path).st_mode & 07777) == 0664, "the set-group-id bit stayed");
    c.expect(headless::failures().empty(), "the script went wrong");
    return c.report;
  });
  if (!r.skipped.empty()) GTEST_SKIP() << r.skipped;
  EXPECT_EQ(r.report, "");
}

// The folder is writable, and replacing a file by renaming asks only for permission on the folder.
// The system would therefore let a 0444 file be replaced, and the save has to heed the mode of the
// file itself to refuse.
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
  // The inode number is taken before the save. Writing into the file keeps it, while a new file
  // renamed over the old one would bring another.
  const ino_t inode = stat_of(path).st_ino;
  const harness::ChildResult r = harness::run_in_child(as_user(), [&] {
    Checks c;
    // Permissions do not stop root, so this makes sure the child really runs as a user who is held
    // back; otherwise the save would take the ordinary way and prove nothing about writing in
    // place.
    c.expect(access(folder.c_str(), W_OK) != 0, "the folder is writable after all");
    headless::expect_open_file(path);
    harness::command(IDM_OPEN);
    headless::type(hEditWnd, "in place ");
    harness::tick();
    harness::command(IDM_SAVE);
    c.expect(headless::message_boxes().empty(), "a message was shown");
    // The typed words land straight after the closing % of the header, since the body of the file
    // begins with the line break that follows it.
    c.equal(harness::read_file(path),
            "% Title \"Old\" DOSF%in place \r\nthe old text, a little longer than the new\r\n",
            "a longer text");
    // The second save shrinks the file to 26 bytes. Unless it is cut to the new length, the end of
    // the longer text stays behind kNew and the comparison of the content fails.
    const SaveReport shorter = save_file_safely(path.c_str(), kNew.data(), kNew.size());
    c.expect(shorter.step == SaveStep::None && shorter.in_place, "the shorter save");
    c.equal(harness::read_file(path), kNew, "a shorter text");
    // Linux clears the set-user-id bit when an ordinary user writes to a file, so 04754 is found
    // here only if the mode was set again after the writing.
    c.expect((stat_of(path).st_mode & 07777) == 04754, "the mode changed");
    c.expect(stat_of(path).st_ino == inode, "the file was replaced, not written in place");
    c.expect(headless::failures().empty(), "the script went wrong");
    return c.report;
  });
  if (!r.skipped.empty()) GTEST_SKIP() << r.skipped;
  EXPECT_EQ(r.report, "");
  EXPECT_EQ(std::filesystem::directory_iterator(folder)->path().filename(), "p.DAT");
  EXPECT_EQ(names_in(cache()), std::vector<std::string>{}) << "a backup was left";
  // An empty listing would also fit a cache folder that was never made. The mode 0700 shows that
  // both folders exist, as a missing one gives 0, and that no other user can look into them.
  for (const std::string& f : {home() + "/.cache", cache()}) {
    EXPECT_EQ(stat_of(f).st_mode & 07777, 0700u) << f;
    EXPECT_EQ(stat_of(f).st_uid, harness::ordinary_uid()) << f;
  }
}

// What the cache folder held when a save in place first wrote the file: each backup's name,
// mode and whether it held the old content.
std::string backups_folder;
// The replacement for write takes only the arguments of write, so what it needs to know and what
// it finds pass through these variables. They are set and read in the same child.
std::string backups_want;
std::vector<std::string> backups_seen;
bool backups_looked = false;

// Stands in for write during a save and takes its look at the first call only, before passing any
// byte on. What it lists is therefore what was on the disk before the new content touched the
// file.
ssize_t write_looking_at_backups(int fd, const void* data, size_t len) {
  if (!backups_looked) {
    backups_looked = true;
    for (const std::string& n : names_in(backups_folder)) {
      const std::string path = backups_folder + "/" + n;
      char mode[8];
      // Four octal digits and the closing zero take five of the eight characters, so a mode such
      // as 0600 fits whole.
      std::snprintf(mode, sizeof mode, "%04o", unsigned(stat_of(path).st_mode & 07777));
      backups_seen.push_back(n + " " + mode +
                             (harness::read_file(path) == backups_want ? " old" : " other"));
    }
  }
  return ::write(fd, data, len);
}

TEST_F(Permissions, WhileTheFileIsWrittenInPlaceItsOldContentIsInABackupForTheUserAlone) {
  const std::string folder = user_folder("locked");
  const std::string path = user_file(folder + "/p.DAT", kOld, 0644);
  lock(folder);
  const harness::ChildResult r = harness::run_in_child(as_user(), [&] {
    Checks c;
    backups_folder = cache();
    backups_want = kOld;
    file_ops.write = write_looking_at_backups;
    const SaveReport rep = save_file_safely(path.c_str(), kNew.data(), kNew.size());
    c.equal(save_error_text(rep, path.c_str()), "", "the save");
    c.expect(rep.in_place, "not written in place");
    c.expect(backups_seen.size() == 1, "not one backup while writing");
    // The expected length adds up from 6 characters for "p.DAT.", the digits of the key, 1
    // separator, 6 characters that make the name unique, and 9 for " 0600 old". That ending shows
    // that the backup was private and already complete when writing began.
    for (const std::string& b : backups_seen)
      c.expect(b.rfind("p.DAT.", 0) == 0 && b.size() == 6 + kBackupKeyDigits + 1 + 6 + 9 &&
                   b.substr(b.size() - 9) == " 0600 old",
               "the backup while writing: " + b);
    c.equal(harness::read_file(path), kNew, "the content");
    c.expect(names_in(cache()).empty(), "the backup was left after the save");
    return c.report;
  });
  if (!r.skipped.empty()) GTEST_SKIP() << r.skipped;
  EXPECT_EQ(r.report, "");
}

// Saves in place killed part-way: dies once kill_after_bytes of the new content are written.
size_t kill_after_bytes = 0;
// Counts the bytes that reached the file in this process. Each child starts from the parent's
// value, which stays 0 because the replaced write runs only in children.
size_t written_so_far = 0;
constexpr size_t kChunk = 1 << 20;  // the killed saves write a MiB at a time

// The check comes before the write, so the process dies at the first call after the limit has been
// reached. With a limit of 0 it dies at the very first call, before a byte of the new content is
// written.
ssize_t write_then_die(int fd, const void* data, size_t len) {
  if (written_so_far >= kill_after_bytes) {
    kill(getpid(), SIGKILL);
    // Comes into play only if the signal did not end the process; the child then ends without the
    // SIGKILL the tests look for, and they fail.
    _exit(1);
  }
  // Writing less than was asked is allowed to write, so the save must come back for the rest. Each
  // return passes the check above, which is what lets the kill fall in the middle of a long text.
  const ssize_t n = ::write(fd, data, std::min(len, kChunk));
  if (n > 0) written_so_far += size_t(n);
  return n;
}

// The delays are 0, 6, 12 and so on up to 66 ms, one child for each.
constexpr int kTimedKills = 12;
constexpr int kTimedKillStepMs = 6;  // the kills spread over the whole save in place here

TEST_F(Permissions, ASaveInPlaceKilledPartWayLeavesTheOldContentWholeInItsBackup) {
  const std::string folder = user_folder("locked");
  const std::string old_text = kOld + std::string(4 << 20, 'o');
  const std::string path = user_file(folder + "/big.DAT", old_text, 0644);
  lock(folder);
  const std::string new_text(size_t(kMaxTextBytes), 'n');
  // Bytes arrive in steps of kChunk, so the file stops at exactly half, as is checked below, when
  // half of the size is a whole number of MiB.
  kill_after_bytes = new_text.size() / 2;
  const harness::ChildResult r = harness::run_in_child(as_user(), [&] {
    file_ops.write = write_then_die;
    save_file_safely(path.c_str(), new_text.data(), new_text.size());
    return std::string("the save was not killed");
  });
  if (!r.skipped.empty()) GTEST_SKIP() << r.skipped;
  EXPECT_EQ(r.signal, SIGKILL) << r.report;
  // Compared inside EXPECT_TRUE so that a failure does not print megabytes of text, as EXPECT_EQ
  // would try to.
  EXPECT_TRUE(harness::read_file(path) == std::string(new_text.size() / 2, 'n'))
      << "the file was not half-written when the save was killed";
  const std::vector<std::string> names = names_in(cache());
  // Ends the test on any other count, because names[0] is used next.
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0].rfind("big.DAT.", 0), 0u) << names[0];
  const std::string backup = cache() + "/" + names[0];
  EXPECT_TRUE(harness::read_file(backup) == old_text) << "the backup is not the old content";
  EXPECT_EQ(stat_of(backup).st_mode & 07777, 0600u);

  // Killed at moments the save does not choose: the file is whole, or its old content is whole
  // in a backup; a backup never holds anything but the old content.
  for (int ms = 0; ms < kTimedKills * kTimedKillStepMs; ms += kTimedKillStepMs) {
    SCOPED_TRACE(ms);
    // Each round starts afresh. A backup left by the round before would otherwise set backed_up
    // and hide the loss of the old content in this one.
    std::filesystem::remove_all(cache());
    harness::write_file(path, old_text);
    harness::ChildSetup setup = as_user();
    setup.kill_after_ms = ms;
    const harness::ChildResult t = harness::run_in_child(setup, [&] {
      save_file_safely(path.c_str(), new_text.data(), new_text.size());
      return std::string();
    });
    // A child with the same needs has already run above, so failing to set one up now is an error
    // and no reason to skip.
    ASSERT_TRUE(t.skipped.empty()) << t.skipped;
    bool backed_up = false;
    for (const std::string& n : names_in(cache())) {
      if (n.rfind(kSaveTempPrefix, 0) == 0) continue;  // a backup being written
      EXPECT_TRUE(harness::read_file(cache() + "/" + n) == old_text) << n << " is not whole";
      backed_up = true;
    }
    const std::string now = harness::read_file(path);
    // No signal is asked for, as the save may finish before the kill; the file then holds
    // new_text. A half-written file is accepted only together with a whole backup.
    EXPECT_TRUE(now == old_text || now == new_text || backed_up) << "the old content is lost";
  }
}

TEST_F(Permissions, TheEditorTellsOnceOfTheBackupOfAnInterruptedSaveAndKeepsIt) {
  const std::string folder = user_folder("locked");
  const std::string path = user_file(folder + "/k.DAT", kOld, 0644);
  lock(folder);
  // The first write of the new content kills the child, by which time the backup is complete.
  kill_after_bytes = 0;
  const harness::ChildResult killed = harness::run_in_child(as_user(), [&] {
    file_ops.write = write_then_die;
    save_file_safely(path.c_str(), kNew.data(), kNew.size());
    return std::string("the save was not killed");
  });
  if (!killed.skipped.empty()) GTEST_SKIP() << killed.skipped;
  ASSERT_EQ(killed.signal, SIGKILL) << killed.report;
  const std::vector<std::string> names = names_in(cache());
  ASSERT_EQ(names.size(), 1u);
  const std::string backup = cache() + "/" + names[0];
  // A backup that a save killed while writing it left part-written is not told of, and goes
  // once it is stale.
  const std::string partial = cache() + "/" + kSaveTempPrefix +
                              names[0].substr(0, names[0].size() - 6) + "PART01";
  harness::write_file(partial, kOld.substr(0, 5));
  // Both times, of access and of change, are set to twice the limit ago, well past the point where
  // a part-written backup counts as stale.
  const timespec stale[2] = {{time(nullptr) - 2 * kStaleTempSeconds, 0},
                             {time(nullptr) - 2 * kStaleTempSeconds, 0}};
  utimensat(AT_FDCWD, partial.c_str(), stale, 0);
  const std::string notice = "A backup of an interrupted save of " + path + " exists at " +
                             backup + ". It holds the file as it was before that save; it is "
                             "kept until you delete it.";
  // Heard of once in a run, on opening or on saving, whichever comes first.
  for (const int first : {IDM_OPEN, IDM_SAVE}) {
    SCOPED_TRACE(first == IDM_OPEN ? "opened first" : "saved first");
    const harness::ChildResult r = harness::run_in_child(as_user(), [&] {
      Checks c;
      if (first == IDM_SAVE) {
        // Gives Save a path without opening the file, so that the save is the first to come upon
        // the backup.
        std::snprintf(filename, kFilenameSize, "%s", path.c_str());
        headless::expect_message_box(IDOK, "interrupted save");
        harness::command(IDM_SAVE);
        c.expect(headless::message_boxes().size() == 1, "not one message on saving");
      }
      // One box is allowed in the whole run, so after the first notice the further opens and saves
      // must stay silent. Each round types one x at the start of the body, which makes "xx" the
      // proof that both were saved.
      for (int round = 0; round < 2; round++) {
        headless::expect_open_file(path);
        if (first == IDM_OPEN && round == 0) headless::expect_message_box(IDOK, "interrupted save");
        harness::command(IDM_OPEN);
        headless::type(hEditWnd, "x");
        harness::tick();
        harness::command(IDM_SAVE);
      }
      const auto& boxes = headless::message_boxes();
      c.expect(boxes.size() == 1, "told " + std::to_string(boxes.size()) + " times");
      if (!boxes.empty()) c.equal(boxes[0].text, notice, "the notice");
      c.expect(harness::read_file(path).find("xx") != std::string::npos, "the text was not saved");
      c.expect(headless::failures().empty(), "the script went wrong");
      return c.report;
    });
    ASSERT_TRUE(r.skipped.empty()) << r.skipped;
    EXPECT_EQ(r.report, "");
    // The saves in this child make backups of their own and must remove them, and the stale
    // partial one must go as well. The list can equal the earlier one only if the old backup alone
    // is left.
    EXPECT_EQ(names_in(cache()), names) << "the backup did not stay, or the part-written one";
    EXPECT_EQ(harness::read_file(backup), kOld);
  }
}

// A backup that cannot be made: the save stops before the file is written.
struct BackupRefusal {
  const char* what;
  const char* cache_home;  // XDG_CACHE_HOME in the home folder; nullptr: ~/.cache
  const char* folder;      // the backup folder in the home folder
  const char* reason;
};

TEST_F(Permissions, WithoutABackupTheFileIsNotWrittenInPlace) {
  const BackupRefusal cases[] = {
      {"a cache folder the user may not write", nullptr, ".cache/yorvane", "Permission denied"},
      {"a cache folder that is a file", "cache-file", "cache-file/yorvane", "Not a directory"},
  };
  const std::string folder = user_folder("locked");
  const std::string path = user_file(folder + "/p.DAT", kOld, 0640);
  lock(folder);
  std::filesystem::create_directories(cache());
  for (const std::string& f : {home(), home() + "/.cache", cache()})
    harness::give_to_ordinary_user(f);
  // lock is called to have TearDown open the folder again; the mode it sets is narrowed right
  // after.
  lock(cache());
  chmod(cache().c_str(), 0500);  // the user's alone, as a backup folder must be, but not writable
  user_file(home() + "/cache-file", "", 0644);
  // The times are compared down to the nanosecond, so that even a write that put the same bytes
  // back would be noticed.
  const struct stat before = stat_of(path);
  for (const BackupRefusal& b : cases) {
    SCOPED_TRACE(b.what);
    const harness::ChildResult r = harness::run_in_child(as_user(), [&] {
      Checks c;
      // Set in the child, so it does not carry over into the next case.
      if (b.cache_home != nullptr) setenv("XDG_CACHE_HOME", (home() + "/" + b.cache_home).c_str(), 1);
      const SaveReport rep = save_file_safely(path.c_str(), kNew.data(), kNew.size());
      c.equal(save_error_text(rep, path.c_str()),
              "Can't save " + path + ": a copy of the old content cannot be kept in " + home() +
                  "/" + b.folder + " (" + b.reason +
                  "). The folder may not be written, so the file was to be written in place; it was "
                  "not changed.",
              "the message");
      return c.report;
    });
    if (!r.skipped.empty()) GTEST_SKIP() << r.skipped;
    EXPECT_EQ(r.report, "");
    EXPECT_EQ(harness::read_file(path), kOld);
    const struct stat after = stat_of(path);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"p.DAT"});
    EXPECT_EQ(names_in(cache()), std::vector<std::string>{});
  }
}

// Writes half, then leaves the file open for reading only, so that putting the old content
// back fails too.
ssize_t write_half_then_break(int fd, const void* data, size_t len) {
  const ssize_t n = ::write(fd, data, len / 2);
  // Opening through /proc/self/fd gives a second, read-only opening of the same file. dup2 then
  // puts it under the number the save holds, so later writes through that number fail, though the
  // save has closed nothing.
  const int ro = open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC);
  if (n < 0 || ro < 0 || dup2(ro, fd) < 0) return -1;
  close(ro);
  // Set after the calls above, which may change errno themselves, so that the save reports a full
  // disk.
  errno = ENOSPC;
  return -1;
}

TEST_F(Permissions, ABackupThatCouldNotBePutBackIsKeptAndNamed) {
  const std::string folder = user_folder("locked");
  const std::string path = user_file(folder + "/p.DAT", kOld, 0644);
  lock(folder);
  // The text is 5065 bytes, of which 2532 get written. That is more than the 65 old bytes, so the
  // file on disk is visibly neither the old nor the new text.
  const std::string longer = kOld + std::string(5000, 'L');
  const harness::ChildResult r = harness::run_in_child(as_user(), [&] {
    Checks c;
    file_ops.write = write_half_then_break;
    const SaveReport rep = save_file_safely(path.c_str(), longer.data(), longer.size());
    const std::vector<std::string> names = names_in(cache());
    c.expect(names.size() == 1, "not one backup");
    const std::string backup = cache() + "/" + (names.empty() ? "" : names[0]);
    c.equal(rep.backup, backup, "the backup reported");
    c.equal(save_error_text(rep, path.c_str()),
            "Can't save " + path +
                ": writing failed (No space left on device). The folder may not be written, so "
                "the file was being written in place; putting its old content back failed too, "
                "so it may be incomplete; the old contents are kept in " + backup + ".",
            "the message");
    c.equal(harness::read_file(backup), kOld, "the backup");
    // The error message has already named the backup, so asking for a notice in the same run must
    // give nothing.
    c.equal(interrupted_save_notice(path.c_str()), "", "told again");
    return c.report;
  });
  if (!r.skipped.empty()) GTEST_SKIP() << r.skipped;
  EXPECT_EQ(r.report, "");
  EXPECT_EQ(names_in(cache()).size(), 1u);
}

// Mode 0200 allows writing but not reading. The text and the file name are compared as one string
// from before and after, as a failed open must leave both as they were.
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
  // Calls take turns: the first writes half and the next fails, after which the flag is set again.
  // Each save in one child thus meets the same failure, a short write followed by a full disk.
  static bool first = true;
  if (first) {
    first = false;
    return ::write(fd, data, len / 2);
  }
  first = true;
  errno = ENOSPC;
  return -1;
}
// Fails at each call, so the save finds all its bytes written and learns of the trouble only at
// the flush.
int failing_fsync(int) {
  errno = EIO;
  return -1;
}

struct InPlaceFailure {
  const char* what;
  // A plain function pointer, which the lambdas in the table can turn into because they capture
  // nothing. It is applied to file_ops in the child, so one case does not touch the next.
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
      // A longer and a shorter text are tried because putting back differs: after half of the
      // longer one, 2532 bytes, the file must be cut back to 65, while half of kNew, 13 bytes, has
      // overwritten only the beginning.
      for (const std::string* text : {&longer, &kNew}) {
        const SaveReport rep = save_file_safely(path.c_str(), text->data(), text->size());
        c.equal(save_error_text(rep, path.c_str()),
                "Can't save " + path + ": " + f.step +
                    ". The folder may not be written, so the file was being written in place; "
                    "its old content was put back.",
                "the message");
        c.equal(harness::read_file(path), kOld, "the content");
        c.expect(names_in(cache()).empty(), "the backup was left after the old content was back");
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
  // Blocks of 4096 bytes fill the disk quickly, 16 of them making up 64 KiB, and single bytes then
  // use up what is too small for a block.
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
  // Half the size of the whole disk, so it cannot fit once the filler has taken the room. The old
  // file is written before the filler for the same reason.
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
    // The two names are d.DAT and the filler; a third would be what the failed save left behind.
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
  // The home folder lies beside the small disk and not on it, so the backup can be made and only
  // the writing of the file runs out of room.
  setup.home = home();
  // On the small disk, as root: a folder the user may not write, their file in it, a full disk.
  setup.prepare = [&] {
    mkdir(folder.c_str(), 0755);
    harness::give_to_ordinary_user(folder);
    // The file is made before the filler, while there is still room for it.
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
    c.expect(names_in(cache()).empty(), "the backup was left after the old content was back");
    return c.report;
  });
  if (!r.skipped.empty()) GTEST_SKIP() << r.skipped;
  EXPECT_EQ(r.report, "");
}

TEST_F(Permissions, AFullDiskForTheBackupStopsTheSaveInPlace) {
  const std::string disk = dir.file("disk");
  std::filesystem::create_directory(disk);
  const std::string folder = user_folder("locked");
  const std::string path = user_file(folder + "/p.DAT", kOld, 0644);
  lock(folder);
  const std::string disk_home = disk + "/home";
  const std::string disk_cache = disk_home + "/.cache/yorvane";
  harness::ChildSetup setup;
  setup.small_disk = disk;
  setup.disk_bytes = kSmallDisk;
  setup.ordinary_user = true;
  // Here the home folder is on the full disk and the file is not, the reverse of the test before:
  // the copy fails, so the save must stop before it touches the file.
  setup.home = disk_home;
  // The old content is more than the full disk has room for.
  const std::string old_text = kOld + std::string(16 * 1024, 'o');
  harness::write_file(path, old_text);
  setup.prepare = [&] {
    std::filesystem::create_directories(disk_cache);
    for (const std::string& f : {disk_home, disk_home + "/.cache", disk_cache})
      harness::give_to_ordinary_user(f);
    // A backup folder has to be the user's alone, so it gets 0700. The folders are made before the
    // disk is filled, which leaves the copy itself as the step that fails.
    chmod(disk_cache.c_str(), 0700);
    fill_disk(disk + "/filler");
  };
  const harness::ChildResult r = harness::run_in_child(setup, [&] {
    Checks c;
    const SaveReport rep = save_file_safely(path.c_str(), kNew.data(), kNew.size());
    c.equal(save_error_text(rep, path.c_str()),
            "Can't save " + path + ": a copy of the old content cannot be kept in " + disk_cache +
                " (No space left on device). The folder may not be written, so the file was "
                "to be written in place; it was not changed.",
            "the message");
    c.equal(harness::read_file(path), old_text, "the content");
    // The copy may have been begun before the room ran out, so the save must also clear away what
    // it had started.
    c.expect(names_in(disk_cache).empty(), "a part of a backup was left");
    return c.report;
  });
  if (!r.skipped.empty()) GTEST_SKIP() << r.skipped;
  EXPECT_EQ(r.report, "");
}

}  // namespace
