// Show on Display: the display program started on the current file in a window of its own, which
// reads the file again after each save, so that the text is seen as the wall shows it.
#include "editor/display_launch.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

pid_t display_pid = 0;
std::string display_file;

namespace {
constexpr size_t kSelfPathSize = 4096;  // the editor's own path, read to find the display beside it
constexpr int kStopWaitMs = 1000;        // a display asked to end is given this long
constexpr int kStopPollMs = 10;
}  // namespace

std::string display_program() {
  char self[kSelfPathSize];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    self[n] = 0;
    std::string path(self);
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos) {
      path = path.substr(0, slash + 1) + kDisplayProgram;
      if (access(path.c_str(), X_OK) == 0) return path;
    }
  }
  return kDisplayProgram;
}

std::vector<std::string> display_arguments(const std::string& program, const std::string& file) {
  return {program, "--window", "--", file};
}

std::string display_start(const std::string& file) {
  display_reap();
  if (display_pid != 0 && display_file == file) return "";
  display_stop();
  const std::string program = display_program();
  std::vector<std::string> args = display_arguments(program, file);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // A bare name is looked up on PATH; a path is run as it is.
  const int err = program.find('/') == std::string::npos
                      ? posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ)
                      : posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (err != 0) return std::strerror(err);
  display_pid = pid;
  display_file = file;
  return "";
}

void display_reap() {
  if (display_pid == 0) return;
  int status = 0;
  const pid_t r = waitpid(display_pid, &status, WNOHANG);
  if (r == display_pid || (r < 0 && errno == ECHILD)) {
    display_pid = 0;
    display_file.clear();
  }
}

void display_stop() {
  if (display_pid == 0) return;
  kill(display_pid, SIGTERM);
  // Ends: a display that does not end within kStopWaitMs is killed, which no process survives.
  for (int waited = 0; waited < kStopWaitMs; waited += kStopPollMs) {
    display_reap();
    if (display_pid == 0) return;
    usleep(kStopPollMs * 1000);
  }
  kill(display_pid, SIGKILL);
  int status = 0;
  waitpid(display_pid, &status, 0);
  display_pid = 0;
  display_file.clear();
}
