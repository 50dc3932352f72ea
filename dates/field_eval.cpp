// Field evaluation: turns one field record into the text shown in its place at this moment, the
// time between two moments in one unit or one calendar item, and the small formatters it uses.
#include "dates/field_eval.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <utility>

#include "dates/date_parser.h"

namespace {

// The codes of a field record, as the markup compiler writes them.
constexpr int16_t kPlusAdded = 128;     // added to the operation by the word "PLUS"
constexpr int16_t kLastDistanceOp = 2;  // operations 0..2 show the time between two moments
constexpr int16_t kLastCalendarOp = 17; // operations 3..17 show one calendar item
enum CalendarItem : int16_t {
  kWeekday = 3, kMonth = 4, kYear = 5, kMonthDay = 6, kYearDay = 7, kHour = 8, kMinute = 9,
  kSecond = 10, kAmPm = 11, kDate = 12, kTime = 13, kTimeS = 14, kTimeM = 15, kTimeMS = 16,
  kMonthN = 17,
};
enum Arithmetic : int16_t { kAdd = 1, kSubtract = 2, kMultiply = 3, kDivide = 4 };

// Units: unit code k (whatshow) is format bit 2^(k-1) and unit slot k-1.
enum UnitSlot { kSeconds = 0, kMinutes, kHours, kDays, kWeeks, kMonths, kYears, kUnitCount };
constexpr int16_t unit_bit(int slot) { return int16_t(1 << slot); }
constexpr int16_t kYearsAndMonths = unit_bit(kYears) | unit_bit(kMonths);

constexpr int64_t kSecondsPerDay = 86400;

// The names, each in a block of kNameBlock bytes padded with zeros: a name is copied as one
// block and its length added, rather than a character at a time.
constexpr size_t kNameBlock = 16;
struct name_entry {
  char text[kNameBlock];
  uint8_t length;
};
constexpr name_entry name(const char* t) {
  name_entry e{};
  while (t[e.length] != 0) {
    e.text[e.length] = t[e.length];
    ++e.length;
  }
  return e;
}
constexpr name_entry kWeekdayNames[7] = {name("Sunday"),   name("Monday"), name("Tuesday"),
                                         name("Wednesday"), name("Thursday"), name("Friday"),
                                         name("Saturday")};
constexpr name_entry kMonthNames[12] = {name("January"), name("February"), name("March"),
                                        name("April"),   name("May"),      name("June"),
                                        name("July"),    name("August"),   name("September"),
                                        name("October"), name("November"), name("December")};
constexpr name_entry kNoName{};

// Numbers are printed whole ("%.0f") while their magnitude stays below kPlainNumberLimit, so
// with at most kPlainDigitsMax digits (the double nearest 1e60 lies just below it). Anything
// larger (possible only after the arithmetic with an extreme operand), and infinities and NaN,
// are printed in the short form "%.*g" with kShortFormDigits significant digits, so a number's
// text always fits a field text.
constexpr int kPlainDigitsMax = 60;
constexpr double kPlainNumberLimit = 1e60;
constexpr int kShortFormDigits = 6;
// Sign, the digits, one comma per three digits, the terminating zero.
static_assert(1 + kPlainDigitsMax + (kPlainDigitsMax - 1) / 3 + 1 <= kFieldTextMax,
              "a whole number with commas must fit a field text");

const name_entry& name_at(const name_entry* names, int count, int index) {
  return index >= 0 && index < count ? names[index] : kNoName;
}

// --- Time between two moments -----------------------------------------------------------------

// What is left below the calendar units: whole days and the seconds of a day.
struct DayRest {
  int64_t daysin;  // whole days not yet given to a larger unit
  int64_t elsein;  // seconds left over, 0 .. 86399
};

DayRest day_rest(int64_t seconds) { return {seconds / kSecondsPerDay, seconds % kSecondsPerDay}; }

// The wall clock's date and time of day of a time value.
struct wall_time {
  int64_t year;
  int month, day;
  int64_t second_of_day;
};

// From the reading, which the memos mostly hold: every field of every redraw asks for now's.
wall_time wall_of(time_value t) {
  const tm16 r = local_reading(t);
  return {1900 + int64_t{r.tm_year}, r.tm_mon + 1, r.tm_mday, int64_t{r.tm_hour} * 3600 + r.tm_min * 60 + r.tm_sec};
}

// The wall-clock seconds n months after the reading w, at its time of day; where its day does not
// exist in the month reached (31 April, 29 February of a common year), that month's last day
// stands in, as in python-dateutil's relativedelta.
int64_t months_after(const wall_time& w, int64_t n) {
  const int64_t month = w.year * 12 + (w.month - 1) + n;
  const int64_t y = month >= 0 ? month / 12 : (month - 11) / 12;
  const int m = static_cast<int>(month - 12 * y + 1);
  const int day = std::min(w.day, days_in_month(y, m));
  return days_from_civil(y, m, day) * kSecondsPerDay + w.second_of_day;
}

// Years and months from earlier to later on the wall calendar: a month has passed at the same day
// and local time of a later month, a year at the same month, day and local time of a later year.
// What is left after them is the wall-clock time from that day on, as the readings show it.
void calendar_units_between(time_value later, time_value earlier, int16_t format, int64_t ct[], DayRest& rest) {
  const wall_time e = wall_of(earlier);
  const wall_time l = wall_of(later);
  const bool whole_years = (format & kYearsAndMonths) == unit_bit(kYears);
  const int64_t per = whole_years ? 12 : 1;
  // The months read off the two dates, in whole steps. When that lands in the later date's own
  // month, the step has passed only if its day (the month's last standing in) and time of day
  // have come; a month before it has passed whole.
  const int64_t months = (l.year - e.year) * 12 + (l.month - e.month);
  int64_t n = months > 0 ? months / per * per : 0;
  if (n > 0 && n == months) {
    const int day = std::min(e.day, days_in_month(l.year, l.month));
    if (day > l.day || (day == l.day && e.second_of_day > l.second_of_day)) n -= per;
  }
  // Moments that read in the other order (an hour apart around the clock's change) leave no rest.
  rest = day_rest(std::max<int64_t>(0, local_seconds_of(later) - months_after(e, n)));
  if (format & unit_bit(kYears)) {
    ct[kYears] = n / 12;
    ct[kMonths] = n % 12;
  } else {
    ct[kMonths] = n;
  }
}

// Fills ct with the share of each selected unit of the distance from earlier to later. Years and
// months step on the calendar; the smaller units share out elapsed time, kept in 64 bits so that
// seconds, minutes and hours show distances of any length whole.
void units_between(time_value later, time_value earlier, int16_t format, int64_t ct[]) {
  DayRest rest;
  if (format & kYearsAndMonths) {
    calendar_units_between(later, earlier, format, ct, rest);
  } else {
    rest = day_rest(later - earlier);
  }
  if (format & unit_bit(kWeeks)) {
    ct[kWeeks] = rest.daysin / 7;
    rest.daysin %= 7;
  }
  if (format & unit_bit(kDays)) {
    ct[kDays] = rest.daysin;
    rest.daysin = 0;
  }
  int64_t dresult = rest.daysin * kSecondsPerDay + rest.elsein;
  if (format & unit_bit(kHours)) {
    ct[kHours] = dresult / 3600;
    dresult %= 3600;
  }
  if (format & unit_bit(kMinutes)) {
    ct[kMinutes] = dresult / 60;
    dresult %= 60;
  }
  if (format & unit_bit(kSeconds)) ct[kSeconds] = dresult;
}

// The units below the calendar's, in seconds, and the bits of every unit in a format.
constexpr int64_t kUnitSeconds[kMonths] = {1, 60, 3600, kSecondsPerDay, 7 * kSecondsPerDay};
constexpr int16_t kUnitBits = (1 << kUnitCount) - 1;

// The value of the shown unit (whatshow 1..7; anything else shows the seconds slot) for the
// distance between the field's dates, or between its one date and now, each taken at its true
// moment.
int64_t distance_value(int32_t per1, int32_t per2, int16_t pya1, int16_t pya2, int16_t whatshow,
                       int16_t format) {
  if (per1 == 0 && per2 == 0) return 0;  // no date: every unit's share is 0
  time_value first, second;
  if (per1 != 0 && per2 != 0) {
    first = true_moment(per1, pya1), second = true_moment(per2, pya2);
  } else if (per1 != 0) {
    first = true_moment(per1, pya1), second = clock_now();
  } else {
    first = true_moment(per2, pya2), second = clock_now();
  }
  if (first < second) std::swap(first, second);
  // The shown unit alone, below the calendar units: the distance in whole units of it.
  if (whatshow >= 1 && whatshow <= kMonths && (format & kUnitBits) == unit_bit(whatshow - 1))
    return (first - second) / kUnitSeconds[whatshow - 1];
  int64_t ct[kUnitCount] = {};
  units_between(first, second, format, ct);
  return whatshow >= 1 && whatshow <= kUnitCount ? ct[whatshow - 1] : ct[kSeconds];
}

double apply_arithmetic(double value, int16_t mult, float multiplier) {
  const double operand = multiplier;
  switch (mult) {
    case kAdd: return value + operand;
    case kSubtract: return value - operand;
    case kMultiply: return value * operand;
    case kDivide: return operand != 0 ? value / operand : value;  // a zero divisor is skipped
    default: return value;
  }
}

// --- Calendar items ---------------------------------------------------------------------------

// Builds a field text from its parts. The formatted print would do the same, but its cost at
// every calendar field of every redraw is most of a refresh; these texts are a few words and
// numbers. Each text stops at kFieldTextMax, its terminating zero included.
class FieldText {
 public:
  explicit FieldText(char* s) : s_(s), p_(s) { *p_ = 0; }
  FieldText& text(const char* t) {
    // The position is held in a local: a store through p_ could change p_ itself for all the
    // compiler knows, which would have it read p_ again for every character.
    char* p = p_;
    char* const limit = s_ + kFieldTextMax - 1;
    while (*t != 0 && p < limit) *p++ = *t++;  // ends at t's zero or the limit
    *p = 0;
    p_ = p;
    return *this;
  }
  FieldText& text(const name_entry& n) {
    // The whole block is copied where it fits; the zeros behind the name are overwritten next
    // or end the text.
    if (s_ + kFieldTextMax - 1 - p_ < std::ptrdiff_t{kNameBlock}) return text(n.text);
    std::memcpy(p_, n.text, kNameBlock);
    p_ += n.length;
    return *this;
  }
  FieldText& number(int v) {          // as "%i"
    constexpr int kIntTextSize = 16;  // a sign, the ten digits of a 32-bit int, the zero
    char digits[kIntTextSize];
    *std::to_chars(digits, digits + kIntTextSize - 1, v).ptr = 0;
    return text(digits);
  }
  FieldText& two_digits(int v) {  // as "%02i"
    if (v >= 0 && v < 10) text("0");
    return number(v);
  }
  char* done() const { return s_; }

