// Whole-editor tests of the field dialog on the headless backend: what it shows for fields of
// each kind, how its controls act, and the field code that OK writes into the body.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "editor/field_dialog.h"
#include "editor/edit_buffer.h"
#include "editor/field_locator.h"
#include "editor/main_window.h"
#include "editor/resources.h"
#include "platform/headless/headless.h"
#include "support/editor_harness.h"

namespace {

using headless::checked;
using headless::click;
using headless::item_text;
using headless::select;
using headless::selection;
using headless::set_item_text;

// Unit list positions, and the "Today's:" positions used here.
enum { kSeconds, kMinutes, kHours, kDays, kWeeks, kMonths, kYears };
// The first position leaves the list without a calendar item. TheListsHoldTheirTables fixes a few
// entries by position, so a reordered table shows up there before these numbers mislead the other
// tests.
enum { kTodayNone = 0, kTodayWeekday = 2, kTodayMonthN = 4, kTodayTime = 12 };
// Position 0 of the month list is "Indefinite", so a month's position equals its number.
constexpr int kDecember = 12;
constexpr int kMultiplyBy = 3;
// The weekdays follow "Indefinite" and the days 1 to 31 in the day list, so Sunday is 32 and
// Friday is 32 + 5 = 37.
constexpr int kSunday = 32;

// The unit list runs from seconds up to years, while the box ids run from years up to seconds, so
// the position is counted back from the last id. kDays is 3 and gives IDC_SECONDS - 3, the box
// whose letter is D.
int unit_box(int position) { return IDC_SECONDS - position; }

// The tracked-unit boxes that are checked, as their letters from years down to seconds.
std::string checked_units(HWND dlg) {
  // Indexed by the distance from IDC_YEARS. Months and minutes share the letter M and are told
  // apart only by their place: in "DM" the M stands after D, so it means minutes.
  static const char letters[] = "YMWDHMS";
  std::string out;
  for (int id = IDC_YEARS; id <= IDC_SECONDS; ++id)
    if (checked(dlg, id)) out += letters[id - IDC_YEARS];
  return out;
}

// Each test gets a freshly started editor. A test hands its work on the dialog to edit() as a
// callback, which has to close the dialog itself, or to compose(), which clicks OK for it.
class FieldDialog : public ::testing::Test {
 protected:
  void SetUp() override { harness::start_editor(); }

  // Field Edit on a body of one field code (or none), the caret inside it.
  void edit(const std::string& body, std::function<void(HWND)> actions) {
    SetWindowText(hEditWnd, body.c_str());
    // Offset 1 lies just behind the opening percent sign, so the command finds the field there. In
    // a body without a code, such as "ab", it is the place where the new code goes in.
    const int caret = body.empty() ? 0 : 1;
    headless::set_sel(hEditWnd, caret, caret);
    // Registered before the command is sent, because the dialog opens and the actions run inside
    // that command. Once edit() returns, anything the actions stored in captured variables can be
    // read.
    headless::expect_dialog("FieldDlg", std::move(actions));
    harness::command(IDM_FIELDEDIT);
    EXPECT_TRUE(headless::script_done());
    // The message after << is evaluated only when the expectation fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(headless::failures().empty()) << headless::failures().front();
  }

