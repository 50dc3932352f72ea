// Whole-chain tests of field codes as a user types them: a data text compiled, every record
// evaluated at a fixed clock, compared with values worked out by hand from the calendar.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <unistd.h>
#include <string>
#include <utility>
#include <vector>

#include "dates/date_parser.h"
#include "dates/field_eval.h"
#include "dates/local_time.h"
#include "editor/edit_buffer.h"
#include "markup/ob_stream.h"
#include "markup/scanner.h"
#include "platform/headless/headless.h"
#include "platform/win.h"
#include "preview/layout.h"
#include "preview/preview_pane.h"
#include "support/held_text.h"

namespace {

// The clocks the cases run at (local wall-clock readings, default zone 18000 with daylight).
constexpr clock_reading kDec1 = {1995, 12, 1, 10, 0, 0};    // a Friday
constexpr clock_reading kDec26 = {1995, 12, 26, 10, 0, 0};  // a Tuesday
constexpr clock_reading kAug1 = {1995, 8, 1, 10, 0, 0};     // a Tuesday, daylight time
constexpr clock_reading kJan15Evening = {1995, 1, 15, 18, 0, 0};
constexpr clock_reading kJan15Morning = {1995, 1, 15, 10, 0, 0};
constexpr clock_reading kJan31 = {1996, 1, 31, 10, 0, 0};
constexpr clock_reading kMar2 = {1996, 3, 2, 10, 0, 0};
constexpr clock_reading kJun2025 = {2025, 6, 1, 10, 0, 0};

constexpr char kPaneClass[] = "ConformancePane";

LRESULT pane_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// One case: the data text, the clock, and what the stream shows, fields replaced by their
// text and command escapes written as {command:arguments} ({9} for a tab).
struct Case {
  clock_reading at;
  const char* text;
  const char* seen;
};

class Chain : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::reset();
    zone_reset();
    clock_fix(kDec1);
    date_parser_reset();
    layout_reset();
    preview_attach();  // a caption word titles the pane
    ASSERT_TRUE(ob_create());
    WNDCLASS wc = {};
    wc.lpfnWndProc = pane_proc;
    wc.lpszClassName = kPaneClass;
    RegisterClass(&wc);
    hW = CreateWindow(kPaneClass, "before", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hW, nullptr);
  }
  void TearDown() override {
    ob_release();
    mdata = nullptr;
    msize = 0;
    hW = nullptr;
    headless::reset();
    clock_use_host();
    zone_reset();
  }

  // Compiles the text at the clock and walks the stream as the preview does, evaluating each
  // record in stream order.
  std::string seen(const std::string& text, const clock_reading& at) {
    zone_reset();
    if (!zone_.empty()) zone_select(zone_.c_str());
    date_parser_reset();
    clock_fix(at);
    held_.hold(text);
    parse_file();
    return walk();
  }

  // Text bytes as they stand, each field record as render_data writes it, each command escape
  // as {command:arguments}.
  static std::string walk() {
    std::string out;
    int32_t p = 0;
    while (p < obpos - 1) {
      const uint8_t b = obbase[p];
      if (b != 0) {
        out += static_cast<char>(b);
        ++p;
      } else if (obbase[p + 1] == kObField) {
        const render_struct r = ob_read_record(obbase + p + 2);
        char s[kFieldBufSize];
        render_data(s, r.per1, r.per2, static_cast<int16_t>(r.pya1),
                    static_cast<int16_t>(r.pya2), static_cast<int16_t>(r.operation),
                    static_cast<int16_t>(r.whatshow), static_cast<int16_t>(r.format),
                    r.multiplier, static_cast<int16_t>(r.mult), static_cast<int16_t>(r.comma));
        out += s;
        p += 42;
      } else {
        const uint8_t command = obbase[p + 2];
        const int args = ob_command_args(command);
        out += "{" + std::to_string(command);
        for (int k = 0; k < args; ++k)
          out += (k == 0 ? ":" : ",") + std::to_string(obbase[p + 3 + k]);
        out += "}";
        p += 3 + args;
      }
    }
    return out;
  }

  void check(const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(seen(c.text, c.at), c.seen) << c.text;
  }

  static std::string caption() { return headless::window_text(hW); }

  harness::HeldText held_;
  std::string zone_;  // a zone assignment selected before each parse, or none: the default
};

// --- Distances ----------------------------------------------------------------------------------

// 1 December 1995 10:00 to 25 December 1995 00:00 is 23 days 14 hours.
TEST_F(Chain, AnUntilDateInOneUnitWithPlusAndArithmetic) {
  check({
      {kDec1, "%UNTIL 12/25/1995 DAYS%", "23"},
      {kDec1, "%UNTIL 12/25/1995 DAYS PLUS%", "24"},
      {kDec1, "%UNTIL 12/25/1995 DAYS * 24%", "552"},
      {kDec1, "%UNTIL 12/25/1995 DAYS / 7%", "3"},
      {kDec1, "%UNTIL 12/25/1995 DAYS - 1000%", "-977"},
      {kDec1, "%UNTIL 12/25/1995 DAYS + 0.5E1%", "28"},
      {kDec1, "%UNTIL 12/25/1995 DAYS * .5%", "12"},
      {kDec1, "%UNTIL 12/25/1995 DAYS / 0%", "23"},
      {kDec1, "%UNTIL 12/25/1995 HOURS - 2000%", "-1,434"},
      {kDec1, "%UNTIL 12/25/1995 DAYS * 1E39%", "inf"},  // beyond a float: an infinity
      {kDec1, "%UNTIL 12/25/1995 DAYS / 1E39%", "0"},
      {kDec1, "%UNTIL 12/25/1995 HOURS%", "566"},
      {kDec1, "%UNTIL 12/25/1995 WEEKS%", "3"},
      {kDec1, "%UNTIL 12/25/1995 DAYS - 5%", "18"},
      {kDec1, "%UNTIL 12/25/1995 DAYS -5%", "23"},  // -5 is no number word
      {kDec1, "%UNTIL 12/25/1995 IN DAYS%", "23"},
      {kDec1, "%UNTIL 12/25/1995 AS HOURS%", "566"},
      {kDec1, "%UNTIL 12/25/1995 10:30 HOURS%", "576"},
      {kDec1, "%10:30 12/25/1995 UNTIL HOURS%", "576"},
      {kDec1, "%SINCE 12/25/1995 DAYS%", "23"},  // a distance is never negative
      {kDec1, "%UNTIL 12/25/1995%", "0"},        // no unit, no format: nothing selected
      {kDec1, "%UNTIL DAYS%", "0"},
      {kDec1, "%UNTIL DAYS PLUS%", "1"},
      {kDec1, "%1/1/1995 12/25/1995 SINCE DAYS%", "0"},  // two dates without a time: no value
      {kDec1, "%SINCE NOW DAYS%", "0"},
      {kDec1, "%12/25/1995@0:00 NOW DAYS%", "23"},
  });
}