 private:
  char* s_;
  char* p_;
};

// The year of a reading plus its shift, B.C. for years of 0 and below (year 0 is 1 B.C.).
void write_year(FieldText& out, const tm16& t, int16_t shift) {
  const int year = 1900 + t.tm_year + shift;
  if (year >= 1) out.number(year);
  else out.number(1 - year).text(" B.C.");
}

int twelve_hour(const tm16& t) { return t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12; }

// The weekday, month and year items of a reading; render_wday, render_month and render_year
// show them for a time value.
char* weekday_text(char* s, const tm16& t) {
  return FieldText(s).text(name_at(kWeekdayNames, 7, t.tm_wday)).done();
}

char* month_text(char* s, const tm16& t) {
  return FieldText(s).text(name_at(kMonthNames, 12, t.tm_mon)).done();
}

char* year_text(char* s, const tm16& t, int16_t shift) {
  FieldText out(s);
  write_year(out, t, shift);
  return out.done();
}

char* render_calendar_item(char* s, int16_t item, time_value moment, int16_t shift) {
  const tm16 t = local_reading(moment);
  FieldText out(s);
  switch (item) {
    case kWeekday: return weekday_text(s, t);
    case kMonth: return month_text(s, t);
    case kYear: return year_text(s, t, shift);
    case kMonthDay: out.number(t.tm_mday); break;
    case kYearDay: out.number(t.tm_yday); break;
    case kHour: out.number(t.tm_hour); break;
    case kMinute: out.number(t.tm_min); break;
    case kSecond: out.number(t.tm_sec); break;
    case kAmPm: out.text(t.tm_hour >= 12 ? "PM" : "AM"); break;
    case kDate:
      out.text(name_at(kMonthNames, 12, t.tm_mon)).text(" ").number(t.tm_mday).text(", ");
      write_year(out, t, shift);
      break;
    case kTime: out.number(twelve_hour(t)).text(":").two_digits(t.tm_min); break;
    case kTimeS:
      out.number(twelve_hour(t)).text(":").two_digits(t.tm_min).text(":").two_digits(t.tm_sec);
      break;
    case kTimeM: out.number(t.tm_hour).text(":").two_digits(t.tm_min); break;
    case kTimeMS:
      out.number(t.tm_hour).text(":").two_digits(t.tm_min).text(":").two_digits(t.tm_sec);
      break;
    case kMonthN: out.number(t.tm_mon + 1); break;
    default: break;
  }
  return out.done();
}

// --- Numbers ----------------------------------------------------------------------------------

// Inserts a comma between groups of three digits, from the right, into a whole number of
// at most kPlainDigitsMax digits with an optional leading minus sign; end is its end.
void group_thousands(char* s, char* end) {
  char* digits = s[0] == '-' ? s + 1 : s;
  const int n = int(end - digits);
  if (n <= 3) return;
  const int commas = (n - 1) / 3;
  digits[n + commas] = 0;
  // Copy from the right; after every third digit one comma goes in, until the commas are spent.
  for (int from = n - 1, to = n + commas - 1, run = 0; to > from; from--, to--) {
    digits[to] = digits[from];
    if (++run == 3) {
      digits[--to] = ',';
      run = 0;
    }
  }
}

// Writes a whole number below kExactWholeLimit in magnitude, as "%.0f" writes it (a zero has no
// sign), with a comma between groups of three digits when comma is nonzero, and returns s. Its
// digits are counted first, so that they are written from the right straight into their places,
// a group of three at a time, and the commas need no second pass: every distance field of every
// redraw writes one.
constexpr double kExactWholeLimit = 9007199254740992.0;  // 2^53
constexpr int kExactDigitsMax = 16;                      // 2^53 has 16 digits
// 10^k for k digits; the last entry lies above every number written here and ends the count.
constexpr uint64_t kPowersOfTen[kExactDigitsMax + 1] = {
    1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000, 10000000000,
    100000000000, 1000000000000, 10000000000000, 100000000000000, 1000000000000000,
    10000000000000000};
static_assert(kPowersOfTen[kExactDigitsMax] > uint64_t(kExactWholeLimit), "the count of digits ends");
// The two digits of every number from 0 to 99.
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[size_t(2 * i)] = char('0' + i / 10);
    pairs[size_t(2 * i + 1)] = char('0' + i % 10);
  }
  return pairs;
}();
// Writes the three digits of g (0..999) at q.
void write_three(char* q, uint32_t g) {
  q[0] = char('0' + g / 100);
  std::memcpy(q + 1, &kDigitPairs[2 * (g % 100)], 2);
}
// The number of digits of u (below 2^53): from its bit length, as 1233 / 4096 is just below
// log10(2), and one comparison that tells 10^t from the numbers just below it. u | 1 has the
// digits of u (a power of ten is even) and at least one bit.
int digit_count(uint64_t u) {
  const uint64_t w = u | 1;
  const int t = ((64 - std::countl_zero(w)) * 1233) >> 12;
  return t + 1 - (w < kPowersOfTen[t] ? 1 : 0);
}

