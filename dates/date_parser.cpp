// The date parser: the date text of a field code into a time value inside the years 1974 to
// 2010 plus a year shift, the rolling of partial dates, greatert, and the recording of one date.
#include "dates/date_parser.h"

#include <algorithm>
#include <array>
#include <cstddef>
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
// The earliest year a text can name: the year shift of any earlier one would not fit the 16 bits
// of yeardiff. Earlier years from the text are taken as this one.
constexpr int kEarliestYear = -30000;
constexpr int kLatestYear = 34000;  // and the latest, for days and months that carry past 32767

constexpr int64_t kDaySeconds = 86400;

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
// year in the slot, by the Gregorian rule.
int16_t day_limit(int16_t month, int16_t year) {
  if (month < 1 || month > 12) return 31;
  return static_cast<int16_t>(days_in_month(year, month));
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

// --- Stand-in years ---------------------------------------------------------------------------
// A date is held as a time value of a year inside the band with the real year's calendar: the
// same weekday of 1 January and the same leap state, so that every day reads as the same weekday.
// Of the band's years with that calendar the one nearest the real year stands in for it (the
// earlier of two equally near; outside the band the nearest is the first or the last).

// The calendar of a year: its leap state and the weekday of its 1 January, 0..13.
int calendar_kind(int64_t y) { return (is_leap_year(y) ? 7 : 0) + weekday_of_days(days_before_year(y)); }

struct band_ends {
  int16_t first, last;  // the band's first and last year of each calendar
};

// Every calendar occurs in the band (its nine leap years begin on seven different weekdays).
const std::array<band_ends, 14> kBandEnds = [] {
  std::array<band_ends, 14> ends{};
  for (int y = kBandLast; y >= kBandFirst; --y) ends[size_t(calendar_kind(y))].first = int16_t(y);
  for (int y = kBandFirst; y <= kBandLast; ++y) ends[size_t(calendar_kind(y))].last = int16_t(y);
  return ends;
}();

int stand_in_year(int64_t y) {
  if (y >= kBandFirst && y <= kBandLast) return static_cast<int>(y);
  const band_ends& e = kBandEnds[size_t(calendar_kind(y))];
  return y < kBandFirst ? e.first : e.last;
}

// The wall-clock seconds of a reading moved from year `from` to year `to` on the same month and
// day: the days between their first days of January.
int64_t moved_year(int64_t local, int64_t from, int64_t to) {
  return local + (days_before_year(to) - days_before_year(from)) * kDaySeconds;
}

// The wall clock's date of wall-clock seconds.
civil_date date_of_local(int64_t local) {
  return civil_from_days(local >= 0 ? local / kDaySeconds : (local + 1) / kDaySeconds - 1);
}

// --- Conversion and rolling, on the real calendar ----------------------------------------------

// The wanted reading: year, month (1..12), day as the text gives it (up to 31), time of day.
struct wanted {
  int64_t Y;
  int M, D, h, m, s;
};

// The wall-clock seconds of the wanted time on day `day` (a day number).
int64_t local_on(int64_t day, const wanted& w) {
  return day * kDaySeconds + int64_t{3600} * w.h + int64_t{60} * w.m + w.s;
}

// The day number of the wanted day in month M of year Y; a day past the month's end stands for
// its last day.
int64_t day_in_month(int64_t Y, int64_t M, int D) {
  if (M >= 1 && M <= 12 && D > days_in_month(Y, static_cast<int>(M))) D = days_in_month(Y, static_cast<int>(M));
  return days_from_civil(Y, M, D);
}

// True when t lies on the side of now that the operation wants: 1 not later, 2 later.
bool on_wanted_side(time_value t, time_value now, int16_t operation) { return operation == 1 ? t <= now : t > now; }

// The instant of a wall-clock reading for a date of the operation. A reading the clock skips
// takes the instant after the skip for an until-type date, so that it is not taken for past while
// the wall clock has not reached the wanted time yet, and the one before it otherwise. Of a
// reading the clock shows twice, a since-type date takes the later occurrence not after now and
// an until-type date the earlier one after now, where there is one; otherwise, and for any other
// date, the second, as the clock's own reading has it.
// The last instant instant_of gave that the clock shows as the reading it was asked for: that
// reading, so that the year's hold need not work the instant's reading out again. An instant has
// one reading, so the pair holds while the zone stays; parse_date forgets it as it starts.
struct known_reading {
  bool valid = false;
  time_value t = 0;
  int64_t local = 0;
};
known_reading last_reading;

time_value read_as(time_value t, int64_t local) {
  last_reading = {true, t, local};
  return t;
}

time_value instant_of(int64_t local, int16_t operation) {
  const local_instants i = instants_of_local(local);
  if (i.standard_reads && i.daylight_reads && i.standard != i.daylight && (operation == 1 || operation == 2)) {
    const time_value first = std::min(i.standard, i.daylight), second = std::max(i.standard, i.daylight);
    const time_value now = clock_now();
    if (operation == 1) return read_as(second <= now || first > now ? second : first, local);
    return read_as(first > now ? first : second, local);
  }
  if (i.standard_reads) return read_as(i.standard, local);
  if (i.daylight_reads) return read_as(i.daylight, local);
  return operation == 2 ? i.standard : i.daylight;  // a skipped reading: the instant reads otherwise
}

// The occurrence of a date that repeats: candidate k (a day, a week's day or a month, counted on)
// gives an instant that grows with k. The roll starts at k0, the date as the text fills it in;
// one already on the wanted side stays. Otherwise the first k toward the wanted side whose
// instant lies there is taken; every occurrence before near lies on the far side of now, so the
// search starts from near (now's own k, one back) rather than stepping there one by one. Ends:
// near's neighbours lie on the wanted side of now, so it takes at most a few steps, capped.
constexpr int kRollSteps = 8;  // the candidates a roll tries from near on
template <typename Instant>
time_value roll_to(int64_t k0, int64_t near, int16_t operation, Instant instant) {
  time_value t = instant(k0);
  const time_value now = clock_now();
  if (on_wanted_side(t, now, operation)) return t;
  const int dir = operation == 1 ? -1 : 1;
  int64_t k = operation == 1 ? std::min(k0, near + 1) : std::max(k0, near - 1);
  for (int n = 0; n < kRollSteps; ++n, k += dir) {
    t = instant(k);
    if (on_wanted_side(t, now, operation)) return t;
  }
  return t;
}

// The true moment of the date, rolled to its latest past or next future occurrence where the text
// left a part out. A roll first steps and then fits the day to the month it lands in.
time_value resolve(const date_parts& d, const wanted& w, int16_t dow, int16_t operation) {
  const bool rolls = operation == 1 || operation == 2;
  const bool weekly = dow >= 1 && dow <= 7;
  if (!rolls || (!d.unk_day && !d.unk_month && !d.unk_year && !weekly)) {
    return instant_of(local_on(day_in_month(w.Y, w.M, w.D), w), operation);
  }
  const time_value now = clock_now();
  const int64_t now_local = local_seconds_of(now);
  const civil_date today = date_of_local(now_local);
  const int64_t today_day = days_from_civil(today.year, today.month, today.day);
  if (d.unk_day || weekly) {
    // Daily, or weekly on the wanted weekday: the same time on the days (weeks) around now.
    const int64_t base = day_in_month(w.Y, w.M, w.D);
    const int64_t step = weekly ? 7 : 1;
    // The candidate nearest today on or before it, in whole steps from the base.
    const int64_t near = weekly ? (today_day - base >= 0 ? (today_day - base) / 7 : -((base - today_day + 6) / 7)) : today_day - base;
    return roll_to(0, near, operation, [&](int64_t k) { return instant_of(local_on(base + k * step, w), operation); });
  }
  if (d.unk_month) {
    // Monthly, keeping the day: months counted from January of year 0.
    const int64_t start = w.Y * 12 + (w.M - 1);
    const int64_t near = today.year * 12 + (today.month - 1);
    return roll_to(start, near, operation, [&](int64_t k) {
      const int64_t y = k >= 0 ? k / 12 : (k - 11) / 12;
      return instant_of(local_on(day_in_month(y, k - 12 * y + 1, w.D), w), operation);
    });
  }
  // Yearly, keeping month and day.
  return roll_to(w.Y, today.year, operation,
                 [&](int64_t y) { return instant_of(local_on(day_in_month(y, w.M, w.D), w), operation); });
}

// The time value of a stand-in year that reads as the true moment t reads, with the year shift
// into yeardiff.
// Time values of the years held, whose readings' years fit the 16 bits of tm_year.
constexpr time_value kHeldFirst = days_before_year(kEarliestYear) * kDaySeconds;
constexpr time_value kHeldLast = days_before_year(kLatestYear + 1) * kDaySeconds;

int32_t hold_in_band(time_value t, int16_t operation) {
  int64_t local, year;
  const bool held = t > kHeldFirst && t < kHeldLast;
  tm16 r;
  if (held && local_reading_kept(t, &r)) {
    local = t - (r.tm_isdst ? zone_rules.dst_west : yv::timezone);
    year = 1900 + int64_t{r.tm_year};
  } else if (last_reading.valid && last_reading.t == t) {
    local = last_reading.local;  // the reading the instant was worked out from
    year = date_of_local(local).year;
  } else if (held) {
    r = local_reading(t);
    local = t - (r.tm_isdst ? zone_rules.dst_west : yv::timezone);
    year = 1900 + int64_t{r.tm_year};
  } else {
    local = local_seconds_of(t);
    year = date_of_local(local).year;
  }
  // Days and months far out of their range can carry a date beyond what the shift holds: it is
  // taken on the first or last day of the years held.
  if (year < kEarliestYear || year > kLatestYear) {
    const int64_t second_of_day = local - (local >= 0 ? local / kDaySeconds : (local + 1) / kDaySeconds - 1) * kDaySeconds;
    year = year < kEarliestYear ? kEarliestYear : kLatestYear;
    local = (year == kEarliestYear ? days_before_year(year) : days_before_year(year + 1) - 1) * kDaySeconds + second_of_day;
  }
  const int stand_in = stand_in_year(year);
  yeardiff = static_cast<int16_t>(year - stand_in);
  if (yeardiff == 0) return clamp_time(t);
  return clamp_time(instant_of(moved_year(local, year, stand_in), operation));
}

// --- The direct reading of a plain date ----------------------------------------------------------
// Most date texts are digits and separators only: "12/25/2026", "12/25", "7/4/26",
// "12/25/2026@10:30", "10:30PM". For these the general working above comes down to a little arithmetic:
// no segment has a mark, every component is a plain number, the date is converted once (and once
// more in its stand-in year) and rolled by whole years at most. plain_date works that out
// directly and gives exactly what work_out_date gives; where the general working would do more
// (a reading the clock skips or shows twice, a weekday, a month or day left out, a recording),
// it declines and the general working runs.

// The components of a plain date text in the order of the slots (a year left out, or written 0,
// is 0; a time of day alone has month, day and year 0, or as its year minus the weekday the
// field names, 1 Sunday .. 7 Saturday), and the field's words that bear on it as plain_value
// tells them apart: the operation 1, 2 or neither (0), the AM or PM word 1, 2 or neither.
// Sixteen bytes: the key of plain_memos.
struct plain_text {
  int16_t month, day, year;
  int16_t hour, minute, second;
  int16_t operation, pm;
};
static_assert(sizeof(plain_text) == 16 && offsetof(plain_text, second) == 5 * sizeof(int16_t),
              "the components lie as the slots of lia, and the whole is two words");

// Reads a run of one to Most digits at p into *v; the character behind it, or null when there is
// no digit or more than Most. Each character is looked at only after the one before it was found
// to be a digit, so the reading stops at the text's 0.
template <int Most>
[[gnu::always_inline]] inline const char* plain_number(const char* p, int16_t* v) {
  unsigned n = static_cast<uint8_t>(p[0]) - unsigned{'0'};
  if (n > 9) return nullptr;
  for (int k = 1; k < Most; ++k) {
    const unsigned digit = static_cast<uint8_t>(p[k]) - unsigned{'0'};
    if (digit > 9) {
      *v = int16_t(n);
      return p + k;
    }
    n = n * 10 + digit;
  }
  if (is_digit(p[Most])) return nullptr;
  *v = int16_t(n);
  return p + Most;
}

// Applies an "AM" or "PM" at p to the hour read, as the segment reader applies the mark: PM
// makes it hour % 12 + 12, AM makes 12 midnight. The character behind the mark, or p.
const char* plain_mark(const char* p, int16_t* hour) {
  if ((p[0] != 'P' && p[0] != 'A') || p[1] != 'M') return p;
  if (p[0] == 'P') *hour = static_cast<int16_t>(*hour % 12 + 12);
  else if (*hour == 12) *hour = 0;
  return p + 2;
}

// "M/D", "M/D/Y" (month and day of one or two digits, a year of one to four), optionally followed
// by "@h", "@h:m" or "@h:m:s" (one or two digits each) and then "AM" or "PM", and nothing else:
// the text's 0, or null for any other text. So a plain text has at most kPlainTextMax
// characters.
constexpr size_t kPlainTextMax = sizeof "12/31/2000@23:59:59PM" - 1;
const char* read_plain_text(const char* p, plain_text* d) {
  *d = {};
  if ((p = plain_number<2>(p, &d->month)) == nullptr || *p != '/') return nullptr;
  if ((p = plain_number<2>(p + 1, &d->day)) == nullptr) return nullptr;
  if (*p == '/' && (p = plain_number<4>(p + 1, &d->year)) == nullptr) return nullptr;
  if (*p == '@') {
    if ((p = plain_number<2>(p + 1, &d->hour)) == nullptr) return nullptr;
    if (*p == ':') {
      if ((p = plain_number<2>(p + 1, &d->minute)) == nullptr) return nullptr;
      if (*p == ':' && (p = plain_number<2>(p + 1, &d->second)) == nullptr) return nullptr;
    }
    p = plain_mark(p, &d->hour);
  }
  return *p == 0 ? p : nullptr;
}

// A time of day alone: "h:m" or "h:m:s" (one or two digits each) and then "AM" or "PM", and
// nothing else; month, day and year 0. The text's 0, or null for any other text.
const char* read_plain_time(const char* p, plain_text* d) {
  *d = {};
  if ((p = plain_number<2>(p, &d->hour)) == nullptr || *p != ':') return nullptr;
  if ((p = plain_number<2>(p + 1, &d->minute)) == nullptr) return nullptr;
  if (*p == ':' && (p = plain_number<2>(p + 1, &d->second)) == nullptr) return nullptr;
  p = plain_mark(p, &d->hour);
  return *p == 0 ? p : nullptr;
}

// The instant of wall-clock seconds `local` of year y, second_of_year of it, as instant_of gives
// it; false where instant_of would read the clock (a reading shown twice, for a rolling date).
// *reads: the instant reads back as the reading (not one the clock skips).
[[gnu::always_inline]] inline bool plain_instant(int64_t local, int64_t y, int64_t second_of_year,
                                                 int16_t operation, time_value* t, bool* reads) {
  if (yv::daylight != 1) {  // standard time all year: the one instant, no daylight-saving rule asked
    *t = local + yv::timezone;
    *reads = true;
    return true;
  }
  const local_instants i = instants_of_local_in_year(local, y, second_of_year);
  if (i.standard_reads && i.daylight_reads && i.standard != i.daylight && (operation == 1 || operation == 2))
    return false;
  *reads = i.standard_reads || i.daylight_reads;
  *t = i.standard_reads ? i.standard : i.daylight_reads ? i.daylight : operation == 2 ? i.standard : i.daylight;
  return true;
}

// days_before_year for the years from 1 on, which the plain dates are reckoned in: the days of the years
// before, their leap days counted in whole on the unsigned year before, less those up to 1970.
constexpr int64_t days_before_year_ad(int64_t y) {
  const uint64_t before = uint64_t(y - 1);
  return 365 * (y - 1970) + int64_t(before / 4 - before / 100 + before / 400) - 477;
}
constexpr int64_t kPlainYearLast = 10000;  // the years a plain date is reckoned in
constexpr bool same_days_before_years() {
  for (int64_t y = 1; y <= kPlainYearLast; ++y)
    if (days_before_year_ad(y) != days_before_year(y)) return false;
  return true;
}
static_assert(same_days_before_years(), "the shorter count gives the calendar's days");

// One candidate of a plain date: the instant of month M, day D (a day past the month's end
// standing for its last) of year y at the time of day, with its wall-clock seconds.
struct plain_candidate {
  time_value t;
  int64_t local, second_of_year;
  bool reads;
};

[[gnu::always_inline]] inline bool plain_candidate_of(int64_t y, int M, int D, int64_t time_of_day,
                                                      int16_t operation, plain_candidate* c) {
  if (y < 1 || y > kPlainYearLast) return false;  // a clock far out of its range
  const bool leap = is_leap_year(y);
  const int length = M == 2 ? (leap ? 29 : 28) : kDaysBeforeMonth[M] - kDaysBeforeMonth[M - 1];
  const int64_t yday = kDaysBeforeMonth[M - 1] + (leap && M > 2 ? 1 : 0) + std::min(D, length) - 1;
  c->second_of_year = yday * kDaySeconds + time_of_day;
  c->local = days_before_year_ad(y) * kDaySeconds + c->second_of_year;
  return plain_instant(c->local, y, c->second_of_year, operation, &c->t, &c->reads);
}

// The value and year shift of a plain date text with its month and day given, as work_out_date
// gives them; false (nothing changed) where it declines.
[[gnu::always_inline]] inline bool plain_hold(const plain_candidate& c, int64_t y, int16_t operation,
                                              int32_t* value);

// The hour, the field's AM or PM word applied, with the minute and second as seconds of the day,
// each clamped as clamp_day_and_time clamps it.
[[gnu::always_inline]] inline int64_t plain_time_of_day(const plain_text& p) {
  int hour = p.hour;
  if (p.pm == 1) hour = hour % 12 + 12;
  if (p.pm == 2) hour = hour % 12;
  return int64_t{3600} * std::min(hour, 23) + 60 * std::min<int>(p.minute, 59) + std::min<int>(p.second, 59);
}

bool plain_value(const plain_text& p, int32_t* value) {
  const int16_t operation = p.operation;
  const int64_t time_of_day = plain_time_of_day(p);
  const int M = std::min<int>(p.month, 12);
  const bool rolls = (operation == 1 || operation == 2) && p.year == 0;
  int64_t y = p.year;
  if (p.year <= 99) {
    // The current year fills in or places the year: only from one reading of the clock, so that
    // the general working, which reads it too, would have read the same.
    if (!clock_steady()) return false;
    const int current_year = 1900 + local_reading(clock_now()).tm_year;
    if (p.year == 0) {
      // A current year below 100 (a clock set far out of its range) would be placed as a
      // short year in turn: the general working does that.
      if (current_year <= 99) return false;
      y = current_year;
    } else {
      int16_t ia[kSlots] = {};
      ia[kYear] = p.year;
      place_short_year(operation, current_year, ia);
      y = ia[kYear];
    }
  }
  plain_candidate c;
  if (!plain_candidate_of(y, M, p.day, time_of_day, operation, &c)) return false;
  if (rolls) {
    // Yearly, as roll_to rolls it from the current year, which is also now's: that year, or else
    // the first of the years after it (before it) on the wanted side, of at most seven.
    const time_value now = clock_now();
    if (!on_wanted_side(c.t, now, operation)) {
      const int dir = operation == 1 ? -1 : 1;
      for (int n = 1; n < kRollSteps; ++n) {  // roll_to's first step is the current year again
        y += dir;
        if (!plain_candidate_of(y, M, p.day, time_of_day, operation, &c)) return false;
        if (on_wanted_side(c.t, now, operation)) break;
      }
    }
  }
  return plain_hold(c, y, operation, value);
}

// The value and year shift of the candidate taken, of year y, as hold_in_band holds it: the
// instant reads as the candidate's reading, in year y. False for a reading the clock skips,
// which the general working holds in its own way.
[[gnu::always_inline]] inline bool plain_hold(const plain_candidate& c, int64_t y, int16_t operation,
                                              int32_t* value) {
  if (!c.reads) return false;
  const int stand_in = stand_in_year(y);
  if (stand_in == y) {
    yeardiff = 0;
    *value = clamp_time(c.t);
    return true;
  }
  const int64_t moved = moved_year(c.local, y, stand_in);
  time_value t;
  bool reads;
  if (!plain_instant(moved, stand_in, c.second_of_year, operation, &t, &reads)) return false;
  yeardiff = static_cast<int16_t>(y - stand_in);
  *value = clamp_time(t);
  return true;
}

// The value and year shift of a time of day alone (no month, day or year), as work_out_date
// gives them: today at that time, or the day of the field's weekday in the current week (Sunday
// to Saturday); for a rolling date the first day (week) from there on the wanted side, of at most
// seven, as roll_to rolls it; false (nothing changed) where it declines.
[[gnu::noinline]] bool plain_time_value(const plain_text& p, int32_t* value) {
  const tm16 now_reading = local_reading(clock_now());  // the clock is fixed or held here
  const int64_t today_year = 1900 + int64_t{now_reading.tm_year};
  // A year of 100 or below, the week's day's or today's, would be placed as a short year, as above.
  if (today_year <= 100 || today_year > kPlainYearLast) return false;
  const int16_t operation = p.operation;
  const int64_t time_of_day = plain_time_of_day(p);
  const bool weekly = p.year < 0;
  const int first = weekly ? -p.year - 1 - now_reading.tm_wday : 0;  // from today to the first day
  const int step = weekly ? 7 : 1;
  // Candidate k: k steps from the first day, in its own year.
  int64_t y = 0;
  auto candidate = [&](int k, plain_candidate* c) {
    y = today_year;
    int64_t yday = now_reading.tm_yday + first + step * k;
    if (yday < 0) {
      --y;
      yday += is_leap_year(y) ? 366 : 365;
    } else if (const int length = is_leap_year(y) ? 366 : 365; yday >= length) {
      yday -= length;
      ++y;
    }
    if (y < 1 || y > kPlainYearLast) return false;
    c->second_of_year = yday * kDaySeconds + time_of_day;
    c->local = days_before_year_ad(y) * kDaySeconds + c->second_of_year;
    return plain_instant(c->local, y, c->second_of_year, operation, &c->t, &c->reads);
  };
  plain_candidate c;
  if (!candidate(0, &c)) return false;
  if (operation == 1 || operation == 2) {
    const time_value now = clock_now();
    if (!on_wanted_side(c.t, now, operation)) {
      const int dir = operation == 1 ? -1 : 1;
      for (int n = 1; n < kRollSteps; ++n) {  // roll_to's first step is the first day again
        if (!candidate(n * dir, &c)) return false;
        if (on_wanted_side(c.t, now, operation)) break;
      }
    }
  }
  return plain_hold(c, y, operation, value);
}

// The plain dates worked out, by their components and the field's words that bear on them, each
// under the zone it was worked out under and, where the current date fills in or places its year,
// the reading of the clock: the preview compiles its text every second and every edit, and a text
// mostly gives a few dates many times over. The components are the key, so the text is read once
// either way; a date given whole does not depend on the clock and is kept across its readings.
struct plain_memo {
  bool valid;
  uint64_t key[2];  // the plain_text
  time_value now;  // clock_now() where the year depends on it, else 0
  int32_t timezone;
  int16_t daylight;
  uint32_t serial;  // zone_serial
  int32_t value;
  int16_t shift;  // yeardiff
};
constexpr int kPlainMemoBits = 8;
plain_memo plain_memos[1 << kPlainMemoBits];

// plain_value through the memo.
bool plain_value_kept(const plain_text& p, int32_t* value) {
  const bool by_clock = p.year <= 99;
  if (by_clock && !clock_steady()) return false;
  const time_value now = by_clock ? clock_now() : 0;
  uint64_t key[2];
  std::memcpy(key, &p, sizeof key);
  plain_memo& m = plain_memos[((key[0] * 0x9E3779B97F4A7C15u) ^ key[1]) * 0xC2B2AE3D27D4EB4Fu >> (64 - kPlainMemoBits)];
  if (m.valid && m.key[0] == key[0] && m.key[1] == key[1] && m.now == now && m.timezone == yv::timezone &&
      m.daylight == yv::daylight && m.serial == zone_serial) {
    yeardiff = m.shift;
    *value = m.value;
    return true;
  }
  if (!(p.month == 0 ? plain_time_value(p, value) : plain_value(p, value))) return false;
  m = {true, {key[0], key[1]}, now, yv::timezone, yv::daylight, zone_serial, *value, yeardiff};
  return true;
}

// Copies a text of n characters (at most 24) and ends the copy, a few words at a time.
void copy_short(char* dst, const char* src, size_t n) {
  if (n >= 8) {
    std::memcpy(dst, src, 8);
    if (n > 16) std::memcpy(dst + 8, src + 8, 8);
    std::memcpy(dst + n - 8, src + n - 8, 8);
  } else {
    for (size_t i = 0; i < n; ++i) dst[i] = src[i];
  }
  dst[n] = 0;
}

// The value of a plain date text with what parse_date records of it (the text and its
// components), or false as plain_value gives it.
bool plain_date(const char* s, int16_t dow, int16_t operation, int16_t pm, int32_t* value) {
  plain_text p;
  // A weekday replaces a date, so it goes with a time of day alone ("0:0" when the field gives
  // none).
  const bool weekday = dow >= 1 && dow <= 7;
  const char* end = weekday ? nullptr : read_plain_text(s, &p);
  if (end != nullptr) {
    if (p.month == 0 || p.day == 0) return false;
  } else if ((end = read_plain_time(s, &p)) == nullptr) {
    return false;
  } else if (weekday) {
    p.year = static_cast<int16_t>(-dow);
  }
  p.operation = operation == 1 || operation == 2 ? operation : 0;
  p.pm = pm == 1 || pm == 2 ? pm : 0;
  if (!plain_value_kept(p, value)) return false;
  if (getlastdate > 0) {
    static_assert(kPlainTextMax < kLastDateSize, "a plain text is recorded whole");
    copy_short(last_date, s, size_t(end - s));
    // The components as the text gives them, the field's AM or PM applied, clamped as
    // record_parts clamps them, a weekday recorded as 31 + its number.
    std::memcpy(lia, &p, sizeof lia);
    apply_field_ampm(pm, lia);
    clamp_day_and_time(lia);
    if (weekday) {
      lia[kYear] = 0;
      lia[kDay] = static_cast<int16_t>(dow + 31);
    }
    if (getlastdate == 1) getlastdate = 0;
  }
  return true;
}

}  // namespace

