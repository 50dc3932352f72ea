// The local time model: the calendar, the zone state and its text forms, the daylight-saving
// rules, the two conversions between time values and readings, the clock source.
#include "dates/local_time.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>

namespace yv {
int32_t timezone = kDefaultTimezone;
int16_t daylight = 1;
}  // namespace yv

zone_rule zone_rules = {rule_kind::us, kDefaultTimezone - 3600, {}, {}};
int16_t zone_daylight = 1;
uint32_t zone_serial = 0;
char zone_value[kZoneTextMax + 1];
bool clock_is_fixed = false;
clock_reading fixed_reading;
clock_source_fn clock_source = host_clock;
int32_t clock_holds = 0;
uint32_t clock_hold_serial = 0;
bool clock_taken = false;
clock_reading held_reading;
uint32_t clock_setting = 0;
clock_memo now_memo;
reading_memo reading_memos[kReadingMemos];
reading_memo present_reading;

namespace {

constexpr int64_t kSecondsPerDay = 86400;
constexpr int32_t kHour = 3600;
constexpr int32_t kChangeTime = 2 * kHour;  // the US rule changes at 2:00 local time each way

// Division rounding toward minus infinity, so that days before 1970 fall into their own day.
constexpr int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// --- Calendar arithmetic ------------------------------------------------------------------

civil_date civil_from_days(int64_t days) {
  // Howard Hinnant's civil_from_days: the inverse of days_from_civil, in the March-based year of
  // an era of 400 years. yoe is the year of the era, doy the day of the March-based year and mp
  // its month counted from March; 5 doy + 2 over 153 inverts the month line.
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;                                    // 0..146096
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // 0..399
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);             // 0..365
  const int64_t mp = (5 * doy + 2) / 153;                                  // 0..11, 0 is March
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const int64_t y = yoe + era * 400 + (m <= 2);
  return {y, m, d, static_cast<int>(days - days_before_year(y))};
}

// --- Zone state ----------------------------------------------------------------------------

namespace {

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

zone_rule us_rule(int32_t tz) { return {rule_kind::us, tz - kHour, {}, {}}; }

// Every reading made before belongs to another zone.
void zone_changed() {
  ++zone_serial;
  zone_daylight = yv::daylight;
}

void set_zone(int32_t tz, int16_t dl, const zone_rule& rule) {
  yv::timezone = tz;
  yv::daylight = dl;
  zone_rules = rule;
  zone_changed();
}

void set_default_zone() { set_zone(kDefaultTimezone, 1, us_rule(kDefaultTimezone)); }

// --- POSIX TZ strings ---------------------------------------------------------------------
// std offset [dst [offset] [,start[/time],end[/time]]], names of three or more letters or in
// angle brackets, offsets and times [+-]hh[:mm[:ss]].

class posix_reader {
 public:
  explicit posix_reader(const char* p) : p_(p) {}
  bool at_end() const { return *p_ == 0; }
  bool take(char c) {
    if (*p_ != c) return false;
    ++p_;
    return true;
  }
  bool name() {
    if (take('<')) {
      const char* start = p_;
      while (*p_ != 0 && *p_ != '>') ++p_;  // ends at the text's zero at the latest
      if (*p_ != '>' || p_ - start < 3) return false;
      ++p_;
      return true;
    }
    const char* start = p_;
    while (is_letter(*p_)) ++p_;
    return p_ - start >= 3;
  }
  bool starts_name() const { return *p_ == '<' || is_letter(*p_); }
  // [+-]hh[:mm[:ss]] as seconds; hours up to 167 (the extended times of POSIX rules).
  bool clock_time(int32_t* seconds) {
    bool negative = false;
    if (*p_ == '+' || *p_ == '-') negative = *p_++ == '-';
    int32_t parts[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
      if (i > 0 && !take(':')) break;
      if (!is_digit(*p_)) return false;
      int32_t v = 0;
      for (int n = 0; is_digit(*p_); ++n, ++p_) {
        if (n == 3) return false;
        v = v * 10 + (*p_ - '0');
      }
      parts[i] = v;
    }
    if (parts[0] > 167 || parts[1] > 59 || parts[2] > 59) return false;
    const int32_t s = parts[0] * kHour + parts[1] * 60 + parts[2];
    *seconds = negative ? -s : s;
    return true;
  }
  bool number(int16_t* v, int low, int high) {
    if (!is_digit(*p_)) return false;
    int n = 0;
    for (int k = 0; is_digit(*p_); ++k, ++p_) {
      if (k == 3) return false;
      n = n * 10 + (*p_ - '0');
    }
    if (n < low || n > high) return false;
    *v = static_cast<int16_t>(n);
    return true;
  }
  bool day(rule_day* d) {
    d->time = kChangeTime;
    if (take('M')) {
      d->form = 'M';
      if (!number(&d->month, 1, 12) || !take('.') || !number(&d->week, 1, 5) || !take('.') ||
          !number(&d->day, 0, 6))
        return false;
    } else if (take('J')) {
      d->form = 'J';
      if (!number(&d->day, 1, 365)) return false;
    } else {
      d->form = 'n';
      if (!number(&d->day, 0, 365)) return false;
    }
    return !take('/') || clock_time(&d->time);
  }

