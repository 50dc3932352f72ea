// Reading and writing data files: the whole-file reader that the loader uses, and the writer that
// never loses the old file (a temporary file in the same folder, flushed, then renamed over it).
#include "editor/file_io.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const FileOps kSystemFileOps = {::write, ::fsync, ::close, ::rename};
FileOps file_ops = kSystemFileOps;

namespace {

// The folder part of a path, "." for a bare name.
std::string folder_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The file that a save replaces: a symbolic link is followed, so that the link stays and the
// file it names gets the new text.
std::string save_target(const char* path) {
  char resolved[PATH_MAX];
  struct stat st;
  if (lstat(path, &st) == 0 && S_ISLNK(st.st_mode) && realpath(path, resolved) != nullptr)
    return resolved;
  return path;
}

// Permission bits for the new file: the old file's, or what a newly created file would get.
mode_t new_file_mode(const std::string& target) {
  struct stat st;
  if (stat(target.c_str(), &st) == 0) return st.st_mode & 07777;
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Writes all len bytes; a short write that makes no progress is a failure. Ends because every
// round either writes at least one byte or returns.
bool write_all(int fd, const char* data, size_t len, int* err) {
  while (len > 0) {
    ssize_t n = file_ops.write(fd, data, len);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *err = n < 0 ? errno : EIO;
      return false;
    }
    data += n;
    len -= size_t(n);
  }
  return true;
}

// Flushes and closes the temporary file; fd is closed on every path.
SaveResult finish_temp(int fd, int* err) {
  if (file_ops.fsync(fd) != 0) {
    *err = errno;
    ::close(fd);
    return SaveResult::FlushFailed;
  }
  if (file_ops.close(fd) != 0) {
    *err = errno;
    return SaveResult::CloseFailed;
  }
  return SaveResult::Ok;
}

// Makes the rename itself durable; the new file is already in place, so a failure here is not
// a failed save.
void flush_folder(const std::string& folder) {
  int dfd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (dfd < 0) return;
  fsync(dfd);
  close(dfd);
}

}  // namespace

SaveResult save_file_safely(const char* path, const char* data, size_t len, int* err) {
  *err = 0;
  std::string target = save_target(path);
  // A folder, or a file the user may not write, cannot be replaced: the rename below would
  // otherwise put a new file over it.
  struct stat st;
  if (stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      *err = EISDIR;
      return SaveResult::CantCreate;
    }
    if (access(target.c_str(), W_OK) != 0) {
      *err = errno;
      return SaveResult::CantCreate;
    }
  }
  std::string folder = folder_of(target);
  std::string temp = folder + "/.yorvane-save-XXXXXX";
  mode_t mode = new_file_mode(target);
  int fd = mkstemp(temp.data());
  if (fd < 0) {
    *err = errno;
    return SaveResult::CantCreate;
  }
  SaveResult r = SaveResult::Ok;
  if (fchmod(fd, mode) != 0 || !write_all(fd, data, len, err)) {
    if (*err == 0) *err = errno;
    ::close(fd);
    r = SaveResult::WriteFailed;
  } else {
    r = finish_temp(fd, err);
  }
  if (r == SaveResult::Ok && file_ops.rename(temp.c_str(), target.c_str()) != 0) {
    *err = errno;
    r = SaveResult::RenameFailed;
  }
  if (r != SaveResult::Ok) {
    unlink(temp.c_str());
    return r;
  }
  flush_folder(folder);
  return SaveResult::Ok;
}

std::string save_error_text(SaveResult r, const char* path, int err) {
  const char* step = "";
  switch (r) {
    case SaveResult::Ok: return "";
    case SaveResult::CantCreate: step = "the file cannot be created"; break;
    case SaveResult::WriteFailed: step = "writing failed"; break;
    case SaveResult::FlushFailed: step = "flushing to disk failed"; break;
    case SaveResult::CloseFailed: step = "closing the new file failed"; break;
    case SaveResult::RenameFailed: step = "the new file could not replace the old one"; break;
  }
  return std::string("Can't save ") + path + ": " + step + " (" + std::strerror(err) +
         "). The file on disk was not changed.";
}

ReadResult read_whole_file(const char* path, int32_t max_bytes, void* (*alloc)(size_t),
                           int32_t (*block_size)(int32_t size), char** block, int32_t* size,
                           int* err) {
  *err = 0;
  // Opened without waiting: a named pipe would otherwise hold the open until a writer came.
  int fd = open(path, O_RDONLY | O_NONBLOCK);
  if (fd < 0) return ReadResult::NotOpened;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    *err = errno;
    close(fd);
    return ReadResult::ReadError;
  }
  // Only a plain file has a size to read up to and an end; a folder is left to fail its read.
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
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
