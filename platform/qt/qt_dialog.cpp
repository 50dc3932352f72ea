// Modal dialogs built from the program's templates: controls placed in dialog units of the
// dialog font, their user actions sent to the dialog procedure, and the dialog-item calls.
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QPainter>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_platform.h"

namespace {

constexpr int kIconPixels = 32;         // a static icon is drawn at the icon's own size
constexpr const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// Dialog units: a quarter of the font's average character width across, an eighth of its
// height down.
struct DialogUnits {
  int cw, ch;
  QRect rect(int x, int y, int cx, int cy) const {
    return QRect(x * cw / 4, y * ch / 8, cx * cw / 4, cy * ch / 8);
  }
};

DialogUnits units_of(const QFont& font) {
  const QFontMetrics fm(font);
  const int letters = int(std::strlen(kAlphabet));
  return DialogUnits{(fm.horizontalAdvance(QString::fromLatin1(kAlphabet)) / (letters / 2) + 1) / 2,
                     fm.height()};
}

// Every dialog is set in the desktop's font, whatever face and size its template names: the
// dialog units follow it, so the dialog grows with a large desktop font.
QFont dialog_font() { return QApplication::font(); }

// A label whose text marks a mnemonic ("&Month", not "&&") labels the control after it.
bool has_mnemonic(const char* text) {
  for (const char* p = text; p && *p; ++p) {
    if (*p != '&') continue;
    if (p[1] != '&' && p[1] != '\0') return true;
    ++p;
  }
  return false;
}

// A radio button that leaves its mark alone when clicked: the dialog procedure checks it.
class ManualRadioButton : public QRadioButton {
 public:
  using QRadioButton::QRadioButton;

 protected:
  void nextCheckState() override {}
};

// A label's text as a name: without its mnemonic and without the colon that ends it.
QString spoken_label(const QString& text) {
  QString s = strip_mnemonics(text).trimmed();
  if (s.endsWith(QLatin1Char(':'))) s.chop(1);
  return s;
}

// A frame with its caption on the top line, as the templates place their controls around.
class GroupFrame : public QWidget {
 public:
  using QWidget::QWidget;
  void set_title(const QString& title) {
    title_ = strip_mnemonics(title);
    setAccessibleName(spoken_label(title_));
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QFontMetrics fm(font());
    const QRect box = rect().adjusted(0, fm.height() / 2, -2, -2);
    p.setPen(palette().color(QPalette::Light));
    p.drawRect(box.translated(1, 1));
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(box);
    if (title_.isEmpty()) return;
    const QRect caption(kCaptionIndent, 0, fm.horizontalAdvance(title_) + 2 * kCaptionPadding,
                        fm.height());
    p.fillRect(caption, palette().window());
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(caption, Qt::AlignCenter, title_);
  }

 private:
  static constexpr int kCaptionIndent = 6;
  static constexpr int kCaptionPadding = 2;
  QString title_;
};

QAbstractButton* button_of(HWND hwnd) {
  if (!is_live(hwnd) || hwnd->kind != WinKind::Control) return nullptr;
  return qobject_cast<QAbstractButton*>(hwnd->outer.data());
}



// Frames, labels and icons let clicks through to the controls around them. Frames lie below
// everything; labels paint their background, so that a label on a frame's line hides the line.
void make_backdrop(QWidget* w, ControlKind kind) {
  w->setAttribute(Qt::WA_TransparentForMouseEvents);
  w->setFocusPolicy(Qt::NoFocus);
  if (kind == ControlKind::GroupBox)
    w->lower();
  else
    w->setAutoFillBackground(true);
}

QWidget* make_button(HWND hwnd, const ControlTemplate& c, QWidget* host) {
  QAbstractButton* b;
  switch (c.kind) {
    case ControlKind::RadioButton: {
      auto* r = new ManualRadioButton(host);
      r->setAutoExclusive(false);
      b = r;
      break;
    }
    case ControlKind::CheckBox:
      b = new QCheckBox(host);
      break;
    default: {
      auto* p = new QPushButton(host);
      p->setAutoDefault(true);
      p->setDefault(c.kind == ControlKind::DefPushButton);
      b = p;
      break;
    }
  }
  QObject::connect(b, &QAbstractButton::clicked, b, [hwnd] { notify_parent(hwnd, BN_CLICKED); });
  return b;
}

// A drop-down list that shows its entries whole: the closed box is never narrower than its
// longest entry beside the arrow (the template's width is the least it takes), and the opened
// list is as wide as that entry and shows every entry, as far as the screen has room.
class TemplateComboBox : public QComboBox {
 public:
  TemplateComboBox(QWidget* parent, int templateWidth)
      : QComboBox(parent), templateWidth_(templateWidth) {
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
  }
  // Called after the entries change.
  void fit_entries() { resize(std::max(templateWidth_, sizeHint().width()), height()); }

