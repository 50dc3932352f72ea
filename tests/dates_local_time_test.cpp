// Tests of the local time model: calendar arithmetic over whole ranges, the zone text, the
// daylight-saving rule around every change day, and hour-by-hour round trips of the clock rule.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <unistd.h>
#include <vector>
#include <string>

#include "dates/local_time.h"

namespace {

namespace chr = std::chrono;

// Day number from the standard library's calendar, an independent reckoning.
int64_t chrono_days(int y, int m, int d) {
  // Counts days from 1 January 1970, which is 0, so 31 December 1969 gives -1. The year, month and
  // day must form a valid date.
  return chr::sys_days{chr::year{y} / chr::month{static_cast<unsigned>(m)} / chr::day{static_cast<unsigned>(d)}}
      .time_since_epoch()
      .count();
}

// Counts from 0: 1 January gives 0, and 31 December gives 364 or 365.
int chrono_yday(int y, int m, int d) { return static_cast<int>(chrono_days(y, m, d) - chrono_days(y, 1, 1)); }

// c_encoding numbers Sunday as 0, so day 0, a Thursday, gives 4.
int chrono_weekday(int64_t days) { return static_cast<int>(chr::weekday{chr::sys_days{chr::days{days}}}.c_encoding()); }

// Day of the year of the Sunday on or before y-m-d.
int sunday_on_or_before(int y, int m, int d) {
  // Taking the weekday number off a day lands on its Sunday. 7 April 1995 is a Friday, 5, so the
  // result is 2 April, day 91 of the year. Called with the 7th this finds a month's first Sunday,
  // and called with the month's last day it finds the last Sunday.
  int64_t n = chrono_days(y, m, d);
  return static_cast<int>(n - chrono_weekday(n) - chrono_days(y, 1, 1));
}

// The first day of daylight-saving time and its last day under the US rule, as days of the year:
// from 2007 the second Sunday of March and the first of November, before that the first (from
// 1987) or last Sunday of April and the last of October.
int april_change_day(int y) {
  if (y >= 2007) return sunday_on_or_before(y, 3, 14);
  return y >= 1987 ? sunday_on_or_before(y, 4, 7) : sunday_on_or_before(y, 4, 30);
}
int october_change_day(int y) { return y >= 2007 ? sunday_on_or_before(y, 11, 7) : sunday_on_or_before(y, 10, 31); }

int chrono_month_length(int y, int m) {
  return static_cast<int>(m == 12 ? chrono_days(y + 1, 1, 1) - chrono_days(y, 12, 1)
                                  : chrono_days(y, m + 1, 1) - chrono_days(y, m, 1));
}

// The zone and the clock are global state shared by the tests, so both are put back before and
// after each test. TearDown also runs when an ASSERT ends a test early, which keeps a chosen zone
// or a fixed reading from reaching the next test.
class LocalTime : public ::testing::Test {
 protected:
  void SetUp() override {
    zone_reset();
    clock_use_host();
  }
  void TearDown() override {
    zone_reset();
    clock_use_host();
  }
};

// --- Calendar arithmetic ------------------------------------------------------------------

TEST_F(LocalTime, CivilDaysAgreeWithStandardCalendarEveryDay1900To2199) {
  for (int y = 1900; y <= 2199; ++y) {
    ASSERT_EQ(is_leap_year(y), chr::year{y}.is_leap()) << y;
    for (int m = 1; m <= 12; ++m) {
      ASSERT_EQ(::days_in_month(y, m), chrono_month_length(y, m)) << y << "-" << m;
      for (int d = 1; d <= chrono_month_length(y, m); ++d) {
        int64_t n = days_from_civil(y, m, d);
        ASSERT_EQ(n, chrono_days(y, m, d)) << y << "-" << m << "-" << d;
        civil_date c = civil_from_days(n);
        ASSERT_EQ(c.year, y);
        ASSERT_EQ(c.month, m);
        ASSERT_EQ(c.day, d);
        ASSERT_EQ(c.yday, chrono_yday(y, m, d));
        ASSERT_EQ(weekday_of_days(n), chrono_weekday(n));
      }
    }
  }
}

TEST_F(LocalTime, CivilDaysCarryMonthsAndDaysOutsideTheirRange) {
  struct Case {
    int64_t y, m, d, same_y, same_m, same_d;
  } cases[] = {
      {1995, 13, 1, 1996, 1, 1},   {1995, 0, 1, 1994, 12, 1},  {1995, -11, 1, 1994, 1, 1},
      {1995, 3, 0, 1995, 2, 28},   {1996, 3, 0, 1996, 2, 29},  {1995, 1, -30, 1994, 12, 1},
      {1995, 2, 29, 1995, 3, 1},   {1995, 25, 1, 1997, 1, 1},  {1995, 12, 32, 1996, 1, 1},
  };
  // Month 0 is December of the year before, and month -11 is January of that year. Day 0 is the
  // last day of the month before, and day -30 of January 1995 lies 31 days before the 1st, on 1
  // December 1994. The in-range side relies on the day-by-day test above.
  for (const Case& c : cases)
    EXPECT_EQ(days_from_civil(c.y, c.m, c.d), days_from_civil(c.same_y, c.same_m, c.same_d))
        << c.y << "-" << c.m << "-" << c.d;
}

TEST_F(LocalTime, TheGregorianRuleRunsOnBeforeNineteenSeventy) {
  // 1 BC is year 0, a leap year as a multiple of 400; 1900 and 2100 are common years.
  EXPECT_TRUE(is_leap_year(0));
  EXPECT_TRUE(is_leap_year(-4));
  EXPECT_FALSE(is_leap_year(-43));
  EXPECT_FALSE(is_leap_year(-100));
  EXPECT_FALSE(is_leap_year(1900));
  EXPECT_TRUE(is_leap_year(2000));
  EXPECT_FALSE(is_leap_year(2100));
  for (int64_t n = -800000; n <= 800000; n += 997)
    ASSERT_EQ(weekday_of_days(n), chrono_weekday(n)) << n;
  EXPECT_EQ(days_from_civil(1969, 12, 31), -1);
  EXPECT_EQ(days_from_civil(1968, 1, 1), -731);
  for (int64_t n = -800000; n <= 800000; n += 997) {
    civil_date c = civil_from_days(n);
    ASSERT_EQ(days_from_civil(c.year, c.month, c.day), n);
  }
}

TEST_F(LocalTime, ClampTimeSaturatesAtTheEndsOfTheRange) {
  // The braces widen the limit to 64 bits before 1 is added. In plain int the sum would overflow
  // before clamp_time saw it.
  EXPECT_EQ(clamp_time(int64_t{INT32_MAX} + 1), INT32_MAX);
  EXPECT_EQ(clamp_time(int64_t{INT32_MIN} - 1), INT32_MIN);
  EXPECT_EQ(clamp_time(-5), -5);
}

// --- Zone text -----------------------------------------------------------------------------

TEST_F(LocalTime, ZoneTextTable) {
  struct Case {
    const char* value;
    bool valid;
    // Seconds to add to local standard time to reach UTC, so zones west of Greenwich are positive:
    // PST8 is 8 * 3600 = 28800, and XXX-1 is -3600.
    int32_t tz;
    int16_t dl;
  } cases[] = {
      {"PST8PDT", true, 28800, 1},
      {"PST8", true, 28800, 0},
      {"XXX-1", true, -3600, 0},
      {"GMT0", true, 0, 0},
      {"EST5EDT", true, 18000, 1},
      {"abc+5xyz", true, 18000, 1},
      {"CET-1CEST", true, -3600, 1},
      {"ABC+10", true, 36000, 0},
      {"ABC12DE", true, 43200, 0},    // two letters after the number: no daylight
      {"ABC5D1T", true, 18000, 0},    // the letter is not followed by two letters
      {"ABC5 XY", true, 18000, 0},
      {"ABC5XYZW", true, 18000, 1},
      {"ABC99999999", true, 3600 * kZoneHoursMax, 0},
      {"ABC-99999999", true, -3600 * kZoneHoursMax, 0},
      {"ABC", false, 0, 0},
      {"ABCD", false, 0, 0},
      {"AB1", false, 0, 0},
      {"AB12", false, 0, 0},
      {"ABC-", false, 0, 0},
      {"ABC+X", false, 0, 0},
      {"A1C5", false, 0, 0},
      {"", false, 0, 0},
  };
  for (const Case& c : cases) {
    // No row expects 12345 or 7, so a write to either output by a refused text shows up below.
    int32_t tz = 12345;
    int16_t dl = 7;
    ASSERT_EQ(parse_zone_text(c.value, &tz, &dl), c.valid) << c.value;
    if (c.valid) {
      EXPECT_EQ(tz, c.tz) << c.value;
      EXPECT_EQ(dl, c.dl) << c.value;
    } else {
      EXPECT_EQ(tz, 12345) << "outputs left alone: " << c.value;
      EXPECT_EQ(dl, 7) << "outputs left alone: " << c.value;
    }
  }
  // The null text has to be refused before anything is stored, since both output pointers are null
  // here too.
  EXPECT_FALSE(parse_zone_text(nullptr, nullptr, nullptr));
}

TEST_F(LocalTime, ZoneSelectSetsStateAndKeepsText) {
  struct Case {
    const char* assignment;
    int32_t tz;
    int16_t dl;
    const char* text;
  } cases[] = {
      {"TZ=PST8PDT", 28800, 1, "PST8PDT"},
      {"TZ=PST8", 28800, 0, "PST8"},
      {"TZ=XXX-1", -3600, 0, "XXX-1"},
      {"TZ=ABCD", kDefaultTimezone, 1, "ABCD"},
      {"TZ=", kDefaultTimezone, 1, ""},
  };
  for (const Case& c : cases) {
    // Starting from GMT0, with offset 0 and no daylight, shows that a text that cannot be parsed,
    // such as ABCD, brings in the default zone and does not keep the zone before it. The text
    // itself is kept as given even then.
    zone_select("TZ=GMT0");
    zone_select(c.assignment);
    EXPECT_EQ(yv::timezone, c.tz) << c.assignment;
    EXPECT_EQ(yv::daylight, c.dl) << c.assignment;
    EXPECT_STREQ(zone_text(), c.text) << c.assignment;
  }
}

TEST_F(LocalTime, ZoneSelectIgnoresOtherVariables) {
  zone_select("TZ=PST8");
  // These three calls lack the TZ= prefix or are null. All of them must leave the offset, the
  // daylight flag and the text of PST8 in place, unlike an empty or unreadable TZ value, which
  // brings in the default.
  zone_select("TX=GMT0");
  zone_select("GMT0");
  zone_select(nullptr);
  EXPECT_EQ(yv::timezone, 28800);
  EXPECT_EQ(yv::daylight, 0);
  EXPECT_STREQ(zone_text(), "PST8");
}

TEST_F(LocalTime, ZoneTextIsCutAtItsLimit) {
  // The lengths are an exact fit, one character too many and far too many. The prefix ABC5XYZ
  // takes 7 characters, so the padding makes the whole value exactly as long as asked.
  for (size_t length : {size_t{kZoneTextMax}, size_t{kZoneTextMax} + 1, size_t{200}}) {
    std::string value = "ABC5XYZ" + std::string(length - 7, 'Q');
    // The joined string dies at the end of this statement, so the comparison on the next line also
    // shows that the zone keeps its own copy of the text.
    zone_select(("TZ=" + value).c_str());
    EXPECT_EQ(std::string(zone_text()), value.substr(0, kZoneTextMax)) << length;
    // The offset and the daylight letters stand at the front, so the cut does not touch them: 5 *
    // 3600 = 18000.
    EXPECT_EQ(yv::timezone, 18000) << length;
    EXPECT_EQ(yv::daylight, 1) << length;
  }
}

TEST_F(LocalTime, ZoneSelectLeavesTheHostClockAlone) {
  const char* before = std::getenv("TZ");
  std::string saved = before ? before : "";
  zone_select("TZ=XXX-1");
  const char* after = std::getenv("TZ");
  EXPECT_EQ(std::string(after ? after : ""), saved);
  // An unset variable and an empty one both give "" above, so this check tells them apart.
  EXPECT_EQ(before == nullptr, after == nullptr);
}

TEST_F(LocalTime, ZoneInitFromEnvironment) {
  const char* before = std::getenv("TZ");
  std::string saved = before ? before : "";
  struct Case {
    const char* env;  // nullptr: unset
    int32_t tz;
    int16_t dl;
  } cases[] = {{"PST8", 28800, 0}, {"CET-1CEST", -3600, 1}, {"No/Such_Zone", 18000, 1}, {nullptr, 0, 0}};
  for (Case c : cases) {
    if (c.env == nullptr) {
      // An unset TZ is the host's own zone, as its zone file has it.
      std::string posix;
      zone_rule rule;
      if (!zone_file_rule(kHostZoneFile, &posix) || !parse_posix_zone(posix.c_str(), &c.tz, &c.dl, &rule)) {
        c.tz = 18000;
        c.dl = 1;
      }
    }
    if (c.env) setenv("TZ", c.env, 1); else unsetenv("TZ");
    zone_select("TZ=GMT0");
    zone_init_from_env();
    EXPECT_EQ(yv::timezone, c.tz) << (c.env ? c.env : "(unset)");
    EXPECT_EQ(yv::daylight, c.dl) << (c.env ? c.env : "(unset)");
    EXPECT_STREQ(zone_text(), c.env ? c.env : "");
  }
  if (before) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
}

TEST_F(LocalTime, ZoneResetRestoresTheDefault) {
  zone_select("TZ=GMT0");
  zone_reset();
  // The numbers are written out instead of using kDefaultTimezone, so a change of the default
  // shows here.
  EXPECT_EQ(yv::timezone, 18000);
  EXPECT_EQ(yv::daylight, 1);
  EXPECT_STREQ(zone_text(), "");
}

// --- The daylight-saving rule ----------------------------------------------------------------

// Daylight time from 2:00 standard time on the first day to 2:00 daylight time (1:00 standard
// time) on the last, as the hours of standard time the rule is asked about.
bool us_dst(int y, int d, int h) {
  const int first = april_change_day(y), last = october_change_day(y);
  return (d > first || (d == first && h >= 2)) && (d < last || (d == last && h < 1));
}

TEST_F(LocalTime, DstRuleEveryHourOfEveryDay1970To2199) {
  for (int y = 1970; y <= 2199; ++y) {
    int days = chrono_yday(y, 12, 31) + 1;
    for (int d = 0; d < days; ++d) {
      for (int h = 0; h < 24; ++h) ASSERT_EQ(dst_applies(h, d, y), us_dst(y, d, h)) << y << " day " << d << " hour " << h;
    }
  }
}

TEST_F(LocalTime, DstChangeDaysOfNamedYears) {
  struct Case {
    int y, first_month, first_day, last_month, last_day;
  } cases[] = {{1995, 4, 2, 10, 29}, {1986, 4, 27, 10, 26}, {1987, 4, 5, 10, 25}, {2006, 4, 2, 10, 29},
               {2007, 3, 11, 11, 4}, {1970, 4, 26, 10, 25}, {2037, 3, 8, 11, 1},  {2027, 3, 14, 11, 7}};
  for (const Case& c : cases) {
    int a = chrono_yday(c.y, c.first_month, c.first_day), o = chrono_yday(c.y, c.last_month, c.last_day);
    EXPECT_FALSE(dst_applies(1, a, c.y)) << c.y;
    EXPECT_TRUE(dst_applies(2, a, c.y)) << c.y;
    EXPECT_FALSE(dst_applies(23, a - 1, c.y)) << c.y;
    EXPECT_TRUE(dst_applies(0, o, c.y)) << c.y;
    EXPECT_FALSE(dst_applies(1, o, c.y)) << c.y;
    EXPECT_TRUE(dst_applies(23, o - 1, c.y)) << c.y;
  }
}

// The clock changes on exactly the days whose rule differs between 0:00 and 3:00, in the years
// of the readings and far beyond them.
TEST_F(LocalTime, ClockChangesOnTheTwoChangeDaysOnly) {
  for (int y = 1800; y <= 2300; ++y) {
    const int days = is_leap_year(y) ? 366 : 365;
    int changes = 0;
    for (int d = 0; d < days; ++d) {
      const bool expected = dst_applies(0, d, y) != dst_applies(3, d, y);
      ASSERT_EQ(clock_changes_on(days_from_civil(y, 1, 1) + d), expected) << y << " day " << d;
      changes += expected ? 1 : 0;
    }
    ASSERT_EQ(changes, 2) << y;
  }
  EXPECT_TRUE(clock_changes_on(chrono_days(1995, 4, 2)));
  EXPECT_TRUE(clock_changes_on(chrono_days(1995, 10, 29)));
  EXPECT_FALSE(clock_changes_on(chrono_days(1995, 10, 28)));
  EXPECT_TRUE(clock_changes_on(chrono_days(2027, 3, 14)));
  EXPECT_TRUE(clock_changes_on(chrono_days(2027, 11, 7)));
}

TEST_F(LocalTime, DstRuleOutsideTheYearIsHarmless) {
  // Day numbers before the year or past its end count as standard time and do not wrap into a
  // neighbouring year.
  EXPECT_FALSE(dst_applies(12, -5, 1995));
  EXPECT_FALSE(dst_applies(12, 400, 1995));
}

// --- Readings ------------------------------------------------------------------------------

void expect_reading(const tm16& t, const clock_reading& r, const std::string& where) {
  // The tm fields count years from 1900 and months from 0, while a clock_reading holds both as
  // written. Weekday, day of the year and the daylight flag are left to the callers.
  EXPECT_EQ(t.tm_year + 1900, r.year) << where;
  EXPECT_EQ(t.tm_mon + 1, r.month) << where;
  EXPECT_EQ(t.tm_mday, r.day) << where;
  EXPECT_EQ(t.tm_hour, r.hour) << where;
  EXPECT_EQ(t.tm_min, r.minute) << where;
  EXPECT_EQ(t.tm_sec, r.second) << where;
}

// The parameter is a TZ assignment, and an empty one means the default zone. The clock plays no
// part, since these tests pass their readings in.
class RoundTrip : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    zone_reset();
    if (*GetParam() != 0) zone_select(GetParam());
  }
  void TearDown() override { zone_reset(); }
};

