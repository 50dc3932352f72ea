// The floor of the editor's start-up: a bare Qt window of the editor's size full of text, which
// prints the monotonic clock's reading (in nanoseconds) once its first paint is done, and ends.
#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// The editor's main window at its default size, its menu bar included.
constexpr int kWidth = 760;
constexpr int kHeight = 570;
constexpr const char* kLine = "Days until Christmas: 24   Today is Tuesday, December 1, 1995";
constexpr qint64 kGiveUpMs = 10000;

class TextWindow : public QWidget {
 public:
  bool painted = false;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const int step = fontMetrics().height();
    // Ends: every round moves one line down the window's finite height.
    for (int y = step; y < height(); y += step) p.drawText(4, y, kLine);
    painted = true;
  }
};

long long monotonic_ns() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  TextWindow window;
  window.resize(kWidth, kHeight);
  window.show();
  QElapsedTimer waited;
  waited.start();
  // Ends: the paint is queued by the show; kGiveUpMs caps a platform that never paints.
  while (!window.painted && waited.elapsed() < kGiveUpMs)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  if (!window.painted) return 1;
  std::printf("%lld\n", monotonic_ns());
  // The figure is out: the window's and the application's teardown is no part of a start-up,
  // and so the whole run under callgrind counts the start-up alone, as the editor's probe does.
  std::fflush(stdout);
  std::_Exit(0);
}
