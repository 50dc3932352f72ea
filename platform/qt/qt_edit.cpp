// "EDIT" boxes: a QLineEdit for one line, a QPlainTextEdit for ES_MULTILINE. Their text is
// UTF-8; offsets count its bytes, and the multi-line box reports and takes CR LF and counts it
// as two.
#include <QApplication>
#include <QAbstractUndoItem>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QValidator>
#include <climits>

#include "platform/qt/qt_backend.h"
#include "platform/text_encoding.h"

namespace {

// Bytes of a lone CR or LF have no character of their own in a text document, whose line
// breaks are paragraphs; they travel as private-use characters so that they come back as
// they went in.
constexpr char16_t kLoneCR = u'\uE00D';
constexpr char16_t kLoneLF = u'\uE00A';
constexpr char16_t kParagraph = u'\u2029';
constexpr char16_t kLineSeparator = u'\u2028';
// QLineEdit keeps 2 pixels on each side of the text inside its contents, and the caret
// needs one more.
constexpr int kLineInnerMargin = 2;
constexpr int kCaretWidth = 1;

bool is_break(QChar c) { return c == kParagraph || c == kLineSeparator; }

// The bytes a unit of the box's UTF-16 text stands for in its UTF-8 text: a line break is
// CR LF, each half of a surrogate pair is half of the pair's four bytes, a lone half is the
// replacement character it is handed out as.
int utf8_units(QChar c) {
  const char16_t u = c.unicode();
  if (u < 0x80) return 1;
  if (is_break(c)) return 2;
  if (u < 0x800) return 2;
  if (c.isSurrogate()) return 2;
  return 3;
}

// Multi-line box text from UTF-8: CR LF is a line break.
QString box_text(const std::string& bytes) {
  QString s;
  s.reserve(qsizetype(bytes.size()));
  // Ends: every round takes at least one byte.
  for (size_t i = 0; i < bytes.size();) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (b == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      s.append('\n');
      i += 2;
    } else if (b == '\r') {
      s.append(QChar(kLoneCR));
      ++i;
    } else if (b == '\n') {
      s.append(QChar(kLoneLF));
      ++i;
    } else if (b < 0x80) {
      s.append(QChar(b));
      ++i;
    } else {
      int len = 1;
      const char32_t c = char_at(bytes.data() + i, bytes.size() - i, &len);
      s.append(QString::fromUcs4(&c, 1));
      i += size_t(len);
    }
  }
  return s;
}

// UTF-8 from a multi-line box's raw text, where paragraphs end in U+2029.
std::string box_bytes(const QString& raw) {
  std::string out;
  out.reserve(size_t(raw.size()) + 64);
  for (qsizetype i = 0; i < raw.size(); ++i) {
    const QChar c = raw[i];
    if (is_break(c)) {
      out += "\r\n";
    } else if (c == kLoneCR) {
      out += '\r';
    } else if (c == kLoneLF) {
      out += '\n';
    } else if (c.unicode() < 0x80) {
      out += char(c.unicode());
    } else if (c.isHighSurrogate() && i + 1 < raw.size() && raw[i + 1].isLowSurrogate()) {
      append_utf8(out, QChar::surrogateToUcs4(c, raw[i + 1]));
      ++i;
    } else {
      append_utf8(out, c.isSurrogate() ? char32_t(QChar::ReplacementCharacter) : c.unicode());
    }
  }
  return out;
}

// Text that the user pastes: line breaks of any kind become one break.
QString pasted_text(const QString& text) {
  QString s = text;
  s.replace("\r\n", "\n").replace('\r', '\n');
  return s;
}

int width_in_bytes(const QString& raw) {
  qsizetype n = 0;
  for (QChar c : raw) n += utf8_units(c);
  return int(std::min<qsizetype>(n, INT_MAX));
}

// Offset in the UTF-8 text with line ends counted as two, from a document position.
int byte_offset(const QString& raw, int pos) {
  pos = std::clamp(pos, 0, int(raw.size()));
  int n = 0;
  for (int i = 0; i < pos; ++i) n += utf8_units(raw[i]);
  return n;
}

