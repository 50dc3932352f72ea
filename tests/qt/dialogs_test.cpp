// Qt backend dialogs: a dialog built from a template tells its procedure about the user's
// clicks, choices and typing, and about nothing else; it ends only through EndDialog.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <functional>
#include <utility>
#include <vector>

#include "platform/qt/qt_platform.h"
#include "platform/win.h"

namespace {

// Apart from the unknown-template test, each test hands `run` a lambda that stands in for the
// user. `run` clears the shared command log, stores the lambda in a global and opens the template
// modally. The procedure fills the controls on WM_INITDIALOG and queues the lambda on a zero
// timer, so it runs in the dialog's own event loop. Commands are logged as they arrive, OK ends
// with 42 and Cancel with 7, and `run` returns that number. Something the lambda sets off must
// reach EndDialog, or `run` never returns.
enum : int { kFrame = 10, kOne = 11, kTwo = 12, kCheck = 13, kList = 14, kNumber = 15 };

// The combo's height of 60 belongs to its opened list, not to the closed box. Controls with id -1
// can't be looked up, so the layout test skips them.
constexpr ControlTemplate kControls[] = {
    {ControlKind::GroupBox, kFrame, "Frame", 4, 4, 150, 60, 0},
    {ControlKind::RadioButton, kOne, "One", 8, 14, 40, 12, WS_TABSTOP},
    {ControlKind::RadioButton, kTwo, "Two", 50, 14, 40, 12, WS_TABSTOP},
    {ControlKind::CheckBox, kCheck, "Check", 8, 28, 50, 12, WS_TABSTOP},
    {ControlKind::ComboList, kList, nullptr, 8, 42, 60, 60, WS_TABSTOP},
    {ControlKind::Edit, kNumber, "", 80, 42, 40, 12, WS_TABSTOP},
    {ControlKind::Label, -1, "A label", 100, 14, 40, 8, 0},
    {ControlKind::Icon, -1, "ClockIco", 120, 26, 20, 20, 0},
    {ControlKind::DefPushButton, IDOK, "&OK", 8, 70, 40, 14, WS_TABSTOP},
    {ControlKind::PushButton, IDCANCEL, "Cancel", 60, 70, 40, 14, WS_TABSTOP},
};
constexpr DialogTemplate kTestDlg = {"TestDlg", "Test Dialog", "MS Sans Serif", 8, 10, 10, 160, 90,
                                     DS_MODALFRAME | WS_SYSMENU, kControls,
                                     int(std::size(kControls))};

// Cleared when `run` starts and not when it ends, so a test can still compare it after the dialog
// has gone.
std::vector<std::pair<int, WORD>> commands;  // (id, notification) of every WM_COMMAND
// The stored lambda may capture a test's locals by reference, because `run` blocks until the
// dialog has ended.
std::function<void(HWND)> actions;           // what the "user" does once the dialog shows
// How many IDCANCEL commands are logged without ending the dialog. It counts itself down to 0, so
// it leaves nothing behind for the next test.
int cancelsToIgnore = 0;

BOOL TestDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      // Every test starts from this state: "Zero" selected, "12" in the edit box, "One" checked.
      // None of it may send WM_COMMAND, since the first test compares the whole log.
      for (const char* s : {"Zero", "One", "Two"})
        SendDlgItemMessage(dlg, kList, CB_ADDSTRING, 0, LPARAM(s));
      SendDlgItemMessage(dlg, kList, CB_SETCURSEL, 0, 0);
      SetDlgItemText(dlg, kNumber, "12");
      CheckRadioButton(dlg, kOne, kTwo, kOne);
      // The handle is captured by value, as the parameter is gone by the time the timer fires.
      QTimer::singleShot(0, [dlg] { actions(dlg); });
      // TRUE leaves the first focus to the dialog itself; the layout test checks that it lands on
      // the list.
      return TRUE;
    case WM_COMMAND:
      // The notification travels in the high word of lParam, as in 16-bit Windows, and not in the
      // high word of wParam as in Win32. That is why the comparisons below can use wParam whole.
      commands.emplace_back(int(LOWORD(DWORD(wParam))), HIWORD(DWORD(lParam)));
      if (wParam == WPARAM(IDOK)) EndDialog(dlg, 42);
      if (wParam == WPARAM(IDCANCEL)) {
        if (cancelsToIgnore > 0)
          --cancelsToIgnore;
        else
          EndDialog(dlg, 7);
      }
      return TRUE;
    default:
      return FALSE;
  }
}

