// Reading and writing data files: the whole-file reader that the loader uses, and the writer that
// never loses the old file (a temporary file in the same folder, flushed, then renamed over it;
// or, in a folder the user may not write, the file written in place after a backup on disk).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

// The calls of a save that tests replace to make one step fail (or to act at that step). A save
// works from the opened folder of its file, so names are given relative to a folder's descriptor.
struct FileOps {
  ssize_t (*write)(int fd, const void* data, size_t len);
  int (*fsync)(int fd);
  int (*close)(int fd);
  int (*rename)(int from_folder, const char* from, int to_folder, const char* to);
  int (*access)(int folder, const char* name, int how);  // may the file be written
};
extern FileOps file_ops;          // the calls in use
extern const FileOps kSystemFileOps;  // the system's own calls

// Temporary files of a save are named kSaveTempPrefix + the target's name + "." + six characters,
// in the target's folder. Those older than kStaleTempSeconds are left over from a save that was
// killed, and the next save of the same file removes them.
constexpr const char* kSaveTempPrefix = ".yorvane-save-";
constexpr int kStaleTempSeconds = 60;
// A save in place first copies the old content to a backup in backup_folder(), named after the
// file: its name, ".", kBackupKeyDigits hex digits of a hash of its full path (which tells files
// of one name in different folders apart), "." and six characters. The backup is removed once
// the new content is on the disk, or put back after a failure; one that is still there was left
// by a save that was killed or could not put the old content back.
constexpr int kBackupKeyDigits = 16;
// Symbolic links followed from a name to the file it ends at; more is taken for a loop.
constexpr int kMaxLinkHops = 40;
// A save waits this long for another save of the same file (in this program or another that
// takes the same lock) to finish, trying again every kLockRetryMs.
constexpr int kLockWaitMs = 1000;
constexpr int kLockRetryMs = 10;

// What the editor remembers of a file it read or wrote, to notice when another program has
// changed it since: which file it is (device and inode) and the stamp of its content (size and
// time of its last change of content).
struct FileStamp {
  bool known = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  long long mtime_ns = 0;
  bool operator==(const FileStamp&) const = default;
};
FileStamp stamp_of(const struct stat& st);
// The stamp of the file a name leads to now; not known when there is none.
FileStamp file_stamp(const char* path);
// The stamp of the file that read_whole_file last read whole.
extern FileStamp last_read_stamp;

// The step of a save that failed.
enum class SaveStep {
  None,           // saved
  FollowLink,     // a symbolic link on the way could not be read, or the links loop
  UnsafeLink,     // a link in a shared sticky folder that belongs to someone else: not followed
  Protected,      // the file is append-only or immutable
  Locked,         // another program kept the file's save lock for longer than kLockWaitMs
  ChangedOnDisk,  // the file is not the one the caller expected: it changed since it was read
  CheckFile,      // the file (or the folder on its way) could not be examined
  NotRegular,     // the name is a folder, a named pipe, a socket or a device
  FolderMissing,  // the folder the file should be in does not exist
  NotWritable,    // the user may not write the file
  CreateTemp,     // the temporary file cannot be created in the folder
  Write,
  SetMode,        // the permissions of the new file could not be set
  Flush,
  Close,
  Rename,         // the new file could not take the old one's place
  CopyOld,        // in place: the old content could not be read for safe keeping
  Backup,         // in place: the old content could not be kept in a backup on the disk
  OpenInPlace,    // in place: the file could not be opened for writing
  Truncate,       // in place: the file could not be cut to the new length
  Lost,           // in place: the file was removed or renamed while it was written
  BackupFolder,   // in place: the backup folder is not the user's own
  KeepAttributes, // the file's access list or extended attributes could not be given to the new one
};

// Why a save wrote the file in place rather than through a temporary file.
enum class InPlaceWhy {
  FolderRefused,  // the folder may not be written
  HardLinks,      // the file has more than one name; a new file would take only one of them
  Attributes,     // a new file could not take the old one's access list or attributes
};

