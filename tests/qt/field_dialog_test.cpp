// The field dialog on the Qt backend, offscreen: the real dialog opened from Field Edit, its
// controls worked with key presses and clicks, and the code OK writes into the body box.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "dates/date_parser.h"
#include "dates/local_time.h"
#include "editor/field_dialog.h"
#include "editor/main_window.h"
#include "platform/qt/qt_platform.h"
#include "preview/layout.h"
#include "preview/preview_pane.h"
#include "qt/support/dialog_runner.h"

namespace {

constexpr clock_reading kClock = {1995, 12, 1, 10, 0, 0};
std::string window_text(HWND hwnd) {
  const int n = GetWindowTextLength(hwnd);
  std::string text(size_t(n) + 1, '\0');
  text.resize(size_t(GetWindowText(hwnd, text.data(), n + 1)));
  return text;
}

template <typename W>
W* item(HWND dlg, int id) {
  return qobject_cast<W*>(qtwin::widget(GetDlgItem(dlg, id)));
}

void press(QWidget* w, Qt::Key key, const QString& text = QString()) {
  QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(w, &down);
  QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(w, &up);
}

// Types into a one-line box as the keyboard would, replacing what it holds.
void type_into(QLineEdit* box, const std::string& text) {
  box->setFocus();
  box->selectAll();
  press(box, Qt::Key_Backspace);
  for (char c : text) press(box, Qt::Key(QChar(c).toUpper().unicode()), QString(QChar(c)));
}

// Moves a closed list's selection down by steps with the arrow key, as a user does.
void arrow_down(QComboBox* list, int steps) {
  list->setFocus();
  for (int i = 0; i < steps; ++i) press(list, Qt::Key_Down);
}

class QtFieldDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    zone_reset();
    clock_fix(kClock);
    date_parser_reset();
    layout_reset();
    main_window_reset();
    bEditModify = 0;
    create_main_window(qtwin::instance(), nullptr, SW_SHOWNORMAL);
    open_start_file("");
  }
  void TearDown() override {
    if (IsWindow(mhW)) DestroyWindow(mhW);
  }

  // Field Edit on the body with the caret at an offset; the actions run inside the dialog's
  // own loop once it is up, and must end it.
  void field_edit(const std::string& body, int caret, std::function<void(HWND)> actions) {
    SetWindowText(hEditWnd, body.c_str());
    SendMessage(hEditWnd, EM_SETSEL, WPARAM(caret), LPARAM(caret));
    run_dialog_command(IDM_FIELDEDIT, actions);
  }
};

TEST_F(QtFieldDialog, OpensOnTheFieldAndWritesTheChangedCode) {
  field_edit("ab%Days Until 12/25/1995 As D%cd", 4, [](HWND dlg) {
    EXPECT_TRUE(item<QRadioButton>(dlg, IDC_CALCBELOW)->isChecked());
    EXPECT_EQ(item<QComboBox>(dlg, IDC_UNIT)->currentText(), "Days");
    EXPECT_EQ(item<QComboBox>(dlg, IDC_MONTH)->currentText(), "December");
    EXPECT_EQ(item<QLineEdit>(dlg, IDC_YEAR)->text(), "1995");
    EXPECT_TRUE(item<QCheckBox>(dlg, IDC_YEARS + 3)->isChecked());

    type_into(item<QLineEdit>(dlg, IDC_HOUR), "15");  // checks PM at once
    EXPECT_TRUE(item<QRadioButton>(dlg, IDC_PM)->isChecked());
    EXPECT_FALSE(item<QRadioButton>(dlg, IDC_AM)->isChecked());
    arrow_down(item<QComboBox>(dlg, IDC_UNIT), 1);    // Days -> Weeks replaces the single unit
    EXPECT_EQ(item<QComboBox>(dlg, IDC_UNIT)->currentText(), "Weeks");
    EXPECT_FALSE(item<QCheckBox>(dlg, IDC_YEARS + 3)->isChecked());
    EXPECT_TRUE(item<QCheckBox>(dlg, IDC_YEARS + 2)->isChecked());
    item<QCheckBox>(dlg, IDC_YEARS + 3)->click();     // track days as well
    item<QRadioButton>(dlg, IDC_SINCE)->click();
    item<QPushButton>(dlg, IDOK)->click();
  });
  EXPECT_EQ(window_text(hEditWnd), "ab%Weeks Since 12/25/1995 15:00 As WD%cd");
  DWORD start = 0, end = 0;
  SendMessage(hEditWnd, EM_GETSEL, WPARAM(&start), LPARAM(&end));
  EXPECT_EQ(start, DWORD(std::string("ab%Weeks Since 12/25/1995 15:00 As WD%").size()));
  EXPECT_EQ(bEditModify, 1);
}

