// Fuzz target: a save while another program changes the file system under it. At every call the
// save makes through its replaceable calls (write, flush, close, rename, the check that the file
// may be written) the input picks what happens first: the file removed, renamed, replaced by a
// symbolic link to another file or by another file, its mode changed, its second name removed,
// or the call itself failing. Afterwards every file holds one whole version (the old text, the
// new one, or the other program's), the file a planted link leads to is never written, a save
// reported done left the new text under the name, a kept backup holds the old text, and no
// temporary file is left.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "editor/file_io.h"
#include "fuzz/fuzz_support.h"

namespace {

const std::string kOlds[] = {"", "% Title \"Old\" DOSF%\r\nold\r\n", std::string(5000, 'o') + "\r\n",
                             "short\r\n"};
const std::string kNews[] = {"", "% Title \"New\" DOSF%\r\nnew text\r\n", std::string(7000, 'n'),
                             "n\r\n"};
const std::string kOther = "% Title \"Other\" DOSF%\r\nanother program's\r\n";
const std::string kVictim = "another user's file\r\n";

// What happens before one of the save's calls.
enum Act : uint8_t {
  Nothing,
  Remove,        // the file's name is removed
  RenameAway,    // the file is renamed to moved.DAT
  PlantLink,     // the name becomes a symbolic link to victim.DAT
  ReadOnly,      // chmod 0444
  Writable,      // chmod 0644
  ReplaceOther,  // another program saves its own text under the name
  DropSecond,    // the file's second name is removed
  FailNoSpace,   // the call fails: the disk is full
  FailIo,        // the call fails: an input/output error
  kActs
};

struct Scene {
  std::string dir, path, second, moved, victim, cache;
  const uint8_t* acts = nullptr;
  size_t left = 0;
} scene;

// The scratch folder, made once per process: on a memory disk where there is one, so that the
// flushes cost nothing.
const std::string& scratch() {
  static const std::string dir = [] {
    std::string tmpl = access("/dev/shm", W_OK) == 0 ? "/dev/shm/yv-fuzz-save-XXXXXX" : "/tmp/yv-fuzz-save-XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) fuzz::fail("no scratch folder");
    return tmpl;
  }();
  return dir;
}

void put(const std::string& path, const std::string& text) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || write(fd, text.data(), text.size()) != ssize_t(text.size())) fuzz::fail("cannot set up a file");
  close(fd);
}

// The content of a regular file at path (links not followed); false when there is none.
bool content(const std::string& path, std::string* out) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  out->clear();
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) fuzz::fail("a file cannot be read back");
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) out->append(buf, size_t(n));
  close(fd);
  return true;
}

// Removes everything in a folder, one level down.
void clear(const std::string& folder) {
  DIR* d = opendir(folder.c_str());
  if (d == nullptr) return;
  while (dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    const std::string p = folder + "/" + e->d_name;
    if (unlink(p.c_str()) != 0) {
      clear(p);
      rmdir(p.c_str());
    }
  }
  closedir(d);
}

// Does what the next byte of the input says; true when the call is to fail.
bool act() {
  if (scene.left == 0) return false;
  const uint8_t a = *scene.acts++ % kActs;
  scene.left--;
  const std::string aside = scene.dir + "/aside.tmp";
  switch (a) {
    case Remove: unlink(scene.path.c_str()); break;
    case RenameAway: rename(scene.path.c_str(), scene.moved.c_str()); break;
    case PlantLink:
      unlink(aside.c_str());
      if (symlink(scene.victim.c_str(), aside.c_str()) == 0) rename(aside.c_str(), scene.path.c_str());
      break;
    case ReadOnly: chmod(scene.path.c_str(), 0444); break;
    case Writable: chmod(scene.path.c_str(), 0644); break;
    case ReplaceOther:
      put(aside, kOther);
      rename(aside.c_str(), scene.path.c_str());
      break;
    case DropSecond: unlink(scene.second.c_str()); break;
    case FailNoSpace: errno = ENOSPC; return true;
    case FailIo: errno = EIO; return true;
    default: break;
  }
  return false;
}