char* write_integer(char* s, int64_t v, int16_t comma) {
  char* p = s;
  if (v < 0) *p++ = '-';
  uint64_t u = v < 0 ? 0 - uint64_t(v) : uint64_t(v);
  const int digits = digit_count(u);
  char* q = p + digits + (comma ? (digits - 1) / 3 : 0);
  *q = 0;
  if (!comma) {
    // Two digits at a time from the right.
    for (; u >= 100; u /= 100) {
      q -= 2;
      std::memcpy(q, &kDigitPairs[2 * (u % 100)], 2);
    }
    if (u >= 10) std::memcpy(q - 2, &kDigitPairs[2 * u], 2);
    else q[-1] = char('0' + u);
    return s;
  }
  for (; u >= 1000; u /= 1000) {
    q -= 3;
    write_three(q, uint32_t(u % 1000));
    if (comma) *--q = ',';
  }
  // The leading group of one to three digits ends at q, which then stands at p.
  const uint32_t g = uint32_t(u);
  if (g >= 100) write_three(q - 3, g);
  else if (g >= 10) std::memcpy(q - 2, &kDigitPairs[2 * g], 2);
  else q[-1] = char('0' + g);
  return s;
}

// Writes a number below kPlainNumberLimit whole, as "%.0f" does, with thousands commas when comma
// is nonzero, and returns s. Below 2^53 the number rounded to the nearest whole (ties to even, as
// "%.0f" rounds in the same rounding mode) is exact in 64 bits and its digits are written
// directly, which costs a fraction of the formatted print that every field's refresh would
// otherwise pay; larger numbers go through the print. A value that rounds to zero becomes the
// integer 0, so it has no sign.
char* write_whole(char* s, double number, int16_t comma) {
  if (!(std::fabs(number) < kExactWholeLimit)) {
    const int n = std::snprintf(s, kFieldTextMax, "%.0f", number);
    if (comma) group_thousands(s, s + n);
    return s;
  }
  return write_integer(s, int64_t(std::nearbyint(number)), comma);
}

