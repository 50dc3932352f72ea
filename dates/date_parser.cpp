// The date parser: the date text of a field code into a time value inside the years 1974 to
// 2010 plus a year shift, the rolling of partial dates, greatert, and the recording of one date.
#include "dates/date_parser.h"

#include <algorithm>
#include <array>
#include <cstring>

int16_t yeardiff = 0;
int16_t getlastdate = 2;
char last_date[kLastDateSize];
int16_t lia[6];

namespace {

// The slots of the date components, in the order of ia and lia.
enum Slot { kMonth, kDay, kYear, kHour, kMinute, kSecond, kSlots };

constexpr int kBandFirst = 1974;  // parsed dates are held inside these years...
constexpr int kBandLast = 2010;   // ...and the rest is carried by the year shift
// The earliest year whose shift still fits the 16 bits of yeardiff (8,192 steps of -4); earlier
// years from the text are taken as this one.
constexpr int kEarliestYear = kBandFirst - 4 * 8192;

// Passes of the correction that brings a time value to the wanted reading. Every reading of the
// band that exists is reached in at most three passes, except 31 July, which the 30-day month
// step can keep missing; the cap ends the passes then and for a reading that does not exist.
constexpr int kCorrectionCap = 8;
// Steps of one rolling. A daily roll across the whole range of time values (13 December 1901 to
// 19 January 2038) takes 49,710 steps; the roll also stops at the ends of that range.
constexpr int kRollCap = 50000;

constexpr int32_t kDaySeconds = 86400;
constexpr int32_t kWeekSeconds = 604800;
constexpr int32_t kMonthSeconds = 2592000;  // 30 days
constexpr int32_t kYearSeconds = 31536000;  // 365 days

// The date components of one text and what the text left out.
struct date_parts {
  int16_t ia[kSlots];
  int16_t ad;  // century base: 1900, or 0 once the year was written with "AD"
  bool unk_year, unk_month, unk_day;
};

// What the segment scan needs to know of a byte: whether it ends a segment (a separator or the
// text's end), and whether it can begin a mark (PM, AM, BC), so that a segment without one is
// not searched for marks.
constexpr uint8_t kEndsSegment = 1;
constexpr uint8_t kMayMark = 2;
constexpr std::array<uint8_t, 256> kByteKind = [] {
  std::array<uint8_t, 256> kind{};
  for (unsigned char c : {'\0', '/', '@', ':'}) kind[c] = kEndsSegment;
  for (unsigned char c : {'P', 'A', 'B'}) kind[c] = kMayMark;
  return kind;
}();
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The number at p read as atol reads it (leading blanks, an optional sign, digits up to the
// first other character; none gives 0), saturating at the 16 bits of a slot. *after is the first
// character not read. Inlined: it is read for every segment of every date. read_digits reads
// the digits, into *n saturated at 32768, and returns the first character after them.
constexpr int kExactDigitsMax = 19;  // a run of at most this many digits is exact in 64 bits
constexpr int32_t kDigitsCap = 32768;

// The digits from p to end saturated at kDigitsCap, a digit at a time: for longer runs than
// 64 bits hold, which only hostile texts have.
[[gnu::noinline]] int32_t saturated_digits(const char* p, const char* end) {
  int32_t v = 0;
  for (; p < end; ++p) v = std::min(v * 10 + (*p - '0'), kDigitsCap);
  return v;
}

[[gnu::always_inline]] inline const char* read_digits(const char* p, int32_t* n) {
  // The run is read whole and saturated once at its end: a run of date digits is short.
  const char* const start = p;
  uint64_t v = 0;
  // A byte below '0' turns into a large unsigned difference; the loop ends at the 0 at the latest.
  for (unsigned digit; (digit = static_cast<uint8_t>(*p) - unsigned{'0'}) <= 9; ++p) v = v * 10 + digit;
  if (p - start > kExactDigitsMax) *n = saturated_digits(start, p);
  else *n = v > uint64_t{kDigitsCap} ? kDigitsCap : static_cast<int32_t>(v);
  return p;
}

[[gnu::always_inline]] inline int16_t read_number(const char* p, const char** after) {
  while (is_blank(*p)) ++p;
  bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  int32_t n;
  *after = read_digits(p, &n);
  if (negative) n = -n;
  return static_cast<int16_t>(n > 32767 ? 32767 : n);
}

// Copies at most size - 1 characters of src and ends the copy.
void copy_cut(char* dst, const char* src, size_t n, size_t size) {
  if (n > size - 1) n = size - 1;
  std::memcpy(dst, src, n);
  dst[n] = 0;
}

// Applies the marks found anywhere in the segment from p to end to the hour and the year read so
// far. The character at end is a separator or the text's end, so a mark never reaches past it.
void apply_marks(const char* p, const char* end, int16_t* ia) {
  for (; p < end; ++p) {
    if (p[0] == 'P' && p[1] == 'M') ia[kHour] = static_cast<int16_t>(ia[kHour] % 12 + 12);
    if (p[0] == 'A' && p[1] == 'M' && ia[kHour] == 12) ia[kHour] = 0;
    if (p[0] == 'B' && p[1] == 'C' && ia[kYear] > 0) ia[kYear] = static_cast<int16_t>(-ia[kYear]);
  }
}

constexpr int kTextMax = kDateTextMax;        // the date text as read, "0" put before a leading "/"
constexpr int kSegmentMax = kDateSegmentMax;  // one segment of the text

// Reads one segment, from p to end (a separator or the text's end, not itself part of it), of at
// most kSegmentMax - 1 characters, into the slot at index; value is its number as read_number
// gives it. Returns the index of the next segment's slot.
[[gnu::always_inline]] inline int take_segment(date_parts* d, int index, const char* p, const char* end,
                                               int16_t value, bool may_mark) {
  const char separator = *end;
  int16_t* const ia = d->ia;
  if (separator == ':' && index < kHour) index = kHour;
  if (index == kYear && p[0] == 'A' && p[1] == 'D') {
    const char* after;
    ia[kYear] = read_number(p + 2, &after);
    d->ad = 0;
    index = kHour;
  }
  if (index < kSlots) ia[index] = value;
  ++index;
  if (may_mark) apply_marks(p, end, ia);
  return separator == '@' ? kHour : index;
}

// A segment longer than kSegmentMax - 1 characters is read cut there, from a copy that ends at
// the cut; the reading goes on behind the whole segment. Kept out of line: only hostile texts
// have one.
[[gnu::noinline]] int take_long_segment(date_parts* d, int index, const char* p, const char* end) {
  constexpr size_t kCut = kSegmentMax - 1;
  char s1[kCut + 2];
  std::memcpy(s1, p, kCut);
  s1[kCut] = *end;  // the separator stays behind the cut segment, where take_segment looks for it
  s1[kCut + 1] = 0;
  const char* after;
  const int16_t value = read_number(s1[0] == '@' ? s1 + 1 : s1, &after);
  return take_segment(d, index, s1, s1 + kCut, value, true);
}

// Reads the segments of the text into the slots, in place. The text ends with its 0 and has at
// most kTextMax - 1 characters, or kTextMax - 2 after a leading "/"; a longer segment is read cut
// at kSegmentMax - 1 characters.
void read_segments(const char* s, date_parts* d) {
  int index = 0;  // slot index; a text of kTextMax characters moves it at most that far
  const char* p = s;
  if (*p == '/') {  // a "0" put before it: that segment reads 0, which its slot holds already
    index = 1;
    ++p;
  }
  while (*p != 0) {  // ends: every segment takes at least one character
    if (is_digit(*p)) {
      // The usual segment, digits up to a separator: no blank or sign before them, no mark in
      // it, and its end is where the digits end.
      int32_t n;
      const char* end = read_digits(p, &n);
      if ((kByteKind[static_cast<uint8_t>(*end)] & kEndsSegment) != 0 && end - p <= kSegmentMax - 1) {
        index = take_segment(d, index, p, end, static_cast<int16_t>(std::min(n, int32_t{32767})), false);
        p = *end != 0 ? end + 1 : end;
        continue;
      }
    }
    // The first character is taken whatever it is. The number is read first: its blanks, sign
    // and digits neither end a segment nor begin a mark, so the scan for the end goes on behind
    // it.
    const char* after;
    const int16_t value = read_number(p[0] == '@' ? p + 1 : p, &after);
    const char* end = after > p ? after : p + 1;
    uint8_t seen = kByteKind[static_cast<uint8_t>(p[0])];
    while ((kByteKind[static_cast<uint8_t>(*end)] & kEndsSegment) == 0)
      seen |= kByteKind[static_cast<uint8_t>(*end++)];
    if (end - p > kSegmentMax - 1) {
      index = take_long_segment(d, index, p, end);
    } else {
      index = take_segment(d, index, p, end, value, (seen & kMayMark) != 0);
    }
    p = *end != 0 ? end + 1 : end;
  }
}

// The field's own AM and PM words.
void apply_field_ampm(int16_t pm, int16_t* ia) {
  if (pm == 1) ia[kHour] = static_cast<int16_t>(ia[kHour] % 12 + 12);
  if (pm == 2) ia[kHour] = static_cast<int16_t>(ia[kHour] % 12);
}

// The wanted weekday of the current week (Sunday to Saturday) replaces the date.
void apply_weekday(int16_t dow, const tm16& now, int16_t* ia) {
  int64_t today = days_from_civil(now.tm_year + 1900, now.tm_mon + 1, now.tm_mday);
  civil_date c = civil_from_days(today + dow - 1 - now.tm_wday);
  ia[kMonth] = static_cast<int16_t>(c.month);
  ia[kDay] = static_cast<int16_t>(c.day);
  ia[kYear] = static_cast<int16_t>(c.year);
}

// The last day a month can have, 31 for a value that is no month; February's depends on the
// year in the slot (a multiple of 4 has its two low bits clear, negative years too).
constexpr int8_t kMonthLength[13] = {31, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
int16_t day_limit(int16_t month, int16_t year) {
  if (month < 1 || month > 12) return 31;
  return static_cast<int16_t>(kMonthLength[month] + (month == 2 && (year & 3) == 0 ? 1 : 0));
}

// The upper bounds of the day and the time of day (the month is clamped by the caller). Inlined:
// every date is clamped twice, once for its record.
[[gnu::always_inline]] inline void clamp_day_and_time(int16_t* v) {
  int16_t limit = day_limit(v[kMonth], v[kYear]);
  if (v[kDay] > limit) v[kDay] = limit;
  if (v[kHour] > 23) v[kHour] = 23;
  if (v[kMinute] > 59) v[kMinute] = 59;
  if (v[kSecond] > 59) v[kSecond] = 59;
}

// Records the components for the field dialog: a weekday is recorded as 31 + its number.
void record_parts(const int16_t* ia, int16_t dow) {
  std::memcpy(lia, ia, sizeof lia);
  clamp_day_and_time(lia);
  if (dow >= 1 && dow <= 7) {
    lia[kMonth] = 0;
    lia[kDay] = static_cast<int16_t>(dow + 31);
    lia[kYear] = 0;
  }
}

// A one- or two-digit year lands in the current century, moved by a century where that puts an
// until-date before the current year or a since-date after it.
void place_short_year(int16_t operation, int current_year, int16_t* ia) {
  int year = ia[kYear] + 100 * ((current_year - 1900) / 100) + 1900;
  if (operation == 2 && year < current_year) year += 100;
  if (operation == 1 && year > current_year) year -= 100;
  ia[kYear] = static_cast<int16_t>(year);
}

// Moves a year into the band by whole four-year steps and sets yeardiff to the years taken out.
// The same as stepping by 4 while outside the band, counted at once.
int place_in_band(int year) {
  if (year < kEarliestYear) year = kEarliestYear;
  int shift = 0;
  if (year < kBandFirst) shift = -((kBandFirst - year + 3) / 4);
  if (year > kBandLast) shift = (year - kBandLast + 3) / 4;
  yeardiff = static_cast<int16_t>(4 * shift);
  return year - 4 * shift;
}

tm16 read_at(int64_t t) { return local_reading(clamp_time(t)); }

// The reading of hour h that the April change skips has no instant of its own: t, meant to read
// h, reads the hour before it (the standard-time instant before the gap) or the hour after it
// (the daylight-time instant after the gap). An until-type date takes the instant after the gap,
// so that it is not taken for past while the wall clock has not reached the wanted time yet; any
// other date takes the instant before it. A t that reads h, or any reading outside the gap, stays.
time_value side_of_gap(time_value t, int h, int16_t operation) {
  const int hour = read_at(t).tm_hour;
  if (hour == h) return t;  // the common case: t reads the hour, which is then one of 0..23
  const int want = (h % 24 + 24) % 24;
  int64_t before = t;
  if (hour == (want + 1) % 24) before = int64_t{t} - 3600;
  else if (hour != (want + 23) % 24) return t;
  if (read_at(before).tm_hour != (want + 23) % 24 || read_at(before + 3600).tm_hour != (want + 1) % 24) return t;
  return clamp_time(operation == 2 ? before + 3600 : before);
}

// The wanted reading: hour, day of the month, month (1..12), years since 1900, minute, second.
struct wanted {
  int h, D, M, Y, m, s;
};

// The corrections of the conversion: brings t, a pass at a time, to a reading with the wanted
// hour and day and, with depth 3 and 4, month and year. Minutes and seconds are never compared.
// Returns false when the cap ended the passes: the reading does not exist, or the 30-day month
// step keeps missing it (31 July: from 31 August it lands on 1 August, and back again).
// The depth is a template argument: the conversion of every date settles at depth 4, and its
// checks then fold away. *reading is the reading of t narrowed to a time value when the passes end.
template <int depth>
bool settle(int64_t* t, const wanted& w, tm16* reading) {
  tm16& r = *reading;
  r = read_at(*t);
  auto matches = [&] {
    return r.tm_hour == w.h && r.tm_mday == w.D && (depth < 3 || r.tm_mon == w.M - 1) &&
           (depth < 4 || r.tm_year == w.Y);
  };
  // A step of zero leaves t, and so the reading, as it was: it is read again only after a move.
  // The preview converts every date of the text at every redraw, and most steps are zero.
  auto step = [&](int delta, int64_t unit) {
    if (delta == 0) return;
    *t += int64_t{delta} * unit;
    r = read_at(*t);
  };
  for (int pass = 0; !matches(); ++pass) {
    if (pass == kCorrectionCap) return false;
    step(w.h - r.tm_hour, 3600);
    step(w.D - r.tm_mday, kDaySeconds);
    if (depth >= 3) step(w.M - 1 - r.tm_mon, kMonthSeconds);
    if (depth >= 4) step(w.Y - r.tm_year, kYearSeconds);
  }
  return true;
}

// The wall clock's time value of the wanted time of day and day in year Y (since 1900) and month
// M. For a reading that does not exist it is the neighbouring instant: the hour skipped in April
// gives an instant beside the gap (side_of_gap); a day beyond the month's end is its last day, as
// a written 29 February in a year without one is 28 February; a day or month below its range
// counts back into the months before.
time_value clock_instant(const wanted& w, int Y, int M, int16_t operation) {
  int64_t year = 1900 + int64_t{Y};
  int64_t first = days_from_civil(year, M, 1);
  int64_t day = w.D;
  if (M >= 1 && M <= 12) day = std::min(day, days_from_civil(year, M + 1, 1) - first);
  int64_t local = (first + day - 1) * kDaySeconds + int64_t{3600} * w.h + int64_t{60} * w.m + w.s;
  return side_of_gap(clamp_time(time_of_local_seconds(local)), w.h, operation);
}

// Zones whose offset lies within this of universal time keep every reading of the band's years
// far from the ends of the range of time values.
constexpr int32_t kNearZone = 2 * kDaySeconds;

// Sets *t to the wall clock's time value of the wanted reading when that is the one time value
// the corrections can end on; false when it may not be. The corrections move in whole hours, so
// they end on a time value with the wanted minutes and seconds whose reading has the wanted hour,
// day, month and year. For a reading of the band's years in a zone near universal time, written
// within the ranges of its fields, there is exactly one such value unless the clock changes that
// day (in April the hour from 2:00 is skipped, in October it comes twice), and it lies well inside
// the range of time values. Its reading is the wanted one, so the passes, started from it, would
// end at once.
bool sole_instant(const wanted& w, int64_t* t) {
  if (w.h < 0 || w.h > 23 || w.m < 0 || w.m > 59 || w.s < 0 || w.s > 59) return false;
  // The year since 1900 has the leap state of the year itself.
  if (w.M < 1 || w.M > 12 || w.D < 1 || w.D > day_limit(static_cast<int16_t>(w.M), static_cast<int16_t>(w.Y)))
    return false;
  if (yv::timezone > kNearZone || yv::timezone < -kNearZone) return false;
  const int year = 1900 + w.Y;
  const bool leap = is_leap_year(year);
  const int yday = kDaysBeforeMonth[w.M - 1] + (leap && w.M > 2 ? 1 : 0) + w.D - 1;
  return time_of_plain_day(year, yday, leap, 3600 * w.h + 60 * w.m + w.s, t);
}

// The time value of the date and time: the wall clock's instant of the reading when that is the
// one it can be (*sole is then set), else an estimate from the calendar and the corrections.
time_value convert(const wanted& w, int16_t operation, bool* sole) {
  int64_t t;
  *sole = sole_instant(w, &t);
  if (*sole) return static_cast<time_value>(t);
  int mp = w.M > 2 ? w.M - 3 : w.M + 9;  // months from March
  int yp = w.M > 2 ? w.Y : w.Y - 1;      // the year that March belongs to
  t = (int64_t{1461} * (yp - 72) / 4 + (int64_t{153} * mp + 2) / 5 + w.D + 790) * kDaySeconds +
      int64_t{3600} * w.h + int64_t{60} * w.m + w.s;
  tm16 r;
  return settle<4>(&t, w, &r) ? clamp_time(t) : clock_instant(w, w.Y, w.M, operation);
}

// True when t lies on the side of t1 that the operation wants: 1 not later, 2 later.
bool on_wanted_side(time_value t, time_value t1, int16_t operation) {
  return operation == 1 ? greatert(t, t1) == 0 : greatert(t, t1) == 1;
}

// Steps t by step until it lies on the wanted side of t1. Ends there, at the cap, or where a
// further step would leave the range of time values.
time_value roll_steps(time_value t, time_value t1, int32_t step, int16_t operation) {
  for (int n = 0; n < kRollCap && !on_wanted_side(t, t1, operation); ++n) {
    int64_t next = operation == 1 ? int64_t{t} - step : int64_t{t} + step;
    if (next != clamp_time(next)) break;
    t = static_cast<time_value>(next);
  }
  return t;
}

// Puts the hour back after a roll that crossed a daylight-saving change. The change is an hour,
// so the difference is taken the short way round the clock: 23:30 wanted and 00:30 read is one
// hour back, not 23 hours on into the next day. An hour that does not exist on the day reached
// ends beside the gap on the operation's side.
time_value mend_hour(time_value t, int h, int16_t operation) {
  const int hour = read_at(t).tm_hour;
  if (hour == h) return t;  // the usual case, which side_of_gap keeps as it stands
  int d = h - hour;
  if (d > 12) d -= 24;
  if (d < -12) d += 24;
  return side_of_gap(clamp_time(t + int64_t{d} * 3600), h, operation);
}

// The daily and weekly rolls: steps, then puts the hour back. When mending the hour moved the
// date back across now, it goes one step more. Stepping stops at the first value on the wanted
// side, but the mended hour can make the occurrence one step back toward now lie there too: the
// roll that crossed a change reads an hour off (23:00 for the wanted 00:00 after the October
// change), and that hour may lie on the other side of now while the wanted one does not. So
// after a roll that moved the date, that occurrence is taken while it still lies on the wanted
// side. A date that no step moved stays as the text gave it.
time_value roll_and_mend(time_value t, time_value t1, int32_t step, int h, int16_t operation) {
  const time_value rolled = roll_steps(t, t1, step, operation);
  bool moved = rolled != t;
  time_value u = mend_hour(rolled, h, operation);
  if (!on_wanted_side(u, t1, operation)) {
    const time_value again = roll_steps(u, t1, step, operation);
    moved = moved || again != u;
    const time_value v = mend_hour(again, h, operation);
    if (on_wanted_side(v, t1, operation)) u = v;
  }
  if (!moved) return u;
  const int64_t back = operation == 1 ? int64_t{u} + step : int64_t{u} - step;
  if (back != clamp_time(back)) return u;
  const time_value nearer = mend_hour(static_cast<time_value>(back), h, operation);
  return on_wanted_side(nearer, t1, operation) ? nearer : u;
}

// The same day and time one calendar step from t, back (dir -1) or on (+1): in the next month
// that has day D (depth 2), or in the next year, 29 February becoming 28 (depth 3).
time_value step_calendar(time_value t, const wanted& w, int depth, int dir, int16_t operation) {
  tm16 r = read_at(t);
  if (depth >= 3) return clock_instant(w, r.tm_year + dir, w.M, operation);
  int64_t month = int64_t{r.tm_year} * 12 + r.tm_mon;  // months since January 1900
  // Ends: every day from 1 to 31 occurs within two consecutive months.
  for (int n = 0; n < 12; ++n) {
    month += dir;
    int64_t y = 1900 + month / 12, m = month % 12 + 1;
    if (w.D <= days_from_civil(y, m + 1, 1) - days_from_civil(y, m, 1)) break;
  }
  return clock_instant(w, static_cast<int>(month / 12), static_cast<int>(month % 12 + 1), operation);
}

// Matches the hour and day (depth 2) or hour, day and month (depth 3) again after a roll. When
// the corrections cannot reach them, the wall clock's instant of the wanted reading in the month
// (or year) reached is taken; a month reached that lacks the day gives way to the next one that
// has it. Matching the day again can move the date back across now (a 30-day step from 1 January
// reaches 31 January, and the day 1 is then 1 January again); the date then goes one calendar
// step on. The 30-day step can also overshoot a whole month (from 31 January past February to
// 1 March); after a roll that moved the date (moved), or a step to the next month that has the
// day, the occurrence one calendar step back is then taken while it still lies on the wanted
// side. A date that nothing moved is where the text put it (20 January 2002 stays in 2002 even
// though 20 December 2001 also lies ahead). When nothing lies on the wanted side, the rolled
// instant stands. For the yearly roll of a date converted to its wall clock's instant (sole), the
// occurrence a step back from one found in the year after the written one (before it, rolling
// into the past) is that very instant, which clock_instant gives as well; the roll moved away
// from it because it did not lie on the wanted side, so it is not worked out again.
time_value rematch(time_value t, bool moved, time_value t1, const wanted& w, int depth, int16_t operation,
                   bool sole) {
  const int ahead = operation == 1 ? -1 : 1;  // the direction of the roll
  int64_t u = t;
  time_value found = t;
  tm16 r;  // the reading of found; the monthly roll may move found on from it below
  if (depth >= 3 ? settle<3>(&u, w, &r) : settle<2>(&u, w, &r)) {
    found = clamp_time(u);
  } else {
    const tm16 at = read_at(t);
    found = clock_instant(w, at.tm_year, depth >= 3 ? w.M : at.tm_mon + 1, operation);
    r = read_at(found);
    if (depth < 3 && r.tm_mday != w.D) {
      found = step_calendar(found, w, depth, ahead, operation);
      moved = true;
    }
  }
  if (!on_wanted_side(found, t1, operation)) {
    time_value next = step_calendar(found, w, depth, ahead, operation);
    return on_wanted_side(next, t1, operation) ? next : t;
  }
  if (!moved) return found;
  if (depth >= 3 && sole && r.tm_year - ahead == w.Y) return found;
  time_value nearer = step_calendar(found, w, depth, -ahead, operation);
  return on_wanted_side(nearer, t1, operation) ? nearer : found;
}

// The monthly and yearly rolls: steps, then matches the day (and month) again. sole: t is the
// wall clock's instant of the wanted reading.
time_value roll_and_rematch(time_value t, time_value t1, int32_t step, const wanted& w, int depth, int16_t operation,
                            bool sole) {
  const time_value rolled = roll_steps(t, t1, step, operation);
  return rematch(rolled, rolled != t, t1, w, depth, operation, sole);
}

// Moves a partial date to its latest past or next future occurrence, seen from now t1. sole: t
// is the wall clock's instant of the wanted reading.
time_value roll(time_value t, time_value t1, const date_parts& d, const wanted& w, int16_t dow,
                int16_t operation, bool sole) {
  if (operation != 1 && operation != 2) return t;
  const bool weekly = dow >= 1 && dow <= 7;
  if (!d.unk_day && !d.unk_month && !d.unk_year && !weekly) return t;  // a whole date does not roll
  // A date that lies on the wanted side as converted, to its wall clock's instant, reads the
  // wanted day and time already: no roll steps it, and mending the hour or matching the day again
  // would find it as it stands.
  if (sole && on_wanted_side(t, t1, operation)) return t;
  if (d.unk_day) t = roll_and_mend(t, t1, kDaySeconds, w.h, operation);
  if (d.unk_month && !d.unk_day) t = roll_and_rematch(t, t1, kMonthSeconds, w, 2, operation, sole);
  if (d.unk_year && !d.unk_month && !d.unk_day) t = roll_and_rematch(t, t1, kYearSeconds, w, 3, operation, sole);
  if (weekly) t = roll_and_mend(t, t1, kWeekSeconds, w.h, operation);
  return t;
}

}  // namespace

time_value parse_date(const char* s, int16_t dow, int16_t operation, int16_t pm, int16_t doif) {
  if (s == nullptr) s = "";
  const size_t length = std::strlen(s);
  if (getlastdate > 0) copy_cut(last_date, s, length, kLastDateSize);
  if (doif != 0) operation = 0;

  date_parts d{};
  d.ad = 1900;
  // A text longer than the reader takes is read from a copy cut to its length.
  const size_t limit = s[0] == '/' ? kTextMax - 2 : kTextMax - 1;
  if (length > limit) {
    char cut[kTextMax];
    copy_cut(cut, s, limit, sizeof cut);
    read_segments(cut, &d);
  } else {
    read_segments(s, &d);
  }
  apply_field_ampm(pm, d.ia);

  // One reading of the clock for the whole date: the current date that fills what the text left
  // out and the moment the rolling measures from are the same. A date the text gives whole, with
  // no weekday and no short year, neither takes from the current date nor rolls, so the clock is
  // not read for it.
  int16_t* ia = d.ia;
  const bool weekday = dow >= 1 && dow <= 7;
  const bool needs_now = weekday || ia[kYear] == 0 || (ia[kYear] >= 1 && ia[kYear] <= 99 && d.ad != 0) ||
                         ia[kMonth] == 0 || ia[kDay] == 0;
  time_value t_now = 0;
  tm16 now{};
  if (needs_now) {
    t_now = clock_now();
    now = local_reading(t_now);
  }
  int current_year = 1900 + now.tm_year;
  if (weekday) apply_weekday(dow, now, d.ia);
  if (getlastdate > 0) record_parts(d.ia, dow);

  // What the text left out comes from the current date; the flags choose the rolling.
  if (ia[kYear] == 0) {
    ia[kYear] = static_cast<int16_t>(current_year);
    d.unk_year = true;
  }
  if (ia[kYear] >= 1 && ia[kYear] <= 99 && d.ad != 0) place_short_year(operation, current_year, ia);
  if (ia[kMonth] == 0) {
    ia[kMonth] = static_cast<int16_t>(now.tm_mon + 1);
    d.unk_month = true;
  }
  if (ia[kDay] == 0) {
    ia[kDay] = now.tm_mday;
    d.unk_day = !d.unk_month;
  }
  if (ia[kMonth] > 12) ia[kMonth] = 12;  // values above their range are clamped, not carried
  clamp_day_and_time(ia);

  int year = ia[kYear];
  if (year < 0) year += 1;  // 1 B.C. is year 0, so the leap rule runs on through it
  if (getlastdate == 1) getlastdate = 0;

  wanted w{ia[kHour], ia[kDay], ia[kMonth], place_in_band(year) - 1900, ia[kMinute], ia[kSecond]};
  bool sole;
  const time_value t = convert(w, operation, &sole);
  return roll(t, t_now, d, w, dow, operation, sole);
}

// t shifted by yeardiff / 4 blocks is later than t1 when the distance d = t1 - t stays below
// the shift's length. The comparison is made whole in 64 bits: comparing d / kFourYears truncated
// toward zero instead would, for a negative shift, count a distance of one block and a part as
// one block, and take 1 January 1972 (held as 1976, shift -4) for not later than 1971.
int greatert(time_value t, time_value t1) {
  if (yeardiff == 0) return t > t1 ? 1 : 0;
  const int64_t d = int64_t{t1} - t;
  return d < int64_t{yeardiff / 4} * kFourYears ? 1 : 0;
}

void date_parser_reset() {
  yeardiff = 0;
  getlastdate = 2;
  std::memset(last_date, 0, sizeof last_date);
  std::memset(lia, 0, sizeof lia);
}