  // A new field, worked by the actions and then OK: the body's text afterwards.
  std::string compose(std::function<void(HWND)> actions) {
    // Capturing by reference is enough here, since the callback has run by the time edit()
    // returns. The actions passed in must leave the dialog open, as OK is clicked after them.
    edit("", [&](HWND dlg) {
      actions(dlg);
      click(dlg, IDOK);
    });
    return harness::body_text();
  }
};

// The controls that every opening sets, as the dialog shows them.
struct Shown {
  bool todays;         // "Today's:" checked (else "Calculation Below")
  // 0 when no calendar item is chosen, as for every time difference in the cases below.
  int today;           // "Today's:" list position
  bool since;          // "Since Target Period" checked (else "Until")
  int unit;            // unit list position, -1 none
  const char* tracked; // letters of the checked tracked-unit boxes
  // List positions, not numbers as written: 0 is "Indefinite" in both, and a day from 32 to 38 is
  // a weekday.
  int month, day;
  // The boxes' texts. The hour is in the 12-hour form and goes with pm, so a code's 17:00 is
  // expected as "5" with pm true, and midnight as "12" with pm false.
  const char* year, *hour, *minute, *second;
  bool pm;
  int math;
  // Shown with six decimals, so 2.5 in a code is expected as "2.500000" and no number as
  // "0.000000".
  const char* number;
  bool add1;
};

// Both buttons of each radio pair are checked, so a pair with both or neither button set fails
// too.
void expect_shown(HWND dlg, const Shown& s) {
  EXPECT_EQ(checked(dlg, IDC_TODAYS), s.todays);
  EXPECT_EQ(checked(dlg, IDC_CALCBELOW), !s.todays);
  EXPECT_EQ(selection(dlg, IDC_TODAYLIST), s.today);
  EXPECT_EQ(checked(dlg, IDC_SINCE), s.since);
  EXPECT_EQ(checked(dlg, IDC_UNTIL), !s.since);
  EXPECT_EQ(selection(dlg, IDC_UNIT), s.unit);
  EXPECT_EQ(checked_units(dlg), s.tracked);
  EXPECT_EQ(selection(dlg, IDC_MONTH), s.month);
  EXPECT_EQ(selection(dlg, IDC_DAY), s.day);
  EXPECT_EQ(item_text(dlg, IDC_YEAR), s.year);
  EXPECT_EQ(item_text(dlg, IDC_HOUR), s.hour);
  EXPECT_EQ(item_text(dlg, IDC_MINUTE), s.minute);
  EXPECT_EQ(item_text(dlg, IDC_SECOND), s.second);
  EXPECT_EQ(checked(dlg, IDC_PM), s.pm);
  EXPECT_EQ(checked(dlg, IDC_AM), !s.pm);
  EXPECT_EQ(selection(dlg, IDC_MATH), s.math);
  EXPECT_EQ(item_text(dlg, IDC_NUMBER), s.number);
  EXPECT_EQ(checked(dlg, IDC_ADD1), s.add1);
}

TEST_F(FieldDialog, TheListsHoldTheirTables) {
  // The select() calls and the expected selections in the other tests go by position, so an entry
  // added or moved in a table changes what they mean.
  edit("", [](HWND dlg) {
    const std::vector<std::string> units = {"Seconds", "Minutes", "Hours", "Days",
                                            "Weeks",   "Months",  "Years"};
    EXPECT_EQ(headless::items(dlg, IDC_UNIT), units);
    const std::vector<std::string> math = {"None", "Add to", "Subtract from", "Multiply by",
                                           "Divide by"};
    EXPECT_EQ(headless::items(dlg, IDC_MATH), math);
    const auto today = headless::items(dlg, IDC_TODAYLIST);
    // The size is asserted before the entries are indexed, because a shorter list would otherwise
    // be read past its end.
    ASSERT_EQ(today.size(), 16u);
    EXPECT_EQ(today[1], "Date Text");
    EXPECT_EQ(today[15], "Time (Military/Seconds)");
    const auto months = headless::items(dlg, IDC_MONTH);
    // "Indefinite" and twelve months.
    ASSERT_EQ(months.size(), 13u);
    EXPECT_EQ(months[0], "Indefinite");
    EXPECT_EQ(months[12], "December");
    const auto days = headless::items(dlg, IDC_DAY);
    // "Indefinite", 31 days and seven weekdays make 39.
    ASSERT_EQ(days.size(), 39u);
    EXPECT_EQ(days[31], "31");
    EXPECT_EQ(days[32], "Sunday");
    EXPECT_EQ(days[38], "Saturday");
    click(dlg, IDCANCEL);
  });
}

TEST_F(FieldDialog, OpeningOnFieldsOfEachKind) {
  struct Case {
    const char* code;
    Shown shown;
  } const cases[] = {
      {"", {true, 0, false, -1, "", 0, 0, "", "12", "0", "0", false, 0, "0.000000", false}},
      {"%Days Until 12/25/1995 3:07:09PM As DH%",
       {false, 0, false, kDays, "DH", 12, 25, "1995", "3", "7", "9", true, 0, "0.000000", false}},
      {"%Days Since 1/5/95 10:30AM As D%",
       {false, 0, true, kDays, "D", 1, 5, "95", "10", "30", "0", false, 0, "0.000000", false}},
      {"%Days Until 12/25%",
       {false, 0, false, kDays, "", 12, 25, "", "12", "0", "0", false, 0, "0.000000", false}},
      {"%Days Until /25%",
       {false, 0, false, kDays, "", 0, 25, "", "12", "0", "0", false, 0, "0.000000", false}},
      {"%Hours Until 17:00 As H%",
       {false, 0, false, kHours, "H", 0, 0, "", "5", "0", "0", true, 0, "0.000000", false}},
      {"%Days Until Friday%",
       {false, 0, false, kDays, "", 0, 37, "", "12", "0", "0", false, 0, "0.000000", false}},
      {"%Hours Until 12/25/1995 12:00AM%",
       {false, 0, false, kHours, "", 12, 25, "1995", "12", "0", "0", false, 0, "0.000000", false}},
      {"%Hours Until 12/25/1995 12:00PM%",
       {false, 0, false, kHours, "", 12, 25, "1995", "12", "0", "0", true, 0, "0.000000", false}},
      {"%WDay%", {true, kTodayWeekday, false, -1, "", 0, 0, "", "12", "0", "0", false, 0,
                  "0.000000", false}},
      {"%Time%", {true, kTodayTime, false, -1, "", 0, 0, "", "12", "0", "0", false, 0,
                  "0.000000", false}},
      {"%MonthN%", {true, kTodayMonthN, false, -1, "", 0, 0, "", "12", "0", "0", false, 0,
                    "0.000000", false}},
      {"%Weeks Until 12/25/1995 As WD * 2.5%",
       {false, 0, false, kWeeks, "WD", 12, 25, "1995", "12", "0", "0", false, kMultiplyBy,
        "2.500000", false}},
      {"%Days Until 12/25/1995 Plus%",
       {false, 0, false, kDays, "", 12, 25, "1995", "12", "0", "0", false, 0, "0.000000", true}},
      {"%Years Since 1/1/100BC As Y%",
       {false, 0, true, kYears, "Y", 1, 1, "65436", "12", "0", "0", false, 0, "0.000000", false}},
      // A month above 12 is recorded as written and read by the parser as December.
      {"%Days Until 13/1/1995%",
       {false, 0, false, kDays, "", kDecember, 1, "1995", "12", "0", "0", false, 0, "0.000000",
        false}},
  };
  // The year box holds a year before Christ as an unsigned 16-bit number: 100BC is year -100, and
  // 65536 - 100 = 65436. A code without a time shows 12, 0, 0 and AM, which is midnight.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    edit(c.code, [&](HWND dlg) {
      expect_shown(dlg, c.shown);
      // Cancel must write nothing, so the body is expected to keep the code exactly as it was,
      // including forms that OK would write differently, such as "3:07:09PM".
      click(dlg, IDCANCEL);
    });
    EXPECT_EQ(harness::body_text(), c.code);
  }
}

