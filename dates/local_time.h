// The local time model: time values, the zone state and the two conversions between time
// values and local calendar readings, with one fixed daylight-saving rule; and the clock source.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A time value: seconds since 1 January 1970 00:00:00 universal time. The present moment and
// the true moments of dates need more than 32 bits (the clock runs to 2199); the dates that a
// field record stores are held inside the years 1974 to 2010 and narrowed to 32 bits there.
typedef int64_t time_value;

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
// The Gregorian calendar, proleptic for every year (1 B.C. is year 0). Days are counted from
// 1 January 1970, negative before it.
constexpr bool is_leap_year(int64_t y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

// Days before each month in a common year; index 12 is the year's length.
inline constexpr int kDaysBeforeMonth[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

// The length of month m (1..12) of year y.
constexpr int days_in_month(int64_t y, int m) {
  return m == 2 ? (is_leap_year(y) ? 29 : 28) : kDaysBeforeMonth[m] - kDaysBeforeMonth[m - 1];
}

// The day number of year y, month m and day d (Howard Hinnant's days_from_civil). The year is
// counted from March, so that the leap day is the last day of its year: a day's place in the
// March-based year is (153 m' + 2) / 5 + d - 1 for the month m' counted from March (the months
// from March to January have lengths 31 30 31 30 31 31 30 31 30 31 31, which that line follows),
// and the eras of 400 years (146,097 days) repeat exactly. Months outside 1..12 carry whole
// years, and the day counts on linearly (0 is the last day of the month before).
constexpr int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
  const int64_t carry = (m >= 1 ? (m - 1) / 12 : -((12 - m) / 12));
  y += carry;
  m -= 12 * carry;
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;                                   // 0..399
  const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;  // from 1 March
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;            // 0..146096 for days in range
  return era * 146097 + doe - 719468;  // 719,468 days from 1 March of year 0 to 1 January 1970
}

// Days from 1 January 1970 to 1 January of year y.
constexpr int64_t days_before_year(int64_t y) { return days_from_civil(y, 1, 1); }

// The calendar date of a day number.
struct civil_date {
  int64_t year;
  int month;  // 1..12
  int day;    // 1..31
  int yday;   // 0..365
};
civil_date civil_from_days(int64_t days);

// The weekday of a day number, 0 is Sunday (1 January 1970 was a Thursday, 4).
constexpr int weekday_of_days(int64_t days) {
  return static_cast<int>(days >= -4 ? (days + 4) % 7 : (days + 5) % 7 + 6);
}

// Narrows a 64-bit count of seconds to 32 bits, saturating at the ends of its range: the dates
// a field record holds.
inline int32_t clamp_time(int64_t t) {
  if (t > INT32_MAX) return INT32_MAX;
  if (t < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(t);
}

// The time value of a wall-clock reading given as seconds from 1970 taken as universal time,
// under the current zone state. A reading that occurs twice (the hour the clock is set back)
// gives its second, standard-time occurrence; one that the clock skips gives the instant an hour
// earlier on the standard-time side, or with later_in_gap the instant as daylight time would
// have it, after the skip.
time_value time_of_local_seconds(int64_t local, bool later_in_gap = false);

// The two time values a wall-clock reading can have, as standard and as daylight time, and
// which of them read back as it: one, both (the hour the clock is set back) or none (the hour
// it skips).
struct local_instants {
  time_value standard, daylight;
  bool standard_reads, daylight_reads;
};
local_instants instants_of_local(int64_t local);
// The same for a reading whose calendar is known: its year and its second of that year (from
// 0 at midnight of 1 January), the reading being local = that year's first second + second_of_year.
local_instants instants_of_local_in_year(int64_t local, int64_t year, int64_t second_of_year);

// The wall-clock seconds (from 1970, taken as universal time) of the reading of t.
int64_t local_seconds_of(time_value t);

// --- Zone state, one for the whole process ---------------------------------------------
namespace yv {
extern int32_t timezone;   // seconds west of universal time
extern int16_t daylight;   // 1: the daylight-saving rule applies
}  // namespace yv
// The zone state is reached as yv::timezone and yv::daylight: the plain names collide with the
// C library's own timezone/daylight globals.

constexpr int32_t kDefaultTimezone = 18000;  // used when no zone is found
constexpr int kZoneTextMax = 63;             // longest zone text kept (longer ones are cut)
constexpr int32_t kZoneHoursMax = 596523;    // zone offsets beyond this many hours saturate

// When daylight-saving time holds in a year. A zone text of the plain form ("EST5EDT") has the
// US rule: the last Sunday of April to the last Sunday of October up to 1986, the first Sunday
// of April from 1987 and, from 2007, the second Sunday of March to the first Sunday of November,
// each way at 2:00 local time. A POSIX rule ("CET-1CEST,M3.5.0,M10.5.0/3") names its own two
// days and times.
enum class rule_kind : uint8_t { us, posix };

// One change day of a POSIX rule.
struct rule_day {
  char form;      // 'M' month, week and weekday; 'J' day 1..365 without 29 February; 'n' day 0..365
  int16_t month;  // M: 1..12
  int16_t week;   // M: 1..5, 5 the last
  int16_t day;    // M: weekday 0..6 (0 Sunday); J: 1..365; n: 0..365
  int32_t time;   // seconds after local midnight that the change takes place
};

struct zone_rule {
  rule_kind kind;
  int32_t dst_west;  // seconds west of universal time while daylight-saving time holds
  rule_day start, end;  // the POSIX days, start in standard time, end in daylight time
};

extern zone_rule zone_rules;   // the rule of the zone selected
extern int16_t zone_daylight;  // the zone's own daylight flag, whatever a field switched since
extern uint32_t zone_serial;   // counts the zone selections: readings made under another are stale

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
extern uint32_t clock_setting;     // counts the fixings, the returns to the host and the held readings taken

// The last conversion clock_now() made, for the reading and zone it was made under: a tick asks
// for the current time value at every field, and the zone switches between a few states only.
struct clock_memo {
  bool valid;
  clock_reading reading;
  int32_t timezone;
  int16_t daylight;
  uint32_t serial;  // zone_serial
  uint32_t setting;  // clock_setting: while it stays, a fixed or held clock answers this reading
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
  uint32_t serial;  // zone_serial
  tm16 reading;
};
constexpr int kReadingMemoBits = 6;
constexpr int kReadingMemos = 1 << kReadingMemoBits;  // 64 readings, 2 KiB
extern reading_memo reading_memos[kReadingMemos];
extern reading_memo present_reading;  // the reading of the present moment

// Parses a zone value of the plain form ("PST8PDT", "EST5", ...) into offset and daylight flag.
// Returns false (and leaves the outputs alone) for an invalid value.
bool parse_zone_text(const char* value, int32_t* tz, int16_t* dl);

// Parses a whole POSIX TZ string ("CET-1CEST,M3.5.0,M10.5.0/3", "<+03>-3", "UTC0") into offset,
// daylight flag and rule. False (outputs alone) when it is not one.
bool parse_posix_zone(const char* value, int32_t* tz, int16_t* dl, zone_rule* rule);

// Where the host's zone database keeps its zone files; TZDIR moves it, as for the C library.
constexpr const char* kZoneDirectory = "/usr/share/zoneinfo";
constexpr const char* kHostZoneFile = "/etc/localtime";  // the host's zone when TZ is unset
constexpr size_t kZoneFileMax = 1 << 20;                 // a zone file is read up to this size

// The POSIX string on the last line of a zone file (TZif version 2 and later), or false when the
// file cannot be read, is no zone file or has none.
bool zone_file_rule(const char* path, std::string* posix);

// Selects a zone from an assignment such as "TZ=PST8PDT": records it as the model's TZ text and
// sets the zone state from it. A plain zone text is read as above with the US rule; one followed
// by a comma as a whole POSIX string; any other value names a zone of the host's database
// (":Europe/Berlin", "UTC", an absolute path), whose POSIX string gives offset and rule. Where
// none of these gives a zone, the default 18000 with daylight saving applies. An assignment to
// any other variable changes nothing. Never touches the process environment or the host's own
// time zone.
void zone_select(const char* assignment);

// The zone text last selected (the value after "TZ="), or "" when none.
const char* zone_text();

// Start-up: takes the zone from the environment variable TZ as zone_select reads it; an unset
// TZ means the host's zone (kHostZoneFile).
void zone_init_from_env();

// Resets the zone state to the default (18000, daylight 1, the US rule, no text). For tests.
void zone_reset();


// The daylight-saving rule on the standard-time hour h (0..23) of day d (0-based) of year y.
bool dst_applies(int h, int d, int y);

// True when the clock changes on the day with that day number (local standard time) while
// daylight saving is switched on.
bool clock_changes_on(int64_t days);

// Local reading of a time value under the current zone state.
tm16 local_reading(time_value t);
// The reading of t when it is remembered already (as local_reading gives it), into *r; false,
// with nothing worked out, when it is not.
bool local_reading_kept(time_value t, tm16* r);

// --- Clock source --------------------------------------------------------------------------
// The current time value, from the wall-clock reading under the current zone state. Asked at
// every field of a tick: a fixed or held reading that the setting has not changed since the memo
// was made is the memo's, answered here with the zone compared; the rest is worked out by
// clock_now_worked.
time_value clock_now_worked();
inline time_value clock_now() {
  if ((clock_is_fixed || clock_taken) && now_memo.valid && now_memo.setting == clock_setting &&
      now_memo.timezone == yv::timezone && now_memo.daylight == yv::daylight && now_memo.serial == zone_serial)
    return now_memo.value;
  return clock_now_worked();
}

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
// The clock answers one reading until something fixes it anew: it is fixed or held.
bool clock_steady();

// Fixes the wall clock at one reading (tests, yorvane-render --at); clock_use_host() undoes it.
void clock_fix(const clock_reading& r);
void clock_use_host();

// Converts a wall-clock reading into a time value under the current zone state (the rule of
// clock_now, for any reading).
time_value time_of_reading(const clock_reading& r);

// --- Readings as text ----------------------------------------------------------------------
// The moments the clock takes: the host's clock, --at and the preview's moment.
constexpr int kReadingYearMin = 1970;
constexpr int kReadingYearMax = 2199;
// Names the range for a message about a moment outside it.
constexpr const char* kReadingRangeText = "from 1970-01-01 00:00:00 to 2199-12-31 23:59:59";

// A reading "YYYY-MM-DD HH:MM:SS", every field in its range and the year from kReadingYearMin to
// kReadingYearMax. False (and *r unchanged) for any other text.
bool parse_clock_text(std::string_view s, clock_reading* r);
// True when the text has the form of a reading, every field in its calendar range, but a year
// outside kReadingYearMin..kReadingYearMax: the one fault a message names the range for.
bool clock_text_out_of_range(std::string_view s);
// The reading brought into the range of readings (the host's clock set wildly wrong).
clock_reading reading_in_range(const clock_reading& r);
// The reading in that form.
std::string clock_text(const clock_reading& r);
// The reading seconds later (earlier when negative) on the calendar, as a clock would show it.
clock_reading reading_plus(const clock_reading& r, int64_t seconds);
