// Reading and writing data files: the whole-file reader that the loader uses, and the writer that
// never loses the old file (a temporary file in the same folder, flushed, then renamed over it;
// or, in a folder the user may not write, the file written in place after a backup on disk).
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
#include <pwd.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

const FileOps kSystemFileOps = {::write, ::fsync, ::close, ::rename, ::access};
FileOps file_ops = kSystemFileOps;

namespace {

constexpr size_t kTempTailLen = 7;  // "." and the six characters mkstemp fills in
constexpr const char* kBackupSubfolder = "yorvane";  // in the user's cache folder
constexpr mode_t kPrivateFolderMode = 0700;          // the cache folders made for backups

// The backups the user has heard of in this run, by their paths.
std::set<std::string> told_backups;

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

// The file that a name ends at when its symbolic links are followed; it need not exist, so a
// dangling link leads to the file it names. A relative link is read from the link's own folder.
bool follow_links(const std::string& path, std::string* target, int* err) {
  std::string p = path;
  // Ends: every round either returns or takes one hop, and the hops are counted.
  for (int hop = 0; hop <= kMaxLinkHops; hop++) {
    struct stat st;
    // A name that cannot be examined is taken as it stands; the checks that follow report it.
    if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      *target = p;
      return true;
    }
    std::string next;
    if (!read_link(p, &next, err)) return false;
    size_t slash = p.rfind('/');
    p = next[0] == '/' || slash == std::string::npos ? next : p.substr(0, slash + 1) + next;
    if (p.size() >= size_t(PATH_MAX)) {
      *err = ENAMETOOLONG;
      return false;
    }
  }
  *err = ELOOP;
  return false;
}

// The old file as the save found it.
struct OldFile {
  bool exists = false;
  struct stat st {};
};

// Examines the file to be written: only a regular file that the user may write can be replaced,
// and a new file needs its folder.
bool examine(const std::string& target, OldFile* old, SaveReport* rep) {
  if (stat(target.c_str(), &old->st) == 0) {
    old->exists = true;
    if (!S_ISREG(old->st.st_mode)) {
      rep->step = SaveStep::NotRegular;
      rep->kind = file_kind_name(old->st.st_mode);
      return false;
    }
    if (file_ops.access(target.c_str(), W_OK) != 0) {
      rep->step = SaveStep::NotWritable;
      rep->err = errno;
      return false;
    }
    return true;
  }
  if (errno != ENOENT) {
    rep->step = SaveStep::CheckFile;
    rep->err = errno;
    return false;
  }
  struct stat folder;
  if (stat(folder_of(target).c_str(), &folder) != 0) {
    rep->step = errno == ENOENT ? SaveStep::FolderMissing : SaveStep::CheckFile;
    rep->err = errno;
    return false;
  }
  if (!S_ISDIR(folder.st_mode)) {
    rep->step = SaveStep::CheckFile;
    rep->err = ENOTDIR;
    return false;
  }
  return true;
}

// A file's name cut where a name made of it and fixed more characters would pass the longest
// name a folder takes, or its path in folder the longest path.
std::string cut_name(const std::string& folder, std::string name, size_t fixed) {
  const size_t path_room = size_t(PATH_MAX) - 1 - folder.size() - 1;  // the folder and a slash
  const size_t room = std::min(size_t(NAME_MAX), path_room) - std::min(fixed, path_room);
  if (name.size() > room) name.resize(room);
  return name;
}

// The start of the names of this file's temporary files.
std::string temp_prefix(const std::string& folder, const std::string& target) {
  const size_t fixed = std::strlen(kSaveTempPrefix) + kTempTailLen;
  return kSaveTempPrefix + cut_name(folder, name_of(target), fixed) + ".";
}

// Calls take(folder_fd, name, st) for every regular file of folder whose name is stem followed
// by the six characters mkstemp fills in; links are not followed.
template <class Take>
void each_temp_file(const std::string& folder, const std::string& stem, Take take) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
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
void remove_stale_temps(const std::string& folder, const std::string& prefix) {
  const time_t now = time(nullptr);
  each_temp_file(folder, prefix, [now](int fd, const char* n, const struct stat& st) {
    if (now - st.st_mtime > kStaleTempSeconds) unlinkat(fd, n, 0);
  });
}