namespace {

// True moments worked out, each with the zone it was worked out under, in a small table that the
// held value picks the place in: every field of every redraw asks for its dates' true moments.
struct true_memo {
  bool valid;
  int32_t t;
  int16_t shift;
  int16_t daylight;
  int32_t timezone;
  uint32_t serial;
  time_value moment;
};
constexpr int kTrueMemoBits = 4;
true_memo true_memos[1 << kTrueMemoBits];

[[gnu::noinline]] time_value work_out_true_moment(time_value t, int16_t shift) {
  const int64_t local = local_seconds_of(t);
  const int64_t year = date_of_local(local).year;
  return time_of_local_seconds(moved_year(local, year, year + shift));
}

}  // namespace

time_value true_moment_shifted(time_value t, int16_t shift) {
  const int32_t held = clamp_time(t);
  true_memo& m = true_memos[(static_cast<uint32_t>(held) * 2654435769u) >> (32 - kTrueMemoBits)];
  if (m.valid && m.t == held && t == held && m.shift == shift && m.daylight == yv::daylight &&
      m.timezone == yv::timezone && m.serial == zone_serial)
    return m.moment;
  const time_value moment = work_out_true_moment(t, shift);
  if (t == held) m = {true, held, shift, yv::daylight, yv::timezone, zone_serial, moment};
  return moment;
}

