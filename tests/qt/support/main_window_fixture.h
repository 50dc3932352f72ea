// The test fixture of the Qt tests that run the whole main window: a fresh window on a new text,
// at a fixed reading in the default zone, and destroyed with no question about unsaved changes.
#pragma once

#include <gtest/gtest.h>

#include <QPlainTextEdit>

#include "dates/local_time.h"
#include "editor/main_window.h"
#include "platform/qt/qt_platform.h"
#include "preview/layout.h"
#include "preview/preview_pane.h"

class QtMainWindowTest : public ::testing::Test {
 protected:
  static constexpr clock_reading kClock = {1995, 12, 1, 10, 0, 0};

  void SetUp() override {
    zone_reset();
    clock_fix(kClock);
    layout_reset();
    main_window_reset();
    create_main_window(qtwin::instance(), nullptr, SW_SHOWNORMAL);
    open_start_file("");
  }
  void TearDown() override {
    isdirty = 0;
    if (IsWindow(mhW)) DestroyWindow(mhW);
  }
  static QPlainTextEdit* body() { return qobject_cast<QPlainTextEdit*>(qtwin::widget(hEditWnd)); }
};
