// Asking the user: message boxes and the open and save file dialogs.
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QShowEvent>
#include <QPushButton>
#include <cstring>
#include <vector>

#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_platform.h"

namespace {

// The low four bits of a box type choose the buttons and the next four the icon, so each mask
// isolates one choice: type 0x14 splits into 0x04 for the buttons and 0x10 for the icon.
constexpr UINT kButtonMask = 0x000F;
constexpr UINT kIconMask = 0x00F0;
constexpr int kMaxFilterPairs = 32;  // more pairs than any program passes; the rest is ignored
constexpr const char* kCancelText = "&Cancel";  // Cancel buttons, with their mnemonic
constexpr const char* kDefaultCaption = "Error";  // a message box given no caption

// --- Message boxes ------------------------------------------------------------------------
QMessageBox::Icon box_icon(UINT type) {
  switch (type & kIconMask) {
    case MB_ICONHAND: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

// MB_OK and any button set not listed here give a single OK button, so a box can always be
// answered.
QMessageBox::StandardButtons box_buttons(UINT type) {
  switch (type & kButtonMask) {
    case MB_OKCANCEL: return QMessageBox::Ok | QMessageBox::Cancel;
    case MB_YESNOCANCEL: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MB_YESNO: return QMessageBox::Yes | QMessageBox::No;
    default: return QMessageBox::Ok;
  }
}

// Cancel and every button without a case of its own count as IDCANCEL.
int answer_of(QMessageBox::StandardButton b) {
  switch (b) {
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    case QMessageBox::Ok: return IDOK;
    default: return IDCANCEL;
  }
}

// A message box shown centred over its window. Qt gives the box its size as it shows, so it is
// placed after that and before it is mapped.
class PlacedBox : public QMessageBox {
 public:
  explicit PlacedBox(QWidget* owner) : QMessageBox(owner), owner_(owner) {}

 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    place_over(this, owner_);
  }

 private:
  QPointer<QWidget> owner_;
};

// --- File dialogs -------------------------------------------------------------------------
// A pattern as the dialog matches it: "*.*" is every file, and letters match either case,
// as names do on the system the data files come from.
QString any_case_pattern(const QString& pattern) {
  if (pattern == "*.*") return "*";
  QString out;
  for (QChar c : pattern) {
    // Only letters with two distinct cases become a bracket pair; digits, dots and wildcards pass
    // through. "*.txt" turns into "*.[tT][xX][tT]".
    if (c.isLetter() && c.toLower() != c.toUpper())
      out += QString("[%1%2]").arg(c.toLower()).arg(c.toUpper());
    else
      out += c;
  }
  return out;
}

// lpstrFilter: pairs of a description and patterns separated by ';', ended by an empty
// string. The description is shown as it stands; the patterns follow it in parentheses.
QStringList name_filters(const char* list) {
  QStringList filters;
  const char* p = list;
  // Ends: at the empty string that closes the list, or after kMaxFilterPairs pairs.
  for (int pair = 0; p && *p && pair < kMaxFilterPairs; ++pair) {
    const QString description = QString::fromLatin1(p);
    // Steps over the string and its terminating zero, to the start of the next one.
    p += std::strlen(p) + 1;
    // A description with no patterns after it ends the list and adds no filter.
    if (!*p) break;
    QStringList patterns;
    for (const QString& pattern : QString::fromLatin1(p).split(';', Qt::SkipEmptyParts))
      patterns << any_case_pattern(pattern.trimmed());
    p += std::strlen(p) + 1;
    filters << description + " (" + patterns.join(' ') + ")";
  }
  return filters;
}

// 1 for the first filter. With its details hidden the dialog may report a filter by the
// description it shows.
int filter_index(const QStringList& filters, const QString& selected) {
  // Accepts the full filter text or just the description before " (". Where two filters share a
  // description, the first one wins.
  for (qsizetype i = 0; i < filters.size(); ++i)
    if (filters[i] == selected || filters[i].startsWith(selected + " (")) return int(i) + 1;
  return 1;
}

// The size counts the terminating zero, so a buffer of 8 takes at most 7 bytes of text. A null
// buffer or a zero size is left alone.
void copy_cut(char* dest, DWORD size, const QByteArray& bytes) {
  if (!dest || size == 0) return;
  const size_t n = std::min<size_t>(size_t(bytes.size()), size - 1);
  std::memcpy(dest, bytes.constData(), n);
  dest[n] = '\0';
}

BOOL run_file_dialog(OPENFILENAME* ofn, bool save) {
  if (!ofn || !ofn->lpstrFile || ofn->nMaxFile == 0) return FALSE;
  QFileDialog dialog(owner_widget(ofn->hwndOwner));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setLabelText(QFileDialog::Reject, kCancelText);
  dialog.setFileMode((ofn->Flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile
                                                      : QFileDialog::AnyFile);
  if (!(ofn->Flags & OFN_OVERWRITEPROMPT)) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setWindowTitle(ofn->lpstrTitle ? QString::fromLatin1(ofn->lpstrTitle)
                                        : (save ? "Save As" : "Open"));
  if (ofn->lpstrDefExt && *ofn->lpstrDefExt) dialog.setDefaultSuffix(ofn->lpstrDefExt);
  if (ofn->lpstrInitialDir && *ofn->lpstrInitialDir)
    dialog.setDirectory(QFile::decodeName(ofn->lpstrInitialDir));

  const QStringList filters = name_filters(ofn->lpstrFilter);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    const int index = std::clamp(int(ofn->nFilterIndex), 1, int(filters.size()));
    dialog.selectNameFilter(filters[index - 1]);
  }
  const std::string initial(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile));
  if (!initial.empty()) dialog.selectFile(QFile::decodeName(initial.c_str()));

  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return FALSE;
  const QString path = dialog.selectedFiles().first();
  const QByteArray bytes = QFile::encodeName(path);
  if (DWORD(bytes.size()) + 1 > ofn->nMaxFile) {
    const QString text = QString("The file name\n%1\nis too long: the program takes names of at "
                                 "most %2 characters.")
                             .arg(path)
                             .arg(ofn->nMaxFile - 1);
    MessageBox(ofn->hwndOwner, text.toUtf8().constData(), "File name too long", MB_OK | MB_ICONHAND);
    return FALSE;
  }
  copy_cut(ofn->lpstrFile, ofn->nMaxFile, bytes);
  const QByteArray title = QFile::encodeName(QFileInfo(path).fileName());
  copy_cut(ofn->lpstrFileTitle, ofn->nMaxFileTitle, title);
  ofn->nFileOffset = WORD(bytes.size() - title.size());
  const int dot = title.lastIndexOf('.');
  ofn->nFileExtension = dot < 0 ? 0 : WORD(ofn->nFileOffset + dot + 1);
  if (!filters.isEmpty()) ofn->nFilterIndex = DWORD(filter_index(filters, dialog.selectedNameFilter()));
  return TRUE;
}

}  // namespace

