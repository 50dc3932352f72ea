// The local time model: time values, the zone state and the two conversions between time
// values and local calendar readings, with one fixed daylight-saving rule; and the clock source.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A time value: signed 32-bit seconds since 1 January 1970 00:00:00 universal time.
typedef int32_t time_value;

// A local calendar reading; nine 16-bit fields in the classic order.
struct tm16 {
  int16_t tm_sec;    // 0..59
  int16_t tm_min;    // 0..59
  int16_t tm_hour;   // 0..23
  int16_t tm_mday;   // 1..31
  int16_t tm_mon;    // 0..11, 0 is January
  int16_t tm_year;   // years since 1900
  int16_t tm_wday;   // 0..6, 0 is Sunday
  int16_t tm_yday;   // 0..365, 0 is 1 January
  int16_t tm_isdst;  // 1 when daylight-saving time was applied to this reading
};

// A wall-clock reading as the operating system reports it for the user.
struct clock_reading {
  int year;    // e.g. 1995
  int month;   // 1..12
  int day;     // 1..31
  int hour;    // 0..23
  int minute;  // 0..59
  int second;  // 0..59
};

// --- Calendar arithmetic ------------------------------------------------------------------
// Every fourth year is a leap year, which is exact for every year a time value reaches; the
// functions extend the same rule to any year. Days are counted from 1 January 1970.
// A multiple of 4 has its two low bits clear, negative years too.
inline bool is_leap_year(int64_t y) { return (y & 3) == 0; }

// Days before each month in a common year; index 12 is the year's length.
inline constexpr int kDaysBeforeMonth[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

// Days from 1 January 1970 to 1 January of year y: 365 a year plus one for every leap year in
// between. The leap years from 1972 on before y number floor((y - 1969) / 4), which also counts
// backwards correctly for years before 1970 (1968 is subtracted from 1969 on down).
// The shift is that floor division by 4 (signed shifts round toward minus infinity), without the
// remainder test: every reading and every conversion of a date asks for it.
constexpr int64_t days_before_year(int64_t y) { return 365 * (y - 1970) + ((y - 1969) >> 2); }

// The day number of year y, month m (1..12; any other value carries into the year) and day d
// (counted on linearly, so 0 is the last day of the month before). Defined here for the months
// of a date, which need no carrying: every conversion of a date asks for it.
int64_t days_from_carried_month(int64_t y, int64_t m, int64_t d);
inline int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
  if (m < 1 || m > 12) return days_from_carried_month(y, m, d);
  return days_before_year(y) + kDaysBeforeMonth[m - 1] + (is_leap_year(y) && m > 2 ? 1 : 0) + d - 1;
}

// The calendar date of a day number.
struct civil_date {
  int64_t year;
  int month;  // 1..12
  int day;    // 1..31
  int yday;   // 0..365
};
civil_date civil_from_days(int64_t days);

// The weekday of a day number, 0 is Sunday (1 January 1970 was a Thursday, 4).
int weekday_of_days(int64_t days);

// Narrows a 64-bit count of seconds to a time value, saturating at the ends of its range. Defined
// here so that the date parser's every conversion can have it in place.
inline time_value clamp_time(int64_t t) {
  if (t > INT32_MAX) return INT32_MAX;
  if (t < INT32_MIN) return INT32_MIN;
  return static_cast<time_value>(t);
}

// The time value of a wall-clock reading given as seconds from 1970 taken as universal time,
// under the current zone state: the rule of clock_now. Not narrowed.
int64_t time_of_local_seconds(int64_t local);

// --- Zone state, one for the whole process ---------------------------------------------
namespace yv {
extern int32_t timezone;   // seconds west of universal time
extern int16_t daylight;   // 1: the daylight-saving rule applies
}  // namespace yv
// The zone state is reached as yv::timezone and yv::daylight: the plain names collide with the
// C library's own timezone/daylight globals.

constexpr int32_t kDefaultTimezone = 18000;  // used when TZ is absent or not a valid zone text
constexpr int kZoneTextMax = 63;             // longest zone text kept (longer ones are cut)
constexpr int32_t kZoneHoursMax = 596523;    // zone offsets beyond this many hours saturate

// --- Zone text and clock state ---------------------------------------------------------------
extern char zone_value[kZoneTextMax + 1];  // the zone text last selected, cut at kZoneTextMax
extern bool clock_is_fixed;                // true: wall_clock() answers fixed_reading
extern clock_reading fixed_reading;        // the reading clock_fix() set

// Where an unfixed clock is read: the host's local reading; tests put a source of their own in
// its place (one that moves on at every reading shows whether a tick reads it once).
using clock_source_fn = clock_reading (*)();
extern clock_source_fn clock_source;
extern int32_t clock_holds;        // clock_hold() calls not yet released
extern uint32_t clock_hold_serial; // counts the outermost holds: which tick a result belongs to
extern bool clock_taken;           // the reading of the present hold has been taken
extern clock_reading held_reading; // that reading

