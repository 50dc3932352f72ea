// Saves that other users and other programs try to subvert, run as two users where the tests run
// as root ("nobody" and a user of a number no one has, made for the test): links planted in a
// shared sticky folder, two saves of one file at once, a file removed or renamed while it is
// written in place, access lists, extended attributes and hard links, a backup folder of another
// user, and files the system protects.
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "editor/file_io.h"
#include "support/child_process.h"
#include "support/editor_harness.h"

namespace {

namespace fs = std::filesystem;

const std::string kOld = "% Title \"Old\" DOSF%\r\nthe old text\r\n";
const std::string kNew = "% Title \"New\" DOSF%\r\nthe new text, longer than the old one\r\n";
constexpr const char* kProtectedSymlinks = "/proc/sys/fs/protected_symlinks";

struct User {
  uid_t uid;
  gid_t gid;
};

// The intruder: "nobody".
User intruder() { return {harness::ordinary_uid(), harness::ordinary_gid()}; }

// The victim: a user made for the test, of a number that no account has.
User victim() {
  static const User made = [] {
    uid_t id = 47000;
    // Ends: at most a thousand numbers are tried.
    while (id < 48000 && (getpwuid(id) != nullptr || getgrgid(gid_t(id)) != nullptr)) id++;
    return User{id, gid_t(id)};
  }();
  return made;
}

bool as_root() { return geteuid() == 0; }

// Becomes the user for the rest of the process; "" or why not.
std::string become(const User& u) {
  if (setgroups(0, nullptr) != 0 || setgid(u.gid) != 0 || setuid(u.uid) != 0)
    return std::string("cannot become user ") + std::to_string(u.uid) + " (" + std::strerror(errno) + ")";
  return "";
}

// Runs body as the user in a child process with HOME set to home; its report ("" when all held).
std::string run_as(const User& u, const std::string& home, const std::function<std::string()>& body) {
  const harness::ChildResult r = harness::run_in_child({}, [&] {
    if (!home.empty()) setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_CACHE_HOME");
    const std::string why = become(u);
    return why.empty() ? body() : why;
  });
  if (!r.skipped.empty()) return "no child: " + r.skipped;
  if (r.signal != 0) return "the child died of signal " + std::to_string(r.signal);
  return r.report;
}

// A child started as the user that waits on a gate before it runs its body.
struct Started {
  pid_t pid = -1;
  int report = -1;  // the read end of the child's report
};

void write_text(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += size_t(n);
  }
}

// gate: the two ends of a pipe; the child goes when every write end is closed.
Started start_as(const User& u, const std::string& home, const int gate[2],
                 const std::function<std::string()>& body) {
  Started s;
  int fds[2];
  if (pipe(fds) != 0) return s;
  s.pid = fork();
  if (s.pid == 0) {
    close(fds[0]);
    close(gate[1]);
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_CACHE_HOME");
    std::string out = become(u);
    char c;
    while (read(gate[0], &c, 1) < 0 && errno == EINTR) {
    }
    if (out.empty()) out = body();
    write_text(fds[1], out);
    _exit(0);
  }
  close(fds[1]);
  s.report = fds[0];
  return s;
}

std::string finish(const Started& s) {
  if (s.pid < 0) return "no child";
  std::string text;
  char buf[512];
  for (;;) {
    const ssize_t n = read(s.report, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, size_t(n));
  }
  close(s.report);
  int status = 0;
  while (waitpid(s.pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status)) text += "killed by signal " + std::to_string(WTERMSIG(status));
  return text;
}

// Sets fs.protected_symlinks for its scope and puts the old value back after.
class ProtectedSymlinks {
 public:
  explicit ProtectedSymlinks(int value) {
    old_ = harness::read_file(kProtectedSymlinks);
    FILE* f = std::fopen(kProtectedSymlinks, "w");
    set_ = f != nullptr && std::fprintf(f, "%d\n", value) > 0;
    if (f != nullptr && std::fclose(f) != 0) set_ = false;
  }
  ~ProtectedSymlinks() {
    if (old_.empty()) return;
    if (FILE* f = std::fopen(kProtectedSymlinks, "w")) {
      std::fputs(old_.c_str(), f);
      std::fclose(f);
    }
  }
  bool set() const { return set_; }

 private:
  std::string old_;
  bool set_ = false;
};

