// Tests of field evaluation: distances in every unit combination, calendar items, numbers with
// commas and arithmetic, dates far outside the held years, and the zone a field leaves behind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "dates/date_parser.h"
#include "dates/field_eval.h"
#include "dates/local_time.h"

namespace {

// Field record codes.
constexpr int16_t kSince = 1, kUntil = 2, kPlus = 128;
// These go in Field::mult and choose what is done with Field::multiplier. The value 0, which Field
// has by default, asks for no arithmetic.
constexpr int16_t kAdd = 1, kSub = 2, kMul = 3, kDiv = 4;
// Unit codes for Field::whatshow, numbered from 1 so that 0 can stand for no unit selected.
constexpr int16_t kSecs = 1, kMins = 2, kHours = 3, kDays = 4, kWeeks = 5, kMonths = 6, kYears = 7;
// Each format bit is 1 << (unit - 1), so days (4) give 8 and years (7) give 64. The combination
// test builds its masks with that formula, so the two lists must stay in step.
constexpr int16_t kFmtY = 64, kFmtM = 32, kFmtW = 16, kFmtD = 8, kFmtH = 4;
// comma: bit 0 commas, bit 1 daylight saving.
constexpr int16_t kCommasDst = 3, kPlainDst = 2, kCommasNoDst = 1, kPlainNoDst = 0;

// One field record with the arguments of render_data in call order. The tests fill it with
// designated initializers, which must follow the declaration order, and one call below fills it by
// position, so reordering the members breaks both. Left alone, it is an "until" field without
// dates, with commas and daylight saving on.
struct Field {
  int32_t per1 = 0, per2 = 0;
  int16_t pya1 = 0, pya2 = 0;
  int16_t operation = kUntil, whatshow = 0, format = 0;
  float multiplier = 0;
  int16_t mult = 0, comma = kCommasDst;
};

// The output texts expected here contain no 'Z', so a changed byte behind the limit shows up as a
// mismatch.
constexpr char kCanary = 'Z';
constexpr int kCallerBuffer = 300;  // what the preview hands in

// Evaluates f into a caller-sized buffer and checks that nothing past the field text limit
// was touched.
std::string eval(const Field& f) {
  char s[kCallerBuffer];
  // The fill also covers the part where the text goes. A test that expects an empty string
  // therefore passes only if render_data wrote the terminator itself.
  std::memset(s, kCanary, sizeof s);
  render_data(s, f.per1, f.per2, f.pya1, f.pya2, f.operation, f.whatshow, f.format, f.multiplier,
              f.mult, f.comma);
  // Strictly less, because the terminator has to fit within kFieldTextMax as well.
  EXPECT_LT(std::strlen(s), size_t(kFieldTextMax));
  for (int i = kFieldTextMax; i < kCallerBuffer; i++) EXPECT_EQ(s[i], kCanary) << "byte " << i;
  return s;
}

std::string number(double x, int16_t comma) {
  char s[kCallerBuffer];
  std::memset(s, kCanary, sizeof s);
  render_number(s, x, comma);
  EXPECT_LT(std::strlen(s), size_t(kFieldTextMax));
  for (int i = kFieldTextMax; i < kCallerBuffer; i++) EXPECT_EQ(s[i], kCanary) << "byte " << i;
  return s;
}

int32_t at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return clamp_time(time_of_reading({y, mo, d, h, mi, s}));
}

// A date as the parser holds it: a time value inside 1974..2010 and the shift in years.
struct Held {
  int32_t t;
  int16_t shift;
};
// Moves the year in steps of four, which keeps its place in the leap-year cycle, until it lies in
// 1974..2010. The real year is the held year plus the shift: 1776 becomes 1976 with -200, 2050
// becomes 2010 with 40, and 2011 becomes 2007 with 4. A year already in range keeps shift 0.
Held held(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  int16_t shift = 0;
  for (; y < 1974; y += 4) shift -= 4;
  for (; y > 2010; y -= 4) shift += 4;
  return {at(y, mo, d, h, mi, s), shift};
}

// Zone, parser state and clock outlive a single call, and a field changes the zone as a side
// effect. Every test therefore starts from the default zone, a reset parser and a fixed clock, and
// the host clock is put back afterwards.
class FieldEval : public ::testing::Test {
 protected:
  void SetUp() override {
    zone_reset();
    date_parser_reset();
    // The "now" for tests that set no other. Expected texts that depend on the clock are worked
    // out from this reading.
    clock_fix({1995, 12, 1, 10, 0, 0});
  }
  void TearDown() override {
    clock_use_host();
    zone_reset();
  }
};

// --- Time between a date and now ---------------------------------------------------------