namespace {

// The dates worked out under the present reading of the clock and zone, by their text and the
// field's words that bear on them. The preview compiles its text again every second and every
// edit, and a text mostly gives a few dates many times over: a date worked out once is handed
// out again, with the year shift and the recorded components it left. Only while the clock
// answers one reading (clock_steady), which is part of the key with the zone's state.
constexpr size_t kDateMemoSlots = 256;  // a power of two
constexpr size_t kDateMemoText = 32;    // longer texts are worked out each time

// The text, 0 past its end, as four 64-bit words: compared and hashed a word at a time.
struct date_key {
  uint64_t w[kDateMemoText / 8];
};

date_key key_of(const char* s, size_t n) {
  date_key k{};
  std::memcpy(k.w, s, n);
  return k;
}

struct date_memo {
  bool valid = false;
  bool has_parts = false;  // parts holds what the working recorded into lia
  date_key text;
  int16_t dow, operation, pm;
  time_value now;
  int32_t timezone;
  int16_t daylight;
  uint32_t serial;
  int32_t value;
  int16_t shift;  // yeardiff
  int16_t parts[6];
};
std::array<date_memo, kDateMemoSlots> date_memos;

size_t date_memo_slot(const date_key& k, int16_t dow, int16_t operation, int16_t pm) {
  const uint64_t h = (k.w[0] * 0x9E3779B97F4A7C15u) ^ (k.w[1] * 0xC2B2AE3D27D4EB4Fu) ^ k.w[2] ^ k.w[3] ^
                     (uint64_t(uint16_t(dow)) | uint64_t(uint16_t(operation)) << 16 | uint64_t(uint16_t(pm)) << 32);
  return static_cast<size_t>((h * 0x9E3779B97F4A7C15u) >> 56) & (kDateMemoSlots - 1);
}

bool date_memo_holds(const date_memo& m, const date_key& k, int16_t dow, int16_t operation, int16_t pm,
                     time_value now) {
  return m.valid && std::memcmp(&m.text, &k, sizeof k) == 0 && m.dow == dow && m.operation == operation &&
         m.pm == pm && m.now == now && m.timezone == yv::timezone && m.daylight == yv::daylight &&
         m.serial == zone_serial;
}

int32_t work_out_date(const char* s, size_t length, int16_t dow, int16_t operation, int16_t pm);

}  // namespace

