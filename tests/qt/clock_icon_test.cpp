// The clock icon, drawn when first asked for, answers every question as an icon made of its
// pictures drawn at once does: the same sizes, and the same pixels at any size, pixel density,
// mode and state.
#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <ostream>

#include "platform/qt/clock_icon.h"
#include "platform/qt/qt_platform.h"

namespace {

}  // namespace
QT_BEGIN_NAMESPACE
inline std::ostream& operator<<(std::ostream& out, const QSize& s) {
  return out << s.width() << "x" << s.height();
}
QT_END_NAMESPACE
namespace {

const QList<QSize> kSizes = {{16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}};

QIcon drawn_at_once() {
  QIcon icon;
  for (const QSize& s : kSizes) icon.addPixmap(QPixmap::fromImage(clock_image(s.width())));
  return icon;
}

QImage painted(const QIcon& icon, const QRect& rect, QIcon::Mode mode, QIcon::State state) {
  QImage image(300, 300, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  icon.paint(&p, rect, Qt::AlignCenter, mode, state);
  return image;
}

TEST(QtClockIcon, NamesItsSizes) {
  const QIcon icon = qtwin::clock_icon();
  EXPECT_FALSE(icon.isNull());
  EXPECT_EQ(icon.availableSizes(), kSizes);
}

TEST(QtClockIcon, AnswersAsAnIconOfItsPicturesDrawnAtOnce) {
  const QIcon lazy = qtwin::clock_icon();
  const QIcon reference = drawn_at_once();
  const QIcon::Mode modes[] = {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected};
  const QIcon::State states[] = {QIcon::Off, QIcon::On};
  // Sizes drawn, between two drawn, below the least and above the largest.
  const QSize asked[] = {{16, 16}, {20, 20}, {32, 32}, {100, 100}, {256, 256}, {300, 300}, {40, 24}};
  const qreal ratios[] = {1.0, 1.5, 2.0};
  for (QIcon::Mode mode : modes) {
    for (QIcon::State state : states) {
      EXPECT_EQ(lazy.availableSizes(mode, state), reference.availableSizes(mode, state));
      for (const QSize& size : asked) {
        SCOPED_TRACE(testing::Message() << "mode " << mode << " state " << state << " size "
                                        << size.width() << "x" << size.height());
        EXPECT_EQ(lazy.actualSize(size, mode, state), reference.actualSize(size, mode, state));
        for (qreal ratio : ratios) {
          const QPixmap a = lazy.pixmap(size, ratio, mode, state);
          const QPixmap b = reference.pixmap(size, ratio, mode, state);
          EXPECT_EQ(a.devicePixelRatio(), b.devicePixelRatio()) << "ratio " << ratio;
          EXPECT_EQ(a.size(), b.size()) << "ratio " << ratio;
          EXPECT_EQ(a.toImage(), b.toImage()) << "ratio " << ratio;
        }
        const QRect rect(QPoint(3, 5), size);
        EXPECT_EQ(painted(lazy, rect, mode, state), painted(reference, rect, mode, state));
      }
    }
  }
}

}  // namespace
