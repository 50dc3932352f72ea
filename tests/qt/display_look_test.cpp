// View > Display Look on the Qt backend, offscreen: the preview pane's pixels take the display's
// colours (the palette, black round the text) in place of black on white, the menu item shows
// its check mark, and blinking text hides and shows again on its timer.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenuBar>
#include <QTest>
#include <string>

#include "editor/display_look.h"
#include "editor/main_window.h"
#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_platform.h"
#include "preview/preview_pane.h"
#include "qt/support/main_window_fixture.h"
#include "screen/grid.h"
#include "screen/pane_look.h"

namespace {

QColor palette(uint8_t c) { return QColor::fromRgb(QRgb(kPaletteRgb[c])); }

class QtDisplayLook : public QtMainWindowTest {
 protected:
  void TearDown() override {
    QtMainWindowTest::TearDown();
    pane_look_reset();
    WriteProfileString(kViewSection, kDisplayLookKey, nullptr);
  }
  static ClientWidget* pane() { return hRendWnd->client; }
  static void show(const char* body) {
    SetWindowText(hEditWnd, body);
    SendMessage(hEditWnd, EM_SETMODIFY, 1, 0);
    SendMessage(hRendWnd, WM_TIMER, kPreviewTimerId, 0);
    QCoreApplication::processEvents();
  }
  // The pixels of the pane's backing that have the colour.
  static int pixels_of(const QColor& colour) {
    const QImage& b = pane()->backing();
    int n = 0;
    for (int y = 0; y < b.height(); ++y)
      for (int x = 0; x < b.width(); ++x) n += b.pixelColor(x, y) == colour;
    return n;
  }
  static QAction* menu_item() {
    return qtwin::widget(mhW)->findChild<QAction*>(QString("yv_command_%1").arg(IDM_DISPLAYLOOK));
  }
};

TEST_F(QtDisplayLook, ThePanesPixelsTakeTheDisplaysColours) {
  show("%FG_YELLOW BK_BLUE%Hello there");
  ASSERT_NE(menu_item(), nullptr);
  EXPECT_FALSE(menu_item()->isChecked());
  EXPECT_EQ(pixels_of(palette(1)), 0);  // plain: black on white
  EXPECT_EQ(pixels_of(palette(kColourBlack)), pixels_of(QColor(Qt::black)));
  const int white_before = pixels_of(QColor(Qt::white));
  EXPECT_GT(white_before, pane()->backing().width() * pane()->backing().height() / 2);

  SendMessage(mhW, WM_COMMAND, IDM_DISPLAYLOOK, 0);
  QCoreApplication::processEvents();
  EXPECT_TRUE(menu_item()->isChecked());
  // The text's cells in blue, its letters yellow, the rest of the screen black.
  const int blue = pixels_of(palette(1)), yellow = pixels_of(palette(14));
  const int black = pixels_of(palette(kColourBlack));
  const int all = pane()->backing().width() * pane()->backing().height();
  EXPECT_GT(blue, 0);
  EXPECT_GT(yellow, 0);
  EXPECT_GT(blue, yellow);
  EXPECT_GT(black, all / 2);
  EXPECT_LT(pixels_of(QColor(Qt::white)), white_before / 10);  // a thin border at most
  // A screen reader reads the same lines from it.
  EXPECT_TRUE(drawn_rows(pane()->runs()).contains("Hello there")) << drawn_rows(pane()->runs()).toStdString();

  // And back: the plain pane again.
  SendMessage(mhW, WM_COMMAND, IDM_DISPLAYLOOK, 0);
  QCoreApplication::processEvents();
  EXPECT_FALSE(menu_item()->isChecked());
  EXPECT_EQ(pixels_of(palette(1)), 0);
  EXPECT_GT(pixels_of(QColor(Qt::white)), pane()->backing().width() * pane()->backing().height() / 2);
}

TEST_F(QtDisplayLook, BlinkingTextHidesAndShowsOnItsTimer) {
  SendMessage(mhW, WM_COMMAND, IDM_DISPLAYLOOK, 0);
  show("%FG_LIGHTRED%Steady %BLINK FG_LIGHTGREEN%Blinking");
  ASSERT_GT(pixels_of(palette(10)), 0);
  const int steady = pixels_of(palette(12));
  ASSERT_GT(steady, 0);
  // Within a blink's half (and some room for a loaded machine) the blinking letters go and
  // come back; the steady ones stay.
  EXPECT_TRUE(QTest::qWaitFor([] { return pixels_of(palette(10)) == 0; }, 3000));
  EXPECT_EQ(pixels_of(palette(12)), steady);
  EXPECT_TRUE(QTest::qWaitFor([] { return pixels_of(palette(10)) > 0; }, 3000));
}

}  // namespace
