// yorvane-editor: the editor on the Qt backend. Makes the application, reads the zone from
// the environment and runs the main window on the file named on the command line.
#include <QApplication>

#include "dates/local_time.h"
#include "editor/main_window.h"
#include "platform/qt/qt_platform.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);  // takes Qt's own options out of argv
  QApplication::setApplicationName("yorvane-editor");
  QApplication::setWindowIcon(qtwin::clock_icon());
  // The main window's procedure decides when the program ends: PostQuitMessage.
  QApplication::setQuitOnLastWindowClosed(false);
  zone_init_from_env();
  const char* file = argc > 1 ? argv[1] : "";
  return WINMAIN(qtwin::instance(), nullptr, file, SW_SHOWNORMAL);
}