// Document position of an offset in the UTF-8 text with line ends counted as two; an offset
// inside a line end or a character goes to its start, one past the text to the end.
int document_pos(const QString& raw, long offset) {
  long at = 0;
  int i = 0;
  // Ends: i grows to the text's size at most.
  for (; i < raw.size(); ++i) {
    const bool pair = raw[i].isHighSurrogate() && i + 1 < raw.size() && raw[i + 1].isLowSurrogate();
    const int step = pair ? 4 : utf8_units(raw[i]);
    if (at + step > offset) break;
    at += step;
    if (pair) ++i;
  }
  return i;
}

// Offset of a line's first character: the bytes of every line before it, each ended by one
// break character of the document, which counts as two (CR LF).
int block_offset(const QTextBlock& block) {
  return byte_offset(block.document()->toRawText(), block.position());
}

// Characters of a one-line box's text (a surrogate pair is one).
int char_length(const QString& text) { return int(text.toUcs4().size()); }

// A one-line box takes no more characters than its limit, and without ES_AUTOHSCROLL no more
// text than its width shows. A keystroke refused at the limit tells the parent (EN_MAXTEXT).
class FitValidator : public QValidator {
 public:
  FitValidator(LineEditBox* box, HWND hwnd) : QValidator(box), box_(box), hwnd_(hwnd) {}
  State validate(QString& input, int&) const override {
    // Shorter text is always taken, so that an over-long text set by the program can be cut.
    if (input.size() <= box_->accepted_length()) return Acceptable;
    if (is_live(hwnd_) && hwnd_->limit > 0 && char_length(input) > hwnd_->limit) {
      notify_parent(hwnd_, EN_MAXTEXT);
      return Invalid;
    }
    if (box_->fit_width() && !box_->fits(input)) return Invalid;
    return Acceptable;
  }

 private:
  LineEditBox* box_;
  HWND hwnd_;
};

LineEditBox* line_box(HWND hwnd) { return qobject_cast<LineEditBox*>(hwnd->outer.data()); }
TextEditBox* text_box(HWND hwnd) { return qobject_cast<TextEditBox*>(hwnd->outer.data()); }

void caret_moved(HWND hwnd) {
  if (is_live(hwnd) && (hwnd->eventMask & ENM_SELCHANGE)) notify_parent(hwnd, EN_SELCHANGE);
}

void mark_user_change(HWND hwnd) {
  hwnd->modified = true;
  notify_parent(hwnd, EN_CHANGE);
}

// The clipboard commands, alike for both kinds of box, which Qt gives no common base for them.
template <class Box>
void clipboard_command(Box* box, UINT msg) {
  if (msg == WM_CUT) box->cut();
  if (msg == WM_COPY) box->copy();
  if (msg == WM_PASTE) box->paste();
}

// The undo messages of a one-line box. Its own undo does not report a change as the user's, so
// a step that changed the text is marked here.
LRESULT line_undo(HWND hwnd, LineEditBox* box, UINT msg) {
  const bool can = msg == EM_UNDO || msg == EM_CANUNDO ? box->isUndoAvailable()
                                                        : box->isRedoAvailable();
  if (!can || msg == EM_CANUNDO || msg == EM_CANREDO) return can ? 1 : 0;
  const QString before = box->text();
  if (msg == EM_UNDO)
    box->undo();
  else
    box->redo();
  if (box->text() != before) mark_user_change(hwnd);
  return 1;
}