// 26 December 1995 10:00 to 1 January 2000 00:00 is 1,466 days 14 hours: 4 years 5 days,
// 48 months 5 days, 209 weeks 3 days.
TEST_F(Chain, LongDistancesBrokenIntoTheUnitsOfTheFormatWord) {
  check({
      {kDec26, "%UNTIL 1/1/2000 DAYS%", "1,466"},
      {kDec26, "%NOCOMMA UNTIL 1/1/2000 DAYS%", "1466"},
      {kDec26, "%UNTIL 1/1/2000 SECONDS%", "126,712,800"},
      {kDec26, "%UNTIL 1/1/2000 MINUTES%", "2,111,880"},
      {kDec26, "%UNTIL 1/1/2000 YD YEARS% years and %DAYS% days", "4 years and 5 days"},
      {kDec26, "%UNTIL 1/1/2000 YDH HOURS%", "14"},
      {kDec26, "%UNTIL 1/1/2000 MD MONTHS%, %DAYS%", "48, 5"},
      {kDec26, "%UNTIL 1/1/2000 WD WEEKS%, %DAYS%", "209, 3"},
      {kDec26, "%UNTIL 1/1/2000 ymd YEARS% %MONTHS% %DAYS%", "4 0 5"},
      {kDec26, "%UNTIL 1/1/2000 YM YEARS% %MONTHS%", "4 0"},
      {kDec26, "%UNTIL 1/1/2000 SMH HOURS%", "134"},     // S, months, H: 5 days 14 hours
      {kDec26, "%UNTIL 1/1/2000 MY MINUTES%", "8,040"},  // minutes and years
      {kDec26, "%UNTIL 1/1/2000 HM HOURS%", "35,198"},
      {kDec26, "%UNTIL 1/1/2000 HM MINUTES%", "0"},
      {kDec26, "%UNTIL 1/1/2000 DHMS SECONDS%", "0"},
      {kDec26, "%UNTIL 1/1/2000 DHMS HOURS%", "14"},
      // Beyond 68 years the seconds, minutes and hours are still whole (1900 counts as a leap
      // year: every fourth year is one).
      {kDec26, "%SINCE 1/1/1900 DAYS%", "35,057"},  // 1900 is a common year
      {kDec26, "%SINCE 1/1/1900 HOURS%", "841,378"},
      {kDec26, "%SINCE 1/1/1900 MINUTES%", "50,482,680"},
      {kDec26, "%SINCE 1/1/1900 SECONDS%", "3,028,960,800"},
  });
}

TEST_F(Chain, TwoDatesInOneCodeInEitherOrder) {
  check({
      // The time word between the dates serves both.
      {kDec1, "%12/1/2010 0:00 1/1/2011 DAYS%", "31"},
      {kDec1, "%1/1/2011 0:00 12/1/2010 DAYS%", "31"},
      {kDec1, "%12/1/2010@0:00 1/1/2011@0:00 DAYS%", "31"},
      {kDec1, "%1/1/2011@0:00 12/1/2010@0:00 HOURS%", "744"},
      {kDec1, "%7/4/1776@0:00 7/4/1976@0:00 YEARS%", "200"},
  });
}

// --- Partial dates rolled to their occurrence ---------------------------------------------------

TEST_F(Chain, PartialDatesRollToTheNextOrLastOccurrence) {
  check({
      {kDec1, "%Days Until 12/25%", "23"},
      {kDec26, "%UNTIL 12/25 DAYS%", "364"},  // 25 December 1996
      {kDec26, "%12/25 DAYS UNTIL%", "364"},  // the operation at the end of the code rolls
      {kDec26, "%UNTIL 12/25 HOURS%", "8,750"},
      {kDec26, "%SINCE 12/25 HOURS%", "34"},  // 25 December 1995
      {kDec26, "%UNTIL /25 DAYS%", "29"},     // 25 January 1996
      {kDec26, "%UNTIL 0/25/1995 DAYS%", "29"},
      {kDec26, "%SINCE /25 HOURS%", "34"},
      // A month without the day has its last day stand in.
      {kJan31, "%UNTIL /1 HOURS%", "14"},       // 1 February, not 1 March
      {kJan31, "%UNTIL /30 DAYS%", "28"},       // 29 February 1996
      {kJan31, "%UNTIL /31 DAYS%", "28"},       // 29 February, as on 1 February
      {kMar2, "%SINCE /30 DAYS%", "2"},         // 29 February
      {kDec26, "%UNTIL 1/1/00 HOURS%", "134"},  // a year of 0 is no year: 1 January 1996
      {kDec26, "%UNTIL 1/5/05 YEARS%", "9"},    // 2005
      {kDec26, "%SINCE 1/5/05 YEARS%", "90"},   // 1905
      {kDec26, "%SINCE 1/5/99 YEARS%", "96"},   // 1899
      {kDec26, "%UNTIL 1/5/99 YEARS%", "3"},    // 1999
      {kDec26, "%SINCE 1/1/33 YEARS%", "62"},
      {kDec26, "%SINCE 1/1/AD33 YEARS%", "1,962"},
      {kDec26, "%SINCE 1/1/44BC YEARS%", "2,038"},
      {kDec26, "%UNTIL FRIDAY DAYS%", "2"},  // Friday 29 December 00:00
      {kDec26, "%UNTIL FRIDAY 12:00 PM HOURS%", "74"},
      {kAug1, "%UNTIL SUNDAY HOURS%", "110"},  // 6 August: this week's Sunday is past
      {kAug1, "%SINCE SUNDAY HOURS%", "58"},   // 30 July
      {kAug1, "%UNTIL 17:00 TUESDAY HOURS%", "7"},
      {kAug1, "%SINCE TUESDAY 17:00 HOURS%", "161"},  // 25 July 17:00
      // A time of day alone rolls daily.
      {kJan15Evening, "%UNTIL 17:00 HOURS%", "23"},  // 16 January 17:00
      {kJan15Morning, "%UNTIL 17:00 HOURS%", "7"},
      {kJan15Evening, "%SINCE 19:00 HOURS%", "23"},  // 14 January 19:00
      {kJan15Evening, "%UNTIL 5:00PM HOURS%", "23"},
      {kJun2025, "%UNTIL 12/25 DAYS%", "206"},  // 25 December 2025, beyond the band
      // 29 February rolled into a year without one is 28 February, into a leap year itself.
      {{1996, 3, 1, 10, 0, 0}, "%UNTIL 2/29 DAYS%", "363"},
      {{1996, 3, 1, 10, 0, 0}, "%SINCE 2/29 DAYS%", "1"},
      {{1999, 3, 1, 0, 0, 0}, "%UNTIL 2/29 DAYS%", "365"},
      {{2027, 1, 1, 12, 0, 0}, "%DAYS UNTIL 3/1/2100%", "26,721"},  // no 29 February 2100
      // 25 December 2038 lies past the last time value: the distance keeps its year shift.
      {{2038, 1, 18, 10, 0, 0}, "%UNTIL 12/25 DAYS%", "340"},
      {kDec26, "%UNTIL 12/ HOURS%", "14"},  // a month without a day rolls by days
      {kDec26, "%SINCE 12/ HOURS%", "10"},
      // Rolls across the change to daylight time on 2 April 1995 keep the wall-clock hour;
      // the distance counts the hour that the change skips.
      {{1995, 4, 2, 10, 0, 0}, "%UNTIL 4/ HOURS%", "14"},
      {{1995, 3, 28, 10, 0, 0}, "%UNTIL MONDAY 10:00 HOURS%", "143"},
      {{1995, 4, 1, 18, 0, 0}, "%UNTIL 17:00 HOURS%", "22"},
      {{1995, 4, 1, 23, 45, 0}, "%UNTIL 4/ 23:30 HOURS%", "22"},  // 2 April 23:30, not 3 April
  });
}

