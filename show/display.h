// The display's state and its second: the data file read, watched and compiled, the moment it is
// shown at, and the frame for a screen of any size. The terminal and the window run over it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "dates/local_time.h"
#include "screen/grid.h"
#include "show/rotation.h"

constexpr int kLayoutWidth = 640;      // the room the lines are laid out in, in pixels of 8 a cell
constexpr int kTickMs = 1000;          // every field ticks each second

// What identifies the file's content on disk: a save that replaces it by rename changes the
// inode, one that writes it in place changes the size or the times.
struct file_stamp {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};
  timespec ctime{};
};

// --- State -------------------------------------------------------------------------------
extern std::string shown_file;     // the data file's name as given
extern std::string shown_text;     // the text last read from it, which mdata points into
extern file_stamp shown_stamp;     // the stamp of the text last read
extern std::string notice;         // why the file could not be read again; empty when it was
extern std::string skip_notice;    // the files of the rotation skipped last because they could not be read
extern rotation shown_rotation;    // the files shown in turn; shown_file is the current one
extern bool clock_moves_from_at;   // --at: the moment starts there and moves on a second a tick
extern int64_t ticked_second;      // the real second the display last ticked at
extern bool blink_shown;           // the half of the blink in force: blinking text shows
extern uint64_t display_serial;    // moves on whenever what is shown may change, the blink aside
extern bool show_kiosk;            // --kiosk: no key ends the display, only a signal does
extern int show_scale;             // --scale: cells drawn this many times bigger; 0 the largest that fits

// Reads and compiles the file (standard input for "-", read once and never watched) and lays it
// out at the first moment (the host's clock, or the reading at when not null). On failure *error
// says why and nothing is shown.
bool display_open(const std::string& file, const clock_reading* at, std::string* error);
// The same for several files shown in turn, each for every seconds: the first that can be read is
// shown first, those before it are skipped with a notice. On failure (none can be read) *error
// says why of the first.
bool display_open(const std::vector<std::string>& files, int64_t every, const clock_reading* at,
                  std::string* error);

// Milliseconds until the display next changes by itself: the next second, or the next half of a
// blink while blinking text is shown. At least 1.
int display_wait_ms();

// Brings the display to the present: on a new second the moment moves on, the next file of a
// rotation is read when the current one has had its time, the file is read again when it changed
// on disk, and the text is compiled again at that second and laid out; the blink takes its half.
void display_advance();

// The notice of a text cut at the stream's limit.
std::string cut_notice();

// The frame for a screen of cols x rows cells, with the notice in force on its bottom row: why
// the file could not be read again, the files skipped, or that the text is cut.
// Drawn at show_scale: big text of show_scale (or the largest scale that fits) from the cells
// of the block, the notice at its own size.
void display_frame(grid* g, int cols, int rows);
// The notice the frame shows on its bottom row ("" for none): a file that could not be read,
// files skipped, or the text cut at the stream's limit.
const std::string& display_notice();
// The same at a scale of its own (1: no big text).
void display_frame(grid* g, int cols, int rows, int scale);
