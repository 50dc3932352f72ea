// yorvane-show: shows a data file full screen with its colours, blinking and border, on the
// terminal, in a full-screen window, or as one frame of text on standard output.
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <string>
#include <string_view>

#include "host/cli.h"
#include "dates/local_time.h"
#include "show/ansi_frame.h"
#include "show/display.h"
#include "show/rotation.h"
#include "show/serve.h"
#include "screen/big_text.h"
#include "show/terminal.h"
#if YORVANE_SHOW_WINDOW
#include "show/window.h"
#endif

#ifndef YORVANE_VERSION
#define YORVANE_VERSION "unknown"
#endif

namespace {

constexpr int kDefaultCols = 80;
constexpr int kDefaultRows = 25;
// Applies to each side on its own, so the largest frame --size can ask for is 1000x1000, a million
// cells.
constexpr int kMaxGridSide = 1000;  // most columns or rows of a --once frame

constexpr const char* kUsage =
    "usage: yorvane-show [--at \"YYYY-MM-DD HH:MM:SS\"] [--window] [--kiosk] [--every SECONDS] [--scale N|auto] [--] FILE...\n"
    "       yorvane-show [--at \"YYYY-MM-DD HH:MM:SS\"] --once [--size COLSxROWS] [--scale N|auto] [--color=WHEN] [--] FILE\n"
    "       yorvane-show [--at \"YYYY-MM-DD HH:MM:SS\"] --serve [ADDRESS:]PORT [--every SECONDS] [--] FILE...\n"
    "Shows the data file FILE full screen, every field ticking each second, and reads it again\n"
    "when it changes on disk; several files are shown in turn. q, Esc or Ctrl+C leave; Ctrl+Z\n"
    "suspends it, as the shell does any program, until fg.\n"
    "  --at        the moment shown first (default: the system clock); it moves on a second a tick\n"
    "  --window    a full-screen window instead of the terminal\n"
    "  --every     seconds each of several files is shown (default 30)\n"
    "  --kiosk     no key ends the display; only SIGTERM, SIGINT or SIGHUP do\n"
    "  --scale     big text: every cell N times bigger in block characters, or auto, the\n"
    "              largest that fits (default 1)\n"
    "  --once      print one frame with ANSI colours to standard output and end (FILE may be -)\n"
    "  --size      the frame's size in cells for --once (default 80x25)\n"
    "  --color     when --once writes colours: auto (the default: when standard output is a\n"
    "              terminal and NO_COLOR is not set), always or never\n"
    "  --serve     a web page on http://ADDRESS:PORT/ for any browser (a TV, a tablet, a kiosk),\n"
    "              live through an event stream. ADDRESS defaults to 127.0.0.1, this machine\n"
    "              only; 0.0.0.0:8080 serves every machine of the network on port 8080\n"
    "  -h, --help  print this help\n"
    "  -V, --version  print the version and the licence\n"
    "  --          end of the options: the next argument is FILE even if it starts with -\n"
    "The time zone comes from the environment variable TZ.\n";

const cli::program kProgram = {"yorvane-show", kUsage, YORVANE_VERSION};

// The shared part, cli::args, holds the files and the fixed clock; the members here start at the
// values that stand when an option is absent. An option given twice overwrites its member, so the
// last one counts.
struct Options : cli::args {
  bool window = false;
  bool once = false;
  // Set by --size, because cols and rows alone cannot tell "--size 80x25" from the defaults;
  // parse_args needs the difference to refuse --size without --once.
  bool sized = false;
  int cols = kDefaultCols;
  int rows = kDefaultRows;
  int64_t every = kDefaultEverySeconds;
  bool kiosk = false;
  const char* serve = nullptr;  // the [ADDRESS:]PORT of --serve
  // 1 is plain text, 2 and up the enlargement, and 0 stands for auto.
  int scale = 1;
  cli::colour_mode colour = cli::colour_mode::automatic;
};

// COLSxROWS, each in plain decimal digits from 1 to kMaxGridSide.
bool parse_size(std::string_view s, int* cols, int* rows, std::string* why) {
  // Splits at the first x: "80x25" gives 80 and 25, while "80x25x2" leaves "25x2" for ROWS, which
  // is refused because it is not all digits.
  const size_t x = s.find('x');
  if (x == std::string_view::npos) {
    *why = "has no x between COLS and ROWS";
    return false;
  }
  // Both numbers are parsed into locals first, so *cols and *rows change only when the whole value
  // is good.
  long c = 0, r = 0;
  if (!cli::parse_decimal(s.substr(0, x), 1, kMaxGridSide, &c, why) ||
      !cli::parse_decimal(s.substr(x + 1), 1, kMaxGridSide, &r, why))
    return false;
  *cols = int(c);
  *rows = int(r);
  return true;
}

// The options of yorvane-show's own, through cli::parse_args.
int own_option(int argc, char** argv, std::string_view arg, int* i, Options* o) {
  // Options without a value are compared whole, so "--window=1" does not match here and ends up as
  // cli::kNotOwn.
  if (arg == "--window") {
    o->window = true;
  } else if (cli::is_option(arg, "--every")) {
    // Moves *i past a value given as a separate argument, so that the parser does not take that
    // value for a FILE.
    const char* v = cli::option_value(argc, argv, i, "--every");
    const std::string takes = "--every takes SECONDS from 1 to " + std::to_string(kMaxEverySeconds) +
                              " in plain decimal digits";
    std::string why;
    long seconds = 0;
    // This test has to come before the parsing: v is null when the value is missing, and a
    // string_view must not be made from a null pointer.
    if (!v) return cli::usage_error(kProgram, takes);
    if (!cli::parse_decimal(v, 1, long(kMaxEverySeconds), &seconds, &why))
      return cli::usage_error(kProgram, takes + "; \"" + v + "\" " + why);
    o->every = seconds;
  } else if (cli::is_option(arg, "--scale")) {
    const char* v = cli::option_value(argc, argv, i, "--scale");
    const std::string takes = "--scale takes auto or N from 1 to " + std::to_string(kMaxScale) +
                              " in plain decimal digits";
    std::string why;
    long n = 0;
    if (!v) return cli::usage_error(kProgram, takes);
    if (std::string_view(v) == "auto") {
      // 0 cannot collide with a number given by the user, since the decimal branch accepts only 1
      // and up.
      o->scale = 0;
    } else if (cli::parse_decimal(v, 1, kMaxScale, &n, &why)) {
      o->scale = int(n);
    } else {
      return cli::usage_error(kProgram, takes + "; \"" + v + "\" " + why);
    }
  } else if (arg == "--kiosk") {
    o->kiosk = true;
  } else if (arg == "--once") {
    o->once = true;
  } else if (cli::is_option(arg, "--size")) {
    const char* v = cli::option_value(argc, argv, i, "--size");
    const std::string takes = "--size takes COLSxROWS, each from 1 to " +
                              std::to_string(kMaxGridSide) + " in plain decimal digits";
    std::string why;
    if (!v) return cli::usage_error(kProgram, takes);
    if (!parse_size(v, &o->cols, &o->rows, &why))
      return cli::usage_error(kProgram, takes + "; \"" + v + "\" " + why);
    o->sized = true;
  } else if (cli::is_option(arg, "--color")) {
    const char* v = cli::option_value(argc, argv, i, "--color");
    // A missing value and an unknown word get the same message; the null test comes first so that
    // parse_colour_mode is not handed a null pointer.
    if (!v || !cli::parse_colour_mode(v, &o->colour))
      return cli::usage_error(kProgram, "--color takes auto, always or never");
  } else if (cli::is_option(arg, "--serve")) {
    o->serve = cli::option_value(argc, argv, i, "--serve");
    if (!o->serve) return cli::usage_error(kProgram, "--serve takes [ADDRESS:]PORT");
  } else {
    // Hands the argument back to cli::parse_args as none of this program's own; cli::kGoOn below
    // means it was taken and parsing continues.
    return cli::kNotOwn;
  }
  return cli::kGoOn;
}

// Returns cli::kGoOn, or the exit status.
int parse_args(int argc, char** argv, Options* o) {
  const auto own = [&](std::string_view arg, int* i) { return own_option(argc, argv, arg, i, o); };
  // Options that exclude each other are checked only after the whole line is read, so their order
  // on the command line does not matter.
  if (const int status = cli::parse_args(kProgram, argc, argv, o, own); status != cli::kGoOn)
    return status;
  if (o->once && o->files.size() > 1) return cli::usage_error(kProgram, "only one FILE with --once");
  // Tests the value, not whether the option was given: "--serve 8080 --scale 1" passes, while
  // auto, stored as 0, is refused like any other size.
  if (o->serve && o->scale != 1)
    return cli::usage_error(kProgram, "--scale draws on the terminal or with --once; the page fits its text itself");
  if (o->window && o->scale != 1)
    return cli::usage_error(kProgram, "--scale draws on the terminal or with --once; the window fits its font itself");
  if (o->window && o->once) return cli::usage_error(kProgram, "--window and --once exclude each other");
  if (o->serve && (o->window || o->once))
    return cli::usage_error(kProgram, "--serve excludes --window and --once");
  if (o->sized && !o->once) return cli::usage_error(kProgram, "--size goes with --once");
  if (o->file == cli::kStdinName && !o->once)
    return cli::usage_error(kProgram, "standard input is shown only with --once");
  return cli::kGoOn;
}

// Draws from what main has already set up through display_open and show_scale, so it must run
// after both; o supplies only the frame size and the colour choice.
int print_once(const Options& o) {
  grid g;
  display_frame(&g, o.cols, o.rows);
  // The terminal test is on standard output, where the frame goes: with auto, "--once FILE >
  // out.txt" gets no colours even when started from a terminal.
  const bool colours = cli::use_colour(o.colour, isatty(STDOUT_FILENO) == 1, std::getenv("NO_COLOR"));
  return cli::finish_output(kProgram, ansi_frame(g, colours));
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  // Has to be set before parse_args, which passes o to the shared parser; the limit of one FILE
  // for --once is then applied separately.
  o.many_files = true;
  if (const int status = parse_args(argc, argv, &o); status != cli::kGoOn) return status;
  // A bad address is found before the files are read: nothing is shown when it cannot be served.
  listen_address address;
  std::string error;
  if (o.serve && !parse_listen_address(o.serve, &address, &error)) {
    std::fprintf(stderr, "%s: --serve %s: %s\n", kProgram.name, o.serve, error.c_str());
    return cli::exit_status(cli::outcome::display);
  }
  // A null moment means the system clock. Otherwise the pointer leads into o, which lives until
  // main returns and so outlasts every display mode started below.
  if (!display_open(o.files, o.every, o.fixed_clock ? &o.at : nullptr, &error)) {
    std::fprintf(stderr, "%s: %s\n", kProgram.name, error.c_str());
    return cli::exit_status(cli::outcome::file);
  }
  // Set before any mode starts, since the scale is not passed to print_once's frame or to
  // run_terminal as an argument.
  show_scale = o.scale;
  // The font is opened for auto too, as the size that fits may turn out larger than 1; at scale 1
  // a font that cannot be opened does not stop the program.
  if (o.scale != 1 && !big_font_open(&error)) {
    std::fprintf(stderr, "%s: --scale: %s\n", kProgram.name, error.c_str());
    return cli::exit_status(cli::outcome::file);
  }
  // parse_args has refused every pairing of --once, --serve and --window, so the order of these
  // branches does not decide between modes.
  if (o.once) return print_once(o);
  if (o.serve) return run_serve(address);
  // Reached only for the window and the terminal, the two modes that --kiosk affects.
  show_kiosk = o.kiosk;
  if (o.window) {
#if YORVANE_SHOW_WINDOW
    return run_window(argv[0]);
#else
    // --window is parsed in every build, so without window support it ends here with the usage
    // status instead of falling through to the terminal.
    std::fprintf(stderr, "%s: this build has no window mode\n", kProgram.name);
    return cli::kExitUsage;
#endif
  }
  return run_terminal();
}