struct stat lstat_of(const std::string& path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return st;
}

void give(const std::string& path, const User& u, mode_t mode) {
  lchown(path.c_str(), u.uid, u.gid);
  if (!fs::is_symlink(path)) chmod(path.c_str(), mode);
}

// What a command prints; "" when it cannot run.
std::string output_of(const std::string& command) {
  std::string out;
  if (FILE* p = popen((command + " 2>/dev/null").c_str(), "r")) {
    char buf[256];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// The name of a backup of the file at full, as saves in place name them: the file's name, the
// FNV-1a hash of its full path in hex, and six characters.
std::string backup_name(const std::string& full, const std::string& tail) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : full) h = (h ^ c) * 1099511628211ull;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return fs::path(full).filename().string() + "." + hex + "." + tail;
}

bool have_tool(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

class SaveGuard : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!as_root()) GTEST_SKIP() << "acting as two users needs the tests to run as root";
    chmod(dir.path().c_str(), 0755);
    shared = dir.file("shared");
    fs::create_directory(shared);
    chmod(shared.c_str(), 01777);
    home = dir.file("home");
    fs::create_directory(home);
    give(home, victim(), 0700);
    thesis = home + "/thesis.DAT";
    harness::write_file(thesis, "my thesis\r\n");
    give(thesis, victim(), 0644);
  }
  // The victim's save of path; the report's message ("" for a save).
  std::string victim_saves(const std::string& path, const std::string& text = kNew) {
    return run_as(victim(), home, [&] {
      const SaveReport r = save_file_safely(path.c_str(), text.data(), text.size());
      return save_error_text(r, path.c_str());
    });
  }
  // A symbolic link made by the user.
  std::string link_by(const User& u, const std::string& to, const std::string& at) {
    return run_as(u, "", [&] {
      return symlink(to.c_str(), at.c_str()) == 0 ? "" : std::string("no link: ") + std::strerror(errno);
    });
  }

  harness::TempDir dir;
  std::string shared, home, thesis;
};

// --- Links in a shared sticky folder -------------------------------------------------------------

std::string refused(const std::string& link) {
  return "Can't save " + link + ": the symbolic link " + link + " belongs to " +
         getpwuid(intruder().uid)->pw_name +
         ", who owns neither the file's name nor the shared folder it is in, so it is not "
         "followed. The file on disk was not changed.";
}

TEST_F(SaveGuard, ALinkPlantedInASharedFolderIsNotFollowedWhateverTheSystemSetting) {
  for (int setting : {0, 1}) {
    SCOPED_TRACE(setting);
    ProtectedSymlinks sysctl(setting);
    if (!sysctl.set()) GTEST_SKIP() << "fs.protected_symlinks cannot be set here";
    // The intruder shares notes.DAT, which the victim opened, then puts a link in its place.
    const std::string notes = shared + "/notes.DAT";
    harness::write_file(notes, kOld);
    give(notes, intruder(), 0666);
    ASSERT_EQ(run_as(intruder(), "", [&] { return unlink(notes.c_str()) == 0 ? "" : "no unlink"; }), "");
    ASSERT_EQ(link_by(intruder(), thesis, notes), "");
    EXPECT_EQ(victim_saves(notes), refused(notes));
    EXPECT_EQ(harness::read_file(thesis), "my thesis\r\n");
    EXPECT_TRUE(fs::is_symlink(notes));
    // A dangling link: the save must not make the file it names in the victim's home.
    const std::string dangling = shared + "/new.DAT";
    const std::string made = home + "/planted.DAT";
    ASSERT_EQ(link_by(intruder(), made, dangling), "");
    EXPECT_EQ(victim_saves(dangling), refused(dangling));
    EXPECT_FALSE(fs::exists(made));
    // The shell refuses the same with the setting on, as the save does always.
    if (setting == 1)
      EXPECT_NE(run_as(victim(), home, [&] {
                  return std::system(("echo x > " + dangling + " 2>/dev/null").c_str()) == 0 ? "" : "refused";
                }),
                "");
    fs::remove(notes);
    fs::remove(dangling);
  }
}

