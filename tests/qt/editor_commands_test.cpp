// Commands of the editor on the Qt backend, offscreen: a file dropped on the window opens, text
// dropped in the body goes in at the drop point, a format code is an undo step of its own,
// Ctrl+W closes the text; questions and the help window show over their window and on screen.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDropEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <fstream>
#include <string>

#include "editor/main_window.h"
#include "editor/resources.h"
#include "qt/support/main_window_fixture.h"

namespace {

class QtEditorCommands : public QtMainWindowTest {
 protected:
  void TearDown() override {
    WinHelp(mhW, "yorv.hlp", HELP_QUIT, 0);
    QtMainWindowTest::TearDown();
  }
  std::string write(const char* name, const char* bytes) {
    const std::string path = dir.filePath(name).toStdString();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // A drag that enters the widget, moves to the point and drops there.
  static void drop(QWidget* on, QPoint at, QMimeData* data) {
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(on, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(on, &move);
    QDropEvent event(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(on, &event);
    delete data;
    QCoreApplication::processEvents();  // the window is told after the drop
  }
  static QMimeData* file_data(const std::string& path) {
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    data->setText(QUrl::fromLocalFile(QString::fromStdString(path)).toString());
    return data;
  }
  // Answers the next message box with the button, noting its text.
  static void answer_next(QMessageBox::StandardButton button, QString* text) {
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, [poll, button, text] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        *text = box->text();
        box->button(button)->click();
        poll->deleteLater();
      }
    });
    poll->start(5);
  }
  QTemporaryDir dir;
};

// On the body box, the title box or anywhere else of the window, a dropped file opens; with
// unsaved work the question comes first, and Cancel keeps the text.
TEST_F(QtEditorCommands, ADroppedFileOpensAfterTheUnsavedQuestion) {
  const std::string path = write("DROP.DAT", "% Title \"Dropped\" DOSF%\r\nFrom a drop");
  const std::string before = write("BEFORE.DAT", "% Title \"Before\" DOSF%\r\nBefore");
  for (QWidget* on : {static_cast<QWidget*>(body()->viewport()), qtwin::widget(hTitleWnd),
                      qtwin::widget(mhW)}) {
    SCOPED_TRACE(on->metaObject()->className());
    open_start_file(before);
    ASSERT_EQ(std::string(filename), before);
    drop(on, QPoint(5, 5), file_data(path));
    EXPECT_EQ(std::string(filename), path);
    EXPECT_NE(body()->toPlainText().indexOf("From a drop"), -1);
  }
  QTest::keyClicks(body(), "x");
  take_box_changes();
  ASSERT_EQ(isdirty, 1);
  QString asked;
  answer_next(QMessageBox::Cancel, &asked);
  const std::string other = write("OTHER.DAT", "Other");
  drop(qtwin::widget(mhW), QPoint(5, 5), file_data(other));
  EXPECT_EQ(asked, "Save current file first?");
  EXPECT_EQ(std::string(filename), path);
  answer_next(QMessageBox::No, &asked);
  drop(qtwin::widget(mhW), QPoint(5, 5), file_data(other));
  EXPECT_EQ(std::string(filename), other);
}

TEST_F(QtEditorCommands, DroppedTextGoesInAtTheDropPoint) {
  body()->setPlainText("aaaa bbbb");
  QTextCursor start(body()->document());
  const QRect at = body()->cursorRect(start);
  // Just left of the fifth character: between "aaaa" and " bbbb".
  QTextCursor c(body()->document());
  c.setPosition(4);
  const QPoint point = body()->cursorRect(c).center();
  ASSERT_GT(point.x(), at.x());
  auto* data = new QMimeData;
  data->setText("XY");
  drop(body()->viewport(), point, data);
  EXPECT_EQ(body()->toPlainText(), "aaaaXY bbbb");
}

TEST_F(QtEditorCommands, AFormatCodeIsAnUndoStepOfItsOwn) {
  SetWindowText(hEditWnd, "");
  body()->setFocus();
  QTest::keyClicks(body(), "ab");
  SendMessage(mhW, WM_COMMAND, IDM_LEFT, 0);
  QTest::keyClicks(body(), "cd");
  EXPECT_EQ(body()->toPlainText(), "ab%Left%cd");
  SendMessage(hEditWnd, EM_UNDO, 0, 0);
  EXPECT_EQ(body()->toPlainText(), "ab%Left%");
  SendMessage(hEditWnd, EM_UNDO, 0, 0);
  EXPECT_EQ(body()->toPlainText(), "ab");
  SendMessage(hEditWnd, EM_REDO, 0, 0);
  EXPECT_EQ(body()->toPlainText(), "ab%Left%");
  // The change is noticed and drawn as typing is.
  take_box_changes();
  EXPECT_EQ(isdirty, 1);
}

TEST_F(QtEditorCommands, CtrlWClosesTheTextAfterTheQuestion) {
  const std::string path = write("W.DAT", "% Title \"W\" DOSF%\r\nKept");
  open_start_file(path);
  QWidget* top = qtwin::widget(mhW);
  top->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(top));
  body()->setFocus();
  QTest::keyClicks(body(), "x");
  QString asked;
  answer_next(QMessageBox::No, &asked);
  QTest::keyClick(body(), Qt::Key_W, Qt::ControlModifier);
  EXPECT_EQ(asked, "Save current file first?");
  EXPECT_EQ(filename[0], 0);
  EXPECT_EQ(isdirty, 0);
  EXPECT_EQ(body()->toPlainText().indexOf("Kept"), -1);
}