// --- One-line boxes -----------------------------------------------------------------------
LRESULT line_message(HWND hwnd, LineEditBox* box, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case EM_GETSEL: {
      const QString text = box->text();
      const int start = byte_offset(
          text, box->hasSelectedText() ? box->selectionStart() : box->cursorPosition());
      const int end = box->hasSelectedText() ? byte_offset(text, box->selectionEnd()) : start;
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = DWORD(start);
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = DWORD(end);
      return LRESULT(MAKELONG(WORD(std::min(start, 0xFFFF)), WORD(std::min(end, 0xFFFF))));
    }
    case EM_SETSEL: {
      const QString text = box->text();
      const int len = int(text.size());
      const long start = long(intptr_t(wParam));
      const long end = long(lParam);
      if (start < 0) {
        box->deselect();
        return 1;
      }
      const int s = document_pos(text, start);
      const int e = end < 0 ? len : document_pos(text, end);
      box->setSelection(s, e - s);
      return 1;
    }
    case EM_LIMITTEXT:
      hwnd->limit = int(std::min<WPARAM>(wParam, INT_MAX));
      return 0;
    case EM_REPLACESEL: {
      // The program's change: no edit signal, so the modify flag stays as it is.
      const QString put = qt_text(lParam ? reinterpret_cast<const char*>(lParam) : "");
      const QSignalBlocker quiet(box);
      box->insert(put);
      return 0;
    }
    case WM_CHAR: {
      // As typing: the box's edit signal marks the change, and the width rule applies.
      const char32_t c = char32_t(wParam);
      if (c == '\b') {
        box->backspace();
      } else if (c >= 0x20 && c != 0x7F && c <= 0x10FFFF) {
        box->insert(QString::fromUcs4(&c, 1));
      }
      return 0;
    }
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE:
      clipboard_command(box, msg);
      return 0;
    case WM_CLEAR:
      if (box->hasSelectedText()) box->del();
      return 0;
    case EM_UNDO:
    case EM_REDO:
    case EM_CANUNDO:
    case EM_CANREDO:
      return line_undo(hwnd, box, msg);
    case EM_GETCARETINDEX:
      return byte_offset(box->text(), box->cursorPosition());
    case EM_LINEFROMCHAR:
      return 0;
    case EM_LINEINDEX:
      return intptr_t(wParam) <= 0 ? 0 : -1;
    default:
      return 0;
  }
}

// --- Multi-line boxes ---------------------------------------------------------------------
void type_char(TextEditBox* box, char32_t b) {
  QTextCursor cursor = box->textCursor();
  if (b == '\b') {
    if (!cursor.hasSelection() && cursor.atStart()) return;
    cursor.deletePreviousChar();
  } else if (b == '\r' || b == '\n' || b == '\t' || (b >= 0x20 && b != 0x7F && b <= 0x10FFFF)) {
    const bool lineEnd = b == '\r' || b == '\n';
    std::string bytes;
    append_utf8(bytes, b);
    if (!cursor.hasSelection() && box->room() < (lineEnd ? 2 : int(bytes.size()))) return;
    cursor.insertText(lineEnd ? QString('\n') : QString::fromUcs4(&b, 1));
  } else {
    return;  // other control characters are not typed
  }
  box->setTextCursor(cursor);  // the box's change signal marks the modification
  box->ensureCursorVisible();
}

// The program's replacement of the selection: one edit block, so one step of the box's undo,
// which setPlainText would have emptied; the modify flag is left alone.
// Marks the end of a step of the program's: typing just after it would otherwise join the
// step (the document joins an insert to the one before it), and one undo would take both back.
class StepEnd : public QAbstractUndoItem {
 public:
  void undo() override {}
  void redo() override {}
};

void replace_selection(TextEditBox* box, const char* bytes) {
  box->begin_quiet();
  QTextCursor cursor = box->textCursor();
  cursor.beginEditBlock();
  cursor.insertText(box_text(bytes));
  box->document()->appendUndoItem(new StepEnd);
  cursor.endEditBlock();
  box->setTextCursor(cursor);
  box->end_quiet();
}