// A roll ends on the occurrence nearest to now on its side; a date that no roll moved stays where
// the text put it; a wanted reading inside the hour skipped in April is taken after the gap by an
// until-type field and before it by a since-type field.
TEST_F(Chain, RollsEndOnTheNearestOccurrenceAndOnlyMovedDatesStepBack) {
  constexpr clock_reading kJan10 = {1996, 1, 10, 10, 0, 0};
  constexpr clock_reading kSaturdayBeforeMidnight = {1995, 11, 4, 23, 45, 0};  // a week after the change
  constexpr clock_reading kApr3BeforeMidnight = {1995, 4, 3, 23, 45, 0};
  constexpr clock_reading kOct15AfterMidnight = {1995, 10, 15, 0, 30, 0};
  constexpr clock_reading kChangeDay = {1995, 4, 2, 1, 45, 0};  // a quarter of an hour before the gap
  check({
      // A year without a month: the date is already on the wanted side and stays in its year.
      {kJan10, "%UNTIL 0/20/2002 DAYS%", "2,201"},  // 20 January 2002, not 20 December 2001
      {kJan10, "%SINCE 0/5/1990 DAYS%", "2,196"},   // 5 January 1990, not 5 February 1990
      // The hour mended after a roll across a change: the occurrence one step back is nearer.
      {kSaturdayBeforeMidnight, "%UNTIL 10/ HOURS%", "0"},      // 5 November 00:00
      {kApr3BeforeMidnight, "%SINCE 12/@23:30 MINUTES%", "15"},  // 3 April 23:30
      {kSaturdayBeforeMidnight, "%UNTIL SUNDAY HOURS%", "0"},   // Sunday 5 November 00:00
      {kOct15AfterMidnight, "%SINCE 12/ HOURS%", "0"},          // 15 October 00:00
      // Dates that no roll moved stay as written.
      {kOct15AfterMidnight, "%UNTIL 12/ DAYS%", "61"},           // 15 December
      {{1990, 3, 10, 10, 0, 0}, "%UNTIL 6/0/2005 DAYS%", "5,570"},  // 10 June 2005
      // 02:30 on 2 April does not exist.
      {kChangeDay, "%UNTIL 2:30 HOURS%", "0"},  // 03:30 daylight time, not 2 May
      {kChangeDay, "%UNTIL 2:30 MINUTES%", "45"},
      {kChangeDay, "%UNTIL 4/2/1995@2:30 MINUTES%", "45"},
      {{1995, 4, 1, 12, 0, 0}, "%UNTIL 4/@2:30 MINUTES%", "870"},  // rolled by a day into the gap
      {kChangeDay, "%SINCE 2:30 MINUTES%", "15"},                   // 01:30 standard time
      {{1995, 4, 2, 5, 0, 0}, "%SINCE 2:30 MINUTES%", "150"},
      {kDec26, "%HOUR 4/2/1995@2:30%", "1"},  // neither since nor until: the instant before
  });
}

// --- Calendar items -----------------------------------------------------------------------------