QWidget* item(HWND dlg, int id) { return qtwin::widget(GetDlgItem(dlg, id)); }

// sendEvent delivers the press synchronously and straight to the widget, so the widget needs no
// focus.
void key(QWidget* w, Qt::Key k, const QString& text = QString()) {
  QKeyEvent down(QEvent::KeyPress, k, Qt::NoModifier, text);
  QApplication::sendEvent(w, &down);
}

int run(std::function<void(HWND)> what) {
  commands.clear();
  actions = std::move(what);
  return qtwin::DialogBoxIndirect(qtwin::instance(), &kTestDlg, nullptr, TestDlgProc);
}

TEST(QtDialogs, UserActionsNotifyAndProgramChangesDoNot) {
  bool oneStillChecked = false, twoStillUnchecked = false, checkFlipped = false;
  // The check states are read inside the lambda, while the controls still exist, and judged after
  // `run` returns.
  const int result = run([&](HWND dlg) {
    // The program's own changes and focus moves tell the procedure nothing.
    SendDlgItemMessage(dlg, kList, CB_SETCURSEL, 2, 0);
    SetDlgItemText(dlg, kNumber, "13");
    CheckDlgButton(dlg, kCheck, 1);
    // Back to unchecked, so the click further down must flip it to checked.
    CheckDlgButton(dlg, kCheck, 0);
    item(dlg, kNumber)->setFocus();
    item(dlg, kList)->setFocus();
    item(dlg, kOne)->setFocus();
    // Delivers whatever the focus moves queued, so that a stray notification would be logged ahead
    // of the first click and fail the comparison.
    QApplication::processEvents();

    // The procedure logs this click but never calls CheckRadioButton in answer, so "One" must stay
    // checked.
    qobject_cast<QAbstractButton*>(item(dlg, kTwo))->click();
    oneStillChecked = IsDlgButtonChecked(dlg, kOne) == 1;
    twoStillUnchecked = IsDlgButtonChecked(dlg, kTwo) == 0;
    qobject_cast<QAbstractButton*>(item(dlg, kCheck))->click();
    checkFlipped = IsDlgButtonChecked(dlg, kCheck) == 1;
    SendDlgItemMessage(dlg, kList, CB_SETCURSEL, 0, 0);
    key(item(dlg, kList), Qt::Key_Up);  // already the first entry: nothing changes
    SendDlgItemMessage(dlg, kList, CB_SETCURSEL, 2, 0);
    key(item(dlg, kList), Qt::Key_Up);  // the user picks the entry above
    key(item(dlg, kNumber), Qt::Key_unknown, "4");
    SendDlgItemMessage(dlg, kNumber, WM_CHAR, '5', 0);  // typed as a key would be
    qobject_cast<QAbstractButton*>(item(dlg, IDOK))->click();
  });
  EXPECT_EQ(result, 42);
  // The comparison is exact and ordered. The Up key at entry 0 adds nothing, the one from entry 2
  // to 1 adds a single CBN_SELCHANGE, and the two typed digits add one EN_CHANGE each.
  const std::vector<std::pair<int, WORD>> expected = {
      {kTwo, BN_CLICKED}, {kCheck, BN_CLICKED}, {kList, CBN_SELCHANGE}, {kNumber, EN_CHANGE},
      {kNumber, EN_CHANGE}, {IDOK, BN_CLICKED}};
  EXPECT_EQ(commands, expected);
  EXPECT_TRUE(oneStillChecked);    // radio buttons are checked by the procedure alone
  EXPECT_TRUE(twoStillUnchecked);
  EXPECT_TRUE(checkFlipped);       // check boxes flip themselves
}