TEST_F(SaveGuard, LinksOfTheUserOrOfTheSharedFolderOwnerAreFollowed) {
  struct Case {
    const char* what;
    bool by_victim;  // else by root, the shared folder's owner
  };
  for (const Case& c : {Case{"the user's own link", true}, Case{"the folder owner's link", false}}) {
    SCOPED_TRACE(c.what);
    harness::write_file(thesis, "my thesis\r\n");
    const std::string link = shared + "/mine.DAT";
    if (c.by_victim)
      ASSERT_EQ(link_by(victim(), thesis, link), "");
    else
      fs::create_symlink(thesis, link);
    EXPECT_EQ(victim_saves(link), "");
    EXPECT_EQ(harness::read_file(thesis), kNew);
    EXPECT_TRUE(fs::is_symlink(link));
    fs::remove(link);
  }
  // Outside a shared folder anyone's link is followed, as the system does.
  const std::string own = home + "/by-other.DAT";
  fs::create_symlink(thesis, own);
  lchown(own.c_str(), intruder().uid, intruder().gid);
  EXPECT_EQ(victim_saves(own, "through another's link\r\n"), "");
  EXPECT_EQ(harness::read_file(thesis), "through another's link\r\n");
}

TEST_F(SaveGuard, ALinkPlantedOnTheWayToTheFileIsNotFollowedEither) {
  const std::string folder = shared + "/project";
  ASSERT_EQ(link_by(intruder(), home, folder), "");
  const std::string path = folder + "/thesis.DAT";
  const std::string want = "Can't save " + path + ": the symbolic link " + folder + " belongs to " +
                           getpwuid(intruder().uid)->pw_name +
                           ", who owns neither the file's name nor the shared folder it is in, so "
                           "it is not followed. The file on disk was not changed.";
  EXPECT_EQ(victim_saves(path), want);
  EXPECT_EQ(harness::read_file(thesis), "my thesis\r\n");
}

// --- Two saves at once ---------------------------------------------------------------------------

constexpr int kRounds = 60;

// Two versions of different lengths, so that a tear or a wrong cut shows.
std::string version(char c, size_t bytes) {
  std::string text;
  while (text.size() + 32 <= bytes) text += std::string(30, c) + "\r\n";
  return text;
}

TEST_F(SaveGuard, TwoSavesAtOnceLeaveOneWholeVersionEveryTime) {
  const std::string a = version('a', 1536 * 1024), b = version('b', 1024 * 1024);
  struct Way {
    const char* what;
    bool folder_writable;  // else saved in place
  };
  for (const Way& w : {Way{"in place", false}, Way{"through a temporary file", true}}) {
    SCOPED_TRACE(w.what);
    const std::string folder = dir.file(w.folder_writable ? "open" : "closed");
    fs::create_directory(folder);
    const std::string path = folder + "/both.DAT";
    int saved = 0;
    for (int round = 0; round < kRounds; round++) {
      SCOPED_TRACE(round);
      harness::write_file(path, kOld);
      give(path, victim(), 0644);
      give(folder, w.folder_writable ? victim() : User{0, 0}, 0755);
      int gate[2];
      ASSERT_EQ(pipe(gate), 0);
      std::array<Started, 2> savers;
      for (int k = 0; k < 2; k++) {
        const std::string& text = k == 0 ? a : b;
        savers[k] = start_as(victim(), home, gate, [&] {
          const SaveReport r = save_file_safely(path.c_str(), text.data(), text.size());
          if (r.step == SaveStep::Locked) return std::string("locked");
          return r.step == SaveStep::None ? std::string("saved") : save_error_text(r, path.c_str());
        });
      }
      close(gate[0]);
      close(gate[1]);  // both go
      for (const Started& s : savers) {
        const std::string out = finish(s);
        EXPECT_TRUE(out == "saved" || out == "locked") << out;
        saved += out == "saved";
      }
      const std::string now = harness::read_file(path);
      ASSERT_TRUE(now == a || now == b) << "neither version: " << now.size() << " bytes";
      EXPECT_TRUE(!fs::exists(home + "/.cache/yorvane") || fs::is_empty(home + "/.cache/yorvane"))
          << "a backup was left";
    }
    EXPECT_GT(saved, kRounds);  // most rounds saved both, one after the other
  }
}