TEST_F(Chain, CalendarItemsOfADate) {
  check({
      {kDec1, "%12/25/1995 WEEKDAY%", "Monday"},
      {kDec1, "%12/25/1995 DATE%", "December 25, 1995"},
      {kDec1, "%12/25/1995 MONTH%", "December"},
      {kDec1, "%12/25/1995 DAY%", "25"},
      {kDec1, "%12/25/1995 MONTHN%", "12"},
      {kDec1, "%1/1/1996 YEARDAY%", "0"},
      {kDec1, "%12/31/1996 YDAY%", "365"},
      {kDec1, "%7/4/1776 YEAR%", "1776"},
      {kDec1, "%7/4/1776 WEEKDAY%", "Thursday"},  // its own weekday
      {kDec1, "%1/1/44BC YEAR%", "44 B.C."},
      {kDec1, "%1/1/AD33 YEAR%", "33"},
      {kDec1, "%1/1/33 YEAR%", "1933"},
      {kDec1, "%2/29/2050 DATE%", "February 28, 2050"},
      {kDec1, "%2/29/1996 DATE%", "February 29, 1996"},
      {kDec1, "%9/31/1995 DATE%", "September 30, 1995"},
      {kDec1, "%13/1/1995 DATE%", "December 1, 1995"},
      {kDec26, "%12//1995 DATE%", "December 26, 1995"},
      {kDec26, "%/25 DATE%", "December 25, 1995"},
      {kDec1, "%1/2/3/4/5/6/7/8 DATE% %1/2/3/4/5/6/7/8 TIMEMS%", "January 2, 1903 4:05:06"},
      {kDec26, "%12/25/1995@10:00PM TIMEM%", "22:00"},
      {kDec26, "%12:15AM TIMEM% %DATE%", "0:15 December 26, 1995"},
      {kDec26, "%@10:30 TIMEM%", "10:30"},
      {kDec26, "%@10 DATE%", "October 26, 1995"},  // a lone number after "@" is the month
      {kDec1, "%12/25/1995 10:30 DATE% %10:30 12/25/1995 TIMES%", "December 25, 1995 10:30:00"},
      {kDec1, "%12/25/1995 10:30 PM TIMEM%", "22:30"},
      {kDec1, "%12:30 AM TIMEM%", "0:30"},
      // 02:30 on the day daylight time ends happens twice: the standard-time one is taken, as
      // the wall clock takes it. On the day it begins there is none: the hour before it stands.
      {{1995, 1, 1, 0, 0, 0},
       "%10/29/1995@2:30 TIMEM% %UNTIL 10/29/1995@2:30 NOCOMMA HOURS%",
       "2:30 7226"},
      {kDec1, "%4/2/1995@2:30 TIMEM%", "1:30"},
      {kDec1, "%7/4/1995@14:45:30 HOUR% %7/4/1995@14:45:30 MINUTE%", "14 45"},
      // A calendar item without a date of its own shows now, not the date before it.
      {kDec1, "%7/4/1995@14:45:30 HOUR%:%MINUTE%:%SECOND% %AMPM%", "14:0:0 AM"},
  });
}

TEST_F(Chain, CalendarItemsOfTheCurrentMoment) {
  const clock_reading afternoon = {1995, 12, 1, 13, 5, 9};
  const clock_reading past_midnight = {1995, 12, 1, 0, 30, 0};
  check({
      {afternoon, "%TIME% %TIMES% %TIMEM% %TIMEMS% %AMPM% %HOUR%",
       "1:05 1:05:09 13:05 13:05:09 PM 13"},
      {afternoon, "%MINUTE% %SECOND% %WDAY% %MONTHN%/%MDAY%/%YEAR%", "5 9 Friday 12/1/1995"},
      {past_midnight, "%TIME% %AMPM% %HOUR%", "12:30 AM 0"},
      {kDec1, "%YEAR%", "1995"},
      // A calendar item without a date shows now, even after a code with a date.
      {kDec1, "%12/25/1995 WEEKDAY% %DATE%", "Monday December 1, 1995"},
      // The same item again with no date, format or unit writes nothing.
      {kDec1, "%12/25/1995 DATE% %DATE%", "December 25, 1995 "},
  });
}

// --- Settings carried from code to code ---------------------------------------------------------

TEST_F(Chain, SettingsCarryOverToTheCodesAfter) {
  check({
      {kDec1, "%UNTIL 12/25/1995% %DAYS%", "0 23"},
      {kDec1, "%UNTIL 12/25/1995 HOURS% %D%", "566 14"},  // the unit stays, the format is new
      {kDec1, "%UNTIL 12/25/1995% %H%", "0 566"},         // a one-letter format names the unit
      {kDec1, "%DAYS REM note%%UNTIL 12/25/1995%", "23"},
      {kDec1, "%DST%%NOCOMMA%%* 2%%UNTIL 12/25/1995 HOURS%", "566"},  // "* 2" dies with its code
      {kDec26, "%NOCOMMA%%UNTIL 1/1/2000 DAYS% %C SECONDS%", "1466 126,712,800"},
      {kDec26, "%NC%%UNTIL 1/1/2000 DAYS% %DAYS%", "1466 "},  // the same unit again: no record
      {kDec26, "%UNTIL 1/1/2000 DAYS% %FRIDAY% %HOURS%", "1,466  62"},
      {kDec1, "%UNTIL 12/25/1995 DAYS% %SINCE%", "23 23"},
      {kDec1, "%UNTIL 12/25/1995 DAYS% %PLUS%", "23 "},  // "PLUS" alone changes nothing kept
      {kDec1, "%UNTIL 12/25/1995 DAYS% %", "23 23"},     // an empty code re-shows the last one
      {kDec1, "%UNTIL 12/25/1995 DAYS% %%", "23 %"},
      {kDec1, "A%", "A0"},
      {kDec1, "%UNTIL 12/25/1995 DAYS% %12/25/1995 WEEKDAY% %DAYS%", "23 Monday "},
      {kDec1, "%UNTIL 12/25/1995 DAYS% %12/25/1995 WEEKDAY% %HOURS%", "23 Monday Friday"},
  });
}

// --- Conditions ---------------------------------------------------------------------------------

