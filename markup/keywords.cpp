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

// Unit lengths for conditions, in seconds, indexed by format bit 0 (seconds) to 6 (years).
constexpr int32_t kUnitSeconds[] = {1, 60, 3600, 86400, 604800, 2592000, 31536000};
constexpr int kUnitBits = sizeof kUnitSeconds / sizeof kUnitSeconds[0];

// The length of the finest unit that the format names; 1 second without a format word.
int32_t condition_unit(int16_t fchanged, int16_t format) {
  if (fchanged == 0) return 1;
  if (format == 0) format = FMT_SECONDS;
  for (int bit = 0; bit < kUnitBits; ++bit)
    if (format & (1 << bit)) return kUnitSeconds[bit];
  return 1;
}

int32_t truncate_to_unit(int32_t value, int32_t unit) { return value / unit * unit; }

// A year shift difference held in 16 bits: beyond that range (only dates tens of thousands of
// years apart) it stays at the largest multiple of 4, which keeps the order of the two dates.
constexpr int32_t kMaxShift = 32764;
int16_t shift_of(int32_t difference) {
  return static_cast<int16_t>(std::clamp(difference, -kMaxShift, kMaxShift));
}

// p1 shifted by `shift` years (a multiple of 4) is the moment p2; in 64 bits, since a shift of
// centuries moves p1 far beyond 32-bit seconds.
bool same_moment(int32_t p1, int32_t p2, int32_t shift) {
  int64_t blocks = shift / 4;
  return static_cast<int64_t>(p1) + blocks * kFourYears == p2;
}

// The condition of the two low bits of iftype: 0 equal, 1 later, 2 not later, 3 unequal.
bool condition_holds(int16_t iftype, int32_t p1, int32_t p2, int32_t shift) {
  bool c;
  switch (iftype & (IF_LATER | IF_NOT_LATER)) {
    case 0: c = same_moment(p1, p2, shift); break;
    case IF_LATER: c = greatert(p1, p2) != 0; break;
    case IF_NOT_LATER: c = greatert(p1, p2) == 0; break;
    default: c = !same_moment(p1, p2, shift); break;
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
  if (*p1 == 0) *p1 = clock_now();
  if (*p2 == 0) *p2 = clock_now();

  int32_t unit = condition_unit(fchanged, format);
  *p1 = truncate_to_unit(*p1, unit);
  *p2 = truncate_to_unit(*p2, unit);

  int32_t shift = static_cast<int32_t>(*py1) - *py2;
  *py1 = shift_of(shift);
  yeardiff = *py1;

  if (!condition_holds(*iftype, *p1, *p2, shift)) skip_to_endif();
}

// From a table: with no flags for the machine, std::popcount is a library call.
constexpr std::array<uint8_t, 256> kBitsOf = [] {
  std::array<uint8_t, 256> bits{};
  for (unsigned v = 0; v < 256; ++v) bits[v] = uint8_t(std::popcount(v));
  return bits;
}();

int bitsset(int f) { return kBitsOf[static_cast<unsigned>(f) & 0xFFu]; }
