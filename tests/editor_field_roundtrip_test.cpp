// Round trips through the field dialog on the headless backend: a field code opened and taken
// back unchanged with OK shows the same value in the preview, and a second pass writes it alike.
#include <gtest/gtest.h>

#include <string>

#include "editor/field_dialog.h"
#include "editor/main_window.h"
#include "platform/headless/headless.h"
#include "preview/preview_pane.h"
#include "support/editor_harness.h"

namespace {

class FieldRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override { harness::start_editor(); }

  // What the preview draws for the body box's text after the next re-parse.
  std::string preview_of_body() {
    bEditModify = 1;
    harness::tick();
    headless::clear_text_outs();
    harness::tick();
    return harness::preview_lines();
  }

  // Field Edit with the caret at offset caret, pressing OK without changing anything.
  void open_and_ok(int caret) {
    headless::set_sel(hEditWnd, caret, caret);
    headless::expect_dialog("FieldDlg", [](HWND dlg) { headless::click(dlg, IDOK); });
    harness::command(IDM_FIELDEDIT);
    EXPECT_TRUE(headless::failures().empty());
  }
};

TEST_F(FieldRoundTrip, TheSameValueInThePreview) {
  const char* const codes[] = {
      "%Days Until 12/25/1995 As D%",
      "%Days Until 12/25/1995%",
      "%Months Until 12/25/1996 As M%",
      "%Hours Until 12/25/1995 As DH%",
      "%Hours Since 11/30/1995 8:30PM As DH%",
      "%Minutes Until 12/1/1995 3:07:09PM As HMS%",
      "%Days Until 12/25 As D%",
      "%Days Until /25 As D%",
      "%Hours Until 17:00 As H%",
      "%Days Until Friday As D%",
      "%Weeks Since 7/4/1776 As WD%",
      "%Years Since 1/1/100BC As YD%",
      "%Days Since 1/5/95 As D%",
      "%Days Until 13/1/1995 As D%",
      "%Days Until 12/25/1995 As D * 2.5%",
      "%Days Until 12/25/1995 As D / 4%",
      "%Days Until 12/25/1995 As D Plus%",
      "%Days Since 11/1/1995 As WD Plus%",
      "%WDay%",
      "%Time%",
      "%TimeMS%",
      "%Date%",
      "%MonthN%",
      "%YDay%",
  };
  for (const char* code : codes) {
    SCOPED_TRACE(code);
    const std::string body = std::string("Left: ") + code + " now";
    SetWindowText(hEditWnd, body.c_str());
    const std::string before = preview_of_body();
    ASSERT_NE(before, "");

    open_and_ok(7);
    const std::string rewritten = harness::body_text();
    EXPECT_EQ(preview_of_body(), before) << rewritten;

    open_and_ok(7);
    EXPECT_EQ(harness::body_text(), rewritten);
  }
}

}  // namespace