TEST_F(FieldEval, UntilChristmasInEachUnitWithArithmetic) {
  const int32_t xmas = at(1995, 12, 25);  // 23 days 14 hours after 1 December 10:00
  struct Case {
    Field f;
    const char* text;
  } cases[] = {
      {{.per1 = xmas, .whatshow = kDays}, "23"},
      {{.per1 = xmas, .operation = kUntil + kPlus, .whatshow = kDays}, "24"},
      {{.per1 = xmas, .operation = kSince, .whatshow = kDays}, "23"},
      {{.per1 = xmas, .whatshow = kDays, .multiplier = 24, .mult = kMul}, "552"},
      {{.per1 = xmas, .whatshow = kDays, .multiplier = 7, .mult = kDiv}, "3"},
      {{.per1 = xmas, .whatshow = kDays, .multiplier = 1000, .mult = kSub}, "-977"},
      {{.per1 = xmas, .whatshow = kDays, .multiplier = 0, .mult = kDiv}, "23"},
      {{.per1 = xmas, .whatshow = kDays, .multiplier = 0.5f, .mult = kAdd}, "24"},  // 23.5
      {{.per1 = xmas, .whatshow = kDays, .multiplier = 0.5f, .mult = kSub}, "22"},  // 22.5
      {{.per1 = xmas, .whatshow = kDays, .multiplier = -1, .mult = kMul}, "-23"},
      {{.per1 = xmas, .whatshow = kDays, .multiplier = -0.01f, .mult = kMul}, "0"},
      {{.per1 = xmas, .whatshow = kDays, .multiplier = 100, .mult = kMul}, "2,300"},
      {{.per1 = xmas, .whatshow = kDays, .multiplier = 100, .mult = kMul, .comma = kPlainDst},
       "2300"},
      {{.per1 = xmas, .whatshow = kHours}, "566"},
      {{.per1 = xmas, .whatshow = kMins}, "33,960"},
      {{.per1 = xmas, .whatshow = kSecs}, "2,037,600"},
      {{.per1 = xmas, .whatshow = kWeeks}, "3"},
      {{.per1 = xmas, .whatshow = kMonths}, "0"},
      {{.per1 = xmas, .whatshow = kYears}, "0"},
      // The date in the second slot is taken the same way.
      {{.per2 = xmas, .whatshow = kDays}, "23"},
  };
  for (const Case& c : cases) {
    zone_reset();
    EXPECT_EQ(eval(c.f), c.text) << "whatshow " << c.f.whatshow << " mult " << c.f.mult << " "
                                 << c.f.multiplier;
  }
}