// The text of a distance in whole units: the number itself unless arithmetic applies. Without
// the arithmetic a count below 2^53 is exact as a double, and its digits are those of the count.
char* render_count(char* s, int64_t count, int16_t mult, float multiplier, int16_t comma) {
  const bool plain = mult < kAdd || mult > kDivide;
  constexpr int64_t kExactCountLimit = int64_t(kExactWholeLimit);
  if (plain && count < kExactCountLimit && count > -kExactCountLimit) return write_integer(s, count, comma);
  return render_number(s, apply_arithmetic(double(count), mult, multiplier), comma);
}

}  // namespace

char* render_number(char* s, double number, int16_t comma) {
  if (!(std::fabs(number) < kPlainNumberLimit)) {
    std::snprintf(s, kFieldTextMax, "%.*g", kShortFormDigits, number);
    return s;
  }
  return write_whole(s, number, comma);
}

char* render_wday(time_value per1, char* s) { return weekday_text(s, local_reading(per1)); }

char* render_month(time_value per1, char* s) { return month_text(s, local_reading(per1)); }

char* render_year(time_value per1, int16_t shift, char* s) {
  return year_text(s, local_reading(per1), shift);
}

// Bit 1 of comma is the field's daylight-saving rule, bit 0 its commas; other bits mean nothing.
// A field carries its own daylight-saving bit, and from this field on the readings (and the
// parses) follow it. Only the switch changes: the offset stays the user's own zone, so a field
// without daylight saving shows standard time where the user is, not the time of a fixed zone.
// The recorded zone text is left as it was.
void follow_field_daylight(int16_t comma) { yv::daylight = (comma >> 1) & 1; }

char* render_data(char* s, int32_t per1, int32_t per2, int16_t pya1, int16_t pya2,
                  int16_t operation, int16_t whatshow, int16_t format, float multiplier,
                  int16_t mult, int16_t comma) {
  const int16_t operationof = operation / kPlusAdded;
  operation %= kPlusAdded;
  follow_field_daylight(comma);
  comma &= 1;
  if (whatshow >= 1 && whatshow <= kUnitCount) format |= unit_bit(whatshow - 1);

  if (operation >= 0 && operation <= kLastDistanceOp) {
    int64_t dresult = distance_value(per1, per2, pya1, pya2, whatshow, format);
    if (operationof == 1) dresult++;
    return render_count(s, dresult, mult, multiplier, comma);
  }
  if (operation > kLastDistanceOp && operation <= kLastCalendarOp) {
    // A date is read at its true moment, so its weekday, year and hour are its own.
    return render_calendar_item(s, operation, per1 == 0 ? clock_now() : true_moment(per1, pya1), 0);
  }
  s[0] = 0;  // no such operation: the field shows nothing
  return s;
}
