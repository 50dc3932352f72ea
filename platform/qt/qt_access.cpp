// What assistive technology (a screen reader, through AT-SPI) reads of the backend's own widgets:
// top-level windows as windows, the windows of registered classes with the text drawn on them,
// a status bar's parts, and the radio buttons that the dialog procedures check themselves.
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QRadioButton>
#include <algorithm>

#include "platform/qt/qt_backend.h"

namespace {

// The rows of the runs: on each row the runs that touch make one piece, and pieces with room
// between them are joined by a tab; blanks at both ends of a piece are dropped. A row whose top
// lies whole rows below the row before it has the empty rows between them before it.
QStringList rows_of(const DrawnRuns& runs) {
  QStringList rows;
  QStringList pieces;  // of the row being read
  int top = 0, height = 0, right = 0;
  const auto end_row = [&] {
    for (QString& piece : pieces) piece = piece.trimmed();
    pieces.removeAll(QString());
    rows.append(pieces.join(QLatin1Char('\t')));
    pieces.clear();
  };
  for (const auto& [key, run] : runs) {
    const bool newRow = pieces.isEmpty() || run.cell.top() != top;
    if (newRow && !pieces.isEmpty()) {
      end_row();
      // Ends: at most as many rows as the surface is tall in runs.
      for (int gap = height > 0 ? (run.cell.top() - top) / height - 1 : 0; gap > 0; --gap)
        rows.append(QString());
    }
    if (newRow || run.cell.left() > right) pieces.append(QString());
    pieces.last() += run.text;
    top = run.cell.top();
    height = run.cell.height();
    right = run.cell.right() + 1;
  }
  if (!pieces.isEmpty()) end_row();
  while (!rows.isEmpty() && rows.first().isEmpty()) rows.removeFirst();
  while (!rows.isEmpty() && rows.last().isEmpty()) rows.removeLast();
  return rows;
}

// The texts drawn in a status bar that show something, from left to right.
std::vector<const DrawnRun*> parts_of(const DrawnRuns& runs) {
  std::vector<const DrawnRun*> parts;
  for (const auto& [key, run] : runs)
    if (!run.text.trimmed().isEmpty()) parts.push_back(&run);
  return parts;
}

// Characters start to end of a text (end -1: to its end), the offsets kept inside it.
QString part_of(const QString& all, int start, int end) {
  start = std::clamp(start, 0, int(all.size()));
  end = end < 0 ? int(all.size()) : std::clamp(end, start, int(all.size()));
  return all.mid(start, end - start);
}

// A text interface that only reads: the whole text comes from read_only_text(), nothing can be
// selected and the caret stays at the start.
class ReadOnlyText : public QAccessibleTextInterface {
 public:
  virtual QString read_only_text() const = 0;
  void selection(int, int* start, int* end) const override { *start = *end = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QString text(int start, int end) const override { return part_of(read_only_text(), start, end); }
  int characterCount() const override { return int(read_only_text().size()); }
  QRect characterRect(int) const override { return QRect(); }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int, int* start, int* end) const override {
    *start = 0;
    *end = characterCount();
    return QString();
  }
};

AccessibleRole role_of(const QWidget* w) {
  HWND h = hwnd_of(w);
  return h && h->outer == w ? h->accessRole : AccessibleRole::Default;
}

// One part of a status bar: a label whose name is the part's text, read afresh at every call.
class PartAccessible : public QAccessibleInterface {
 public:
  PartAccessible(ClientWidget* bar, int index) : bar_(bar), index_(index) {}
  bool isValid() const override { return run() != nullptr; }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return bar_ ? bar_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override {
    return bar_ ? QAccessible::queryAccessibleInterface(bar_.data()) : nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text t) const override {
    const DrawnRun* r = run();
    return r && t == QAccessible::Name ? r->text.trimmed() : QString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    const DrawnRun* r = run();
    if (!r) return QRect();
    return QRect(bar_->mapToGlobal(bar_->client_rect().topLeft() + r->cell.topLeft()),
                 r->cell.size());
  }
  QAccessible::Role role() const override { return QAccessible::StaticText; }
  QAccessible::State state() const override {
    QAccessible::State s;
    s.readOnly = true;
    if (!isValid()) s.invisible = true;
    return s;
  }

