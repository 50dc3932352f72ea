// Names that are not plain files (a named pipe, a device, a socket, a symbolic link) opened and
// saved over, and saves that are interrupted, fail half-way, race with another program or are
// killed: the editor neither waits for ever nor loses or replaces a file it should not.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "editor/edit_buffer.h"
#include "editor/file_io.h"
#include "editor/main_window.h"
#include "platform/headless/headless.h"
#include "support/child_process.h"
#include "support/editor_harness.h"

namespace {

const std::string kSimple = "% Title \"Simple\" DOSF%\r\nHello\r\n";

class SpecialFiles : public ::testing::Test {
 protected:
  void SetUp() override { harness::start_editor(); }
  void TearDown() override {
    file_ops = kSystemFileOps;
    EXPECT_TRUE(headless::failures().empty()) << headless::failures().front();
  }
  // Opens path through the Open command; the load's message must contain message.
  static void open(const std::string& path, const char* message) {
    if (isdirty) headless::expect_message_box(IDNO, "Save current file first?");
    headless::expect_open_file(path);
    headless::expect_message_box(IDOK, message);
    harness::command(IDM_OPEN);
  }
  static std::string shown() { return harness::title_text() + "|" + harness::body_text(); }
  // Saves under a name through Save as; the save's message must contain message.
  static void save_as(const std::string& path, const char* message = nullptr) {
    headless::expect_save_file(path);
    if (message) headless::expect_message_box(IDOK, message);
    harness::command(IDM_SAVEAS);
  }
  static std::string last_message() {
    const auto& boxes = headless::message_boxes();
    return boxes.empty() ? std::string() : boxes.back().text;
  }
  // The names in a folder, sorted.
  static std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder))
      out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  harness::TempDir dir;
};

