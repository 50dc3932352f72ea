// Qt backend questions: message boxes answer with the button pressed, file dialogs fill in the
// chosen name (with the default extension, and never past the caller's buffer), help opens once.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <climits>
#include <cstring>
#include <functional>

#include "platform/qt/qt_platform.h"
#include "platform/win.h"

namespace {

// Acts on the question once its own loop runs.
template <typename W>
void when_shown(std::function<void(W*)> act) {
  // MessageBox and the file dialogs block in a loop of their own, so the action has to be queued
  // before the call is made. A zero delay runs it on that loop's first chance, and act is copied
  // because when_shown has returned by then.
  QTimer::singleShot(0, [act] {
    auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
    // ASSERT_NE returns from the lambda only, which keeps act from ever running on a null pointer
    // when another kind of window is up.
    ASSERT_NE(w, nullptr);
    act(w);
  });
}

// Each row pairs a button set with the button to press and the id the call must return. The same
// three-button box is asked three times, so the answer has to follow the press and not the type.
TEST(QtMessageBox, ReturnsTheIdOfThePressedButton) {
  const struct {
    UINT type;
    QMessageBox::StandardButton press;
    int id;
  } cases[] = {
      {MB_YESNOCANCEL | MB_ICONQUESTION, QMessageBox::Yes, IDYES},
      {MB_YESNOCANCEL | MB_ICONQUESTION, QMessageBox::No, IDNO},
      {MB_YESNOCANCEL | MB_ICONQUESTION, QMessageBox::Cancel, IDCANCEL},
      {MB_OK | MB_ICONHAND, QMessageBox::Ok, IDOK},
      {MB_OKCANCEL, QMessageBox::Cancel, IDCANCEL},
      {MB_YESNO, QMessageBox::No, IDNO},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    QMessageBox::StandardButton press = c.press;
    when_shown<QMessageBox>([press](QMessageBox* box) { box->button(press)->click(); });
    EXPECT_EQ(MessageBox(nullptr, "Save current file first?", "Yorvane", c.type), c.id);
  }
}

TEST(QtMessageBox, ShowsTextCaptionAndIcon) {
  QString text, caption;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  // The locals can be captured by reference because MessageBox does not return until the box is
  // answered. They are read before the click, as the click closes the box.
  when_shown<QMessageBox>([&](QMessageBox* box) {
    text = box->text();
    caption = box->windowTitle();
    icon = box->icon();
    box->button(QMessageBox::Ok)->click();
  });
  // MB_OK is zero, so MB_ICONHAND alone still gives a box with an OK button for the lambda to
  // press.
  MessageBox(nullptr, "Can't open file!", "Yorvane for Windows Editor", MB_ICONHAND);
  EXPECT_EQ(text, "Can't open file!");
  EXPECT_EQ(caption, "Yorvane for Windows Editor");
  EXPECT_EQ(icon, QMessageBox::Critical);
}

TEST(QtMessageBox, EscapeAnswersCancel) {
  // No button is touched here: the key goes to the box itself, which has to turn it into its
  // Cancel answer.
  when_shown<QMessageBox>([](QMessageBox* box) {
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(box, &esc);
  });
  EXPECT_EQ(MessageBox(nullptr, "Save file before quitting?", "Y", MB_YESNOCANCEL | MB_ICONQUESTION),
            IDCANCEL);
}

// Applies a filter the way a dialog would: the text in the last pair of parentheses is split at
// spaces, and one matching pattern is enough. A label may hold parentheses of its own, so "Data
// (*.DAT) (*.a *.b)" yields "*.a" and "*.b". fromWildcard anchors the pattern, so the whole name
// has to match. Without parentheses the length works out as -1 and the whole filter is split.
bool listed_by(const QString& filter, const QString& name) {
  const qsizetype open = filter.lastIndexOf('(');
  const QString inner = filter.mid(open + 1, filter.lastIndexOf(')') - open - 1);
  for (const QString& pattern : inner.split(' ', Qt::SkipEmptyParts))
    if (QRegularExpression::fromWildcard(pattern, Qt::CaseSensitive).match(name).hasMatch())
      return true;
  return false;
}

// Label and pattern alternate, each ended by a NUL. The literal's own final NUL follows the last
// written one, and that double NUL ends the list.
const char kFilter[] = "Yorvane Data Files (*.DAT)\0*.DAT\0All Files (*.*)\0*.*\0";

class QtFileDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Fields a test does not set, such as lpstrDefExt and Flags, must read as null or zero and not
    // as leftover memory.
    std::memset(&ofn_, 0, sizeof ofn_);
    ofn_.lStructSize = 72;
    ofn_.lpstrFilter = kFilter;
    // Filters are numbered from 1, so this selects the data files pair.
    ofn_.nFilterIndex = 1;
    ofn_.lpstrFile = name_;
    ofn_.nMaxFile = sizeof name_;
    ofn_.lpstrFileTitle = title_;
    ofn_.nMaxFileTitle = sizeof title_;
    // lpstrFile is read as well as written: an empty string means the dialog starts without a
    // proposed name.
    name_[0] = '\0';
  }
  // Encodes the path to the file system's bytes, the form in which the char buffers hold it, so
  // that results can be compared byte for byte.
  std::string in_dir(const char* file) {
    return QFile::encodeName(QDir(dir_.path()).filePath(file)).toStdString();
  }
  // Types a name into the dialog and accepts it.
  void answer_with(const std::string& path, QStringList* filtersSeen = nullptr) {
    // The path is captured by value because the lambda runs after answer_with has returned. The
    // filtersSeen pointer must stay valid until the dialog call is over.
    when_shown<QFileDialog>([path, filtersSeen](QFileDialog* d) {
      if (filtersSeen) *filtersSeen = d->nameFilters();
      d->selectFile(QFile::decodeName(path.c_str()));
      // QFileDialog makes accept() protected while QDialog has it public. The call is virtual, so
      // the file dialog's own checks still run.
      static_cast<QDialog*>(d)->accept();  // as the Save or Open button does
    });
  }
  QTemporaryDir dir_;
  OPENFILENAME ofn_;
  char name_[PATH_MAX];
  char title_[80];
};

