// A long session with the editor on the Qt backend: thousands of random key strokes, clicks,
// menu commands, answers to its questions and dialogs, and resizes from a fixed seed, after which
// the text in the boxes is the text saved at its end. YV_SESSION_STEPS sets the number of steps,
// YV_SESSION_SECONDS a time after which the session ends sooner, and YV_SESSION_SEED the seed,
// for longer runs than the one the test suite makes.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "editor/edit_buffer.h"
#include "editor/main_window.h"
#include "editor/recovery.h"
#include "editor/resources.h"
#include "qt/support/main_window_fixture.h"

namespace {

constexpr long kDefaultSteps = 3000;
constexpr unsigned kDefaultSeed = 20;
constexpr int kAnswerEveryMs = 2;

long env_number(const char* name, long fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v ? std::strtol(v, nullptr, 10) : fallback;
}

// The commands a user gives from the menu, Exit aside (it ends the session).
constexpr int kCommands[] = {
    IDM_NEW,     IDM_OPEN,    IDM_SAVE,    IDM_SAVEAS,   IDM_CLOSE,    IDM_UNDO,    IDM_REDO,
    IDM_CUT,     IDM_COPY,    IDM_PASTE,   IDM_DELETE,   IDM_SELECTALL, IDM_LEFT,   IDM_CENTER,
    IDM_RIGHT,   IDM_NOCOMMA, IDM_COMMA,   IDM_DST,      IDM_NODST,    IDM_FIELDEDIT, IDM_PREVIEWAT,
    IDM_LIVE,    IDM_ABOUT,   IDM_HELP,    IDM_RECENT + 1,
};

// Bits of data text that a user types: words of field codes and plain characters.
constexpr const char* kPieces[] = {
    "%",  "Days Until ", "12/25", "%WDay%", "%Month% %Day%, %Year%", " ", "a", "Z", "0", "9",
    "\"", "'", "/", ":", "%Left%", "%Center%", "%If ", "%EndIf%", "%Blink%", "\xE9", "%Time%",
};

// Types Latin-1 text as key presses carrying each character, as a keyboard layout sends them.
void type_text(QWidget* w, const char* text) {
  for (const char* p = text; *p != 0; ++p) {
    const QString c(QChar(static_cast<unsigned char>(*p)));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, c);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, c);
    QApplication::sendEvent(w, &release);
  }
}

// Answers whatever question or dialog is up, at random: a button of a message box, a file of
// the folder or Cancel in a file dialog, OK or Cancel in the program's dialogs.
class Answerer : public QObject {
 public:
  Answerer(unsigned seed, std::string folder) : rng_(seed), folder_(std::move(folder)) {
    // The answer is given from the event loop, not inside the timer's call: a question that
    // it brings up (the field dialog's OK may) is then answered by the timer again.
    timer_.callOnTimeout([this] {
      if (pending_) return;
      pending_ = true;
      QTimer::singleShot(0, this, [this] {
        pending_ = false;
        answer();
      });
    });
    timer_.start(kAnswerEveryMs);
  }
  long answered = 0;

 private:
  void answer() {
    QWidget* modal = QApplication::activeModalWidget();
    // A question that shows while no window is active is not the active modal widget.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (modal == nullptr && w->isVisible() && qobject_cast<QDialog*>(w)) modal = w;
    if (modal == nullptr) return;
    ++answered;
    if (std::getenv("YV_SESSION_TRACE")) std::fprintf(stderr, "answer %s\n", modal->metaObject()->className());
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      const QList<QAbstractButton*> buttons = box->buttons();
      if (!buttons.isEmpty()) buttons[rng_() % buttons.size()]->click();
      return;
    }
    if (auto* files = qobject_cast<QFileDialog*>(modal)) {
      if (rng_() % 3 == 0) {
        files->reject();
        return;
      }
      const char* names[] = {"A.DAT", "B.DAT", "GONE.DAT"};
      files->selectFile(QString::fromStdString(folder_ + "/" + names[rng_() % 3]));
      static_cast<QDialog*>(files)->accept();  // as the Open or Save button does
      return;
    }
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      // The program's dialogs: their default button, or Escape.
      if (rng_() % 2 == 0) {
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
          if (b->isDefault() && b->isEnabled()) {
            b->click();
            return;
          }
      }
      QTest::keyClick(dialog, Qt::Key_Escape);
    }
  }
  QTimer timer_;
  bool pending_ = false;  // an answer waits for its turn of the loop
  std::mt19937 rng_;
  std::string folder_;
};

