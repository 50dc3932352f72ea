// yorvane-editor: the editor on the Qt backend. Makes the application, reads the zone from
// the environment and runs the main window on the file named on the command line.
#include <QApplication>

#include <cstdio>
#include <string>
#include <string_view>

#include "host/cli.h"
#include "dates/local_time.h"
#include "editor/main_window.h"
#include "platform/qt/qt_platform.h"

#ifndef YORVANE_VERSION
#define YORVANE_VERSION "unknown"
#endif

namespace {

constexpr const char* kUsage =
    "usage: yorvane-editor [QT-OPTION...] [--] [FILE]\n"
    "Edits the data text FILE of the date display (or FILE.DAT, the extension in any case) with\n"
    "a live preview of what it shows; a FILE that does not exist starts a new text of that name.\n"
    "  -h, --help  print this help\n"
    "  --version   print the version\n"
    "  --          end of the options: the next argument is FILE even if it starts with -\n"
    "Qt's own options (-platform, -style, -display...) are taken as well.\n"
    "The time zone comes from the environment variable TZ.\n";

const cli::program kProgram = {"yorvane-editor", kUsage, YORVANE_VERSION};

// --help and --version, answered before the application starts, so that they need no display.
// Returns -1 to go on, or the exit status.
int early_options(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") break;
    if (arg == "-h" || arg == "--help") return cli::finish_output(kProgram, kUsage);
    if (arg == "--version") return cli::print_version(kProgram);
  }
  return -1;
}

// The FILE among the arguments that Qt has left; "" when none is named. Returns -1 to go on, or
// the exit status.
int file_argument(int argc, char** argv, std::string* file) {
  bool have_file = false;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!options_ended && arg == "--") {
      options_ended = true;
    } else if (!options_ended && arg.size() > 1 && arg[0] == '-') {
      return cli::usage_error(kProgram, "unknown option " + std::string(arg));
    } else if (have_file) {
      return cli::usage_error(kProgram, "only one FILE");
    } else {
      *file = std::string(arg);
      have_file = true;
    }
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (const int status = early_options(argc, argv); status >= 0) return status;
  QApplication app(argc, argv);  // takes Qt's own options out of argv
  std::string file;
  if (const int status = file_argument(argc, argv, &file); status >= 0) return status;
  QApplication::setApplicationName("yorvane-editor");
  QApplication::setOrganizationName("Yorvane");  // settings: ~/.config/Yorvane/yorvane-editor.conf
  QApplication::setWindowIcon(qtwin::clock_icon());
  // The main window's procedure decides when the program ends: PostQuitMessage.
  QApplication::setQuitOnLastWindowClosed(false);
  zone_init_from_env();
  return WINMAIN(qtwin::instance(), nullptr, file.c_str(), SW_SHOWNORMAL);
}
