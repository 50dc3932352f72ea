// The editor's keys on the Qt backend, offscreen: the standard shortcuts reach their commands
// wherever the focus is in the main window, the edit boxes keep the keys they use themselves,
// and Escape and Ctrl+W close the about box and the help window.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <string>

#include "dates/local_time.h"
#include "editor/edit_buffer.h"
#include "editor/main_window.h"
#include "platform/qt/qt_platform.h"
#include "preview/layout.h"
#include "preview/preview_pane.h"
#include "qt/support/main_window_fixture.h"

namespace {

// What was up when the key had been handled: the modal window's kind and text.
struct Seen {
  QString kind;
  QString text;
};

QWidget* top_level_named(const char* className) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->inherits(className)) return w;
  return nullptr;
}

class QtEditorKeys : public QtMainWindowTest {
 protected:
  void SetUp() override {
    QtMainWindowTest::SetUp();
    activate();
  }
  // The keys work in the active window; a closed dialog gives the activation back later.
  static void activate() {
    QWidget* top = qtwin::widget(mhW);
    top->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(top));
    body()->setFocus();
  }
  void TearDown() override {
    WinHelp(mhW, "yorv.hlp", HELP_QUIT, 0);
    QtMainWindowTest::TearDown();
  }

  // Presses the key in the focused widget; a modal window it opens is looked at and cancelled.
  static Seen press(QKeySequence key) {
    Seen seen;
    QTimer::singleShot(0, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        seen = {"question", box->text()};
        box->button(QMessageBox::Cancel)->click();
      } else if (auto* files = qobject_cast<QFileDialog*>(modal)) {
        seen = {"file dialog", files->windowTitle()};
        files->reject();
      }
    });
    const QKeyCombination k = key[0];
    QWidget* target = QApplication::focusWidget();
    QTest::keyClick(target != nullptr ? target : body(), k.key(), k.keyboardModifiers());
    QCoreApplication::processEvents();
    return seen;
  }
};

TEST_F(QtEditorKeys, FileKeysReachTheirCommands) {
  const struct {
    const char* key;
    int16_t dirty;  // 1: New and Exit ask first
    const char* kind;
    const char* text;
  } cases[] = {
      {"Ctrl+O", 0, "file dialog", "Open"},
      {"Ctrl+S", 0, "file dialog", "Save As"},  // an untitled text asks for a name
      {"Ctrl+Shift+S", 0, "file dialog", "Save As"},
      {"Ctrl+N", 1, "question", "Save current file first?"},
      {"Ctrl+Q", 1, "question", "Save file before quitting?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    isdirty = c.dirty;
    activate();
    const Seen seen = press(QKeySequence(c.key));
    EXPECT_EQ(seen.kind, c.kind);
    EXPECT_EQ(seen.text, c.text);
    EXPECT_TRUE(IsWindow(mhW));  // every question was cancelled
  }
}

TEST_F(QtEditorKeys, EditKeysWorkInTheBodyBoxAndCtrlYRedoes) {
  for (const char* redo : {"Ctrl+Shift+Z", "Ctrl+Y"}) {
    SCOPED_TRACE(redo);
    body()->setPlainText("");
    QTest::keyClicks(body(), "abc");
    press(QKeySequence("Ctrl+Z"));
    EXPECT_EQ(body()->toPlainText(), "");
    press(QKeySequence(redo));
    EXPECT_EQ(body()->toPlainText(), "abc");
  }
  press(QKeySequence("Ctrl+A"));
  EXPECT_EQ(body()->textCursor().selectedText(), "abc");
  press(QKeySequence("Delete"));
  EXPECT_EQ(body()->toPlainText(), "");
}

TEST_F(QtEditorKeys, F1OpensHelpAndEscapeOrCtrlWClosesIt) {
  for (const char* close : {"Escape", "Ctrl+W"}) {
    SCOPED_TRACE(close);
    activate();
    press(QKeySequence("F1"));
    // Closing may delete the window: it is watched, not held.
    QPointer<QWidget> help = top_level_named("QTextBrowser");
    if (help == nullptr) help = QApplication::activeWindow();
    ASSERT_NE(help, nullptr);
    ASSERT_NE(help, qtwin::widget(mhW));
    ASSERT_TRUE(QTest::qWaitForWindowActive(help));
    const QKeyCombination k = QKeySequence(close)[0];
    QTest::keyClick(QApplication::focusWidget(), k.key(), k.keyboardModifiers());
    QCoreApplication::processEvents();
    EXPECT_TRUE(help.isNull() || !help->isVisible());
  }
}

TEST_F(QtEditorKeys, EscapeAndCtrlWCloseTheAboutBox) {
  for (const char* close : {"Escape", "Ctrl+W"}) {
    SCOPED_TRACE(close);
    bool closed = false;
    QTimer::singleShot(0, [&] {
      QWidget* about = QApplication::activeModalWidget();
      ASSERT_NE(about, nullptr);
      EXPECT_TRUE(QTest::qWaitForWindowActive(about));
      const QKeyCombination k = QKeySequence(close)[0];
      QTest::keyClick(about, k.key(), k.keyboardModifiers());
      QCoreApplication::processEvents();
      closed = !about->isVisible();
      if (!closed) qobject_cast<QDialog*>(about)->done(0);
    });
    SendMessage(mhW, WM_COMMAND, IDM_ABOUT, 0);
    EXPECT_TRUE(closed);
  }
}

// The text typed is compiled by the short wait after the last key, not only by the tick: with
// the one-second timer stopped, the preview still takes it.
TEST_F(QtEditorKeys, TypingIsCompiledShortlyAfterTheLastKey) {
  KillTimer(hRendWnd, kPreviewTimerId);
  body()->setPlainText("");
  QTest::keyClicks(body(), "Typed");
  EXPECT_EQ(isdirty, 0);
  EXPECT_TRUE(QTest::qWaitFor([] { return isdirty == 1; }, 2000));
  EXPECT_NE(std::string(mdata).find("Typed"), std::string::npos);
}

}  // namespace
