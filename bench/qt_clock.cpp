// The floor the display's window is measured against: a minimal full-screen Qt clock, one line
// of text in a large font that a timer changes every second, repainted whole.
#include <QApplication>
#include <QDateTime>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace {

class Clock : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    QFont f = font();
    f.setPixelSize(height() / 8);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(rect(), Qt::AlignCenter, QDateTime::currentDateTime().toString("hh:mm:ss"));
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  Clock w;
  QTimer t;
  QObject::connect(&t, &QTimer::timeout, &w, [&w] { w.update(); });
  t.start(1000);
  w.showFullScreen();
  return app.exec();
}
