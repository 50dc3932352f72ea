// What assistive technology reads of the editor on the Qt backend, offscreen, through Qt's own
// accessibility interfaces (the ones its AT-SPI bridge serves): the names and roles of the main
// window's parts and the field dialog's controls, the preview's drawn lines as text, the status
// bar's parts, the radio buttons, and where the dialog puts the focus.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>

#include "editor/field_dialog.h"
#include "editor/main_window.h"
#include "editor/preview_moment.h"
#include "editor/status_bar.h"
#include "platform/qt/qt_platform.h"
#include "preview/preview_pane.h"
#include "qt/support/dialog_runner.h"
#include "qt/support/main_window_fixture.h"

namespace {

QAccessibleInterface* access(HWND hwnd) {
  return QAccessible::queryAccessibleInterface(qtwin::widget(hwnd));
}

QString read_text(QAccessibleInterface* a) {
  QAccessibleTextInterface* t = a ? a->textInterface() : nullptr;
  return t ? t->text(0, t->characterCount()) : QString("(no text interface)");
}

class QtAccessibility : public QtMainWindowTest {
 protected:
  static void show_body(const std::string& body) {
    SetWindowText(hEditWnd, body.c_str());
    SendMessage(hEditWnd, EM_SETMODIFY, 1, 0);
    SendMessage(hRendWnd, WM_TIMER, kPreviewTimerId, 0);
    QCoreApplication::processEvents();
  }