// The examples of composing, each from a new field.
TEST_F(FieldDialog, ComposingExamples) {
  auto target = [](int month, int day, const char* year) {
    // The inner lambda copies month, day and year, because it runs after the call that made it has
    // returned. Choosing the unit on a new field also checks that unit's box, which is where "As
    // D" in the expected codes comes from.
    return [=](HWND dlg) {
      click(dlg, IDC_CALCBELOW);
      select(dlg, IDC_MONTH, month);
      select(dlg, IDC_DAY, day);
      set_item_text(dlg, IDC_YEAR, year);
      select(dlg, IDC_UNIT, kDays);
    };
  };
  struct Case {
    const char* name;
    std::function<void(HWND)> actions;
    const char* code;
  } const cases[] = {
      {"weekday, whatever the other controls hold",
       [&](HWND dlg) {
         // The target comes first and the calendar item last, since choosing from the "Today's:"
         // list switches the dialog back from "Calculation Below". In the other order the target
         // would win and a time difference would be written.
         target(12, 25, "1995")(dlg);
         select(dlg, IDC_TODAYLIST, kTodayWeekday);
       },
       "%WDay%"},
      {"midnight", target(12, 25, "1995"), "%Days Until 12/25/1995 0:00 As D%"},
      {"afternoon with seconds",
       [&](HWND dlg) {
         // Hour 3 with PM is written as 15, and the second 9 as ":09". The cases that leave the
         // seconds at 0 show that a zero second is left out, as in "0:00".
         target(12, 25, "1995")(dlg);
         set_item_text(dlg, IDC_HOUR, "3");
         click(dlg, IDC_PM);
         set_item_text(dlg, IDC_MINUTE, "7");
         set_item_text(dlg, IDC_SECOND, "9");
       },
       "%Days Until 12/25/1995 15:07:09 As D%"},
      {"noon", [&](HWND dlg) { target(12, 25, "1995")(dlg); click(dlg, IDC_PM); },
       "%Days Until 12/25/1995 12:00 As D%"},
      {"since", [&](HWND dlg) { target(12, 25, "1995")(dlg); click(dlg, IDC_SINCE); },
       "%Days Since 12/25/1995 0:00 As D%"},
      {"indefinite day", target(3, 0, ""), "%Days Until 0/0 0:00 As D%"},
      {"no year", target(12, 25, ""), "%Days Until 12/25 0:00 As D%"},
      {"weekday target", target(7, kSunday, "1995"), "%Days Until Sunday 0:00 As D%"},
      {"multiply by 2",
       [&](HWND dlg) {
         target(12, 25, "")(dlg);
         select(dlg, IDC_MATH, kMultiplyBy);
         // A number is written with six decimals however short it was typed, so "2" becomes
         // "2.000000".
         set_item_text(dlg, IDC_NUMBER, "2");
       },
       "%Days Until 12/25 0:00 As D * 2.000000%"},
      {"number 0 writes no arithmetic",
       [&](HWND dlg) {
         target(12, 25, "")(dlg);
         select(dlg, IDC_MATH, kMultiplyBy);
         // The operation stays selected here, so it is the number alone that keeps the arithmetic
         // out of the code.
         set_item_text(dlg, IDC_NUMBER, "0");
       },
       "%Days Until 12/25 0:00 As D%"},
      {"a text that is no number writes no arithmetic",
       [&](HWND dlg) {
         target(12, 25, "")(dlg);
         select(dlg, IDC_MATH, kMultiplyBy);
         set_item_text(dlg, IDC_NUMBER, "many");
       },
       "%Days Until 12/25 0:00 As D%"},
      {"a number beyond a float is no number",
       [&](HWND dlg) {
         target(12, 25, "")(dlg);
         select(dlg, IDC_MATH, kMultiplyBy);
         // The largest float is about 3.4e38, so 1e39 cannot be held in one.
         set_item_text(dlg, IDC_NUMBER, "1e39");
       },
       "%Days Until 12/25 0:00 As D%"},
      {"a number without an operation writes none",
       [&](HWND dlg) {
         target(12, 25, "")(dlg);
         // The operation list is left at "None", its position on a new field.
         set_item_text(dlg, IDC_NUMBER, "4");
       },
       "%Days Until 12/25 0:00 As D%"},
      {"add 1 is written as Plus",
       [&](HWND dlg) {
         target(12, 25, "")(dlg);
         // Position 1 is "Add to", written as a plus sign. That arithmetic and the "Plus" keyword
         // are separate things, and the keyword comes last.
         select(dlg, IDC_MATH, 1);
         set_item_text(dlg, IDC_NUMBER, "1.5");
         click(dlg, IDC_ADD1);
       },
       "%Days Until 12/25 0:00 As D + 1.500000 Plus%"},
      {"a decimal comma as typed is written with a point",
       [&](HWND dlg) {
         target(12, 25, "")(dlg);
         select(dlg, IDC_MATH, kMultiplyBy);
         set_item_text(dlg, IDC_NUMBER, "2,5");
       },
       "%Days Until 12/25 0:00 As D * 2.500000%"},
      {"a figure with a point keeps its commas out of the number",
       [&](HWND dlg) {
         target(12, 25, "")(dlg);
         select(dlg, IDC_MATH, kMultiplyBy);
         // With a point in the text the comma is not taken for a decimal one. Reading stops at the
         // comma, so "1,000.5" gives 1 and not 1000.5.
         set_item_text(dlg, IDC_NUMBER, "1,000.5");
       },
       "%Days Until 12/25 0:00 As D * 1.000000%"},
      {"add 1 on a calendar item writes the keyword alone",
       [&](HWND dlg) {
         select(dlg, IDC_TODAYLIST, kTodayTime);
         // No "Plus" is expected after a calendar item, although the box is checked.
         click(dlg, IDC_ADD1);
       },
       "%Time%"},
      {"\"None\" composes a time difference without a direction, and no double blank",
       [&](HWND dlg) {
         target(12, 25, "")(dlg);
         // The list is still at its empty first entry, so "Today's:" is chosen without an item.
         // The unit and the target are then written all the same, but without "Until" or "Since".
         click(dlg, IDC_TODAYS);
       },
       "%Days 12/25 0:00 As D%"},
      {"a year of 65436 is the year -100", target(1, 1, "65436"),
       "%Days Until 1/1/-100 0:00 As D%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(compose(c.actions), c.code);
  }
}

TEST_F(FieldDialog, TheHourBoxChecksPMAbove12) {
  edit("", [](HWND dlg) {
    click(dlg, IDC_CALCBELOW);
    select(dlg, IDC_UNIT, kHours);
    // AM is still the choice of a new field here, and 12 is valid with either button.
    set_item_text(dlg, IDC_HOUR, "12");
    EXPECT_TRUE(checked(dlg, IDC_AM));  // 12 leaves the choice
    set_item_text(dlg, IDC_HOUR, "15");
    EXPECT_TRUE(checked(dlg, IDC_PM));
    EXPECT_FALSE(checked(dlg, IDC_AM));
    // Lowering the hour does not undo the switch to PM.
    set_item_text(dlg, IDC_HOUR, "4");
    EXPECT_TRUE(checked(dlg, IDC_PM));  // stays PM until the user picks AM
    // An hour above 12 with PM checked is taken as it stands: 15 is written as 15:00, without
    // another 12 added.
    set_item_text(dlg, IDC_HOUR, "15");
    click(dlg, IDOK);
  });
  // With neither month nor day chosen the date is written as 0/0.
  EXPECT_EQ(harness::body_text(), "%Hours Until 0/0 15:00 As H%");
}

TEST_F(FieldDialog, MainUnitChanges) {
  struct Case {
    const char* code;
    // A position in the unit list, not a box id.
    int choose;
    // In the order of the boxes, years to seconds, whatever order the units were chosen in: hours
    // added to "DM" give "DHM".
    const char* tracked;  // boxes checked after the choice
    const char* written;  // the code OK writes
  } const cases[] = {
      // One tracked unit is replaced by the new main unit.
      {"%Days Until 12/25/1995 As D%", kHours, "H", "%Hours Until 12/25/1995 0:00 As H%"},
      // Two or more stay, and the new one joins them.
      {"%Days Until 12/25/1995 As DM%", kHours, "DHM", "%Hours Until 12/25/1995 0:00 As DHM%"},
      // A unit already tracked changes nothing but the main unit.
      {"%Days Until 12/25/1995 As DH%", kHours, "DH", "%Hours Until 12/25/1995 0:00 As DH%"},
      // None tracked: the main unit alone.
      {"%Days Until 12/25/1995%", kYears, "Y", "%Years Until 12/25/1995 0:00 As Y%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    edit(c.code, [&](HWND dlg) {
      select(dlg, IDC_UNIT, c.choose);
      // Checked before OK, because OK adds the main unit's letter by itself and would hide a box
      // that was not checked.
      EXPECT_EQ(checked_units(dlg), c.tracked);
      click(dlg, IDOK);
    });
    EXPECT_EQ(harness::body_text(), c.written);
  }
}

