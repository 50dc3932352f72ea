// yorvane-editor: the editor on the Qt backend. Makes the application, reads the zone from
// the environment and runs the main window on the file named on the command line.
#include <QApplication>

#include <cstdio>
#include <cstdlib>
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
    "  -V, --version  print the version and the licence\n"
    "  --          end of the options: the next argument is FILE even if it starts with -\n"
    "Qt's own options (-platform, -style, -display...) are taken as well.\n"
    "The time zone comes from the environment variable TZ.\n";

const cli::program kProgram = {"yorvane-editor", kUsage, YORVANE_VERSION};

// The options that Qt's application takes out of the command line, each written with one dash
// or two, and whether it takes a value (as "-style fusion" or "-style=fusion").
struct qt_option {
  std::string_view name;
  bool takes_value;
};
constexpr qt_option kQtOptions[] = {
    {"platform", true},  {"platformpluginpath", true}, {"platformtheme", true},
    {"plugin", true},    {"qwindowgeometry", true},    {"qwindowicon", true},
    {"qwindowtitle", true}, {"reverse", false},        {"session", true},
    {"style", true},     {"stylesheet", true},         {"widgetcount", false},
    {"qmljsdebugger", true}, {"display", true},        {"geometry", true},
    {"name", true},      {"title", true},              {"visual", true},
    {"ncols", true},     {"cmap", false},              {"nograb", false},
    {"dograb", false},   {"sync", false},
};

// The option of Qt's that arg names, or null.
const qt_option* qt_option_of(std::string_view arg) {
  arg.remove_prefix(arg.starts_with("--") ? 2 : 1);
  const std::string_view name = arg.substr(0, arg.find('='));
  for (const qt_option& q : kQtOptions)
    if (q.name == name) return &q;
  return nullptr;
}

struct command_line {
  std::string file;           // "" when none is named
  bool names_platform = false;  // -platform was given
};

// Reads the whole command line before the application is made, so that --help, --version and
// a wrong command line need no display. Qt's own options are checked here and left in argv for
// the application to take. Returns cli::kGoOn, or the exit status.
int read_command_line(int argc, char** argv, command_line* c) {
  bool have_file = false;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      if (have_file) return cli::usage_error(kProgram, "only one FILE");
      if (arg.empty()) return cli::usage_error(kProgram, "no FILE: the name given is empty");
      c->file = std::string(arg);
      have_file = true;
    } else if (arg == "--") {
      options_ended = true;
    } else if (arg == "-h" || arg == "--help") {
      return cli::finish_output(kProgram, kUsage);
    } else if (arg == "-V" || arg == "--version") {
      return cli::print_version(kProgram);
    } else if (const qt_option* q = qt_option_of(arg)) {
      if (q->name == "platform") c->names_platform = true;
      if (q->takes_value && arg.find('=') == std::string_view::npos && ++i >= argc)
        return cli::usage_error(kProgram, std::string(arg) + " takes a value");
    } else {
      return cli::usage_error(kProgram, "unknown option " + std::string(arg));
    }
  }
  return cli::kGoOn;
}

// Whether Qt has a window system to open on: one named on the command line or in the
// environment. Without one, Qt's application would end the program with an abort.
bool has_display(const command_line& c) {
  for (const char* v : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(v);
    if (value && *value) return true;
  }
  return c.names_platform;
}

}  // namespace

int main(int argc, char** argv) {
  command_line c;
  if (const int status = read_command_line(argc, argv, &c); status != cli::kGoOn) return status;
  if (!has_display(c)) {
    std::fprintf(stderr, "%s: no display to open a window on (DISPLAY is not set)\n", kProgram.name);
    return cli::exit_status(cli::outcome::display);
  }
  QApplication app(argc, argv);  // takes Qt's own options out of argv
  qtwin::set_up_editor_application();
  zone_init_from_env();
  return WINMAIN(qtwin::instance(), nullptr, c.file.c_str(), SW_SHOWNORMAL);
}