 protected:
  void showPopup() override {
    QAbstractItemView* list = view();
    const int entries = list->sizeHintForColumn(0) + 2 * list->frameWidth() +
                        list->verticalScrollBar()->sizeHint().width();
    list->setMinimumWidth(std::max(width(), entries));
    setMaxVisibleItems(std::max(1, count()));  // the popup keeps to the screen by itself
    QComboBox::showPopup();
  }

 private:
  int templateWidth_;
};

QWidget* make_combo(HWND hwnd, const QRect& r, QWidget* host) {
  auto* combo = new TemplateComboBox(host, r.width());
  combo->setEditable(false);
  combo->setStyleSheet("QComboBox { combobox-popup: 0; }");  // a list below the box, not a menu
  // The template's height is that of the opened list; the closed box has its normal height.
  combo->setGeometry(r.x(), r.y(), r.width(), combo->sizeHint().height());
  // Only a user's new choice notifies: the CB_ messages change the list with its signals
  // blocked, and choosing the entry that is already selected changes nothing.
  QObject::connect(combo, &QComboBox::currentIndexChanged, combo,
                   [hwnd](int) { notify_parent(hwnd, CBN_SELCHANGE); });
  return combo;
}

TemplateComboBox* combo_of(HWND hwnd) {
  if (!is_live(hwnd) || hwnd->kind != WinKind::Control) return nullptr;
  return dynamic_cast<TemplateComboBox*>(hwnd->outer.data());
}

HWND create_control(HWND dlg, QWidget* host, const ControlTemplate& c, const DialogUnits& u) {
  const QRect r = u.rect(c.x, c.y, c.cx, c.cy);
  if (c.kind == ControlKind::Edit) {
    // Dialog boxes scroll within their width rather than refuse what does not fit.
    HWND box = create_edit(c.style | WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, r.x(),
                           r.y(), r.width(), r.height(), dlg, c.id);
    if (c.name && box && box->outer) box->outer->setAccessibleName(QString::fromLatin1(c.name));
    return box;
  }
  HWND hwnd = new_window(WinKind::Control);
  hwnd->parent = dlg;
  hwnd->id = c.id;
  hwnd->style = c.style;
  hwnd->control = c.kind;
  QWidget* w = nullptr;
  switch (c.kind) {
    case ControlKind::GroupBox:
      w = new GroupFrame(host);
      w->setProperty(kFrameProperty, true);
      break;
    case ControlKind::Label: {
      auto* l = new QLabel(host);
      l->setTextFormat(Qt::PlainText);
      l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      w = l;
      break;
    }
    case ControlKind::Icon: {
      auto* l = new QLabel(host);
      // "ClockIco" is the one icon the backend knows.
      if (LoadIcon(qtwin::instance(), c.text))
        l->setPixmap(qtwin::clock_icon().pixmap(kIconPixels, kIconPixels));
      w = l;
      break;
    }
    case ControlKind::ComboList:
      w = make_combo(hwnd, r, host);
      break;
    default:
      w = make_button(hwnd, c, host);
      break;
  }
  hwnd->outer = w;
  attach(hwnd, w);
  if (c.kind != ControlKind::ComboList) {
    w->setGeometry(c.kind == ControlKind::Icon ? QRect(r.topLeft(), QSize(kIconPixels, kIconPixels))
                                               : r);
  }
  if (c.kind != ControlKind::Icon) control_set_text(hwnd, c.text ? c.text : "");
  if (c.name) w->setAccessibleName(QString::fromLatin1(c.name));
  // A check mark or radio dot takes more room in Qt's styles than the templates allow for, and
  // a font's letters more than the template's measure: the text gets the width it needs rather
  // than being cut.
  if (c.kind == ControlKind::CheckBox || c.kind == ControlKind::RadioButton ||
      c.kind == ControlKind::Label)
    w->resize(std::max(w->width(), w->sizeHint().width()), w->height());
  if (c.kind == ControlKind::GroupBox || c.kind == ControlKind::Label ||
      c.kind == ControlKind::Icon) {
    make_backdrop(w, c.kind);
  } else {
    w->setFocusPolicy((c.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
  }
  w->show();
  return hwnd;
}

// The label names the control and its mnemonic moves the focus there.
void give_buddy(HWND label, HWND control) {
  if (auto* l = qobject_cast<QLabel*>(label->outer.data())) {
    l->setBuddy(control->outer);
    control_set_text(label, label->text);
    if (control->outer->accessibleName().isEmpty())
      control->outer->setAccessibleName(spoken_label(qt_text(label->text)));
  }
}

// The control a label labels: of those that take the focus and whose height holds the middle
// of the label's line, the nearest that begins at or after the label's left edge.
HWND control_after(const QRect& label, const std::vector<HWND>& tabStops) {
  HWND best = nullptr;
  for (HWND h : tabStops) {
    if (!h->outer || h->outer->focusPolicy() == Qt::NoFocus) continue;
    const QRect g = h->outer->geometry();
    const int middle = label.center().y();
    if (g.left() < label.left() || middle < g.top() || middle > g.bottom()) continue;
    if (!best || g.left() < best->outer->geometry().left()) best = h;
  }
  return best;
}

// Where a dialog placed at `wanted` shows whole on its screen, as far as the screen holds it: a
// dialog that grew with a large font is moved up and left rather than cut by the screen's edge.
QPoint on_screen(QPoint wanted, const QWidget* dialog) {
  const QScreen* screen = QGuiApplication::screenAt(wanted);
  if (!screen) screen = dialog->screen();
  if (!screen) return wanted;
  const QRect room = screen->availableGeometry();
  const QSize size = dialog->size();
  wanted.setX(std::max(room.left(), std::min(wanted.x(), room.right() + 1 - size.width())));
  wanted.setY(std::max(room.top(), std::min(wanted.y(), room.bottom() + 1 - size.height())));
  return wanted;
}

// How far the controls reach: a control that grew to show its text whole may reach past the
// template's size, and the dialog then grows to hold it.
QSize reach_of(const QWidget* dialog) {
  QRect reach;
  for (const QWidget* w : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (!w->isHidden() && !w->isWindow()) reach |= w->geometry();
  return QSize(reach.right() + 1, reach.bottom() + 1);
}

// The control that has the focus when a dialog opens: the first in the Tab order that holds a
// choice or a typed value (a list or an edit box), else the first that takes the focus at all.
HWND first_focus(const std::vector<HWND>& tabStops) {
  for (HWND h : tabStops)
    if (h->kind == WinKind::Edit || (h->kind == WinKind::Control && h->control == ControlKind::ComboList))
      return h;
  for (HWND h : tabStops)
    if (h->outer && h->outer->focusPolicy() != Qt::NoFocus) return h;
  return nullptr;
}

QPoint owner_client_origin(HWND owner) {
  if (!is_live(owner)) return QPoint(0, 0);
  if (owner->client) return owner->client->mapToGlobal(owner->client->client_rect().topLeft());
  return owner->outer ? owner->outer->mapToGlobal(QPoint(0, 0)) : QPoint(0, 0);
}

// Reads "  123  " as 123; anything else, or a number out of range, is not a number.
bool parse_int(const std::string& text, bool isSigned, UINT* value) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (isSigned && i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  const uint64_t cap = isSigned ? (negative ? uint64_t(INT_MAX) + 1 : uint64_t(INT_MAX)) : UINT_MAX;
  uint64_t v = 0;
  size_t digits = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
    v = v * 10 + uint64_t(text[i] - '0');
    if (v > cap) return false;
  }
  while (i < text.size() && text[i] == ' ') ++i;
  if (digits == 0 || i != text.size()) return false;
  *value = negative ? UINT(-int64_t(v)) : UINT(v);
  return true;
}

}  // namespace

void notify_parent(HWND control, WORD code) {
  if (!is_live(control) || !is_live(control->parent)) return;
  const WORD handleLow = WORD(reinterpret_cast<uintptr_t>(control) & 0xFFFF);
  deliver(control->parent, WM_COMMAND, WPARAM(control->id), LPARAM(MAKELONG(handleLow, code)));
}

void control_set_text(HWND hwnd, const std::string& text) {
  hwnd->text = text;
  QWidget* w = hwnd->outer;
  if (auto* g = dynamic_cast<GroupFrame*>(w)) {
    g->set_title(qt_text(text));
  } else if (auto* l = qobject_cast<QLabel*>(w)) {
    // A label that labels a control shows its mnemonic, which moves the focus to that control.
    if (hwnd->control == ControlKind::Label)
      l->setText(l->buddy() ? qt_text(text) : strip_mnemonics(qt_text(text)));
  } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    b->setText(qt_text(text));
  }
}

LRESULT control_message(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_SETTEXT || msg == WM_GETTEXT || msg == WM_GETTEXTLENGTH)
    return DefWindowProc(hwnd, msg, wParam, lParam);
  if (TemplateComboBox* combo = combo_of(hwnd)) {
    const QSignalBlocker quiet(combo);
    switch (msg) {
      case CB_ADDSTRING: {
        const int before = combo->currentIndex();
        combo->addItem(qt_text(lParam ? reinterpret_cast<const char*>(lParam) : ""));
        if (before < 0) combo->setCurrentIndex(-1);  // a new entry is not selected by itself
        combo->fit_entries();
        return combo->count() - 1;
      }
      case CB_GETCURSEL:
        return combo->currentIndex() < 0 ? CB_ERR : combo->currentIndex();
      case CB_SETCURSEL: {
        const long index = long(intptr_t(wParam));
        if (index < 0 || index >= combo->count()) {
          combo->setCurrentIndex(-1);
          return CB_ERR;
        }
        combo->setCurrentIndex(int(index));
        return index;
      }
      case CB_RESETCONTENT:
        combo->clear();
        combo->fit_entries();
        return 0;
      case CB_GETCOUNT:
        return combo->count();
      default:
        return 0;
    }
  }
  if (QAbstractButton* b = button_of(hwnd)) {
    if (msg == BM_GETCHECK) return b->isChecked() ? 1 : 0;
    if (msg == BM_SETCHECK) {
      b->setCheckable(true);
      b->setChecked(wParam != 0);
      return 0;
    }
  }
  return 0;
}