// Should the loader wait on the pipe for a writer, this opens the writing end after a grace
// period, so that the test fails instead of hanging; released() says whether it had to.
class PipeRescuer {
 public:
  explicit PipeRescuer(std::string path) : path_(std::move(path)), thread_([this] { watch(); }) {}
  ~PipeRescuer() { finish(); }
  void finish() {
    {
      std::lock_guard<std::mutex> lock(m_);
      done_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  bool released() const { return released_; }

 private:
  static constexpr std::chrono::seconds kGrace{5};
  void watch() {
    std::unique_lock<std::mutex> lock(m_);
    if (cv_.wait_for(lock, kGrace, [this] { return done_; })) return;
    released_ = true;
    int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  }
  std::string path_;
  std::mutex m_;
  std::condition_variable cv_;
  bool done_ = false;
  std::atomic<bool> released_{false};
  std::thread thread_;
};

TEST_F(SpecialFiles, ANamedPipeIsRefusedWithoutWaitingForAWriter) {
  const std::string keep = dir.write("keep.DAT", kSimple);
  headless::expect_open_file(keep);
  harness::command(IDM_OPEN);
  const std::string before = shown();
  const std::string pipe = dir.file("pipe.DAT");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  PipeRescuer rescuer(pipe);
  open(pipe, "not a regular file");
  rescuer.finish();
  EXPECT_FALSE(rescuer.released()) << "the loader waited on the pipe";
  EXPECT_EQ(std::string(filename), keep);
  EXPECT_EQ(shown(), before);
}

TEST_F(SpecialFiles, ADeviceIsRefused) {
  struct stat st;
  if (stat("/dev/zero", &st) != 0 || !S_ISCHR(st.st_mode)) GTEST_SKIP() << "no /dev/zero";
  const std::string before = shown();
  open("/dev/zero", "not a regular file");
  EXPECT_EQ(shown(), before);
}

// --- Saves whose writes are interrupted or stop half-way --------------------------------------

int interruptions_left = 0;
ssize_t interrupted_write(int fd, const void* data, size_t len) {
  if (interruptions_left > 0) {
    interruptions_left--;
    errno = EINTR;
    return -1;
  }
  return ::write(fd, data, len > 3 ? 3 : len);
}

ssize_t bytes_left_on_disk = 0;
ssize_t disk_fills_up(int fd, const void* data, size_t len) {
  if (bytes_left_on_disk <= 0) {
    errno = ENOSPC;
    return -1;
  }
  const ssize_t n = ::write(fd, data, std::min<size_t>(len, size_t(bytes_left_on_disk)));
  if (n > 0) bytes_left_on_disk -= n;
  return n;
}

TEST_F(SpecialFiles, InterruptedWritesAreRetriedAndSaveEverything) {
  const std::string path = dir.write("i.DAT", kSimple);
  headless::expect_open_file(path);
  harness::command(IDM_OPEN);
  headless::type(hEditWnd, "x");
  harness::tick();
  interruptions_left = 5;
  file_ops.write = interrupted_write;
  harness::command(IDM_SAVE);
  EXPECT_EQ(harness::read_file(path), "% Title \"Simple\" DOSF%x\r\nHello\r\n");
  EXPECT_EQ(isdirty, 0);
}

TEST_F(SpecialFiles, ADiskThatFillsHalfWayLeavesTheOldFile) {
  const std::string path = dir.write("f.DAT", kSimple);
  headless::expect_open_file(path);
  harness::command(IDM_OPEN);
  headless::type(hEditWnd, std::string(100, 'y'));
  harness::tick();
  bytes_left_on_disk = 40;
  file_ops.write = disk_fills_up;
  headless::expect_message_box(IDOK, "writing failed");
  harness::command(IDM_SAVE);
  EXPECT_EQ(harness::read_file(path), kSimple);
  EXPECT_EQ(isdirty, 1);
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1u) << "a temporary file was left behind";
}

// --- Saving over what is not a regular file ---------------------------------------------------

struct SpecialTarget {
  const char* what;
  // Makes the special file at path; false when this system does not allow it.
  bool (*make)(const std::string& path);
  const char* kind;
};

TEST_F(SpecialFiles, SavingOverAPipeASocketOrADeviceIsRefused) {
  const SpecialTarget cases[] = {
      {"a named pipe", [](const std::string& p) { return mkfifo(p.c_str(), 0600) == 0; },
       "a named pipe"},
      {"a socket",
       [](const std::string& p) {
         harness::make_socket(p);
         return std::filesystem::is_socket(p);
       },
       "a socket"},
      {"a character device",
       [](const std::string& p) { return mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0; },
       "a character device"},
  };
  headless::type(hEditWnd, "unsaved");
  harness::tick();
  for (const SpecialTarget& c : cases) {
    SCOPED_TRACE(c.what);
    harness::TempDir d;
    const std::string path = d.file("special.DAT");
    if (!c.make(path)) {
      std::printf("skipped %s: it cannot be made here (%s)\n", c.what, std::strerror(errno));
      continue;
    }
    struct stat before;
    ASSERT_EQ(lstat(path.c_str(), &before), 0);
    // Straight at it, and through a symbolic link to it.
    const std::string link = d.file("link.DAT");
    std::filesystem::create_symlink(path, link);
    for (const std::string& name : {path, link}) {
      save_as(name, "not a regular file");
      EXPECT_EQ(last_message(), "Can't save " + name + (name == link ? " (a link to " + path + ")" : "") +
                                    ": it is " + c.kind +
                                    ", not a regular file, and is left as it is. The file on "
                                    "disk was not changed.");
      struct stat after;
      ASSERT_EQ(lstat(path.c_str(), &after), 0);
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_EQ(after.st_mode, before.st_mode);
      EXPECT_TRUE(std::filesystem::is_symlink(link));
      EXPECT_EQ(names_in(d.path()), (std::vector<std::string>{"link.DAT", "special.DAT"}));
      EXPECT_EQ(isdirty, 1);
      EXPECT_EQ(std::string(filename), "");
    }
  }
}

// --- Saving through a symbolic link whose file does not exist yet -------------------------------

std::string renamed_from;
int recording_rename(int from_folder, const char* from, int to_folder, const char* to) {
  renamed_from = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(from_folder)).string() + "/" + from;
  return ::renameat(from_folder, from, to_folder, to);
}

TEST_F(SpecialFiles, ADanglingLinkGetsItsFileCreatedWhereItPoints) {
  std::filesystem::create_directory(dir.file("links"));
  std::filesystem::create_directory(dir.file("data"));
  const std::string link = dir.file("links/days.DAT");
  std::filesystem::create_symlink("../data/days.DAT", link);
  headless::type(hEditWnd, "through the link");
  harness::tick();
  file_ops.rename = recording_rename;
  save_as(link);
  EXPECT_TRUE(headless::message_boxes().empty()) << last_message();
  EXPECT_EQ(harness::read_file(dir.file("data/days.DAT")),
            "% Title \"Title here\" DOSF%through the link\r\n");
  ASSERT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(std::filesystem::read_symlink(link), "../data/days.DAT");
  EXPECT_EQ(std::filesystem::path(renamed_from).parent_path(), std::filesystem::canonical(dir.file("data")))
      << "the temporary file was made outside the target's folder";
  EXPECT_EQ(std::string(filename), link);
  EXPECT_EQ(isdirty, 0);
  // A chain of links ends at the same file.
  std::filesystem::create_symlink("links/days.DAT", dir.file("chain.DAT"));
  headless::type(hEditWnd, "+");
  harness::tick();
  headless::expect_save_file(dir.file("chain.DAT"));
  headless::expect_message_box(IDYES, "already exists");  // the file it ends at is replaced
  harness::command(IDM_SAVEAS);
  EXPECT_EQ(harness::read_file(dir.file("data/days.DAT")),
            "% Title \"Title here\" DOSF%through the link+\r\n");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("chain.DAT")));
}

