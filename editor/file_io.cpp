// Reading and writing data files: the whole-file reader that the loader uses, and the writer that
// never loses the old file (a temporary file in the same folder, flushed, then renamed over it;
// or, where that would lose something, the file written in place after a backup on disk).
#include "editor/file_io.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <pwd.h>
#include <set>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {
int system_rename(int from_folder, const char* from, int to_folder, const char* to) {
  return ::renameat(from_folder, from, to_folder, to);
}
int system_access(int folder, const char* name, int how) { return ::faccessat(folder, name, how, 0); }
}  // namespace

const FileOps kSystemFileOps = {::write, ::fsync, ::close, system_rename, system_access};
FileOps file_ops = kSystemFileOps;
FileStamp last_read_stamp;

namespace {

constexpr size_t kTempTailLen = 7;  // "." and six characters of a temporary file's name
constexpr const char* kTempChars =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kTempNameTries = 100;  // names tried for a temporary file before giving up
constexpr const char* kBackupSubfolder = "yorvane";  // in the user's cache folder
constexpr mode_t kPrivateFolderMode = 0700;          // the cache folders made for backups
// Times a save takes the lock again because the file it locked was replaced while it waited.
constexpr int kRelockRounds = 16;
constexpr size_t kMaxAttributeBytes = 65536;  // the largest value an extended attribute holds

// The backups the user has heard of in this run, by their paths.
std::set<std::string> told_backups;

// A descriptor that is closed when it goes; closing keeps errno.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept {
    reset(other.release());
    return *this;
  }
  ~Fd() { reset(); }
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset(int fd = -1) {
    if (fd_ >= 0) {
      const int err = errno;
      ::close(fd_);
      errno = err;
    }
    fd_ = fd;
  }

 private:
  int fd_;
};

// The folder part of a path, "." for a bare name.
std::string folder_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string name_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The text of the symbolic link at path; false with *err set when it cannot be read.
bool read_link(const std::string& path, std::string* text, int* err) {
  char buf[PATH_MAX];
  ssize_t n = readlink(path.c_str(), buf, sizeof buf);
  if (n < 0 || size_t(n) >= sizeof buf) {
    *err = n < 0 ? errno : ENAMETOOLONG;
    return false;
  }
  text->assign(buf, size_t(n));
  return true;
}

// The names of a path between its slashes, empty ones left out.
std::vector<std::string> names_of(const std::string& path) {
  std::vector<std::string> out;
  size_t start = 0;
  // Ends: every round moves start past one more slash, or stops at the end.
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    if (slash > start) out.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return out;
}

// "/a/b/c" of the names a, b, c; "/" of none.
std::string full_path(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += "/" + n;
  return out.empty() ? "/" : out;
}

// Fails the step: records it with the error number of the call that just failed.
bool failed(SaveReport* rep, SaveStep step) {
  rep->step = step;
  rep->err = errno;
  return false;
}

// Whose a link may be followed.
enum class LinkRule {
  Shared,   // the system's rule: in a sticky folder that everyone may write, only a link of
            // the user or of the folder's owner, since anyone could have put one there
  OwnOnly,  // only a link of the user or of the system's administrator
};

bool may_follow(const struct stat& folder, const struct stat& link, LinkRule rule) {
  if (link.st_uid == geteuid()) return true;
  if (rule == LinkRule::OwnOnly) return link.st_uid == 0;
  const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  return !shared || link.st_uid == folder.st_uid;
}

// Where a name leads: the folder its file is in, opened, and the file's name there.
struct Place {
  Fd folder;
  std::string name;
  std::string path;       // the file's full path with its links followed
  bool followed = false;  // a symbolic link was followed on the way
};