 private:
  const char* p_;
};

// The day of the year (0-based) of a POSIX change day in year y.
int64_t rule_yday(const rule_day& d, int64_t y) {
  if (d.form == 'J') return d.day - 1 + (is_leap_year(y) && d.day > 59 ? 1 : 0);
  if (d.form == 'n') return d.day;
  // The first given weekday of the month, then whole weeks on; week 5 is the last one.
  const int64_t first = days_from_civil(y, d.month, 1);
  int64_t day = first + (d.day - weekday_of_days(first) + 7) % 7 + 7 * (d.week - 1);
  while (day >= first + days_in_month(y, d.month)) day -= 7;  // at most once
  return day - days_before_year(y);
}

// The Sunday on or before day e (0-based) of year y, as a day of the year.
int64_t sunday_on_or_before(int64_t e, int64_t y) { return e - weekday_of_days(days_before_year(y) + e); }

}  // namespace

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

bool parse_posix_zone(const char* value, int32_t* tz, int16_t* dl, zone_rule* rule) {
  if (value == nullptr) return false;
  posix_reader r(value);
  int32_t std_west = 0;
  if (!r.name() || !r.clock_time(&std_west)) return false;
  zone_rule z = us_rule(std_west);
  int16_t has_dst = 0;
  if (!r.at_end()) {
    if (!r.name()) return false;
    has_dst = 1;
    if (!r.at_end() && !r.take(',')) {
      if (!r.clock_time(&z.dst_west)) return false;
      if (!r.at_end() && !r.take(',')) return false;
    }
    // A daylight-saving zone without its days keeps the US rule, as the C library does.
    if (!r.at_end()) {
      z.kind = rule_kind::posix;
      if (!r.day(&z.start) || !r.take(',') || !r.day(&z.end) || !r.at_end()) return false;
    }
  }
  *tz = std_west;
  *dl = has_dst;
  *rule = z;
  return true;
}

bool zone_file_rule(const char* path, std::string* posix) {
  // Read with the system's calls, not a file stream: a stream sets up the C++ library's locale,
  // which cost a run of a command-line program more than the rest of its start-up.
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return false;
  }
  // Room for the file as large as it is, up to the limit.
  std::string data(size_t(std::min<off_t>(st.st_size, off_t(kZoneFileMax))), '\0');
  size_t used = 0;
  // Ends at the end of the file, on an error, or once the room is full.
  while (used < data.size()) {
    const ssize_t n = read(fd, data.data() + used, data.size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    used += size_t(n);
  }
  close(fd);
  data.resize(used);
  // "TZif", the version ('2', '3', '4'; 0 for the first, which has no POSIX line), and the POSIX
  // string between the last two line feeds of the file.
  if (data.size() < 6 || data.compare(0, 4, "TZif") != 0 || data[4] < '2') return false;
  if (data.back() != '\n') return false;
  const size_t open = data.rfind('\n', data.size() - 2);
  if (open == std::string::npos) return false;
  *posix = data.substr(open + 1, data.size() - open - 2);
  return !posix->empty() && posix->find('\0') == std::string::npos;
}

