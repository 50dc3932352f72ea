// Unsaved work kept on disk: the text of both boxes and the file's name in a private recovery
// file, written shortly after each change and at the session's end, offered back at the next start.
#include "editor/recovery.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "editor/edit_buffer.h"
#include "editor/main_window.h"
#include "preview/preview_pane.h"

std::string recovery_path;

namespace {

bool write_pending = false;  // the recovery timer waits to write
int lock_fd = -1;            // this editor's lock file, held while it runs
constexpr int kNameTries = 100;  // names tried for this editor's recovery file

// Makes the folder and those above it that are missing, for the user alone.
bool make_folders(const std::string& path) {
  // Ends: each round makes one more component of a path of finite length.
  for (size_t at = 1; at <= path.size(); ++at) {
    if (at != path.size() && path[at] != '/') continue;
    const std::string part = path.substr(0, at);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Writes the whole of data to fd, through interruptions and short writes.
bool write_all(int fd, const char* data, size_t len) {
  // Ends: every round writes at least one byte or fails.
  while (len > 0) {
    const ssize_t n = write(fd, data, len);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    len -= size_t(n);
  }
  return true;
}

// The recovery file's form: the magic line, then "name N", "time T" and "text N" lines, each
// length followed by that many bytes and a line end, so that any bytes of the name and the text
// come back as they were.
std::string recovery_content(const std::string& name, const std::string& text, std::time_t when) {
  std::string out = kRecoveryMagic;
  out += "name " + std::to_string(name.size()) + "\n" + name + "\n";
  out += "time " + std::to_string(static_cast<long long>(when)) + "\n";
  out += "text " + std::to_string(text.size()) + "\n" + text + "\n";
  return out;
}

// Reads "KEY NUMBER\n" at *at; the number, or -1 when the line is not that.
long long read_field(const std::string& s, size_t* at, const char* key) {
  const std::string head = std::string(key) + " ";
  if (s.compare(*at, head.size(), head) != 0) return -1;
  const size_t begin = *at + head.size();
  const size_t end = s.find('\n', begin);
  if (end == std::string::npos) return -1;
  long long v = -1;
  auto [p, ec] = std::from_chars(s.data() + begin, s.data() + end, v);
  if (ec != std::errc() || p != s.data() + end || v < 0) return -1;
  *at = end + 1;
  return v;
}

// Reads N bytes and the line end after them at *at into *out.
bool read_bytes(const std::string& s, size_t* at, long long n, std::string* out) {
  if (n < 0 || size_t(n) > s.size() - *at || *at + size_t(n) >= s.size() ||
      s[*at + size_t(n)] != '\n')
    return false;
  out->assign(s, *at, size_t(n));
  *at += size_t(n) + 1;
  return true;
}

std::string read_small_file(const std::string& path, bool* ok) {
  *ok = false;
  std::string out;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return out;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kRecoveryMaxBytes) {
    close(fd);
    return out;
  }
  out.resize(size_t(st.st_size));
  size_t got = 0;
  // Ends: every round reads at least one byte, or stops at the end or an error.
  while (got < out.size()) {
    const ssize_t n = read(fd, out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += size_t(n);
  }
  close(fd);
  *ok = got == out.size();
  return out;
}

std::string lock_path_of(const std::string& recovery) {
  return recovery.substr(0, recovery.size() - std::strlen(kRecoverySuffix)) + kRecoveryLockSuffix;
}

// Whether an editor that is running holds the lock of that recovery file. A lock that can be
// taken belongs to no one: the lock is then held, and *fd is set, until the caller closes it.
bool owned_by_a_running_editor(const std::string& recovery, int* fd) {
  *fd = open(lock_path_of(recovery).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (*fd < 0) return false;  // no lock can be made: no one can hold it either
  if (flock(*fd, LOCK_EX | LOCK_NB) != 0) {
    close(*fd);
    *fd = -1;
    return true;
  }
  return false;
}

// This editor's recovery file: named the first time it is needed, with its lock taken. The name
// is one no file has: another editor's, or one left by an editor of the same process id.
std::string own_recovery_path() {
  if (!recovery_path.empty()) return recovery_path;
  const std::string folder = recovery_folder();
  if (folder.empty() || !make_folders(folder)) return "";
  const std::string stem = folder + "/" + kRecoveryPrefix + std::to_string(getpid()) + "-" +
                           std::to_string(static_cast<long long>(std::time(nullptr)));
  // Ends: at most kNameTries names are tried.
  for (int k = 0; k < kNameTries; ++k) {
    const std::string path = stem + (k == 0 ? "" : "-" + std::to_string(k)) + kRecoverySuffix;
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 || errno != ENOENT) continue;
    int fd = -1;
    if (owned_by_a_running_editor(path, &fd) || fd < 0) continue;
    lock_fd = fd;
    recovery_path = path;
    return path;
  }
  return "";
}

void remove_with_lock(const std::string& path) {
  std::remove(path.c_str());
  std::remove(lock_path_of(path).c_str());
}

// The boxes' joined text, as Save writes it; false when it could not be joined.
bool joined_text(std::string* out) {
  if (!GetEditData() || mdata == nullptr) return false;
  out->assign(mdata, std::strlen(mdata));
  return true;
}

}  // namespace

std::string recovery_folder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return std::string(state) + "/yorvane";
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == 0) return "";
  return std::string(home) + "/.local/state/yorvane";
}