TEST(QtDialogs, ListsAndBoxesAnswerTheItemCalls) {
  int count = 0, selected = 0, afterReset = 0, outOfRange = 0;
  UINT number = 0;
  BOOL translated = FALSE;
  // Room for three characters and the terminator: "123456" is cut to "123", and the returned count
  // of 3 leaves the terminator out.
  char text[4];
  int copied = 0;
  run([&](HWND dlg) {
    count = int(SendDlgItemMessage(dlg, kList, CB_GETCOUNT, 0, 0));
    selected = int(SendDlgItemMessage(dlg, kList, CB_GETCURSEL, 0, 0));
    outOfRange = int(SendDlgItemMessage(dlg, kList, CB_SETCURSEL, 9, 0));
    // Read before the reset below: it shows that the refused index 9 also cleared the selection.
    afterReset = int(SendDlgItemMessage(dlg, kList, CB_GETCURSEL, 0, 0));
    SendDlgItemMessage(dlg, kList, CB_RESETCONTENT, 0, 0);
    // CB_ADDSTRING returns the new entry's index, so 0 proves that the reset emptied the list.
    EXPECT_EQ(SendDlgItemMessage(dlg, kList, CB_ADDSTRING, 0, LPARAM("first")), 0);
    EXPECT_EQ(SendDlgItemMessage(dlg, kList, CB_ADDSTRING, 0, LPARAM("second")), 1);
    EXPECT_EQ(SendDlgItemMessage(dlg, kList, CB_GETCURSEL, 0, 0), CB_ERR);  // none chosen yet
    number = GetDlgItemInt(dlg, kNumber, &translated, FALSE);
    SetDlgItemText(dlg, kNumber, "123456");
    copied = GetDlgItemText(dlg, kNumber, text, sizeof text);
    EndDialog(dlg, 0);
  });
  EXPECT_EQ(count, 3);
  EXPECT_EQ(selected, 0);
  EXPECT_EQ(outOfRange, CB_ERR);
  EXPECT_EQ(afterReset, CB_ERR);
  EXPECT_EQ(number, 12u);
  EXPECT_TRUE(translated);
  EXPECT_EQ(copied, 3);
  EXPECT_STREQ(text, "123");
}

TEST(QtDialogs, GetDlgItemIntReadsOnlyWholeNumbers) {
  // 4294967295 is the largest 32-bit value, and one more must fail rather than wrap to 0. 65436 is
  // 65536 - 100, the 16-bit pattern of -100, and must come back whole as a positive number.
  const struct {
    const char* text;
    BOOL isSigned;
    UINT value;
    BOOL ok;
  } cases[] = {
      {"12", FALSE, 12, TRUE},       {"  7  ", FALSE, 7, TRUE},    {"", FALSE, 0, FALSE},
      {"abc", FALSE, 0, FALSE},      {"12ab", FALSE, 0, FALSE},    {"-5", FALSE, 0, FALSE},
      {"-5", TRUE, UINT(-5), TRUE},  {"4294967295", FALSE, 4294967295u, TRUE},
      {"4294967296", FALSE, 0, FALSE}, {"99999999999999999999", FALSE, 0, FALSE},
      {"65436", FALSE, 65436, TRUE},
  };
  run([&](HWND dlg) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.text);
      SetDlgItemText(dlg, kNumber, c.text);
      // Neither TRUE nor FALSE, so a call that leaves the flag untouched fails the check.
      BOOL ok = 2;
      EXPECT_EQ(GetDlgItemInt(dlg, kNumber, &ok, c.isSigned), c.value);
      EXPECT_EQ(ok, c.ok);
    }
    // UINT(-100) is 4294967196; the signed flag makes it print as "-100".
    SetDlgItemInt(dlg, kNumber, UINT(-100), TRUE);
    char buf[16];
    GetDlgItemText(dlg, kNumber, buf, sizeof buf);
    EXPECT_STREQ(buf, "-100");
    EndDialog(dlg, 0);
  });
}

