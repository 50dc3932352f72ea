// Tests of the date parser: the forms of date text, fill-in from the current date, two-digit
// years, the year band and its shift, rolling, greatert, the recording, and hostile input.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "dates/date_parser.h"
#include "dates/local_time.h"

namespace {

constexpr clock_reading kBoxingDay{1995, 12, 26, 10, 0, 0};  // a Tuesday

class DateParser : public ::testing::Test {
 protected:
  void SetUp() override {
    zone_reset();
    date_parser_reset();
    clock_fix(kBoxingDay);
  }
  void TearDown() override {
    clock_use_host();
    zone_reset();
    date_parser_reset();
  }
};

std::string show(const tm16& t) {
  char s[64];
  std::snprintf(s, sizeof s, "%d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                t.tm_min, t.tm_sec);
  return s;
}

std::string show(const clock_reading& r) {
  char s[64];
  std::snprintf(s, sizeof s, "%d-%02d-%02d %02d:%02d:%02d", r.year, r.month, r.day, r.hour, r.minute, r.second);
  return s;
}

struct Case {
  const char* text;
  int16_t dow, operation, pm, doif;
  clock_reading now;
  clock_reading date;  // the date and time the text stands for
};

namespace chr = std::chrono;

// The calendar of a year by the standard library: its leap state and the weekday of 1 January.
int calendar_of(int y) {
  const chr::weekday w{chr::sys_days{chr::year{y} / 1 / 1}};
  return (chr::year{y}.is_leap() ? 7 : 0) + int(w.c_encoding());
}

// The year of 1974 to 2010 with the calendar of year y nearest it, the earlier of two.
int stand_in_for(int y) {
  int best = 0;
  for (int b = 1974; b <= 2010; ++b)
    if (calendar_of(b) == calendar_of(y) && (best == 0 || std::abs(b - y) < std::abs(best - y))) best = b;
  return best;
}

// The value is held in the stand-in year of the date's year, reads there as the date reads, and
// its true moment is the date's.
void expect_date(time_value t, const clock_reading& date, const std::string& where) {
  const int stand_in = stand_in_for(date.year);
  EXPECT_EQ(yeardiff, date.year - stand_in) << where;
  clock_reading held = date;
  held.year = stand_in;
  EXPECT_EQ(show(local_reading(t)), show(held)) << where;
  EXPECT_EQ(true_moment(t, yeardiff), time_of_reading(date)) << where;
}

void run_table(const Case* cases, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const Case& c = cases[i];
    clock_fix(c.now);
    date_parser_reset();
    time_value t = parse_date(c.text, c.dow, c.operation, c.pm, c.doif);
    std::string where = std::string(c.text) + " dow " + std::to_string(c.dow) + " op " + std::to_string(c.operation) +
                        " at " + show(c.now);
    expect_date(t, c.date, where);
  }
}

TEST_F(DateParser, FormsOfTheText) {
  const Case cases[] = {
      {"12/25", 0, 2, 0, 0, kBoxingDay, {1996, 12, 25, 0, 0, 0}},
      {"12/25", 0, 1, 0, 0, kBoxingDay, {1995, 12, 25, 0, 0, 0}},
      {"12/25/1995@10:00PM", 0, 0, 0, 0, kBoxingDay, {1995, 12, 25, 22, 0, 0}},
      {"12/25/1995@10:30:15", 0, 0, 0, 0, kBoxingDay, {1995, 12, 25, 10, 30, 15}},
      {"12:15AM", 0, 0, 0, 0, kBoxingDay, {1995, 12, 26, 0, 15, 0}},
      {"12:15PM", 0, 0, 0, 0, kBoxingDay, {1995, 12, 26, 12, 15, 0}},
      {"@10:30", 0, 0, 0, 0, kBoxingDay, {1995, 12, 26, 10, 30, 0}},
      {"@10", 0, 0, 0, 0, kBoxingDay, {1995, 10, 26, 0, 0, 0}},
      {"9/31/1995", 0, 0, 0, 0, kBoxingDay, {1995, 9, 30, 0, 0, 0}},
      {"13/1/1995", 0, 0, 0, 0, kBoxingDay, {1995, 12, 1, 0, 0, 0}},
      {"12//1995", 0, 0, 0, 0, kBoxingDay, {1995, 12, 26, 0, 0, 0}},
      {"/25", 0, 0, 0, 0, kBoxingDay, {1995, 12, 25, 0, 0, 0}},
      {"0/25/1995", 0, 0, 0, 0, kBoxingDay, {1995, 12, 25, 0, 0, 0}},
      {"/25", 0, 2, 0, 0, kBoxingDay, {1996, 1, 25, 0, 0, 0}},
      {"0/25/1995", 0, 2, 0, 0, kBoxingDay, {1996, 1, 25, 0, 0, 0}},
      {"1/2/3/4/5/6/7/8", 0, 0, 0, 0, kBoxingDay, {1903, 1, 2, 4, 5, 6}},
      {"2/29/1995", 0, 0, 0, 0, kBoxingDay, {1995, 2, 28, 0, 0, 0}},
      {"2/29/1996", 0, 0, 0, 0, kBoxingDay, {1996, 2, 29, 0, 0, 0}},
      {"12/31/1995@25:70:99", 0, 0, 0, 0, kBoxingDay, {1995, 12, 31, 23, 59, 59}},
      {"10:00", 0, 0, 1, 0, kBoxingDay, {1995, 12, 26, 22, 0, 0}},   // the field's PM word
      {"12:00", 0, 0, 2, 0, kBoxingDay, {1995, 12, 26, 0, 0, 0}},    // the field's AM word
      {"10:00PM", 0, 0, 2, 0, kBoxingDay, {1995, 12, 26, 10, 0, 0}}, // the word wins over the mark
      {"12/25", 0, 2, 0, 1, kBoxingDay, {1995, 12, 25, 0, 0, 0}},    // a condition rolls nothing
      {"", 0, 0, 0, 0, kBoxingDay, {1995, 12, 26, 0, 0, 0}},
  };
  run_table(cases, std::size(cases));
}

TEST_F(DateParser, YearsAndTheirShift) {
  const Case cases[] = {
      {"1/5/05", 0, 2, 0, 0, kBoxingDay, {2005, 1, 5, 0, 0, 0}},
      {"1/5/05", 0, 1, 0, 0, kBoxingDay, {1905, 1, 5, 0, 0, 0}},
      {"1/5/05", 0, 0, 0, 0, kBoxingDay, {1905, 1, 5, 0, 0, 0}},
      {"1/5/99", 0, 1, 0, 0, kBoxingDay, {1899, 1, 5, 0, 0, 0}},
      {"1/5/99", 0, 2, 0, 0, kBoxingDay, {1999, 1, 5, 0, 0, 0}},
      {"1/5/95", 0, 1, 0, 0, kBoxingDay, {1995, 1, 5, 0, 0, 0}},
      {"1/1/00", 0, 2, 0, 0, kBoxingDay, {1996, 1, 1, 0, 0, 0}},
      {"1/1/33", 0, 0, 0, 0, kBoxingDay, {1933, 1, 1, 0, 0, 0}},
      {"1/1/AD33", 0, 0, 0, 0, kBoxingDay, {33, 1, 1, 0, 0, 0}},
      {"1/1/AD33@10:30", 0, 0, 0, 0, kBoxingDay, {33, 1, 1, 10, 30, 0}},
      {"1/1/44BC", 0, 0, 0, 0, kBoxingDay, {-43, 1, 1, 0, 0, 0}},
      {"7/4/1776", 0, 0, 0, 0, kBoxingDay, {1776, 7, 4, 0, 0, 0}},
      {"2/29/2050", 0, 0, 0, 0, kBoxingDay, {2050, 2, 28, 0, 0, 0}},
      {"1/1/1974", 0, 0, 0, 0, kBoxingDay, {1974, 1, 1, 0, 0, 0}},
      {"12/31/1973", 0, 0, 0, 0, kBoxingDay, {1973, 12, 31, 0, 0, 0}},
      {"12/31/2010", 0, 0, 0, 0, kBoxingDay, {2010, 12, 31, 0, 0, 0}},
      {"1/1/2011", 0, 0, 0, 0, kBoxingDay, {2011, 1, 1, 0, 0, 0}},
      {"1/1/2037", 0, 0, 0, 0, kBoxingDay, {2037, 1, 1, 0, 0, 0}},
      {"1/1/-5", 0, 0, 0, 0, kBoxingDay, {-4, 1, 1, 0, 0, 0}},
      {"1/1/-32768", 0, 0, 0, 0, kBoxingDay, {-30000, 1, 1, 0, 0, 0}},
      {"1/1/99999999999", 0, 0, 0, 0, kBoxingDay, {32767, 1, 1, 0, 0, 0}},
      // In the year 2001 the current century is 2000.
      {"1/5/05", 0, 1, 0, 0, {2001, 6, 1, 0, 0, 0}, {1905, 1, 5, 0, 0, 0}},
      {"1/5/05", 0, 2, 0, 0, {2001, 6, 1, 0, 0, 0}, {2005, 1, 5, 0, 0, 0}},
      {"1/5/01", 0, 0, 0, 0, {2001, 6, 1, 0, 0, 0}, {2001, 1, 5, 0, 0, 0}},
  };
  run_table(cases, std::size(cases));
}

TEST_F(DateParser, Rolling) {
  constexpr clock_reading kTuesdayAugust{1995, 8, 1, 10, 0, 0};
  constexpr clock_reading kJanuaryEvening{1995, 1, 15, 18, 0, 0};
  const Case cases[] = {
      // weekly
      {"0:0", 1, 2, 0, 0, kTuesdayAugust, {1995, 8, 6, 0, 0, 0}},
      {"0:0", 1, 1, 0, 0, kTuesdayAugust, {1995, 7, 30, 0, 0, 0}},
      {"17:00", 3, 2, 0, 0, kTuesdayAugust, {1995, 8, 1, 17, 0, 0}},
      {"9:00", 3, 2, 0, 0, kTuesdayAugust, {1995, 8, 8, 9, 0, 0}},
      {"17:00", 3, 1, 0, 0, kTuesdayAugust, {1995, 7, 25, 17, 0, 0}},
      {"12/25/1990", 7, 0, 0, 0, kTuesdayAugust, {1995, 8, 5, 0, 0, 0}},  // the weekday wins
      {"10:00", 1, 2, 0, 0, {1995, 3, 28, 12, 0, 0}, {1995, 4, 2, 10, 0, 0}},  // across the change
      {"0:0", 1, 0, 0, 0, {1995, 12, 31, 12, 0, 0}, {1995, 12, 31, 0, 0, 0}},
      {"0:0", 7, 0, 0, 0, {1995, 12, 31, 12, 0, 0}, {1996, 1, 6, 0, 0, 0}},
      // a time of day alone, daily
      {"17:00", 0, 2, 0, 0, kJanuaryEvening, {1995, 1, 16, 17, 0, 0}},
      {"17:00", 0, 2, 0, 0, {1995, 1, 15, 10, 0, 0}, {1995, 1, 15, 17, 0, 0}},
      {"19:00", 0, 1, 0, 0, kJanuaryEvening, {1995, 1, 14, 19, 0, 0}},
      {"17:00", 0, 2, 0, 0, {1995, 1, 31, 18, 0, 0}, {1995, 2, 1, 17, 0, 0}},
      {"17:00", 0, 2, 0, 0, {1995, 12, 31, 18, 0, 0}, {1996, 1, 1, 17, 0, 0}},
      {"2:30", 0, 2, 0, 0, {1995, 4, 1, 12, 0, 0}, {1995, 4, 2, 3, 30, 0}},  // skipped: the instant after
      // monthly, keeping the given day
      {"/15", 0, 1, 0, 0, {1995, 3, 10, 0, 0, 0}, {1995, 2, 15, 0, 0, 0}},
      {"/31", 0, 2, 0, 0, kBoxingDay, {1995, 12, 31, 0, 0, 0}},
      {"/5", 0, 2, 0, 0, {1995, 3, 10, 0, 0, 0}, {1995, 4, 5, 0, 0, 0}},
      // daily
      {"12/0/1995", 0, 1, 0, 0, kBoxingDay, {1995, 12, 26, 0, 0, 0}},
      {"12/0/1995", 0, 2, 0, 0, kBoxingDay, {1995, 12, 27, 0, 0, 0}},
      {"1/0@10:00", 0, 2, 0, 0, kBoxingDay, {1995, 12, 27, 10, 0, 0}},
      {"4/0/1995@10:00", 0, 2, 0, 0, {1995, 4, 1, 12, 0, 0}, {1995, 4, 2, 10, 0, 0}},  // across the change
      // yearly
      {"3/1", 0, 2, 0, 0, kBoxingDay, {1996, 3, 1, 0, 0, 0}},  // through 29 February
      {"3/1", 0, 1, 0, 0, {1996, 2, 1, 0, 0, 0}, {1995, 3, 1, 0, 0, 0}},
      {"7/4", 0, 1, 0, 0, {1996, 7, 4, 12, 0, 0}, {1996, 7, 4, 0, 0, 0}},
      {"7/4@12:00", 0, 1, 0, 0, {1996, 7, 4, 12, 0, 0}, {1996, 7, 4, 12, 0, 0}},  // not later: stays
      {"7/4@12:00", 0, 2, 0, 0, {1996, 7, 4, 12, 0, 0}, {1997, 7, 4, 12, 0, 0}},
      {"4/2@2:00", 0, 2, 0, 0, {1994, 5, 1, 0, 0, 0}, {1995, 4, 2, 3, 0, 0}},  // to an hour that is skipped
      // the roll comes first, then the day is fitted to the year it lands in
      {"2/29", 0, 2, 0, 0, {1996, 3, 10, 0, 0, 0}, {1997, 2, 28, 0, 0, 0}},
      {"2/29", 0, 1, 0, 0, {1996, 2, 10, 0, 0, 0}, {1995, 2, 28, 0, 0, 0}},
      {"2/29", 0, 2, 0, 0, {1999, 3, 1, 0, 0, 0}, {2000, 2, 29, 0, 0, 0}},
      {"2/29", 0, 1, 0, 0, {2001, 2, 1, 0, 0, 0}, {2000, 2, 29, 0, 0, 0}},
      {"2/29", 0, 2, 0, 0, {2099, 3, 1, 0, 0, 0}, {2100, 2, 28, 0, 0, 0}},  // 2100 is a common year
      {"2/29", 0, 2, 0, 0, {2103, 3, 1, 0, 0, 0}, {2104, 2, 29, 0, 0, 0}},
      // matching the day again moves the date back across now: one calendar step more
      {"/1", 0, 2, 0, 0, {1995, 1, 2, 0, 0, 0}, {1995, 2, 1, 0, 0, 0}},
      {"/31", 0, 1, 0, 0, {1995, 1, 5, 0, 0, 0}, {1994, 12, 31, 0, 0, 0}},
      {"/31", 0, 2, 0, 0, {1995, 4, 5, 0, 0, 0}, {1995, 4, 30, 0, 0, 0}},  // clamped in April
      {"/31", 0, 2, 0, 0, {1995, 3, 31, 1, 0, 0}, {1995, 4, 30, 0, 0, 0}},
      {"/31", 0, 2, 0, 0, {1995, 1, 31, 12, 0, 0}, {1995, 2, 28, 0, 0, 0}},
      {"/31", 0, 2, 0, 0, {1995, 2, 1, 12, 0, 0}, {1995, 2, 28, 0, 0, 0}},
      {"/31", 0, 1, 0, 0, {1995, 3, 30, 12, 0, 0}, {1995, 2, 28, 0, 0, 0}},
      {"1/1", 0, 2, 0, 0, {1996, 1, 2, 0, 0, 0}, {1997, 1, 1, 0, 0, 0}},
      {"12/31", 0, 1, 0, 0, {1996, 1, 2, 0, 0, 0}, {1995, 12, 31, 0, 0, 0}},
      // a month without the day has its last day stand in
      {"/1", 0, 2, 0, 0, {1996, 1, 31, 10, 0, 0}, {1996, 2, 1, 0, 0, 0}},
      {"/30", 0, 2, 0, 0, {1996, 1, 31, 10, 0, 0}, {1996, 2, 29, 0, 0, 0}},
      {"/30", 0, 1, 0, 0, {1996, 3, 2, 10, 0, 0}, {1996, 2, 29, 0, 0, 0}},
      {"/1", 0, 2, 0, 0, {1971, 1, 1, 10, 0, 0}, {1971, 2, 1, 0, 0, 0}},  // before the band
      // mending the hour after crossing the change does not move the day
      {"23:30", 1, 2, 0, 0, {1995, 3, 27, 0, 0, 0}, {1995, 4, 2, 23, 30, 0}},
      {"23:30", 1, 1, 0, 0, {1995, 11, 2, 0, 0, 0}, {1995, 10, 29, 23, 30, 0}},
      // 31 July, which the 30-day month correction keeps missing from 1 August
      {"7/31", 0, 1, 0, 0, {1996, 7, 1, 0, 0, 0}, {1995, 7, 31, 0, 0, 0}},
      {"7/31@9:00", 0, 2, 0, 0, {1996, 8, 10, 0, 0, 0}, {1997, 7, 31, 9, 0, 0}},
  };
  run_table(cases, std::size(cases));
}

// A since-type date ends on its latest occurrence not after now, an until-type date on its first
// occurrence after now: checked for every day and month of a leap year against every day of it.
TEST_F(DateParser, YearlyAndMonthlyRollingLandOnTheWantedSide) {
  for (int64_t n = days_from_civil(1996, 1, 1); n < days_from_civil(1997, 1, 1); ++n) {
    civil_date today = civil_from_days(n);
    clock_fix({static_cast<int>(today.year), today.month, today.day, 10, 0, 0});
    time_value now = clock_now();
    for (int16_t operation = 1; operation <= 2; ++operation) {
      for (int m = 1; m <= 12; ++m) {
        for (int d = 1; d <= 31 && civil_from_days(days_from_civil(1996, m, d)).month == m; ++d) {
          char text[16];
          std::snprintf(text, sizeof text, "%d/%d", m, d);
          time_value t = parse_date(text, 0, operation, 0, 0);
          tm16 r = local_reading(t);
          int64_t distance = operation == 1 ? int64_t{now} - t : int64_t{t} - now;
          ASSERT_TRUE(operation == 1 ? t <= now : t > now) << text << " op " << operation << " on day " << n;
          ASSERT_LT(distance, 366 * 86400) << text << " op " << operation << " on day " << n;
          ASSERT_EQ(r.tm_mon + 1, m) << text;
          ASSERT_TRUE(r.tm_mday == d || (m == 2 && d == 29 && r.tm_mday == 28)) << text;
        }
      }
      for (int d = 1; d <= 31; ++d) {
        char text[16];
        std::snprintf(text, sizeof text, "/%d", d);
        time_value t = parse_date(text, 0, operation, 0, 0);
        int64_t distance = operation == 1 ? int64_t{now} - t : int64_t{t} - now;
        ASSERT_TRUE(operation == 1 ? t <= now : t > now) << text << " op " << operation << " on day " << n;
        ASSERT_LT(distance, 62 * 86400) << text << " op " << operation << " on day " << n;
        ASSERT_EQ(local_reading(t).tm_hour, 0) << text;
      }
    }
  }
}

// A day with a year and no month is taken in the current month; when that already lies on the
// wanted side, no roll moves it and it stays in the year written, on every day of a year.
TEST_F(DateParser, ADayWithAYearOnTheWantedSideStaysInItsMonth) {
  struct Written {
    int year;
    int16_t operation;
  } const written[] = {{2002, 2}, {1990, 1}, {2025, 2}, {1776, 1}};
  for (int64_t n = days_from_civil(1996, 1, 1); n < days_from_civil(1997, 1, 1); ++n) {
    const civil_date today = civil_from_days(n);
    clock_fix({static_cast<int>(today.year), today.month, today.day, 10, 0, 0});
    for (const Written& w : written) {
      for (int d : {1, 5, 20, 28}) {
        char text[24];
        std::snprintf(text, sizeof text, "0/%d/%d", d, w.year);
        const time_value t = parse_date(text, 0, w.operation, 0, 0);
        const tm16 r = local_reading(t);
        const std::string where = std::string(text) + " op " + std::to_string(w.operation) + " at " + show(wall_clock());
        ASSERT_EQ(r.tm_year + 1900 + yeardiff, w.year) << where;
        ASSERT_EQ(r.tm_mon + 1, today.month) << where;
        ASSERT_EQ(r.tm_mday, d) << where;
      }
    }
  }
}

// The instants of the wall-clock reading h:30 on a day: for the hour that the April change skips,
// the instant after the gap for an until-type date and the one before it for a since-type date;
// for the hour that the October change repeats, both.
std::vector<time_value> occurrences(int64_t day, int h, int16_t operation) {
  const civil_date c = civil_from_days(day);
  time_value t = time_of_reading({static_cast<int>(c.year), c.month, c.day, h, 30, 0});
  if (local_reading(t).tm_hour != h && operation == 2) t += 3600;
  const tm16 r = local_reading(t), twin = local_reading(t - 3600);
  if (twin.tm_hour == r.tm_hour && twin.tm_mday == r.tm_mday) return {t - 3600, t};
  return {t};
}

// The occurrence of h:30 nearest to now on the operation's side, among the days around today
// (only those of weekday dow when it is 1 to 7): the latest not after now for a since-type date,
// the first after now for an until-type date.
time_value nearest_occurrence(int64_t today, int h, int16_t dow, int16_t operation, time_value now) {
  time_value best = 0;
  bool found = false;
  for (int64_t day = today - 8; day <= today + 8; ++day) {
    if (dow != 0 && weekday_of_days(day) != dow - 1) continue;
    for (time_value t : occurrences(day, h, operation)) {
      if (operation == 1 ? t > now : t <= now) continue;
      if (!found || (operation == 1 ? t > best : t < best)) best = t;
      found = true;
    }
  }
  return best;
}

// The daily and weekly rolls keep the wanted hour and side across both change days, and end on
// the occurrence nearest to now on that side.
TEST_F(DateParser, DailyAndWeeklyRollingAcrossTheChangeDays) {
  for (int64_t first : {days_from_civil(1995, 3, 25), days_from_civil(1995, 10, 22)}) {
    for (int64_t n = first; n < first + 14; ++n) {
      civil_date today = civil_from_days(n);
      for (int now_hour : {0, 1, 2, 3, 12, 23}) {
        clock_fix({static_cast<int>(today.year), today.month, today.day, now_hour, 0, 0});
        time_value now = clock_now();
        for (int16_t operation = 1; operation <= 2; ++operation) {
          for (int h = 0; h < 24; ++h) {
            char daily[24], time_of_day[16];
            std::snprintf(daily, sizeof daily, "%d/0@%d:30", today.month, h);
            std::snprintf(time_of_day, sizeof time_of_day, "%d:30", h);
            struct Roll {
              const char* text;
              int16_t dow;
              int64_t span;
            } rolls[] = {{daily, 0, 86400 + 3600}, {time_of_day, 0, 62 * 86400}, {time_of_day, 1, 7 * 86400 + 3600},
                         {time_of_day, 4, 7 * 86400 + 3600}, {time_of_day, 7, 7 * 86400 + 3600}};
            for (const Roll& roll : rolls) {
              time_value t = parse_date(roll.text, roll.dow, operation, 0, 0);
              tm16 r = local_reading(t);
              std::string where = std::string(roll.text) + " dow " + std::to_string(roll.dow) + " op " +
                                  std::to_string(operation) + " at " + show(wall_clock());
              int64_t distance = operation == 1 ? int64_t{now} - t : int64_t{t} - now;
              ASSERT_TRUE(operation == 1 ? t <= now : t > now) << where;
              ASSERT_LE(distance, roll.span) << where;
              ASSERT_TRUE(r.tm_hour == h || (h == 2 && (r.tm_hour == 1 || r.tm_hour == 3))) << where;
              if (roll.dow != 0) {
                ASSERT_EQ(r.tm_wday, roll.dow - 1) << where;
              }
              if (roll.span <= 7 * 86400 + 3600) {
                ASSERT_EQ(show(r), show(local_reading(nearest_occurrence(n, h, roll.dow, operation, now)))) << where;
              }
            }
          }
        }
      }
    }
  }
}

TEST_F(DateParser, ReadingsThatDoNotExistGetTheClockInstant) {
  const Case cases[] = {
      {"4/2/1995@2:30", 0, 0, 0, 0, kBoxingDay, {1995, 4, 2, 1, 30, 0}},
      {"3/-3/1995", 0, 0, 0, 0, kBoxingDay, {1995, 2, 25, 0, 0, 0}},
      {"-2/10/1995", 0, 0, 0, 0, kBoxingDay, {1994, 10, 10, 0, 0, 0}},
      {"2/10/1995@-3:00", 0, 0, 0, 0, kBoxingDay, {1995, 2, 9, 21, 0, 0}},
      {"2/29/44BC", 0, 0, 0, 0, kBoxingDay, {-43, 2, 28, 0, 0, 0}},  // 44 B.C. is year -43, a common year
      {"7/31/1995@12:00", 0, 0, 0, 0, kBoxingDay, {1995, 7, 31, 12, 0, 0}},
  };
  run_table(cases, std::size(cases));
}

TEST_F(DateParser, OctoberRepeatedHourIsTheStandardTimeOccurrence) {
  time_value t = parse_date("10/29/1995@2:30", 0, 0, 0, 0);
  tm16 r = local_reading(t);
  EXPECT_EQ(show(r), "1995-10-29 02:30:00");
  EXPECT_EQ(r.tm_isdst, 0);
  EXPECT_EQ(t, time_of_reading({1995, 10, 29, 2, 30, 0}));
}

// Every hour of every day in the band converts to the value whose reading it is, in zones near
// universal time and in one days away from it.
TEST_F(DateParser, ConversionOfEveryHourOfTheBand) {
  for (const char* zone : {"TZ=EST5EDT", "TZ=PST8", "TZ=CET-1CEST", "TZ=ABC+60DEF"}) {
    zone_select(zone);
    for (int y = 1974; y <= 2010; ++y) {
      for (int m = 1; m <= 12; ++m) {
        for (int d = 1; d <= 31; ++d) {
          if (civil_from_days(days_from_civil(y, m, d)).month != m) break;
          for (int h = 0; h < 24; ++h) {
            char text[40];
            std::snprintf(text, sizeof text, "%d/%d/%d@%d:07:09", m, d, y, h);
            time_value t = parse_date(text, 0, 0, 0, 0);
            ASSERT_EQ(yeardiff, 0);
            tm16 r = local_reading(t);
            int yday = static_cast<int>(days_from_civil(y, m, d) - days_from_civil(y, 1, 1));
            bool skipped = yv::daylight == 1 && h == 2 && dst_applies(2, yday, y) && !dst_applies(1, yday, y);
            int want_hour = skipped ? 1 : h;
            ASSERT_EQ(show(r), show(clock_reading{y, m, d, want_hour, 7, 9})) << text << " " << zone;
          }
        }
      }
    }
  }
}

// --- greatert ------------------------------------------------------------------------------

TEST_F(DateParser, Greatert) {
  auto at = [](int y, int m, int d) { return time_of_reading({y, m, d, 0, 0, 0}); };
  struct G {
    int16_t yd;
    time_value t, t1;
    int expected;
  } cases[] = {
      {16, at(2009, 12, 25), at(2025, 6, 1), 1},
      {0, at(1995, 1, 2), at(1995, 1, 1), 1},
      {0, at(1995, 1, 1), at(1995, 1, 1), 0},
      {4, at(2000, 1, 1), at(2005, 1, 1), 0},   // 2004 is not later than 2005
      {8, at(2000, 1, 1), at(2005, 1, 1), 1},   // 2008 is
      {-4, at(2000, 1, 1), at(1990, 1, 1), 1},  // 1996 is later than 1990
      {-4, at(2000, 1, 1), at(1999, 1, 1), 0},  // 1996 is not later than 1999
      {-4, at(1990, 1, 1), at(1995, 1, 1), 0},
      {4, at(1995, 1, 1), at(1990, 1, 1), 1},
      {-4, at(1976, 1, 1), at(1971, 1, 1), 1},  // 1972 is later than 1971: a block and a part
      {-4, at(1976, 1, 1), at(1972, 1, 2), 0},  // 1972 is not later than 2 January 1972
      {-8, at(1977, 6, 1), at(1962, 1, 1), 1},  // 1969 is later than 1962
      {4, INT32_MIN, INT32_MAX, 0},
      {-4, INT32_MAX, INT32_MIN, 1},
      {-32768, INT32_MAX, INT32_MIN, 0},
  };
  for (const G& g : cases) {
    yeardiff = g.yd;
    EXPECT_EQ(greatert(g.t, g.t1), g.expected) << "yeardiff " << g.yd << " t " << g.t << " t1 " << g.t1;
  }
}

// --- Recording -----------------------------------------------------------------------------

TEST_F(DateParser, RecordsTextAndParts) {
  struct R {
    const char* text;
    int16_t dow, pm;
    int16_t lia[6];
  } cases[] = {
      {"12/25/95@10:30PM", 0, 0, {12, 25, 95, 22, 30, 0}},
      {"13/40/1995", 0, 0, {13, 31, 1995, 0, 0, 0}},
      {"2/30/01", 0, 0, {2, 28, 1, 0, 0, 0}},
      {"2/30/96", 0, 0, {2, 29, 96, 0, 0, 0}},
      {"2/30", 0, 0, {2, 29, 0, 0, 0, 0}},
      {"4/31/1995@25:70:99", 0, 0, {4, 30, 1995, 23, 59, 59}},
      {"1/1/44BC", 0, 0, {1, 1, -44, 0, 0, 0}},
      {"1/1/AD33", 0, 0, {1, 1, 33, 0, 0, 0}},
      {"12:15AM", 0, 0, {0, 0, 0, 0, 15, 0}},
      {"/25", 0, 0, {0, 25, 0, 0, 0, 0}},
      {"10:00", 0, 1, {0, 0, 0, 22, 0, 0}},
      {"0:0", 1, 0, {0, 32, 0, 0, 0, 0}},
      {"17:05", 7, 0, {0, 38, 0, 17, 5, 0}},
  };
  for (const R& r : cases) {
    date_parser_reset();
    parse_date(r.text, r.dow, 0, r.pm, 0);
    EXPECT_STREQ(last_date, r.text);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(lia[i], r.lia[i]) << r.text << " slot " << i;
    EXPECT_EQ(getlastdate, 2);
  }
}

TEST_F(DateParser, RecordingLevelKeepsTheFirstDateAfterTheMarker) {
  parse_date("1/1/1990", 0, 0, 0, 0);
  EXPECT_STREQ(last_date, "1/1/1990");
  --getlastdate;  // the field-code marker
  parse_date("2/3/1991@4:05", 0, 0, 0, 0);
  EXPECT_EQ(getlastdate, 0);
  parse_date("3/3/1992", 0, 0, 0, 0);
  parse_date("3/3/1992", 2, 0, 0, 0);
  EXPECT_STREQ(last_date, "2/3/1991@4:05");
  const int16_t expected[6] = {2, 3, 1991, 4, 5, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(lia[i], expected[i]) << "slot " << i;
}

TEST_F(DateParser, WithoutMarkerTheLastDateWins) {
  parse_date("1/1/1990", 0, 0, 0, 0);
  parse_date("5/6/1993", 0, 0, 0, 0);
  EXPECT_STREQ(last_date, "5/6/1993");
  EXPECT_EQ(lia[0], 5);
  EXPECT_EQ(getlastdate, 2);
}

TEST_F(DateParser, RecordedTextIsCutAtItsLimit) {
  std::string text = "12/25/1995@" + std::string(300, '1');
  parse_date(text.c_str(), 0, 0, 0, 0);
  EXPECT_EQ(std::string(last_date), text.substr(0, kLastDateSize - 1));
}

// A year whose last digit is the last character kept, and one whose last digit is cut off: 1995
// cut to 199 is carried by a shift of 1,776 years.
TEST_F(DateParser, TextAndSegmentAreCutAtTheirLimits) {
  auto padded = [](size_t zeros, const char* digits) { return std::string(zeros, '0') + digits; };
  const size_t kYearZeros = kDateSegmentMax - 1 - 4;              // a year segment of 499 characters
  const size_t kDayZeros = kDateTextMax - 1 - 300 - 1 - 2 - 1 - 4;  // a text of 799 characters
  struct Cut {
    std::string text;
    int16_t yeardiff;
  } cases[] = {
      {"12/25/" + padded(kYearZeros, "1995"), 0},
      {"12/25/" + padded(kYearZeros + 1, "1995"), int16_t(199 - stand_in_for(199))},
      {padded(298, "12") + "/" + padded(kDayZeros, "25") + "/1995", 0},
      {padded(298, "12") + "/" + padded(kDayZeros + 1, "25") + "/1995", int16_t(199 - stand_in_for(199))},
  };
  for (const Cut& c : cases) {
    date_parser_reset();
    time_value t = parse_date(c.text.c_str(), 0, 0, 0, 0);
    EXPECT_EQ(yeardiff, c.yeardiff) << "length " << c.text.size();
    EXPECT_EQ(local_reading(t).tm_mday, 25) << "length " << c.text.size();
  }
}

TEST_F(DateParser, ResetRestoresTheState) {
  parse_date("1/1/1776", 0, 0, 0, 0);
  getlastdate = 0;
  date_parser_reset();
  EXPECT_EQ(yeardiff, 0);
  EXPECT_EQ(getlastdate, 2);
  EXPECT_STREQ(last_date, "");
  for (int16_t v : lia) EXPECT_EQ(v, 0);
}

// --- Hostile input -------------------------------------------------------------------------

TEST_F(DateParser, HostileInputEndsAndStaysInRange) {
  std::string long_digits(10000, '7');
  std::string separators;
  for (int i = 0; i < 3000; ++i) separators += "/@:";
  std::string long_segment = "1/1/1990@" + std::string(2000, 'P') + "M";
  std::string marks;
  for (int i = 0; i < 1000; ++i) marks += "PMAMBCAD";
  const char* texts[] = {
      long_digits.c_str(), separators.c_str(), long_segment.c_str(), marks.c_str(),
      "99999999999", "-99999999999/-99999999999/-99999999999@-99999:-99999:-99999",
      "/-32768/-32768@-32768:-32768", "-1/-1/-1", "0/0/0", "@@@@", "::::", "////", "/", "@", ":",
      "2/29/1997", "4/2@2:30", "AD", "1/1/AD", "1/1/ADBC", "\x01\xff/\x80", "12/25/1995@10:00PMPMPMAM",
  };
  for (const char* text : texts) {
    for (int16_t operation : {0, 1, 2}) {
      for (int16_t dow : {0, 1, 7}) {
        date_parser_reset();
        const int year = local_reading(parse_date(text, dow, operation, 0, 0)).tm_year + 1900;
        EXPECT_GE(year, 1974) << text;
        EXPECT_LE(year, 2010) << text;
        EXPECT_LT(std::strlen(last_date), static_cast<size_t>(kLastDateSize));
      }
    }
  }
}

TEST_F(DateParser, ADailyRollReachesNowFromAnyDistance) {
  // A day missing from a date of 1700 rolls day by day to the next midnight after now.
  expect_date(parse_date("1/0/1700", 0, 2, 0, 0), {1995, 12, 27, 0, 0, 0}, "1/0/1700");
  expect_date(parse_date("1/0/2150", 0, 1, 0, 0), {1995, 12, 26, 0, 0, 0}, "1/0/2150");
}

TEST_F(DateParser, RollingWithALargeShiftComparesTrueMoments) {
  // 5 December 2050 rolled back by months: its true moment ends within a step before now.
  time_value t = parse_date("/5/2050", 0, 1, 0, 0);
  EXPECT_EQ(yeardiff, 0);
  EXPECT_EQ(greatert(t, clock_now()), 0);
  const time_value moment = true_moment(t, yeardiff);
  EXPECT_GE(clock_now() - moment, 0);
  EXPECT_LT(clock_now() - moment, 2678400);
}

}  // namespace

namespace {

struct Worked {
  int32_t value;
  int16_t shift;
  int16_t parts[6];
  bool operator==(const Worked& o) const {
    return value == o.value && shift == o.shift && std::memcmp(parts, o.parts, sizeof parts) == 0;
  }
};

Worked work(const char* text, int16_t dow = 0, int16_t operation = 2) {
  std::memset(lia, 0, sizeof lia);
  Worked w{parse_date(text, dow, operation, 0, 0), yeardiff, {}};
  std::memcpy(w.parts, lia, sizeof lia);
  return w;
}

// A date given again under the same reading of the clock and zone is handed out as it was worked
// out, with its year shift and recorded components; another reading, zone or word of the field
// works it out anew.
TEST_F(DateParser, ADateGivenAgainIsTheSameAndFollowsClockAndZone) {
  clock_hold();
  for (const char* text : {"12/25", "7/4/1776", "1/1 12:00AM", "/25", "17:00", "2/29/2001"}) {
    SCOPED_TRACE(text);
    const Worked first = work(text);
    yeardiff = 99;
    EXPECT_EQ(work(text), first);
    getlastdate = 0;  // nothing recorded: the components stay as they were
    std::memset(lia, 7, sizeof lia);
    EXPECT_EQ(parse_date(text, 0, 2, 0, 0), first.value);
    EXPECT_EQ(lia[0], 0x0707);
    getlastdate = 2;
    EXPECT_EQ(work(text), first);
  }
  const Worked until = work("12/25");
  EXPECT_FALSE(work("12/25", 0, 1) == until);  // since-type: last Christmas
  EXPECT_FALSE(work("12/25", 5) == until);     // the Friday of that week
  clock_fix({1996, 12, 26, 10, 0, 0});
  EXPECT_FALSE(work("12/25") == until);  // next Christmas
  clock_fix(kBoxingDay);
  EXPECT_EQ(work("12/25"), until);
  zone_select("TZ=GMT0");
  EXPECT_EQ(work("12/25").value, until.value - 5 * 3600);
  clock_release();
}

}  // namespace

// --- The direct reading of plain digit dates -------------------------------------------------

// What one parse gives and leaves: the value, the year shift and the recording.
struct Outcome {
  int32_t value;
  int16_t shift, level;
  int16_t parts[6];
  std::string recorded;
  bool operator==(const Outcome& o) const {
    return value == o.value && shift == o.shift && level == o.level && std::memcmp(parts, o.parts, sizeof parts) == 0 &&
           recorded == o.recorded;
  }
};

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  os << o.value << " shift " << o.shift << " level " << o.level << " parts";
  for (int16_t p : o.parts) os << ' ' << p;
  return os << " \"" << o.recorded << '"';
}