TEST_F(SpecialFiles, ADanglingLinkIntoAMissingFolderSaysSo) {
  const std::string link = dir.file("days.DAT");
  std::filesystem::create_symlink(dir.file("gone/days.DAT"), link);
  headless::type(hEditWnd, "text");
  harness::tick();
  save_as(link, "does not exist");
  EXPECT_EQ(last_message(), "Can't save " + link + " (a link to " + dir.file("gone/days.DAT") +
                                "): the folder " + dir.file("gone") +
                                " does not exist. The file on disk was not changed.");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"days.DAT"});
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(isdirty, 1);
}

// --- A target that another program deletes during the save --------------------------------------

int access_calls = 0;
std::string deleted_by_other;
// The other program deletes the file just after the save has seen it.
int deleted_at_check(int folder, const char* name, int how) {
  access_calls++;
  deleted_by_other = name;
  ::unlinkat(folder, name, 0);
  return ::faccessat(folder, name, how, 0);
}
// The file seems gone at every check.
int gone_at_every_check(int, const char*, int) {
  access_calls++;
  errno = ENOENT;
  return -1;
}

TEST_F(SpecialFiles, ATargetDeletedBetweenTheChecksIsSavedOnceMoreFromTheStart) {
  const std::string path = dir.write("r.DAT", kSimple);
  headless::expect_open_file(path);
  harness::command(IDM_OPEN);
  headless::type(hEditWnd, "new ");
  harness::tick();
  access_calls = 0;
  file_ops.access = deleted_at_check;
  harness::command(IDM_SAVE);
  EXPECT_TRUE(headless::message_boxes().empty()) << last_message();
  EXPECT_EQ(access_calls, 1);
  EXPECT_EQ(deleted_by_other, "r.DAT");
  EXPECT_EQ(harness::read_file(path), "% Title \"Simple\" DOSF%new \r\nHello\r\n");
  EXPECT_EQ(isdirty, 0);
}

TEST_F(SpecialFiles, ATargetThatKeepsVanishingIsTriedTwiceAndTheStepNamed) {
  const std::string path = dir.write("r.DAT", kSimple);
  headless::expect_open_file(path);
  harness::command(IDM_OPEN);
  headless::type(hEditWnd, "new ");
  harness::tick();
  access_calls = 0;
  file_ops.access = gone_at_every_check;
  headless::expect_message_box(IDOK, "may not be written");
  harness::command(IDM_SAVE);
  EXPECT_EQ(access_calls, 2);
  EXPECT_EQ(last_message(), "Can't save " + path +
                                ": the file may not be written (No such file or directory). The "
                                "file on disk was not changed.");
  EXPECT_EQ(harness::read_file(path), kSimple);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"r.DAT"});
  EXPECT_EQ(isdirty, 1);
}

// --- Saves killed part-way, and the temporary files they leave ----------------------------------

// Where a child saving a large text kills itself; each replaced call acts once the save reaches
// it. bytes: for the write, how many bytes go out before the kill.
enum class KillAt { Write, Flush, Close, Rename, AfterRename };
KillAt kill_at = KillAt::Write;
size_t kill_after_bytes = 0;
size_t written_so_far = 0;
constexpr size_t kChunk = 1 << 20;  // the writes of the killed saves go out a MiB at a time

[[noreturn]] void die() {
  kill(getpid(), SIGKILL);
  _exit(1);
}
ssize_t write_then_die(int fd, const void* data, size_t len) {
  if (kill_at == KillAt::Write && written_so_far >= kill_after_bytes) die();
  const ssize_t n = ::write(fd, data, std::min(len, kChunk));
  if (n > 0) written_so_far += size_t(n);
  return n;
}
int fsync_then_die(int fd) {
  if (kill_at == KillAt::Flush) die();
  return ::fsync(fd);
}
int close_then_die(int fd) {
  if (kill_at == KillAt::Close) die();
  return ::close(fd);
}
int rename_then_die(int from_folder, const char* from, int to_folder, const char* to) {
  if (kill_at == KillAt::Rename) die();
  const int r = ::renameat(from_folder, from, to_folder, to);
  if (kill_at == KillAt::AfterRename) die();
  return r;
}