  // Field Edit on an empty body; the actions run inside the dialog's own loop and must end it.
  static void field_edit(const std::function<void(HWND)>& actions) {
    SetWindowText(hEditWnd, "");
    run_dialog_command(IDM_FIELDEDIT, actions);
  }
};

TEST_F(QtAccessibility, TheMainWindowsPartsHaveNamesAndRoles) {
  struct Part {
    HWND hwnd;
    QAccessible::Role role;
    const char* name;
  };
  const Part parts[] = {
      {mhW, QAccessible::Window, "UNTITLED — Yorvane Editor"},
      {hTitleWnd, QAccessible::EditableText, "Title"},
      {hEditWnd, QAccessible::EditableText, "Text"},
      {hRendWnd, QAccessible::EditableText, "Preview text"},
      {hStatusWnd, QAccessible::StatusBar, "Status"},
  };
  for (const Part& p : parts) {
    QAccessibleInterface* a = access(p.hwnd);
    ASSERT_NE(a, nullptr) << p.name;
    EXPECT_EQ(a->role(), p.role) << p.name;
    EXPECT_EQ(a->text(QAccessible::Name).toStdString(), p.name);
  }
  // The preview is read, not edited; its caption is its description.
  QAccessibleInterface* preview = access(hRendWnd);
  EXPECT_TRUE(preview->state().readOnly);
  EXPECT_EQ(preview->editableTextInterface(), nullptr);
  EXPECT_EQ(preview->text(QAccessible::Description), "Title here");
  // Every part that takes the focus is named, the window's own surface by the window's title.
  for (QWidget* w : qtwin::widget(mhW)->findChildren<QWidget*>()) {
    if (w->focusPolicy() == Qt::NoFocus || !w->isVisible()) continue;
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    EXPECT_FALSE(a->text(QAccessible::Name).trimmed().isEmpty()) << w->metaObject()->className();
  }
}

// The preview's text is its drawn lines, top to bottom, without the blanks around them; lines
// that a scroll would have to bring into view are read too.
TEST_F(QtAccessibility, ThePreviewReadsAsItsDrawnLines) {
  struct Case {
    const char* body;
    const char* lines;
  };
  const Case cases[] = {
      {"", ""},
      {"First line\r\n%Center%Centred in %Year%\r\n%Right%On the right\r\n%Left%%WDay%\r\n",
       "First line\nCentred in 1995\nOn the right\nFriday"},
      {"Above\r\n\r\nBelow an empty line\r\n", "Above\nBelow an empty line"},
      {"A tab\there\r\n", "A tab     here"},
  };
  for (const Case& c : cases) {
    show_body(c.body);
    EXPECT_EQ(read_text(access(hRendWnd)).toStdString(), c.lines) << c.body;
  }
  std::string many;
  for (int i = 1; i <= 150; ++i) many += "Line " + std::to_string(i) + "\r\n";
  show_body(many);
  const QStringList lines = read_text(access(hRendWnd)).split('\n');
  ASSERT_EQ(lines.size(), 150);
  EXPECT_EQ(lines.front(), "Line 1");
  EXPECT_EQ(lines.back(), "Line 150");
  // A shorter text leaves nothing of the longer one behind.
  show_body("Short\r\n");
  EXPECT_EQ(read_text(access(hRendWnd)), "Short");
}

TEST_F(QtAccessibility, TheStatusBarsPartsFollowWhatItShows) {
  show_body("one\r\ntwo\r\n");
  SendMessage(hEditWnd, EM_SETSEL, 5, 5);  // line 2, after "t"
  status_show_caret();
  QCoreApplication::processEvents();
  QAccessibleInterface* bar = access(hStatusWnd);
  ASSERT_EQ(bar->childCount(), 4);
  EXPECT_EQ(bar->child(0)->role(), QAccessible::StaticText);
  EXPECT_EQ(bar->child(0)->text(QAccessible::Name), "Line 2, Column 1");
  EXPECT_TRUE(bar->child(1)->text(QAccessible::Name).endsWith("of 31,743 bytes"));
  EXPECT_EQ(bar->child(2)->text(QAccessible::Name), "Live");
  EXPECT_EQ(bar->indexOfChild(bar->child(2)), 2);
  EXPECT_EQ(bar->child(2)->parent(), bar);
  EXPECT_EQ(bar->child(3)->text(QAccessible::Name), "UTF-8");
  EXPECT_EQ(read_text(bar).count('\t'), 3);
}

// Every control of the field dialog that takes the focus, by id: its role and its name.
TEST_F(QtAccessibility, TheFieldDialogsControlsHaveNamesAndRoles) {
  field_edit([](HWND dlg) {
    struct Control {
      int id;
      QAccessible::Role role;
      const char* name;
    };
    const Control controls[] = {
        {IDC_TODAYS, QAccessible::RadioButton, "Today's:"},
        {IDC_TODAYLIST, QAccessible::ComboBox, "Today's value"},
        {IDC_CALCBELOW, QAccessible::RadioButton, "Calculation Below"},
        {IDC_MONTH, QAccessible::ComboBox, "Month"},
        {IDC_DAY, QAccessible::ComboBox, "Day"},
        {IDC_YEAR, QAccessible::EditableText, "Year"},
        {IDC_HOUR, QAccessible::EditableText, "Hour"},
        {IDC_MINUTE, QAccessible::EditableText, "Minute"},
        {IDC_SECOND, QAccessible::EditableText, "Second"},
        {IDC_AM, QAccessible::RadioButton, "AM"},
        {IDC_PM, QAccessible::RadioButton, "PM"},
        {IDC_UNIT, QAccessible::ComboBox, "Main unit"},
        {IDC_UNTIL, QAccessible::RadioButton, "Until Target Period"},
        {IDC_SINCE, QAccessible::RadioButton, "Since Target Period"},
        {IDC_YEARS, QAccessible::CheckBox, "Years"},
        {IDC_SECONDS, QAccessible::CheckBox, "Seconds"},
        {IDC_MATH, QAccessible::ComboBox, "Operation"},
        {IDC_NUMBER, QAccessible::EditableText, "Figure"},
        {IDC_ADD1, QAccessible::CheckBox, "Add 1 (\"Day 1\" calculations)"},
        {IDOK, QAccessible::Button, "OK"},
        {IDCANCEL, QAccessible::Button, "Cancel"},
        {IDC_FIELDHELP, QAccessible::Button, "Help"},
    };
    for (const Control& c : controls) {
      QAccessibleInterface* a = access(GetDlgItem(dlg, c.id));
      ASSERT_NE(a, nullptr) << c.id;
      EXPECT_EQ(a->role(), c.role) << c.name;
      EXPECT_EQ(a->text(QAccessible::Name).toStdString(), c.name);
    }
    // A list is named by its label, and its value is the entry it shows.
    QAccessibleInterface* month = access(GetDlgItem(dlg, IDC_MONTH));
    EXPECT_EQ(month->text(QAccessible::Value), "Indefinite");
    EXPECT_EQ(read_text(month), "Indefinite");
    EXPECT_EQ(month->childCount(), 1);
    // Nothing in the dialog takes the focus without a name.
    QWidget* d = QApplication::activeModalWidget();
    for (QWidget* w : d->findChildren<QWidget*>()) {
      // The lists' drop-downs are windows of their own, shown only while open.
      if (w->focusPolicy() == Qt::NoFocus || w->window() != d || !w->isVisibleTo(d)) continue;
      EXPECT_FALSE(QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name).isEmpty())
          << w->metaObject()->className();
    }
    qobject_cast<QPushButton*>(qtwin::widget(GetDlgItem(dlg, IDCANCEL)))->click();
  });
}