LRESULT text_message(HWND hwnd, TextEditBox* box, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case EM_GETSEL: {
      const QString raw = box->document()->toRawText();
      const QTextCursor c = box->textCursor();
      const int start = byte_offset(raw, c.selectionStart());
      const int end = byte_offset(raw, c.selectionEnd());
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = DWORD(start);
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = DWORD(end);
      return LRESULT(MAKELONG(WORD(std::min(start, 0xFFFF)), WORD(std::min(end, 0xFFFF))));
    }
    case EM_SETSEL: {
      const QString raw = box->document()->toRawText();
      const long start = long(intptr_t(wParam));
      const long end = long(lParam);
      QTextCursor c = box->textCursor();
      if (start < 0) {
        c.clearSelection();
      } else {
        c.setPosition(document_pos(raw, start));
        c.setPosition(end < 0 ? int(raw.size()) : document_pos(raw, end), QTextCursor::KeepAnchor);
      }
      box->setTextCursor(c);
      return 1;
    }
    case EM_SCROLLCARET:
      box->ensureCursorVisible();
      return 1;
    case EM_LIMITTEXT:
      hwnd->limit = int(std::min<WPARAM>(wParam, INT_MAX));
      return 0;
    case WM_CHAR:
      type_char(box, char32_t(wParam));
      return 0;
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE:
      clipboard_command(box, msg);
      return 0;
    case WM_CLEAR:
      box->textCursor().removeSelectedText();
      return 0;
    case EM_REPLACESEL:
      replace_selection(box, lParam ? reinterpret_cast<const char*>(lParam) : "");
      return 0;
    case EM_CANUNDO:
      return box->document()->isUndoAvailable() ? 1 : 0;
    case EM_CANREDO:
      return box->document()->isRedoAvailable() ? 1 : 0;
    case EM_UNDO:
    case EM_REDO: {
      // The document's own change signal marks the step as the user's.
      QTextDocument* doc = box->document();
      const bool can = msg == EM_UNDO ? doc->isUndoAvailable() : doc->isRedoAvailable();
      if (msg == EM_UNDO)
        box->undo();
      else
        box->redo();
      return can ? 1 : 0;
    }
    case EM_GETCARETINDEX:
      return byte_offset(box->document()->toRawText(), box->textCursor().position());
    case EM_LINEFROMCHAR: {
      const long offset = long(intptr_t(wParam));
      if (offset < 0) return box->textCursor().blockNumber();
      const int pos = document_pos(box->document()->toRawText(), offset);
      return box->document()->findBlock(pos).blockNumber();
    }
    case EM_LINEINDEX: {
      const int line = int(intptr_t(wParam));
      const QTextBlock block = line < 0 ? box->textCursor().block()
                                        : box->document()->findBlockByNumber(line);
      return block.isValid() ? block_offset(block) : -1;
    }
    default:
      return 0;
  }
}

}  // namespace

HWND create_edit(DWORD style, int x, int y, int width, int height, HWND parent, int id) {
  HWND hwnd = new_window(WinKind::Edit);
  hwnd->className = "EDIT";
  hwnd->style = style;
  hwnd->parent = parent;
  hwnd->id = id;
  QWidget* host = child_host(parent);
  QWidget* w;
  if (style & ES_MULTILINE) {
    w = new TextEditBox(hwnd, host);
  } else {
    w = new LineEditBox(hwnd, host, !(style & ES_AUTOHSCROLL));
  }
  const QPoint origin = client_origin(parent);
  w->setGeometry(origin.x() + x, origin.y() + y, std::max(width, 0), std::max(height, 0));
  hwnd->outer = w;
  attach(hwnd, w);
  if (style & WS_VISIBLE) w->show();
  return hwnd;
}

LRESULT edit_message(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case EM_GETMODIFY:
      return hwnd->modified ? 1 : 0;
    case EM_SETMODIFY:
      hwnd->modified = wParam != 0;
      return 0;
    case EM_SETEVENTMASK:
      hwnd->eventMask = DWORD(wParam);
      return 0;
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
      return DefWindowProc(hwnd, msg, wParam, lParam);
    default:
      break;
  }
  if (LineEditBox* box = line_box(hwnd)) return line_message(hwnd, box, msg, wParam, lParam);
  if (TextEditBox* box = text_box(hwnd)) return text_message(hwnd, box, msg, wParam, lParam);
  return 0;
}

std::string edit_text(HWND hwnd) {
  if (LineEditBox* box = line_box(hwnd)) return text_bytes(box->text());
  if (TextEditBox* box = text_box(hwnd)) return box_bytes(box->document()->toRawText());
  return std::string();
}

void edit_set_text(HWND hwnd, const std::string& text) {
  if (LineEditBox* box = line_box(hwnd)) {
    box->setText(qt_text(text));
    box->setCursorPosition(0);
  } else if (TextEditBox* box = text_box(hwnd)) {
    box->begin_quiet();
    box->setPlainText(box_text(text));
    box->end_quiet();
  }
}

