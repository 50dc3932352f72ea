// The help window behind WinHelp: the program's bundled help document in a browser with Back,
// Forward and Find, opened at its contents or at a topic's section.
#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>

#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_platform.h"

namespace {

constexpr int kHelpWidth = 640;
constexpr int kHelpHeight = 560;
constexpr const char* kScheme = "help";  // the document's address: help:FILE
constexpr const char* kNotFound = "Not found";

// A browser that takes its one document from the program instead of the disk.
class HelpBrowser : public QTextBrowser {
 public:
  explicit HelpBrowser(QWidget* parent) : QTextBrowser(parent) {}
  QVariant loadResource(int type, const QUrl& name) override {
    if (name.scheme() == kScheme) {
      const char* document = FindHelpDocument(name.path().toLatin1().constData());
      if (document != nullptr) return QString::fromUtf8(document);
    }
    return QTextBrowser::loadResource(type, name);
  }
};

class HelpWindow : public QWidget {
 public:
  HelpWindow() {
    // Closing hides the window: opened again it keeps its history (a window deleted later
    // could be taken up again before it is gone).
    setWindowIcon(qtwin::clock_icon());
    resize(kHelpWidth, kHelpHeight);
    auto* bar = new QToolBar(this);
    // The document's links lead to its own sections, which the browser follows itself: taken
    // for external (the help: scheme is neither file nor qrc) they would go to the desktop.
    browser_ = new HelpBrowser(this);
    QAction* back = bar->addAction("&Back", browser_, &QTextBrowser::backward);
    back->setShortcut(QKeySequence::Back);
    back->setEnabled(false);
    QAction* forward = bar->addAction("&Forward", browser_, &QTextBrowser::forward);
    forward->setShortcut(QKeySequence::Forward);
    forward->setEnabled(false);
    connect(browser_, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    // Back and Forward come to a place as the history holds it: a section is scrolled to again
    // once the document is laid out, so that Forward to a section does not stop at the top.
    connect(browser_, &QTextBrowser::sourceChanged, this, [this](const QUrl& url) {
      if (!url.hasFragment()) return;
      const QString anchor = url.fragment();
      QTimer::singleShot(0, browser_, [this, anchor] { browser_->scrollToAnchor(anchor); });
    });
    connect(browser_, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
    bar->addSeparator();
    auto* label = new QLabel("F&ind: ", bar);
    find_ = new QLineEdit(bar);
    find_->setClearButtonEnabled(true);
    label->setBuddy(find_);
    bar->addWidget(label);
    bar->addWidget(find_);
    bar->addAction("&Next", this, [this] { find(false); })->setShortcut(QKeySequence::FindNext);
    bar->addAction("&Previous", this, [this] { find(true); })->setShortcut(QKeySequence::FindPrevious);
    result_ = new QLabel(bar);
    bar->addWidget(result_);
    connect(find_, &QLineEdit::returnPressed, this, [this] { find(false); });
    connect(find_, &QLineEdit::textChanged, result_, &QLabel::clear);
    auto* findKey = new QShortcut(QKeySequence::Find, this);
    connect(findKey, &QShortcut::activated, this, [this] {
      find_->setFocus(Qt::ShortcutFocusReason);
      find_->selectAll();
    });
    for (QKeySequence key : {QKeySequence(Qt::Key_Escape), QKeySequence(QString(kCloseKey))}) {
      auto* close = new QShortcut(key, this);
      connect(close, &QShortcut::activated, this, &QWidget::close);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(browser_);
  }

  QTextBrowser* browser() const { return browser_; }

  // The document's contents (anchor empty) or one of its sections; the way there can be
  // walked back.
  void show_place(const char* helpFile, const char* anchor) {
    QUrl url;
    url.setScheme(kScheme);
    url.setPath(QString::fromLatin1(helpFile));
    if (anchor != nullptr) url.setFragment(QString::fromLatin1(anchor));
    if (browser_->source() != url) browser_->setSource(url);
    if (anchor == nullptr) browser_->verticalScrollBar()->setValue(0);  // the contents are at the top
    const QString title = browser_->documentTitle();
    setWindowTitle(title.isEmpty() ? QStringLiteral("Help") : title);
  }

 private:
  // The next (or the previous) place of the Find text, going round the document's end.
  void find(bool backwards) {
    const QString text = find_->text();
    if (text.isEmpty()) return;
    const QTextDocument::FindFlags flags = backwards ? QTextDocument::FindBackward
                                                     : QTextDocument::FindFlags();
    bool found = browser_->find(text, flags);
    if (!found) {
      QTextCursor c = browser_->textCursor();
      c.movePosition(backwards ? QTextCursor::End : QTextCursor::Start);
      browser_->setTextCursor(c);
      found = browser_->find(text, flags);
    }
    result_->setText(found ? QString() : QString(kNotFound));
  }

  HelpBrowser* browser_;
  QLineEdit* find_;
  QLabel* result_;
};

QPointer<HelpWindow>& help_window() {
  static QPointer<HelpWindow> window;
  return window;
}

// A modal dialog blocks every window that is not one of its own, so help opened from a dialog
// (the field dialog's Help button) becomes that dialog's window and can be read, scrolled and
// closed while the dialog stays open; opened from elsewhere it belongs to no window.
void follow_modal_dialog(QWidget* help) {
  QWidget* modal = QApplication::activeModalWidget();
  QWindow* owner = modal != nullptr ? modal->windowHandle() : nullptr;
  help->winId();  // gives the help window its own window handle
  QWindow* window = help->windowHandle();
  if (window->transientParent() == owner) return;
  help->hide();  // the blocking is worked out again when the window shows
  window->setTransientParent(owner);
}

}  // namespace

BOOL WinHelp(HWND, const char* helpFile, UINT command, DWORD data) {
  QPointer<HelpWindow>& window = help_window();
  if (command == HELP_QUIT) {
    if (window) window->close();
    return TRUE;
  }
  if (!FindHelpDocument(helpFile)) return FALSE;
  const char* anchor = command == HELP_CONTEXT ? FindHelpTopic(helpFile, data) : nullptr;
  const bool fresh = !window;
  if (!window) window = new HelpWindow();
  window->show_place(helpFile, anchor);
  follow_modal_dialog(window);
  // Opened the first time beside what the user works in, whole on its screen; after that it
  // stays where the user put it.
  if (fresh) {
    QWidget* modal = QApplication::activeModalWidget();
    place_over(window, modal != nullptr ? modal : QApplication::activeWindow());
  }
  window->show();
  window->raise();
  window->activateWindow();
  return TRUE;
}

namespace qtwin {
QTextBrowser* help_browser() { return help_window() ? help_window()->browser() : nullptr; }
}  // namespace qtwin