// Radio buttons read as radio buttons and report the check the procedure gives them; checking
// one of them never unchecks a button of another pair, nor is anything greyed out.
TEST_F(QtAccessibility, RadioButtonsAreRadioButtonsThatTheProcedureChecks) {
  field_edit([](HWND dlg) {
    QAccessibleInterface* am = access(GetDlgItem(dlg, IDC_AM));
    QAccessibleInterface* pm = access(GetDlgItem(dlg, IDC_PM));
    EXPECT_TRUE(am->state().checkable);
    EXPECT_TRUE(am->state().checked);
    EXPECT_FALSE(pm->state().checked);
    CheckRadioButton(dlg, IDC_AM, IDC_PM, IDC_PM);
    EXPECT_FALSE(am->state().checked);
    EXPECT_TRUE(pm->state().checked);
    EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_TODAYS), 1u);  // the other pair keeps its check
    // A reader's press goes to the procedure as a click does.
    QAccessibleActionInterface* act = access(GetDlgItem(dlg, IDC_CALCBELOW))->actionInterface();
    ASSERT_NE(act, nullptr);
    act->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_CALCBELOW), 1u);
    EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_TODAYS), 0u);
    for (int id : {IDC_TODAYS, IDC_CALCBELOW, IDC_AM, IDC_PM, IDC_UNTIL, IDC_SINCE})
      EXPECT_TRUE(qtwin::widget(GetDlgItem(dlg, id))->isEnabled()) << id;
    qobject_cast<QPushButton*>(qtwin::widget(GetDlgItem(dlg, IDCANCEL)))->click();
  });
}

// The boxes of "Preview at" are named by their labels, whose mnemonics reach them.
TEST_F(QtAccessibility, ThePreviewAtBoxesAreNamedByTheirLabels) {
  bool ran = false;
  QTimer::singleShot(0, [&] {
    QWidget* d = QApplication::activeModalWidget();
    ASSERT_NE(d, nullptr);
    HWND dlg = qtwin::window_of(d);
    ran = true;
    EXPECT_EQ(access(GetDlgItem(dlg, IDC_ATDATE))->text(QAccessible::Name), "Date (YYYY-MM-DD)");
    EXPECT_EQ(access(GetDlgItem(dlg, IDC_ATTIME))->text(QAccessible::Name), "Time (HH:MM:SS)");
    EXPECT_EQ(d->focusWidget(), qtwin::widget(GetDlgItem(dlg, IDC_ATDATE)));
    EndDialog(dlg, 0);
  });
  SendMessage(mhW, WM_COMMAND, IDM_PREVIEWAT, 0);
  EXPECT_TRUE(ran);
}

// The dialog opens on its first list; a label's mnemonic moves the focus to what it labels.
TEST_F(QtAccessibility, TheDialogOpensOnItsFirstListAndTheLabelsMnemonicsMoveTheFocus) {
  field_edit([](HWND dlg) {
    QWidget* d = QApplication::activeModalWidget();
    EXPECT_EQ(d->focusWidget(), qtwin::widget(GetDlgItem(dlg, IDC_TODAYLIST)));
    d->activateWindow();  // a mnemonic works in the active window
    ASSERT_TRUE(QTest::qWaitForWindowActive(d));
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDC_TODAYLIST));
    struct Key {
      Qt::Key key;
      int id;
    };
    const Key keys[] = {{Qt::Key_M, IDC_MONTH}, {Qt::Key_D, IDC_DAY}, {Qt::Key_Y, IDC_YEAR},
                        {Qt::Key_T, IDC_HOUR},  {Qt::Key_O, IDC_MATH}, {Qt::Key_F, IDC_NUMBER}};
    for (const Key& k : keys) {
      QTest::keyClick(d->focusWidget(), k.key, Qt::AltModifier);
      EXPECT_EQ(GetFocus(), GetDlgItem(dlg, k.id)) << QKeySequence(k.key).toString().toStdString();
    }
    // The labels show their mnemonics.
    int shown = 0;
    for (QLabel* l : d->findChildren<QLabel*>())
      if (l->buddy()) shown += l->text().contains('&') ? 1 : 0;
    EXPECT_EQ(shown, 6);
    qobject_cast<QPushButton*>(qtwin::widget(GetDlgItem(dlg, IDCANCEL)))->click();
  });
}

}  // namespace
