// What the Qt benchmarks of the editor share.
#include "bench/editor_probe.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <ctime>

#include "dates/date_parser.h"
#include "dates/local_time.h"
#include "editor/main_window.h"
#include "platform/qt/qt_backend.h"
#include "preview/layout.h"
#include "preview/preview_pane.h"

namespace {

// A pane that is not seen painted within this time is reported as a failure.
constexpr qint64 kGiveUpMs = 10000;

bool pane_invalid() { return IsWindow(hW) && hW->client && hW->client->has_invalid(); }

// Notes when the preview pane's widget is painted on the surface with the preview drawn: a paint
// event that comes once the pane has been invalid (shown) and its WM_PAINT has drawn it.
class DrawnPaintWatch : public QObject {
 public:
  bool seen_invalid = false;
  bool drawn_on_surface = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && seen_invalid && !pane_invalid()) drawn_on_surface = true;
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

void reset_editor_state() {
  zone_reset();
  clock_fix(clock_reading{1995, 12, 1, 10, 0, 0});
  date_parser_reset();
  layout_reset();
  main_window_reset();
  bEditModify = 0;
}

// The turn of the loop that delivers the paint event also flushes it, as the bare window's does.
bool pump_until_pane_painted() {
  if (!IsWindow(hW) || !hW->client) return false;
  DrawnPaintWatch watch;
  hW->client->installEventFilter(&watch);
  QElapsedTimer waited;
  waited.start();
  // Ends: the paint is queued when the pane is shown; kGiveUpMs caps a backend that never paints.
  while (!watch.drawn_on_surface && waited.elapsed() < kGiveUpMs) {
    if (pane_invalid()) watch.seen_invalid = true;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  if (IsWindow(hW) && hW->client) hW->client->removeEventFilter(&watch);
  return watch.drawn_on_surface;
}

long long monotonic_ns() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}