TEST_F(FieldEval, UntilTheYear2000InEachFormat) {
  clock_fix({1995, 12, 26, 10, 0, 0});
  const int32_t y2k = at(2000, 1, 1);
  struct Case {
    int16_t whatshow, format, comma;
    const char* text;
  } cases[] = {
      {kDays, 0, kCommasDst, "1,466"},       {kDays, 0, kPlainDst, "1466"},
      {kSecs, 0, kCommasDst, "126,712,800"}, {kMins, 0, kCommasDst, "2,111,880"},
      {kYears, kFmtY | kFmtD, kCommasDst, "4"},
      {kDays, kFmtY | kFmtD, kCommasDst, "5"},
      {kHours, kFmtY | kFmtD | kFmtH, kCommasDst, "14"},
      {kMonths, kFmtM | kFmtD, kCommasDst, "48"},
      {kDays, kFmtM | kFmtD, kCommasDst, "5"},
      {kWeeks, kFmtW | kFmtD, kCommasDst, "209"},
      {kDays, kFmtW | kFmtD, kCommasDst, "3"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(eval({.per1 = y2k, .whatshow = c.whatshow, .format = c.format, .comma = c.comma}),
              c.text)
        << "whatshow " << c.whatshow << " format " << c.format;
  }
}

TEST_F(FieldEval, ChristmasNextYearFromTheSummerAfterTheHeldYears) {
  clock_fix({2025, 6, 1, 10, 0, 0});
  // 2025 is held as 2009. From 1 June to 25 December is 207 days, and since now is 10:00 while the
  // date means midnight, 206 whole days remain.
  const Held xmas = held(2025, 12, 25);
  ASSERT_EQ(xmas.shift, 16);
  EXPECT_EQ(eval({.per1 = xmas.t, .pya1 = xmas.shift, .whatshow = kDays}), "206");
}

// With both dates zero the distance is zero; the zero is not taken as a point in time to measure
// from. Plus still adds its one.
TEST_F(FieldEval, NoDateShowsZeroOrOneWithPlus) {
  EXPECT_EQ(eval({.whatshow = kDays}), "0");
  EXPECT_EQ(eval({.operation = kSince + kPlus, .whatshow = kDays}), "1");
  EXPECT_EQ(eval({.operation = 0, .format = 127}), "0");
}

TEST_F(FieldEval, NoUnitSelectedShowsZero) {
  const int32_t xmas = at(1995, 12, 25);
  EXPECT_EQ(eval({.per1 = xmas}), "0");
  EXPECT_EQ(eval({.per1 = xmas, .operation = kSince}), "0");
  // A format without a unit word shows the seconds share, empty here.
  EXPECT_EQ(eval({.per1 = xmas, .format = kFmtD}), "0");
}

// --- Time between two dates --------------------------------------------------------------

TEST_F(FieldEval, TwoDatesAcrossTheEndOfTheHeldYearsInEitherOrder) {
  // 2011 is held as 2007, so the raw time value of 1 January is smaller than that of 1 December
  // 2010, although the date is later. Only with the shifts applied do the two come out 31 days
  // apart. The result has no sign, whichever slot holds the later date.
  const Held dec1 = held(2010, 12, 1), jan1 = held(2011, 1, 1);
  ASSERT_EQ(jan1.shift, 4);
  EXPECT_EQ(eval({.per1 = jan1.t, .per2 = dec1.t, .pya1 = jan1.shift, .pya2 = dec1.shift,
                  .whatshow = kDays}),
            "31");
  EXPECT_EQ(eval({.per1 = dec1.t, .per2 = jan1.t, .pya1 = dec1.shift, .pya2 = jan1.shift,
                  .whatshow = kDays}),
            "31");
}

// The shares of one distance for a format: years and months as the calendar counts them, the
// rest shared out from the largest selected unit down, and what is left below the smallest
// selected unit dropped. The distance runs from 10 March 1990 08:00:00 to 25 November 1995
// 18:30:15, both in standard time: 5 years 8 months 15 days 10:30:15, or 5 years and 260 days,
// or 68 months and 15 days, or 2,086 days 10:30:15.
int64_t expected_share(int16_t format, int unit) {
  // The caller must pass a format that includes the bit of the unit; a unit that is not selected
  // would come back as 0.
  constexpr int64_t kTimeOfDay = 10 * 3600 + 30 * 60 + 15;
  // Indexed by unit code minus one, from seconds at 0 to years at 6. Shares that are not selected
  // stay 0.
  int64_t share[7] = {};
  int64_t rest;
  const bool years = format & kFmtY, months = format & kFmtM;
  if (years && months) {
    share[6] = 5, share[5] = 8, rest = 15 * 86400 + kTimeOfDay;
  } else if (years) {
    // With no months selected, the 8 months and 15 days become the days from 10 March to 25
    // November 1995, which are 260.
    share[6] = 5, rest = 260 * 86400 + kTimeOfDay;
  } else if (months) {
    // 5 * 12 + 8 months; the days left over are the same as with years and months together.
    share[5] = 68, rest = 15 * 86400 + kTimeOfDay;
  } else {
    // Five years with one leap day, that of 1992, make 1,826 days, and 260 more give 2,086.
    rest = 2086 * 86400 + kTimeOfDay;
  }
  const int64_t length[5] = {1, 60, 3600, 86400, 604800};
  // Larger units must come first, since each takes its whole count and leaves the remainder to the
  // next. For months, weeks and hours the 15 days 10:30:15 give 2 weeks, then 1 day 10:30:15 gives
  // 34 hours because days are not selected, and the last 30:15 are dropped.
  for (int k = 4; k >= 0; k--) {
    if (format & (1 << k)) {
      share[k] = rest / length[k];
      rest %= length[k];
    }
  }
  return share[unit - 1];
}

TEST_F(FieldEval, EveryUnitCombinationSharesOutTheDistance) {
  const int32_t later = at(1995, 11, 25, 18, 30, 15), earlier = at(1990, 3, 10, 8, 0, 0);
  for (int16_t format = 0; format < 128; format++) {
    for (int16_t unit = kSecs; unit <= kYears; unit++) {
      const int16_t selected = int16_t(format | (1 << (unit - 1)));
      const std::string want = std::to_string(expected_share(selected, unit));
      EXPECT_EQ(eval({.per1 = later, .per2 = earlier, .whatshow = unit, .format = format,
                      .comma = kPlainDst}),
                want)
          << "format " << format << " unit " << unit;
      EXPECT_EQ(eval({.per1 = earlier, .per2 = later, .whatshow = unit, .format = format,
                      .comma = kPlainDst}),
                want)
          << "reversed, format " << format << " unit " << unit;
    }
  }
}

// From the 20th of one month to the 10th of the next: no whole month, and the days of the
// calendar between them, a leap February counted with its 29 days.
TEST_F(FieldEval, DaysAfterTheMonthsAreTheCalendarsDays) {
  struct Case {
    int year, month;  // of the earlier date
    const char* days;
  } cases[] = {
      {1995, 1, "21"}, {1995, 2, "18"}, {1995, 3, "21"},  {1995, 4, "20"},
      {1995, 5, "21"}, {1995, 6, "20"}, {1995, 7, "21"},  {1995, 8, "21"},
      {1995, 9, "20"}, {1995, 10, "21"}, {1995, 11, "20"}, {1995, 12, "21"},
      {1996, 2, "19"},  // a leap February has 29 days
  };
  for (const Case& c : cases) {
    const int32_t from = at(c.year, c.month, 20);
    const int32_t to = c.month == 12 ? at(c.year + 1, 1, 10) : at(c.year, c.month + 1, 10);
    const Field md = {.per1 = to, .per2 = from, .format = kFmtM | kFmtD};
    Field months = md, days = md;
    months.whatshow = kMonths;
    days.whatshow = kDays;
    EXPECT_EQ(eval(months), "0") << c.year << "-" << c.month;
    EXPECT_EQ(eval(days), c.days) << c.year << "-" << c.month;
  }
}

// --- Dates outside the held years --------------------------------------------------------

TEST_F(FieldEval, DistancesToDatesOutsideTheHeldYears) {
  clock_fix({1995, 12, 26, 10, 0, 0});
  const Held july1776 = held(1776, 7, 4), y2050 = held(2050, 1, 1);
  const Held y1800 = held(1800, 1, 1), y1900 = held(1900, 1, 1);
  ASSERT_EQ(july1776.shift, -200);
  ASSERT_EQ(y2050.shift, 40);
  struct Case {
    Field f;
    const char* text;
  } cases[] = {
      {{.per1 = july1776.t, .pya1 = july1776.shift, .operation = kSince, .whatshow = kYears},
       "219"},
      {{.per1 = july1776.t, .pya1 = july1776.shift, .operation = kSince, .whatshow = kDays},
       "80,162"},  // 1800 and 1900 are common years
      {{.per1 = y2050.t, .pya1 = y2050.shift, .whatshow = kYears, .format = kFmtY | kFmtD}, "54"},
      {{.per1 = y2050.t, .pya1 = y2050.shift, .whatshow = kDays, .format = kFmtY | kFmtD}, "5"},
      {{.per1 = y2050.t, .pya1 = y2050.shift, .whatshow = kDays}, "19,729"},
      // 1900 is a common year.
      {{.per1 = y1900.t, .per2 = y1800.t, .pya1 = y1900.shift, .pya2 = y1800.shift,
        .whatshow = kYears},
       "100"},
      {{.per1 = y1800.t, .per2 = y1900.t, .pya1 = y1800.shift, .pya2 = y1900.shift,
        .whatshow = kDays},
       "36,524"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(eval(c.f), c.text) << "shift " << c.f.pya1 << " whatshow " << c.f.whatshow;
  }
}

TEST_F(FieldEval, SecondsMinutesAndHoursOfMoreThan68YearsAreWhole) {
  clock_fix({1995, 12, 26, 10, 0, 0});
  const Held y1900 = held(1900, 1, 1);
  struct Case {
    int16_t whatshow;
    const char* text;
  } cases[] = {
      {kSecs, "3,028,960,800"},  // 35,057 days and 10 hours: past the range of 32 bits
      {kMins, "50,482,680"},
      {kHours, "841,378"},
      {kDays, "35,057"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(eval({.per1 = y1900.t, .pya1 = y1900.shift, .operation = kSince,
                    .whatshow = c.whatshow}),
              c.text)
        << "whatshow " << c.whatshow;
  }
  // A shift of 32,764 years from now, far beyond any real date, still gives whole seconds.
  const std::string far = eval({.per1 = at(1995, 12, 26, 10), .pya1 = 32764, .whatshow = kSecs,
                                .comma = kPlainDst});
  // 365 days a year and the 7,945 leap days of 1996 to 34759.
  EXPECT_EQ(far, std::to_string((int64_t{365} * 32764 + 7945) * 86400));
}

// Near the end of the time values a date beyond it cannot be brought next to now in whole
// four-year blocks; the distance comes out right all the same.
TEST_F(FieldEval, DateBeyondTheLastTimeValueFromNearTheEnd) {
  clock_fix({2038, 1, 10, 12, 0, 0});
  const Held march2050 = held(2050, 3, 1);
  const Field f = {.per1 = march2050.t, .pya1 = march2050.shift};
  // The date is held in 2010 with shift 40. Twelve years before it lies 1 March 2038, past 19
  // January 2038, where a signed 32-bit count of seconds from 1970 ends. The distance is 4,432
  // days 12 hours, so hours alone give 4,432 * 24 + 12 = 106,380; in months it is 12 * 12 + 1 =
  // 145.
  struct Case {
    int16_t whatshow, format;
    const char* text;
  } cases[] = {
      {kDays, 0, "4,432"},
      {kDays, kFmtD | kFmtH, "4,432"},
      {kHours, kFmtD | kFmtH, "12"},
      {kHours, 0, "106,380"},
      {kYears, 0, "12"},
      {kMonths, 0, "145"},
  };
  for (const Case& c : cases) {
    Field g = f;
    g.whatshow = c.whatshow;
    g.format = c.format;
    EXPECT_EQ(eval(g), c.text) << "whatshow " << c.whatshow << " format " << c.format;
  }
}

// --- Calendar items ----------------------------------------------------------------------

struct ItemCase {
  int16_t operation;
  const char* text;
};

TEST_F(FieldEval, EveryCalendarItemOfADate) {
  const int32_t t = at(1995, 12, 25, 13, 5, 9);
  const ItemCase cases[] = {
      {3, "Monday"}, {4, "December"}, {5, "1995"},  {6, "25"},     {7, "358"},
      {8, "13"},     {9, "5"},        {10, "9"},    {11, "PM"},    {12, "December 25, 1995"},
      {13, "1:05"},  {14, "1:05:09"}, {15, "13:05"}, {16, "13:05:09"}, {17, "12"},
  };
  for (const ItemCase& c : cases) {
    EXPECT_EQ(eval({.per1 = t, .operation = c.operation}), c.text) << "operation " << c.operation;
    // Plus, units, formats, arithmetic and commas have no effect on a calendar item.
    EXPECT_EQ(eval({.per1 = t, .operation = int16_t(c.operation + kPlus), .whatshow = kSecs,
                    .format = 127, .multiplier = 1000, .mult = kMul, .comma = kCommasDst}),
              c.text)
        << "operation " << c.operation << " with everything else set";
  }
}

TEST_F(FieldEval, CalendarItemsOfNow) {
  // A calendar item without a date reads the clock. The cases sit on the edges: half past midnight
  // is 12:30 AM but hour 0, noon is already PM, and the last day of the leap year 1996 is day 365
  // counted from 0.
  struct Case {
    clock_reading now;
    ItemCase item;
  } cases[] = {
      {{1995, 12, 26, 13, 5, 9}, {13, "1:05"}},  {{1995, 12, 26, 13, 5, 9}, {14, "1:05:09"}},
      {{1995, 12, 26, 13, 5, 9}, {15, "13:05"}}, {{1995, 12, 26, 13, 5, 9}, {16, "13:05:09"}},
      {{1995, 12, 26, 13, 5, 9}, {11, "PM"}},    {{1995, 12, 26, 13, 5, 9}, {8, "13"}},
      {{1995, 12, 26, 0, 30, 0}, {13, "12:30"}}, {{1995, 12, 26, 0, 30, 0}, {11, "AM"}},
      {{1995, 12, 26, 0, 30, 0}, {8, "0"}},      {{1995, 12, 26, 12, 0, 0}, {13, "12:00"}},
      {{1995, 12, 26, 12, 0, 0}, {11, "PM"}},    {{1995, 12, 26, 11, 59, 59}, {11, "AM"}},
      {{1996, 1, 1, 0, 0, 0}, {7, "0"}},         {{1996, 12, 31, 0, 0, 0}, {7, "365"}},
      {{1995, 7, 4, 12, 0, 0}, {15, "12:00"}},   {{1995, 7, 4, 12, 0, 0}, {12, "July 4, 1995"}},
  };
  for (const Case& c : cases) {
    clock_fix(c.now);
    EXPECT_EQ(eval({.operation = c.item.operation}), c.item.text)
        << "operation " << c.item.operation << " at " << c.now.hour << ":" << c.now.minute;
  }
}

TEST_F(FieldEval, CalendarItemsOfDatesOutsideTheHeldYears) {
  struct Case {
    Held date;
    ItemCase item;
  } cases[] = {
      {held(1776, 7, 4), {5, "1776"}},
      {held(1776, 7, 4), {3, "Thursday"}},  // its own weekday
      {held(1776, 7, 4), {12, "July 4, 1776"}},
      {held(-43, 1, 1), {5, "44 B.C."}},
      {held(-43, 1, 1), {12, "January 1, 44 B.C."}},
      {held(0, 3, 15), {5, "1 B.C."}},
      {held(1, 3, 15), {5, "1"}},
      {held(33, 1, 1), {5, "33"}},
      {held(2050, 2, 28), {5, "2050"}},
      {held(2050, 2, 28), {17, "2"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(eval({.per1 = c.date.t, .pya1 = c.date.shift, .operation = c.item.operation}),
              c.item.text)
        << "shift " << c.date.shift << " operation " << c.item.operation;
  }
}

TEST_F(FieldEval, WeekdayAndMonthNames) {
  const char* weekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                            "Thursday", "Friday", "Saturday"};
  for (int k = 0; k < 7; k++) {  // 24 December 1995 was a Sunday
    char s[kFieldTextMax];
    // Noon keeps the reading well away from midnight, so an hour's difference in the zone rule
    // could not move it to another weekday.
    EXPECT_STREQ(render_wday(at(1995, 12, 24 + k, 12), s), weekdays[k]);
  }
  const char* months[] = {"January", "February", "March",     "April",   "May",      "June",
                          "July",    "August",   "September", "October", "November", "December"};
  for (int k = 0; k < 12; k++) {
    char s[kFieldTextMax];
    EXPECT_STREQ(render_month(at(1995, k + 1, 15, 12), s), months[k]);
  }
}

TEST_F(FieldEval, YearsWithShiftsAndBeforeChrist) {
  const int32_t t = at(1995, 6, 1, 12);
  struct Case {
    int16_t shift;
    const char* text;
  } cases[] = {
      {0, "1995"}, {-1994, "1"}, {-1995, "1 B.C."}, {-2000, "6 B.C."},
      {-32768, "30774 B.C."}, {32767, "34762"},
  };
  for (const Case& c : cases) {
    char s[kFieldTextMax];
    EXPECT_STREQ(render_year(t, c.shift, s), c.text) << "shift " << c.shift;
  }
}

// --- Numbers -----------------------------------------------------------------------------

TEST_F(FieldEval, NumbersWithAndWithoutCommas) {
  // Rounding has to come before the grouping: 999.5 goes to its even neighbour 1000 and needs a
  // comma that 999 would not.
  struct Case {
    double x;
    int16_t comma;
    const char* text;
  } cases[] = {
      {0, 1, "0"},
      {999, 1, "999"},
      {1000, 1, "1,000"},
      {123456, 1, "123,456"},
      {1234567, 1, "1,234,567"},
      {1234567, 0, "1234567"},
      {-123, 1, "-123"},
      {-1000, 1, "-1,000"},
      {-1234, 1, "-1,234"},
      {1e15, 1, "1,000,000,000,000,000"},
      // Groups of three keep their leading zeros; the largest whole number written exactly.
      {1000005, 1, "1,000,005"},
      {10050, 1, "10,050"},
      {-7000120, 1, "-7,000,120"},
      {9007199254740991.0, 1, "9,007,199,254,740,991"},
      {-9007199254740991.0, 0, "-9007199254740991"},
      // Halves go to the even neighbour, as the C library rounds.
      {2.5, 0, "2"},
      {3.5, 0, "4"},
      {-2.5, 0, "-2"},
      {0.5, 0, "0"},
      {999.5, 1, "1,000"},
      // A value that rounds to zero is shown without a sign.
      {-0.4, 0, "0"},
      {-0.0, 1, "0"},
      // Magnitudes too large for a whole number in a field text take the short form.
      {1e60, 1, "1e+60"},
      {-3e70, 1, "-3e+70"},
      {std::numeric_limits<double>::max(), 1, "1.79769e+308"},
      {std::numeric_limits<double>::infinity(), 1, "inf"},
      {-std::numeric_limits<double>::infinity(), 1, "-inf"},
  };
  for (const Case& c : cases) EXPECT_EQ(number(c.x, c.comma), c.text) << c.x;
}

// Whole numbers on both sides of every power of ten up to 2^53, and random ones, as "%.0f" writes
// them, with commas between groups of three when asked.
TEST_F(FieldEval, WholeNumbersOfEveryLengthAsThePrintWritesThem) {
  auto grouped = [](std::string t) {
    const size_t first = t[0] == '-' ? 1 : 0;
    for (size_t i = t.size(); i > first + 3; i -= 3) t.insert(i - 3, ",");
    return t;
  };
  std::vector<double> values = {0, 1, 9, 10, 9007199254740991.0};
  for (double p = 10; p < 9007199254740992.0; p *= 10)
    for (double d : {-1.0, 0.0, 1.0}) values.push_back(p + d);
  std::mt19937_64 random(53);
  for (int i = 0; i < 2000; ++i) values.push_back(double(random() >> (11 + random() % 53)));
  for (double v : values) {
    for (double x : {v, -v}) {
      if (std::signbit(x) && x == 0) continue;  // shown without its sign (above)
      char printed[64];
      std::snprintf(printed, sizeof printed, "%.0f", x);
      EXPECT_EQ(number(x, 0), printed) << x;
      EXPECT_EQ(number(x, 1), grouped(printed)) << x;
    }
  }
}

TEST_F(FieldEval, TheLargestWholeNumberWithCommasFits) {
  // 1e60 itself already takes the short form, so the next double below it gives the longest text
  // written out in full: 60 digits, 19 commas and, for the negative one, a sign.
  const double largest = std::nextafter(1e60, 0.0);
  for (double x : {largest, -largest}) {
    const std::string text = number(x, 1);
    // Counts from the first digit that is not zero, which skips the minus sign but includes the
    // commas.
    const size_t digits = text.size() - text.find_first_of("123456789");
    EXPECT_EQ(digits, 60u + 19u) << text;  // 60 digits and 19 commas
    EXPECT_EQ(text.find_first_not_of("-0123456789,"), std::string::npos) << text;
  }
}

// Damaged records and extreme operands: every text stays inside the limit, and eval() checks
// that nothing is written past it.
TEST_F(FieldEval, ExtremeRecordsStayInsideTheTextLimit) {
  const int32_t xmas = at(1995, 12, 25);
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  const float kInf = std::numeric_limits<float>::infinity();
  const Field cases[] = {
      {.per1 = xmas, .pya1 = 32764, .whatshow = kSecs, .multiplier = 3e38f, .mult = kMul},
      {.per1 = xmas, .pya1 = -32768, .pya2 = 32764, .whatshow = kSecs,
       .multiplier = std::numeric_limits<float>::max(), .mult = kMul},
      {.per1 = xmas, .per2 = 1, .pya1 = 32767, .pya2 = -32768, .whatshow = kSecs,
       .multiplier = std::numeric_limits<float>::denorm_min(), .mult = kDiv},
      {.per1 = xmas, .whatshow = kDays, .multiplier = kInf, .mult = kMul},
      {.per1 = xmas, .whatshow = kDays, .multiplier = kNaN, .mult = kAdd},
      {.whatshow = kDays, .multiplier = kInf, .mult = kMul},  // 0 times infinity
      {.per1 = xmas, .whatshow = kDays, .multiplier = -3e38f, .mult = kSub},
      {.per1 = INT32_MAX, .per2 = INT32_MIN, .pya1 = 32767, .pya2 = -32768, .format = -1},
      {.per1 = INT32_MIN, .pya1 = -32768, .operation = kSince, .whatshow = kYears},
      {.per1 = xmas, .operation = -1},
      {.per1 = xmas, .operation = 127},
      {.per1 = xmas, .operation = 300},
      {.per1 = xmas, .operation = -32768},
      {.per1 = xmas, .operation = 32767},
      {.per1 = xmas, .whatshow = -1, .format = -1},
      {.per1 = xmas, .whatshow = 8},
      {.per1 = xmas, .whatshow = 32767, .mult = -5},
      {.per1 = xmas, .pya1 = 32767, .operation = 12},
      {.per1 = xmas, .pya1 = -32768, .operation = 12},
      {.per1 = INT32_MAX, .pya1 = 32767, .operation = 5},
      {.per1 = INT32_MIN, .pya1 = -32768, .operation = 12},
  };
  for (const Field& f : cases) {
    zone_reset();
    eval(f);
    eval({f.per1, f.per2, f.pya1, f.pya2, f.operation, f.whatshow, f.format, f.multiplier,
          f.mult, int16_t(-1)});
  }
}

TEST_F(FieldEval, UnknownOperationsShowNothing) {
  // 18 follows directly on the last calendar item, 17. The date is nonzero, so the empty text is
  // due to the operation and not to a missing date.
  for (int16_t op : {18, 127, -1, 300}) EXPECT_EQ(eval({.per1 = 1, .operation = op}), "") << op;
}

// --- The zone a field leaves behind ------------------------------------------------------

TEST_F(FieldEval, FieldWithoutDaylightSavingKeepsTheUsersOffset) {
  const int32_t xmas_ten = at(1995, 12, 25, 10);  // made before any field switched the zone
  EXPECT_EQ(eval({.per1 = xmas_ten, .whatshow = kDays, .comma = kCommasNoDst}), "24");
  EXPECT_EQ(yv::daylight, 0);
  EXPECT_EQ(yv::timezone, kDefaultTimezone);
  EXPECT_EQ(eval({.per1 = xmas_ten, .operation = 13, .comma = kPlainNoDst}), "10:00");
  EXPECT_EQ(eval({.per1 = xmas_ten, .operation = 13, .comma = kPlainDst}), "10:00");
  EXPECT_EQ(yv::daylight, 1);
}

TEST_F(FieldEval, TheFieldsDaylightBitStaysInForceAfterTheCall) {
  const int32_t july_noon = at(1995, 7, 4, 12);  // daylight-saving time: 16:00 UTC
  eval({.per1 = july_noon, .operation = 13, .comma = kCommasNoDst});
  // Later readings, and clock conversions, follow the field's bit until another field
  // changes it.
  EXPECT_EQ(local_reading(july_noon).tm_hour, 11);
  EXPECT_EQ(at(1995, 7, 4, 12), july_noon + 3600);
  EXPECT_EQ(eval({.per1 = july_noon, .operation = 15, .comma = kCommasNoDst}), "11:00");
  EXPECT_EQ(eval({.per1 = july_noon, .operation = 15, .comma = kCommasDst}), "12:00");
  EXPECT_EQ(local_reading(july_noon).tm_hour, 12);
}

TEST_F(FieldEval, OnlyTheDaylightFlagOfAnyZoneChanges) {
  // The field sets the flag in both directions, even to 1 for EST5, which names no daylight zone.
  // The offset in seconds west of UTC stays: 6 hours are 21600, and a zone one hour east is -3600.
  struct Case {
    const char* zone;
    int16_t comma;
    int32_t timezone;
    int16_t daylight;
  } cases[] = {
      {"TZ=CST6CDT", kCommasNoDst, 21600, 0},
      {"TZ=CST6CDT", kCommasDst, 21600, 1},
      {"TZ=EST5", kCommasDst, 18000, 1},
      {"TZ=EST5", kPlainNoDst, 18000, 0},
      {"TZ=ABC-1", kCommasDst, -3600, 1},
  };
  for (const Case& c : cases) {
    // Selected anew for each case, since the field before it changed the daylight flag.
    zone_select(c.zone);
    eval({.operation = 13, .comma = c.comma});
    EXPECT_EQ(yv::timezone, c.timezone) << c.zone;
    EXPECT_EQ(yv::daylight, c.daylight) << c.zone;
  }
}

// --- With dates from the date parser -----------------------------------------------------

TEST_F(FieldEval, ParsedDates) {
  clock_fix({1995, 12, 26, 10, 0, 0});
  struct Case {
    const char* date;
    int16_t parse_op;
    Field f;  // per1 and pya1 come from the parse
    const char* text;
  } cases[] = {
      {"12/25/1995", 0, {.operation = 3}, "Monday"},
      {"12/25/1995", 0, {.operation = 12}, "December 25, 1995"},
      {"12/25/1995", 0, {.operation = 17}, "12"},
      {"1/1/1996", 0, {.operation = 7}, "0"},
      {"7/4/1776", 0, {.operation = 5}, "1776"},
      {"7/4/1776", 0, {.operation = 3}, "Thursday"},
      {"1/1/44BC", 0, {.operation = 5}, "44 B.C."},
      {"1/1/2000", kUntil, {.whatshow = kDays}, "1,466"},
      {"12/25", kSince, {.operation = kSince, .whatshow = kDays}, "1"},
      {"12/25", kUntil, {.whatshow = kDays}, "364"},
  };
  for (const Case& c : cases) {
    Field f = c.f;
    f.per1 = parse_date(c.date, 0, c.parse_op, 0, 0);
    f.pya1 = yeardiff;
    EXPECT_EQ(eval(f), c.text) << c.date << " operation " << c.f.operation;
  }
}

TEST_F(FieldEval, ParsedChristmasAfterTheHeldYears) {
  clock_fix({2025, 6, 1, 10, 0, 0});
  const int32_t t = parse_date("12/25", 0, kUntil, 0, 0);
  EXPECT_EQ(yeardiff, 22);  // 2003 has the calendar of 2025
  EXPECT_EQ(eval({.per1 = t, .pya1 = yeardiff, .whatshow = kDays}), "206");
}

TEST_F(FieldEval, ParsesAfterAFieldWithoutDaylightSavingUseItsRule) {
  const int32_t before = parse_date("12/25/1995@10:00", 0, 0, 0, 0);
  eval({.per1 = before, .whatshow = kDays, .comma = kCommasNoDst});
  EXPECT_EQ(eval({.per1 = before, .operation = 13, .comma = kCommasNoDst}), "10:00");
  const int32_t july = parse_date("7/4/1995@12:00", 0, 0, 0, 0);
  EXPECT_EQ(eval({.per1 = july, .operation = 15, .comma = kCommasNoDst}), "12:00");
  zone_reset();
  EXPECT_EQ(july, at(1995, 7, 4, 13));  // standard-time noon is 13:00 daylight-saving time
}

}  // namespace