// Finds the place of path one name at a time, each folder opened from the one before it, so that
// nothing on the way can be swapped between a look and the next step; symbolic links are read
// and followed here, where the rule is applied, and never by the system behind its back. The
// last name need not exist (a dangling link leads to the file it names). With make, missing
// folders on the way, and the last name too, are made for the user alone.
bool find_place(const std::string& path, LinkRule rule, bool make, Place* place, SaveReport* rep) {
  std::vector<std::string> todo = names_of(path);
  std::reverse(todo.begin(), todo.end());  // the next name is at the back
  std::vector<std::string> at;             // the names of the open folder, from the root
  Fd dir(open(path.size() > 0 && path[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!dir.ok()) return failed(rep, SaveStep::CheckFile);
  if (path.empty() || path[0] != '/') {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) != nullptr) at = names_of(cwd);
  }
  // The path as it stands from the name being looked at, for messages.
  auto from_here = [&](const std::string& n) {
    std::vector<std::string> all = at;
    all.push_back(n);
    for (auto it = todo.rbegin(); it != todo.rend(); ++it) all.push_back(*it);
    return full_path(all);
  };
  int hops = 0;
  // Ends: every round takes one name off todo; a link puts names back, at most kMaxLinkHops
  // times and each time fewer than PATH_MAX bytes of them.
  while (!todo.empty()) {
    std::string n = std::move(todo.back());
    todo.pop_back();
    const bool last = todo.empty();
    if (n == "." && !last) continue;
    if (n == ".." && !last) {
      Fd up(openat(dir.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
      if (!up.ok()) return failed(rep, SaveStep::CheckFile);
      dir = std::move(up);
      if (!at.empty()) at.pop_back();
      continue;
    }
    struct stat st;
    if (fstatat(dir.get(), n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      const bool made = errno == ENOENT && make &&
                        (mkdirat(dir.get(), n.c_str(), kPrivateFolderMode) == 0 || errno == EEXIST) &&
                        fstatat(dir.get(), n.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
      if (!made && errno == ENOENT && last && !make) {
        place->name = n;
        break;
      }
      if (!made) {
        rep->target = from_here(n);
        return failed(rep, errno == ENOENT ? SaveStep::FolderMissing : SaveStep::CheckFile);
      }
    }
    if (S_ISLNK(st.st_mode)) {
      struct stat folder;
      if (fstat(dir.get(), &folder) != 0) return failed(rep, SaveStep::CheckFile);
      if (!may_follow(folder, st, rule)) {
        rep->step = SaveStep::UnsafeLink;
        std::vector<std::string> link = at;
        link.push_back(n);
        rep->link = full_path(link);
        rep->link_owner = st.st_uid;
        return false;
      }
      if (++hops > kMaxLinkHops) {
        errno = ELOOP;
        return failed(rep, SaveStep::FollowLink);
      }
      char buf[PATH_MAX];
      const ssize_t len = readlinkat(dir.get(), n.c_str(), buf, sizeof buf);
      if (len <= 0 || size_t(len) >= sizeof buf) {
        if (len >= 0) errno = len == 0 ? ENOENT : ENAMETOOLONG;
        return failed(rep, SaveStep::FollowLink);
      }
      place->followed = true;
      if (buf[0] == '/') {
        dir.reset(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!dir.ok()) return failed(rep, SaveStep::CheckFile);
        at.clear();
      }
      std::vector<std::string> more = names_of(std::string(buf, size_t(len)));
      todo.insert(todo.end(), more.rbegin(), more.rend());
      continue;
    }
    if (last) {
      place->name = n;
      break;
    }
    if (!S_ISDIR(st.st_mode)) {
      errno = ENOTDIR;
      rep->target = from_here(n);
      return failed(rep, SaveStep::CheckFile);
    }
    Fd next(openat(dir.get(), n.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.ok()) return failed(rep, SaveStep::CheckFile);
    dir = std::move(next);
    at.push_back(n);
  }
  if (place->name.empty()) place->name = ".";  // the path names a folder: "/" or ""
  place->folder = std::move(dir);
  place->path = full_path(at) + (at.empty() ? "" : "/") + place->name;
  return true;
}

// Makes the names made or removed in the folder durable; false with errno set when it cannot.
bool flush_folder(int folder) {
  Fd dir(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return dir.ok() && fsync(dir.get()) == 0;
}

// Creates a new file for the user alone in folder, named prefix and six characters; false with
// errno set when it cannot.
bool make_temp(int folder, const std::string& prefix, Fd* fd, std::string* name) {
  // Ends: at most kTempNameTries names are tried.
  for (int tries = 0; tries < kTempNameTries; tries++) {
    unsigned char random[kTempTailLen - 1];
    if (getrandom(random, sizeof random, 0) != ssize_t(sizeof random)) {
      for (unsigned char& c : random) c = static_cast<unsigned char>(std::rand());
    }
    *name = prefix;
    for (unsigned char c : random) *name += kTempChars[c % 62];
    fd->reset(openat(folder, name->c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd->ok()) return true;
    if (errno != EEXIST) return false;
  }
  return false;
}

// The old file as the save found it, held open and locked.
struct OldFile {
  bool exists = false;
  struct stat st {};
  Fd fd;
};

// The file's append-only or immutable flag as a word for messages; "" when it has neither.
const char* protection_of(int fd) {
  int flags = 0;
  if (ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) return "";
  if (flags & FS_IMMUTABLE_FL) return "immutable";
  if (flags & FS_APPEND_FL) return "append-only";
  return "";
}

long long now_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

// Takes the save lock of the open file, a lock of its open file description that the system
// drops when the file is closed (also when the program is killed). Waits until deadline; a
// file system without such locks is saved without one.
bool take_lock(int fd, long long deadline, SaveReport* rep) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  // Ends: every round that does not return sleeps kLockRetryMs, until the deadline.
  for (;;) {
    if (fcntl(fd, F_OFD_SETLK, &lock) == 0) return true;
    if (errno != EAGAIN && errno != EACCES && errno != EINTR) return true;
    if (now_ms() >= deadline) {
      rep->step = SaveStep::Locked;
      rep->err = EAGAIN;
      return false;
    }
    usleep(kLockRetryMs * 1000);
  }
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Opens and examines the file to be written, and locks it: only a regular file that the user
// may write can be replaced. A file replaced while the save waited for its lock is looked at
// again. A new file needs nothing more: its folder is open.
bool examine(const Place& pl, OldFile* old, SaveReport* rep) {
  const long long deadline = now_ms() + kLockWaitMs;
  // Ends: at most kRelockRounds rounds, each of which returns or finds the file replaced.
  for (int round = 0; round < kRelockRounds; round++) {
    old->exists = false;
    old->fd.reset();
    struct stat st;
    if (fstatat(pl.folder.get(), pl.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) return true;
      return failed(rep, SaveStep::CheckFile);
    }
    if (S_ISLNK(st.st_mode)) {
      // Put in the file's place after its links were followed: the save starts again.
      errno = ENOENT;
      return failed(rep, SaveStep::CheckFile);
    }
    if (!S_ISREG(st.st_mode)) {
      rep->step = SaveStep::NotRegular;
      rep->kind = file_kind_name(st.st_mode);
      return false;
    }
    Fd fd(openat(pl.folder.get(), pl.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.ok()) {
      const char* protection = protection_of(fd.get());
      if (*protection != 0) {
        rep->step = SaveStep::Protected;
        rep->kind = protection;
        return false;
      }
    }
    if (file_ops.access(pl.folder.get(), pl.name.c_str(), W_OK) != 0)
      return failed(rep, SaveStep::NotWritable);
    const int how = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    fd.reset(openat(pl.folder.get(), pl.name.c_str(), O_RDWR | how));
    if (!fd.ok() && errno == EACCES) fd.reset(openat(pl.folder.get(), pl.name.c_str(), O_WRONLY | how));
    if (!fd.ok()) return failed(rep, errno == ELOOP ? SaveStep::CheckFile : SaveStep::NotWritable);
    if (!take_lock(fd.get(), deadline, rep)) return false;
    struct stat locked, now;
    if (fstat(fd.get(), &locked) != 0) return failed(rep, SaveStep::CheckFile);
    if (!S_ISREG(locked.st_mode)) {
      rep->step = SaveStep::NotRegular;
      rep->kind = file_kind_name(locked.st_mode);
      return false;
    }
    // Another save may have put a new file in its place while this one waited.
    if (fstatat(pl.folder.get(), pl.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
        !same_file(now, locked))
      continue;
    old->exists = true;
    old->st = locked;
    old->fd = std::move(fd);
    return true;
  }
  rep->step = SaveStep::Locked;
  rep->err = EAGAIN;
  return false;
}

// A file's name cut where a name made of it and fixed more characters would pass the longest
// name a folder takes, or its path in folder the longest path.
std::string cut_name(const std::string& folder, std::string name, size_t fixed) {
  const size_t path_room = size_t(PATH_MAX) - 1 - std::min(folder.size(), size_t(PATH_MAX) - 2) - 1;
  const size_t room = std::min(size_t(NAME_MAX), path_room) - std::min(fixed, std::min(size_t(NAME_MAX), path_room));
  if (name.size() > room) name.resize(room);
  return name;
}

// The start of the names of this file's temporary files.
std::string temp_prefix(const std::string& folder, const std::string& name) {
  const size_t fixed = std::strlen(kSaveTempPrefix) + kTempTailLen;
  return kSaveTempPrefix + cut_name(folder, name, fixed) + ".";
}

// Calls take(folder_fd, name, st) for every regular file of the folder whose name is stem
// followed by six characters; links are not followed.
template <class Take>
void each_temp_file(int folder, const std::string& stem, Take take) {
  const int fd = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return;
  }
  // Ends: readdir passes over each entry of the folder once.
  while (dirent* e = readdir(dir)) {
    const char* n = e->d_name;
    if (std::strncmp(n, stem.c_str(), stem.size()) != 0) continue;
    if (std::strlen(n) != stem.size() + kTempTailLen - 1) continue;
    struct stat st;
    if (fstatat(dirfd(dir), n, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    take(dirfd(dir), n, st);
  }
  closedir(dir);
}

// Removes this file's temporary files that a killed save left behind. A save in progress writes
// its file continually, so one untouched for longer than kStaleTempSeconds is not in use.
void remove_stale_temps(int folder, const std::string& prefix) {
  const time_t now = time(nullptr);
  each_temp_file(folder, prefix, [now](int fd, const char* n, const struct stat& st) {
    if (now - st.st_mtime > kStaleTempSeconds) unlinkat(fd, n, 0);
  });
}

// Writes all len bytes; a short write that makes no progress is a failure. Ends because every
// round either writes at least one byte or returns.
bool write_all(int fd, const char* data, size_t len, SaveReport* rep) {
  while (len > 0) {
    ssize_t n = file_ops.write(fd, data, len);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      rep->step = SaveStep::Write;
      rep->err = n < 0 ? errno : EIO;
      return false;
    }
    data += n;
    len -= size_t(n);
  }
  return true;
}

std::string user_name(uid_t uid) {
  const passwd* pw = getpwuid(uid);
  return pw != nullptr ? pw->pw_name : std::to_string(uid);
}

std::string group_name(gid_t gid) {
  const group* gr = getgrgid(gid);
  return gr != nullptr ? gr->gr_name : std::to_string(gid);
}

// "a", "a and b", "a, b and c".
std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); i++) {
    if (i > 0) out += i + 1 == items.size() ? " and " : ", ";
    out += items[i];
  }
  return out;
}

// Gives the written file the old one's owner, group and mode, after the last write: a write or a
// change of owner clears the set-id bits. The owner and group are kept where the system lets the
// user; a set-id bit whose owner or group could not be kept is dropped, since it would lend a
// different identity. What could not be kept goes into the report's note. A new file gets the
// mode a newly created file would have. Returns false when the mode of a temporary file cannot
// be set (the save must then fail rather than change the file's permissions).
bool keep_identity(int fd, const OldFile& old, SaveReport* rep) {
  mode_t mode = 0;
  if (old.exists) {
    mode = old.st.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  struct stat now;
  if (fstat(fd, &now) != 0) return failed(rep, SaveStep::SetMode);
  std::vector<std::string> lost;
  int why = 0;
  if (old.exists && now.st_uid != old.st.st_uid && fchown(fd, old.st.st_uid, gid_t(-1)) != 0) {
    why = errno;
    lost.push_back("its owner " + user_name(old.st.st_uid));
    if (mode & S_ISUID) lost.push_back("its set-user-id bit");
    mode &= ~mode_t(S_ISUID);
  }
  if (old.exists && now.st_gid != old.st.st_gid && fchown(fd, uid_t(-1), old.st.st_gid) != 0) {
    why = errno;
    lost.push_back("its group " + group_name(old.st.st_gid));
    if (mode & S_ISGID) lost.push_back("its set-group-id bit");
    mode &= ~mode_t(S_ISGID);
  }
  if (fstat(fd, &now) != 0 || (now.st_mode & 07777) != mode) {
    if (fchmod(fd, mode) != 0) {
      if (!rep->in_place) return failed(rep, SaveStep::SetMode);
      // Written in place by a user who does not own the file: the write cleared its set-id bits
      // and only the owner may set them again.
      why = errno;
      char octal[8];
      std::snprintf(octal, sizeof octal, "%04o", unsigned(mode & 07777));
      lost.push_back(std::string("its permissions ") + octal);
    }
  }
  if (!lost.empty()) {
    struct stat after = now;
    fstat(fd, &after);
    rep->note = "the system did not let it keep " + joined(lost) + " (" + std::strerror(why) +
                "); it now belongs to " + user_name(after.st_uid) + ":" +
                group_name(after.st_gid) + ".";
  }
  return true;
}

// The names of the extended attributes of the open file that this user can see (the access
// list is system.posix_acl_access); false with errno set when they cannot be listed. A file
// system without extended attributes has none.
bool attribute_names(int fd, std::vector<std::string>* names) {
  names->clear();
  std::vector<char> buf;
  // Ends: the list is asked for its size and read at most four times (it may grow meanwhile).
  for (int tries = 0; tries < 4; tries++) {
    const ssize_t size = flistxattr(fd, nullptr, 0);
    if (size < 0) return errno == ENOTSUP;
    if (size == 0) return true;
    buf.resize(size_t(size));
    const ssize_t got = flistxattr(fd, buf.data(), buf.size());
    if (got < 0 && errno == ERANGE) continue;
    if (got < 0) return false;
    for (size_t at = 0; at < size_t(got);) {
      const std::string n(buf.data() + at);
      at += n.size() + 1;
      if (!n.empty()) names->push_back(n);
    }
    return true;
  }
  errno = ERANGE;
  return false;
}

// Gives the new file the old one's access list and extended attributes, and takes off any it was
// given that the old one did not have (a folder's default access list). Done after the owner and
// mode are set, as a change of owner takes some attributes off; setting the access list sets the
// group bits of the mode to its mask again, as the old file had them. False with the attribute
// named when one cannot be given.
bool keep_attributes(int from, int to, SaveReport* rep) {
  std::vector<std::string> have, had;
  if (!attribute_names(to, &have) || !attribute_names(from, &had)) {
    rep->kind = "its extended attributes";
    return failed(rep, SaveStep::KeepAttributes);
  }
  for (const std::string& n : have)
    if (std::find(had.begin(), had.end(), n) == had.end()) fremovexattr(to, n.c_str());
  std::vector<char> value(kMaxAttributeBytes), given(kMaxAttributeBytes);
  for (const std::string& n : had) {
    const ssize_t len = fgetxattr(from, n.c_str(), value.data(), value.size());
    if (len < 0 && errno == ENODATA) continue;  // taken off meanwhile
    // One the new file was given already (a security label of the folder) is left as it is:
    // the system may not let the user set it, even to the same value.
    if (len >= 0 && std::find(have.begin(), have.end(), n) != have.end() &&
        fgetxattr(to, n.c_str(), given.data(), given.size()) == len &&
        std::memcmp(given.data(), value.data(), size_t(len)) == 0)
      continue;
    if (len < 0 || fsetxattr(to, n.c_str(), value.data(), size_t(len), 0) != 0) {
      rep->kind = n == "system.posix_acl_access" ? "its access list" : "its extended attribute " + n;
      return failed(rep, SaveStep::KeepAttributes);
    }
  }
  return true;
}

// The usual way: a temporary file in the target's folder, written, given the old file's
// identity and attributes, flushed, closed and renamed over the target. The temporary file is
// removed on every failure.
bool save_by_temp(const Place& pl, const OldFile& old, const char* data, size_t len,
                  SaveReport* rep) {
  const int folder = pl.folder.get();
  const std::string prefix = temp_prefix(folder_of(pl.path), pl.name);
  remove_stale_temps(folder, prefix);
  Fd fd;
  std::string temp;
  if (!make_temp(folder, prefix, &fd, &temp)) return failed(rep, SaveStep::CreateTemp);
  bool ok = write_all(fd.get(), data, len, rep) && keep_identity(fd.get(), old, rep) &&
            (!old.exists || keep_attributes(old.fd.get(), fd.get(), rep));
  ok = ok && (file_ops.fsync(fd.get()) == 0 || failed(rep, SaveStep::Flush));
  struct stat st;
  if (ok && fstat(fd.get(), &st) == 0) rep->stamp = stamp_of(st);
  if (ok) {
    ok = (file_ops.close(fd.release()) == 0 || failed(rep, SaveStep::Close)) &&
         (file_ops.rename(folder, temp.c_str(), folder, pl.name.c_str()) == 0 ||
          failed(rep, SaveStep::Rename));
  }
  if (!ok) {
    fd.reset();
    unlinkat(folder, temp.c_str(), 0);
    rep->stamp = FileStamp{};
    return false;
  }
  // The new file is already in place, so a failure here is not a failed save.
  flush_folder(folder);
  return true;
}

// Reads the whole open file into a new block; false with *err set when it cannot.
bool read_all(int fd, char** block, size_t* size, int* err) {
  struct stat st;
  if (fstat(fd, &st) != 0) {
    *err = errno;
    return false;
  }
  const size_t want = size_t(st.st_size);
  char* buf = static_cast<char*>(std::malloc(want > 0 ? want : 1));
  if (buf == nullptr) {
    *err = ENOMEM;
    return false;
  }
  size_t got = 0;
  // Ends at the end of the file or after the size that fstat gave.
  while (got < want) {
    ssize_t n = pread(fd, buf + got, want - got, off_t(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *err = errno;
      std::free(buf);
      return false;
    }
    if (n == 0) break;
    got += size_t(n);
  }
  *block = buf;
  *size = got;
  return true;
}

// Writes len bytes at the start of the file with the system's calls: the old content is kept
// and put back with these, as the failure being guarded against may come from the replaceable
// ones. False with errno set when it cannot.
bool pwrite_all(int fd, const char* data, size_t len) {
  size_t done = 0;
  // Ends: every round writes at least one byte or returns.
  while (done < len) {
    ssize_t n = pwrite(fd, data + done, len - done, off_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = EIO;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

// Puts the old content back after a failed write in place. The old bytes fit the room they
// held before, so this needs no more space on the disk.
bool put_back(int fd, const char* old, size_t len, const OldFile& was) {
  if (!pwrite_all(fd, old, len) || ftruncate(fd, off_t(len)) != 0) return false;
  fchmod(fd, was.st.st_mode & 07777);
  return fsync(fd) == 0;
}

// FNV-1a, 64 bits, in hex: a short name for a file's full path that stays the same from run to
// run.
std::string path_key(const std::string& path) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : path) h = (h ^ c) * 1099511628211ull;
  char hex[kBackupKeyDigits + 1];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return hex;
}

// The start of the names of the backups in folder of the file at full (its full path with its
// links followed): the file's name, ".", the key of its full path and ".".
std::string backup_stem(const std::string& folder, const std::string& full) {
  const size_t fixed = std::strlen(kSaveTempPrefix) + 1 + kBackupKeyDigits + kTempTailLen;
  return cut_name(folder, name_of(full), fixed) + "." + path_key(full) + ".";
}

// The backup folder, opened, once it is known to be the user's own.
struct BackupFolder {
  Fd fd;
  std::string path;
};

// Opens the backup folder (made, for the user alone, where it is missing and make is set) and
// checks that no one else can reach into it: owned by the user, mode 0700, and not reached
// through a link of another user. Otherwise the report says why (BackupFolder), or which call
// failed (Backup); rep->backup names the folder either way.
bool open_backup_folder(bool make, BackupFolder* bf, SaveReport* rep) {
  bf->path = backup_folder();
  rep->backup = bf->path;
  if (bf->path.empty()) {
    errno = ENOENT;
    return failed(rep, SaveStep::Backup);
  }
  Place pl;
  SaveReport walk;
  if (!find_place(bf->path, LinkRule::OwnOnly, make, &pl, &walk)) {
    if (walk.step == SaveStep::UnsafeLink) {
      rep->step = SaveStep::BackupFolder;
      rep->kind = "is reached through the symbolic link " + walk.link + ", which belongs to " +
                  user_name(walk.link_owner);
      return false;
    }
    rep->err = walk.err;
    rep->step = SaveStep::Backup;
    return false;
  }
  // Looked at before it is opened for reading, which another user's folder may not allow.
  Fd at(openat(pl.folder.get(), pl.name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st;
  if (!at.ok() || fstat(at.get(), &st) != 0) return failed(rep, SaveStep::Backup);
  rep->step = SaveStep::BackupFolder;
  if (st.st_uid != geteuid()) {
    rep->kind = "belongs to " + user_name(st.st_uid) + ", not to " + user_name(geteuid());
    return false;
  }
  if ((st.st_mode & 077) != 0) {
    char octal[8];
    std::snprintf(octal, sizeof octal, "%04o", unsigned(st.st_mode & 07777));
    rep->kind = std::string("may be used by other users (its mode is ") + octal + ", not 0700)";
    return false;
  }
  rep->step = SaveStep::None;
  bf->fd.reset(openat(at.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return bf->fd.ok() || failed(rep, SaveStep::Backup);
}

// A backup on the disk: its folder, its name there and its path.
struct Backup {
  BackupFolder folder;
  std::string name;
};

// Writes the old content to a new backup of the file at full, flushed with its folder, before
// the file is written over; rep->backup gets its path. It is written under a temporary name and
// linked to its own only when whole, so that a backup is never a part of the old content; a
// link, unlike a rename, never takes the place of a backup kept from an earlier save.
bool make_backup(const std::string& full, const char* old, size_t len, Backup* b, SaveReport* rep) {
  if (!open_backup_folder(true, &b->folder, rep)) return false;
  const int folder = b->folder.fd.get();
  const std::string stem = backup_stem(b->folder.path, full);
  const std::string partial = kSaveTempPrefix + stem;
  remove_stale_temps(folder, partial);
  Fd fd;
  std::string temp;
  if (!make_temp(folder, partial, &fd, &temp)) return failed(rep, SaveStep::Backup);
  b->name = stem + temp.substr(partial.size());
  bool ok = pwrite_all(fd.get(), old, len) && fsync(fd.get()) == 0;
  int err = errno;
  if (::close(fd.release()) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && linkat(folder, temp.c_str(), folder, b->name.c_str(), 0) != 0) {
    ok = false;
    err = errno;
  }
  unlinkat(folder, temp.c_str(), 0);
  if (ok && !flush_folder(folder)) {
    err = errno;
    unlinkat(folder, b->name.c_str(), 0);
    ok = false;
  }
  errno = err;
  if (!ok) return failed(rep, SaveStep::Backup);
  rep->backup = b->folder.path + "/" + b->name;
  return true;
}

// Removes a backup that is no longer needed.
void drop_backup(const Backup& b) {
  if (unlinkat(b.folder.fd.get(), b.name.c_str(), 0) == 0) flush_folder(b.folder.fd.get());
}

// After a write in place: whether the name still leads to the file written, and the file is
// still in the folder. Else the report says what happened to it.
bool still_there(const Place& pl, int fd, SaveReport* rep) {
  struct stat mine, named;
  if (fstat(fd, &mine) != 0) return failed(rep, SaveStep::Lost);
  if (mine.st_nlink > 0 &&
      fstatat(pl.folder.get(), pl.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
      same_file(mine, named))
    return true;
  rep->step = SaveStep::Lost;
  rep->err = 0;
  rep->kind = mine.st_nlink == 0 ? "removed" : "renamed or replaced";
  return false;
}

// The way for a file that the usual way would part from something (its folder may not be
// written, or it has more names than the one saved): the file itself is written over, with its
// old content kept in memory and in a backup on the disk until the new one is written, flushed
// and found still under its name. After a failed write the old content is put back from memory;
// the backup goes once it is, and is kept (and named in the message) when it is not.
bool save_in_place(const Place& pl, const OldFile& old, const char* data, size_t len,
                   SaveReport* rep) {
  rep->in_place = true;
  rep->links = old.st.st_nlink;
  const int fd = old.fd.get();
  const int flags = fcntl(fd, F_GETFL);
  if (flags == -1 || (flags & O_ACCMODE) != O_RDWR) {
    errno = flags == -1 ? errno : EACCES;
    return failed(rep, SaveStep::CopyOld);
  }
  char* copy = nullptr;
  size_t copy_len = 0;
  if (!read_all(fd, &copy, &copy_len, &rep->err)) {
    rep->step = SaveStep::CopyOld;
    return false;
  }
  Backup backup;
  if (!make_backup(pl.path, copy, copy_len, &backup, rep)) {
    std::free(copy);
    return false;
  }
  rep->written = true;
  bool ok = (lseek(fd, 0, SEEK_SET) == 0 || failed(rep, SaveStep::Write)) &&
            write_all(fd, data, len, rep) &&
            (ftruncate(fd, off_t(len)) == 0 || failed(rep, SaveStep::Truncate)) &&
            keep_identity(fd, old, rep) &&
            (file_ops.fsync(fd) == 0 || failed(rep, SaveStep::Flush));
  bool lost = false;
  if (ok) {
    lost = !still_there(pl, fd, rep);
    ok = !lost;
  } else {
    rep->restored = put_back(fd, copy, copy_len, old);
  }
  std::free(copy);
  struct stat st;
  if (ok && fstat(fd, &st) == 0) rep->stamp = stamp_of(st);
  if (!lost && (ok || rep->restored)) {
    drop_backup(backup);
    rep->backup.clear();
  } else {
    rep->restored = false;
    told_backups.insert(rep->backup);  // the message names it
  }
  return ok;
}

// The temporary-file way failed because the folder may not be written.
bool folder_refused(const SaveReport& r) {
  return (r.step == SaveStep::CreateTemp || r.step == SaveStep::Rename) &&
         (r.err == EACCES || r.err == EPERM);
}

SaveReport save_once(const char* path, const char* data, size_t len, const FileStamp& expect) {
  SaveReport rep;
  Place pl;
  if (!find_place(path, LinkRule::Shared, false, &pl, &rep)) {
    // A name on the way was missing or not a folder: the message names it where links led.
    if (!pl.followed || rep.target.empty()) rep.target = path;
    return rep;
  }
  rep.target = pl.followed ? pl.path : path;
  OldFile old;
  if (!examine(pl, &old, &rep)) return rep;
  if (expect.known && old.exists && stamp_of(old.st) != expect) {
    rep.step = SaveStep::ChangedOnDisk;
    return rep;
  }
  SaveReport in_place;
  in_place.target = rep.target;
  if (old.exists && old.st.st_nlink > 1) {
    in_place.in_place_why = InPlaceWhy::HardLinks;
  } else {
    if (save_by_temp(pl, old, data, len, &rep)) return rep;
    if (!old.exists) return rep;
    if (folder_refused(rep))
      in_place.in_place_why = InPlaceWhy::FolderRefused;
    else if (rep.step == SaveStep::KeepAttributes)
      in_place.in_place_why = InPlaceWhy::Attributes;
    else
      return rep;
  }
  save_in_place(pl, old, data, len, &in_place);
  return in_place;
}

}  // namespace

FileStamp stamp_of(const struct stat& st) {
  FileStamp s;
  s.known = true;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.size = st.st_size;
  s.mtime_ns = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  return s;
}

FileStamp file_stamp(const char* path) {
  struct stat st;
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return FileStamp{};
  return stamp_of(st);
}

const char* file_kind_name(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "a special file";
}

std::string backup_folder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  // A relative cache folder would depend on the folder the editor runs in; it is not used.
  if (cache != nullptr && cache[0] == '/') return std::string(cache) + "/" + kBackupSubfolder;
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == 0) {
    const passwd* pw = getpwuid(getuid());
    home = pw != nullptr ? pw->pw_dir : nullptr;
  }
  if (home == nullptr || home[0] == 0) return "";
  return std::string(home) + "/.cache/" + kBackupSubfolder;
}

std::string interrupted_save_notice(const char* path) {
  Place pl;
  SaveReport walk;
  BackupFolder bf;
  SaveReport opened;
  // A backup folder that is not the user's own may hold backups someone else put there.
  if (!find_place(path, LinkRule::Shared, false, &pl, &walk) ||
      !open_backup_folder(false, &bf, &opened))
    return "";
  const std::string stem = backup_stem(bf.path, pl.path);
  std::vector<std::string> found;
  each_temp_file(bf.fd.get(), stem, [&](int, const char* n, const struct stat&) {
    const std::string backup = bf.path + "/" + n;
    if (told_backups.insert(backup).second) found.push_back(backup);
  });
  if (found.empty()) return "";
  std::sort(found.begin(), found.end());
  if (found.size() == 1)
    return "A backup of an interrupted save of " + std::string(path) + " exists at " + found[0] +
           ". It holds the file as it was before that save; it is kept until you delete it.";
  return "Backups of interrupted saves of " + std::string(path) + " exist at " + joined(found) +
         ". They hold the file as it was before those saves; they are kept until you delete them.";
}

void backup_notices_reset() { told_backups.clear(); }

SaveReport save_file_safely(const char* path, const char* data, size_t len,
                            const FileStamp& expect) {
  SaveReport rep = save_once(path, data, len, expect);
  // Something was gone that the checks had seen (another program deleted the file or its
  // folder meanwhile): once more from the start, which then sees the state as it now is.
  if (rep.step != SaveStep::None && rep.err == ENOENT && !rep.written)
    rep = save_once(path, data, len, expect);
  return rep;
}

std::string save_note_text(const SaveReport& r, const char* path) {
  if (r.note.empty()) return "";
  return std::string(path) + " was saved, but " + r.note;
}

namespace {

// The sentence that says why a save wrote in place, up to "the file".
std::string in_place_lead(const SaveReport& r) {
  switch (r.in_place_why) {
    case InPlaceWhy::FolderRefused: return "The folder may not be written, so the file ";
    case InPlaceWhy::HardLinks:
      return "The file has " + std::to_string(r.links) +
             " names (hard links), so that each of them keeps it the file ";
    case InPlaceWhy::Attributes:
      return "A new file could not take the old one's access list or extended attributes, so "
             "the file ";
  }
  return "The file ";
}

}  // namespace

std::string save_error_text(const SaveReport& r, const char* path) {
  std::string step;
  bool with_reason = true;
  switch (r.step) {
    case SaveStep::None: return "";
    case SaveStep::FollowLink: step = "following its symbolic link failed"; break;
    case SaveStep::UnsafeLink:
      step = "the symbolic link " + r.link + " belongs to " + user_name(r.link_owner) +
             ", who owns neither the file's name nor the shared folder it is in, so it is not "
             "followed";
      with_reason = false;
      break;
    case SaveStep::Protected:
      step = "it is " + r.kind + (r.kind == "immutable"
                                      ? ", so the system lets no one change it"
                                      : ", so the system lets text only be added at its end");
      with_reason = false;
      break;
    case SaveStep::Locked:
      step = "another program is saving it; try again when it has finished";
      with_reason = false;
      break;
    case SaveStep::ChangedOnDisk:
      step = "it has changed on disk since it was opened";
      with_reason = false;
      break;
    case SaveStep::CheckFile: step = "examining the file failed"; break;
    case SaveStep::NotRegular:
      step = "it is " + r.kind + ", not a regular file, and is left as it is";
      with_reason = false;
      break;
    case SaveStep::FolderMissing:
      step = "the folder " + folder_of(r.target) + " does not exist";
      with_reason = false;
      break;
    case SaveStep::NotWritable: step = "the file may not be written"; break;
    case SaveStep::CreateTemp:
      step = "the temporary file cannot be created in the folder " + folder_of(r.target);
      break;
    case SaveStep::Write: step = "writing failed"; break;
    case SaveStep::SetMode: step = "setting the permissions of the new file failed"; break;
    case SaveStep::KeepAttributes:
      step = "the new file could not be given " + r.kind;
      break;
    case SaveStep::Flush: step = "flushing to disk failed"; break;
    case SaveStep::Close: step = "closing the new file failed"; break;
    case SaveStep::Rename: step = "the new file could not replace the old one"; break;
    case SaveStep::CopyOld: step = "keeping a copy of the old content failed"; break;
    case SaveStep::Backup:
      step = "a copy of the old content cannot be kept in " +
             (r.backup.empty() ? std::string("the user's cache folder") : r.backup);
      break;
    case SaveStep::BackupFolder:
      step = "the folder for backups " + r.backup + " " + r.kind;
      with_reason = false;
      break;
    case SaveStep::OpenInPlace: step = "opening the file for writing failed"; break;
    case SaveStep::Truncate: step = "cutting the file to its new length failed"; break;
    case SaveStep::Lost:
      step = "another program " + r.kind + " the file while it was being written in place";
      with_reason = false;
      break;
  }
  std::string text = std::string("Can't save ") + path;
  if (r.target != path && !r.target.empty())
    text += " (a link to " + r.target + ")";
  text += ": " + step;
  if (with_reason) text += std::string(" (") + std::strerror(r.err) + ")";
  text += ".";
  if (r.step == SaveStep::Lost)
    return text + " The text is not in " + path + "; the old content is kept in " + r.backup + ".";
  if (!r.in_place) return text + " The file on disk was not changed.";
  text += " " + in_place_lead(r);
  if (!r.written) return text + "was to be written in place; it was not changed.";
  text += "was being written in place; ";
  if (r.restored) return text + "its old content was put back.";
  return text + "putting its old content back failed too, so it may be incomplete; the old "
                "contents are kept in " + r.backup + ".";
}

ReadResult read_whole_file(const char* path, int32_t max_bytes, void* (*alloc)(size_t),
                           int32_t (*block_size)(int32_t size), char** block, int32_t* size,
                           int* err, std::string* detail) {
  *err = 0;
  // Opened without waiting: a named pipe would otherwise hold the open until a writer came.
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *err = errno;
    struct stat st;
    if (lstat(path, &st) != 0) {
      if (errno == ENOENT || errno == ENOTDIR) return ReadResult::Missing;
      *detail = std::strerror(errno);
      return ReadResult::NotOpened;
    }
    const bool link = S_ISLNK(st.st_mode);
    if (stat(path, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
      *detail = file_kind_name(st.st_mode);
      return ReadResult::NotRegular;
    }
    std::string to;
    int link_err = 0;
    if (link && *err == ENOENT && read_link(path, &to, &link_err))
      *detail = "it is a symbolic link to " + to + ", which does not exist";
    else
      *detail = std::strerror(*err);
    return ReadResult::NotOpened;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    *err = errno;
    close(fd);
    return ReadResult::ReadError;
  }
  // Only a plain file has a size to read up to and an end; a folder is left to fail its read.
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    *detail = file_kind_name(st.st_mode);
    close(fd);
    return ReadResult::NotRegular;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  if (st.st_size > max_bytes) {
    close(fd);
    return ReadResult::TooLarge;
  }
  int32_t want = int32_t(st.st_size);
  char* buf = static_cast<char*>(alloc(size_t(block_size(want))));
  if (buf == nullptr) {
    close(fd);
    return ReadResult::NoMemory;
  }
  // Ends at the end of the file or after the size that fstat gave, whichever comes first.
  int32_t got = 0;
  while (got < want) {
    ssize_t n = read(fd, buf + got, size_t(want - got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *err = errno;
      close(fd);
      std::free(buf);
      return ReadResult::ReadError;
    }
    if (n == 0) break;
    got += int32_t(n);
  }
  // A file that grew after fstat would be cut here: refuse it rather than take part of it.
  char extra;
  ssize_t more = read(fd, &extra, 1);
  if (more != 0) *err = more < 0 ? errno : EAGAIN;
  close(fd);
  if (more != 0) {
    std::free(buf);
    return ReadResult::ReadError;
  }
  if (std::memchr(buf, 0, size_t(got)) != nullptr) {
    std::free(buf);
    return ReadResult::ZeroByte;
  }
  buf[got] = 0;
  *block = buf;
  *size = got;
  last_read_stamp = stamp_of(st);
  return ReadResult::Ok;
}