constexpr int kTimedKills = 10;
constexpr int kTimedKillStepMs = 8;  // the kills spread over about a 16 MiB save here

struct KillPoint {
  const char* what;
  KillAt at;
  size_t bytes;    // for KillAt::Write
  bool new_text;   // the target holds the new text afterwards, else the old
};

TEST_F(SpecialFiles, ASaveKilledAtAnyPointLeavesTheFileWholeAndItsTemporaryFilesGoLater) {
  const std::string old_text = "% Title \"Old\" DOSF%\r\n" + std::string(1 << 20, 'o');
  const std::string new_text = std::string(size_t(kMaxTextBytes), 'n');
  const std::string path = dir.write("big.DAT", old_text);
  const KillPoint points[] = {
      {"before the first write", KillAt::Write, 0, false},
      {"after one MiB", KillAt::Write, kChunk, false},
      {"half-way", KillAt::Write, new_text.size() / 2, false},
      {"after the last write", KillAt::Flush, 0, false},
      {"at the close", KillAt::Close, 0, false},
      {"at the rename", KillAt::Rename, 0, false},
      {"just after the rename", KillAt::AfterRename, 0, true},
  };
  for (const KillPoint& p : points) {
    SCOPED_TRACE(p.what);
    harness::write_file(path, old_text);
    kill_at = p.at;
    kill_after_bytes = p.bytes;
    written_so_far = 0;
    const harness::ChildResult r = harness::run_in_child({}, [&] {
      file_ops = {write_then_die, fsync_then_die, close_then_die, rename_then_die, kSystemFileOps.access};
      save_file_safely(path.c_str(), new_text.data(), new_text.size());
      return std::string("the save was not killed");
    });
    ASSERT_TRUE(r.skipped.empty()) << r.skipped;
    EXPECT_EQ(r.signal, SIGKILL) << r.report;
    const std::string now = harness::read_file(path);
    EXPECT_TRUE(now == (p.new_text ? new_text : old_text)) << "the file is not whole";
  }
  // Killed at moments the save does not choose, as another program would kill it.
  for (int ms = 0; ms < kTimedKills * kTimedKillStepMs; ms += kTimedKillStepMs) {
    SCOPED_TRACE(ms);
    harness::write_file(path, old_text);
    harness::ChildSetup setup;
    setup.kill_after_ms = ms;
    const harness::ChildResult r = harness::run_in_child(setup, [&] {
      save_file_safely(path.c_str(), new_text.data(), new_text.size());
      return std::string();
    });
    ASSERT_TRUE(r.skipped.empty()) << r.skipped;
    const std::string now = harness::read_file(path);
    EXPECT_TRUE(now == old_text || now == new_text) << "the file is not whole";
  }
  const std::vector<std::string> names = names_in(dir.path());
  ASSERT_GE(names.size(), 2u) << "no killed save left its temporary file";
  for (const std::string& n : names) {
    if (n == "big.DAT") continue;
    EXPECT_EQ(n.rfind(std::string(kSaveTempPrefix) + "big.DAT.", 0), 0u) << n;
  }

  // A fresh temporary file may be a save in progress; another file's temporary files are its own.
  dir.write(std::string(kSaveTempPrefix) + "big.DAT.FRESH1", "f");
  const std::string other = dir.write(std::string(kSaveTempPrefix) + "other.DAT.OTHER1", "o");
  const timespec old_times[2] = {{time(nullptr) - 2 * kStaleTempSeconds, 0},
                                 {time(nullptr) - 2 * kStaleTempSeconds, 0}};
  for (const std::string& n : names)
    if (n != "big.DAT") utimensat(AT_FDCWD, dir.file(n).c_str(), old_times, 0);
  utimensat(AT_FDCWD, other.c_str(), old_times, 0);
  const SaveReport saved = save_file_safely(path.c_str(), "done", 4);
  EXPECT_EQ(saved.step, SaveStep::None);
  EXPECT_EQ(harness::read_file(path), "done");
  EXPECT_EQ(names_in(dir.path()),
            (std::vector<std::string>{std::string(kSaveTempPrefix) + "big.DAT.FRESH1",
                                      std::string(kSaveTempPrefix) + "other.DAT.OTHER1",
                                      "big.DAT"}));
}

}  // namespace