TEST_F(SaveGuard, ASaveWaitsAtMostASecondForAnotherSavesLock) {
  const std::string path = home + "/held.DAT";
  harness::write_file(path, kOld);
  give(path, victim(), 0644);
  const int fd = open(path.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &lock), 0);
  EXPECT_EQ(victim_saves(path), "Can't save " + path +
                                    ": another program is saving it; try again when it has "
                                    "finished. The file on disk was not changed.");
  EXPECT_EQ(harness::read_file(path), kOld);
  close(fd);  // the lock goes with it
  EXPECT_EQ(victim_saves(path), "");
  EXPECT_EQ(harness::read_file(path), kNew);
}

// --- Changes while a file is written in place ------------------------------------------------------

std::string save_path, other_name, moved_to;
bool remove_both = false;
ssize_t write_while_moved(int fd, const void* data, size_t len) {
  if (remove_both) {
    unlink(save_path.c_str());
    unlink(other_name.c_str());
  } else {
    rename(save_path.c_str(), moved_to.c_str());
  }
  file_ops.write = ::write;
  return ::write(fd, data, len);
}

TEST_F(SaveGuard, AFileRemovedOrRenamedWhileWrittenInPlaceIsNotReportedSaved) {
  // A file of two names is written in place by everyone, root too.
  struct Case {
    const char* what;
    bool remove;
    const char* done;
  };
  for (const Case& c : {Case{"removed", true, "removed"}, Case{"renamed", false, "renamed or replaced"}}) {
    SCOPED_TRACE(c.what);
    backup_notices_reset();
    const std::string cache = dir.file("cache");
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    save_path = dir.file("moving.DAT");
    other_name = dir.file("other-name.DAT");
    moved_to = dir.file("moved.DAT");
    harness::write_file(save_path, kOld);
    fs::create_hard_link(save_path, other_name);
    remove_both = c.remove;
    file_ops.write = write_while_moved;
    const SaveReport r = save_file_safely(save_path.c_str(), kNew.data(), kNew.size());
    file_ops = kSystemFileOps;
    unsetenv("XDG_CACHE_HOME");
    EXPECT_EQ(r.step, SaveStep::Lost);
    ASSERT_FALSE(r.backup.empty());
    EXPECT_EQ(harness::read_file(r.backup), kOld) << "the backup was not kept";
    EXPECT_EQ(save_error_text(r, save_path.c_str()),
              "Can't save " + save_path + ": another program " + c.done +
                  " the file while it was being written in place. The text is not in " +
                  save_path + "; the old content is kept in " + r.backup + ".");
    EXPECT_FALSE(fs::exists(save_path));
    if (!c.remove) EXPECT_EQ(harness::read_file(moved_to), kNew);
    fs::remove(other_name);
    fs::remove(moved_to);
    fs::remove_all(cache);
  }
}

// --- What belongs to the file -------------------------------------------------------------------

TEST_F(SaveGuard, AnAccessListAndExtendedAttributesStayWithTheFile) {
  for (const char* tool : {"setfacl", "getfacl", "setfattr", "getfattr"})
    if (!have_tool(tool)) GTEST_SKIP() << tool << " is missing (deps/debian-packages.txt: acl, attr)";
  const std::string folder = dir.file("team");
  fs::create_directory(folder);
  give(folder, victim(), 0755);
  const std::string path = folder + "/a.DAT";
  harness::write_file(path, kOld);
  give(path, victim(), 0640);
  const std::string colleague = std::to_string(intruder().uid);
  if (std::system(("setfacl -m u:" + colleague + ":rw " + path).c_str()) != 0 ||
      std::system(("setfattr -n user.note -v keepme " + path).c_str()) != 0)
    GTEST_SKIP() << "the scratch folder's file system keeps no access lists or user attributes";
  const std::string acl = output_of("getfacl -n " + path);
  const std::string attrs = output_of("getfattr -d -m - " + path);
  const mode_t mode = lstat_of(path).st_mode;
  ASSERT_NE(acl.find("user:" + colleague + ":rw-"), std::string::npos) << acl;
  // Saved by its owner, through a temporary file in a folder of their own.
  EXPECT_EQ(victim_saves(path), "");
  EXPECT_EQ(harness::read_file(path), kNew);
  EXPECT_EQ(output_of("getfacl -n " + path), acl);
  EXPECT_EQ(output_of("getfattr -d -m - " + path), attrs);
  EXPECT_EQ(lstat_of(path).st_mode, mode) << "the mode changed";
  EXPECT_EQ(lstat_of(path).st_uid, victim().uid);
  // The colleague may still write it, and the owner's group still only read it.
  EXPECT_EQ(run_as(intruder(), "", [&] {
              const int fd = open(path.c_str(), O_WRONLY | O_APPEND);
              if (fd < 0) return std::string("the colleague cannot write: ") + std::strerror(errno);
              close(fd);
              return std::string();
            }),
            "");
  EXPECT_NE(output_of("getfacl -n " + path).find("group::r--"), std::string::npos);
}

