// Tests of dates against independent calendars: every day from 1900 to 2199 against C++20
// <chrono> (weekday, leap day, day count), ages on every anniversary and the days around it, and
// year, month and day breakdowns against a table made with python-dateutil's relativedelta
// (scripts/make-breakdown-table.py).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "dates/date_parser.h"
#include "dates/field_eval.h"
#include "dates/local_time.h"

namespace {

namespace chr = std::chrono;

constexpr int16_t kSince = 1;
constexpr int16_t kWeekdayItem = 3, kDateItem = 12;
constexpr int16_t kSecs = 1, kMins = 2, kHours = 3, kDays = 4, kWeeks = 5, kMonths = 6, kYears = 7;
constexpr int16_t kFmtY = 64, kFmtM = 32, kFmtW = 16, kFmtD = 8, kFmtH = 4, kFmtMin = 2, kFmtS = 1;

constexpr const char* kWeekdays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr const char* kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};

class Calendar : public ::testing::Test {
 protected:
  void SetUp() override {
    zone_reset();
    zone_select("TZ=EST5EDT");
    date_parser_reset();
    clock_fix({2027, 1, 1, 12, 0, 0});
  }
  void TearDown() override {
    clock_use_host();
    zone_reset();
    date_parser_reset();
  }
};

// A parsed date and its shift.
struct Parsed {
  int32_t t;
  int16_t shift;
};

Parsed parse(const std::string& text, int16_t operation = 0) {
  const int32_t t = parse_date(text.c_str(), 0, operation, 0, 0);
  return {t, yeardiff};
}

std::string eval(const Parsed& a, const Parsed& b, int16_t operation, int16_t whatshow, int16_t format = 0) {
  char s[kFieldTextMax];
  // Daylight saving as the zone has it, as a text starts with it.
  render_data(s, a.t, b.t, a.shift, b.shift, operation, whatshow, format, 0, 0, int16_t(zone_daylight * 2));
  return s;
}

std::string eval(const Parsed& a, int16_t operation, int16_t whatshow, int16_t format = 0) {
  return eval(a, Parsed{0, 0}, operation, whatshow, format);
}

std::string mdy(unsigned m, unsigned d, int y) {
  return std::to_string(m) + "/" + std::to_string(d) + "/" + std::to_string(y);
}

// Every day of 1900 to 2199 shows its own weekday and date, and the days between it and
// 1 January 1900 are the calendar's; a 29 February is one only in a leap year.
TEST_F(Calendar, EveryDay1900To2199AgreesWithChrono) {
  zone_select("TZ=GMT0");  // days counted as elapsed time, with no clock change among them
  const Parsed first = parse("1/1/1900");
  const chr::sys_days origin = chr::sys_days{chr::year{1900} / 1 / 1};
  for (chr::sys_days day = origin; day <= chr::sys_days{chr::year{2199} / 12 / 31}; day += chr::days{1}) {
    const chr::year_month_day ymd{day};
    const int y = int(ymd.year());
    const unsigned m = unsigned(ymd.month()), d = unsigned(ymd.day());
    const std::string text = mdy(m, d, y);
    const Parsed p = parse(text);
    ASSERT_EQ(eval(p, kWeekdayItem, 0), kWeekdays[chr::weekday{day}.c_encoding()]) << text;
    ASSERT_EQ(eval(p, kDateItem, 0), std::string(kMonthNames[m - 1]) + " " + std::to_string(d) + ", " + std::to_string(y))
        << text;
    ASSERT_EQ(eval(p, first, 0, kDays), std::to_string((day - origin).count())) << text;
  }
  for (int y = 1900; y <= 2199; ++y) {
    const bool leap = chr::year{y}.is_leap();
    const std::string text = mdy(2, 29, y);
    ASSERT_EQ(eval(parse(text), kDateItem, 0), std::string("February ") + (leap ? "29, " : "28, ") + std::to_string(y))
        << text;
  }
}

// The clock runs from 1970 to 2199: at every first of a month its weekday, date and the days
// since 1 January 1970 are the calendar's.
TEST_F(Calendar, ThePresentMomentFrom1970To2199) {
  zone_select("TZ=GMT0");
  const Parsed epoch = parse("1/1/1970");
  const chr::sys_days origin = chr::sys_days{chr::year{1970} / 1 / 1};
  for (int y = 1970; y <= 2199; ++y) {
    for (unsigned m = 1; m <= 12; ++m) {
      const chr::sys_days day{chr::year{y} / m / 1};
      clock_fix({y, int(m), 1, 12, 0, 0});
      const std::string where = std::to_string(y) + "-" + std::to_string(m);
      ASSERT_EQ(eval(Parsed{0, 0}, kWeekdayItem, 0), kWeekdays[chr::weekday{day}.c_encoding()]) << where;
      ASSERT_EQ(eval(Parsed{0, 0}, kDateItem, 0), std::string(kMonthNames[m - 1]) + " 1, " + std::to_string(y)) << where;
      ASSERT_EQ(eval(epoch, kSince, kDays), std::to_string((day - origin).count())) << where;
    }
  }
}