TEST_F(Chain, ConditionsHideTextUpToEndif) {
  const clock_reading dec1_midnight = {1995, 12, 1, 0, 0, 0};
  // A day is the local date, from midnight to midnight.
  const clock_reading dec1_last_second = {1995, 12, 1, 23, 59, 59};
  const clock_reading dec2_midnight = {1995, 12, 2, 0, 0, 0};
  const clock_reading nov30_evening = {1995, 11, 30, 19, 0, 0};
  const clock_reading dec2 = {1995, 12, 2, 10, 0, 0};
  check({
      {kDec1, "%IF UNTIL 12/25/1995%x%ENDIF%y", "xy"},
      {kDec26, "%IF UNTIL 12/25/1995%x%ENDIF%y", "y"},
      {kDec1, "%IF SINCE 12/25/1995%x%ENDIF%y", "y"},
      {kDec26, "%IF SINCE 12/25/1995%x%ENDIF%y", "xy"},
      {kDec1, "%IF NOT UNTIL 12/25/1995%x%ENDIF%y", "y"},
      {kDec26, "%IF NOT UNTIL 12/25/1995%x%ENDIF%y", "xy"},
      {kDec1, "%IF ON 12/1/1995 D%x%ENDIF%y", "xy"},
      {kDec1, "%IF IS 12/1/1995%x%ENDIF%y", "y"},
      {dec1_midnight, "%IF ON 12/1/1995%x%ENDIF%y", "xy"},
      {dec1_midnight, "%IF ON 12/1/1995 D%x%ENDIF%y", "xy"},
      {dec1_last_second, "%IF ON 12/1/1995 D%x%ENDIF%y", "xy"},
      {dec2_midnight, "%IF ON 12/1/1995 D%x%ENDIF%y", "y"},
      {nov30_evening, "%IF ON 12/1/1995 D%x%ENDIF%y", "y"},
      {{1995, 12, 24, 19, 0, 0}, "%IF ON 12/25 D%Merry Christmas%ENDIF%", ""},
      {{1995, 12, 25, 0, 0, 0}, "%IF ON 12/25 D%Merry Christmas%ENDIF%", "Merry Christmas"},
      {{1995, 12, 25, 23, 59, 59}, "%IF ON 12/25 D%Merry Christmas%ENDIF%", "Merry Christmas"},
      {{1995, 12, 26, 0, 0, 0}, "%IF ON 12/25 D%Merry Christmas%ENDIF%", ""},
      {{1995, 12, 10, 0, 0, 0}, "%IF ON 12/1/1995 YM%x%ENDIF%y", "xy"},  // the calendar month
      {{1995, 12, 31, 23, 0, 0}, "%IF ON 12/1/1995 YM%x%ENDIF%y", "xy"},
      {{1996, 1, 1, 0, 0, 0}, "%IF ON 12/1/1995 YM%x%ENDIF%y", "y"},
      {{1995, 12, 31, 23, 0, 0}, "%IF ON 1/1/1995 Y%x%ENDIF%y", "xy"},  // the calendar year
      {{1996, 1, 1, 0, 0, 0}, "%IF ON 1/1/1995 Y%x%ENDIF%y", "y"},
      {{1995, 12, 2, 10, 0, 0}, "%IF ON 12/1/1995 W%x%ENDIF%y", "xy"},  // Sunday 26 November on
      {{1995, 12, 3, 0, 0, 0}, "%IF ON 12/1/1995 W%x%ENDIF%y", "y"},
      {{1995, 12, 1, 10, 59, 59}, "%IF ON 12/1/1995@10:00 H%x%ENDIF%y", "xy"},
      {{1995, 12, 1, 11, 0, 0}, "%IF ON 12/1/1995@10:00 H%x%ENDIF%y", "y"},
      {kDec1, "%IF NOT ON 12/1/1995 D%x%ENDIF%y", "y"},
      {kDec1, "%IF BEFORE OR AFTER 12/1/1995 D%x%ENDIF%y", "y"},
      {dec2, "%IF BEFORE OR AFTER 12/1/1995 D%x%ENDIF%y", "xy"},
      {kDec1, "%IF ON 12/1/1995@10:00 HM%x%ENDIF%y", "xy"},
      {kDec1, "%IF 12/1/1995@0:00 BEFORE 12/25/1995@0:00%x%ENDIF%y", "xy"},
      {kDec1, "%IF 12/25/1995@0:00 BEFORE 12/1/1995@0:00%x%ENDIF%y", "y"},
      {kJun2025, "%IF UNTIL 12/25/2025%x%ENDIF%y", "xy"},
      {kJun2025, "%IF SINCE 12/25/2025%x%ENDIF%y", "y"},
      // Dates outside the band compare as the moments they stand for.
      {{2025, 12, 25, 10, 0, 0},
       "%IF ON 12/25/2025 D%a%ENDIF%|%IF 1/1/1960@0:00 BEFORE 1/1/2030@0:00%b%ENDIF%|"
       "%IF 1/1/2030@0:00 BEFORE 1/1/1960@0:00%c%ENDIF%|%IF SINCE 7/4/1776%d%ENDIF%",
       "a|b||d"},
      {kDec1, "%IF UNTIL 1/1/1990%a b c", ""},  // no ENDIF: the rest is hidden
  });
}

TEST_F(Chain, TheSkipOfAFalseConditionReadsCodesWithoutInterpretingThem) {
  check({
      // A literal percent sign neither opens nor closes a code; the skipped DAYS sets nothing.
      {kDec1, "%IF UNTIL 1/1/1990%50%% off %DAYS%%ENDIF%tail %UNTIL 12/25/1995%", "tail 0"},
      {kDec1, "%IF UNTIL 1/1/1990%a%IF UNTIL 1/1/1991%b%ENDIF%c%ENDIF%d", "cd"},
      {kDec1, "%IF UNTIL 1/1/1990%a%endif%b", "b"},
      {kDec1, "%IF UNTIL 1/1/1990%a% EndIfs here%b", "b"},
      {kDec1, "%IF UNTIL 1/1/1990%a%CENTER%%ENDIF%b", "b"},  // no escape from a skipped code
      {kDec1, "%IF UNTIL 1/1/1990%a\tb\r\n%ENDIF%c", "c"},
      {kDec1, "a%ENDIF%b", "ab"},  // outside a skip it is a word nothing accepts
      // The conditional code clears the carried date: the code after it shows no distance.
      {kDec1, "%UNTIL 12/25/1995 DAYS% %IF UNTIL 12/25/1995%in%ENDIF% %HOURS%", "23 in 0"},
      // Without a date a conditional code is an ordinary one.
      {kDec1, "%UNTIL 12/25/1995% %IF DAYS%", "0 23"},
  });
}

// In any zone a day of a condition is the local date. Readings of the wall clock stay as the
// clock shows them.
TEST_F(Chain, ConditionsOnADayFollowTheLocalDateInAnyZone) {
  zone_ = "TZ=PST8PDT";
  check({
      {{1995, 12, 1, 16, 0, 0}, "%IF ON 12/1/1995 D%x%ENDIF%y %TIMEMS%", "xy 16:00:00"},
      {{1995, 12, 1, 23, 59, 59}, "%IF ON 12/1/1995 D%x%ENDIF%y %TIMEMS%", "xy 23:59:59"},
      {{1995, 12, 2, 0, 0, 0}, "%IF ON 12/1/1995 D%x%ENDIF%y %TIMEMS%", "y 0:00:00"},
      {kAug1, "%UNTIL SUNDAY HOURS% %12/25/1995@10:00PM TIMEM%", "110 22:00"},
  });
  EXPECT_EQ(yv::timezone, 28800);
}

// --- Text, layout commands and display directives -----------------------------------------------

