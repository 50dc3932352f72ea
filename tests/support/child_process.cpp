// Test bodies run in a child process: as an ordinary user (when the tests run as root), on a
// small disk of their own, or killed part-way; the parent reads what the child reports.
#include "support/child_process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace harness {
namespace {

constexpr const char* kSkipMark = "SKIP:";
constexpr uid_t kNobodyFallback = 65534;

void write_all(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += size_t(n);
  }
}

// Sets the child up; returns why it could not, or "".
std::string set_up(const ChildSetup& setup) {
  if (!setup.small_disk.empty()) {
    if (unshare(CLONE_NEWNS) != 0)
      return std::string("no mount namespace of its own (") + std::strerror(errno) + ")";
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      return std::string("mounts cannot be made private (") + std::strerror(errno) + ")";
    const std::string size = "size=" + std::to_string(setup.disk_bytes);
    if (mount("tmpfs", setup.small_disk.c_str(), "tmpfs", 0, size.c_str()) != 0)
      return std::string("a small disk cannot be mounted (") + std::strerror(errno) + ")";
    chmod(setup.small_disk.c_str(), 0755);
  }
  if (setup.prepare) setup.prepare();
  if (!setup.home.empty()) {
    if (mkdir(setup.home.c_str(), 0700) != 0 && errno != EEXIST)
      return std::string("no home folder (") + std::strerror(errno) + ")";
    if (setup.ordinary_user && !give_to_ordinary_user(setup.home))
      return std::string("the home folder cannot be given away (") + std::strerror(errno) + ")";
    setenv("HOME", setup.home.c_str(), 1);
    unsetenv("XDG_CACHE_HOME");
  }
  if (setup.ordinary_user && geteuid() == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(ordinary_gid()) != 0 || setuid(ordinary_uid()) != 0)
      return std::string("cannot become an ordinary user (") + std::strerror(errno) + ")";
  }
  return "";
}

}  // namespace

uid_t ordinary_uid() {
  if (getuid() != 0) return getuid();
  const passwd* pw = getpwnam("nobody");
  return pw != nullptr ? pw->pw_uid : kNobodyFallback;
}

gid_t ordinary_gid() {
  if (getuid() != 0) return getgid();
  const passwd* pw = getpwnam("nobody");
  return pw != nullptr ? pw->pw_gid : kNobodyFallback;
}

bool give_to_ordinary_user(const std::string& path) {
  return geteuid() != 0 || chown(path.c_str(), ordinary_uid(), ordinary_gid()) == 0;
}

ChildResult run_in_child(const ChildSetup& setup, const std::function<std::string()>& body) {
  ChildResult result;
  int fds[2];
  if (pipe(fds) != 0) {
    result.skipped = std::string("no pipe (") + std::strerror(errno) + ")";
    return result;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    result.skipped = std::string("no child process (") + std::strerror(errno) + ")";
    close(fds[0]);
    close(fds[1]);
    return result;
  }
  if (pid == 0) {
    close(fds[0]);
    const std::string why = set_up(setup);
    write_all(fds[1], why.empty() ? body() : kSkipMark + why);
    close(fds[1]);
    _exit(0);
  }
  close(fds[1]);
  if (setup.kill_after_ms >= 0) {
    // An ended child stays a zombie until waited for, so its pid cannot name another process.
    usleep(useconds_t(setup.kill_after_ms) * 1000);
    kill(pid, SIGKILL);
  }
  std::string text;
  char buf[4096];
  // Ends when the child closes its end, by exiting or being killed.
  for (;;) {
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, size_t(n));
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  if (text.rfind(kSkipMark, 0) == 0)
    result.skipped = text.substr(std::strlen(kSkipMark));
  else
    result.report = text;
  return result;
}

}  // namespace harness