TEST_F(QtFileDialogs, SaveAppendsTheDefaultExtensionToANameWithout) {
  ofn_.lpstrDefExt = "DAT";
  ofn_.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
  answer_with(in_dir("countdown"));
  ASSERT_TRUE(GetSaveFileName(&ofn_));
  EXPECT_EQ(std::string(name_), in_dir("countdown.DAT"));
  EXPECT_STREQ(title_, "countdown.DAT");
  // nFileOffset is the index of the name behind the last slash, and nFileExtension the index just
  // behind the dot. For "/tmp/x/countdown.DAT" they are 7 and 17.
  EXPECT_EQ(std::string(name_ + ofn_.nFileOffset), "countdown.DAT");
  EXPECT_STREQ(name_ + ofn_.nFileExtension, "DAT");
}

TEST_F(QtFileDialogs, SaveKeepsAnExtensionAndAsksNothingAboutAnExistingFile) {
  const std::string path = in_dir("old.txt");
  QFile f(QFile::decodeName(path.c_str()));
  // Opening for writing creates an empty file, so the name to be saved already exists.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  // A default extension is offered on purpose: "old.txt" must not become "old.txt.DAT".
  ofn_.lpstrDefExt = "DAT";
  ofn_.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
  answer_with(path);
  ASSERT_TRUE(GetSaveFileName(&ofn_));  // no overwrite question holds it up
  EXPECT_EQ(std::string(name_), path);
}