namespace {

// The zone file a value names: TZDIR (or the zone database) and the name, an absolute path as it
// stands; the leading colon of ":Europe/Berlin" is dropped.
std::string zone_file_path(const char* value) {
  if (value[0] == ':') ++value;
  if (value[0] == '/') return value;
  const char* dir = std::getenv("TZDIR");
  return std::string(dir != nullptr && dir[0] != 0 ? dir : kZoneDirectory) + "/" + value;
}

// A zone from the host's database: the POSIX string of its file, if it has one.
bool select_zone_file(const std::string& path) {
  std::string posix;
  int32_t tz;
  int16_t dl;
  zone_rule rule;
  if (!zone_file_rule(path.c_str(), &posix) || !parse_posix_zone(posix.c_str(), &tz, &dl, &rule)) return false;
  set_zone(tz, dl, rule);
  return true;
}

// Zone state from a zone value; null stands for an unset TZ, the host's own zone.
void apply_zone_value(const char* value) {
  if (value == nullptr) {
    if (!select_zone_file(kHostZoneFile)) set_default_zone();
    return;
  }
  int32_t tz;
  int16_t dl;
  zone_rule rule;
  // A zone text followed by a comma is a whole POSIX string, its names of any length.
  if (std::strchr(value, ',') != nullptr && parse_posix_zone(value, &tz, &dl, &rule)) {
    set_zone(tz, dl, rule);
    return;
  }
  if (parse_zone_text(value, &tz, &dl)) {
    set_zone(tz, dl, us_rule(tz));
    return;
  }
  if (value[0] != 0 && select_zone_file(zone_file_path(value))) return;
  set_default_zone();
}

}  // namespace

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
  set_default_zone();
}

// --- The daylight-saving rules -------------------------------------------------------------

namespace {

// The US rule's change days of year y, as days of the year: the day daylight-saving time begins
// and the day it ends.
struct change_days {
  int64_t start, end;
};

// The seconds of a year, counted in standard time from its first second, from which
// daylight-saving time holds and from which it no longer does, under the zone's rule (whether
// or not daylight saving is switched on). A southern rule has its end before its start.
struct dst_span {
  int64_t start;
  int64_t end;
};

change_days us_change_days(int64_t y) {
  const int leap = is_leap_year(y) ? 1 : 0;
  if (y >= 2007) {
    // The second Sunday of March (on or before 14 March) and the first of November (on or
    // before 7 November).
    return {sunday_on_or_before(kDaysBeforeMonth[2] + leap + 13, y),
            sunday_on_or_before(kDaysBeforeMonth[10] + leap + 6, y)};
  }
  // The first Sunday of April (on or before 7 April) from 1987, the last (on or before 30 April)
  // before; the last Sunday of October (on or before 31 October).
  const int64_t april = sunday_on_or_before(kDaysBeforeMonth[3] + leap + (y >= 1987 ? 6 : 29), y);
  return {april, sunday_on_or_before(kDaysBeforeMonth[9] + leap + 30, y)};
}

dst_span span_for(int64_t y) {
  // The end is given in daylight time; as standard time it comes earlier by the daylight shift.
  const int64_t shift = int64_t{yv::timezone} - zone_rules.dst_west;
  if (zone_rules.kind == rule_kind::us) {
    const change_days c = us_change_days(y);
    return {c.start * kSecondsPerDay + kChangeTime, c.end * kSecondsPerDay + kChangeTime - shift};
  }
  return {rule_yday(zone_rules.start, y) * kSecondsPerDay + zone_rules.start.time,
          rule_yday(zone_rules.end, y) * kSecondsPerDay + zone_rules.end.time - shift};
}

// The spans of the years asked about, each under the zone it was worked out for, in a table that
// the year picks the place in: the readings of one redraw lie in a year or two, and the dates of a
// text in a few dozen consecutive years, which all find a place of their own.
struct span_memo {
  bool valid;
  int64_t year;
  uint32_t serial;
  int32_t timezone;
  dst_span span;
};
constexpr int kSpanMemos = 64;  // a power of two: consecutive years take consecutive places
span_memo span_memos[kSpanMemos];

[[gnu::noinline]] const dst_span& keep_span(span_memo& m, int64_t y) {
  m = {true, y, zone_serial, yv::timezone, span_for(y)};
  return m.span;
}

const dst_span& span_in(int64_t y) {
  span_memo& m = span_memos[static_cast<uint64_t>(y) & (kSpanMemos - 1)];
  if (!m.valid || m.year != y || m.serial != zone_serial || m.timezone != yv::timezone) return keep_span(m, y);
  return m.span;
}

// Daylight time at second x of year y, counted in standard time.
bool dst_at(int64_t x, int64_t y) {
  const dst_span& s = span_in(y);
  return s.start <= s.end ? x >= s.start && x < s.end : x >= s.start || x < s.end;
}

// The standard-time calendar of a time value: its year and second in the year.
struct standard_second {
  int64_t year;
  int64_t second;  // of the year
};

standard_second standard_of(int64_t s) {
  const int64_t days = floor_div(s, kSecondsPerDay);
  const civil_date c = civil_from_days(days);
  return {c.year, s - days_before_year(c.year) * kSecondsPerDay};
}

// True when daylight-saving time holds at time value t.
bool dst_holds_at(time_value t) {
  if (yv::daylight != 1) return false;
  const standard_second x = standard_of(t - yv::timezone);
  return dst_at(x.second, x.year);
}

}  // namespace

