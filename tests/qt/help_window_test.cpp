// Qt backend help window: help opened while a modal dialog runs (the field dialog's Help button)
// must take the user's input at once, not only after the dialog has closed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTextBrowser>
#include <QTimer>
#include <QWindow>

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

QTextBrowser* help_browser() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* b = qobject_cast<QTextBrowser*>(w)) return b;
  return nullptr;
}

TEST(QtHelpWindow, HelpFromAModalDialogIsNotBlockedByIt) {
  ASSERT_TRUE(WinHelp(nullptr, "yorv.hlp", HELP_CONTENTS, 0));  // first from the main window
  QTextBrowser* help = help_browser();
  ASSERT_NE(help, nullptr);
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

}  // namespace