TEST(QtDialogs, EscapeAsksTheProcedureWhichDecides) {
  bool openAfterFirstEscape = false;
  // The first IDCANCEL uses this up and leaves the dialog open; the second finds 0 and ends it
  // with 7.
  cancelsToIgnore = 1;
  const int result = run([&](HWND dlg) {
    QWidget* d = qtwin::widget(dlg);
    key(d, Qt::Key_Escape);
    openAfterFirstEscape = IsWindow(dlg) && d->isVisible();
    d->close();  // the close box: the same question
  });
  EXPECT_TRUE(openAfterFirstEscape);
  EXPECT_EQ(result, 7);
  const std::vector<std::pair<int, WORD>> expected = {{IDCANCEL, BN_CLICKED}, {IDCANCEL, BN_CLICKED}};
  EXPECT_EQ(commands, expected);
}

TEST(QtDialogs, EnterPressesTheDefaultButton) {
  const int result = run([](HWND dlg) { key(qtwin::widget(dlg), Qt::Key_Return, "\r"); });
  EXPECT_EQ(result, 42);
  // Stops here on an empty log, since back() on an empty vector is undefined.
  ASSERT_FALSE(commands.empty());
  EXPECT_EQ(commands.back().first, IDOK);
}

TEST(QtDialogs, TimersKeepFiringWhileADialogIsOpen) {
  // Static because a lambda converted to a plain TIMERPROC can't capture locals. `ticks` is set to
  // 0 by hand since statics outlive one run of the test.
  static int ticks;
  static HWND openDlg;
  ticks = 0;
  TIMERPROC tick = [](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
    if (++ticks == 2) EndDialog(openDlg, 5);
    return 0;
  };
  const UINT id = SetTimer(nullptr, 0, 5, tick);
  // Only records the handle. The second tick is what ends the dialog, so the result 5 proves that
  // timers ran inside the modal loop.
  const int result = run([](HWND dlg) { openDlg = dlg; });
  KillTimer(nullptr, id);
  EXPECT_EQ(result, 5);
  EXPECT_EQ(ticks, 2);
}

TEST(QtDialogs, ControlsLieInsideTheDialogInTemplateOrder) {
  run([](HWND dlg) {
    QWidget* d = qtwin::widget(dlg);
    EXPECT_EQ(d->windowTitle(), "Test Dialog");
    for (const ControlTemplate& c : kControls) {
      if (c.id < 0) continue;
      QWidget* w = item(dlg, c.id);
      ASSERT_NE(w, nullptr) << c.id;
      // geometry() is in the parent's coordinates, which match the dialog's own rect for its
      // direct children.
      EXPECT_TRUE(d->rect().contains(w->geometry())) << c.id;
    }
    EXPECT_LT(item(dlg, kOne)->x(), item(dlg, kTwo)->x());
    EXPECT_LT(item(dlg, kCheck)->y(), item(dlg, IDOK)->y());
    EXPECT_EQ(GetDlgItem(dlg, 999), nullptr);
    auto* list = qobject_cast<QComboBox*>(item(dlg, kList));
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(list->isEditable());
    EXPECT_LT(list->height(), 60 * 2);  // closed, not the opened list's height
    // The first list or box in the Tab order, ahead of the buttons before it.
    EXPECT_EQ(d->focusWidget(), item(dlg, kList));
    EndDialog(dlg, 0);
  });
}

TEST(QtDialogs, UnknownTemplateIsRefused) {
  // -1 can't be mistaken for a result the other tests end with: 42, 7, 5 or 0.
  EXPECT_EQ(DialogBox(qtwin::instance(), "NoSuchDialog", nullptr, TestDlgProc), -1);
}

}  // namespace