// The body box's own keys take the replacement back and do it again, in one step each.
TEST_F(QtFieldDialog, CtrlZBringsTheOldCodeBackAndCtrlShiftZTheNewOne) {
  const std::string before = "ab\r\n%Days Until 12/25/1995 As D%\r\ncd";
  field_edit(before, 6, [](HWND dlg) {
    item<QRadioButton>(dlg, IDC_SINCE)->click();
    item<QPushButton>(dlg, IDOK)->click();
  });
  const std::string after = "ab\r\n%Days Since 12/25/1995 0:00 As D%\r\ncd";
  ASSERT_EQ(window_text(hEditWnd), after);
  EXPECT_EQ(SendMessage(hEditWnd, EM_GETMODIFY, 0, 0), 0);
  QWidget* body = qtwin::widget(hEditWnd);
  auto key = [body](Qt::KeyboardModifiers mods) {
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Z, mods, QString(QChar(26)));
    QApplication::sendEvent(body, &down);
  };
  key(Qt::ControlModifier);
  EXPECT_EQ(window_text(hEditWnd), before);
  EXPECT_NE(SendMessage(hEditWnd, EM_GETMODIFY, 0, 0), 0) << "the user's undo is a change";
  key(Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(window_text(hEditWnd), after);
  EXPECT_NE(SendMessage(hEditWnd, EM_UNDO, 0, 0), 0);
  EXPECT_EQ(window_text(hEditWnd), before);
  EXPECT_EQ(SendMessage(hEditWnd, EM_CANUNDO, 0, 0), 0) << "SetWindowText began the history";
}

TEST_F(QtFieldDialog, ANewCalendarItemAtTheCaret) {
  field_edit("Today is !", 9, [](HWND dlg) {
    EXPECT_TRUE(item<QRadioButton>(dlg, IDC_TODAYS)->isChecked());
    EXPECT_EQ(item<QComboBox>(dlg, IDC_TODAYLIST)->currentText(), "None");
    EXPECT_EQ(item<QComboBox>(dlg, IDC_UNIT)->currentIndex(), -1);
    EXPECT_EQ(item<QLineEdit>(dlg, IDC_NUMBER)->text(), "0.000000");
    item<QRadioButton>(dlg, IDC_CALCBELOW)->click();
    arrow_down(item<QComboBox>(dlg, IDC_TODAYLIST), 2);  // "Weekday" chooses "Today's:" again
    EXPECT_TRUE(item<QRadioButton>(dlg, IDC_TODAYS)->isChecked());
    EXPECT_FALSE(item<QRadioButton>(dlg, IDC_CALCBELOW)->isChecked());
    item<QPushButton>(dlg, IDOK)->click();
  });
  EXPECT_EQ(window_text(hEditWnd), "Today is %WDay%!");
}

// After OK the body box shows the new code, however far down the body it stands.
TEST_F(QtFieldDialog, TheBodyScrollsToTheNewCode) {
  std::string body;
  for (int i = 0; i < 60; ++i) body += "line " + std::to_string(i) + "\r\n";
  const int caret = int(body.size()) + 1;
  body += "%Days Until 12/25/1995%";
  SetWindowPos(hEditWnd, nullptr, 0, 0, 300, 100, SWP_NOMOVE | SWP_NOZORDER);  // a short box
  field_edit(body, caret, [](HWND dlg) {
    arrow_down(item<QComboBox>(dlg, IDC_TODAYLIST), 2);
    item<QPushButton>(dlg, IDOK)->click();
  });
  auto* box = qobject_cast<QPlainTextEdit*>(qtwin::widget(hEditWnd));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->textCursor().position(), box->document()->characterCount() - 1);
  EXPECT_GT(box->verticalScrollBar()->value(), 0);
  EXPECT_TRUE(box->viewport()->rect().contains(box->cursorRect().center()));
}

