// Names that are not plain files (a named pipe, a device) opened as data files, and saves whose
// writes are interrupted or fail half-way: the editor neither waits for ever nor loses a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "editor/edit_buffer.h"
#include "editor/file_io.h"
#include "editor/main_window.h"
#include "platform/headless/headless.h"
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

}  // namespace
