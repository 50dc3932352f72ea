// Qt backend help window: help opened while a modal dialog runs (the field dialog's Help button)
// must take the user's input at once, not only after the dialog has closed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QWindow>

#include "editor/resources.h"
#include "platform/qt/qt_platform.h"
#include "platform/win.h"

namespace {

// Follows the blocked state that Qt gives a window while a modal dialog shuts it out.
class BlockWatch : public QObject {
 public:
  bool blocked = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::WindowBlocked) blocked = true;
    if (event->type() == QEvent::WindowUnblocked) blocked = false;
    return QObject::eventFilter(watched, event);
  }
};

TEST(QtHelpWindow, HelpFromAModalDialogIsNotBlockedByIt) {
  ASSERT_TRUE(WinHelp(nullptr, "yorv.hlp", HELP_CONTENTS, 0));  // first from the main window
  ASSERT_NE(qtwin::help_browser(), nullptr);
  QWidget* help = qtwin::help_browser()->window();
  BlockWatch watch;
  help->windowHandle()->installEventFilter(&watch);

  QDialog dialog;
  bool blockedByDialog = false;
  bool blockedAfterHelp = true;
  bool shownAfterHelp = false;
  QTimer::singleShot(0, [&] {
    blockedByDialog = watch.blocked;
    WinHelp(nullptr, "yorv.hlp", HELP_CONTENTS, 0);
    blockedAfterHelp = watch.blocked;
    shownAfterHelp = help->isVisible();
    dialog.done(0);
  });
  dialog.exec();
  EXPECT_TRUE(blockedByDialog);  // the watch sees the blocking at all
  EXPECT_FALSE(blockedAfterHelp);
  EXPECT_TRUE(shownAfterHelp);

  // Opened again from the main window, help belongs to no dialog.
  ASSERT_TRUE(WinHelp(nullptr, "yorv.hlp", HELP_CONTENTS, 0));
  EXPECT_EQ(help->windowHandle()->transientParent(), nullptr);
  EXPECT_FALSE(watch.blocked);
  EXPECT_TRUE(WinHelp(nullptr, "yorv.hlp", HELP_QUIT, 0));
}

// Help opened at the field dialog's topic shows its section; Back and Forward walk between the
// places shown; Find (Ctrl+F) selects the next place of a text and goes round the end.
TEST(QtHelpWindow, TopicsBackForwardAndFind) {
  ASSERT_TRUE(WinHelp(nullptr, "yorv.hlp", HELP_CONTENTS, 0));
  QTextBrowser* help = qtwin::help_browser();
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->verticalScrollBar()->value(), 0);
  ASSERT_TRUE(WinHelp(nullptr, "yorv.hlp", HELP_CONTEXT, kHelpFieldDialog));
  EXPECT_EQ(help->source().fragment(), "dialog");
  EXPECT_GT(help->verticalScrollBar()->value(), 0);
  EXPECT_TRUE(help->isBackwardAvailable());
  help->backward();
  EXPECT_EQ(help->source().fragment(), "");
  EXPECT_TRUE(help->isForwardAvailable());
  help->forward();
  EXPECT_EQ(help->source().fragment(), "dialog");

  QWidget* window = help->window();
  auto* find = window->findChild<QLineEdit*>();
  ASSERT_NE(find, nullptr);
  window->windowHandle()->requestActivate();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  help->setFocus();
  QTest::keyClick(help, Qt::Key_F, Qt::ControlModifier);
  EXPECT_TRUE(find->hasFocus());
  QTest::keyClicks(find, "Field Edit dialog");
  QTest::keyClick(find, Qt::Key_Return);
  EXPECT_EQ(help->textCursor().selectedText(), "Field Edit dialog");
  const int first = help->textCursor().position();
  // Ends: each Return moves to the next place, and the places are few.
  int steps = 0;
  do {
    QTest::keyClick(find, Qt::Key_Return);
    ++steps;
  } while (help->textCursor().position() != first && steps < 50);
  EXPECT_LT(steps, 50);  // it went round the end back to the first place
  EXPECT_TRUE(WinHelp(nullptr, "yorv.hlp", HELP_QUIT, 0));
}

// A click on an entry of the contents shows its section, and Back leads to the contents again.
TEST(QtHelpWindow, AContentsLinkShowsItsSection) {
  ASSERT_TRUE(WinHelp(nullptr, "yorv.hlp", HELP_CONTENTS, 0));
  QTextBrowser* help = qtwin::help_browser();
  ASSERT_NE(help, nullptr);
  QWidget* window = help->window();
  window->windowHandle()->requestActivate();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  const QTextCursor entry = help->document()->find("Field codes");
  ASSERT_FALSE(entry.isNull());
  ASSERT_EQ(entry.charFormat().anchorHref(), "#fieldcodes");
  QTextCursor inside(help->document());
  inside.setPosition(entry.selectionStart() + 1);
  QTest::mouseClick(help->viewport(), Qt::LeftButton, {}, help->cursorRect(inside).center());
  EXPECT_EQ(help->source().fragment(), "fieldcodes");
  EXPECT_GT(help->verticalScrollBar()->value(), 0);
  EXPECT_TRUE(help->isBackwardAvailable());
  EXPECT_TRUE(WinHelp(nullptr, "yorv.hlp", HELP_QUIT, 0));
}

}  // namespace