TEST_F(SaveGuard, AFileWithHardLinksIsSavedInPlaceSoEveryNameSeesTheText) {
  const std::string path = home + "/linked.DAT";
  const std::string second = home + "/second-name.DAT";
  harness::write_file(path, kOld);
  give(path, victim(), 0644);
  ASSERT_EQ(link(path.c_str(), second.c_str()), 0);
  const ino_t inode = lstat_of(path).st_ino;
  const std::string report = run_as(victim(), home, [&] {
    const SaveReport r = save_file_safely(path.c_str(), kNew.data(), kNew.size());
    if (r.step != SaveStep::None) return save_error_text(r, path.c_str());
    return std::string(r.in_place ? "" : "not written in place");
  });
  EXPECT_EQ(report, "");
  EXPECT_EQ(harness::read_file(second), kNew);
  EXPECT_EQ(output_of("stat -c %h " + path), "2\n");
  EXPECT_EQ(lstat_of(path).st_ino, inode);
  EXPECT_TRUE(fs::is_empty(home + "/.cache/yorvane")) << "the backup was not removed";
}

TEST_F(SaveGuard, AnInPlaceFailureOfAFileWithHardLinksSaysWhyItWasInPlace) {
  const std::string path = home + "/linked.DAT";
  harness::write_file(path, kOld);
  give(path, victim(), 0644);
  ASSERT_EQ(link(path.c_str(), (home + "/second.DAT").c_str()), 0);
  const std::string cache = dir.file("nocache");
  harness::write_file(cache, "");  // a file where the cache folder should be
  const std::string report = run_as(victim(), home, [&] {
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    const SaveReport r = save_file_safely(path.c_str(), kNew.data(), kNew.size());
    return save_error_text(r, path.c_str());
  });
  EXPECT_EQ(report, "Can't save " + path + ": a copy of the old content cannot be kept in " + cache +
                        "/yorvane (Not a directory). The file has 2 names (hard links), so that "
                        "each of them keeps it the file was to be written in place; it was not "
                        "changed.");
  EXPECT_EQ(harness::read_file(path), kOld);
}

// --- The backup folder ----------------------------------------------------------------------------

TEST_F(SaveGuard, ABackupFolderThatIsNotTheUsersOwnStopsTheSaveInPlace) {
  const std::string closed = dir.file("closed");
  fs::create_directory(closed);
  const std::string path = closed + "/p.DAT";
  harness::write_file(path, kOld);
  give(path, victim(), 0644);
  const std::string other = dir.file("other-cache");
  const std::string nobody = getpwuid(intruder().uid)->pw_name;
  struct Case {
    const char* what;
    std::function<std::string()> make;  // makes the cache folder; returns XDG_CACHE_HOME
    std::string why;
  };
  const Case cases[] = {
      {"owned by another user",
       [&] {
         fs::create_directories(other + "/yorvane");
         give(other, intruder(), 0777);
         give(other + "/yorvane", intruder(), 0700);
         return other;
       },
       other + "/yorvane belongs to " + nobody + ", not to " + std::to_string(victim().uid)},
      {"open to others",
       [&] {
         fs::create_directories(other + "/yorvane");
         give(other, victim(), 0755);
         give(other + "/yorvane", victim(), 0755);
         return other;
       },
       other + "/yorvane may be used by other users (its mode is 0755, not 0700)"},
      {"reached through another user's link",
       [&] {
         fs::create_directories(other + "/yorvane");
         give(other, intruder(), 0777);
         give(other + "/yorvane", victim(), 0700);
         fs::create_symlink(other, home + "/.cache");
         lchown((home + "/.cache").c_str(), intruder().uid, intruder().gid);
         return std::string();
       },
       home + "/.cache/yorvane is reached through the symbolic link " + home +
           "/.cache, which belongs to " + nobody},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string cache_home = c.make();
    // A backup planted there is not announced as one of the user's.
    const std::string planted =
        other + "/yorvane/" + backup_name(fs::canonical(closed).string() + "/p.DAT", "AAAAAA");
    harness::write_file(planted, "planted\r\n");
    const std::string report = run_as(victim(), home, [&] {
      if (!cache_home.empty()) setenv("XDG_CACHE_HOME", cache_home.c_str(), 1);
      const SaveReport r = save_file_safely(path.c_str(), kNew.data(), kNew.size());
      std::string out = save_error_text(r, path.c_str());
      if (!interrupted_save_notice(path.c_str()).empty()) out += " and a backup was announced";
      return out;
    });
    EXPECT_EQ(report, "Can't save " + path + ": the folder for backups " + c.why +
                          ". The folder may not be written, so the file was to be written in "
                          "place; it was not changed.");
    EXPECT_EQ(harness::read_file(path), kOld);
    EXPECT_EQ(std::distance(fs::directory_iterator(other + "/yorvane"), fs::directory_iterator()), 1)
        << "something was written in the folder";
    fs::remove_all(other);
    fs::remove(home + "/.cache");
  }
}

