// Qt backend drop-down lists of template dialogs: the opened list shows its longest entry
// whole, even when the template makes the closed box narrower than that entry.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QTimer>

#include "platform/qt/qt_platform.h"
#include "platform/win.h"

namespace {

enum : int { kList = 20 };
constexpr const char* kLongEntry = "Time (Military/Seconds)";

constexpr ControlTemplate kControls[] = {
    {ControlKind::ComboList, kList, nullptr, 8, 8, 30, 60, WS_TABSTOP},
    {ControlKind::DefPushButton, IDOK, "OK", 8, 40, 40, 14, WS_TABSTOP},
};
constexpr DialogTemplate kListDlg = {"ListDlg", "Lists", "MS Sans Serif", 8, 10, 10, 120, 60,
                                     DS_MODALFRAME | WS_SYSMENU, kControls,
                                     int(std::size(kControls))};

int listWidth = 0;   // width of the opened list
int entryWidth = 0;  // width of the long entry's text in the list's font

BOOL ListDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      for (const char* s : {"None", kLongEntry})
        SendDlgItemMessage(dlg, kList, CB_ADDSTRING, 0, LPARAM(s));
      QTimer::singleShot(0, [dlg] {
        auto* combo = qobject_cast<QComboBox*>(qtwin::widget(GetDlgItem(dlg, kList)));
        ASSERT_NE(combo, nullptr);
        combo->showPopup();
        listWidth = combo->view()->width();
        entryWidth = combo->view()->fontMetrics().horizontalAdvance(kLongEntry);
        combo->hidePopup();
        EndDialog(dlg, 0);
      });
      return TRUE;
    case WM_COMMAND:
      if (wParam == WPARAM(IDOK)) EndDialog(dlg, 0);
      return TRUE;
    default:
      return FALSE;
  }
}

TEST(QtDialogLists, TheOpenedListIsWideEnoughForItsLongestEntry) {
  qtwin::DialogBoxIndirect(qtwin::instance(), &kListDlg, nullptr, ListDlgProc);
  EXPECT_GT(entryWidth, 0);
  EXPECT_GE(listWidth, entryWidth);
}

}  // namespace