// Every hour from 1970 to 2199 reads back as itself, except the hour skipped in spring; time
// values move on by one hour per reading except across the two change hours. In autumn the
// readings 1:00 to 1:59 come twice, and the clock gives the second.
TEST_P(RoundTrip, EveryHour1970To2199) {
  int64_t previous = 0;
  bool have_previous = false;
  for (int y = 1970; y <= 2199; ++y) {
    int first = april_change_day(y), last = october_change_day(y);
    for (int m = 1; m <= 12; ++m) {
      for (int d = 1; d <= chrono_month_length(y, m); ++d) {
        int yday = chrono_yday(y, m, d);
        for (int h = 0; h < 24; ++h) {
          clock_reading r{y, m, d, h, 17, 42};
          time_value t = time_of_reading(r);
          tm16 back = local_reading(t);
          const bool on = yv::daylight == 1;
          bool skipped = on && yday == first && h == 2;
          bool dst = on && (yday > first || (yday == first && h >= 3)) && (yday < last || (yday == last && h < 1));
          int64_t expected = chrono_days(y, m, d) * 86400 + h * 3600 + 17 * 60 + 42 + yv::timezone - (dst || skipped ? 3600 : 0);
          ASSERT_EQ(t, expected) << y << "-" << m << "-" << d << " " << h;
          if (skipped) {
            ASSERT_EQ(back.tm_hour, 1);  // the standard-time instant of 01:17:42
            ASSERT_EQ(back.tm_isdst, 0);
          } else {
            ASSERT_EQ(back.tm_year + 1900, y);
            ASSERT_EQ(back.tm_mon + 1, m);
            ASSERT_EQ(back.tm_mday, d);
            ASSERT_EQ(back.tm_hour, h) << y << "-" << m << "-" << d;
            ASSERT_EQ(back.tm_min, 17);
            ASSERT_EQ(back.tm_sec, 42);
            ASSERT_EQ(back.tm_yday, yday);
            ASSERT_EQ(back.tm_wday, chrono_weekday(chrono_days(y, m, d)));
            ASSERT_EQ(back.tm_isdst, dst ? 1 : 0);
          }
          if (have_previous) {
            int64_t step = t - previous;
            bool spring = on && yday == first && (h == 2 || h == 3);
            bool autumn = on && yday == last && h == 1;
            int64_t wanted = spring ? (h == 2 ? 0 : 3600) : autumn ? 7200 : 3600;
            ASSERT_EQ(step, wanted) << y << "-" << m << "-" << d << " " << h;
          }
          previous = t;
          have_previous = true;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Zones, RoundTrip, ::testing::Values("", "TZ=PST8PDT", "TZ=PST8", "TZ=GMT0", "TZ=XXX-1"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           // Adding 3 skips the TZ= prefix. Test names may hold only letters,
                           // digits and underscores, so the minus sign is replaced and TZ=XXX-1
                           // becomes XXXm1.
                           std::string name = *info.param ? info.param + 3 : "Default";
                           for (char& c : name)
                             if (c == '-') c = 'm';
                           return name;
                         });

// A reading is handed out as kept only once it has been worked out under the zone in force, and
// then as local_reading gives it.
TEST_F(LocalTime, KeptReadingIsTheReadingUnderTheZoneInForce) {
  const time_value t = chrono_days(1995, 7, 4) * 86400 + 12345;
  tm16 r{};
  zone_select("TZ=EST5EDT");
  EXPECT_FALSE(local_reading_kept(t, &r));
  const tm16 worked = local_reading(t);
  ASSERT_TRUE(local_reading_kept(t, &r));
  EXPECT_EQ(std::memcmp(&r, &worked, sizeof r), 0);
  EXPECT_EQ(r.tm_isdst, 1);
  zone_select("TZ=GMT0");
  EXPECT_FALSE(local_reading_kept(t, &r));
  EXPECT_EQ(local_reading(t).tm_isdst, 0);
  ASSERT_TRUE(local_reading_kept(t, &r));
  EXPECT_EQ(r.tm_hour, 3);
}

// Time values are read on the calendar before 1970 and after 2038 alike: the true moments of
// dates reach both.
TEST_F(LocalTime, ReadingsBefore1970AndAfter2038) {
  tm16 t = local_reading(0);
  expect_reading(t, {1969, 12, 31, 19, 0, 0}, "0");
  EXPECT_EQ(t.tm_wday, 3);
  EXPECT_EQ(t.tm_isdst, 0);
  zone_select("TZ=GMT0");
  expect_reading(local_reading(INT32_MAX), {2038, 1, 19, 3, 14, 7}, "the last 32-bit second");
  expect_reading(local_reading(int64_t{INT32_MAX} + 1), {2038, 1, 19, 3, 14, 8}, "the first after it");
  expect_reading(local_reading(chrono_days(2199, 12, 31) * 86400 + 86399), {2199, 12, 31, 23, 59, 59}, "2199");
  expect_reading(local_reading(chrono_days(1776, 7, 4) * 86400), {1776, 7, 4, 0, 0, 0}, "1776");
  zone_select("TZ=XXX-1");
  expect_reading(local_reading(INT32_MAX), {2038, 1, 19, 4, 14, 7}, "max east");
}

TEST_F(LocalTime, SpringSkipsTwoOClockAndAutumnRepeatsOneOClock) {
  // 2 April 1995 01:59:59 standard time, under the default zone.
  time_value before = time_of_reading({1995, 4, 2, 1, 59, 59});
  tm16 a = local_reading(before), b = local_reading(before + 1);
  expect_reading(a, {1995, 4, 2, 1, 59, 59}, "before the jump");
  expect_reading(b, {1995, 4, 2, 3, 0, 0}, "after the jump");
  EXPECT_EQ(a.tm_isdst, 0);
  EXPECT_EQ(b.tm_isdst, 1);

  // 29 October 1995: 01:00 to 01:59 occur twice, first in daylight time; 02:00 once.
  time_value first = time_of_reading({1995, 10, 29, 0, 0, 0}) + 3600;
  tm16 c = local_reading(first), d = local_reading(first + 3600), e = local_reading(first + 7200);
  expect_reading(c, {1995, 10, 29, 1, 0, 0}, "first 01:00");
  expect_reading(d, {1995, 10, 29, 1, 0, 0}, "second 01:00");
  expect_reading(e, {1995, 10, 29, 2, 0, 0}, "02:00");
  EXPECT_EQ(c.tm_isdst, 1);
  EXPECT_EQ(d.tm_isdst, 0);
  EXPECT_EQ(time_of_reading({1995, 10, 29, 1, 0, 0}), first + 3600) << "the clock gives the second";
  EXPECT_EQ(time_of_reading({1995, 4, 2, 2, 30, 0}), time_of_reading({1995, 4, 2, 1, 30, 0}));
  EXPECT_EQ(time_of_local_seconds(chrono_days(1995, 4, 2) * 86400 + 2 * 3600 + 1800, true),
            time_of_reading({1995, 4, 2, 3, 30, 0}))
      << "on its later side, the skipped reading is the instant after the skip";
}

TEST_F(LocalTime, WithoutDaylightReadingsNeverJump) {
  zone_select("TZ=PST8");
  time_value t0 = time_of_reading({1995, 1, 1, 0, 0, 0});
  for (int i = 1; i < 365 * 24; ++i) {
    tm16 t = local_reading(t0 + i * 3600);
    ASSERT_EQ(t.tm_isdst, 0);
    // The start is midnight on 1 January, so the hour is the count of hours modulo 24 as long as
    // no change shifts it.
    ASSERT_EQ(t.tm_hour, i % 24);
  }
}

TEST_F(LocalTime, ClockReadingUnderPacificZones) {
  const int64_t utc_noon = chrono_days(1995, 7, 1) * 86400 + 12 * 3600;
  struct Case {
    const char* assignment;
    int64_t utc;
  } cases[] = {{"TZ=PST8", utc_noon + 8 * 3600}, {"TZ=PST8PDT", utc_noon + 7 * 3600}};
  for (const Case& c : cases) {
    zone_select(c.assignment);
    // The fixed reading is local time, so its instant depends on the zone: noon is 20:00 UTC under
    // PST8, and 19:00 UTC under PST8PDT, where July is daylight time.
    clock_fix({1995, 7, 1, 12, 0, 0});
    EXPECT_EQ(clock_now(), c.utc) << c.assignment;
    expect_reading(local_reading(clock_now()), {1995, 7, 1, 12, 0, 0}, c.assignment);
  }
}

TEST_F(LocalTime, ValueReadUnderAnotherZoneIsNotCorrected) {
  time_value t = time_of_reading({1995, 1, 15, 12, 0, 0});  // default zone, 18000
  zone_select("TZ=PST8");
  // Noon plus 18000 seconds is 17:00 UTC, and less 28800 it reads 9:00. A time value carries no
  // zone of its own.
  expect_reading(local_reading(t), {1995, 1, 15, 9, 0, 0}, "three hours earlier");
}

TEST_F(LocalTime, ClockSource) {
  clock_fix({1995, 12, 26, 10, 0, 0});
  clock_reading w = wall_clock();
  EXPECT_EQ(w.year, 1995);
  EXPECT_EQ(w.day, 26);
  EXPECT_EQ(clock_now(), time_of_reading({1995, 12, 26, 10, 0, 0}));

  clock_use_host();
  std::time_t now = std::time(nullptr);
  std::tm host{};
  localtime_r(&now, &host);
  w = wall_clock();
  // The host clock moves on between the two readings, so seconds and minutes are not compared.
  EXPECT_EQ(w.year, host.tm_year + 1900);
  EXPECT_GE(w.month, 1);
  EXPECT_LE(w.month, 12);
}

// A clock that moves on one second at every reading, from 1995-12-31 23:59:58, so that any
// second reading shows.
int source_reads = 0;
clock_reading moving_clock() {
  // The third call gives s = 60, which reads 1996-01-01 00:00:00, because 60 / 60 - 1 is 0; at s =
  // 120 the minute becomes 1.
  const int s = 58 + source_reads++;
  if (s < 60) return {1995, 12, 31, 23, 59, s};
  return {1996, 1, 1, 0, s / 60 - 1, s % 60};
}

class HeldClock : public LocalTime {
 protected:
  void SetUp() override {
    LocalTime::SetUp();
    source_reads = 0;
    // Replaces the source that wall_clock reads from, so source_reads counts the actual readings.
    clock_source = moving_clock;
  }
  // A test ended early by a failure may leave holds open. They are counted in a global, so they
  // are released here before the host's source returns; otherwise a later test would start inside
  // a hold.
  void TearDown() override {
    while (clock_holds > 0) clock_release();
    clock_source = host_clock;
    LocalTime::TearDown();
  }
};

TEST_F(HeldClock, AHoldReadsTheSourceOnceAndOnlyWhenAsked) {
  clock_hold();
  EXPECT_EQ(source_reads, 0);  // a hold alone reads nothing: a text without fields costs nothing
  const time_value first = clock_now();
  zone_select("TZ=PST8");  // the zone changes the value, not the reading
  const time_value pacific = clock_now();
  clock_hold();  // a parse inside a tick
  // Holds nest: the inner one reuses the reading of the outer, and releasing it leaves that
  // reading in force until the count is back at 0.
  EXPECT_EQ(wall_clock().second, 58);
  clock_release();
  EXPECT_EQ(wall_clock().second, 58);
  clock_release();
  EXPECT_EQ(source_reads, 1);
  // The zone is PST8 by now, so time_of_reading adds 28800. Replacing that with the default offset
  // gives the value first had, and the Pacific value lies 10800 seconds after it.
  EXPECT_EQ(first, time_of_reading({1995, 12, 31, 23, 59, 58}) - 28800 + kDefaultTimezone);
  EXPECT_EQ(pacific, first + 28800 - kDefaultTimezone);

  // Released, the next reading is a new one, and so is the one of the next hold.
  EXPECT_EQ(wall_clock().second, 59);
  clock_hold();
  const clock_reading next = wall_clock();
  EXPECT_EQ(next.year, 1996);
  EXPECT_EQ(next.second, 0);
  clock_release();
  clock_release();  // one release too many is harmless
  // The count must not drop below 0, or the next hold would only bring it back to 0.
  EXPECT_EQ(clock_holds, 0);
}

TEST_F(HeldClock, AFixedReadingIsAnsweredAsItStandsInsideAHold) {
  clock_hold();
  // This first question stores the hold's reading. A fixed reading covers it without discarding
  // it, so after clock_use_host second 58 comes back and the source has been read once.
  EXPECT_EQ(wall_clock().second, 58);
  clock_fix({1995, 12, 1, 10, 0, 0});  // a moment set during a tick shows at once
  EXPECT_EQ(clock_now(), time_of_reading({1995, 12, 1, 10, 0, 0}));
  clock_fix({1995, 12, 1, 10, 0, 1});  // and so does the next second of that moment
  EXPECT_EQ(clock_now(), time_of_reading({1995, 12, 1, 10, 0, 1}));
  clock_use_host();
  EXPECT_EQ(wall_clock().second, 58);  // the hold's own reading again
  clock_release();
  EXPECT_EQ(source_reads, 1);
}

// The present moment follows every change of where the clock is read at once: a fixing, a new
// fixing, the host's clock unheld (read anew each time), a hold's one reading (taken by
// wall_clock first), a fixing and a return inside the hold, and the next hold.
TEST_F(HeldClock, EveryChangeOfTheClockIsAnsweredAtOnce) {
  constexpr clock_reading kA{1995, 12, 1, 10, 0, 0}, kB{1995, 12, 1, 10, 0, 1};
  clock_fix(kA);
  EXPECT_EQ(clock_now(), time_of_reading(kA));
  clock_fix(kB);
  EXPECT_EQ(clock_now(), time_of_reading(kB));
  clock_use_host();
  const time_value first = clock_now();
  EXPECT_EQ(first, time_of_reading({1995, 12, 31, 23, 59, 58}));
  EXPECT_EQ(clock_now(), first + 1);
  clock_hold();
  EXPECT_EQ(wall_clock().year, 1996);  // the hold's reading taken before the moment is asked
  const time_value held = clock_now();
  EXPECT_EQ(held, first + 2);
  EXPECT_EQ(clock_now(), held);
  clock_fix(kA);
  EXPECT_EQ(clock_now(), time_of_reading(kA));
  clock_use_host();
  EXPECT_EQ(clock_now(), held);
  clock_release();
  clock_hold();
  EXPECT_EQ(clock_now(), held + 1);
  clock_release();
  EXPECT_EQ(source_reads, 4);
}

TEST_F(LocalTime, NonsenseReadingsConvertWithoutOverflow) {
  EXPECT_GT(time_of_reading({100000, 1, 1, 0, 0, 0}), time_of_reading({2199, 1, 1, 0, 0, 0}));
  EXPECT_LT(time_of_reading({-100000, 1, 1, 0, 0, 0}), time_of_reading({1970, 1, 1, 0, 0, 0}));
  EXPECT_EQ(time_of_reading({1995, 13, 1, 0, 0, 0}), time_of_reading({1996, 1, 1, 0, 0, 0}));
  EXPECT_GT(time_of_reading({INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX}), 0);
  EXPECT_LT(time_of_reading({INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN}), 0);
}

// The host's clock set outside the range of readings is brought to its nearer end.
TEST(ReadingText, ReadingsOutsideTheRangeComeToItsEnds) {
  EXPECT_EQ(clock_text(reading_in_range({1969, 12, 31, 23, 59, 59})), "1970-01-01 00:00:00");
  EXPECT_EQ(clock_text(reading_in_range({2200, 1, 1, 0, 0, 0})), "2199-12-31 23:59:59");
  EXPECT_EQ(clock_text(reading_in_range({2038, 1, 19, 3, 14, 8})), "2038-01-19 03:14:08");
}

// A reading moved on (or back) by seconds, across minutes, days, months, leap days and years.
TEST(ReadingText, ReadingPlusMovesOnTheCalendar) {
  const struct {
    clock_reading from;
    int64_t seconds;
    clock_reading to;
  } cases[] = {
      {{1999, 12, 31, 23, 59, 59}, 1, {2000, 1, 1, 0, 0, 0}},
      {{2000, 2, 28, 23, 59, 59}, 1, {2000, 2, 29, 0, 0, 0}},
      {{1999, 2, 28, 23, 59, 59}, 1, {1999, 3, 1, 0, 0, 0}},
      {{2000, 1, 1, 0, 0, 0}, -1, {1999, 12, 31, 23, 59, 59}},
      {{1970, 1, 1, 0, 0, 0}, -86401, {1969, 12, 30, 23, 59, 59}},
      {{1995, 12, 1, 10, 0, 0}, 0, {1995, 12, 1, 10, 0, 0}},
      {{1995, 12, 1, 10, 0, 0}, 366 * 86400, {1996, 12, 1, 10, 0, 0}},
  };
  for (const auto& c : cases) {
    // No zone or clamp comes in: a day and a second before 1970 gives 30 December 1969, and 366
    // days from 1 December 1995 reach the same date in 1996, a leap year.
    const clock_reading r = reading_plus(c.from, c.seconds);
    EXPECT_EQ(clock_text(r), clock_text(c.to)) << clock_text(c.from) << " + " << c.seconds;
  }
  // Every second of a day and a half, one step at a time, agrees with one step of them all.
  clock_reading r = {2000, 2, 28, 12, 0, 0};
  // 129600 seconds are 36 hours: from noon on 28 February 2000 through the leap day to midnight on
  // 1 March.
  for (int i = 0; i < 129600; ++i) r = reading_plus(r, 1);
  EXPECT_EQ(clock_text(r), clock_text(reading_plus({2000, 2, 28, 12, 0, 0}, 129600)));
  EXPECT_EQ(clock_text(r), "2000-03-01 00:00:00");
}

TEST(ReadingText, ParseAndTextRoundTrip) {
  clock_reading r{};
  for (const char* text : {"1970-01-01 00:00:00", "2038-01-19 03:14:08", "2199-12-31 23:59:59", "2000-02-29 10:00:00"}) {
    ASSERT_TRUE(parse_clock_text(text, &r)) << text;
    EXPECT_EQ(clock_text(r), text);
    EXPECT_FALSE(clock_text_out_of_range(text)) << text;
  }
  const clock_reading before = r;
  for (const char* text : {"2200-01-01 00:00:00", "1969-12-31 23:59:59"}) {
    EXPECT_FALSE(parse_clock_text(text, &r)) << text;
    EXPECT_TRUE(clock_text_out_of_range(text)) << text;
  }
  for (const char* text : {"2100-02-29 10:00:00", "1999-02-29 10:00:00", "2027-13-01 00:00:00", "2027-1-01 00:00:00"}) {
    EXPECT_FALSE(parse_clock_text(text, &r)) << text;
    EXPECT_FALSE(clock_text_out_of_range(text)) << text << ": not a reading at all";
  }
  EXPECT_EQ(clock_text(r), clock_text(before));  // a refused text leaves the reading alone
}

}  // namespace

namespace {

// --- POSIX rules and the host's zone database ----------------------------------------------------

class Zones : public LocalTime {};

TEST_F(Zones, PosixStringsTable) {
  struct Case {
    const char* value;
    bool valid;
    int32_t tz;
    int16_t dl;
    int32_t dst_west;
  } cases[] = {
      {"CET-1CEST,M3.5.0,M10.5.0/3", true, -3600, 1, -7200},
      {"EST5EDT,M3.2.0,M11.1.0", true, 18000, 1, 14400},
      {"<+03>-3", true, -10800, 0, -10800 - 3600},
      {"UTC0", true, 0, 0, -3600},
      {"IST-5:30", true, -19800, 0, -19800 - 3600},
      {"NZST-12NZDT,M9.5.0,M4.1.0/3", true, -43200, 1, -46800},
      {"AAA3BBB2,J60/1,300/-1", true, 10800, 1, 7200},
      {"XYZ5ABC,M13.1.0,M1.1.0", false, 0, 0, 0},
      {"XYZ5ABC,M3.2.0", false, 0, 0, 0},
      {"AB5", false, 0, 0, 0},
      {"CET-1CEST,M3.5.0,M10.5.0/3x", false, 0, 0, 0},
      {"", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    int32_t tz = 7;
    int16_t dl = 7;
    zone_rule rule{};
    ASSERT_EQ(parse_posix_zone(c.value, &tz, &dl, &rule), c.valid) << c.value;
    if (!c.valid) {
      EXPECT_EQ(tz, 7) << c.value;
      continue;
    }
    EXPECT_EQ(tz, c.tz) << c.value;
    EXPECT_EQ(dl, c.dl) << c.value;
    EXPECT_EQ(rule.dst_west, c.dst_west) << c.value;
  }
}

// A zone text followed by a comma is a whole POSIX string: Berlin's rule changes on the last
// Sundays of March and October, at 2:00 and 3:00 local time.
TEST_F(Zones, APosixRuleChangesOnItsOwnDays) {
  zone_select("TZ=CET-1CEST,M3.5.0,M10.5.0/3");
  EXPECT_EQ(yv::timezone, -3600);
  EXPECT_EQ(yv::daylight, 1);
  const int64_t spring = chrono_days(2027, 3, 28) * 86400 + 3600;  // 01:00 UTC, 02:00 CET
  expect_reading(local_reading(spring - 1), {2027, 3, 28, 1, 59, 59}, "before");
  expect_reading(local_reading(spring), {2027, 3, 28, 3, 0, 0}, "after");
  const int64_t autumn = chrono_days(2027, 10, 31) * 86400 + 3600;  // 01:00 UTC, 03:00 CEST
  expect_reading(local_reading(autumn - 1), {2027, 10, 31, 2, 59, 59}, "first 02:59:59");
  expect_reading(local_reading(autumn), {2027, 10, 31, 2, 0, 0}, "second 02:00");
  EXPECT_EQ(time_of_reading({2027, 7, 1, 12, 0, 0}), chrono_days(2027, 7, 1) * 86400 + 10 * 3600);
  // A southern rule: daylight time from October to April.
  zone_select("TZ=NZST-12NZDT,M9.5.0,M4.1.0/3");
  EXPECT_EQ(local_reading(chrono_days(2027, 1, 15) * 86400).tm_isdst, 1);
  EXPECT_EQ(local_reading(chrono_days(2027, 7, 15) * 86400).tm_isdst, 0);
}

// Names of the host's zone database take the zone's offset and rule from its zone file; an
// unknown name has the default.
TEST_F(Zones, ZoneNamesReadTheHostsZoneFiles) {
  if (!std::ifstream(std::string(kZoneDirectory) + "/Europe/Berlin"))
    GTEST_SKIP() << "no zone database in " << kZoneDirectory << " (package tzdata)";
  for (const char* value : {"TZ=Europe/Berlin", "TZ=:Europe/Berlin"}) {
    zone_select(value);
    EXPECT_EQ(yv::timezone, -3600) << value;
    EXPECT_EQ(yv::daylight, 1) << value;
    EXPECT_EQ(local_reading(chrono_days(2027, 7, 1) * 86400).tm_hour, 2) << value;
    EXPECT_STREQ(zone_text(), value + 3);
  }
  zone_select("TZ=UTC");
  EXPECT_EQ(yv::timezone, 0);
  EXPECT_EQ(yv::daylight, 0);
  zone_select("TZ=Nowhere/Atlantis");
  EXPECT_EQ(yv::timezone, 18000);
  EXPECT_EQ(yv::daylight, 1);
  std::string posix;
  EXPECT_FALSE(zone_file_rule("/dev/null", &posix));
  EXPECT_FALSE(zone_file_rule("/no/such/file", &posix));
}

// The readings of EST5EDT agree with the C library's for it (`TZ=EST5EDT date`) at noon of every
// day and at every half hour of the change days, 2007 to 2037.
TEST_F(Zones, Est5EdtChangeDaysAgreeWithTheCLibrary2007To2037) {
  std::vector<int64_t> moments;
  for (int y = 2007; y <= 2037; ++y) {
    for (int64_t day = chrono_days(y, 1, 1); day < chrono_days(y + 1, 1, 1); ++day) moments.push_back(day * 86400 + 17 * 3600);
    for (int yday : {april_change_day(y), october_change_day(y)}) {
      const int64_t first = (chrono_days(y, 1, 1) + yday) * 86400;
      for (int64_t t = first; t < first + 86400 + 6 * 3600; t += 1800) moments.push_back(t);
    }
  }
  char list[] = "/tmp/yv_est5edt_XXXXXX";
  const int fd = mkstemp(list);
  ASSERT_GE(fd, 0);
  {
    std::ofstream out(list);
    for (int64_t t : moments) out << '@' << t << '\n';
  }
  close(fd);
  const std::string command = std::string("TZ=EST5EDT date -f ") + list + " '+%Y-%m-%d %H:%M:%S %Z' 2>/dev/null";
  FILE* p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  zone_select("TZ=EST5EDT");
  char line[64];
  size_t i = 0;
  for (; std::fgets(line, sizeof line, p) != nullptr && i < moments.size(); ++i) {
    const tm16 r = local_reading(moments[i]);
    char mine[64];
    std::snprintf(mine, sizeof mine, "%04d-%02d-%02d %02d:%02d:%02d %s\n", r.tm_year + 1900, r.tm_mon + 1, r.tm_mday,
                  r.tm_hour, r.tm_min, r.tm_sec, r.tm_isdst ? "EDT" : "EST");
    ASSERT_STREQ(mine, line) << "@" << moments[i];
  }
  pclose(p);
  std::remove(list);
  EXPECT_EQ(i, moments.size()) << "date read every moment";
}

}  // namespace
