// Reading and writing data files: the whole-file reader that the loader uses, and the writer that
// never loses the old file (a temporary file in the same folder, flushed, then renamed over it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

// The steps of a save that can fail, as a table of calls that tests replace to make one fail.
struct FileOps {
  ssize_t (*write)(int fd, const void* data, size_t len);
  int (*fsync)(int fd);
  int (*close)(int fd);
  int (*rename)(const char* from, const char* to);
};
extern FileOps file_ops;          // the calls in use
extern const FileOps kSystemFileOps;  // the system's own calls

enum class SaveResult {
  Ok,
  CantCreate,   // the file (or its temporary) cannot be created where it should be
  WriteFailed,  // a write failed or wrote short
  FlushFailed,  // the data could not be flushed to the disk
  CloseFailed,
  RenameFailed, // the new file could not take the old one's place
};

// Writes len bytes as the whole new content of path. On any failure the old file is untouched,
// the temporary file is removed, and *err holds the system's error number.
SaveResult save_file_safely(const char* path, const char* data, size_t len, int* err);

// The message shown for a failed save.
std::string save_error_text(SaveResult r, const char* path, int err);

enum class ReadResult {
  Ok,
  NotOpened,   // no such file, or it cannot be opened
  TooLarge,    // more than the most bytes the caller takes
  ZeroByte,    // holds a 0 byte, which a zero-terminated text cannot carry
  NotRegular,  // a named pipe, a device or a socket: reading it could wait for ever
  ReadError,
  NoMemory,
};

// Reads the whole file at path into a block from alloc(block_size(size)), the bytes followed by a
// terminating zero; alloc's blocks are released with free(). Files of more than max_bytes are
// refused. On Ok the caller owns *block; on
// any other result nothing is allocated. *err holds the error number of a read error.
ReadResult read_whole_file(const char* path, int32_t max_bytes, void* (*alloc)(size_t),
                           int32_t (*block_size)(int32_t size), char** block, int32_t* size,
                           int* err);