// --- Files the system protects ----------------------------------------------------------------------

TEST_F(SaveGuard, AnAppendOnlyOrImmutableFileIsNamedSo) {
  if (!have_tool("chattr")) GTEST_SKIP() << "chattr is missing (deps/debian-packages.txt: e2fsprogs)";
  struct Case {
    const char* flag;
    const char* why;
  };
  const Case cases[] = {
      {"+a", "it is append-only, so the system lets text only be added at its end"},
      {"+i", "it is immutable, so the system lets no one change it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flag);
    const std::string path = dir.file("kept.DAT");
    harness::write_file(path, kOld);
    if (std::system(("chattr " + std::string(c.flag) + " " + path + " 2>/dev/null").c_str()) != 0)
      GTEST_SKIP() << "the scratch folder's file system does not take chattr " << c.flag;
    const SaveReport r = save_file_safely(path.c_str(), kNew.data(), kNew.size());
    const std::string text = save_error_text(r, path.c_str());
    std::system(("chattr -a -i " + path).c_str());
    EXPECT_EQ(text, "Can't save " + path + ": " + c.why + ". The file on disk was not changed.");
    EXPECT_EQ(harness::read_file(path), kOld);
    fs::remove(path);
  }
}

// --- A file changed since it was read --------------------------------------------------------------

TEST(SaveStamp, AFileChangedSinceItWasReadIsLeftForTheCallerToAsk) {
  harness::TempDir dir;
  const std::string path = dir.write("c.DAT", kOld);
  const FileStamp read = file_stamp(path.c_str());
  ASSERT_TRUE(read.known);
  // The same file, untouched: saved, and the stamp of what was written comes back.
  SaveReport r = save_file_safely(path.c_str(), kNew.data(), kNew.size(), read);
  ASSERT_EQ(r.step, SaveStep::None);
  EXPECT_EQ(r.stamp, file_stamp(path.c_str()));
  // Another program replaces it, as editors do, or writes it in place.
  const std::string other = dir.write("elsewhere.DAT", "theirs\r\n");
  fs::rename(other, path);
  r = save_file_safely(path.c_str(), kOld.data(), kOld.size(), r.stamp);
  EXPECT_EQ(r.step, SaveStep::ChangedOnDisk);
  EXPECT_EQ(harness::read_file(path), "theirs\r\n");
  const FileStamp theirs = file_stamp(path.c_str());
  harness::write_file(path, "theirs, and more\r\n");
  EXPECT_EQ(save_file_safely(path.c_str(), kOld.data(), kOld.size(), theirs).step, SaveStep::ChangedOnDisk);
  // Without a stamp, or with the file gone, the save goes ahead.
  EXPECT_EQ(save_file_safely(path.c_str(), kOld.data(), kOld.size()).step, SaveStep::None);
  fs::remove(path);
  EXPECT_EQ(save_file_safely(path.c_str(), kNew.data(), kNew.size(), theirs).step, SaveStep::None);
  EXPECT_EQ(harness::read_file(path), kNew);
}

}  // namespace