TEST_F(QtFileDialogs, OpenShowsTheFiltersAndReturnsAnExistingFile) {
  const std::string path = in_dir("yorv.dat");
  QFile f(QFile::decodeName(path.c_str()));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  ofn_.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
  QStringList filters;
  answer_with(path, &filters);
  ASSERT_TRUE(GetOpenFileName(&ofn_));
  EXPECT_EQ(std::string(name_), path);
  EXPECT_EQ(ofn_.nFilterIndex, 1u);
  // Two label and pattern pairs in kFilter must give two entries, in the same order.
  ASSERT_EQ(filters.size(), 2);
  EXPECT_TRUE(filters[0].startsWith("Yorvane Data Files (*.DAT)"));
  EXPECT_TRUE(filters[1].startsWith("All Files (*.*)"));
  // The dialog lists names case-sensitively by the patterns in the last parentheses: data
  // files must match in any case, and "*.*" every name, with a dot or without.
  const struct {
    int filter;
    const char* name;
    bool listed;
  } cases[] = {{0, "yorv.dat", true}, {0, "YORV.DAT", true}, {0, "Yorv.Dat", true},
               {0, "yorv.txt", false}, {0, "dat", false},    {1, "README", true},
               {1, "a.b", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(listed_by(filters[c.filter], c.name), c.listed);
  }
}

TEST_F(QtFileDialogs, APathOfThreeHundredCharactersComesBackWhole) {
  QString folder = dir_.path();
  // A single name is commonly limited to 255 bytes, so the length is spread over two nested
  // folders of 120 characters each.
  for (int i = 0; i < 2; i++) {
    folder += "/" + QString(120, QChar('f'));
    ASSERT_TRUE(QDir().mkdir(folder));
  }
  const std::string base = QFile::encodeName(folder).toStdString() + "/";
  // The stem fills up whatever the folders leave. With a temporary path of 20 bytes the base is 20
  // + 2 * 121 + 1 = 263, so 33 letters and ".DAT" make 300. The temporary path has to stay below
  // 53 bytes for a stem to remain.
  const std::string path = base + std::string(300 - base.size() - 4, 'n') + ".DAT";
  ASSERT_EQ(path.size(), 300u);
  for (bool save : {true, false}) {
    SCOPED_TRACE(save ? "save" : "open");
    QFile f(QFile::decodeName(path.c_str()));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // Clears the name left by the save pass, so the open pass cannot succeed on an old result.
    name_[0] = '\0';
    ofn_.Flags = save ? OFN_HIDEREADONLY | OFN_PATHMUSTEXIST : OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    answer_with(path);
    ASSERT_TRUE(save ? GetSaveFileName(&ofn_) : GetOpenFileName(&ofn_));
    EXPECT_EQ(std::string(name_), path);
    EXPECT_EQ(size_t(ofn_.nFileOffset), base.size());
  }
}

TEST_F(QtFileDialogs, CancelReturnsZero) {
  std::strcpy(name_, "YORV.DAT");
  // Closes the dialog without a choice, although the buffer already proposes a name.
  when_shown<QFileDialog>([](QFileDialog* d) { d->reject(); });
  EXPECT_FALSE(GetOpenFileName(&ofn_));
}

TEST_F(QtFileDialogs, ANameLongerThanTheBufferIsRefusedWithAMessage) {
  // The file name alone is 18 characters, or 22 with ".DAT", so it cannot fit in 16 bytes whatever
  // the folder is.
  char small[16] = "";
  ofn_.lpstrFile = small;
  ofn_.nMaxFile = sizeof small;
  ofn_.lpstrDefExt = "DAT";
  const std::string path = in_dir("a-rather-long-name");
  QString message;
  answer_with(path);
  // The message box comes after the file dialog has closed: watch for it.
  QTimer watch;
  // The single shot of answer_with is used up by the file dialog, so this one polls. While the
  // file dialog is the modal window the cast gives null and the tick does nothing. The timer stops
  // before the click so that the box is answered once.
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      watch.stop();
      message = box->text();
      box->button(QMessageBox::Ok)->click();
    }
  });
  // Has to start before GetSaveFileName, which returns only when both windows have been dealt
  // with.
  watch.start(5);
  EXPECT_FALSE(GetSaveFileName(&ofn_));
  EXPECT_TRUE(message.contains("too long"));
  EXPECT_EQ(small[15], '\0');
  // A refused name leaves no cut-off path behind that a caller could take for a real one.
  EXPECT_STREQ(small, "");
}

TEST(QtHelp, ContentsOpenOneWindowOnTheHelpDocumentAndQuitClosesIt) {
  // Counts visible top-level windows with a text browser somewhere inside. findChild looks at
  // descendants only, so the browser has to sit in a window and not be one.
  auto helpWindows = [] {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->findChild<QTextBrowser*>() && w->isVisible()) ++n;
    return n;
  };
  ASSERT_TRUE(WinHelp(nullptr, "yorv.hlp", HELP_CONTENTS, 0));
  // The second request must reuse the window of the first, which is why the count below is 1.
  ASSERT_TRUE(WinHelp(nullptr, "yorv.hlp", HELP_CONTENTS, 0));
  EXPECT_EQ(helpWindows(), 1);
  QTextBrowser* help = qtwin::help_browser();
  ASSERT_NE(help, nullptr);
  EXPECT_FALSE(help->toPlainText().isEmpty());
  EXPECT_TRUE(WinHelp(nullptr, "yorv.hlp", HELP_QUIT, 0));
  // Only visible windows are counted, so hiding the window on HELP_QUIT passes as well as deleting
  // it.
  EXPECT_EQ(helpWindows(), 0);
}

}  // namespace
