// Whole-editor tests of the field-code locator: which pair of percent signs the caret selects,
// what the dialog is loaded with, and where OK puts the composed code, on the headless backend.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "dates/date_parser.h"
#include "editor/edit_buffer.h"
#include "editor/field_dialog.h"
#include "editor/field_locator.h"
#include "editor/main_window.h"
#include "platform/headless/headless.h"
#include "preview/preview_pane.h"
#include "support/editor_harness.h"

namespace {

constexpr int kWeekdayPosition = 2;  // "Weekday" in the "Today's:" list

// The editor with a body and a caret (or a selection) in the body box.
class FieldLocator : public ::testing::Test {
 protected:
  void SetUp() override { harness::start_editor(); }

  void set_body(const std::string& body, int start, int end = -2) {
    SetWindowText(hEditWnd, body.c_str());
    headless::set_sel(hEditWnd, start, end == -2 ? start : end);
  }

  // Runs Field Edit with the dialog worked by the actions.
  void field_edit(std::function<void(HWND)> actions) {
    headless::expect_dialog("FieldDlg", std::move(actions));
    harness::command(IDM_FIELDEDIT);
    EXPECT_TRUE(headless::script_done());
    EXPECT_TRUE(headless::failures().empty());
  }

  // Field Edit, then "Today's:" Weekday and OK: the composed code is %WDay%.
  void replace_with_weekday() {
    field_edit([](HWND dlg) {
      headless::select(dlg, IDC_TODAYLIST, kWeekdayPosition);
      headless::click(dlg, IDOK);
    });
  }
};

TEST_F(FieldLocator, EveryCaretOfAShortBody) {
  const std::string body = "ab%Days Until 12/25/1995%cd";
  const int open = int(body.find('%'));
  const int close = int(body.find('%', open + 1));
  for (int k = 0; k <= int(body.size()); ++k) {
    SCOPED_TRACE("caret " + std::to_string(k));
    set_body(body, k);
    replace_with_weekday();
    const bool located = open + 1 <= k && k <= close;
    std::string expected = body;
    int caret;
    if (located) {
      expected.replace(size_t(open), size_t(close - open + 1), "%WDay%");
      caret = open + 6;
    } else {
      expected.insert(size_t(k), "%WDay%");
      caret = k + 6;
    }
    EXPECT_EQ(harness::body_text(), expected);
    EXPECT_EQ(headless::sel_start(hEditWnd), caret);  // just behind the new code
    EXPECT_EQ(headless::sel_end(hEditWnd), caret);
    EXPECT_EQ(bEditModify, 1);
  }
}

// The pairs are counted from the first byte of the whole text: percent signs pair up in order,
// whatever they stand for.
TEST_F(FieldLocator, PairingCases) {
  struct Case {
    const char* body;
    int caret;
    const char* after;
  } const cases[] = {
      {"ab%%cd", 3, "ab%WDay%cd"},                      // a literal percent sign: empty text
      {"ab%cd", 4, "ab%c%WDay%d"},                      // no partner: a new field at the caret
      {"%a%b%c%", 4, "%a%b%WDay%%c%"},                 // between two pairs: not inside either
      {"%a%b%c%", 6, "%a%b%WDay%"},                     // inside the second pair
      {"x\r\n%Days%\r\ny", 6, "x\r\n%WDay%\r\ny"},       // line ends count as two positions
      {"%Days%", 0, "%WDay%%Days%"},                    // before the opening sign
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    set_body(c.body, c.caret);
    replace_with_weekday();
    EXPECT_EQ(harness::body_text(), c.after);
  }
}

TEST_F(FieldLocator, OnlyTheSelectionStartCounts) {
  set_body("ab%Days%cd", 4, 9);
  replace_with_weekday();
  EXPECT_EQ(harness::body_text(), "ab%WDay%cd");

  set_body("ab%Days%cd", 1, 4);
  replace_with_weekday();
  EXPECT_EQ(harness::body_text(), "a%WDay%b%Days%cd");
}

// The title line cannot carry a "%" of the title, so the title never shifts the body's pairs.
TEST_F(FieldLocator, APercentSignInTheTitleLeavesTheBodysPairs) {
  SetWindowText(hTitleWnd, "50%");
  set_body("ab%Days%cd", 4);
  replace_with_weekday();
  EXPECT_EQ(harness::body_text(), "ab%WDay%cd");
  EXPECT_EQ(harness::title_text(), "50%");
}

TEST_F(FieldLocator, CancelAndEscapeLeaveTheBody) {
  const std::string body = "ab%Days Until 12/25/1995%cd";
  const std::function<void(HWND)> closers[] = {
      [](HWND dlg) { headless::click(dlg, IDCANCEL); },
      [](HWND dlg) { headless::press_escape(dlg); },
  };
  for (const auto& close : closers) {
    set_body(body, 5);
    bEditModify = 0;
    field_edit([&](HWND dlg) {
      headless::select(dlg, IDC_TODAYLIST, kWeekdayPosition);
      close(dlg);
    });
    EXPECT_EQ(harness::body_text(), body);
    EXPECT_EQ(bEditModify, 0);
    GetEditData();  // the next rebuild brings the code back into the buffer
    EXPECT_EQ(std::string(mdata + TitlePlus), body);
  }
}

// While the dialog is open the buffer lacks the code; the box still shows it.
TEST_F(FieldLocator, GetfieldstringTakesTheCodeOut) {
  set_body("ab%Days Until 12/25/1995%cd", 6);
  getfieldstring();
  EXPECT_EQ(std::string(mdata + TitlePlus), "abcd");
  EXPECT_EQ(msize, int32_t(std::strlen(mdata)));
  EXPECT_EQ(fieldpos, mdata + TitlePlus + 2);
  EXPECT_EQ(harness::body_text(), "ab%Days Until 12/25/1995%cd");
}

TEST_F(FieldLocator, NoFieldLeavesTheBufferAndLoadsANewField) {
  set_body("abcd", 2);
  rs.comma = 0;
  lia[0] = 5;
  getfieldstring();
  EXPECT_EQ(std::string(mdata + TitlePlus), "abcd");
  EXPECT_EQ(fieldpos, mdata + TitlePlus + 2);
  const int16_t zeros[6] = {};
  EXPECT_EQ(std::memcmp(lia, zeros, sizeof zeros), 0);
  EXPECT_EQ(rs.operation, 0);
  EXPECT_EQ(rs.whatshow, 0);
  EXPECT_EQ(rs.format, 0);
  EXPECT_EQ(rs.mult, 0);
  EXPECT_EQ(rs.multiplier, 0.0f);
  EXPECT_EQ(rs.comma, 1);
}

TEST_F(FieldLocator, EmptyFieldStringLeavesTheBody) {
  set_body("ab%Days%cd", 4);
  getfieldstring();
  fieldstring[0] = '\0';
  bEditModify = 0;
  setfieldstring();
  EXPECT_EQ(harness::body_text(), "ab%Days%cd");
  EXPECT_EQ(bEditModify, 0);
}

// The located code's record is read from the marked parse; a neighbour's record never is.
TEST_F(FieldLocator, TheRecordOfTheLocatedCode) {
  set_body("%Until 12/25/1995%x%Hours As HM * 3%y%Days Since 1/1/1990%", 22);
  getfieldstring();
  EXPECT_EQ(rs.operation, 2);  // carried over from the code before
  EXPECT_EQ(rs.whatshow, 3);
  EXPECT_EQ(rs.format, 6);
  EXPECT_EQ(rs.mult, 3);
  EXPECT_EQ(rs.multiplier, 3.0f);
}

// A located pair that writes no record opens the dialog on a new field, whatever its
// neighbours write, and OK puts the composed code in the pair's place.
TEST_F(FieldLocator, PairsThatWriteNoRecord) {
  struct Case {
    const char* body;
    int caret;
    const char* after;
  } const cases[] = {
      {"%Center%", 2, "%WDay%"},
      {"%DST%%Days Until 12/25/1995%", 2, "%WDay%%Days Until 12/25/1995%"},
      {"%Days Until 12/25/1995%%DST%", 25, "%Days Until 12/25/1995%%WDay%"},
      {"%Days Until 12/25/1995%%REM note%", 26, "%Days Until 12/25/1995%%WDay%"},
      {"%Days Until 12/25/1995%%%", 24, "%Days Until 12/25/1995%%WDay%"},
      {"%If Until 12/25/1995%a%EndIf%", 3, "%WDay%a%EndIf%"},
      {"%Days Until 12/25/1995%%EndIf%", 26, "%Days Until 12/25/1995%%WDay%"},
      // Inside the text that a false condition hides: the parse never meets the marker.
      {"%If Since 1/1/2000%%Days Until 12/25/1995%%EndIf%", 22,
       "%If Since 1/1/2000%%WDay%%EndIf%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    set_body(c.body, c.caret);
    field_edit([](HWND dlg) {
      EXPECT_TRUE(headless::checked(dlg, IDC_TODAYS));
      EXPECT_EQ(headless::selection(dlg, IDC_TODAYLIST), 0);
      EXPECT_EQ(headless::selection(dlg, IDC_UNIT), -1);
      EXPECT_EQ(headless::selection(dlg, IDC_MONTH), 0);
      EXPECT_EQ(headless::selection(dlg, IDC_DAY), 0);
      EXPECT_EQ(headless::item_text(dlg, IDC_YEAR), "");
      for (int id = IDC_YEARS; id <= IDC_SECONDS; ++id) EXPECT_FALSE(headless::checked(dlg, id));
      headless::select(dlg, IDC_TODAYLIST, kWeekdayPosition);
      headless::click(dlg, IDOK);
    });
    EXPECT_EQ(harness::body_text(), c.after);
  }
}

// A code that names no date shows the date it carries over from the codes before it, not the
// first date of a later code.
TEST_F(FieldLocator, ACodeWithoutADateShowsTheDateItCarries) {
  set_body("%Until 12/25/1995%a%Days%b%Until 1/2/2000%", 21);
  field_edit([](HWND dlg) {
    EXPECT_EQ(headless::selection(dlg, IDC_MONTH), 12);
    EXPECT_EQ(headless::selection(dlg, IDC_DAY), 25);
    EXPECT_EQ(headless::item_text(dlg, IDC_YEAR), "1995");
    headless::click(dlg, IDOK);
  });
  EXPECT_EQ(harness::body_text(), "%Until 12/25/1995%a%Days Until 12/25/1995 0:00 As D%b%Until 1/2/2000%");
}

// A preview tick while the dialog is open rebuilds the buffer from the boxes when the body was
// edited just before: OK still replaces the code once, at its place.
TEST_F(FieldLocator, ATickDuringTheDialogDoesNotDuplicateTheCode) {
  set_body("ab%Days Until 12/25/1995%cd", 0);
  headless::type(hEditWnd, "x");  // the box's modify flag is set
  headless::set_sel(hEditWnd, 6, 6);
  field_edit([](HWND dlg) {
    harness::tick();
    harness::tick();
    headless::select(dlg, IDC_TODAYLIST, kWeekdayPosition);
    headless::click(dlg, IDOK);
  });
  EXPECT_EQ(harness::body_text(), "xab%WDay%cd");
}

// Offsets beyond 16 bits: the caret is read in full.
TEST_F(FieldLocator, ABodyBeyond64KBytes) {
  const std::string filler(70000, 'a');
  const std::string body = filler + "%Days%" + "z";
  set_body(body, int(filler.size()) + 2);
  replace_with_weekday();
  EXPECT_EQ(harness::body_text(), filler + "%WDay%z");
  EXPECT_EQ(headless::sel_start(hEditWnd), int(filler.size()) + 6);
}

TEST_F(FieldLocator, TheReplacedFieldKeepsItsNeighbours) {
  set_body("line one\r\nab%Days Until 12/25/1995%cd\r\nline three", 15);
  replace_with_weekday();
  EXPECT_EQ(harness::body_text(), "line one\r\nab%WDay%cd\r\nline three");
  EXPECT_EQ(headless::sel_start(hEditWnd), 18);
  harness::tick();  // the next tick takes the change through bEditModify
  EXPECT_EQ(bEditModify, 0);
  EXPECT_EQ(isdirty, 1);
}

}  // namespace