// Fails the step: records it with the error number of the call that just failed.
bool failed(SaveReport* rep, SaveStep step) {
  rep->step = step;
  rep->err = errno;
  return false;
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

// Makes the names made or removed in the folder durable; false with errno set when it cannot.
bool flush_folder(const std::string& folder) {
  int dfd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return false;
  const bool ok = fsync(dfd) == 0;
  const int err = errno;
  close(dfd);
  errno = err;
  return ok;
}

// The usual way: a temporary file in the target's folder, written, given the old file's
// identity, flushed, closed and renamed over the target. The temporary file is removed on
// every failure.
bool save_by_temp(const OldFile& old, const char* data, size_t len, SaveReport* rep) {
  const std::string folder = folder_of(rep->target);
  const std::string prefix = temp_prefix(folder, rep->target);
  remove_stale_temps(folder, prefix);
  std::string temp = folder + "/" + prefix + "XXXXXX";
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return failed(rep, SaveStep::CreateTemp);
  bool ok = write_all(fd, data, len, rep) && keep_identity(fd, old, rep);
  ok = ok && (file_ops.fsync(fd) == 0 || failed(rep, SaveStep::Flush));
  if (!ok) {
    ::close(fd);
  } else {
    ok = (file_ops.close(fd) == 0 || failed(rep, SaveStep::Close)) &&
         (file_ops.rename(temp.c_str(), rep->target.c_str()) == 0 ||
          failed(rep, SaveStep::Rename));
  }
  if (!ok) {
    unlink(temp.c_str());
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

// Makes the folder and any folders on its way that are missing, each for the user alone; false
// with errno set when it cannot.
bool make_folders(const std::string& path) {
  // Ends: every round moves past one more slash of the path.
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (mkdir(part.c_str(), kPrivateFolderMode) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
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

// The start of the names of the backups of the file (the name its links end at) in folder: the
// file's name, ".", the key of its full path and "."; false with errno set when its folder
// cannot be found.
bool backup_stem(const std::string& folder, const std::string& target, std::string* stem) {
  char real[PATH_MAX];
  if (realpath(folder_of(target).c_str(), real) == nullptr) return false;
  const std::string name = name_of(target);
  const std::string full = std::string(real) + (std::strcmp(real, "/") == 0 ? "" : "/") + name;
  const size_t fixed = std::strlen(kSaveTempPrefix) + 1 + kBackupKeyDigits + kTempTailLen;
  *stem = cut_name(folder, name, fixed) + "." + path_key(full) + ".";
  return true;
}

// Writes the old content to a new backup of the target, flushed with its folder, before the
// target is written over; *backup gets its path. It is written under a temporary name and
// linked to its own only when whole, so that a backup is never a part of the old content; a
// link, unlike a rename, never takes the place of a backup kept from an earlier save.
bool make_backup(const std::string& target, const char* old, size_t len, SaveReport* rep) {
  const std::string folder = backup_folder();
  rep->backup = folder;
  std::string stem;
  if (folder.empty()) {
    errno = ENOENT;
    return failed(rep, SaveStep::Backup);
  }
  if (!make_folders(folder) || !backup_stem(folder, target, &stem))
    return failed(rep, SaveStep::Backup);
  const std::string partial = kSaveTempPrefix + stem;
  remove_stale_temps(folder, partial);
  std::string temp = folder + "/" + partial + "XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);  // made anew, for the user alone
  if (fd < 0) return failed(rep, SaveStep::Backup);
  const std::string path = folder + "/" + stem + temp.substr(temp.size() - (kTempTailLen - 1));
  bool ok = pwrite_all(fd, old, len) && fsync(fd) == 0;
  int err = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && link(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  unlink(temp.c_str());
  if (ok && !flush_folder(folder)) {
    err = errno;
    unlink(path.c_str());
    ok = false;
  }
  errno = err;
  if (!ok) return failed(rep, SaveStep::Backup);
  rep->backup = path;
  return true;
}

// Removes a backup that is no longer needed.
void drop_backup(const std::string& path) {
  if (unlink(path.c_str()) == 0) flush_folder(folder_of(path));
}

// The way for a folder the user may not write but a file they may: the file itself is written
// over, with its old content kept in memory and in a backup on the disk until the new one is
// written and flushed. After a failure the old content is put back from memory; the backup
// goes once it is, and is kept (and named in the message) when it is not.
bool save_in_place(const OldFile& old, const char* data, size_t len, SaveReport* rep) {
  rep->in_place = true;
  int fd = open(rep->target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return failed(rep, SaveStep::OpenInPlace);
  struct stat st;
  if (fstat(fd, &st) != 0) {
    failed(rep, SaveStep::OpenInPlace);
    ::close(fd);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    rep->step = SaveStep::NotRegular;
    rep->kind = file_kind_name(st.st_mode);
    ::close(fd);
    return false;
  }
  char* copy = nullptr;
  size_t copy_len = 0;
  if (!read_all(fd, &copy, &copy_len, &rep->err)) {
    rep->step = SaveStep::CopyOld;
    ::close(fd);
    return false;
  }
  if (!make_backup(rep->target, copy, copy_len, rep)) {
    std::free(copy);
    ::close(fd);
    return false;
  }
  rep->written = true;
  bool ok = (lseek(fd, 0, SEEK_SET) == 0 || failed(rep, SaveStep::Write)) &&
            write_all(fd, data, len, rep) &&
            (ftruncate(fd, off_t(len)) == 0 || failed(rep, SaveStep::Truncate)) &&
            keep_identity(fd, old, rep) &&
            (file_ops.fsync(fd) == 0 || failed(rep, SaveStep::Flush));
  if (!ok) rep->restored = put_back(fd, copy, copy_len, old);
  std::free(copy);
  // The new content is on the disk once the flush succeeded; closing cannot take it back.
  file_ops.close(fd);
  if (ok || rep->restored) {
    drop_backup(rep->backup);
    rep->backup.clear();
  } else {
    told_backups.insert(rep->backup);  // the message names it
  }
  return ok;
}

// The temporary-file way failed because the folder may not be written.
bool folder_refused(const SaveReport& r) {
  return (r.step == SaveStep::CreateTemp || r.step == SaveStep::Rename) &&
         (r.err == EACCES || r.err == EPERM);
}

SaveReport save_once(const char* path, const char* data, size_t len) {
  SaveReport rep;
  if (!follow_links(path, &rep.target, &rep.err)) {
    rep.target = path;
    rep.step = SaveStep::FollowLink;
    return rep;
  }
  OldFile old;
  if (!examine(rep.target, &old, &rep)) return rep;
  if (save_by_temp(old, data, len, &rep)) return rep;
  if (!old.exists || !folder_refused(rep)) return rep;
  SaveReport in_place;
  in_place.target = rep.target;
  save_in_place(old, data, len, &in_place);
  return in_place;
}

}  // namespace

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
  std::string target;
  int err = 0;
  const std::string folder = backup_folder();
  std::string stem;
  if (folder.empty() || !follow_links(path, &target, &err) || !backup_stem(folder, target, &stem))
    return "";
  std::vector<std::string> found;
  each_temp_file(folder, stem, [&](int, const char* n, const struct stat&) {
    const std::string backup = folder + "/" + n;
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

SaveReport save_file_safely(const char* path, const char* data, size_t len) {
  SaveReport rep = save_once(path, data, len);
  // Something was gone that the checks had seen (another program deleted the file or its
  // folder meanwhile): once more from the start, which then sees the state as it now is.
  if (rep.step != SaveStep::None && rep.err == ENOENT) rep = save_once(path, data, len);
  return rep;
}

std::string save_note_text(const SaveReport& r, const char* path) {
  if (r.note.empty()) return "";
  return std::string(path) + " was saved, but " + r.note;
}

std::string save_error_text(const SaveReport& r, const char* path) {
  std::string step;
  bool with_reason = true;
  switch (r.step) {
    case SaveStep::None: return "";
    case SaveStep::FollowLink: step = "following its symbolic link failed"; break;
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
    case SaveStep::Flush: step = "flushing to disk failed"; break;
    case SaveStep::Close: step = "closing the new file failed"; break;
    case SaveStep::Rename: step = "the new file could not replace the old one"; break;
    case SaveStep::CopyOld: step = "keeping a copy of the old content failed"; break;
    case SaveStep::Backup:
      step = "a copy of the old content cannot be kept in " +
             (r.backup.empty() ? std::string("the user's cache folder") : r.backup);
      break;
    case SaveStep::OpenInPlace: step = "opening the file for writing failed"; break;
    case SaveStep::Truncate: step = "cutting the file to its new length failed"; break;
  }
  std::string text = std::string("Can't save ") + path;
  if (r.target != path && !r.target.empty()) text += " (a link to " + r.target + ")";
  text += ": " + step;
  if (with_reason) text += std::string(" (") + std::strerror(r.err) + ")";
  text += ".";
  if (!r.in_place) return text + " The file on disk was not changed.";
  text += " The folder may not be written, so the file ";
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
  return ReadResult::Ok;
}
