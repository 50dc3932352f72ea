// The editor's start-up, as a whole process linked as yorvane-editor is: its application set up
// as the editor's main does, the main window built and shown, the start file and the recovery
// offer, up to the paint that puts the drawn preview on the surface. Prints the nanoseconds from
// the set-up to that paint and the monotonic clock's reading then, and ends without its teardown,
// so that a whole run under callgrind counts the start-up alone. The platform is the environment's
// (bench/qt_bench runs it offscreen).
#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "bench/editor_probe.h"
#include "dates/local_time.h"
#include "editor/main_window.h"
#include "platform/qt/qt_platform.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const long long start = monotonic_ns();
  qtwin::set_up_editor_application();
  reset_editor_state();
  zone_init_from_env();
  start_main_window(qtwin::instance(), nullptr, "", SW_SHOWNORMAL);
  if (!pump_until_pane_painted()) return 1;
  const long long at = monotonic_ns();
  std::printf("%lld %lld\n", at - start, at);
  std::fflush(stdout);
  std::_Exit(0);
}