using parse_fn = int32_t (*)(const char*, int16_t, int16_t, int16_t, int16_t);

Outcome outcome_of(parse_fn parse, const char* text, int16_t dow, int16_t operation, int16_t pm, int16_t doif,
                   int16_t level) {
  yeardiff = -999;
  getlastdate = level;
  std::memset(lia, 0x5A, sizeof lia);
  std::memset(last_date, 0, sizeof last_date);
  std::strcpy(last_date, "before");
  Outcome o{};
  o.value = parse(text, dow, operation, pm, doif);
  o.shift = yeardiff;
  o.level = getlastdate;
  std::memcpy(o.parts, lia, sizeof lia);
  o.recorded = last_date;
  return o;
}

// The zones the comparisons run under: the plain US rule, one without daylight time, a POSIX
// rule of Europe, a southern one, one whose daylight time is half an hour ahead, and the US rule
// with daylight saving switched off by a field.
struct ZoneCase {
  const char* assignment;
  int16_t daylight;  // -1: as the zone has it
};
constexpr ZoneCase kCompareZones[] = {
    {"TZ=EST5EDT", -1},
    {"TZ=UTC0", -1},
    {"TZ=CET-1CEST,M3.5.0,M10.5.0/3", -1},
    {"TZ=AEST-10AEDT,M10.1.0,M4.1.0/3", -1},
    {"TZ=LHST-10:30LHDT-11,M10.1.0,M4.1.0", -1},
    {"TZ=EST5EDT", 0},
};

