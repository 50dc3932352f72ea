// Shared helpers for whole-editor tests on the headless backend: a known starting state, the
// editor started as the program starts it, and scratch folders for data files.
#pragma once

#include <string>
#include <string_view>

#include "dates/local_time.h"
#include "platform/win.h"

namespace harness {

// 1995-12-01 10:00:00, the reading the tests fix the clock at unless they say otherwise.
constexpr clock_reading kTestClock = {1995, 12, 1, 10, 0, 0};

// Resets the backend and every module's state and fixes the clock at the reading.
void reset_all(const clock_reading& at = kTestClock);

// Resets, then launches. Returns the main window.
HWND start_editor(const char* cmdline = "");
// Builds the main window as WINMAIN does and opens the command line's file, without a reset, so
// that questions the start-up asks can be scripted first; the message loop is left to the test.
HWND launch(const char* cmdline = "");

HWND preview_pane();
void tick();                 // one tick of the preview's one-second timer
// The wait after typing ends: the main window's single-shot timer fires when it is set; false
// when it is not.
bool typing_pause();
void command(int id);        // a menu command sent to the main window
std::string body_text();     // the body box's text
std::string title_text();    // the title box's text
std::string main_caption();  // the main window's title
// The program's name, and the main window's title for a file name ("UNTITLED" for a text
// without one), with the unsaved marker when unsaved.
extern const char* const kAppName;
std::string titled(const std::string& name, bool unsaved = false);
// Every string drawn into the preview pane since the last clear, one per line drawn, blanks
// trimmed at both ends; empty strings are left out.
std::string preview_lines();

// A scratch folder, removed with everything in it at the end of its scope.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(std::string_view name) const;                      // path of a name in it
  std::string write(std::string_view name, std::string_view bytes) const;  // returns the path
 private:
  std::string path_;
};

std::string read_file(const std::string& path);  // "" when it cannot be read
void write_file(const std::string& path, std::string_view bytes);
// Leaves a Unix-domain socket at path (nothing listens on it).
void make_socket(const std::string& path);
bool file_exists(const std::string& path);

}  // namespace harness