// --- Dialog widget ------------------------------------------------------------------------
DialogWidget::DialogWidget(HWND hwnd, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      hwnd_(hwnd) {
  auto* close = new QShortcut(QKeySequence(QString::fromLatin1(kCloseKey)), this);
  connect(close, &QShortcut::activated, this, &DialogWidget::reject);
}

void DialogWidget::reject() {
  // Escape, Ctrl+W and the close box ask the procedure, which decides whether the dialog ends.
  if (is_live(hwnd_)) deliver(hwnd_, WM_COMMAND, WPARAM(IDCANCEL), LPARAM(MAKELONG(0, BN_CLICKED)));
}

// --- Dialog calls ---------------------------------------------------------------------------
int DialogBox(HINSTANCE hInstance, const char* templateName, HWND owner, DLGPROC proc) {
  const DialogTemplate* t = FindDialogTemplate(templateName);
  return t ? qtwin::DialogBoxIndirect(hInstance, t, owner, proc) : -1;
}

int qtwin::DialogBoxIndirect(HINSTANCE, const DialogTemplate* t, HWND owner, DLGPROC proc) {
  if (!t) return -1;
  HWND dlg = new_window(WinKind::Dialog);
  dlg->className = "Dialog";
  dlg->style = t->style;
  dlg->parent = owner;
  dlg->dlgProc = proc;
  dlg->text = t->caption ? t->caption : "";
  auto* widget = new DialogWidget(dlg, owner_widget(owner));
  dlg->outer = widget;
  attach(dlg, widget);
  widget->setWindowTitle(qt_text(dlg->text));
  const QFont font = dialog_font();
  widget->setFont(font);
  const DialogUnits u = units_of(font);
  const QRect frame = u.rect(t->x, t->y, t->cx, t->cy);

  std::vector<HWND> tabStops;
  std::vector<std::pair<HWND, QRect>> labels;  // with a mnemonic, and where they lie
  for (int i = 0; t->controls && i < t->count; ++i) {
    const ControlTemplate& c = t->controls[i];
    HWND h = create_control(dlg, widget, c, u);
    if (c.kind == ControlKind::Label && has_mnemonic(c.text))
      labels.emplace_back(h, u.rect(c.x, c.y, c.cx, c.cy));
    if (!(c.style & WS_TABSTOP)) continue;
    if (!tabStops.empty()) QWidget::setTabOrder(tabStops.back()->outer, h->outer);
    tabStops.push_back(h);
  }
  for (const auto& [label, place] : labels)
    if (HWND control = control_after(place, tabStops)) give_buddy(label, control);
  widget->setFixedSize(frame.size().expandedTo(reach_of(widget) + QSize(u.cw, u.ch / 2)));
  widget->move(on_screen(owner_client_origin(owner) + frame.topLeft(), widget));
  HWND first = first_focus(tabStops);
  if (deliver(dlg, WM_INITDIALOG, WPARAM(reinterpret_cast<uintptr_t>(first)), 0) && first)
    first->outer->setFocus(Qt::TabFocusReason);
  if (is_live(dlg) && !dlg->ended) widget->exec();
  const int result = is_live(dlg) ? dlg->result : -1;
  DestroyWindow(dlg);
  delete widget;
  return result;
}

BOOL EndDialog(HWND hDlg, int result) {
  if (!is_live(hDlg) || hDlg->kind != WinKind::Dialog) return FALSE;
  hDlg->ended = true;
  hDlg->result = result;
  if (auto* w = qobject_cast<QDialog*>(hDlg->outer.data()); w && w->isVisible()) w->done(result);
  return TRUE;
}

HWND GetDlgItem(HWND hDlg, int id) {
  for (HWND h : children_of(hDlg))
    if (h->id == id) return h;
  return nullptr;
}

LRESULT SendDlgItemMessage(HWND hDlg, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND item = GetDlgItem(hDlg, id);
  return item ? SendMessage(item, msg, wParam, lParam) : 0;
}

BOOL CheckDlgButton(HWND hDlg, int id, UINT check) {
  QAbstractButton* b = button_of(GetDlgItem(hDlg, id));
  if (!b) return FALSE;
  b->setCheckable(true);
  b->setChecked(check != 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND hDlg, int id) {
  QAbstractButton* b = button_of(GetDlgItem(hDlg, id));
  return b && b->isChecked() ? 1 : 0;
}

BOOL CheckRadioButton(HWND hDlg, int firstId, int lastId, int checkId) {
  for (HWND h : children_of(hDlg)) {
    if (h->id < firstId || h->id > lastId) continue;
    if (QAbstractButton* b = button_of(h)) {
      b->setCheckable(true);
      b->setChecked(h->id == checkId);
    }
  }
  return TRUE;
}

UINT GetDlgItemInt(HWND hDlg, int id, BOOL* translated, BOOL isSigned) {
  if (translated) *translated = FALSE;
  HWND item = GetDlgItem(hDlg, id);
  if (!item) return 0;
  const int n = GetWindowTextLength(item);
  std::string text(size_t(n) + 1, '\0');
  text.resize(size_t(GetWindowText(item, text.data(), n + 1)));
  UINT value = 0;
  if (!parse_int(text, isSigned != 0, &value)) return 0;
  if (translated) *translated = TRUE;
  return value;
}

BOOL SetDlgItemInt(HWND hDlg, int id, UINT value, BOOL isSigned) {
  const std::string text = isSigned ? std::to_string(int(value)) : std::to_string(value);
  return SetDlgItemText(hDlg, id, text.c_str());
}

int GetDlgItemText(HWND hDlg, int id, char* buffer, int maxCount) {
  HWND item = GetDlgItem(hDlg, id);
  if (!item) {
    if (buffer && maxCount > 0) buffer[0] = '\0';
    return 0;
  }
  return GetWindowText(item, buffer, maxCount);
}

BOOL SetDlgItemText(HWND hDlg, int id, const char* text) {
  HWND item = GetDlgItem(hDlg, id);
  return item ? SetWindowText(item, text) : FALSE;
}