void select_compare_zone(const ZoneCase& z) {
  zone_select(z.assignment);
  if (z.daylight >= 0) yv::daylight = z.daylight;
}

void expect_same_as_general(const char* text, int16_t dow, int16_t operation, int16_t pm, int16_t doif, int16_t level,
                            const std::string& where) {
  const Outcome direct = outcome_of(parse_date, text, dow, operation, pm, doif, level);
  const Outcome general = outcome_of(parse_date_general, text, dow, operation, pm, doif, level);
  EXPECT_EQ(direct, general) << where << " text " << text << " dow " << dow << " op " << operation << " pm " << pm
                             << " doif " << doif << " level " << level;
}

// Dates written in digits only are read directly; the value, year shift and recording are those
// of the general working, under every zone, around the clock's changes, for rolled dates, short
// years and years far outside the band.
TEST_F(DateParser, PlainDatesGiveWhatTheGeneralWorkingGives) {
  const char* const texts[] = {
      "12/25",           "12/25/2026",         "2/29",           "2/29/2000",           "2/29/2100",
      "3/11/2007@2:30",  "3/11/2007@1:30",     "11/4/2007@1:30", "10/29/1995@1:30",     "10/29/1995@01:30:00",
      "3/11@2:30",       "11/1@1:30",          "3/26@2:30",      "10/29@2:30",          "4/2@2:30",
      "1/1/1",           "12/31/2200@23:59:59", "7/4/26",        "7/4/05",              "1/1/00",
      "12/25/0",         "13/40/1999@30:99:99", "01/05/0099",    "12/31/1969@23:59",    "1/1/1970@0",
      "12/31/2199@23:59:59", "6/15/9999@12",   "1/1@0:00",       "12/31",               "2/30/1996@12:00",
      "10/7/2150@2:30",  "4/4/2150@2:30",      "3/8/2150@2:30",  "11/1/2150@1:30",      "7/4/1776",
      "12/25/2026@10:00PM", "12/25@12:00AM",   "3/11/2007@2:30AM", "1/1@12AM",           "7/4/26@9:05:07PM",
      "11/4/2007@1:30AM", "12/31@12PM",        "2/29@0PM",       "6/1/1995@25:70AM",
      // A time of day alone.
      "10:30",           "2:30",               "1:30",           "0:0",                 "12:15AM",
      "12:15PM",         "23:59:59",           "8:00AM",         "5:00PM",              "25:70",
      "1:30:00AM",       "00:00:01",
  };
  const clock_reading moments[] = {
      {2007, 3, 11, 1, 30, 0},  {2007, 3, 11, 2, 30, 0},  {1995, 10, 29, 1, 30, 0}, {2150, 6, 1, 0, 0, 0},
      {1970, 1, 1, 0, 0, 0},    {2199, 12, 31, 23, 59, 59}, {2026, 11, 1, 1, 30, 0}, kBoxingDay,
      {2026, 12, 25, 0, 0, 0},  {2024, 2, 29, 12, 0, 0},
      {1, 6, 1, 0, 0, 0},       {9999, 12, 31, 12, 0, 0},  // a clock fixed far out of its range
      {2025, 1, 1, 0, 30, 0},   {2024, 12, 31, 23, 30, 0}, // a day's roll across a leap year's end
  };
  for (const ZoneCase& z : kCompareZones) {
    for (const clock_reading& at : moments) {
      select_compare_zone(z);
      clock_fix(at);
      // A field switches daylight saving off and on again with the zone left as it is.
      const int16_t daylight = yv::daylight;
      for (int16_t switched : {daylight, int16_t(1 - daylight), daylight}) {
        yv::daylight = switched;
        const std::string where =
            std::string(z.assignment) + " daylight " + std::to_string(yv::daylight) + " at " + show(at);
        for (const char* text : texts) {
          for (int16_t operation : {0, 1, 2}) {
            for (int16_t level : {2, 1, 0, -3}) expect_same_as_general(text, 0, operation, 0, 0, level, where);
          }
          expect_same_as_general(text, 0, 2, 1, 0, 2, where);  // the field's PM word
          expect_same_as_general(text, 0, 1, 2, 0, 0, where);  // the field's AM word
          expect_same_as_general(text, 0, 2, 0, 1, 0, where);  // a condition
          for (int16_t dow : {1, 4, 7, 8}) {  // the field's weekday, and a number that is none
            for (int16_t operation : {0, 1, 2}) expect_same_as_general(text, dow, operation, 0, 0, 2, where);
          }
        }
      }
    }
  }
}