TEST_F(Chain, TextTabsJustificationAndDirectives) {
  check({
      {kDec1, "A%%B", "A%B"},
      {kDec1, "100%% sure", "100% sure"},
      {kDec1, "line1\r\nline2", "line1\nline2"},
      {kDec1, "a\tb", "a{9}b"},
      {kDec1, "% until   12/25/1995  days %", "23"},
      {kDec1, "%UNTIL\t12/25/1995\r\n(DAYS)%", "23"},  // tabs, breaks, parentheses are blanks
      {kDec1, "%CENTER%Hello%RIGHT%x%LEFT%", "{1:1}Hello{1:2}x{1:0}"},
      {kDec1, "%center until 12/25/1995 days%", "{1:1}23"},
      {kDec1, "%FG_YELLOW BK_BLUE BLINK%x%NOBLINK%", "{3:14}{2:1}{4:1}x{4:0}"},
      {kDec1, "%fg_white bk_grey fg_grey bk_purple fg_purple%", "{3:15}{2:7}{3:8}{2:5}"},
      {kDec1, "%BORDER% %BORDER_DOUBLE% %BORDER_DOUBLE_TOP_FIT%", "{5:0,1} {5:0,4} {5:1,5}"},
      {kDec1, "%BORDERSTF BORDER_9 BORDERF BORDER_0 BORDERLESS BORDER_-3%",
       "{5:1,6}{5:0,6}{5:1,1}{5:0,1}{5:0,1}{5:0,1}"},
      {kDec1, "Christmas in %UNTIL 12/25 DAYS% days\r\n%12/25/1995 WEEKDAY%",
       "Christmas in 23 days\nMonday"},
  });
}

TEST_F(Chain, TheTitleLineSetsTheCaptionAndTheDefaultLook) {
  EXPECT_EQ(seen("% Title \"My Dates\" DOSF%\r\nHello", kDec1), "{2:0}{3:15}{5:1,1}{3:14}\nHello");
  EXPECT_EQ(caption(), "My Dates");

  EXPECT_EQ(seen("%TITLE \"Hello  World\" CENTER%x", kDec1), "{1:1}x");
  EXPECT_EQ(caption(), "Hello  World");  // case and inner blanks kept

  EXPECT_EQ(seen("%UNTIL 12/25/1995% %CAPTION \"X DAYS%", kDec1), "0 23");
  EXPECT_EQ(caption(), "Hello  World");  // one quote only: unchanged

  const std::string long_title(100, 't');
  seen("%TITLE \"" + long_title + "\"%", kDec1);
  EXPECT_EQ(caption(), long_title.substr(0, 79));
}

// A stray 0 byte (as a file may hold) is dropped wherever it stands: in a field code it neither
// ends the code nor spills the rest of the code out as text.
TEST_F(Chain, AZeroByteInTheTextIsDropped) {
  const std::string text("a\0b%UNTIL 12/25/1995\0 DAYS%|%IF UNTIL 1/1/1990%x%END\0IF%y\0", 58);
  EXPECT_EQ(seen(text, kDec1), "ab23|y");
}

// A text whose stream would pass 64,511 bytes keeps the records that fit whole, each of 42
// bytes with one byte left for the end marker: (64,511 - 1) / 42 = 1,535 of them, and the
// text behind them as far as it fits.
TEST_F(Chain, AStreamAtItsLimitKeepsWholeRecordsAndStaysReadable) {
  std::string text = "%UNTIL 12/25/1995 DAYS%";
  for (int i = 0; i < 2000; ++i) text += "%D%";
  std::string expected;
  for (int i = 0; i < 1535; ++i) expected += "23";
  EXPECT_EQ(seen(text + "tail", kDec1), expected + "tail");
}

// A field text holds 119 characters: a code of exactly that length is read whole; in a longer
// one the words past the limit are not read.
TEST_F(Chain, AFieldTextIsReadUpTo119Characters) {
  auto code = [](int filler) { return "%UNTIL 12/25/1995 " + std::string(filler, 'X') + " DAYS%"; };
  EXPECT_EQ(seen(code(97), kDec1), "23");
  EXPECT_EQ(seen(code(102), kDec1), "0");
  EXPECT_EQ(seen(code(102) + " %HOURS%", kDec1), "0 566");  // the scan goes on behind it
}

// --- The daylight-saving bit --------------------------------------------------------------------

// A field without daylight saving reads standard time in the user's own zone: the offset stays.
TEST_F(Chain, AFieldsDaylightBitSwitchesOnlyTheDaylightFlag) {
  EXPECT_EQ(
      seen("%7/4/1995@10:00 TIMEM% %NODST 7/4/1995@10:00 TIMEM% %DST 7/4/1995@10:00 TIMEM%", kDec1),
      "10:00 9:00 10:00");
  EXPECT_EQ(yv::timezone, kDefaultTimezone);
  EXPECT_EQ(yv::daylight, 1);

  EXPECT_EQ(seen("%NODST% %UNTIL 12/25/1995 DAYS%", kDec1), " 23");
  EXPECT_EQ(yv::timezone, kDefaultTimezone);
  EXPECT_EQ(yv::daylight, 0);
}

// --- Whole ranges -------------------------------------------------------------------------------

namespace sweep {

using namespace std::chrono;

const char* const kWeekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};
const char* const kMonths[] = {"January",   "February", "March",    "April",
                               "May",       "June",     "July",     "August",
                               "September", "October",  "November", "December"};

std::string date_text(const year_month_day& d) {
  return std::string(kMonths[unsigned(d.month()) - 1]) + " " + std::to_string(unsigned(d.day())) +
         ", " + std::to_string(int(d.year()));
}

std::string mdy(const year_month_day& d) {
  return std::to_string(unsigned(d.month())) + "/" + std::to_string(unsigned(d.day())) + "/" +
         std::to_string(int(d.year()));
}

clock_reading at_ten(const year_month_day& d) {
  return {int(d.year()), int(unsigned(d.month())), int(unsigned(d.day())), 10, 0, 0};
}

// Whole days from 10:00 on `from` to 00:00 on `to` (or back), as the distance shows them.
std::string days_between(const year_month_day& from, const year_month_day& to) {
  const int d = int((sys_days(to) - sys_days(from)).count());
  return std::to_string(d > 0 ? d - 1 : -d);
}