ssize_t acting_write(int fd, const void* data, size_t len) { return act() ? -1 : ::write(fd, data, len); }
int acting_fsync(int fd) { return act() ? -1 : ::fsync(fd); }
int acting_close(int fd) {
  if (act()) {
    ::close(fd);  // a failed close still ends the descriptor
    errno = EIO;
    return -1;
  }
  return ::close(fd);
}
int acting_rename(int from_folder, const char* from, int to_folder, const char* to) {
  return act() ? -1 : ::renameat(from_folder, from, to_folder, to);
}
int acting_access(int folder, const char* name, int how) {
  return act() ? -1 : kSystemFileOps.access(folder, name, how);
}

bool one_of(const std::string& s, const std::string& a, const std::string& b) {
  return s == a || s == b || s == kOther;
}

}  // namespace

FUZZ_TARGET(save_input) {
  if (size == 0) return 0;
  const uint8_t setup = data[0];
  const std::string& old_text = kOlds[setup & 3];
  const std::string& new_text = kNews[(setup >> 2) & 3];
  const bool two_names = setup & 0x10;  // a second hard link: the save goes in place
  const bool expect = setup & 0x20;     // the save expects the file as it was set up
  const bool fresh = setup & 0x40;      // no file yet
  scene.dir = scratch() + "/files";
  scene.cache = scratch() + "/cache";
  clear(scratch());
  mkdir(scene.dir.c_str(), 0755);
  mkdir(scene.cache.c_str(), 0700);
  scene.path = scene.dir + "/f.DAT";
  scene.second = scene.dir + "/second.DAT";
  scene.moved = scene.dir + "/moved.DAT";
  scene.victim = scratch() + "/victim.DAT";
  put(scene.victim, kVictim);
  if (!fresh) put(scene.path, old_text);
  if (!fresh && two_names && link(scene.path.c_str(), scene.second.c_str()) != 0) fuzz::fail("no hard link");
  const FileStamp stamp = expect ? file_stamp(scene.path.c_str()) : FileStamp{};
  scene.acts = data + 1;
  scene.left = size - 1;

  setenv("XDG_CACHE_HOME", scene.cache.c_str(), 1);
  backup_notices_reset();
  file_ops = {acting_write, acting_fsync, acting_close, acting_rename, acting_access};
  const SaveReport r = save_file_safely(scene.path.c_str(), new_text.data(), new_text.size(), stamp);
  file_ops = kSystemFileOps;

  std::string now;
  if (content(scene.victim, &now) != true || now != kVictim) fuzz::fail("the file a planted link leads to was written");
  const std::string& before = fresh ? kOther : old_text;  // a fresh file has no old text
  for (const std::string* p : {&scene.path, &scene.second, &scene.moved}) {
    if (content(*p, &now) && !one_of(now, before, new_text)) fuzz::fail("a file holds no whole version");
  }
  if (r.step == SaveStep::None) {
    if (!content(scene.path, &now) || now != new_text) fuzz::fail("a save reported done did not leave the new text");
  }
  if (!r.backup.empty()) {
    if (r.step == SaveStep::None) fuzz::fail("a save reported done kept a backup");
    if (!content(r.backup, &now) || now != old_text) fuzz::fail("a kept backup does not hold the old text");
  }
  DIR* d = opendir(scene.dir.c_str());
  while (dirent* e = d != nullptr ? readdir(d) : nullptr)
    if (std::strncmp(e->d_name, kSaveTempPrefix, std::strlen(kSaveTempPrefix)) == 0) fuzz::fail("a temporary file was left");
  if (d != nullptr) closedir(d);
  unsetenv("XDG_CACHE_HOME");
  return 0;
}
