// The whole editor on the Qt backend: start-up through WINMAIN, typing into the body box, the
// preview's tick noticing it, and closing with the unsaved-changes question until the loop ends.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "editor/main_window.h"
#include "platform/qt/qt_platform.h"
#include "preview/preview_pane.h"

namespace {

constexpr int kGiveUpMs = 30000;
constexpr int kGaveUp = 99;

// Calls the step every few milliseconds until it reports that it is done.
void every_few_ms(std::function<bool()> step) {
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, [timer, step] {
    if (step()) timer->deleteLater();
  });
  timer->start(10);
}

QAction* menu_action(const QString& text) {
  for (QAction* a : qtwin::widget(mhW)->findChildren<QAction*>())
    if (a->text() == text) return a;
  return nullptr;
}

TEST(QtEditorRun, TypingIsNoticedAtTheTickAndClosingAsksThenEndsTheLoop) {
  bool typed = false, noticed = false, asked = false;
  QString question;
  every_few_ms([&] {
    if (!typed) {
      if (!IsWindow(hEditWnd)) return false;
      QWidget* body = qtwin::widget(hEditWnd);
      for (QChar c : QString("Hello %Year%")) {
        QKeyEvent k(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(body, &k);
      }
      typed = true;
      return false;
    }
    if (!noticed) {
      if (isdirty != 1) return false;  // the preview's next tick sets it
      noticed = true;
      QTimer::singleShot(0, [] { menu_action("E&xit")->trigger(); });
      return false;
    }
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return false;
    asked = true;
    question = box->text();
    box->button(QMessageBox::No)->click();
    return true;
  });
  // A broken backend must fail the test rather than hang it.
  QTimer::singleShot(kGiveUpMs, [] {
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    PostQuitMessage(kGaveUp);
  });
  const int result = WINMAIN(qtwin::instance(), nullptr, "", SW_SHOWNORMAL);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(typed);
  EXPECT_TRUE(noticed);
  EXPECT_TRUE(asked);
  EXPECT_EQ(question, "Save file before quitting?");
  EXPECT_FALSE(IsWindow(mhW));
  EXPECT_FALSE(IsWindow(hW));
}

// Typing and choosing New at once, before any timer could notice the change: the question comes.
// Yes and then a cancelled save dialog keep the text; closing asks again.
TEST(QtEditorRun, TypingThenNewAtOnceAsksAndACancelledSaveKeepsTheText) {
  std::vector<QString> questions;
  bool dialog_cancelled = false, kept = false;
  std::string title;
  every_few_ms([&] {
    if (!IsWindow(hEditWnd)) return false;
    QWidget* body = qtwin::widget(hEditWnd);
    for (QChar c : QString("Hello")) {
      QKeyEvent k(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
      QApplication::sendEvent(body, &k);
    }
    EXPECT_EQ(isdirty, 0) << "no tick came in between";
    every_few_ms([&] {  // answers what the commands ask, inside their own loops
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        questions.push_back(box->text());
        box->button(questions.size() == 1 ? QMessageBox::Yes : QMessageBox::No)->click();
        return questions.size() == 2;
      }
      if (auto* files = qobject_cast<QFileDialog*>(modal)) {
        dialog_cancelled = true;
        files->reject();
      }
      return false;
    });
    SendMessage(mhW, WM_COMMAND, IDM_NEW, 0);
    char text[32];
    GetWindowText(hEditWnd, text, sizeof text);
    kept = std::string(text) == "Hello\r\n";
    GetWindowText(mhW, text, sizeof text);
    title = text;
    SendMessage(mhW, WM_COMMAND, IDM_EXIT, 0);
    return true;
  });
  QTimer::singleShot(kGiveUpMs, [] {
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    PostQuitMessage(kGaveUp);
  });
  EXPECT_EQ(WINMAIN(qtwin::instance(), nullptr, "", SW_SHOWNORMAL), 0);
  ASSERT_EQ(questions.size(), 2u);
  EXPECT_EQ(questions[0], "Save current file first?");
  EXPECT_TRUE(dialog_cancelled);
  EXPECT_TRUE(kept);
  EXPECT_EQ(title, "*UNTITLED \xE2\x80\x94 Yorvane Editor");
  EXPECT_EQ(questions[1], "Save file before quitting?");
  EXPECT_FALSE(IsWindow(mhW));
}

}  // namespace