void recovery_changed() {
  if (write_pending || mhW == nullptr) return;
  write_pending = SetTimer(mhW, kRecoveryTimerId, kRecoveryDelayMs, nullptr) != 0;
}

bool recovery_write() {
  if (mhW != nullptr) KillTimer(mhW, kRecoveryTimerId);
  write_pending = false;
  take_box_changes();
  if (isdirty != 1) {
    recovery_discard();
    return true;
  }
  std::string text;
  if (!joined_text(&text)) return false;
  const std::string path = own_recovery_path();
  return !path.empty() && recovery_write_file(path, filename, text);
}

void recovery_discard() {
  if (mhW != nullptr) KillTimer(mhW, kRecoveryTimerId);
  write_pending = false;
  if (recovery_path.empty()) return;
  remove_with_lock(recovery_path);
  recovery_reset();
}

bool recovery_write_file(const std::string& path, const std::string& name, const std::string& text) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  if (!make_folders(folder)) return false;
  std::string temp = folder + "/.recovery-XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);  // made for the user alone (0600)
  if (fd < 0) return false;
  const std::string content = recovery_content(name, text, std::time(nullptr));
  bool ok = fchmod(fd, 0600) == 0 && write_all(fd, content.data(), content.size()) &&
            fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  if (ok) ok = rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    std::remove(temp.c_str());
    return false;
  }
  // The rename itself is kept once the folder is on the disk too.
  if (const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

bool recovery_read(const std::string& path, recovered_text* out) {
  bool ok = false;
  const std::string s = read_small_file(path, &ok);
  if (!ok || s.compare(0, std::strlen(kRecoveryMagic), kRecoveryMagic) != 0) return false;
  size_t at = std::strlen(kRecoveryMagic);
  recovered_text r;
  r.path = path;
  if (!read_bytes(s, &at, read_field(s, &at, "name"), &r.name)) return false;
  const long long when = read_field(s, &at, "time");
  if (when < 0) return false;
  r.when = std::time_t(when);
  if (!read_bytes(s, &at, read_field(s, &at, "text"), &r.text) || at != s.size()) return false;
  if (r.text.find('\0') != std::string::npos || r.name.find('\0') != std::string::npos)
    return false;
  *out = std::move(r);
  return true;
}

std::vector<recovered_text> recovery_orphans() {
  std::vector<recovered_text> found;
  const std::string folder = recovery_folder();
  DIR* d = folder.empty() ? nullptr : opendir(folder.c_str());
  if (d == nullptr) return found;
  // Ends: readdir walks the folder's entries once.
  while (const dirent* e = readdir(d)) {
    const std::string n = e->d_name;
    if (n.rfind(kRecoveryPrefix, 0) != 0 || n.size() <= std::strlen(kRecoverySuffix) ||
        n.compare(n.size() - std::strlen(kRecoverySuffix), std::string::npos, kRecoverySuffix) != 0)
      continue;
    const std::string path = folder + "/" + n;
    if (path == recovery_path) continue;
    int fd = -1;
    if (owned_by_a_running_editor(path, &fd)) continue;
    if (fd >= 0) close(fd);
    recovered_text r;
    if (recovery_read(path, &r)) found.push_back(std::move(r));
  }
  closedir(d);
  std::sort(found.begin(), found.end(),
            [](const recovered_text& a, const recovered_text& b) { return a.when < b.when; });
  return found;
}

std::string recovery_question(const recovered_text& r) {
  char when[64] = "an unknown time";
  std::tm tm{};
  if (localtime_r(&r.when, &tm) != nullptr) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &tm);
  const std::string name = r.name.empty() ? "UNTITLED" : r.name;
  return "Recover the unsaved changes to " + name + " from " + when + "?";
}

void recovery_offer() {
  for (const recovered_text& r : recovery_orphans()) {
    const int answer = MessageBox(mhW, recovery_question(r).c_str(), szTitle,
                                  MB_YESNO | MB_ICONQUESTION);
    if (answer == IDYES) {
      if (!take_unsaved_text(r.name, r.text)) return;  // kept for the next start
      // This editor keeps the text from now on, in a recovery file of its own.
      if (recovery_write()) remove_with_lock(r.path);
      return;
    }
    if (answer == IDNO) remove_with_lock(r.path);
  }
}

void recovery_reset() {
  if (lock_fd >= 0) close(lock_fd);
  lock_fd = -1;
  recovery_path.clear();
  write_pending = false;
}