TEST_F(FieldDialog, TheMainUnitsLetterIsAlwaysWritten) {
  EXPECT_EQ(compose([](HWND dlg) {
              click(dlg, IDC_CALCBELOW);
              // Choosing the unit checks the Days box, so the click on that box two lines below
              // unchecks it. The box stays unchecked, yet D is still written.
              select(dlg, IDC_UNIT, kDays);
              click(dlg, unit_box(kMinutes));
              click(dlg, unit_box(kDays));  // unchecks the main unit's own box
              EXPECT_FALSE(checked(dlg, unit_box(kDays)));
            }),
            "%Days Until 0/0 0:00 As DM%");
}

// Only a change that the user makes runs a control's action: the focus arriving at a control,
// or a list being opened, runs nothing.
TEST_F(FieldDialog, FocusAndListOpeningRunNothing) {
  // The field opens with "Calculation Below" chosen, so a "Today's:" list that acted on focus or
  // on being opened would change the choice and with it the code written.
  edit("%Days Until 12/25/1995 As D%", [](HWND dlg) {
    headless::focus_item(dlg, IDC_TODAYLIST);  // the "Today's:" list would choose "Today's:"
    headless::focus_item(dlg, IDC_UNIT);
    // In this form of WM_COMMAND the control's id is in wParam and the notification code in the
    // high word of lParam, hence the MAKELONG with 0 as the low word.
    SendMessage(dlg, WM_COMMAND, IDC_UNIT, LPARAM(MAKELONG(0, CBN_DROPDOWN)));
    SendMessage(dlg, WM_COMMAND, IDC_TODAYLIST, LPARAM(MAKELONG(0, CBN_DROPDOWN)));
    // A notification that is no click must not toggle the box. If it did, the written code would
    // end in "Plus".
    SendMessage(dlg, WM_COMMAND, IDC_ADD1, LPARAM(MAKELONG(0, CBN_SETFOCUS)));
    // This is a real change, so it does act: 20 is above 12 and checks PM, and the code gets
    // 20:00.
    set_item_text(dlg, IDC_HOUR, "20");
    headless::focus_item(dlg, IDC_HOUR);
    headless::focus_item(dlg, IDC_MINUTE);
    EXPECT_TRUE(checked(dlg, IDC_CALCBELOW));
    click(dlg, IDOK);
  });
  EXPECT_EQ(harness::body_text(), "%Days Until 12/25/1995 20:00 As D%");
}