bool dst_applies(int h, int d, int y) { return dst_at(int64_t{d} * kSecondsPerDay + int64_t{h} * kHour, y); }

bool clock_changes_on(int64_t days) {
  if (yv::daylight != 1) return false;
  const civil_date c = civil_from_days(days);
  const dst_span& s = span_in(c.year);
  const int64_t first = int64_t{c.yday} * kSecondsPerDay;
  // A change within the day, or within the hour before it that daylight time reads as this day.
  const int64_t shift = int64_t{yv::timezone} - zone_rules.dst_west;
  auto within = [&](int64_t x) { return x >= first - shift && x < first + kSecondsPerDay; };
  return within(s.start) || within(s.end);
}

// --- Conversions ---------------------------------------------------------------------------

namespace {

tm16 reckon_reading(time_value t) {
  const bool dst = dst_holds_at(t);
  const int64_t wall = t - (dst ? zone_rules.dst_west : yv::timezone);
  const int64_t days = floor_div(wall, kSecondsPerDay);
  const int32_t second_of_day = static_cast<int32_t>(wall - days * kSecondsPerDay);
  const civil_date c = civil_from_days(days);
  tm16 r{};
  r.tm_sec = static_cast<int16_t>(second_of_day % 60);
  r.tm_min = static_cast<int16_t>(second_of_day / 60 % 60);
  r.tm_hour = static_cast<int16_t>(second_of_day / 3600);
  r.tm_mday = static_cast<int16_t>(c.day);
  r.tm_mon = static_cast<int16_t>(c.month - 1);
  r.tm_year = static_cast<int16_t>(c.year - 1900);
  r.tm_wday = static_cast<int16_t>(weekday_of_days(days));
  r.tm_yday = static_cast<int16_t>(c.yday);
  r.tm_isdst = dst ? 1 : 0;
  return r;
}

bool memo_holds(const reading_memo& m, time_value t) {
  return m.valid && m.t == t && m.timezone == yv::timezone && m.daylight == yv::daylight && m.serial == zone_serial;
}

// Fibonacci hashing: the top bits of t times 2^64 / phi spread nearby values over the table.
reading_memo& memo_slot(time_value t) {
  return reading_memos[(static_cast<uint64_t>(t) * 11400714819323198485ull) >> (64 - kReadingMemoBits)];
}

// Works the reading out and remembers it. Kept out of line, so that the remembered readings,
// which most calls find, are handed out without the working's set-up.
[[gnu::noinline]] tm16 reckon_and_keep(time_value t) {
  const bool present = now_memo.valid && t == now_memo.value;
  reading_memo& m = present ? present_reading : memo_slot(t);
  m = {true, t, yv::timezone, yv::daylight, zone_serial, reckon_reading(t)};
  return m.reading;
}

}  // namespace

tm16 local_reading(time_value t) {
  if (memo_holds(present_reading, t)) return present_reading.reading;
  const reading_memo& kept = memo_slot(t);
  if (memo_holds(kept, t)) return kept.reading;
  return reckon_and_keep(t);
}

bool local_reading_kept(time_value t, tm16* r) {
  if (memo_holds(present_reading, t)) {
    *r = present_reading.reading;
    return true;
  }
  const reading_memo& kept = memo_slot(t);
  if (!memo_holds(kept, t)) return false;
  *r = kept.reading;
  return true;
}

// The reading, which the memos mostly hold already, says whether daylight time applies.
int64_t local_seconds_of(time_value t) { return t - (local_reading(t).tm_isdst ? zone_rules.dst_west : yv::timezone); }

local_instants instants_of_local_in_year(int64_t local, int64_t year, int64_t second_of_year) {
  const int64_t as_standard = local + yv::timezone;
  if (yv::daylight != 1) return {as_standard, as_standard, true, false};
  const int64_t as_daylight = local + zone_rules.dst_west;
  // Both are asked about in the standard time of the reading's own year; a reading whose
  // daylight instant lies in the year before is asked about as it stands.
  const int64_t shift = int64_t{yv::timezone} - zone_rules.dst_west;
  const bool standard_reads = !dst_at(second_of_year, year);
  const bool daylight_reads =
      shift >= 0 && second_of_year >= shift ? dst_at(second_of_year - shift, year) : dst_holds_at(as_daylight);
  return {as_standard, as_daylight, standard_reads, daylight_reads};
}