// A question shows centred over its window, and whole on the screen when the window is at its
// edge; so does the help window the first time it opens.
TEST_F(QtEditorCommands, QuestionsAndHelpShowOverTheirWindowAndOnScreen) {
  QWidget* top = qtwin::widget(mhW);
  const QRect room = top->screen()->availableGeometry();
  struct Case {
    const char* what;
    QPoint at;  // of the main window
  };
  top->resize(500, 400);
  for (const Case c : {Case{"middle", room.center() - QPoint(250, 200)},
                       Case{"bottom right", room.bottomRight() - QPoint(200, 150)}}) {
    SCOPED_TRACE(c.what);
    top->move(c.at);
    QCoreApplication::processEvents();
    QRect shown;
    QTimer::singleShot(50, [&shown] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        shown = box->frameGeometry();
        box->button(QMessageBox::Ok)->click();
      }
    });
    MessageBox(mhW, "Can't open X.DAT: No such file or directory.", szTitle, MB_OK);
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(room.contains(shown)) << shown.x() << "," << shown.y();
    if (room.contains(top->frameGeometry())) {
      EXPECT_LE((shown.center() - top->frameGeometry().center()).manhattanLength(), 4);
    }
  }
  ASSERT_TRUE(WinHelp(mhW, kHelpFile, HELP_CONTENTS, 0));
  QWidget* help = qtwin::help_browser()->window();
  EXPECT_TRUE(room.contains(help->frameGeometry()));
}

// Forward after Back comes to the section again, not to the top of the document.
TEST_F(QtEditorCommands, HelpForwardReturnsToTheSection) {
  ASSERT_TRUE(WinHelp(mhW, kHelpFile, HELP_CONTENTS, 0));
  QTextBrowser* help = qtwin::help_browser();
  ASSERT_TRUE(WinHelp(mhW, kHelpFile, HELP_CONTEXT, kHelpFieldDialog));
  QCoreApplication::processEvents();
  const int section = help->verticalScrollBar()->value();
  ASSERT_GT(section, 0);
  help->backward();
  QCoreApplication::processEvents();
  EXPECT_EQ(help->verticalScrollBar()->value(), 0);
  help->forward();
  QCoreApplication::processEvents();
  EXPECT_EQ(help->source().fragment(), "dialog");
  EXPECT_EQ(help->verticalScrollBar()->value(), section);
}

}  // namespace
