// yorvane-show: shows a data file full screen with its colours, blinking and border, on the
// terminal, in a full-screen window, or as one frame of text on standard output.
#include <cstdio>
#include <string>
#include <string_view>

#include "app/cli.h"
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
constexpr int kExitFailed = 1;  // standard output, the terminal or the window failed
constexpr int kExitUsage = 2;   // the command line is wrong, or FILE cannot be read
constexpr int kDefaultCols = 80;
constexpr int kDefaultRows = 25;
constexpr int kMaxGridSide = 1000;  // most columns or rows of a --once frame

constexpr const char* kUsage =
    "usage: yorvane-show [--at \"YYYY-MM-DD HH:MM:SS\"] [--window] [--once [--size COLSxROWS]] [--] FILE\n"
    "Shows the data file FILE full screen, every field ticking each second, and reads it again\n"
    "when it changes on disk. q, Esc or Ctrl+C leave.\n"
    "  --at        the moment shown first (default: the system clock); it moves on a second a tick\n"
    "  --window    a full-screen window instead of the terminal\n"
    "  --once      print one frame with ANSI colours to standard output and end (FILE may be -)\n"
    "  --size      the frame's size in cells for --once (default 80x25)\n"
    "  -h, --help  print this help\n"
    "  --version   print the version\n"
    "  --          end of the options: the next argument is FILE even if it starts with -\n"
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

int finish_output(std::string_view last) {
  cli::out(last);
  std::string error;
  if (cli::out_close(&error)) return kExitOk;
  std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
  return kExitFailed;
}

// COLSxROWS, each in plain decimal digits from 1 to kMaxGridSide.
bool parse_size(std::string_view s, int* cols, int* rows, std::string* why) {
  const size_t x = s.find('x');
  if (x == std::string_view::npos) {
    *why = "has no x between COLS and ROWS";
    return false;
  }
  long c = 0, r = 0;
  if (!cli::parse_decimal(s.substr(0, x), 1, kMaxGridSide, &c, why) ||
      !cli::parse_decimal(s.substr(x + 1), 1, kMaxGridSide, &r, why))
    return false;
  *cols = int(c);
  *rows = int(r);
  return true;
}

bool is_option(std::string_view arg, std::string_view name) {
  return arg == name || (arg.starts_with(name) && arg.size() > name.size() && arg[name.size()] == '=');
}

// Returns -1 to go on, or the exit status.
int parse_args(int argc, char** argv, Options* o) {
  bool have_file = false;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool option = !options_ended && arg.size() > 1 && arg[0] == '-';
    if (!option) {
      if (have_file) return usage_error("only one FILE");
      if (arg.empty()) return usage_error("no FILE: the name given is empty");
      o->file = std::string(arg);
      have_file = true;
    } else if (arg == "--") {
      options_ended = true;
    } else if (arg == "-h" || arg == "--help") {
      return finish_output(kUsage);
    } else if (arg == "--version") {
      return finish_output(std::string(kProgram) + " " + YORVANE_VERSION + "\n");
    } else if (arg == "--window") {
      o->window = true;
    } else if (arg == "--once") {
      o->once = true;
    } else if (is_option(arg, "--at")) {
      const char* v = cli::option_value(argc, argv, &i, "--at");
      if (!v || !cli::parse_reading(v, &o->at))
        return usage_error("--at takes a reading \"YYYY-MM-DD HH:MM:SS\"");
      o->fixed_clock = true;
    } else if (is_option(arg, "--size")) {
      const char* v = cli::option_value(argc, argv, &i, "--size");
      const std::string takes = "--size takes COLSxROWS, each from 1 to " +
                                std::to_string(kMaxGridSide) + " in plain decimal digits";
      std::string why;
      if (!v) return usage_error(takes);
      if (!parse_size(v, &o->cols, &o->rows, &why)) return usage_error(takes + "; \"" + v + "\" " + why);
      o->sized = true;
    } else {
      return usage_error("unknown option " + std::string(arg));
    }
  }
  if (!have_file) return usage_error("no FILE");
  if (o->window && o->once) return usage_error("--window and --once exclude each other");
  if (o->sized && !o->once) return usage_error("--size goes with --once");
  if (o->file == cli::kStdinName && !o->once) return usage_error("standard input is shown only with --once");
  return -1;
}

int print_once(const Options& o) {
  grid g;
  display_frame(&g, o.cols, o.rows);
  return finish_output(ansi_frame(g));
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
