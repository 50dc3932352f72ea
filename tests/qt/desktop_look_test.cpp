// The editor in the desktop's look on the Qt backend, offscreen: dialogs in the desktop's font
// grow with it and cut no text, and the title strip and the status bar take the theme's colours
// while the preview stays black on white.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "editor/main_window.h"
#include "editor/status_bar.h"
#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_platform.h"
#include "preview/preview_pane.h"
#include "qt/support/main_window_fixture.h"

namespace {

constexpr int kLeftOpenMs = 10000;  // a dialog the actions failed to end is cancelled then

class QtDesktopLook : public QtMainWindowTest {
 protected:
  void TearDown() override {
    QApplication::setFont(font_);
    QApplication::setPalette(palette_);
    QtMainWindowTest::TearDown();
  }

  // Opens the dialog of a command and hands its widget to the actions, then ends it.
  static void with_dialog(int command, const std::function<void(QDialog*)>& actions) {
    bool ran = false;
    QTimer left_open;
    left_open.setSingleShot(true);
    QObject::connect(&left_open, &QTimer::timeout, [] {
      ADD_FAILURE() << "the dialog was left open";
      if (QWidget* d = QApplication::activeModalWidget()) EndDialog(qtwin::window_of(d), 0);
    });
    left_open.start(kLeftOpenMs);
    QTimer::singleShot(0, [&] {
      auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(d, nullptr);
      ran = true;
      actions(d);
      EndDialog(qtwin::window_of(d), 0);  // the about box takes no Escape
    });
    SendMessage(mhW, WM_COMMAND, WPARAM(command), 0);
    EXPECT_TRUE(ran);
  }

  static ClientWidget* surface(HWND hwnd) { return hwnd->client; }

 private:
  QFont font_ = QApplication::font();
  QPalette palette_ = QApplication::palette();
};

// Every text shows whole in its control, no control covers another (the frames they sit on
// aside), and every control lies inside the dialog.
void expect_nothing_cut(QDialog* d) {
  std::vector<QWidget*> shown;
  for (QWidget* w : d->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (w->isHidden()) continue;
    if (!w->property(kFrameProperty).toBool()) shown.push_back(w);
    const std::string what = std::string(w->metaObject()->className()) + " " +
                             w->property("text").toString().toStdString();
    EXPECT_TRUE(d->rect().contains(w->geometry())) << what;
    if (auto* b = qobject_cast<QPushButton*>(w)) {
      // A style asks for push buttons wider than their text needs; the text is what must fit.
      EXPECT_LT(b->fontMetrics().horizontalAdvance(strip_mnemonics(b->text())), b->width()) << what;
    } else if (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w)) {
      EXPECT_LE(w->sizeHint().width(), w->width()) << what;
    }
    if (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w))
      EXPECT_LE(w->fontMetrics().height(), w->height()) << what;
  }
  for (size_t i = 0; i < shown.size(); ++i)
    for (size_t j = i + 1; j < shown.size(); ++j)
      EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
          << shown[i]->property("text").toString().toStdString() << " and "
          << shown[j]->property("text").toString().toStdString();
}

TEST_F(QtDesktopLook, DialogsGrowWithTheDesktopsFontAndCutNoText) {
  for (int command : {IDM_FIELDEDIT, IDM_ABOUT, IDM_PREVIEWAT}) {
    SCOPED_TRACE(command);
    QApplication::setFont(QFont("DejaVu Sans", 9));
    QSize small;
    with_dialog(command, [&](QDialog* d) {
      small = d->size();
      EXPECT_EQ(d->font().pointSize(), 9);
      expect_nothing_cut(d);
    });
    QApplication::setFont(QFont("DejaVu Sans", 16));
    with_dialog(command, [&](QDialog* d) {
      EXPECT_EQ(d->font().pointSize(), 16);
      // Dialog units follow the font: the dialog grows about as much as its letters.
      EXPECT_GT(d->width(), small.width() * 3 / 2);
      EXPECT_GT(d->height(), small.height() * 3 / 2);
      expect_nothing_cut(d);
    });
  }
}

