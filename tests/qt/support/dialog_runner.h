// Runs a main-window command that opens a modal dialog and hands the dialog to the test's actions
// inside the dialog's own loop; a dialog the actions fail to end is cancelled after a while, so no
// test hangs.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>

#include "editor/main_window.h"
#include "platform/qt/qt_platform.h"

inline constexpr int kDialogLeftOpenMs = 10000;  // a dialog the actions failed to end is cancelled then

inline void run_dialog_command(int command, const std::function<void(HWND)>& actions) {
  bool ran = false;
  QTimer left_open;
  left_open.setSingleShot(true);
  QObject::connect(&left_open, &QTimer::timeout, [] {
    ADD_FAILURE() << "the dialog was left open";
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
  });
  left_open.start(kDialogLeftOpenMs);
  QTimer::singleShot(0, [&] {
    HWND dlg = qtwin::window_of(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    ran = true;
    actions(dlg);
  });
  SendMessage(mhW, WM_COMMAND, WPARAM(command), 0);
  EXPECT_TRUE(ran);
}
