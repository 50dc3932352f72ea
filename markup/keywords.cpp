// The field keywords: operation and direction words, weekdays, units, fillers, justification
// and format words, and the evaluation of conditional codes with the skip of a false one.
#include "markup/keywords.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "dates/date_parser.h"
#include "dates/local_time.h"
#include "markup/directives.h"
#include "markup/ob_stream.h"
#include "markup/reader.h"

namespace {

// --- Format letters ----------------------------------------------------------------------

constexpr keyword_value kFormatLetters[] = {
    {"Y", FMT_YEARS}, {"W", FMT_WEEKS}, {"D", FMT_DAYS}, {"H", FMT_HOURS}, {"S", FMT_SECONDS},
};

// The bit of every byte that is one of those letters, 0 for any other: a format word is read in
// one pass.
constexpr std::array<int16_t, 256> kFormatBitOf = [] {
  std::array<int16_t, 256> bit{};
  for (const keyword_value& letter : kFormatLetters)
    bit[static_cast<uint8_t>(letter.word[0])] = letter.value;
  return bit;
}();

// The bit of the letter M: months when another M or a coarser unit letter follows the first M,
// or when a Y stands directly before it; otherwise minutes.
int16_t m_bits(bool m_again, bool coarser_after, bool y_before) {
  if (m_again) return FMT_MONTHS | FMT_MINUTES;
  if (coarser_after || y_before) return FMT_MONTHS;
  return FMT_MINUTES;
}

// --- Conditions --------------------------------------------------------------------------

// A condition with a format word compares the two moments in the local calendar unit of the
// finest unit it names, format bit 0 (seconds) to 6 (years): the same local date for days, the
// same local hour for hours, the same week from Sunday for weeks, the calendar month or year.
// Without a format word it compares the moments to the second.
enum ConditionUnit { kBySecond, kByMinute, kByHour, kByDay, kByWeek, kByMonth, kByYear, kConditionUnits };

int condition_unit(int16_t fchanged, int16_t format) {
  if (fchanged == 0) return -1;
  if (format == 0) format = FMT_SECONDS;
  for (int bit = 0; bit < kConditionUnits; ++bit)
    if (format & (1 << bit)) return bit;
  return -1;
}

int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// The number of the local unit a moment lies in; without a unit, the moment itself.
int64_t unit_key(time_value t, int unit) {
  if (unit < 0) return t;
  const int64_t local = local_seconds_of(t);
  const int64_t day = floor_div(local, 86400);
  switch (unit) {
    case kBySecond: return local;
    case kByMinute: return floor_div(local, 60);
    case kByHour: return floor_div(local, 3600);
    case kByDay: return day;
    case kByWeek: return floor_div(day + 4, 7);  // 1 January 1970 was a Thursday, 4 days after a Sunday
    default: break;
  }
  const civil_date c = civil_from_days(day);
  return unit == kByMonth ? c.year * 12 + (c.month - 1) : c.year;
}

// A year shift difference held in 16 bits: beyond that range (only dates tens of thousands of
// years apart) it stays at the largest value, which keeps the order of the two dates.
constexpr int32_t kMaxShift = 32767;
int16_t shift_of(int32_t difference) {
  return static_cast<int16_t>(std::clamp(difference, -kMaxShift, kMaxShift));
}

// The condition of the two low bits of iftype on the keys of the two moments: 0 equal, 1 later,
// 2 not later, 3 unequal.
bool condition_holds(int16_t iftype, int64_t k1, int64_t k2) {
  bool c;
  switch (iftype & (IF_LATER | IF_NOT_LATER)) {
    case 0: c = k1 == k2; break;
    case IF_LATER: c = k1 > k2; break;
    case IF_NOT_LATER: c = k1 <= k2; break;
    default: c = k1 != k2; break;
  }
  if (iftype & IF_NOT) c = !c;
  return c;
}

// --- Skipping the text of a false condition -----------------------------------------------
// Every read moves mindex forward, except that getcaps may put back the one character that
// ended a run of blanks, so no byte is read more than twice and the skip ends by msize. The
// read budget states that bound and stops the skip even if a reader failed to advance.

constexpr char kEndWord[] = "ENDIF";
constexpr int kEndWordLength = sizeof kEndWord - 1;
constexpr int64_t kSkipReadSlack = 2;

int64_t skip_reads_left = 0;

bool skip_at_end() { return mindex >= msize || skip_reads_left <= 0; }

int skip_caps() {
  --skip_reads_left;
  return getcaps();
}

// Consumes raw characters up to and including the next percent sign; false at the end. They are
// read in place as nextchar reads them, each stepping over the 0 bytes before it, and each read
// counts once against the budget.
bool skip_past_percent() {
  const auto* text = reinterpret_cast<const uint8_t*>(mdata);
  const int32_t size = mdata != nullptr ? msize : 0;
  const int32_t end = msize;
  int32_t at = mindex;
  int64_t left = skip_reads_left;
  bool found = false;
  while (at < end && left > 0) {  // ends: each pass counts one read against the budget
    --left;
    while (at < size && text[at] == 0) ++at;
    if (at < size && text[at++] == '%') {
      found = true;
      break;
    }
  }
  mindex = at;
  skip_reads_left = left;
  return found;
}

// Reads one skipped code from its first character c through its closing percent sign (or the
// end of the text); true when its text begins with "ENDIF".
bool skipped_code_is_endif(int c) {
  char head[kEndWordLength];
  int kept = 0;
  for (;;) {
    if (kept < kEndWordLength) head[kept++] = static_cast<char>(c);
    if (skip_at_end()) break;
    c = skip_caps();
    if (c == '%' || c == 0) break;
  }
  return kept == kEndWordLength && std::memcmp(head, kEndWord, kEndWordLength) == 0;
}

// Skips the data text up to and including the next code that begins with "ENDIF", or to the
// end. A literal "%%" neither opens nor closes a code; skipped codes are not interpreted.
void skip_to_endif() {
  skip_reads_left = 2 * static_cast<int64_t>(std::max<int32_t>(msize, 0)) + kSkipReadSlack;
  while (skip_past_percent() && !skip_at_end()) {
    nocaps = 0;  // each code starts outside quotes, as the scanner reads it
    int c = skip_caps();
    if (c == '%') continue;
    if (c == ' ') c = skip_caps();
    if (skipped_code_is_endif(c)) break;
  }
  if (skip_reads_left <= 0) mindex = msize;
  nocaps = 0;
}

}  // namespace

