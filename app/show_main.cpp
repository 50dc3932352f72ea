// yorvane-show: shows a data file full screen with its colours, blinking and border, on the
// terminal, in a full-screen window, or as one frame of text on standard output.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "dates/local_time.h"
#include "show/ansi_frame.h"
#include "show/display.h"
#include "show/terminal.h"
#if YORVANE_SHOW_WINDOW
#include "show/window.h"
#endif

#ifndef YORVANE_VERSION
#define YORVANE_VERSION "unknown"
#endif

namespace {

constexpr const char* kProgram = "yorvane-show";
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;  // standard output could not be written
constexpr int kExitUsage = 2;   // the command line is wrong, or FILE cannot be read
constexpr int kDefaultCols = 80;
constexpr int kDefaultRows = 25;
constexpr int kMaxGridSide = 1000;  // most columns or rows of a --once frame
constexpr int kMinYear = 1902;      // readings whose time values fit 32-bit seconds
constexpr int kMaxYear = 2037;

constexpr const char* kUsage =
    "usage: yorvane-show [--at \"YYYY-MM-DD HH:MM:SS\"] [--window] [--once [--size COLSxROWS]] FILE\n"
    "Shows the data file FILE full screen, every field ticking each second, and reads it again\n"
    "when it changes on disk. q, Esc or Ctrl+C leave.\n"
    "  --at      the moment shown first (default: the system clock); it moves on a second a tick\n"
    "  --window  a full-screen window instead of the terminal\n"
    "  --once    print one frame with ANSI colours to standard output and end (FILE may be -)\n"
    "  --size    the frame's size in cells for --once (default 80x25)\n"
    "  --version print the version\n"
    "The time zone comes from the environment variable TZ.\n";

struct Options {
  bool window = false;
  bool once = false;
  bool sized = false;
  bool fixed_clock = false;
  clock_reading at{};
  int cols = kDefaultCols;
  int rows = kDefaultRows;
  std::string file;
};

int usage_error(const std::string& what) {
  std::fprintf(stderr, "%s: %s (try --help)\n", kProgram, what.c_str());
  return kExitUsage;
}

int days_in_month(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

bool digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

int number(std::string_view s) {
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

// "YYYY-MM-DD HH:MM:SS", every field in its range.
bool parse_at(std::string_view s, clock_reading* r) {
  if (s.size() != 19 || s[4] != '-' || s[7] != '-' || s[10] != ' ' || s[13] != ':' || s[16] != ':')
    return false;
  const std::string_view f[6] = {s.substr(0, 4), s.substr(5, 2), s.substr(8, 2),
                                 s.substr(11, 2), s.substr(14, 2), s.substr(17, 2)};
  for (std::string_view d : f)
    if (!digits(d)) return false;
  *r = {number(f[0]), number(f[1]), number(f[2]), number(f[3]), number(f[4]), number(f[5])};
  return r->year >= kMinYear && r->year <= kMaxYear && r->month >= 1 && r->month <= 12 &&
         r->day >= 1 && r->day <= days_in_month(r->year, r->month) && r->hour <= 23 &&
         r->minute <= 59 && r->second <= 59;
}

// COLSxROWS, each plain decimal digits from 1 to kMaxGridSide.
bool parse_size(std::string_view s, int* cols, int* rows) {
  const size_t x = s.find('x');
  if (x == std::string_view::npos) return false;
  const std::string_view c = s.substr(0, x), r = s.substr(x + 1);
  if (!digits(c) || !digits(r) || c.size() > 4 || r.size() > 4) return false;
  *cols = number(c);
  *rows = number(r);
  return *cols >= 1 && *rows >= 1 && *cols <= kMaxGridSide && *rows <= kMaxGridSide;
}

// The value of an option given as "--name value" or "--name=value"; null when it has none.
const char* option_value(int argc, char** argv, int* i, std::string_view name) {
  std::string_view arg = argv[*i];
  if (arg.size() > name.size() && arg.substr(0, name.size()) == name && arg[name.size()] == '=')
    return argv[*i] + name.size() + 1;
  if (*i + 1 >= argc) return nullptr;
  return argv[++*i];
}

bool is_option(std::string_view arg, std::string_view name) {
  return arg == name || (arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=');
}

// Returns -1 to go on, or the exit status.
int parse_args(int argc, char** argv, Options* o) {
  bool have_file = false;
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!options_end && (arg == "-h" || arg == "--help")) {
      std::fputs(kUsage, stdout);
      return kExitOk;
    }
    if (!options_end && arg == "--version") {
      std::printf("%s %s\n", kProgram, YORVANE_VERSION);
      return kExitOk;
    }
    if (options_end || arg == "-" || arg.empty() || arg[0] != '-') {
      if (have_file) return usage_error("only one FILE");
      o->file = std::string(arg);
      have_file = true;
    } else if (arg == "--") {
      options_end = true;
    } else if (arg == "--window") {
      o->window = true;
    } else if (arg == "--once") {
      o->once = true;
    } else if (is_option(arg, "--at")) {
      const char* v = option_value(argc, argv, &i, "--at");
      if (!v || !parse_at(v, &o->at)) return usage_error("--at takes a reading \"YYYY-MM-DD HH:MM:SS\"");
      o->fixed_clock = true;
    } else if (is_option(arg, "--size")) {
      const char* v = option_value(argc, argv, &i, "--size");
      if (!v || !parse_size(v, &o->cols, &o->rows))
        return usage_error("--size takes COLSxROWS, each from 1 to " + std::to_string(kMaxGridSide));
      o->sized = true;
    } else {
      return usage_error("unknown option " + std::string(arg));
    }
  }
  if (!have_file || o->file.empty()) return usage_error("no FILE");
  if (o->window && o->once) return usage_error("--window and --once exclude each other");
  if (o->sized && !o->once) return usage_error("--size goes with --once");
  if (o->file == kStdinName && !o->once) return usage_error("standard input can be shown only --once");
  return -1;
}

int print_once(const Options& o) {
  grid g;
  display_frame(&g, o.cols, o.rows);
  const std::string frame = ansi_frame(g);
  const bool written = std::fwrite(frame.data(), 1, frame.size(), stdout) == frame.size();
  const int err = errno;
  const bool flushed = written && std::fflush(stdout) == 0 && !std::ferror(stdout);
  const bool closed = std::fclose(stdout) == 0;
  if (!written || !flushed || !closed) {
    std::fprintf(stderr, "%s: standard output: %s\n", kProgram, std::strerror(written ? errno : err));
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (const int status = parse_args(argc, argv, &o); status >= 0) return status;
  std::string error;
  if (!display_open(o.file, o.fixed_clock ? &o.at : nullptr, &error)) {
    std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
    return kExitUsage;
  }
  if (o.once) return print_once(o);
  if (o.window) {
#if YORVANE_SHOW_WINDOW
    return run_window(argv[0]);
#else
    std::fprintf(stderr, "%s: this build has no window mode\n", kProgram);
    return kExitUsage;
#endif
  }
  return run_terminal();
}