int32_t parse_date(const char* s, int16_t dow, int16_t operation, int16_t pm, int16_t doif) {
  if (s == nullptr) s = "";
  if (doif != 0) operation = 0;
  int32_t plain;
  if (plain_date(s, dow, operation, pm, &plain)) return plain;
  const size_t length = std::strlen(s);
  if (getlastdate > 0) copy_cut(last_date, s, length, kLastDateSize);
  if (length >= kDateMemoText || !clock_steady()) return work_out_date(s, length, dow, operation, pm);
  const time_value now = clock_now();
  const date_key key = key_of(s, length);
  date_memo& m = date_memos[date_memo_slot(key, dow, operation, pm)];
  const bool records = getlastdate > 0;
  if (date_memo_holds(m, key, dow, operation, pm, now) && (m.has_parts || !records)) {
    if (records) std::memcpy(lia, m.parts, sizeof lia);
    if (getlastdate == 1) getlastdate = 0;
    yeardiff = m.shift;
    return m.value;
  }
  const int32_t value = work_out_date(s, length, dow, operation, pm);
  m.valid = true;
  m.has_parts = records;
  m.text = key;
  m.dow = dow;
  m.operation = operation;
  m.pm = pm;
  m.now = now;
  m.timezone = yv::timezone;
  m.daylight = yv::daylight;
  m.serial = zone_serial;
  m.value = value;
  m.shift = yeardiff;
  if (records) std::memcpy(m.parts, lia, sizeof lia);
  return value;
}