int mproc(const char* word, int16_t* operation, int16_t* iftype) {
  const operation_word* w = find_word<kOperationWords>(word);
  if (w == nullptr) return 0;
  take_operation(*w, operation, iftype);
  return 1;
}

int more_proc(const char* word, int16_t* dow, int16_t* whatshow) {
  const keyword_value* w = nullptr;
  if ((w = find_word<kWeekdays>(word))) {
    take_more_word(more_table::Weekday, w->value, dow, whatshow);
  } else if ((w = find_word<kUnits>(word))) {
    take_more_word(more_table::Unit, w->value, dow, whatshow);
  } else if ((w = find_word<kFillers>(word))) {
    take_more_word(more_table::Filler, w->value, dow, whatshow);
  } else if ((w = find_word<kJustifications>(word))) {
    take_more_word(more_table::Justification, w->value, dow, whatshow);
  } else {
    return dos_proc(word) ? 1 : 0;
  }
  return 1;
}

void parse_format(const char* word, int16_t* fchanged, int16_t* format) {
  // Every character must add a bit of its own: this rejects stray characters and repeated
  // letters (M may stand twice, for months and minutes). A character that is no unit letter adds
  // none, and the M's add at most one each, so it rejects the word at once.
  int16_t bits = 0;
  int length = 0;
  int first_m = -1;
  bool m_again = false, coarser_after_m = false;
  for (; word[length] != 0; ++length) {
    const auto c = static_cast<uint8_t>(word[length]);
    if (c == 'M') {
      if (first_m >= 0) {
        m_again = true;
      } else {
        first_m = length;
      }
      continue;
    }
    const int16_t bit = kFormatBitOf[c];
    if (bit == 0) return;
    bits = static_cast<int16_t>(bits | bit);
    if (first_m >= 0 && (c == 'W' || c == 'D' || c == 'H')) coarser_after_m = true;
  }
  if (first_m >= 0)
    bits |= m_bits(m_again, coarser_after_m, first_m > 0 && word[first_m - 1] == 'Y');
  if (bitsset(bits) != length) return;
  *format = bits;
  *fchanged = 1;
}

void process_if(int16_t* iftype, int32_t* p1, int32_t* p2, int16_t* py1, int16_t* py2,
                int16_t fchanged, int16_t format) {
  // A date missing is the present moment; each is compared at its true moment.
  const time_value now = clock_now();
  const time_value m1 = *p1 == 0 ? now : true_moment(*p1, *py1);
  const time_value m2 = *p2 == 0 ? now : true_moment(*p2, *py2);
  if (*p1 == 0) *p1 = clamp_time(now);
  if (*p2 == 0) *p2 = clamp_time(now);

  const int unit = condition_unit(fchanged, format);
  *py1 = shift_of(static_cast<int32_t>(*py1) - *py2);
  yeardiff = *py1;

  if (!condition_holds(*iftype, unit_key(m1, unit), unit_key(m2, unit))) skip_to_endif();
}

// From a table: with no flags for the machine, std::popcount is a library call.
constexpr std::array<uint8_t, 256> kBitsOf = [] {
  std::array<uint8_t, 256> bits{};
  for (unsigned v = 0; v < 256; ++v) bits[v] = uint8_t(std::popcount(v));
  return bits;
}();

int bitsset(int f) { return kBitsOf[static_cast<unsigned>(f) & 0xFFu]; }
