// yorvane-icon: writes the clock icon as a PNG of a given size, for the desktop's icon theme.
// Usage: yorvane-icon OUT.png SIZE
#include <QImage>
#include <QString>
#include <cstdio>

#include "platform/qt/clock_icon.h"

namespace {
constexpr int kMinSize = 8;
constexpr int kMaxSize = 1024;
}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: yorvane-icon OUT.png SIZE\n");
    return 2;
  }
  bool ok = false;
  const int size = QString::fromLocal8Bit(argv[2]).toInt(&ok);
  if (!ok || size < kMinSize || size > kMaxSize) {
    std::fprintf(stderr, "yorvane-icon: SIZE must be %d to %d\n", kMinSize, kMaxSize);
    return 2;
  }
  if (!clock_image(size).save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "yorvane-icon: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