local_instants instants_of_local(int64_t local) {
  const int64_t as_standard = local + yv::timezone;
  if (yv::daylight != 1) return {as_standard, as_standard, true, false};
  const standard_second x = standard_of(local);  // the reading's calendar, found once
  return instants_of_local_in_year(local, x.year, x.second);
}

time_value time_of_local_seconds(int64_t local, bool later_in_gap) {
  const local_instants i = instants_of_local(local);
  if (i.standard_reads) return i.standard;  // the only reading, or the second of two
  if (i.daylight_reads) return i.daylight;
  // Skipped: the instant an hour (the shift) before, on the standard side, or the one after.
  return later_in_gap ? i.standard : i.daylight;
}

time_value time_of_reading(const clock_reading& r) {
  int64_t local = days_from_civil(r.year, r.month, r.day) * kSecondsPerDay + int64_t{r.hour} * 3600 +
                  int64_t{r.minute} * 60 + r.second;
  return time_of_local_seconds(local);
}

// --- Clock source --------------------------------------------------------------------------

clock_reading host_clock() {
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  // A leap second reads 60; the model's readings stop at 59.
  return reading_in_range(
      {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec > 59 ? 59 : t.tm_sec});
}

namespace {

// The first reading inside a hold is taken from the source and kept for the rest of it.
[[gnu::noinline]] void take_held_reading() {
  held_reading = clock_source();
  clock_taken = true;
  ++clock_setting;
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

bool clock_steady() { return clock_is_fixed || clock_holds > 0; }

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
         now_memo.timezone == yv::timezone && now_memo.daylight == yv::daylight && now_memo.serial == zone_serial;
}

// Converts a reading that the memo does not hold and keeps it. Out of line, like the reading of
// an unheld source below, so that clock_now's usual path, a fixed or a held reading the memo
// holds, is a few comparisons without a frame.
[[gnu::noinline]] time_value keep_now(const clock_reading& r) {
  now_memo = {true, r, yv::timezone, yv::daylight, zone_serial, clock_setting, time_of_reading(r)};
  return now_memo.value;
}

[[gnu::noinline]] time_value now_of_source() {
  const clock_reading fresh = clock_source();
  return now_memo_holds(fresh) ? now_memo.value : keep_now(fresh);
}

}  // namespace

time_value clock_now_worked() {
  // clock_taken holds only inside a hold, so an unheld and unfixed clock comes here: its source
  // is read. Otherwise the reading is compared where it lies.
  if (!clock_is_fixed && clock_holds == 0) return now_of_source();
  const clock_reading& r = clock_is_fixed ? fixed_reading : hold_reading();
  return now_memo_holds(r) ? now_memo.value : keep_now(r);
}

void clock_fix(const clock_reading& r) {
  fixed_reading = r;
  clock_is_fixed = true;
  ++clock_setting;
}

void clock_use_host() {
  clock_is_fixed = false;
  ++clock_setting;
}

namespace {

// The reading of a text of the form "YYYY-MM-DD HH:MM:SS" with every field in its calendar range,
// whatever its year; false for any other text.
bool read_clock_form(std::string_view s, clock_reading* r) {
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
  if (t.month < 1 || t.month > 12) return false;
  if (t.day < 1 || t.day > days_in_month(t.year, t.month) || t.hour > 23 || t.minute > 59 || t.second > 59) return false;
  *r = t;
  return true;
}

bool year_in_range(int year) { return year >= kReadingYearMin && year <= kReadingYearMax; }

}  // namespace

bool parse_clock_text(std::string_view s, clock_reading* r) {
  clock_reading t;
  if (!read_clock_form(s, &t) || !year_in_range(t.year)) return false;
  *r = t;
  return true;
}

bool clock_text_out_of_range(std::string_view s) {
  clock_reading t;
  return read_clock_form(s, &t) && !year_in_range(t.year);
}

clock_reading reading_in_range(const clock_reading& r) {
  if (r.year < kReadingYearMin) return {kReadingYearMin, 1, 1, 0, 0, 0};
  if (r.year > kReadingYearMax) return {kReadingYearMax, 12, 31, 23, 59, 59};
  return r;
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