BOOL MessageBeep(UINT) {
  QApplication::beep();
  return TRUE;
}

int MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
  // A question asked as the window opens (a file that cannot be opened at start-up) waits for
  // the window to be placed on the screen, so that it shows over it.
  wait_until_placed(owner_widget(owner));
  PlacedBox box(owner_widget(owner));
  box.setWindowTitle(qt_text(caption ? caption : kDefaultCaption));
  box.setTextFormat(Qt::PlainText);
  box.setText(qt_text(text ? text : ""));
  box.setIcon(box_icon(type));
  const QMessageBox::StandardButtons buttons = box_buttons(type);
  box.setStandardButtons(buttons);
  if (QAbstractButton* cancel = box.button(QMessageBox::Cancel)) cancel->setText(kCancelText);
  if (buttons & QMessageBox::Cancel)
    box.setEscapeButton(QMessageBox::Cancel);
  else if (buttons == QMessageBox::Ok)
    box.setEscapeButton(QMessageBox::Ok);
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  if (!clicked) return (buttons & QMessageBox::Cancel) ? IDCANCEL : IDOK;
  return answer_of(box.standardButton(clicked));
}

// Opening and saving differ only in the flag, which sets the accept mode and the title used when
// the caller gives none.
BOOL GetOpenFileName(OPENFILENAME* ofn) { return run_file_dialog(ofn, false); }
BOOL GetSaveFileName(OPENFILENAME* ofn) { return run_file_dialog(ofn, true); }