// --- Widgets --------------------------------------------------------------------------------
LineEditBox::LineEditBox(HWND hwnd, QWidget* parent, bool fitWidth)
    : QLineEdit(parent), hwnd_(hwnd), fitWidth_(fitWidth) {
  setValidator(new FitValidator(this, hwnd));
  // The control holds the changed text while it is validated; the length before the change
  // is kept here.
  connect(this, &QLineEdit::textChanged, this,
          [this](const QString& text) { acceptedLength_ = text.size(); });
  connect(this, &QLineEdit::textEdited, this, [this] {
    if (is_live(hwnd_)) mark_user_change(hwnd_);
  });
  connect(this, &QLineEdit::cursorPositionChanged, this, [this] { caret_moved(hwnd_); });
}

// A dropped file opens; dropped text goes in as the box takes it.
void LineEditBox::dragEnterEvent(QDragEnterEvent* event) {
  if (drags_files(event->mimeData()))
    event->acceptProposedAction();
  else
    QLineEdit::dragEnterEvent(event);
}

void LineEditBox::dragMoveEvent(QDragMoveEvent* event) {
  if (drags_files(event->mimeData()))
    event->acceptProposedAction();
  else
    QLineEdit::dragMoveEvent(event);
}

void LineEditBox::dropEvent(QDropEvent* event) {
  if (drop_files(hwnd_, event->mimeData()))
    event->acceptProposedAction();
  else
    QLineEdit::dropEvent(event);
}

bool LineEditBox::fits(const QString& text) const {
  QStyleOptionFrame opt;
  initStyleOption(&opt);
  const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this);
  const QMargins m = textMargins();
  const int room =
      contents.width() - m.left() - m.right() - 2 * kLineInnerMargin - kCaretWidth;
  return fontMetrics().horizontalAdvance(text) <= room;
}

TextEditBox::TextEditBox(HWND hwnd, QWidget* parent) : QPlainTextEdit(parent), hwnd_(hwnd) {
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy((hwnd->style & WS_VSCROLL) ? Qt::ScrollBarAlwaysOn
                                                       : Qt::ScrollBarAsNeeded);
  setTabChangesFocus(false);
  connect(this, &QPlainTextEdit::textChanged, this, [this] {
    if (quiet_ == 0 && is_live(hwnd_)) mark_user_change(hwnd_);
  });
  connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] { caret_moved(hwnd_); });
}

int TextEditBox::room() const {
  if (!is_live(hwnd_) || hwnd_->limit <= 0) return INT_MAX;
  return hwnd_->limit - width_in_bytes(document()->toRawText());
}

void TextEditBox::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  const QString text = event->text();
  const bool typing = enter || (!text.isEmpty() && text[0].isPrint());
  if (typing && !textCursor().hasSelection() && room() < (enter ? 2 : width_in_bytes(text))) {
    event->accept();  // the limit is reached
    return;
  }
  const QString typed = pasted_text(text);
  if (enter || typed != text) {
    // Shift+Enter would make a line separator: every line end is a plain CR LF.
    insertPlainText(enter ? QString("\n") : typed);
    ensureCursorVisible();
    event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

// A dropped file is opened rather than its address typed in; dropped text is inserted at the
// drop point as a paste is.
bool TextEditBox::canInsertFromMimeData(const QMimeData* source) const {
  return drags_files(source) || QPlainTextEdit::canInsertFromMimeData(source);
}

void TextEditBox::insertFromMimeData(const QMimeData* source) {
  if (drop_files(hwnd_, source)) return;
  if (!source || !source->hasText()) return;
  QString text = pasted_text(source->text()).replace(QChar('\n'), QChar(kParagraph));
  const int selected = width_in_bytes(textCursor().selection().toRawText());
  const long room = long(this->room()) + selected;
  // Cut the pasted text where it would pass the limit, never inside a line end.
  if (width_in_bytes(text) > room) text = text.left(document_pos(text, room));
  text.replace(QChar(kParagraph), QChar('\n'));
  insertPlainText(text);
  ensureCursorVisible();
}