// The colour of the pixel of a surface's backing at a point of its client area.
QColor pixel(ClientWidget* c, QPoint at) {
  const QImage& b = c->backing();
  const qreal ratio = b.devicePixelRatio();
  return b.pixelColor(QPoint(int((at.x() - c->kept().x()) * ratio), int((at.y() - c->kept().y()) * ratio)));
}

// Whether some pixel of the surface's backing, in the rows of the client rectangle, has the colour.
bool shows_colour(ClientWidget* c, const QRect& rows, const QColor& colour) {
  const QImage& b = c->backing();
  const qreal ratio = b.devicePixelRatio();
  for (int y = int(rows.top() * ratio); y <= int(rows.bottom() * ratio) && y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x)
      if (b.pixelColor(x, y) == colour) return true;
  return false;
}

TEST_F(QtDesktopLook, TheTitleStripAndStatusBarTakeTheThemesColoursAndThePreviewStaysWhite) {
  SetWindowText(hEditWnd, "A line\r\n");
  SendMessage(hEditWnd, EM_SETMODIFY, 1, 0);
  SendMessage(hRendWnd, WM_TIMER, kPreviewTimerId, 0);
  QPalette dark = QApplication::palette();
  const QColor face(40, 44, 52), text(230, 230, 230);
  dark.setColor(QPalette::Window, face);
  dark.setColor(QPalette::WindowText, text);
  QApplication::setPalette(dark);
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();

  ClientWidget* strip = surface(mhW);
  ClientWidget* bar = surface(hStatusWnd);
  ClientWidget* preview = surface(hRendWnd);
  EXPECT_EQ(pixel(strip, QPoint(1, 1)), face);
  EXPECT_EQ(pixel(bar, QPoint(1, 1)), face);
  const int row = QFontMetrics(dc_font()).height();
  EXPECT_TRUE(shows_colour(strip, QRect(0, 5, 1, row), text)) << "the label \"Title: \"";
  EXPECT_TRUE(shows_colour(bar, QRect(0, 0, 1, row), text)) << "the status bar's parts";
  EXPECT_FALSE(shows_colour(bar, QRect(0, 0, 1, row), Qt::black));

  EXPECT_EQ(pixel(preview, QPoint(1, 1)), QColor(Qt::white));
  EXPECT_TRUE(shows_colour(preview, QRect(0, row, 1, row), Qt::black)) << "the preview's line";
  EXPECT_FALSE(shows_colour(preview, QRect(0, 0, 1, 3 * row), face));
}

// A child window's caption strip holds its bold text whole in a large desktop font.
TEST_F(QtDesktopLook, CaptionsHoldTheirTextInALargeFont) {
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "DesktopLookCaptioned";
  RegisterClass(&wc);
  for (int points : {9, 16, 24}) {
    QFont font("DejaVu Sans", points);
    QApplication::setFont(font);
    HWND pane = CreateWindow("DesktopLookCaptioned", "Title here", WS_CHILD | WS_VISIBLE | WS_CAPTION,
                             0, 0, 200, 100, mhW, nullptr, nullptr, nullptr);
    ASSERT_NE(pane, nullptr);
    font.setBold(true);
    EXPECT_GE(surface(pane)->caption(), QFontMetrics(font).height()) << points;
    EXPECT_GE(surface(pane)->caption(), 20) << points;
    DestroyWindow(pane);
  }
}

// A backing holds the device pixels of its screen, whatever their ratio to the window's points.
TEST_F(QtDesktopLook, SurfacesKeepTheScreensDevicePixels) {
  for (HWND hwnd : {mhW, hRendWnd, hStatusWnd}) {
    ClientWidget* c = surface(hwnd);
    EXPECT_EQ(c->backing().devicePixelRatio(), c->devicePixelRatioF());
    EXPECT_EQ(c->backing().size(), c->kept().size() * c->devicePixelRatioF());
  }
}

}  // namespace