int32_t parse_date_general(const char* s, int16_t dow, int16_t operation, int16_t pm, int16_t doif) {
  if (s == nullptr) s = "";
  const size_t length = std::strlen(s);
  if (getlastdate > 0) copy_cut(last_date, s, length, kLastDateSize);
  if (doif != 0) operation = 0;
  return work_out_date(s, length, dow, operation, pm);
}

namespace {

// The working of parse_date, with the text's length, the last date copied and the operation of
// a condition already taken as 0.
int32_t work_out_date(const char* s, size_t length, int16_t dow, int16_t operation, int16_t pm) {
  last_reading.valid = false;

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
  tm16 now{};
  if (needs_now) now = local_reading(clock_now());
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
    // A day filled in rolls daily, whether the month was given or not: a time of day alone
    // means the next (or last) time the clock reads it.
    d.unk_day = true;
  }
  // A partial date's day is kept as written (up to 31) for the roll, which fits it to the month
  // it lands in. A time of day alone rolls daily.
  if (ia[kMonth] > 12) ia[kMonth] = 12;  // values above their range are clamped, not carried
  const int16_t day_written = std::min<int16_t>(ia[kDay], 31);
  clamp_day_and_time(ia);
  const bool rolls_by_calendar = (operation == 1 || operation == 2) && (d.unk_month || d.unk_year);
  if (rolls_by_calendar && !d.unk_day) ia[kDay] = day_written;

  int year = ia[kYear];
  if (year < 0) year += 1;  // 1 B.C. is year 0, so the leap rule runs on through it
  if (year < kEarliestYear) year = kEarliestYear;
  if (getlastdate == 1) getlastdate = 0;

  const wanted w{year, ia[kMonth], ia[kDay], ia[kHour], ia[kMinute], ia[kSecond]};
  return hold_in_band(resolve(d, w, dow, operation), operation);
}

}  // namespace

// t taken with yeardiff is its true moment; later than t1 when that is.
int greatert(time_value t, time_value t1) { return true_moment(t, yeardiff) > t1 ? 1 : 0; }

void date_parser_reset() {
  yeardiff = 0;
  getlastdate = 2;
  std::memset(last_date, 0, sizeof last_date);
  std::memset(lia, 0, sizeof lia);
}