class QtLongSession : public QtMainWindowTest {
 protected:
  void TearDown() override {
    WinHelp(mhW, kHelpFile, HELP_QUIT, 0);
    isdirty = 0;
    recovery_discard();
    QtMainWindowTest::TearDown();
  }
};

TEST_F(QtLongSession, RandomUseEndsWithTheBoxesHoldingTheSavedText) {
  const long steps = env_number("YV_SESSION_STEPS", kDefaultSteps);
  const unsigned seed = unsigned(env_number("YV_SESSION_SEED", kDefaultSeed));
  const long seconds = env_number("YV_SESSION_SECONDS", 0);
  QElapsedTimer session;
  session.start();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string folder = dir.path().toStdString();
  std::ofstream(folder + "/A.DAT", std::ios::binary) << "% Title \"A\" DOSF%\r\n%Days Until 12/25%";
  std::ofstream(folder + "/B.DAT", std::ios::binary) << "% Title \"B\" DOSF%\r\nB %WDay%\r\n";
  Answerer answerer(seed + 1, folder);
  std::mt19937 rng(seed);
  QWidget* top = qtwin::widget(mhW);
  long commands = 0, keys = 0, clicks = 0, resizes = 0;
  long step = 0;
  for (; step < steps && (seconds <= 0 || session.elapsed() < seconds * 1000); ++step) {
    SCOPED_TRACE(step);
    ASSERT_TRUE(IsWindow(mhW));
    QWidget* box = rng() % 4 == 0 ? qtwin::widget(hTitleWnd) : qtwin::widget(hEditWnd);
    const unsigned what = rng() % 100;
    if (what < 55) {
      box->setFocus();
      type_text(box, kPieces[rng() % std::size(kPieces)]);
      ++keys;
    } else if (what < 70) {
      constexpr Qt::Key kKeys[] = {Qt::Key_Return, Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Left,
                                   Qt::Key_Right,  Qt::Key_Up,        Qt::Key_Down,   Qt::Key_Home,
                                   Qt::Key_End,    Qt::Key_PageUp,    Qt::Key_PageDown};
      box->setFocus();
      const Qt::KeyboardModifiers mods = rng() % 4 == 0 ? Qt::ShiftModifier : Qt::NoModifier;
      QTest::keyClick(box, kKeys[rng() % std::size(kKeys)], mods);
      ++keys;
    } else if (what < 80) {
      QWidget* where = rng() % 2 ? box : top;
      const QPoint at(int(rng() % unsigned(std::max(where->width(), 1))),
                      int(rng() % unsigned(std::max(where->height(), 1))));
      QWidget* target = where == box && qobject_cast<QPlainTextEdit*>(box)
                            ? static_cast<QPlainTextEdit*>(box)->viewport()
                            : where;
      QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at);
      ++clicks;
    } else if (what < 95) {
      const int id = kCommands[rng() % std::size(kCommands)];
      if (std::getenv("YV_SESSION_TRACE")) std::fprintf(stderr, "step %ld command %d\n", step, id);
      SendMessage(mhW, WM_COMMAND, WPARAM(id), 0);
      ++commands;
    } else if (what < 98) {
      top->resize(int(120 + rng() % 1400), int(80 + rng() % 1000));
      ++resizes;
    } else {
      SendMessage(hW, WM_TIMER, kPreviewTimerId, 0);  // the preview's second goes by
    }
    QCoreApplication::processEvents();
  }
  ASSERT_TRUE(IsWindow(mhW));
  // The end: save under a name of its own, and the file holds what the boxes hold.
  const std::string end = folder + "/END.DAT";
  std::snprintf(filename, kFilenameSize, "%s", end.c_str());
  SendMessage(mhW, WM_COMMAND, IDM_SAVE, 0);
  std::ostringstream saved;
  saved << std::ifstream(end, std::ios::binary).rdbuf();
  ASSERT_TRUE(GetEditData());
  EXPECT_EQ(saved.str(), std::string(mdata));
  EXPECT_EQ(isdirty, 0);
  std::printf("steps %ld: %ld keys, %ld clicks, %ld commands, %ld resizes, %ld answers\n", step,
              keys, clicks, commands, resizes, answerer.answered);
}

}  // namespace