TEST_F(FieldDialog, TheRadioPairs) {
  edit("", [](HWND dlg) {
    // The first button of each pair is the one a new field has checked. Picking the second, the
    // first and the second again takes the pair through both directions.
    const int pairs[][2] = {{IDC_TODAYS, IDC_CALCBELOW}, {IDC_UNTIL, IDC_SINCE}, {IDC_AM, IDC_PM}};
    for (const auto& pair : pairs)
      for (int pick : {pair[1], pair[0], pair[1]}) {
        click(dlg, pick);
        EXPECT_TRUE(checked(dlg, pick));
        EXPECT_FALSE(checked(dlg, pick == pair[0] ? pair[1] : pair[0]));
      }
    // The clicks on the AM/PM pair have left "Calculation Below" chosen, so this selection has
    // something to change. Position 1 is "Date Text", written as %Date%.
    select(dlg, IDC_TODAYLIST, 1);  // choosing from the list chooses "Today's:"
    EXPECT_TRUE(checked(dlg, IDC_TODAYS));
    EXPECT_FALSE(checked(dlg, IDC_CALCBELOW));
    click(dlg, IDOK);
  });
  EXPECT_EQ(harness::body_text(), "%Date%");
}

// Every control that only a time difference uses chooses "Calculation Below" when the user
// changes it, so that the code says what the dialog shows.
TEST_F(FieldDialog, ATargetAUnitOrADirectionChoosesCalculationBelow) {
  struct Case {
    const char* name;
    std::function<void(HWND)> choose;
  } const cases[] = {
      {"month", [](HWND dlg) { select(dlg, IDC_MONTH, kDecember); }},
      {"day", [](HWND dlg) { select(dlg, IDC_DAY, 25); }},
      {"year", [](HWND dlg) { set_item_text(dlg, IDC_YEAR, "1996"); }},
      {"hour", [](HWND dlg) { set_item_text(dlg, IDC_HOUR, "3"); }},
      {"minute", [](HWND dlg) { set_item_text(dlg, IDC_MINUTE, "5"); }},
      {"second", [](HWND dlg) { set_item_text(dlg, IDC_SECOND, "7"); }},
      {"AM", [](HWND dlg) { click(dlg, IDC_AM); }},
      {"PM", [](HWND dlg) { click(dlg, IDC_PM); }},
      {"unit", [](HWND dlg) { select(dlg, IDC_UNIT, kDays); }},
      {"tracked unit", [](HWND dlg) { click(dlg, unit_box(kHours)); }},
      {"until", [](HWND dlg) { click(dlg, IDC_UNTIL); }},
      {"since", [](HWND dlg) { click(dlg, IDC_SINCE); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    edit("", [&](HWND dlg) {
      // A new field starts on "Today's:". Without that the checks below would pass even if the
      // control did nothing. The "until" and "AM" cases click buttons that are already checked,
      // and the switch is expected even then.
      ASSERT_TRUE(checked(dlg, IDC_TODAYS));
      c.choose(dlg);
      EXPECT_TRUE(checked(dlg, IDC_CALCBELOW));
      EXPECT_FALSE(checked(dlg, IDC_TODAYS));
      click(dlg, IDCANCEL);
    });
  }
}

// The example: a target date and a unit chosen on a new field write "Until".
TEST_F(FieldDialog, ATargetAndAUnitComposeAnUntilCode) {
  // Unlike the composing examples, this never clicks "Calculation Below": the choices themselves
  // have to switch to it. The empty year box leaves the year out of the code.
  EXPECT_EQ(compose([](HWND dlg) {
              select(dlg, IDC_MONTH, kDecember);
              select(dlg, IDC_DAY, 25);
              select(dlg, IDC_UNIT, kDays);
            }),
            "%Days Until 12/25 0:00 As D%");
}

// A time outside its range gets a message naming the range, and the dialog stays open on it.
TEST_F(FieldDialog, TimesOutsideTheirRangesAreRefused) {
  struct Case {
    int id;
    const char* text;
    bool taken;
    // Matched as a part of the text. It is empty where the value is taken, and then no message box
    // is expected at all.
    const char* message;  // part of the message when refused
  } const cases[] = {
      {IDC_HOUR, "0", true, ""},           {IDC_HOUR, "12", true, ""},
      {IDC_HOUR, "23", true, ""},          {IDC_HOUR, "24", false, "0 to 23"},
      {IDC_HOUR, "99999", false, "1 to 12 with AM or PM"},
      {IDC_HOUR, "", true, ""},            {IDC_HOUR, "7x", false, "hour"},
      {IDC_MINUTE, "59", true, ""},        {IDC_MINUTE, "60", false, "minute must be a number from 0 to 59"},
      {IDC_MINUTE, " 5 ", true, ""},       {IDC_MINUTE, "-1", false, "0 to 59"},
      {IDC_SECOND, "59", true, ""},        {IDC_SECOND, "60", false, "second must be a number from 0 to 59"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " '" + c.text + "'");
    // Set inside the callback and read after edit() has returned.
    bool still_open = false;
    edit("", [&](HWND dlg) {
      // Without a unit OK would ask for one, and the time boxes would not be what is tested.
      select(dlg, IDC_UNIT, kDays);
      set_item_text(dlg, c.id, c.text);
      // Queued before the click, because the message appears while OK is being handled.
      if (!c.taken) headless::expect_message_box(IDOK, c.message);
      click(dlg, IDOK);
      still_open = IsWindow(dlg) && !c.taken;
      if (still_open) {
        // The focus has to be on the box that was refused, so that the user can correct it at
        // once.
        EXPECT_EQ(GetFocus(), GetDlgItem(dlg, c.id));
        EXPECT_EQ(harness::body_text(), "");
        // A refused OK leaves the dialog open, so the callback has to close it.
        click(dlg, IDCANCEL);
      }
    });
    EXPECT_EQ(still_open, !c.taken);
    // A value that is taken leaves a code in the body, and a refused one leaves the body empty
    // after Cancel.
    EXPECT_EQ(harness::body_text().empty(), !c.taken);
  }
}

// A calendar item writes no time, so the time boxes are not read.
TEST_F(FieldDialog, ACalendarItemIgnoresTheTimeBoxes) {
  EXPECT_EQ(compose([](HWND dlg) {
              // Changing the hour chooses "Calculation Below", so the calendar item must be
              // selected after it. With a time difference, 99 would be refused.
              set_item_text(dlg, IDC_HOUR, "99");
              select(dlg, IDC_TODAYLIST, kTodayWeekday);
            }),
            "%WDay%");
}

TEST_F(FieldDialog, OKWithoutAUnitAsksForOne) {
  // The caret stands between the two letters, so the expected text also shows that a new code goes
  // in at the caret and leaves its surroundings alone.
  edit("ab", [](HWND dlg) {
    click(dlg, IDC_CALCBELOW);
    headless::expect_message_box(IDOK, "unit");
    click(dlg, IDOK);
    ASSERT_EQ(headless::message_boxes().size(), 1u);
    EXPECT_EQ(headless::message_boxes()[0].caption, harness::kAppName);
    select(dlg, IDC_UNIT, kDays);  // the dialog is still open
    click(dlg, IDOK);
  });
  EXPECT_EQ(harness::body_text(), "a%Days Until 0/0 0:00 As D%b");
}

TEST_F(FieldDialog, ANegativeYearGoesBackAsWritten) {
  edit("%Years Since 7/4/-100 As Y%", [](HWND dlg) {
    // The box shows -100 as 65536 - 100, and OK turns it back into -100. Only the time is new in
    // the code, since OK writes 0:00 where none was given.
    EXPECT_EQ(item_text(dlg, IDC_YEAR), "65436");
    click(dlg, IDOK);
  });
  EXPECT_EQ(harness::body_text(), "%Years Since 7/4/-100 0:00 As Y%");
}

// The boxes take at most what the field code can carry.
TEST_F(FieldDialog, TheBoxesAreLimited) {
  edit("", [](HWND dlg) {
    for (int id : {IDC_YEAR, IDC_HOUR, IDC_MINUTE, IDC_SECOND}) {
      // Five characters are enough for the largest 16-bit year, 65535.
      set_item_text(dlg, id, "1234567");
      EXPECT_EQ(item_text(dlg, id), "12345");
    }
    // The text must be at least as long as the limit for the comparison to hold, so raising
    // kDialogTextMax above 101 means lengthening it as well.
    set_item_text(dlg, IDC_NUMBER, std::string(100, '1'));
    EXPECT_EQ(item_text(dlg, IDC_NUMBER), std::string(kDialogTextMax - 1, '1'));
    click(dlg, IDCANCEL);
  });
}

// The longest field code the controls can compose fits the field text; a longer number is
// refused with a message, and the body stays as it was until a shorter one is given.
TEST_F(FieldDialog, TheLongestComposition) {
  auto longest = [](HWND dlg, const char* number) {
    click(dlg, IDC_CALCBELOW);
    click(dlg, IDC_SINCE);
    select(dlg, IDC_UNIT, kMinutes);
    // A click toggles a box, and choosing the unit has already checked Minutes, so only the
    // unchecked ones are clicked.
    for (int id = IDC_YEARS; id <= IDC_SECONDS; ++id)
      if (!checked(dlg, id)) click(dlg, id);
    select(dlg, IDC_MONTH, 12);
    select(dlg, IDC_DAY, 31);
    set_item_text(dlg, IDC_YEAR, "32768");    // -32768
    // 23 also checks PM, and it is still written as 23.
    set_item_text(dlg, IDC_HOUR, "23");
    set_item_text(dlg, IDC_MINUTE, "59");
    set_item_text(dlg, IDC_SECOND, "59");
    // Position 4 is "Divide by".
    select(dlg, IDC_MATH, 4);
    set_item_text(dlg, IDC_NUMBER, number);
    click(dlg, IDC_ADD1);
  };
  char fits[64], too_long[64];
  // Going through float gives the digits of a single-precision number, as the dialog writes them.
  // The float nearest 1e37 lies just below it and has 37 digits, so with the sign, the point and
  // six decimals the text has 45 characters.
  std::snprintf(fits, sizeof fits, "%f", double(float(-1e37)));
  std::snprintf(too_long, sizeof too_long, "%f", double(float(-1e38)));
  const std::string code = std::string("Minutes Since 12/31/-32768 23:59:59 As YMWDHMS / ") +
                           fits + " Plus";
  // The part before the number has 49 characters, the number 45 and " Plus" 5, which makes 99. The
  // sample has to fill the field text exactly, otherwise a number one character longer would not
  // prove the limit.
  ASSERT_EQ(code.size(), size_t(kFieldStringSize - 1));

  edit("", [&](HWND dlg) {
    longest(dlg, "-1e38");
    headless::expect_message_box(IDOK, "too long");
    click(dlg, IDOK);
    EXPECT_EQ(harness::body_text(), "");
    // Confirms that the refused number is longer by a single character, so the limit is tested
    // right at its edge.
    EXPECT_EQ(std::string(too_long).size(), std::string(fits).size() + 1);
    set_item_text(dlg, IDC_NUMBER, "-1e37");
    click(dlg, IDOK);
  });
  EXPECT_EQ(harness::body_text(), "%" + code + "%");
}

// OK is one step of the body's undo: Ctrl+Z brings the old code back, Ctrl+Shift+Z the new one,
// and the tick takes either into the text as a change.
TEST_F(FieldDialog, OKIsOneStepOfTheBodysUndo) {
  // The carriage return and line feed put the code on a line of its own, with text before and
  // after it that must survive both undo and redo.
  const std::string before = "a\r\n%Days Until 12/25 As D%\r\nz";
  const std::string after = "a\r\n%Weeks Until 12/25 0:00 As W%\r\nz";
  SetWindowText(hEditWnd, before.c_str());
  // Gives the undo history a step before the one OK makes, so that a merging of the two would be
  // noticed.
  headless::type(hEditWnd, "<");
  // The typed character moves everything by one: the code starts at offset 4, so 6 is inside it.
  headless::set_sel(hEditWnd, 6, 6);
  headless::expect_dialog("FieldDlg", [](HWND dlg) {
    select(dlg, IDC_UNIT, kWeeks);
    click(dlg, IDOK);
  });
  harness::command(IDM_FIELDEDIT);
  harness::tick();
  ASSERT_EQ(harness::body_text(), "<" + after);
  headless::press(hEditWnd, "Ctrl+Z");
  EXPECT_EQ(harness::body_text(), "<" + before);
  harness::tick();
  // The body is kept in mdata behind the title part, so this checks the editor's own copy of the
  // text and not only the edit box. It follows only at the tick.
  EXPECT_EQ(std::string(mdata + TitlePlus), "<" + before);
  EXPECT_EQ(isdirty, 1);
  headless::press(hEditWnd, "Ctrl+Z");
  EXPECT_EQ(harness::body_text(), before) << "the typing before it is a step of its own";
  // Two steps were undone, so two redos are needed. The first brings back the typed character and
  // the second the new code, which also shows that either key combination redoes.
  headless::press(hEditWnd, "Ctrl+Y");
  headless::press(hEditWnd, "Ctrl+Shift+Z");
  EXPECT_EQ(harness::body_text(), "<" + after);
  harness::tick();
  EXPECT_EQ(std::string(mdata + TitlePlus), "<" + after);
}

TEST_F(FieldDialog, HelpOpensTheDialogsOwnSection) {
  edit("", [](HWND dlg) {
    click(dlg, IDC_FIELDHELP);
    // Asserted first, since the request is indexed in the lines below.
    ASSERT_EQ(headless::help_requests().size(), 1u);
    EXPECT_EQ(headless::help_requests()[0].hwnd, dlg);
    EXPECT_EQ(headless::help_requests()[0].file, "yorv.hlp");
    EXPECT_EQ(headless::help_requests()[0].command, HELP_CONTEXT);
    // The request carries a context number, which is looked up here to get the name of the section
    // it opens.
    EXPECT_STREQ(FindHelpTopic("yorv.hlp", headless::help_requests()[0].data), "dialog");
    click(dlg, IDCANCEL);
  });
}

TEST_F(FieldDialog, WhatTheProcedureReturns) {
  edit("", [](HWND dlg) {
    // TRUE is expected for a command even from an id that no control in the template has. FALSE,
    // as for WM_PAINT, tells Windows that the procedure has not handled the message, so its
    // default handling goes on.
    EXPECT_EQ(FIELDDLGPROC(dlg, WM_COMMAND, 999, 0), TRUE);
    EXPECT_EQ(FIELDDLGPROC(dlg, WM_COMMAND, IDC_FRAME, 0), TRUE);
    EXPECT_EQ(FIELDDLGPROC(dlg, WM_PAINT, 0, 0), FALSE);
    click(dlg, IDCANCEL);
  });
}

// The template as the backends build it: ids, kinds and tab stops.
TEST(FieldDialogTemplate, ControlsInTemplateOrder) {
  // Read straight from the template without starting the editor, so this test does not use the
  // fixture.
  const DialogTemplate* t = FindDialogTemplate("FieldDlg");
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->caption, "Yorvane Date Field");
  EXPECT_EQ(t->cx, 253);  // wide enough for the lists' longest entries
  EXPECT_EQ(t->cy, 225);
  // The order matters, because the Tab key follows it and the checks below index into it. Ids 1
  // and 2 are OK and Cancel, and some ids, such as 104 and -1, occur more than once.
  const int ids[] = {104, 124, 102, 125, 126, 127, 128, 129, 130, 131, 132, 133, 134, 135,
                     136, 137, 138, 139, 140, 141, 142, 143, 144, 145, 148, 1,   2,   306,
                     104, -1,  -1,  -1,  -1,  -1,  -1,  104, -1,  119, -1,  -1};
  // Asserted before the loop, which would otherwise read past the end of ids if the template had
  // more controls.
  ASSERT_EQ(t->count, int(std::size(ids)));
  for (int i = 0; i < t->count; ++i) {
    const ControlTemplate& c = t->controls[i];
    SCOPED_TRACE(std::string("control ") + std::to_string(i) + " " + c.text);
    EXPECT_EQ(c.id, ids[i]);
    // Labels and group boxes take no tab stop, except that a group box standing first in the
    // template is expected to have one.
    const bool no_stop = c.kind == ControlKind::Label ||
                         (c.kind == ControlKind::GroupBox && i > 0);
    // Compared as two truth values, so a stop that is missing and one that should not be there
    // both fail.
    EXPECT_EQ((c.style & WS_TABSTOP) != 0, !no_stop);
  }
  // Index 25 is the control with id 1, so OK is the button that Enter presses.
  EXPECT_EQ(t->controls[25].kind, ControlKind::DefPushButton);
  EXPECT_STREQ(t->controls[24].text, "Add 1 (\"Day 1\" calculations)");
}

}  // namespace
