// Unsaved work kept on disk: the text of both boxes and the file's name in a private recovery
// file, written shortly after each change and at the session's end, offered back at the next start.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "platform/win.h"

// The main window's single-shot timer that writes the recovery file this long after a change;
// a change while it waits joins the same write, so no change is older than this on the disk.
constexpr UINT kRecoveryTimerId = 403;
constexpr UINT kRecoveryDelayMs = 1000;
// Recovery files are named kRecoveryPrefix + the editor's process id and start time +
// kRecoverySuffix; beside each, a lock file (kRecoveryLockSuffix) that the running editor holds.
constexpr const char* kRecoveryPrefix = "unsaved-";
constexpr const char* kRecoverySuffix = ".recovery";
constexpr const char* kRecoveryLockSuffix = ".lock";
// The first line of a recovery file; a file without it is not one of ours and is left alone.
constexpr const char* kRecoveryMagic = "yorvane-recovery 1\n";
// A recovery file larger than this is not read: the text it can hold is far smaller.
constexpr long kRecoveryMaxBytes = 64L * 1024 * 1024;

// What a recovery file holds.
struct recovered_text {
  std::string path;      // the recovery file itself
  std::string name;      // the data file's name, "" for an untitled text
  std::time_t when = 0;  // when it was written
  std::string text;      // the data text of both boxes, as a save would write it
};

// --- State -------------------------------------------------------------------------------
extern std::string recovery_path;  // this editor's recovery file, "" until it writes one

// $XDG_STATE_HOME/yorvane, or ~/.local/state/yorvane when XDG_STATE_HOME is unset or not a full
// path; "" when there is no home folder either.
std::string recovery_folder();

// A change of either box: the write is due within kRecoveryDelayMs.
void recovery_changed();
// Writes this editor's recovery file now when the text is unsaved, and removes it when it is not.
// False when a write was needed and failed (the old recovery file, if any, stays).
bool recovery_write();
// The text is saved or thrown away at the user's word: its recovery file goes.
void recovery_discard();

// The recovery files of editors that are no longer running, oldest first; those that cannot be
// read as one are left out.
std::vector<recovered_text> recovery_orphans();
// Reads one recovery file; false when it is not a whole one.
bool recovery_read(const std::string& path, recovered_text* out);
// Writes r.text and r.name to path as a recovery file, safely (a temporary file, flushed, then
// renamed), readable by the user alone. False when any step failed; path is then unchanged.
bool recovery_write_file(const std::string& path, const std::string& name, const std::string& text);

// At start, after the start-up file: offers each text that an editor left unsaved, one question
// per file ("Recover the unsaved changes to NAME from TIME?"). Yes takes the text into the boxes
// as unsaved work of that name and asks no more; No removes that recovery file.
void recovery_offer();
// The question for one recovered text.
std::string recovery_question(const recovered_text& r);

// Forgets this editor's recovery file without removing it, as at program load. For tests.
void recovery_reset();
