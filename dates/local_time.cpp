// The local time model: calendar arithmetic, the zone state and its text form, the fixed
// daylight-saving rule, the two conversions between time values and readings, the clock source.
#include "dates/local_time.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace yv {
int32_t timezone = kDefaultTimezone;
int16_t daylight = 1;
}  // namespace yv

char zone_value[kZoneTextMax + 1];
bool clock_is_fixed = false;
clock_reading fixed_reading;
clock_source_fn clock_source = host_clock;
int32_t clock_holds = 0;
uint32_t clock_hold_serial = 0;
bool clock_taken = false;
clock_reading held_reading;
clock_memo now_memo;
reading_memo reading_memos[kReadingMemos];
reading_memo present_reading;

namespace {

constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kDaysPerFourYears = 1461;

constexpr int kApril = 3;     // months counted from 0
constexpr int kOctober = 9;
constexpr int kLeapDay = 59;  // day of the year of 29 February in a leap year

// Division and remainder rounding toward minus infinity, so that days and years before 1970
// fall into the block they belong to.
constexpr int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
constexpr int64_t floor_mod(int64_t a, int64_t b) { return a - floor_div(a, b) * b; }

// Days of the year before month m (0..11), with 29 February in a leap year.
int days_before_month(int m, bool leap) { return kDaysBeforeMonth[m] + (leap && m >= 2 ? 1 : 0); }

// The month (0..11) of every day of a common year. A reading asks for the month several times,
// and the preview takes readings for every field of every redraw, so it is one look-up.
constexpr std::array<int8_t, 365> kMonthOfDay = [] {
  std::array<int8_t, 365> months{};
  for (int m = 0; m < 12; ++m)
    for (int d = kDaysBeforeMonth[m]; d < kDaysBeforeMonth[m + 1]; ++d) months[size_t(d)] = int8_t(m);
  return months;
}();

// The month (0..11) of a day of the year; in a leap year 29 February counts to February. Days
// before the year count to January and days past its end to December.
int month_of_yday(int yday, bool leap) {
  if (leap && yday >= kLeapDay) --yday;  // 29 February lies in February's range, 1 March at 59
  if (yday < 0) return 0;
  if (yday >= kDaysBeforeMonth[12]) return 11;
  return kMonthOfDay[size_t(yday)];
}

// The weekday of a day number, 0 is Sunday (1 January 1970 was a Thursday, 4).
constexpr int weekday_of(int64_t days) { return static_cast<int>(floor_mod(days + 4, 7)); }

// The day of the year of the Sunday on or before day e of year y.
constexpr int sunday_on_or_before(int e, int64_t y) {
  // The weekday of e is (365 (y - 1970) + (y - 1970 + 1) / 4 + e + 4) mod 7: days_before_year
  // is exactly the first two terms.
  return e - weekday_of(days_before_year(y) + e);
}

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The signed number at p read as atol reads it (optional sign, digits up to the first other
// character), saturating at kZoneHoursMax so that 3600 times it fits 32 bits.
int32_t zone_hours(const char* p) {
  bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  int32_t n = 0;
  for (; is_digit(*p); ++p) {  // ends at the terminating 0 at the latest
    n = n * 10 + (*p - '0');
    if (n > kZoneHoursMax) n = kZoneHoursMax;
  }
  return negative ? -n : n;
}

void set_zone_value(const char* value) {
  std::strncpy(zone_value, value, kZoneTextMax);
  zone_value[kZoneTextMax] = 0;
}

// Zone state from a zone value, or the default when it is absent or invalid.
void apply_zone_value(const char* value) {
  if (value == nullptr || !parse_zone_text(value, &yv::timezone, &yv::daylight)) {
    yv::timezone = kDefaultTimezone;
    yv::daylight = 1;
  }
}

}  // namespace

// --- Calendar arithmetic ------------------------------------------------------------------

// A month outside 1..12 carries whole years.
int64_t days_from_carried_month(int64_t y, int64_t m, int64_t d) {
  return days_from_civil(y + floor_div(m - 1, 12), floor_mod(m - 1, 12) + 1, d);
}

namespace {

// The year and the day in it of a day number.
struct year_day {
  int64_t year;
  int yday;
  bool leap;
};

year_day year_of_days(int64_t days) {
  // Whole four-year blocks from 1970: 1970, 1971, 1972 (leap) and 1973 make 1,461 days; the
  // block pattern repeats because every fourth year is a leap year. Within a block the years
  // start at days 0, 365, 730 and 1096.
  int64_t block = floor_div(days, kDaysPerFourYears);
  int r = static_cast<int>(days - block * kDaysPerFourYears);
  int k = r < 365 ? 0 : r < 730 ? 1 : r < 1096 ? 2 : 3;
  static constexpr int kYearStart[4] = {0, 365, 730, 1096};
  return {1970 + 4 * block + k, r - kYearStart[k], k == 2};
}

}  // namespace

civil_date civil_from_days(int64_t days) {
  const year_day c = year_of_days(days);
  int m = month_of_yday(c.yday, c.leap);
  return {c.year, m + 1, c.yday - days_before_month(m, c.leap) + 1, c.yday};
}

int weekday_of_days(int64_t days) { return weekday_of(days); }

// --- Zone state ----------------------------------------------------------------------------

bool parse_zone_text(const char* value, int32_t* tz, int16_t* dl) {
  if (value == nullptr) return false;
  // Each test looks at a character only after the ones before it were found not to be the end.
  if (!is_letter(value[0]) || !is_letter(value[1]) || !is_letter(value[2])) return false;
  char c4 = value[3];
  if (!(c4 == '+' || c4 == '-' || is_digit(c4))) return false;
  if (!is_digit(c4) && !is_digit(value[4])) return false;

  *tz = 3600 * zone_hours(value + 3);
  *dl = 0;
  const char* p = value + 3;
  while (*p != 0 && !is_letter(*p)) ++p;  // ends at the terminating 0 at the latest
  if (*p != 0 && is_letter(p[1]) && is_letter(p[2])) *dl = 1;
  return true;
}

void zone_select(const char* assignment) {
  // Only an assignment to TZ selects a zone; anything else names another variable.
  if (assignment == nullptr || std::strncmp(assignment, "TZ=", 3) != 0) return;
  const char* value = assignment + 3;
  set_zone_value(value);
  apply_zone_value(value);
}

const char* zone_text() { return zone_value; }

void zone_init_from_env() {
  const char* value = std::getenv("TZ");
  set_zone_value(value != nullptr ? value : "");
  apply_zone_value(value);
}

void zone_reset() {
  zone_value[0] = 0;
  apply_zone_value(nullptr);
}

// --- The daylight-saving rule ----------------------------------------------------------------

namespace {

// The rule for a year whose leap state the caller knows already.
bool dst_applies_in(int h, int d, int y, bool leap) {
  int m = d < 0 ? 0 : month_of_yday(d, leap);
  if (m == kApril) {
    // From 1987 the change is the first Sunday of April (on or before 7 April), before that the
    // last Sunday (on or before 30 April).
    int e = (y >= 1987 ? 96 : 119) + (leap ? 1 : 0);
    int s = sunday_on_or_before(e, y);
    return d > s || (d == s && h >= 2);
  }
  if (m == kOctober) {
    int s = sunday_on_or_before(303 + (leap ? 1 : 0), y);  // the last Sunday of October
    return d < s || (d == s && h <= 1);
  }
  return m > kApril && m < kOctober;
}

}  // namespace

bool dst_applies(int h, int d, int y) { return dst_applies_in(h, d, y, is_leap_year(y)); }

namespace {

// The same rule as the hours of the year, counted in standard time from the year's first hour,
// in which daylight time holds: from 2:00 on the April Sunday until 2:00 on the October one.
// (Every April day after the change, every day of May to September, and every October day
// before the change lie between those hours; every other hour lies outside them.)
struct dst_hours {
  int16_t first;  // the first hour with daylight time
  int16_t end;    // the first hour after it
};

constexpr dst_hours dst_hours_of(int y, bool leap) {
  const int april = sunday_on_or_before((y >= 1987 ? 96 : 119) + (leap ? 1 : 0), y);
  const int october = sunday_on_or_before(303 + (leap ? 1 : 0), y);
  return {static_cast<int16_t>(24 * april + 2), static_cast<int16_t>(24 * october + 2)};
}

// Those hours for the years that readings of time values reach (1970 to 2106 with any zone
// offset) and that the date parser converts (the years of the band and around it), worked out
// once: every reading and every conversion asks.
constexpr int kDstTableFirst = 1900;
constexpr int kDstTableLast = 2107;
constexpr std::array<dst_hours, kDstTableLast - kDstTableFirst + 1> kDstHours = [] {
  std::array<dst_hours, kDstTableLast - kDstTableFirst + 1> table{};
  for (int y = kDstTableFirst; y <= kDstTableLast; ++y)
    table[size_t(y - kDstTableFirst)] = dst_hours_of(y, y % 4 == 0);
  return table;
}();

// Years outside the table, which only extreme zone offsets and year shifts reach, are worked out
// out of line.
[[gnu::noinline]] dst_hours dst_hours_beyond(int y, bool leap) { return dst_hours_of(y, leap); }

[[gnu::always_inline]] inline dst_hours dst_hours_in(int y, bool leap) {
  return y >= kDstTableFirst && y <= kDstTableLast ? kDstHours[size_t(y - kDstTableFirst)] : dst_hours_beyond(y, leap);
}

// dst_applies_in for hour h of day d (0..365) of year y, from the table where it reaches.
bool dst_holds(int h, int d, int y, bool leap) {
  const dst_hours span = dst_hours_in(y, leap);
  const int hour_of_year = 24 * d + h;
  return hour_of_year >= span.first && hour_of_year < span.end;
}

}  // namespace

namespace {

// True when day yday of a year with those daylight-saving hours is one of its two change days:
// when the first hour with daylight time or the first after it falls within the day's 24 hours.
// (A difference below the day's first hour turns into a large unsigned one.)
bool changes_on(const dst_hours& span, int yday) {
  const int first_hour = 24 * yday;
  return static_cast<unsigned>(span.first - first_hour) < 24 || static_cast<unsigned>(span.end - first_hour) < 24;
}

}  // namespace

bool clock_changes_on(int64_t days) {
  const year_day c = year_of_days(days);
  return changes_on(dst_hours_in(static_cast<int>(c.year), c.leap), c.yday);
}

bool time_of_plain_day(int year, int yday, bool leap, int32_t second_of_day, int64_t* t) {
  const int64_t local = (days_before_year(year) + yday) * kSecondsPerDay + second_of_day;
  if (yv::daylight != 1) {
    *t = local + yv::timezone;
    return true;
  }
  const dst_hours span = dst_hours_in(year, leap);
  if (changes_on(span, yday)) return false;
  // time_of_local_seconds with the year and the day in it known.
  const int hour_of_year = 24 * yday + second_of_day / 3600;
  *t = local + yv::timezone - (hour_of_year >= span.first && hour_of_year < span.end ? 3600 : 0);
  return true;
}

// --- Conversions ---------------------------------------------------------------------------

// The preview takes readings for every field of every redraw, and the date parser several for
// every date, so the conversions below work in the narrowest exact types: a time value less the
// zone is never negative here, and the parts of a day fit 32 bits.
namespace {

tm16 reckon_reading(time_value t) {
  int64_t s = static_cast<int64_t>(t) - yv::timezone;
  if (s < 0) s = 0;
  const int64_t days = s / kSecondsPerDay;
  const int32_t second_of_day = static_cast<int32_t>(s - days * kSecondsPerDay);
  const year_day c = year_of_days(days);

  // The rule is asked about the standard-time hour and day; daylight time is one hour later in
  // the same year (the rule never holds in late December, so the year cannot change).
  const int hour = second_of_day / 3600;
  int32_t hour_of_year = c.yday * 24 + hour;
  const bool dst = yv::daylight == 1 && dst_holds(hour, c.yday, static_cast<int>(c.year), c.leap);
  if (dst) ++hour_of_year;

  const int yday = hour_of_year / 24;
  const int m = month_of_yday(yday, c.leap);
  tm16 r{};
  r.tm_sec = static_cast<int16_t>(second_of_day % 60);
  r.tm_min = static_cast<int16_t>(second_of_day / 60 % 60);
  r.tm_hour = static_cast<int16_t>(hour_of_year % 24);
  r.tm_mday = static_cast<int16_t>(yday - days_before_month(m, c.leap) + 1);
  r.tm_mon = static_cast<int16_t>(m);
  r.tm_year = static_cast<int16_t>(c.year - 1900);
  // days counts from a Thursday and is not negative; yday may be one day past it.
  r.tm_wday = static_cast<int16_t>((days + (yday - c.yday) + 4) % 7);
  r.tm_yday = static_cast<int16_t>(yday);
  r.tm_isdst = dst ? 1 : 0;
  return r;
}

}  // namespace

namespace {

bool memo_holds(const reading_memo& m, time_value t) {
  return m.valid && m.t == t && m.timezone == yv::timezone && m.daylight == yv::daylight;
}

// Fibonacci hashing: the top bits of t times 2^32 / phi spread nearby values over the table.
reading_memo& memo_slot(time_value t) {
  return reading_memos[(static_cast<uint32_t>(t) * 2654435769u) >> (32 - kReadingMemoBits)];
}

// Works the reading out and remembers it. Kept out of line, so that the remembered readings,
// which most calls find, are handed out without the working's set-up.
[[gnu::noinline]] tm16 reckon_and_keep(time_value t) {
  const bool present = now_memo.valid && t == now_memo.value;
  reading_memo& m = present ? present_reading : memo_slot(t);
  m = {true, t, yv::timezone, yv::daylight, reckon_reading(t)};
  return m.reading;
}

}  // namespace

tm16 local_reading(time_value t) {
  if (memo_holds(present_reading, t)) return present_reading.reading;
  const reading_memo& kept = memo_slot(t);
  if (memo_holds(kept, t)) return kept.reading;
  return reckon_and_keep(t);
}

int64_t time_of_local_seconds(int64_t local) {
  if (yv::daylight != 1) return local + yv::timezone;  // the calendar is asked only for the rule
  int64_t days = floor_div(local, kSecondsPerDay);
  int hour = static_cast<int>((local - days * kSecondsPerDay) / 3600);
  const year_day c = year_of_days(days);
  bool dst = dst_holds(hour, c.yday, static_cast<int>(c.year), c.leap);
  return local + yv::timezone - (dst ? 3600 : 0);
}

time_value time_of_reading(const clock_reading& r) {
  int64_t local = days_from_civil(r.year, r.month, r.day) * kSecondsPerDay + int64_t{r.hour} * 3600 +
                  int64_t{r.minute} * 60 + r.second;
  return clamp_time(time_of_local_seconds(local));
}

// --- Clock source --------------------------------------------------------------------------

clock_reading host_clock() {
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  // A leap second reads 60; the model's readings stop at 59.
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec > 59 ? 59 : t.tm_sec};
}

