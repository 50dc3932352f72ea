// The clock icon, drawn with shapes only so that it can be rendered without a display, by the
// program for its windows and at build time for the desktop's icon theme.
#include "platform/qt/clock_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

// The picture is designed on a 64-unit square and scaled to the asked size.
constexpr double kDesign = 64.0;
constexpr int kTicks = 12;

void draw_hand(QPainter& p, double angleDeg, double length, double width, const QColor& color) {
  p.save();
  p.rotate(angleDeg);
  p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(0, 4), QPointF(0, -length));
  p.restore();
}

}  // namespace

QImage clock_image(int size) {
  QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / kDesign, size / kDesign);
  p.translate(kDesign / 2, kDesign / 2);

  // Rim and face.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x1f, 0x4e, 0x8c));
  p.drawEllipse(QPointF(0, 0), 30, 30);
  QRadialGradient face(QPointF(-6, -8), 30);
  face.setColorAt(0, QColor(0xff, 0xff, 0xf4));
  face.setColorAt(1, QColor(0xe6, 0xe2, 0xd0));
  p.setBrush(face);
  p.drawEllipse(QPointF(0, 0), 25.5, 25.5);

  // Hour ticks, the quarters longer.
  for (int i = 0; i < kTicks; ++i) {
    p.save();
    p.rotate(i * 360.0 / kTicks);
    const bool quarter = i % 3 == 0;
    p.setPen(QPen(QColor(0x33, 0x33, 0x33), quarter ? 2.6 : 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(0, -22.5), QPointF(0, quarter ? -17.5 : -19.5));
    p.restore();
  }

  // Ten past ten, and a red second hand.
  draw_hand(p, -60.0, 12.5, 4.2, QColor(0x22, 0x22, 0x22));
  draw_hand(p, 60.0, 19.0, 3.0, QColor(0x22, 0x22, 0x22));
  draw_hand(p, 160.0, 20.0, 1.2, QColor(0xc8, 0x1e, 0x1e));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xc8, 0x1e, 0x1e));
  p.drawEllipse(QPointF(0, 0), 2.6, 2.6);
  return img;
}
