// Shared helpers for whole-editor tests on the headless backend: a known starting state, the
// editor started as the program starts it, and scratch folders for data files.
#include "support/editor_harness.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "dates/date_parser.h"
#include "editor/edit_buffer.h"
#include "editor/file_io.h"
#include "editor/main_window.h"
#include "platform/headless/headless.h"
#include "preview/layout.h"
#include "preview/preview_pane.h"
#include "screen/pane_look.h"

namespace harness {

void reset_all(const clock_reading& at) {
  // Unsaved texts the tests leave go to a folder of this test program alone.
  static const TempDir state_home;
  // The static folder is made at the first reset and lasts until the program exits, so every later
  // reset points at the same one.
  setenv("XDG_STATE_HOME", state_home.path().c_str(), 1);
  headless::reset();
  zone_reset();
  clock_fix(at);
  date_parser_reset();
  layout_reset();
  // The file operations and the allocator are replaceable hooks; a test that swapped one in gets
  // the real one back here.
  file_ops = kSystemFileOps;
  backup_notices_reset();
  buf_alloc = std::malloc;
  main_window_reset();
  pane_look_reset();
  buf_release();
  hW = nullptr;
  bInit = 0;
  bEditModify = 0;
}

HWND start_editor(const char* cmdline) {
  reset_all();
  return launch(cmdline);
}

HWND launch(const char* cmdline) {
  // The file name is worked out first but opened only once the main window exists.
  std::string start = command_line_file(cmdline);
  HWND main = create_main_window(nullptr, nullptr, SW_SHOWNORMAL);
  open_start_file(start);
  return main;
}

HWND preview_pane() { return headless::find_window(kPreviewClass); }
void tick() { headless::fire_timer(preview_pane(), kPreviewTimerId); }
bool typing_pause() { return headless::fire_timer(mhW, kTypingTimerId); }
void command(int id) { SendMessage(mhW, WM_COMMAND, WPARAM(id), 0); }
std::string body_text() { return headless::window_text(hEditWnd); }
std::string title_text() { return headless::window_text(hTitleWnd); }
std::string main_caption() { return headless::window_text(mhW); }

const char* const kAppName = "Yorvane Editor";
// With unsaved set, "a.dat" becomes "*a.dat", then a spaced em dash in UTF-8 and kAppName.
std::string titled(const std::string& name, bool unsaved) {
  return (unsaved ? "*" : "") + name + " \xE2\x80\x94 " + kAppName;
}

std::string preview_lines() {
  std::string out;
  HWND pane = preview_pane();
  for (const headless::TextOutRecord& r : headless::text_outs()) {
    if (r.hwnd != pane) continue;
    // No non-blank character means an empty or all-blank string, which adds no line. Otherwise
    // both ends exist: "  ab " gives a = 2 and b = 3, so two characters are kept.
    size_t a = r.text.find_first_not_of(' ');
    if (a == std::string::npos) continue;
    size_t b = r.text.find_last_not_of(' ');
    out += r.text.substr(a, b - a + 1);
    out += '\n';
  }
  return out;
}

TempDir::TempDir() {
  std::string templ = (std::filesystem::temp_directory_path() / "yv-test-XXXXXX").string();
  // mkdtemp fills in the X's within templ itself, so templ then holds the real name; on failure
  // the path stays empty.
  path_ = mkdtemp(templ.data()) ? templ : std::string();
}

TempDir::~TempDir() {
  std::error_code ec;
  // A test may have taken away its own rights to the folder, which would stop the removal. The
  // error_code forms keep the destructor from throwing.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::file(std::string_view name) const { return path_ + "/" + std::string(name); }

std::string TempDir::write(std::string_view name, std::string_view bytes) const {
  std::string p = file(name);
  write_file(p, bytes);
  return p;
}

void write_file(const std::string& path, std::string_view bytes) {
  // The temporary stream closes at the end of this statement, so the bytes are handed over before
  // a caller reads the file.
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

void make_socket(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The path must fit with its closing zero; a longer one makes no socket, and the caller is not
  // told.
  if (path.size() >= sizeof addr.sun_path) return;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return;
  bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  // Closing the descriptor leaves the name that bind made in the file system.
  close(fd);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Links are followed, so a link to a missing target counts as absent.
bool file_exists(const std::string& path) { return std::filesystem::exists(path); }

}  // namespace harness