namespace {

// The first reading inside a hold is taken from the source and kept for the rest of it.
[[gnu::noinline]] void take_held_reading() {
  held_reading = clock_source();
  clock_taken = true;
}

const clock_reading& hold_reading() {
  if (!clock_taken) take_held_reading();
  return held_reading;
}

}  // namespace

clock_reading wall_clock() {
  if (clock_is_fixed) return fixed_reading;
  if (clock_holds == 0) return clock_source();
  return hold_reading();
}

void clock_hold() {
  if (clock_holds++ == 0) ++clock_hold_serial;
}

void clock_release() {
  if (clock_holds > 0 && --clock_holds == 0) clock_taken = false;
}

static_assert(sizeof(clock_reading) == 6 * sizeof(int), "readings compare byte for byte");

namespace {

[[gnu::always_inline]] inline bool now_memo_holds(const clock_reading& r) {
  return now_memo.valid && std::memcmp(&r, &now_memo.reading, sizeof r) == 0 &&
         now_memo.timezone == yv::timezone && now_memo.daylight == yv::daylight;
}

// Converts a reading that the memo does not hold and keeps it. Out of line, like the reading of
// an unheld source below, so that clock_now's usual path, a fixed or a held reading the memo
// holds, is a few comparisons without a frame.
[[gnu::noinline]] time_value keep_now(const clock_reading& r) {
  now_memo = {true, r, yv::timezone, yv::daylight, time_of_reading(r)};
  return now_memo.value;
}

[[gnu::noinline]] time_value now_of_source() {
  const clock_reading fresh = clock_source();
  return now_memo_holds(fresh) ? now_memo.value : keep_now(fresh);
}

}  // namespace

