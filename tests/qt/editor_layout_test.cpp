// The main window's layout on the Qt backend, offscreen: with a long text the boxes, the body's
// caret line and the preview area stay inside the window, the preview scrolls in its area and
// draws what a scroll shows, and the status bar follows the caret.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <string>

#include "dates/local_time.h"
#include "editor/main_window.h"
#include "editor/status_bar.h"
#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_platform.h"
#include "preview/layout.h"
#include "preview/preview_pane.h"
#include "qt/support/main_window_fixture.h"

namespace {

QRect in_window(QWidget* w) {
  return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
}

class QtEditorLayout : public QtMainWindowTest {
 protected:
  // The client area resized as a user's drag would, and the events it brings handled.
  static void resize_client(int w, int h) {
    RECT outer, client;
    GetWindowRect(mhW, &outer);
    GetClientRect(mhW, &client);
    SetWindowPos(mhW, nullptr, outer.left, outer.top, w + (outer.right - outer.left) - client.right,
                 h + (outer.bottom - outer.top) - client.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
    QCoreApplication::processEvents();
  }
  static void type_lines(int lines) {
    std::string text;
    for (int i = 0; i < lines; i++)
      text += "Line " + std::to_string(i + 1) + ": %Days Until 12/25 As D% days, %TimeMS%\r\n";
    SetWindowText(hEditWnd, text.c_str());
    SendMessage(hEditWnd, EM_SETMODIFY, 1, 0);
    SendMessage(hRendWnd, WM_TIMER, kPreviewTimerId, 0);
    QCoreApplication::processEvents();
  }
};

TEST_F(QtEditorLayout, ALongTextKeepsTheBoxesTheCaretLineAndThePreviewAreaInside) {
  resize_client(900, 700);
  QCoreApplication::processEvents();
  type_lines(200);
  QTextCursor end = body()->textCursor();
  end.movePosition(QTextCursor::End);
  body()->setTextCursor(end);
  resize_client(900, 701);  // a resize keeps the caret line in sight
  const QRect window = qtwin::widget(mhW)->rect();
  for (HWND part : {hTitleWnd, hEditWnd, hPreviewHost, hStatusWnd}) {
    EXPECT_TRUE(window.contains(in_window(qtwin::widget(part)))) << in_window(qtwin::widget(part)).y();
  }
  EXPECT_GE(body()->viewport()->height(), 5 * body()->fontMetrics().lineSpacing());
  EXPECT_TRUE(body()->viewport()->rect().contains(body()->cursorRect()));
  auto* area = qobject_cast<QScrollArea*>(qtwin::widget(hPreviewHost));
  ASSERT_NE(area, nullptr);
  RECT pane;
  GetWindowRect(hRendWnd, &pane);
  EXPECT_EQ(pane.bottom - pane.top, ywide);  // the size the layout gives it
  EXPECT_GT(ywide, area->height());
  EXPECT_TRUE(area->verticalScrollBar()->isVisible());
  // The pane's image holds all of it that shows, also after it grew as its lines were drawn.
  QCoreApplication::processEvents();
  auto* pw = qobject_cast<ClientWidget*>(qtwin::widget(hRendWnd));
  ASSERT_NE(pw, nullptr);
  auto shows = [&] {
    const QRect view(pw->mapFrom(area->viewport(), QPoint(0, 0)), area->viewport()->size());
    return view.intersected(pw->client_rect()).translated(-pw->client_rect().topLeft());
  };
  EXPECT_TRUE(pw->kept().contains(shows()));
  // The part a scroll shows is drawn: its lines are in the pane's image.
  area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_TRUE(pw->kept().contains(shows()));
  QWidget* shown = qtwin::widget(hRendWnd);
  const int view = area->viewport()->height();
  const QImage bottom = shown->grab(QRect(0, shown->height() - view, shown->width(), view)).toImage();
  int ink = 0;
  for (int y = 0; y < bottom.height(); ++y)
    for (int x = 0; x < bottom.width(); ++x) ink += qGray(bottom.pixel(x, y)) < 128;
  EXPECT_GT(ink, 100);
  EXPECT_EQ(status_text().substr(0, 18), "Line 201, Column 1");
}

// The window resized by the window manager (maximised, restored), which can bring and take the
// preview area's scroll bars: the pane's image still holds all of it that shows.
TEST_F(QtEditorLayout, AfterEachResizeThePaneHoldsAllOfItThatShows) {
  resize_client(640, 480);
  type_lines(200);
  auto* area = qobject_cast<QScrollArea*>(qtwin::widget(hPreviewHost));
  auto* pw = qobject_cast<ClientWidget*>(qtwin::widget(hRendWnd));
  ASSERT_NE(area, nullptr);
  ASSERT_NE(pw, nullptr);
  QWidget* top = qtwin::widget(mhW)->window();
  const QSize sizes[] = {{1280, 1000}, {640, 480}, {1280, 1000}, {900, 700}, {640, 480}};
  for (const QSize& size : sizes) {
    top->resize(size);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const QRect view(pw->mapFrom(area->viewport(), QPoint(0, 0)), area->viewport()->size());
    const QRect shows = view.intersected(pw->client_rect()).translated(-pw->client_rect().topLeft());
    EXPECT_TRUE(pw->kept().contains(shows)) << size.width() << "x" << size.height();
  }
}

// Texts of many short lines, up to the display's limit and past it: the pane is as tall as
// its lines, and the preview area scrolls to the last of them, which is drawn.
TEST_F(QtEditorLayout, TextsOfAnyNumberOfLinesShowToTheirLastLine) {
  resize_client(640, 480);
  auto* area = qobject_cast<QScrollArea*>(qtwin::widget(hPreviewHost));
  auto* pw = qobject_cast<ClientWidget*>(qtwin::widget(hRendWnd));
  ASSERT_NE(area, nullptr);
  ASSERT_NE(pw, nullptr);
  for (int lines : {1, 2340, 10000}) {
    SCOPED_TRACE(lines);
    std::string text;
    for (int i = 1; i <= lines; ++i) text += "L" + std::to_string(i) + "\r\n";
    SetWindowText(hEditWnd, text.c_str());
    SendMessage(hEditWnd, EM_SETMODIFY, 1, 0);
    SendMessage(hRendWnd, WM_TIMER, kPreviewTimerId, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(linesdeep, lines);
    EXPECT_EQ(pw->height(), ywide);
    EXPECT_EQ(pw->client_rect().height(), (lines + 2) * cychar);
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    SendMessage(hRendWnd, WM_TIMER, kPreviewTimerId, 0);
    QCoreApplication::processEvents();
    // The last line's row, in the part of the pane's image that is kept: some pixel of it is
    // not the white of the background.
    const int row = pw->client_rect().top() + lines * cychar;
    // Across the part of the width that shows: the lines start at its left.
    const QRect band(pw->client_rect().left() + pw->kept().left(), row, pw->kept().width(), cychar);
    ASSERT_TRUE(pw->kept().contains(band.translated(-pw->client_rect().topLeft())))
        << pw->kept().y() << "+" << pw->kept().height() << " band " << band.y() << " sb "
        << area->verticalScrollBar()->value() << "/" << area->verticalScrollBar()->maximum()
        << " pane " << pw->y() << "+" << pw->height();
    const QImage& image = pw->backing();
    const QRect in_image = band.translated(-pw->client_rect().topLeft() - pw->kept().topLeft());
    bool inked = false;
    for (int y = in_image.top(); y <= in_image.bottom() && !inked; ++y)
      for (int x = in_image.left(); x <= in_image.right() && !inked; ++x)
        inked = qGray(image.pixel(x, y)) < 128;
    EXPECT_TRUE(inked);
  }
}

}  // namespace