// The last conversion clock_now() made, for the reading and zone it was made under: a tick asks
// for the current time value at every field, and the zone switches between a few states only.
struct clock_memo {
  bool valid;
  clock_reading reading;
  int32_t timezone;
  int16_t daylight;
  time_value value;
};
extern clock_memo now_memo;

// Readings local_reading() made, each with the zone it was made under, in a small table that a
// time value's hash picks the place in (a new reading replaces the one there): a tick reads the
// present moment at many fields, and the dates of a text and the candidates the date parser tries
// for them recur from field to field. The reading of the value clock_now() last gave has an entry
// of its own.
struct reading_memo {
  bool valid;
  time_value t;
  int32_t timezone;
  int16_t daylight;
  tm16 reading;
};
constexpr int kReadingMemoBits = 6;
constexpr int kReadingMemos = 1 << kReadingMemoBits;  // 64 readings, 2 KiB
extern reading_memo reading_memos[kReadingMemos];
extern reading_memo present_reading;  // the reading of the present moment

// Parses a zone value ("PST8PDT", "EST5", ...) into offset and daylight flag.
// Returns false (and leaves the outputs alone) for an invalid value.
bool parse_zone_text(const char* value, int32_t* tz, int16_t* dl);

// Selects a zone from an assignment such as "TZ=PST8PDT": records it as the model's TZ text and
// sets yv::timezone and yv::daylight (an invalid value gives the default 18000 and 1).
// An assignment to any other variable changes nothing. Never touches the process environment or
// the host's own time zone.
void zone_select(const char* assignment);

// The zone text last selected (the value after "TZ="), or "" when none.
const char* zone_text();

// Start-up: takes the zone from the environment variable TZ (valid text) or the default.
void zone_init_from_env();

// Resets the zone state to the default (18000, daylight 1, no text). For tests.
void zone_reset();

// The daylight-saving rule: hour of day h (0..23), day of year d (0-based), year y (e.g. 1995).
bool dst_applies(int h, int d, int y);

// True when the rule changes the clock on the day with that day number: the April Sunday, whose
// hour from 2:00 is skipped, or the October one, whose hour from 2:00 comes twice.
bool clock_changes_on(int64_t days);

// The time value of the wall-clock reading second_of_day (0..86399) seconds into day yday
// (0..365) of the year, whose leap state is leap, as time_of_local_seconds gives it, when the clock
// does not change that day: every reading of such a day has exactly one time value. False on the
// two change days of the daylight-saving rule (while it applies), where a reading can have none or
// two. The date parser converts written dates so, their year and day in it known from the text.
bool time_of_plain_day(int year, int yday, bool leap, int32_t second_of_day, int64_t* t);

// Local reading of a time value under the current zone state.
tm16 local_reading(time_value t);

// --- Clock source --------------------------------------------------------------------------
// The current time value, from the wall-clock reading under the current zone state.
time_value clock_now();

// The wall-clock reading that clock_now() starts from: the fixed reading when there is one;
// else, inside a hold, the one reading of that hold; else a reading of clock_source.
clock_reading wall_clock();

// The host's local reading (localtime_r of time()), the default clock_source.
clock_reading host_clock();

// Every field of one tick and of one parse shows the same moment: the tick or the parse holds
// the clock, the first reading inside the hold is kept, and every later one answers it until
// the outermost hold is released. Holds nest, so a parse inside a tick reads nothing anew. A
// fixed reading is one moment anyway and is answered as it stands, so fixing the clock in the
// middle of a hold takes effect at once.
void clock_hold();
void clock_release();

// Fixes the wall clock at one reading (tests, yorvane-render --at); clock_use_host() undoes it.
void clock_fix(const clock_reading& r);
void clock_use_host();

// Converts a wall-clock reading into a time value under the current zone state (the rule of
// clock_now, for any reading).
time_value time_of_reading(const clock_reading& r);

// --- Readings as text ----------------------------------------------------------------------
constexpr int kReadingYearMin = 1902;  // readings whose time values fit 32-bit seconds
constexpr int kReadingYearMax = 2037;

// A reading "YYYY-MM-DD HH:MM:SS", every field in its range and the year from kReadingYearMin to
// kReadingYearMax. False (and *r unchanged) for any other text.
bool parse_clock_text(std::string_view s, clock_reading* r);
// The reading in that form.
std::string clock_text(const clock_reading& r);
// The reading seconds later (earlier when negative) on the calendar, as a clock would show it.
clock_reading reading_plus(const clock_reading& r, int64_t seconds);