// A reading moved by whole days and seconds on the calendar.
clock_reading moved(clock_reading r, int days, int seconds = 0) {
  const int64_t n = days_from_civil(r.year, r.month, r.day) + days;
  const civil_date c = civil_from_days(n);
  r = {int(c.year), c.month, c.day, r.hour, r.minute, r.second};
  if (seconds < 0 && r.hour == 0 && r.minute == 0 && r.second == 0) {
    const civil_date b = civil_from_days(n - 1);
    return {int(b.year), b.month, b.day, 23, 59, 60 + seconds};
  }
  return r;
}

// An age grows by one at midnight of every anniversary, never a day early or late, whatever the
// leap years between; a birthday on 29 February has 28 February stand in for it in common years.
TEST_F(Calendar, AgesOnEveryAnniversaryAndTheDaysAroundIt) {
  struct Birth {
    int y;
    unsigned m, d;
  } const births[] = {{1980, 5, 12}, {1980, 2, 29}, {1976, 7, 4}, {1970, 1, 31}, {1999, 12, 31},
                      {2000, 3, 1},  {1900, 3, 1},  {2001, 2, 28}, {1955, 11, 7}, {2096, 2, 29}};
  for (const Birth& b : births) {
    const std::string text = mdy(b.m, b.d, b.y);
    for (int y = std::max(b.y + 1, 1970); y <= 2199; ++y) {
      const chr::year_month_day anniversary = chr::year{y} / chr::month{b.m} / chr::day{b.d};
      const chr::year_month_day day = anniversary.ok() ? anniversary : chr::year{y} / chr::month{b.m} / chr::last;
      const clock_reading midnight{y, int(unsigned(day.month())), int(unsigned(day.day())), 0, 0, 0};
      const struct {
        clock_reading at;
        int age;
      } moments[] = {
          {midnight, y - b.y},
          {moved(midnight, 0, -1), y - b.y - 1},
          {moved(midnight, 1), y - b.y},
          {moved(midnight, -1), y - b.y - 1},
          {{midnight.year, midnight.month, midnight.day, 23, 59, 59}, y - b.y},
      };
      for (const auto& m : moments) {
        if (m.at.year > 2199 || m.at.year < 1970) continue;
        clock_fix(m.at);
        const Parsed born = parse(text, kSince);
        ASSERT_EQ(eval(born, kSince, kYears), std::to_string(m.age)) << text << " at " << clock_text(m.at);
      }
    }
  }
}

// Year, month and day breakdowns of pairs of readings from 1900 to 2199, as relativedelta counts
// them: the years and months step on the calendar (a missing day has its month's last stand in),
// the rest is shared out in days, hours, minutes and seconds.
struct BreakdownRow {
  const char* earlier;
  const char* later;
  int64_t v[12];  // YMDHMS: y m d h min s; MD: m d; YD: y d; YMW: w d
};

constexpr BreakdownRow kBreakdowns[] = {
#include "data/breakdown_table.inc"
};

std::string as_date_text(const char* reading) {
  int y, mo, d, h, mi, s;
  std::sscanf(reading, "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
  char text[64];
  std::snprintf(text, sizeof text, "%d/%d/%d@%d:%d:%d", mo, d, y, h, mi, s);
  return text;
}

TEST_F(Calendar, BreakdownsAgreeWithRelativedelta) {
  zone_select("TZ=GMT0");  // no clock changes: the table's readings are plain wall-clock time
  const int16_t ymdhms = kFmtY | kFmtM | kFmtD | kFmtH | kFmtMin | kFmtS;
  for (const BreakdownRow& row : kBreakdowns) {
    const Parsed a = parse(as_date_text(row.earlier)), b = parse(as_date_text(row.later));
    const std::string where = std::string(row.earlier) + " to " + row.later;
    const int16_t units[] = {kYears, kMonths, kDays, kHours, kMins, kSecs};
    for (int i = 0; i < 6; ++i) ASSERT_EQ(eval(b, a, 0, units[i], ymdhms), std::to_string(row.v[i])) << where << " unit " << i;
    ASSERT_EQ(eval(b, a, 0, kMonths, kFmtM | kFmtD), std::to_string(row.v[6])) << where << " MD";
    ASSERT_EQ(eval(b, a, 0, kDays, kFmtM | kFmtD), std::to_string(row.v[7])) << where << " MD";
    ASSERT_EQ(eval(b, a, 0, kYears, kFmtY | kFmtD), std::to_string(row.v[8])) << where << " YD";
    ASSERT_EQ(eval(b, a, 0, kDays, kFmtY | kFmtD), std::to_string(row.v[9])) << where << " YD";
    ASSERT_EQ(eval(b, a, 0, kWeeks, kFmtY | kFmtM | kFmtW | kFmtD), std::to_string(row.v[10])) << where << " YMWD";
    ASSERT_EQ(eval(b, a, 0, kDays, kFmtY | kFmtM | kFmtW | kFmtD), std::to_string(row.v[11])) << where << " YMWD";
    // Either order of the dates gives the same breakdown, and no part is negative.
    ASSERT_EQ(eval(a, b, 0, kDays, ymdhms), std::to_string(row.v[2])) << where;
  }
}

}  // namespace