// The daylight-saving time of 1995 for a wall-clock hour: from 2 April 03:00 to 29 October 02:00.
bool daylight_1995(const sys_days& day, int hour) {
  const sys_days start = sys_days(1995y / April / 2), end = sys_days(1995y / October / 29);
  if (day == start) return hour >= 3;
  if (day == end) return hour < 2;
  return day > start && day < end;
}

// The days whose 10:00 the rolling sweeps run at: years inside the band with a leap year, the
// band's last year and the first beyond it, years before it, and the last whole year of time
// values, whose next occurrences lie beyond them; dates outside the band carry a year shift.
std::vector<sys_days> clock_days() {
  std::vector<sys_days> out;
  const std::pair<year, year> ranges[] = {
      {1971y, 1972y}, {1995y, 1996y}, {2010y, 2011y}, {2037y, 2037y}};
  for (const auto& [from, to] : ranges)
    for (sys_days t = sys_days(from / January / 1); t <= sys_days(to / December / 31); t += days(1))
      out.push_back(t);
  return out;
}

}  // namespace sweep

// Every day of the years held without a shift shows its own date and weekday.
TEST_F(Chain, EveryDayOfTheBandShowsItsDateAndWeekday) {
  using namespace std::chrono;
  for (sys_days day = sys_days(1974y / January / 1); day <= sys_days(2010y / December / 31);
       day += days(1)) {
    const year_month_day d(day);
    const std::string code = sweep::mdy(d);
    const std::string expected =
        sweep::date_text(d) + " " + sweep::kWeekdays[weekday(day).c_encoding()];
    ASSERT_EQ(seen("%" + code + " DATE% %" + code + " WEEKDAY%", kDec1), expected) << code;
  }
}

// Every hour of 1995 reads back as written, and the hours until it count the real elapsed time
// across both daylight-saving changes. The skipped hour of April and the repeated hour of
// October have no single answer and are left out.
TEST_F(Chain, EveryHourOf1995ReadsBackAndCountsRealHours) {
  using namespace std::chrono;
  const clock_reading now = {1995, 1, 1, 0, 0, 0};
  const sys_days first = sys_days(1995y / January / 1);
  for (sys_days day = first; day <= sys_days(1995y / December / 31); day += days(1)) {
    const year_month_day d(day);
    for (int h = 0; h < 24; ++h) {
      if (h == 2 && (day == sys_days(1995y / April / 2) || day == sys_days(1995y / October / 29)))
        continue;
      const std::string code = sweep::mdy(d) + "@" + std::to_string(h) + ":00";
      const int wall_hours = int((day - first).count()) * 24 + h;
      const int real_hours = wall_hours - (sweep::daylight_1995(day, h) ? 1 : 0);
      const std::string expected = std::to_string(h) + ":00 " + std::to_string(real_hours);
      ASSERT_EQ(seen("%" + code + " TIMEM% %UNTIL " + code + " NOCOMMA HOURS%", now), expected)
          << code;
    }
  }
}

// A month and day without a year: the next occurrence after now, or the last one not after it.
TEST_F(Chain, YearlyDatesRollToTheirNextAndLastOccurrence) {
  using namespace std::chrono;
  for (sys_days t : sweep::clock_days()) {
    const year_month_day today(t);
    for (sys_days day = sys_days(1995y / January / 1); day <= sys_days(1995y / December / 31);
         day += days(1)) {
      const year_month_day d(day);
      const std::string md =
          std::to_string(unsigned(d.month())) + "/" + std::to_string(unsigned(d.day()));
      year_month_day next = today.year() / d.month() / d.day();
      if (sys_days(next) <= sys_days(today)) next = (today.year() + years(1)) / d.month() / d.day();
      year_month_day last = today.year() / d.month() / d.day();
      if (sys_days(last) > sys_days(today)) last = (today.year() - years(1)) / d.month() / d.day();
      ASSERT_EQ(
          seen("%UNTIL " + md + " NOCOMMA DAYS% %SINCE " + md + " DAYS%", sweep::at_ten(today)),
          sweep::days_between(today, next) + " " + sweep::days_between(today, last))
          << md << " at " << sweep::mdy(today);
    }
  }
}

// A day without a month: in the current month, then month by month, the day fitted to each
// month (a day beyond a month's length is taken as its last day).
TEST_F(Chain, MonthlyDatesRollToTheNextAndLastMonthWithTheDay) {
  using namespace std::chrono;
  for (sys_days t : sweep::clock_days()) {
    const year_month_day today(t);
    for (unsigned n = 1; n <= 31; ++n) {
      // In every month looked at, a day beyond its end stands for its last day.
      auto in_month = [&](year_month m) {
        return m / day(std::min(n, unsigned((m / last).day())));
      };
      year_month m = today.year() / today.month();
      year_month_day next = in_month(m);
      for (int k = 0; !next.ok() || sys_days(next) <= t; ++k, next = in_month(m += months(1)))
        ASSERT_LT(k, 3);
      m = today.year() / today.month();
      year_month_day prev = in_month(m);
      for (int k = 0; !prev.ok() || sys_days(prev) > t; ++k, prev = in_month(m -= months(1)))
        ASSERT_LT(k, 3);
      const std::string code = "/" + std::to_string(n);
      ASSERT_EQ(seen("%UNTIL " + code + " DAYS% %SINCE " + code + " DAYS%", sweep::at_ten(today)),
                sweep::days_between(today, next) + " " + sweep::days_between(today, prev))
          << code << " at " << sweep::mdy(today);
    }
  }
}

// A weekday: this week's when it lies on the wanted side of now, else one week on or back.
TEST_F(Chain, WeekdaysRollToTheNextAndLastOne) {
  using namespace std::chrono;
  for (sys_days t : sweep::clock_days()) {
    const year_month_day today(t);
    const unsigned wd = weekday(t).c_encoding();
    for (unsigned w = 0; w < 7; ++w) {
      const int ahead = int((w + 7 - wd) % 7);
      const sys_days next = t + days(ahead == 0 ? 7 : ahead);
      const sys_days prev = t - days((wd + 7 - w) % 7);
      std::string name = sweep::kWeekdays[w];
      ASSERT_EQ(seen("%UNTIL " + name + " DAYS% %SINCE " + name + " DAYS%", sweep::at_ten(today)),
                sweep::days_between(today, year_month_day(next)) + " " +
                    sweep::days_between(today, year_month_day(prev)))
          << name << " at " << sweep::mdy(today);
    }
  }
}

