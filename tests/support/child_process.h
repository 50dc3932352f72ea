// Test bodies run in a child process: as an ordinary user (when the tests run as root), on a
// small disk of their own, or killed part-way; the parent reads what the child reports.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <sys/types.h>

namespace harness {

struct ChildSetup {
  bool ordinary_user = false;  // run as ordinary_uid() instead of root
  std::string small_disk;      // a folder to mount a disk of disk_bytes over, in the child only
  size_t disk_bytes = 0;
  std::function<void()> prepare;  // runs after the mount, before the child leaves root
  // When set: a folder made (if missing) for the ordinary user, and the child's HOME, with
  // XDG_CACHE_HOME unset, so that its cache folder is one of the test's own that it may write.
  std::string home;
  int kill_after_ms = -1;         // when 0 or more: the parent kills the child after that long
};

struct ChildResult {
  std::string report;   // what the body returned: "" when all its checks held
  int signal = 0;       // the signal that ended the child, 0 when it exited
  std::string skipped;  // why the child could not be set up; the body did not run
};

// Runs body in a child process set up as asked and waits for it.
ChildResult run_in_child(const ChildSetup& setup, const std::function<std::string()>& body);

// The user and group the ordinary-user children run as: the test's own when it is not root,
// else those of "nobody".
uid_t ordinary_uid();
gid_t ordinary_gid();

// Gives path to the ordinary user (when running as root), so that a child can write it; false
// when that failed.
bool give_to_ordinary_user(const std::string& path);

}  // namespace harness