TEST_F(QtFieldDialog, EscapeLeavesTheBody) {
  field_edit("ab%Days Until 12/25/1995%cd", 5, [](HWND dlg) {
    arrow_down(item<QComboBox>(dlg, IDC_TODAYLIST), 3);
    press(QApplication::activeModalWidget(), Qt::Key_Escape);
  });
  EXPECT_EQ(window_text(hEditWnd), "ab%Days Until 12/25/1995%cd");
  EXPECT_EQ(bEditModify, 0);
}

// Every closed list shows its longest entry whole in its text field, no control covers another
// (frames aside, which the others sit on) and all lie inside the dialog.
TEST_F(QtFieldDialog, ClosedListsShowTheirLongestEntriesAndNothingOverlaps) {
  field_edit("", 0, [](HWND dlg) {
    QWidget* dialog = QApplication::activeModalWidget();
    for (int id : {IDC_TODAYLIST, IDC_MONTH, IDC_DAY, IDC_UNIT, IDC_MATH}) {
      auto* list = item<QComboBox>(dlg, id);
      SCOPED_TRACE(id);
      int longest = 0;
      for (int i = 0; i < list->count(); ++i)
        longest = std::max(longest, list->fontMetrics().horizontalAdvance(list->itemText(i)));
      QStyleOptionComboBox opt;
      opt.initFrom(list);
      const QRect field =
          list->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, list);
      EXPECT_GE(field.width(), longest);
    }
    auto name = [](const QWidget* w) {
      const QRect g = w->geometry();
      return std::string(w->metaObject()->className()) + " at " + std::to_string(g.x()) + "," +
             std::to_string(g.y()) + " " + std::to_string(g.width()) + "x" +
             std::to_string(g.height());
    };
    std::vector<QWidget*> controls;
    for (QWidget* w : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      // The frames are plain widgets that the controls sit on.
      if (!w->isVisible() || std::string(w->metaObject()->className()) == "QWidget") continue;
      EXPECT_TRUE(dialog->rect().contains(w->geometry())) << name(w);
      controls.push_back(w);
    }
    EXPECT_GT(controls.size(), 30u);
    for (size_t i = 0; i < controls.size(); ++i)
      for (size_t j = i + 1; j < controls.size(); ++j)
        EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
            << name(controls[i]) << " and " << name(controls[j]);
    item<QPushButton>(dlg, IDCANCEL)->click();
  });
}

// An opened list shows every entry without scrolling, unless the screen is too short for it,
// when it takes the screen's height.
TEST_F(QtFieldDialog, OpenedListsShowEveryEntryWhereTheScreenAllows) {
  field_edit("", 0, [](HWND dlg) {
    for (int id : {IDC_TODAYLIST, IDC_MONTH, IDC_DAY, IDC_UNIT, IDC_MATH}) {
      auto* list = item<QComboBox>(dlg, id);
      SCOPED_TRACE(id);
      list->showPopup();
      QWidget* popup = list->view()->window();
      const int screen = list->screen()->availableGeometry().height();
      if (list->view()->verticalScrollBar()->maximum() > 0) {
        EXPECT_GE(popup->height(), screen * 9 / 10) << "scrolls on a screen of " << screen;
      }
      list->hidePopup();
    }
    item<QPushButton>(dlg, IDCANCEL)->click();
  });
}

TEST_F(QtFieldDialog, TheBoxesAreLimited) {
  field_edit("", 0, [](HWND dlg) {
    type_into(item<QLineEdit>(dlg, IDC_YEAR), "1234567");
    EXPECT_EQ(item<QLineEdit>(dlg, IDC_YEAR)->text(), "12345");
    item<QPushButton>(dlg, IDCANCEL)->click();
  });
}

}  // namespace