// The same over random plain dates and times of day, moments and zones (a fixed seed, so that a
// failure repeats).
TEST_F(DateParser, RandomPlainDatesGiveWhatTheGeneralWorkingGives) {
  std::mt19937 random(20270101);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  char text[64];
  for (int n = 0; n < 40000; ++n) {
    const ZoneCase& z = kCompareZones[size_t(pick(0, int(std::size(kCompareZones)) - 1))];
    select_compare_zone(z);
    // Half of the moments lie on a day the clock changes in the northern or southern rules.
    clock_reading at{pick(1970, 2199), pick(1, 12), pick(1, 28), pick(0, 23), pick(0, 59), pick(0, 59)};
    if (pick(0, 1) == 0) {
      at.month = std::array<int, 6>{3, 4, 10, 11, 3, 10}[size_t(pick(0, 5))];
      at.day = pick(1, 14) + (pick(0, 1) ? 17 : 0);
      at.hour = pick(0, 3);
    }
    clock_fix(at);
    // Months and days a little past their range, years of every length, times near the changes.
    const int month = pick(0, 3) == 0 ? pick(0, 14) : std::array<int, 4>{3, 4, 10, 11}[size_t(pick(0, 3))];
    const int day = pick(0, 3) == 0 ? pick(0, 33) : pick(1, 14) + (pick(0, 1) ? 17 : 0);
    std::string date = std::to_string(month) + "/" + (pick(0, 3) == 0 ? "0" : "") + std::to_string(day);
    switch (pick(0, 5)) {
      case 0: break;
      case 1: date += "/" + std::to_string(pick(0, 99)); break;
      case 2: date += "/" + std::to_string(pick(1, 2200)); break;
      case 3: date += "/" + std::to_string(pick(1965, 2205)); break;
      case 4: {
        char y[8];
        std::snprintf(y, sizeof y, "/%04d", pick(0, 9999));
        date += y;
        break;
      }
      default: date += "/" + std::to_string(at.year + pick(-2, 2)); break;
    }
    switch (pick(0, 3)) {
      case 0: break;
      case 1: date += "@" + std::to_string(pick(0, 3)) + ":" + std::to_string(pick(0, 59)); break;
      case 2: date += "@" + std::to_string(pick(0, 25)); break;
      default:
        date += "@" + std::to_string(pick(0, 24)) + ":" + std::to_string(pick(0, 61)) + ":" + std::to_string(pick(0, 61));
        break;
    }
    const bool time_alone = pick(0, 5) == 0;
    if (time_alone) {
      date = std::to_string(pick(0, 25)) + ":" + std::to_string(pick(0, 61));
      if (pick(0, 1)) date += ":" + std::to_string(pick(0, 61));
    }
    if ((time_alone || date.find('@') != std::string::npos) && pick(0, 2) == 0) date += pick(0, 1) ? "PM" : "AM";
    std::snprintf(text, sizeof text, "%s", date.c_str());
    const int16_t dow = int16_t(pick(0, time_alone ? 1 : 9) == 0 ? pick(1, 8) : 0);
    expect_same_as_general(text, dow, int16_t(pick(0, 2)), int16_t(pick(0, 2)), int16_t(pick(0, 5) == 0),
                           int16_t(pick(-1, 2)),
                           std::string(z.assignment) + " daylight " + std::to_string(yv::daylight) + " at " + show(at));
    if (HasFailure()) break;
  }
}

// Texts that only look plain are read by the general working: a mark, a sign, a blank, a third
// digit of a month, a fifth of a year, a fourth date component.
TEST_F(DateParser, TextsBesidePlainDatesAreReadAsBefore) {
  for (const char* text : {"12/25PM", "12/25/1995BC", "+1/2/1995", "1/-2/1995", "1 /2/1995", "012/2/1995",
                           "1/2/19950", "1/2/3/4", "1/2/1995@", "1/2/1995@1:", "1/2/1995@1:2:3:4", "1/2/",
                           "/1/2", "1//1995", "1/2@123", "1/2/AD1995", "1/2/1995@-1", "1/2/1995@10:30P",
                           "1/2/1995@10:30PMX", "1/2/1995@10:30AMPM", "1/2/1995@10:30pm", "1/2/1995PM@10",
                           "1/2/1995@10:PM", "1/2/1995@10:30BC", "1/2/1995@PM", "10", "10:", "10:30:",
                           "123:30", "10:300", "10:30PMX", ":30", "10:30:15:1", "10PM", "@10:30", "10:30 "}) {
    for (int16_t operation : {0, 1, 2}) expect_same_as_general(text, 0, operation, 0, 0, 2, "EST5EDT");
  }
}