 private:
  const DrawnRun* run() const {
    if (!bar_) return nullptr;
    const std::vector<const DrawnRun*> parts = parts_of(bar_->runs());
    return index_ < int(parts.size()) ? parts[size_t(index_)] : nullptr;
  }
  QPointer<ClientWidget> bar_;
  int index_;
};

// A window of a registered class. As drawn text it offers the text interface over its rows; as
// a status bar that too, and one child for each part.
class SurfaceAccessible : public QAccessibleWidget, public ReadOnlyText {
 public:
  explicit SurfaceAccessible(ClientWidget* w) : QAccessibleWidget(w, QAccessible::Client) {}
  ~SurfaceAccessible() override {
    for (QAccessible::Id id : partIds_) QAccessible::deleteAccessibleInterface(id);
  }

  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TextInterface && role_of(widget()) != AccessibleRole::Default)
      return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }
  QAccessible::Role role() const override {
    switch (role_of(widget())) {
      case AccessibleRole::DrawnText: return QAccessible::EditableText;  // read-only, as a viewer
      case AccessibleRole::StatusBar: return QAccessible::StatusBar;
      case AccessibleRole::Default: break;
    }
    return QAccessible::Client;
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    if (role_of(widget()) == AccessibleRole::DrawnText) {
      s.readOnly = true;
      s.multiLine = true;
    }
    return s;
  }
  QString text(QAccessible::Text t) const override {
    QString s = QAccessibleWidget::text(t);
    HWND h = hwnd_of(widget());
    if (!s.isEmpty() || !h) return s;
    // A window unnamed by the program goes by its title; a captioned pane tells its caption.
    if (t == QAccessible::Name && role_of(widget()) == AccessibleRole::Default)
      return window_caption(h->text);
    if (t == QAccessible::Description && surface()->caption() > 0) return qt_text(h->text);
    return s;
  }

  int childCount() const override { return QAccessibleWidget::childCount() + part_count(); }
  QAccessibleInterface* child(int index) const override {
    const int widgets = QAccessibleWidget::childCount();
    if (index < widgets) return QAccessibleWidget::child(index);
    return index - widgets < part_count() ? part(index - widgets) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (size_t k = 0; k < partIds_.size(); ++k)
      if (QAccessible::accessibleInterface(partIds_[k]) == child)
        return QAccessibleWidget::childCount() + int(k);
    return QAccessibleWidget::indexOfChild(child);
  }

  // The text interface: the rows, one line each.
  QString read_only_text() const override { return whole(); }

 private:
  ClientWidget* surface() const { return static_cast<ClientWidget*>(widget()); }
  QString whole() const { return rows_of(surface()->runs()).join(QLatin1Char('\n')); }
  int part_count() const {
    if (role_of(widget()) != AccessibleRole::StatusBar) return 0;
    return int(parts_of(surface()->runs()).size());
  }
  // Made the first time it is asked for, kept while the bar lives: it reads its part's text
  // each time, so it stays true as the parts change.
  QAccessibleInterface* part(int k) const {
    while (int(partIds_.size()) <= k) {
      auto* iface = new PartAccessible(surface(), int(partIds_.size()));
      partIds_.push_back(QAccessible::registerAccessibleInterface(iface));
    }
    return QAccessible::accessibleInterface(partIds_[size_t(k)]);
  }
  mutable std::vector<QAccessible::Id> partIds_;
};

// A top-level window is a window (a frame), not a plain pane.
class TopAccessible : public QAccessibleWidget {
 public:
  explicit TopAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Window) {}
};

// A radio button that the dialog procedure checks and unchecks: not exclusive to Qt, so that
// checking one never unchecks another behind the procedure's back, but a radio button to a
// reader, with its check and its press.
class RadioAccessible : public QAccessibleWidget {
 public:
  explicit RadioAccessible(QAbstractButton* b) : QAccessibleWidget(b, QAccessible::RadioButton) {
    addControllingSignal(QStringLiteral("toggled(bool)"));
  }
  QString text(QAccessible::Text t) const override {
    QString s = QAccessibleWidget::text(t);
    if (t == QAccessible::Name && s.isEmpty()) s = strip_mnemonics(button()->text());
    return s;
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.checkable = true;
    s.checked = button()->isChecked();
    return s;
  }
  QStringList actionNames() const override {
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
  }
  void doAction(const QString& action) override {
    if (action == pressAction())
      button()->click();
    else
      QAccessibleWidget::doAction(action);
  }

 private:
  QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

// A drop-down list without typing, named by its label (or its own name) rather than by the entry
// it shows, which is its value and its text, as a reader reads a list's shown entry. Its child is
// the list of entries.
class ListAccessible : public QAccessibleWidget, public ReadOnlyText {
 public:
  explicit ListAccessible(QComboBox* c) : QAccessibleWidget(c, QAccessible::ComboBox) {
    addControllingSignal(QStringLiteral("currentIndexChanged(int)"));
  }
  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return combo()->currentText();
    return QAccessibleWidget::text(t);
  }

  // The text interface: the entry shown.
  QString read_only_text() const override { return combo()->currentText(); }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.expandable = true;
    s.expanded = combo()->view()->isVisible();
    return s;
  }
  int childCount() const override { return 1; }
  QAccessibleInterface* child(int index) const override {
    return index == 0 ? QAccessible::queryAccessibleInterface(combo()->view()) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return child && child->object() == combo()->view() ? 0 : -1;
  }
  QStringList actionNames() const override {
    return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
  }
  void doAction(const QString& action) override {
    if (action == showMenuAction() || action == pressAction())
      combo()->showPopup();
    else
      QAccessibleWidget::doAction(action);
  }

 private:
  QComboBox* combo() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* backend_interfaces(const QString& className, QObject* object) {
  auto* w = qobject_cast<QWidget*>(object);
  if (!w) return nullptr;
  if (auto* c = qobject_cast<QComboBox*>(w); c && !c->isEditable()) return new ListAccessible(c);
  if (w->property(kFrameProperty).toBool()) return new QAccessibleWidget(w, QAccessible::Grouping);
  if (className == QLatin1String("ClientWidget")) return new SurfaceAccessible(static_cast<ClientWidget*>(w));
  if (className == QLatin1String("TopWidget")) return new TopAccessible(w);
  if (auto* r = qobject_cast<QRadioButton*>(w); r && !r->autoExclusive()) return new RadioAccessible(r);
  return nullptr;
}

}  // namespace

void install_accessibility() { QAccessible::installFactory(backend_interfaces); }

QString drawn_rows(const DrawnRuns& runs) { return rows_of(runs).join(QLatin1Char('\n')); }