// What a save did: the failed step with the system's error number, or on success a note for
// the user when the file could not keep its owner, group or set-id bits.
struct SaveReport {
  SaveStep step = SaveStep::None;
  int err = 0;
  std::string target;     // the file written: the name, or the file its links end at
  std::string kind;       // NotRegular: what the name is ("a named pipe"); Protected: "append-only"
                          // or "immutable"; Lost: "removed" or "renamed"; BackupFolder: why;
                          // KeepAttributes: the attribute
  std::string link;       // UnsafeLink: the link not followed
  uid_t link_owner = 0;   // UnsafeLink: whose it is
  bool in_place = false;  // written in place (in_place_why says why)
  InPlaceWhy in_place_why = InPlaceWhy::FolderRefused;
  nlink_t links = 1;      // HardLinks: how many names the file has
  bool written = false;   // in place: the file's content was written over
  bool restored = true;   // in place after a failure while written over: the old content is back
  std::string backup;     // in place: the backup kept when the old content could not be put
                          // back; for a failed Backup, the folder it was to be made in
  std::string note;       // saved, but something of the old file could not be kept
  FileStamp stamp;        // saved: the stamp of the file as written
};

// Writes len bytes as the whole new content of path, following symbolic links to the file they
// end at where the system would let this user follow them: in a folder that everyone may write
// and that has its sticky bit, only links of the user or of the folder's owner. On any failure
// the old file keeps its content, the temporary file is removed, and the report says which step
// failed. The file is locked against other saves for the whole save. With expect known, a file
// that is no longer the one it describes is left as it is (ChangedOnDisk). A save that finds
// something gone (the file, or its folder, deleted by another program meanwhile) is tried once
// more from the start.
SaveReport save_file_safely(const char* path, const char* data, size_t len,
                            const FileStamp& expect = FileStamp{});

// The message for a failed save: the file, the step and the system's reason.
std::string save_error_text(const SaveReport& r, const char* path);

// The message for a save that succeeded with a note; "" when there is none.
std::string save_note_text(const SaveReport& r, const char* path);

// The folder for backups of saves in place: $XDG_CACHE_HOME/yorvane, or ~/.cache/yorvane when
// XDG_CACHE_HOME is unset or not a full path; "" when there is no home folder either. It is used
// only while it is the user's own: owned by the user, mode 0700, reached through no symbolic
// link of another user (links of the system's administrator are followed).
std::string backup_folder();

// The message telling of backups of interrupted saves of the file at path that the user has not
// heard of yet in this run of the editor; "" when there are none. The backups are left alone.
std::string interrupted_save_notice(const char* path);

// Forgets which backups the user has heard of.
void backup_notices_reset();

// What a file type is, for messages: "a folder", "a named pipe", "a socket"...
const char* file_kind_name(mode_t mode);

enum class ReadResult {
  Ok,
  Missing,     // nothing of that name: no file and no symbolic link
  NotOpened,   // it exists but cannot be opened; *detail says why
  TooLarge,    // more than the most bytes the caller takes
  ZeroByte,    // holds a 0 byte, which a zero-terminated text cannot carry
  NotRegular,  // a named pipe, a device or a socket: reading it could wait for ever
  ReadError,
  NoMemory,
};

// Reads the whole file at path into a block from alloc(block_size(size)), the bytes followed by a
// terminating zero; alloc's blocks are released with free(). Files of more than max_bytes are
// refused. On Ok the caller owns *block; on any other result nothing is allocated. *err holds the
// error number of a failed open or read; *detail says why a file is NotRegular or NotOpened.
ReadResult read_whole_file(const char* path, int32_t max_bytes, void* (*alloc)(size_t),
                           int32_t (*block_size)(int32_t size), char** block, int32_t* size,
                           int* err, std::string* detail);