// --- As a new user writes them, in 2027 ------------------------------------------------------------

TEST_F(Chain, DatesRightByTheCalendar) {
  zone_ = "TZ=EST5EDT";
  const clock_reading new_year = {2027, 1, 1, 12, 0, 0};
  check({
      {new_year, "%Weekday 12/25%", "Saturday"},
      {new_year, "%Weekday 7/4/2027%", "Sunday"},
      {new_year, "%Weekday 1/1/2100% %Date 3/1/2100%", "Friday March 1, 2100"},
      {{2027, 5, 11, 23, 59, 59}, "%Years Since 5/12/1980%", "46"},
      {{2027, 5, 12, 0, 0, 0}, "%Years Since 5/12/1980%", "47"},
      {{2027, 5, 12, 23, 59, 59}, "%Years Since 5/12/1980%", "47"},
      {{1995, 7, 4, 12, 0, 0}, "%Years Since 7/4/1976%", "19"},
      {{1996, 7, 3, 12, 0, 0}, "%Years Since 7/4/1995%", "0"},
      {{1995, 3, 1, 12, 0, 0}, "%Since 1/31/1995 Months MD% %Days%", "1 1"},
      {{1996, 3, 1, 12, 0, 0}, "%Since 12/31/1994 Years YMD% %Months% %Days%", "1 2 1"},
      {{2027, 1, 30, 18, 0, 0}, "%Hours Until 17:00%", "23"},
      {{1999, 3, 1, 0, 0, 0}, "%Until 2/29 Days%", "365"},
      {{2027, 1, 31, 12, 0, 0}, "%Until /31 Days%", "27"},  // 28 February
      {{2027, 2, 1, 12, 0, 0}, "%Until /31 Days%", "26"},
      {{2027, 12, 24, 19, 0, 0}, "%IF On 12/25 D%Merry Christmas%EndIf%", ""},
      {{2027, 12, 25, 0, 0, 0}, "%IF On 12/25 D%Merry Christmas%EndIf%", "Merry Christmas"},
      // Across the change to daylight time on 14 March 2027: 23 hours in the day.
      {{2027, 3, 14, 12, 0, 0}, "%Hours Since 3/13/2027@12:00%", "23"},
      {{2027, 11, 7, 12, 0, 0}, "%Hours Since 11/6/2027@12:00%", "25"},
      // Past 19 January 2038.
      {{2038, 1, 19, 3, 14, 8}, "%Date% %TimeS% %Weekday%", "January 19, 2038 3:14:08 Tuesday"},
      {{2199, 12, 31, 23, 59, 59}, "%Date% %TimeMS% %Days Since 1/1/2199%", "December 31, 2199 23:59:59 364"},
      {{2150, 6, 1, 12, 0, 0}, "%Days Until 12/25%", "206"},
  });
}

// A text starts with daylight saving as its zone has it: a zone without it counts plain hours,
// and DST in a field code still turns it on.
TEST_F(Chain, ATextStartsWithTheZonesDaylightSaving) {
  const clock_reading july3 = {1995, 7, 3, 12, 0, 0};
  for (const char* zone : {"TZ=GMT0", "TZ=UTC0", "TZ=PST8"}) {
    zone_ = zone;
    check({
        {july3, "%Hours Until 7/4/1995@12:00%", "24"},
        {july3, "%TimeM%", "12:00"},
        {{1995, 7, 4, 12, 0, 0}, "%DST TimeM% %NODST TimeMS%", "12:00 12:00:00"},
    });
  }
  zone_ = "TZ=EST5EDT";
  check({{july3, "%Hours Until 7/4/1995@12:00%", "24"}, {{1995, 4, 2, 12, 0, 0}, "%Hours Since 4/1/1995@12:00%", "23"}});
}

// Under GMT0 every "hours until" count equals dateutils' ddiff -f %H for the same two readings.
TEST_F(Chain, HoursUntilUnderGmt0AgreeWithDdiff) {
  if (std::system("command -v dateutils.ddiff > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "dateutils.ddiff is not installed (package dateutils)";
  zone_ = "TZ=GMT0";
  std::mt19937 rng(19);
  const int64_t first = days_from_civil(1970, 1, 1) * 86400, last = days_from_civil(2199, 1, 1) * 86400;
  std::uniform_int_distribution<int64_t> moment(first, last), ahead(1, 400 * 86400);
  auto reading = [](int64_t t) {
    const civil_date c = civil_from_days(t / 86400);
    const int64_t s = t % 86400;
    return clock_reading{int(c.year), c.month, c.day, int(s / 3600), int(s / 60 % 60), int(s % 60)};
  };
  auto iso = [](const clock_reading& r) {
    char s[32];
    std::snprintf(s, sizeof s, "%04d-%02d-%02dT%02d:%02d:%02d", r.year, r.month, r.day, r.hour, r.minute, r.second);
    return std::string(s);
  };
  for (int batch = 0; batch < 10; ++batch) {
    const clock_reading now = reading(moment(rng));
    std::vector<clock_reading> targets;
    std::string lines;
    for (int i = 0; i < 100; ++i) {
      const int64_t t = days_from_civil(now.year, now.month, now.day) * 86400 + now.hour * 3600 + now.minute * 60 +
                        now.second + ahead(rng);
      targets.push_back(reading(t));
      lines += iso(targets.back()) + "\n";
    }
    char list[] = "/tmp/yv_ddiff_XXXXXX";
    const int fd = mkstemp(list);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, lines.data(), lines.size()), ssize_t(lines.size()));
    close(fd);
    const std::string command = "dateutils.ddiff -f '%H' " + iso(now) + " < " + list;
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char line[64];
    for (const clock_reading& target : targets) {
      ASSERT_NE(std::fgets(line, sizeof line, p), nullptr);
      std::string hours = line;
      hours.erase(hours.find_last_not_of("\n") + 1);
      char text[96];
      std::snprintf(text, sizeof text, "%%Hours Until %d/%d/%d@%d:%d:%d NOCOMMA%%", target.month, target.day, target.year,
                    target.hour, target.minute, target.second);
      ASSERT_EQ(seen(text, now), hours) << text << " at " << iso(now);
    }
    pclose(p);
    std::remove(list);
  }
}

}  // namespace