time_value clock_now() {
  // The reading is compared where it lies: clock_now is asked at every field of a tick.
  if (!clock_is_fixed && clock_holds == 0) return now_of_source();
  const clock_reading& r = clock_is_fixed ? fixed_reading : hold_reading();
  return now_memo_holds(r) ? now_memo.value : keep_now(r);
}

void clock_fix(const clock_reading& r) {
  fixed_reading = r;
  clock_is_fixed = true;
}

void clock_use_host() { clock_is_fixed = false; }

bool parse_clock_text(std::string_view s, clock_reading* r) {
  // Positions of the separators in "YYYY-MM-DD HH:MM:SS"; every other byte is a digit.
  static constexpr std::string_view kForm = "0000-00-00 00:00:00";
  if (s.size() != kForm.size()) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    const bool digit = s[i] >= '0' && s[i] <= '9';
    if (kForm[i] == '0' ? !digit : s[i] != kForm[i]) return false;
  }
  auto field = [&](size_t at, size_t len) {
    int v = 0;
    for (size_t i = at; i < at + len; ++i) v = v * 10 + (s[i] - '0');
    return v;
  };
  clock_reading t;
  t.year = field(0, 4);
  t.month = field(5, 2);
  t.day = field(8, 2);
  t.hour = field(11, 2);
  t.minute = field(14, 2);
  t.second = field(17, 2);
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (t.year < kReadingYearMin || t.year > kReadingYearMax || t.month < 1 || t.month > 12) return false;
  const int month_days = t.month == 2 && is_leap_year(t.year) ? 29 : kDays[t.month - 1];
  if (t.day < 1 || t.day > month_days || t.hour > 23 || t.minute > 59 || t.second > 59) return false;
  *r = t;
  return true;
}

std::string clock_text(const clock_reading& r) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", r.year, r.month, r.day, r.hour,
                r.minute, r.second);
  return text;
}

clock_reading reading_plus(const clock_reading& r, int64_t seconds) {
  const int64_t total = days_from_civil(r.year, r.month, r.day) * 86400 + int64_t(r.hour) * 3600 +
                        r.minute * 60 + r.second + seconds;
  int64_t days = total / 86400, rest = total % 86400;
  if (rest < 0) {  // the division truncates toward zero; the day must be the one before
    rest += 86400;
    --days;
  }
  const civil_date d = civil_from_days(days);
  return clock_reading{int(d.year), d.month, d.day, int(rest / 3600), int(rest / 60 % 60),
                       int(rest % 60)};
}
