// The markup scanner: copies the data text into the ob stream and reads each field code word
// by word through the recogniser chain, ending it with a condition or one field record.
#include "markup/scanner.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "dates/c_number.h"
#include "dates/date_parser.h"
#include "dates/local_time.h"
#include "markup/directives.h"
#include "markup/keywords.h"
#include "markup/ob_stream.h"
#include "markup/reader.h"

void (*parse_begun)() = nullptr;
bool code_memo_on = true;
bool direct_codes_on = true;
bool parse_keeps_scan = true;
int32_t parse_scanned_bytes = 0;

namespace {

// Every byte as itself: what getcaps hands on inside quotes.
constexpr std::array<uint8_t, 256> kSameByte = [] {
  std::array<uint8_t, 256> m{};
  for (int c = 0; c < 256; ++c) m[size_t(c)] = uint8_t(c);
  return m;
}();

// The bytes of plain text that the main scan copies as they stand: all but the tab, the carriage
// return, the percent sign, the field-code marker and 0.
constexpr std::array<bool, 256> kPlainText = [] {
  std::array<bool, 256> plain{};
  for (int c = 0; c < 256; ++c)
    plain[size_t(c)] = c != 0 && c != '\t' && c != '\r' && c != '%' && c != kFieldMarker;
  return plain;
}();

// The bytes that getcaps hands on as one character each, with no state to change: outside
// quotes those that caps neither turns into a blank nor flips the quotes with, inside quotes
// all but the closing quote; in neither the percent sign that ends a code or the 0 that nextchar
// steps over. A field text is mostly such runs.
constexpr std::array<bool, 256> kPlainWordByte = [] {
  std::array<bool, 256> plain{};
  for (int c = 0; c < 256; ++c)
    plain[size_t(c)] = c != 0 && c != '"' && c != '%' && kCapsOf[size_t(c)] != ' ';
  return plain;
}();
constexpr std::array<bool, 256> kPlainQuotedByte = [] {
  std::array<bool, 256> plain{};
  for (int c = 0; c < 256; ++c) plain[size_t(c)] = c != 0 && c != '"' && c != '%';
  return plain;
}();

// The state of one field code that starts afresh in every code (reset_code), held apart so that
// it is cleared as a whole.
struct CodeState {
  int32_t p2 = 0;              // the date before it in the same code
  int16_t py2 = 0;             // its year shift
  int16_t operation_old = 0;   // operation when the code began
  int16_t whatshow_old = 0;    // unit when the code began
  int16_t operationof = 0;     // 1 after "PLUS"
  int16_t fchanged = 0;        // 1 when a format word was accepted
  int16_t instance_per = 0;    // date slots taken, later time values worked out
  float multiplier = 0;        // the number word's value
  int16_t mult = 0;            // arithmetic code
  int16_t dow = 0;             // weekday code
  int16_t pm = 0;              // 1 after "PM", 2 after "AM"
  int16_t doif = 0;            // 1 after "IF"
  int16_t iftype = 0;          // condition bits
};

// The state of the field codes of one parse: what carries over from one code to the next, the
// code's own state, and its date words (of which instance_per count).
struct FieldState : CodeState {
  int16_t comma = 1;      // 1: group digits with commas
  int16_t dlight = 1;     // 1: apply daylight saving time; a parse starts with the zone's own
  int16_t operation = 0;  // operation code
  int16_t whatshow = 0;   // unit code
  int16_t format = 0;     // format bit set
  int32_t p1 = 0;         // the field's last date
  int16_t py1 = 0;        // its year shift

  char slot[kDateSlots][kDateWordSize] = {};  // the date words, in order
  bool slot_now[kDateSlots] = {};             // the slot stands for "NOW"
};

// What the code being read did, for the code memo: how many dates it parsed, whether it set the field's last date (p1, py1) itself and whether it took the one the
// codes before it left.
int code_dates = 0;
bool code_p1_set = false;
// What the parse so far did to the date parser's and the stream's state that a parse does not
// reset as it starts: a date parsed (yeardiff), a date recorded (last_date), the marker met
// (obsaved); and the last caption it handed the hook.
bool parse_dated = false;
bool parse_recorded = false;
bool parse_marked = false;
bool parse_captioned = false;
char parse_caption[kCaptionSize];
// How many markers the parse has met and captions it has handed on so far: a scan taken up from
// the last parse's marks behind an edit tells by them what came after the place it takes up.
uint32_t parse_markers = 0;
uint32_t parse_captions = 0;
bool code_took_p1 = false;

void reset_code(FieldState& f) {
  static_cast<CodeState&>(f) = CodeState{};
  f.operation_old = f.operation;
  f.whatshow_old = f.whatshow;
}

// Copies at most size - 1 characters of src into dst and terminates it: input beyond a buffer
// is cut there.
void copy_cut(char* dst, int size, const char* src) {
  int n = 0;
  while (n < size - 1 && src[n] != '\0') {
    dst[n] = src[n];
    ++n;
  }
  dst[n] = '\0';
}

// --- Eight bytes at a time ---------------------------------------------------------------------
// Field texts are read and words compared as 64-bit values, the first byte lowest whatever the
// machine's byte order. The tests of bytes below work on all eight at once: each byte's sum
// stays below 256 (a value of at most 127 plus at most 128), so no carry crosses into the next.

constexpr uint64_t kOnes = 0x0101010101010101u;
constexpr uint64_t kHighBits = kOnes * 0x80;

constexpr uint64_t swap_if_big(uint64_t v) {
  if constexpr (std::endian::native == std::endian::big) {
    uint64_t swapped = 0;
    for (int k = 0; k < 8; ++k) swapped |= ((v >> (8 * k)) & 0xFF) << (8 * (7 - k));
    return swapped;
  }
  return v;
}

uint64_t load_le(const void* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return swap_if_big(v);
}

void store_le(void* p, uint64_t v) {
  v = swap_if_big(v);
  std::memcpy(p, &v, sizeof v);
}

// The high bit of every byte of x that is lowest or above and not the byte other.
template <uint8_t lowest, uint8_t other>
constexpr uint64_t at_least_and_not(uint64_t x) {
  const uint64_t low = x & ~kHighBits;
  const uint64_t at_least = (low + kOnes * (0x80 - lowest)) | x;
  const uint64_t e = x ^ (kOnes * other);
  const uint64_t not_other = ((e & ~kHighBits) + ~kHighBits) | e;
  return at_least & not_other & kHighBits;
}

// The high bit of every byte of x that is sure to be a plain word byte outside quotes: 0x2A
// ("*") or above and not "=". All that caps turns into blanks, the quote, the percent sign and
// 0 lie below; a few plain bytes there ("!", "#", "&" ...) are left to the byte-wise reading.
constexpr uint64_t sure_plain_bytes(uint64_t x) { return at_least_and_not<0x2A, '='>(x); }

// The high bit of every byte of x that is sure to be plain text: 0x0E or above and not the
// percent sign. The other bytes that end a run of plain text lie below; so does the line feed,
// which is left to the byte-wise scan.
constexpr uint64_t sure_plain_text(uint64_t x) { return at_least_and_not<0x0E, '%'>(x); }

// The high bit of every byte of x that is a blank.
constexpr uint64_t blank_bytes(uint64_t x) {
  const uint64_t e = x ^ (kOnes * ' ');
  return ~(((e & ~kHighBits) + ~kHighBits) | e) & kHighBits;
}

// x with its bytes "a" to "z" upper-cased, every other byte as it is.
constexpr uint64_t upper_bytes(uint64_t x) {
  const uint64_t low = x & ~kHighBits;
  const uint64_t from_a = low + kOnes * (0x80 - 'a');
  const uint64_t past_z = low + kOnes * (0x80 - 'z' - 1);
  const uint64_t lower = from_a & ~past_z & ~x & kHighBits;
  return x ^ (lower >> 2);  // the high bit moved down to the case bit, 0x20
}

// They agree with the byte tables on every byte value.
constexpr bool eight_byte_tests_agree() {
  for (int c = 0; c < 256; ++c) {
    const uint64_t x = kOnes * uint64_t(c);
    const bool sure = sure_plain_bytes(x) == kHighBits;
    if (sure_plain_bytes(x) != (sure ? kHighBits : 0)) return false;
    if (sure && !kPlainWordByte[size_t(c)]) return false;
    if (blank_bytes(x) != (c == ' ' ? kHighBits : 0)) return false;
    const uint64_t text = sure_plain_text(x);
    if (text != 0 && (text != kHighBits || !kPlainText[size_t(c)])) return false;
    if (kPlainWordByte[size_t(c)] && upper_bytes(x) != kOnes * kCapsOf[size_t(c)]) return false;
  }
  return true;
}
static_assert(eight_byte_tests_agree(), "the eight-byte tests read bytes as caps does");

// The bytes of a word of the field text that may be read at once: the text is followed by as many
// bytes of 0, so that from any word on this many bytes are readable.
constexpr size_t kKeyBytes = 16;
static_assert(kKeyBytes < kDateWordSize, "a date slot holds as many bytes and its end");

// A word is told by its length and its first sixteen bytes, held as two 64-bit values with the
// first byte lowest and the bytes past the word's end 0. No keyword is longer (checked below),
// so two compares of these values and of the length say whether a word is a keyword; a longer
// word is none.
struct word_bits {
  uint64_t head = 0;  // bytes 0 to 7
  uint64_t tail = 0;  // bytes 8 to 15
};

constexpr word_bits bits_of_chars(const char* w, size_t n) {
  word_bits b;
  for (size_t k = 0; k < n && k < kKeyBytes; ++k) {
    const uint64_t c = static_cast<unsigned char>(w[k]);
    if (k < 8) {
      b.head |= c << (8 * k);
    } else {
      b.tail |= c << (8 * (k - 8));
    }
  }
  return b;
}

// The low k bytes of a value set, for k from 0 up (8 or more: all of them).
uint64_t low_bytes(size_t k) { return k >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * k)) - 1; }

// The bits of the word of n characters at w whose first eight bytes are `first`; sixteen bytes
// from w must be readable.
word_bits bits_of_word(const char* w, uint64_t first, size_t n) {
  return {first & low_bytes(n), n > 8 ? load_le(w + 8) & low_bytes(n - 8) : 0};
}

// --- Words and numbers -----------------------------------------------------------------------

bool starts_date_or_number(const char* word) {
  const char c = word[0];
  return (c >= '0' && c <= '9') || c == '@' || c == '/' || c == '.';
}

// The word of n characters holds "/", "@" or ":".
bool is_date_word(const char* word, size_t n) {
  for (size_t k = 0; k < n; ++k)
    if (word[k] == '/' || word[k] == '@' || word[k] == ':') return true;
  return false;
}

// Narrows to the 32-bit multiplier; a value beyond its range becomes an infinity rather than
// an undefined conversion.
float to_float(double d) {
  using limits = std::numeric_limits<float>;
  if (d > limits::max()) return limits::infinity();
  if (d < -limits::max()) return -limits::infinity();
  return static_cast<float>(d);
}

// The longest word of digits alone that is read as an integer: its value and every product on the
// way are exact in an int32_t, and so in a double, which is what the full reading gives as well.
constexpr size_t kIntegerDigits = 9;

// The value of a number word of n characters: its leading decimal number as atof reads it in the
// C locale (a point before the decimals, whatever the locale), with a "0" put in front of a
// leading ".".
float number_word(const char* word, size_t n) {
  if (n <= kIntegerDigits) {
    int32_t value = 0;
    size_t k = 0;
    while (k < n && word[k] >= '0' && word[k] <= '9') value = value * 10 + (word[k++] - '0');
    if (k == n && n > 0) return to_float(value);
  }
  char text[kWordSize + 1];
  if (word[0] == '.') {
    text[0] = '0';
    copy_cut(text + 1, kWordSize, word);
  } else {
    copy_cut(text, kWordSize, word);
  }
  return to_float(read_c_number(text));
}

// Takes the next date slot, if one is left, for the word of length n with the bits b, cut to
// the slot. "NOW" takes a slot without a text. A word shorter than its bits, as dates are, is
// stored from them: they hold its bytes and the 0 behind it.
void store_date(FieldState& f, const char* word, size_t n, const word_bits& b, bool now) {
  if (f.instance_per >= kDateSlots) return;
  char* slot = f.slot[f.instance_per];
  if (now) {
    slot[0] = '\0';
  } else if (n < kKeyBytes) {
    store_le(slot, b.head);
    store_le(slot + 8, b.tail);
  } else {
    const size_t kept = std::min(n, size_t{kDateWordSize - 1});
    std::memcpy(slot, word, kept);
    slot[kept] = '\0';
  }
  f.slot_now[f.instance_per] = now;
  ++f.instance_per;
}

// The scanner's own keywords, in the chain's order.
enum class Own : uint8_t { Plus, Comma, Now, NoComma, Dst, NoDst, If, Not, Am, Pm, On };
struct own_keyword {
  const char* word;
  Own what;
};
constexpr own_keyword kOwnWords[] = {
    {"PLUS", Own::Plus},       {"COMMA", Own::Comma},      {"C", Own::Comma},
    {"NOW", Own::Now},         {"NOCOMMA", Own::NoComma},  {"NC", Own::NoComma},
    {"NO_COMMA", Own::NoComma}, {"DST", Own::Dst},         {"NODST", Own::NoDst},
    {"IF", Own::If},           {"NOT", Own::Not},          {"AM", Own::Am},
    {"PM", Own::Pm},           {"ON", Own::On},            {"IS", Own::On},
};

void own_word(FieldState& f, Own what, const char* w) {
  switch (what) {
    case Own::Plus: f.operationof = 1; break;
    case Own::Comma: f.comma = 1; break;
    case Own::Now:
      f.p1 = 0;
      f.py1 = 0;
      code_p1_set = true;
      store_date(f, w, 0, word_bits{}, true);
      break;
    case Own::NoComma: f.comma = 0; break;
    case Own::Dst: f.dlight = 1; break;
    case Own::NoDst: f.dlight = 0; break;
    case Own::If: f.doif = 1; break;
    case Own::Not: f.iftype |= IF_NOT; break;
    case Own::Am: f.pm = 2; break;
    case Own::Pm: f.pm = 1; break;
    case Own::On: f.iftype &= IF_NOT; break;
  }
}

struct arithmetic_word {
  const char* word;
  int16_t mult;
};
constexpr arithmetic_word kArithmeticWords[] = {
    {"*", MULT_MUL}, {"/", MULT_DIV}, {"+", MULT_ADD}, {"-", MULT_SUB},
};

// --- Which link of the chain takes a word -----------------------------------------------------
// Every word of a code is offered to the chain, and most are taken late or by no keyword table
// at all (dates, numbers, format words). One table of every keyword, built by the compiler in the
// chain's order, says at once which link takes a word: the first whose table holds it. Between
// the caption words and the words of more_proc the chain takes dates and numbers, which begin
// with a digit, "@", "/" or "."; no word of more_proc does (checked below), so the order holds.

constexpr char kRemWord[] = "REM";

// More: a word of more_proc's own tables; Display: one of the words dos_proc takes whole (the
// default look or a command word), applied from its entry here rather than looked up again.
enum class Link : uint8_t { Own, Operation, Rem, Arithmetic, Caption, More, Display };

struct chain_entry {
  const char* word = nullptr;
  uint8_t length = 0;          // 0: an empty slot (every keyword has a character; a test of the
                               // length, unlike one of the address, is a constant expression
                               // in every build, the sanitizers' too)
  Link link = Link::Own;
  int16_t value = 0;  // the action of an own word, the code of an arithmetic sign, a More value
  more_table table = more_table::Filler;     // the table of a More word
  const operation_word* operation = nullptr;  // the entry of an operation word
  const command_word* command = nullptr;      // the entry of a command word; none for the default look
  word_bits bits{};                           // the word's bytes, as a word of a code is read
};

constexpr size_t kChainSlots = 512;  // a power of two, more than twice the keywords
static_assert(std::has_single_bit(kChainSlots), "the slot is the top bits of a product");
using chain_table = std::array<chain_entry, kChainSlots>;

// The first slot to try for a word: the top bits of its bytes and length mixed by a multiply.
constexpr size_t first_slot(const word_bits& b, size_t n) {
  const uint64_t mixed = (b.head ^ (b.tail * 31) ^ n) * 0x9E3779B97F4A7C15u;
  return static_cast<size_t>(mixed >> (64 - std::countr_zero(kChainSlots)));
}

constexpr size_t word_length(const char* w) {
  size_t n = 0;
  while (w[n] != 0) ++n;
  return n;
}

// A word that an earlier link holds already keeps that link.
constexpr void add_word(chain_table& t, const chain_entry& entry) {
  const size_t n = word_length(entry.word);
  const word_bits b = bits_of_chars(entry.word, n);
  for (size_t i = first_slot(b, n);; i = (i + 1) % kChainSlots) {  // ends: empty slots
    chain_entry& e = t[i];
    if (e.length == 0) {
      e = entry;
      e.length = static_cast<uint8_t>(n);
      e.bits = b;
      return;
    }
    if (e.length == n && e.bits.head == b.head && e.bits.tail == b.tail) return;
  }
}

constexpr void add_word(chain_table& t, const char* w, Link link, int16_t value = 0) {
  add_word(t, chain_entry{w, 0, link, value});
}

template <const auto& Table>
constexpr void add_words(chain_table& t, Link link) {
  for (const auto& e : Table) add_word(t, e.word, link);
}

template <const auto& Table>
constexpr void add_more_words(chain_table& t, more_table table) {
  for (const keyword_value& e : Table) add_word(t, chain_entry{e.word, 0, Link::More, e.value, table});
}

constexpr chain_table kChain = [] {
  chain_table t{};
  for (const own_keyword& e : kOwnWords) add_word(t, e.word, Link::Own, int16_t(e.what));
  for (const operation_word& e : kOperationWords)
    add_word(t, chain_entry{e.word, 0, Link::Operation, 0, more_table::Filler, &e});
  add_word(t, kRemWord, Link::Rem);
  for (const arithmetic_word& e : kArithmeticWords) add_word(t, e.word, Link::Arithmetic, e.mult);
  add_words<kCaptionWords>(t, Link::Caption);
  add_more_words<kWeekdays>(t, more_table::Weekday);
  add_more_words<kUnits>(t, more_table::Unit);
  add_more_words<kFillers>(t, more_table::Filler);
  add_more_words<kJustifications>(t, more_table::Justification);
  add_word(t, kDefaultLookWord, Link::Display);
  for (const command_word& e : kCommandWords)
    add_word(t, chain_entry{e.word, 0, Link::Display, 0, more_table::Filler, nullptr, &e});
  return t;
}();

constexpr bool more_words_begin_with_letters() {
  for (const chain_entry& e : kChain)
    if (e.length != 0 && (e.link == Link::More || e.link == Link::Display) &&
        !(e.word[0] >= 'A' && e.word[0] <= 'Z'))
      return false;
  return true;
}
static_assert(more_words_begin_with_letters(), "a date or number would take a word of more_proc first");

constexpr bool begins_with_digit(const char* w) { return w[0] >= '0' && w[0] <= '9'; }

constexpr bool no_keyword_begins_with_a_digit() {
  for (const chain_entry& e : kChain)
    if (e.length != 0 && begins_with_digit(e.word)) return false;
  return true;
}
static_assert(no_keyword_begins_with_a_digit(), "a word beginning with a digit is never looked up");

constexpr bool keywords_fit_their_bits() {
  for (const chain_entry& e : kChain)
    if (e.length > kKeyBytes) return false;
  return true;
}
static_assert(keywords_fit_their_bits(), "a keyword is told by its first sixteen bytes");

constexpr size_t chain_words() {
  size_t n = 0;
  for (const chain_entry& e : kChain) n += e.length != 0;
  return n;
}
static_assert(2 * chain_words() < kChainSlots, "the table keeps most slots empty");

// The bits of every slot's keyword, all 0 in an empty one: what a lookup probes, kept apart from
// the entries, so that the probes read a third of the bytes and stay in the cache while the text
// streams through it. A word has no 0 byte and its bits are 0 past its end, so for a word of at
// most sixteen characters equal bits are an equal word; and an empty slot has a 0 first byte,
// which no keyword has.
constexpr std::array<word_bits, kChainSlots> kChainKeys = [] {
  std::array<word_bits, kChainSlots> keys{};
  for (size_t i = 0; i < kChainSlots; ++i) keys[i] = kChain[i].bits;
  return keys;
}();

// The keyword entry of the word of n characters with the bits b, or null.
const chain_entry* chain_word(const word_bits& b, size_t n) {
  if (n > kKeyBytes) return nullptr;
  for (size_t i = first_slot(b, n);; i = (i + 1) % kChainSlots) {  // ends: the table has empty slots
    const word_bits& k = kChainKeys[i];
    if (k.head == 0) return nullptr;
    if (k.head == b.head && k.tail == b.tail) return &kChain[i];
  }
}

enum class Offer { Taken, EndCode };

// Offers one word to the chain, in its fixed order; the first that matches takes it.
// rest and i are the field text behind the word and the position in it, for a caption.
// b: the word's bits; sixteen bytes from w must be readable.
Offer offer_word(FieldState& f, const char* w, size_t n, const word_bits& b, const char* rest,
                 int* i) {
  // No keyword begins with a digit (checked with the table), so such a word, a date or a number
  // mostly, is not looked up.
  const chain_entry* e = begins_with_digit(w) ? nullptr : chain_word(b, n);
  if (e != nullptr) {
    switch (e->link) {
      case Link::Own: own_word(f, Own(e->value), w); return Offer::Taken;
      case Link::Operation: take_operation(*e->operation, &f.operation, &f.iftype); return Offer::Taken;
      case Link::Rem: return Offer::EndCode;
      case Link::Arithmetic: f.mult = e->value; return Offer::Taken;
      case Link::Caption: take_caption(rest, i); return Offer::Taken;
      case Link::More: take_more_word(e->table, e->value, &f.dow, &f.whatshow); return Offer::Taken;
      case Link::Display:
        if (e->command != nullptr) {
          put_command(e->command->command, e->command->argument);
        } else {
          default_look();
        }
        return Offer::Taken;
    }
  }
  if (starts_date_or_number(w)) {
    if (is_date_word(w, n)) {
      store_date(f, w, n, b, false);
    } else {
      f.multiplier = number_word(w, n);
    }
    return Offer::Taken;
  }
  // Of more_proc's words only a border directive is left: a prefix and a rest, which no table
  // holds.
  constexpr size_t kPrefix = sizeof kBorderPrefix - 1;
  if (n >= kPrefix && std::memcmp(w, kBorderPrefix, kPrefix) == 0 &&
      more_proc(w, &f.dow, &f.whatshow))
    return Offer::Taken;
  parse_format(w, &f.fchanged, &f.format);
  return Offer::Taken;
}

// --- Dates -----------------------------------------------------------------------------------

// 1 for a date, 2 for a time of day, 3 for both, 0 for neither (and for "NOW").
int slot_kind(const FieldState& f, int s) {
  if (f.slot_now[s]) return 0;
  return (std::strchr(f.slot[s], '/') ? 1 : 0) + (std::strchr(f.slot[s], ':') ? 2 : 0);
}

// Parses a date text into p1/py1, the year shift read right after the call.
void parse_into_p1(FieldState& f, const char* text, int16_t pm) {
  ++code_dates;
  parse_dated = true;
  if (getlastdate > 0) parse_recorded = true;
  f.p1 = parse_date(text, f.dow, f.operation, pm, f.doif);
  f.py1 = yeardiff;
  code_p1_set = true;
}

// Parses slot s alone into p1/py1; a "NOW" slot is the current time, 0 with offset 0.
void parse_slot(FieldState& f, int s) {
  if (f.slot_now[s]) {
    f.p1 = 0;
    f.py1 = 0;
      code_p1_set = true;
  } else {
    parse_into_p1(f, f.slot[s], f.pm);
  }
}

void push_p1(FieldState& f) {
  f.p2 = f.p1;
  f.py2 = f.py1;
}

// The date word, "@", the time word, cut to the joined buffer: written there at once.
void join_date_time(char* joined, const char* date, const char* time) {
  constexpr size_t kRoom = kJoinedDateSize - 1;
  size_t n = 0;
  for (; n < kRoom && date[n] != '\0'; ++n) joined[n] = date[n];
  if (n < kRoom) joined[n++] = '@';
  for (; n < kRoom && *time != '\0'; ++time) joined[n++] = *time;
  joined[n] = '\0';
}

// Two or more slots: every date-only or time-only word pairs with the first later word of the
// other kind; the rest are parsed alone. Returns the number of values worked out.
int16_t pair_slots(FieldState& f) {
  f.p1 = 0;
  f.py1 = 0;
      code_p1_set = true;
  int16_t values = 0;
  for (int s = 0; s < f.instance_per; ++s) {
    const int kind = slot_kind(f, s);
    if (kind == 1 || kind == 2) {
      for (int t = s + 1; t < f.instance_per; ++t) {
        if (kind + slot_kind(f, t) != 3) continue;
        char joined[kJoinedDateSize];
        if (kind == 1) {
          join_date_time(joined, f.slot[s], f.slot[t]);
        } else {
          join_date_time(joined, f.slot[t], f.slot[s]);
        }
        push_p1(f);
        parse_into_p1(f, joined, f.pm);
        ++values;
        break;
      }
    } else {
      push_p1(f);
      parse_slot(f, s);
      ++values;
    }
  }
  return values;
}

void work_out_dates(FieldState& f) {
  if (f.instance_per >= 2) {
    f.instance_per = pair_slots(f);
  } else if (f.instance_per == 1) {
    parse_slot(f, 0);
  }
  if (f.instance_per <= 1) {
    f.p2 = 0;
    f.py2 = 0;
  }
  if (f.instance_per == 0 && f.dow > 0) parse_into_p1(f, "0:0", 0);
  if (f.instance_per == 1 && f.dow > 0) parse_slot(f, 0);
  if (f.operation >= OP_WEEKDAY && f.operation <= OP_MONTHN && f.instance_per == 0) {
    f.p1 = 0;
    f.py1 = 0;
      code_p1_set = true;
  }
}

// --- Finishing a code ------------------------------------------------------------------------

// The unit named by a format of exactly one unit bit: bit 2^k is unit k + 1; else 0.
int16_t unit_of_format(int16_t format) {
  for (int k = 0; k < 7; ++k) {
    if (format == (1 << k)) return static_cast<int16_t>(k + 1);
  }
  return UNIT_NONE;
}

void put_field_record(const FieldState& f) {
  if (!code_p1_set) code_took_p1 = true;
  render_struct r{};
  r.per1 = f.p1;
  r.per2 = f.p2;
  r.pya1 = f.py1;
  r.pya2 = f.py2;
  r.operation = static_cast<int16_t>(f.operationof * kPlusFlag + f.operation);
  r.whatshow = f.whatshow;
  r.format = f.format;
  r.multiplier = f.multiplier;
  r.mult = f.mult;
  r.comma = static_cast<int16_t>(f.dlight * 2 + f.comma);
  putrecord(r);
}

void finish_code(FieldState& f) {
  work_out_dates(f);
  if (f.fchanged == 1 && f.whatshow == UNIT_NONE) f.whatshow = unit_of_format(f.format);
  if (f.doif == 1 && f.instance_per >= 1) {
    const int32_t at = mindex;
    process_if(&f.iftype, &f.p1, &f.p2, &f.py1, &f.py2, f.fchanged, f.format);
    if (mindex < at) mindex = at;  // a skip only ever moves on, so the scan always ends
    f.p1 = 0;
    f.py1 = 0;
      code_p1_set = true;
    f.iftype = 0;
    return;
  }
  if (f.fchanged == 0 && f.instance_per == 0 && f.operation == f.operation_old &&
      f.whatshow == f.whatshow_old) {
    return;  // it only changed settings or wrote command escapes
  }
  put_field_record(f);
}

// --- Reading a field code --------------------------------------------------------------------

// Stands for the first character of a field text that begins with a byte getcaps hands on as it
// reads it: the reading of the run takes it, so that the text is stored in blocks from its start.
constexpr int kRunBegins = -1;

// Reads the field text through r up to the closing "%" or the end of the data text, and stores
// the reader's place. The first character, unless it is kRunBegins, is stored whatever it is;
// the text is cut at its buffer, the rest still consumed. Ends: every read advances mindex until
// msize, where getcaps returns 0. Returns the text's length.
int read_field_text(CapsReader& r, char* text, int first) {
  int n = 0;
  int c = first;
  do {
    if (c != kRunBegins && n < kFieldTextSize - 1) text[n++] = static_cast<char>(c);
    // The run that getcaps would hand on unchanged, a character at a time, is taken at once: as
    // far as the buffer has room, and read on without keeping it beyond. Ends: at moves on.
    const std::array<bool, 256>& plain = r.quoted == 0 ? kPlainWordByte : kPlainQuotedByte;
    const std::array<uint8_t, 256>& mapped = r.quoted == 0 ? kCapsOf : kSameByte;
    // Outside quotes a lone blank between two such bytes is taken with them: getcaps would hand
    // it on as one blank and go on with the byte behind it. There eight bytes are taken at a
    // time, as far as they are sure to be plain or such a blank; the eight upper-cased bytes are
    // stored whole (the room allows it), those behind the taken ones written over later or left
    // behind the text's end.
    const int32_t room_end = std::min(r.size, r.at + (kFieldTextSize - 1 - n));
    while (r.at < room_end) {
      if (r.quoted == 0 && room_end - r.at >= 8) {
        const uint64_t x = load_le(r.text + r.at);
        store_le(text + n, upper_bytes(x));
        const uint64_t sure = sure_plain_bytes(x);
        const uint64_t unsure = ~(sure | (blank_bytes(x) & (sure >> 8))) & kHighBits;
        const int k = unsure == 0 ? 8 : std::countr_zero(unsure) / 8;
        n += k;
        r.at += k;
        if (k == 8) continue;
      }
      const uint8_t b = r.text[r.at];
      if (plain[b]) {
        text[n++] = static_cast<char>(mapped[b]);
      } else if (r.quoted == 0 && kCapsOf[b] == ' ' && r.at + 1 < r.size &&
                 kPlainWordByte[r.text[r.at + 1]]) {
        text[n++] = ' ';
      } else {
        break;
      }
      ++r.at;
    }
    if (n == kFieldTextSize - 1)
      while (r.at < r.size && plain[r.text[r.at]]) ++r.at;
    // The closing percent sign, as a run mostly ends, is taken as getcaps takes it, in quotes or
    // not.
    if (r.at < r.size && r.text[r.at] == '%') {
      ++r.at;
      break;
    }
    c = r.get();
  } while (c != '%' && c != 0);
  r.store();
  if (n > 0 && text[n - 1] == ' ') --n;
  text[n] = '\0';
  // Only the first character can be 0 (a code that the end of the data text cut off): every
  // later one ended the reading instead.
  return text[0] == '\0' ? 0 : n;
}

// The bytes of x that are 0 or a blank get their high bit set: the first such byte exactly, those
// after it perhaps too (a borrow runs upwards only). What ends a word in the field text. The two
// are the only bytes with no bit but the blank's, so one test of zero bytes, with that bit
// cleared, finds both.
constexpr uint64_t word_end_bytes(uint64_t x) {
  const uint64_t y = x & ~(kOnes * ' ');
  return (y - kOnes) & ~y & kHighBits;
}

// Over every pair of bytes in front of six plain ones, the first byte it sets is the first 0 or
// blank.
constexpr bool word_ends_agree() {
  for (uint64_t a = 0; a < 256; ++a) {
    for (uint64_t b = 0; b < 256; ++b) {
      const uint64_t ends = word_end_bytes(a | b << 8 | (kOnes * 'A') << 16);
      const auto is_end = [](uint64_t c) { return c == 0 || c == ' '; };
      const int expected = is_end(a) ? 0 : is_end(b) ? 1 : 8;
      if ((ends == 0 ? 8 : std::countr_zero(ends) / 8) != expected) return false;
    }
  }
  return true;
}
static_assert(word_ends_agree(), "a word ends at its first 0 or blank");

// Splits the field text (of length len) at single blanks and offers each word to the chain; false when "REM"
// ended the code. Ends: every word moves the position past its end.
// Each word is ended in place, its blank turned into the terminating 0: a word of the field text
// always fits a word's buffer, and what the chain reads behind a word starts after that blank.
// The text is followed by kKeyBytes bytes of 0, so that a word's end is found and its bits are
// read eight bytes at a time; behind the last word the chain reads "" there, as at the text's
// end, and the position past its end ends the split.
static_assert(kFieldTextSize <= kWordSize, "a word of a field text is never cut");
bool read_words(FieldState& f, char* text, int len) {
  int i = 0;
  for (;;) {
    const char* word = text + i;
    // The word's first eight bytes, read once to find its end and for its bits, which are read
    // before the word's end is written.
    const uint64_t first = load_le(word);
    uint64_t ends = word_end_bytes(first);
    int j = i;
    while (ends == 0) ends = word_end_bytes(load_le(text + (j += 8)));  // ends: the 0 at len
    j += std::countr_zero(ends) / 8;
    const size_t n = size_t(j - i);
    const word_bits bits = bits_of_word(word, first, n);
    text[j] = '\0';
    const int after = j + 1;
    i = after;
    if (offer_word(f, word, n, bits, text + after, &i) == Offer::EndCode) return false;
    if (i < after) i = after;  // the position only ever moves on
    if (i >= len) return true;
  }
}

// --- Codes of two keywords and a date, read directly -------------------------------------------
// Most codes name a unit, an operation and a date, "%Days Until 12/25/2026%": two words of letters
// and a word of digits and "/" (a digit first, a "/" in it), one blank after each of the first two
// and the closing percent sign right after the date. The reading of such a code gives the words
// upper-cased, in that order, and no more: so the code is read here from its bytes, each word
// offered as the chain would take it, when both keywords are words of more_proc's tables or
// operation words (no other link takes a word of letters in a way that reads on behind it or
// skips text). Any other code, or one within kDirectCodeRead bytes of the text's end, is read
// through the chain, nothing changed.

constexpr int kDirectWordMax = 16;    // the longest keyword (a word is told by sixteen bytes)
constexpr int kDirectDateMax = 15;    // a date word shorter than its bits, stored from them
// The bytes the reading below may load from the code on: two words and their blanks (17 each),
// then the date's sixteen bytes.
constexpr int32_t kDirectCodeRead = 2 * (kDirectWordMax + 1) + 16;

// The high bit of every byte of x that is a letter, "A" to "Z" or "a" to "z": with the case bit
// set, exactly those lie in "a" to "z".
constexpr uint64_t letter_bytes(uint64_t x) {
  const uint64_t low = (x | kOnes * 0x20) & ~kHighBits;
  const uint64_t from_a = low + kOnes * (0x80 - 'a');
  const uint64_t past_z = low + kOnes * (0x80 - 'z' - 1);
  return from_a & ~past_z & ~x & kHighBits;
}

// The high bit of every byte of x that is a digit or "/" (0x2F, just below "0").
constexpr uint64_t date_bytes(uint64_t x) {
  const uint64_t low = x & ~kHighBits;
  const uint64_t from_slash = low + kOnes * (0x80 - '/');
  const uint64_t past_nine = low + kOnes * (0x80 - '9' - 1);
  return from_slash & ~past_nine & ~x & kHighBits;
}

constexpr bool direct_byte_tests_agree() {
  for (int c = 0; c < 256; ++c) {
    const uint64_t x = kOnes * uint64_t(c);
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    const bool date = c == '/' || (c >= '0' && c <= '9');
    if (letter_bytes(x) != (letter ? kHighBits : 0) || date_bytes(x) != (date ? kHighBits : 0)) return false;
    if (letter && kCapsOf[size_t(c)] != (c & ~0x20)) return false;
    if ((letter || date) && !kPlainWordByte[size_t(c)]) return false;
  }
  return true;
}
static_assert(direct_byte_tests_agree(), "letters and dates are read as caps reads them");

// How many of the bytes from s on (up to `most`, a multiple of eight) pass test, the run's length.
template <uint64_t (*test)(uint64_t), int most>
int run_length(const char* s) {
  for (int k = 0; k < most; k += 8)
    if (const uint64_t other = ~test(load_le(s + k)) & kHighBits) return k + std::countr_zero(other) / 8;
  return most;
}

// A keyword the direct reading takes: its entry, or null.
const chain_entry* direct_keyword(const char* s, int n, word_bits* b) {
  if (n < 1 || n > kDirectWordMax || s[n] != ' ') return nullptr;
  *b = {upper_bytes(load_le(s)) & low_bytes(size_t(n)),
        n > 8 ? upper_bytes(load_le(s + 8)) & low_bytes(size_t(n - 8)) : 0};
  const chain_entry* e = chain_word(*b, size_t(n));
  return e != nullptr && (e->link == Link::More || e->link == Link::Operation) ? e : nullptr;
}

void take_direct_keyword(FieldState& f, const chain_entry& e) {
  if (e.link == Link::Operation) {
    take_operation(*e.operation, &f.operation, &f.iftype);
  } else {
    take_more_word(e.table, e.value, &f.dow, &f.whatshow);
  }
}

// Reads the code at mindex (behind its opening percent sign) directly when it has that form;
// false, with nothing read or changed, when it has not.
bool read_direct_code(FieldState& f) {
  if (!direct_codes_on || msize - mindex < kDirectCodeRead) return false;
  const char* const s = mdata + mindex;
  word_bits b1, b2;
  const int n1 = run_length<letter_bytes, 24>(s);
  const chain_entry* e1 = direct_keyword(s, n1, &b1);
  if (e1 == nullptr) return false;
  const char* const w2 = s + n1 + 1;
  const int n2 = run_length<letter_bytes, 24>(w2);
  const chain_entry* e2 = direct_keyword(w2, n2, &b2);
  if (e2 == nullptr) return false;
  const char* const date = w2 + n2 + 1;
  const int n3 = run_length<date_bytes, 16>(date);
  if (n3 < 1 || n3 > kDirectDateMax || date[n3] != '%' || date[0] == '/' ||
      std::memchr(date, '/', size_t(n3)) == nullptr)
    return false;
  const word_bits b3{load_le(date) & low_bytes(size_t(n3)),
                     n3 > 8 ? load_le(date + 8) & low_bytes(size_t(n3 - 8)) : 0};
  nocaps = 0;
  reset_code(f);
  take_direct_keyword(f, *e1);
  take_direct_keyword(f, *e2);
  store_date(f, date, size_t(n3), b3, false);
  mindex = int32_t(date + n3 + 1 - mdata);
  finish_code(f);
  return true;
}

// --- The code memo -----------------------------------------------------------------------------
// A text mostly repeats a few field codes. What a code gives depends only on its bytes, the state
// carried into it from the codes before, the date recording's level and, through its dates, the
// reading of the clock and the zone: so a code met again in the same carried state under the same
// reading and zone appends the same stream bytes, leaves the same state and records the same
// date, and is compiled from what it gave before. The bytes of a code are all it reads: up to its
// closing percent sign, and for a condition that does not hold the text it skips up to its
// "ENDIF" code; a caption it names goes to the hook again. Kept are codes of at most
// kCodeMemoText such bytes that end before the text's end (which could have ended them), append
// at most kCodeMemoOut bytes and name at most one caption.

constexpr size_t kCodeMemoSlots = 4096;  // a power of two
constexpr int kCodeMemoText = 48;       // most bytes a kept code reads, its closing percent sign included
constexpr int kCodeMemoOut = 48;        // most stream bytes a kept code appends

// The state a code starts in and leaves, besides its bytes: compared and copied whole.
// The field's last date is apart: most codes set their own or take none, so it is compared only
// for a code that took it.
struct carried_state {
  int16_t comma, dlight, operation, whatshow, format, getlastdate;
};
static_assert(sizeof(carried_state) == 6 * sizeof(int16_t), "the state compares byte for byte");

carried_state carried_of(const FieldState& f) {
  return {f.comma, f.dlight, f.operation, f.whatshow, f.format, getlastdate};
}

void carry(FieldState& f, const carried_state& c) {
  f.comma = c.comma;
  f.dlight = c.dlight;
  f.operation = c.operation;
  f.whatshow = c.whatshow;
  f.format = c.format;
  getlastdate = c.getlastdate;
}

// No member has an initializer: the memo is a static block, zero as the program starts, not
// a table the program's start fills in.
struct code_memo {
  uint32_t generation;  // the memo's generation it was kept in; 0: empty
  uint8_t text_len;  // the bytes it read, its closing percent sign included
  uint8_t out_len;  // the stream bytes it appended
  bool dated;  // it parsed a date: yeardiff is the last one's shift
  bool recorded;  // a date of it was recorded: lia and last_date are its
  bool took_p1;  // it took the field's last date the codes before it left
  bool set_p1;  // it set the field's last date: p1 and py1 are its
  int32_t p1;  // the last date it started with (took_p1) or left (set_p1)
  int16_t py1;
  int32_t p1_after;
  int16_t py1_after;
  int16_t shift;  // yeardiff after it
  int16_t quoted;  // nocaps after it
  carried_state before, after;
  char text[kCodeMemoText];
  uint8_t out[kCodeMemoOut];
  int16_t parts[6];
  char recorded_text[kLastDateSize];
  bool captioned;  // it named a caption: the hook gets this text
  char caption[kCaptionSize];
};

// What the memo's entries were compiled under; a parse under another reading or zone starts a new
// generation, which leaves every entry stale.
struct code_memo_moment {
  time_value now = 0;
  int32_t timezone = 0;
  int16_t daylight = 0;
  uint32_t zone = 0;
  bool operator==(const code_memo_moment&) const = default;
};

uint32_t code_memo_generation = 0;
code_memo_moment code_memo_kept_moment;
std::array<code_memo, kCodeMemoSlots> code_memos;

// At the start of a parse (the clock held): the entries stay only under the same reading and zone.
void code_memo_begin_parse() {
  const code_memo_moment m{clock_now(), yv::timezone, yv::daylight, zone_serial};
  if (code_memo_generation == 0 || !(m == code_memo_kept_moment)) {
    ++code_memo_generation;
    if (code_memo_generation == 0) code_memo_generation = 1;
    code_memo_kept_moment = m;
  }
}

// The slot of a code in the state c, by its n bytes at s up to its first percent sign.
size_t code_memo_slot(const char* s, size_t n, const carried_state& c) {
  uint64_t h = 0x243F6A8885A308D3u;
  size_t k = 0;
  for (; k + 8 <= n; k += 8) h = (h ^ load_le(s + k)) * 0x9E3779B97F4A7C15u;
  uint64_t tail = 0;
  if (k < n && mindex + int32_t(k) + 8 <= msize) {
    tail = load_le(s + k) & low_bytes(n - k);  // eight bytes of the text are there to read
  } else {
    for (size_t j = 0; k + j < n; ++j) tail |= uint64_t(static_cast<unsigned char>(s[k + j])) << (8 * j);
  }
  h = (h ^ tail ^ n) * 0x9E3779B97F4A7C15u;
  uint64_t state[2] = {};
  static_assert(sizeof(carried_state) <= sizeof state, "the state fits two words");
  std::memcpy(state, &c, sizeof c);
  for (const uint64_t x : state) h = (h ^ x) * 0x9E3779B97F4A7C15u;
  return size_t(h >> (64 - std::countr_zero(kCodeMemoSlots)));
}

// The length of the code at mindex up to its first percent sign, that included, when a kept code
// could be that long; 0 otherwise. It chooses the code's slot; the bytes a kept code read in all
// may go on behind it.
int code_memo_length() {
  const int32_t left = msize - mindex;
  const size_t look = size_t(std::min<int32_t>(left, kCodeMemoText));
  const void* pct = std::memchr(mdata + mindex, '%', look);
  return pct == nullptr ? 0 : int(static_cast<const char*>(pct) - (mdata + mindex)) + 1;
}

// The kept bytes of a code (a block of kCodeMemoText) are the len bytes of the text at mindex, of
// which `left` are readable: compared eight at a time.
bool same_code_bytes(const char* kept, int len, int32_t left) {
  static_assert(kCodeMemoText % 8 == 0, "the kept bytes are read in whole words");
  const char* text = mdata + mindex;
  int k = 0;
  for (; k + 8 <= len; k += 8)
    if (load_le(kept + k) != load_le(text + k)) return false;
  if (k == len) return true;
  if (k + 8 <= left) return ((load_le(kept + k) ^ load_le(text + k)) & low_bytes(size_t(len - k))) == 0;
  return std::memcmp(kept + k, text + k, size_t(len - k)) == 0;
}

// Compiles the code at mindex from the memo when it holds it; false when it does not.
bool compile_remembered(FieldState& f, int n, size_t slot, const carried_state& before) {
  const code_memo& m = code_memos[slot];
  if (m.generation != code_memo_generation || m.text_len < n || m.text_len >= msize - mindex ||
      std::memcmp(&m.before, &before, sizeof before) != 0 ||
      !same_code_bytes(m.text, m.text_len, msize - mindex) ||
      (m.took_p1 && (m.p1 != f.p1 || m.py1 != f.py1)))
    return false;
  ob_put_bytes(m.out, m.out_len);
  reset_code(f);
  carry(f, m.after);
  if (m.set_p1) {
    f.p1 = m.p1_after;
    f.py1 = m.py1_after;
  }
  if (m.dated) {
    yeardiff = m.shift;
    parse_dated = true;
  }
  if (m.recorded) {
    parse_recorded = true;
    std::memcpy(lia, m.parts, sizeof lia);
    std::memcpy(last_date, m.recorded_text, sizeof last_date);
  }
  if (m.captioned && caption_hook) caption_hook(m.caption);
  mindex += m.text_len;
  nocaps = m.quoted;
  return true;
}

void read_field_code_anew(FieldState& f, int opener);

// The captions the code being compiled named, the first of them kept, each handed on to the hook
// that was set.
void (*code_outer_hook)(const char*) = nullptr;
int code_captions = 0;
char code_caption[kCaptionSize];

void keep_caption(const char* caption) {
  if (code_captions++ == 0) copy_cut(code_caption, kCaptionSize, caption);
  if (code_outer_hook) code_outer_hook(caption);
}

// A code opened by a percent sign: from the memo, or compiled and, when it can be, kept.
void read_remembered_code(FieldState& f) {
  const int n = code_memo_length();
  const carried_state before = carried_of(f);
  // Each code has two slots, its own and its pair's: a code that meets another in its slot
  // mostly finds the other one free.
  const size_t slot = n > 0 ? code_memo_slot(mdata + mindex, size_t(n), before) : 0;
  if (n > 0 && (compile_remembered(f, n, slot, before) || compile_remembered(f, n, slot ^ 1, before)))
    return;
  const int32_t start = mindex;
  const int32_t out_start = obpos;
  const bool cut_before = obcut;
  const int32_t p1 = f.p1;
  const int16_t py1 = f.py1;
  code_dates = 0;
  code_p1_set = false;
  code_took_p1 = false;
  code_captions = 0;
  code_outer_hook = caption_hook;
  caption_hook = keep_caption;
  if (!read_direct_code(f)) read_field_code_anew(f, '%');
  caption_hook = code_outer_hook;
  const int32_t out_len = obpos - out_start;
  // A code that read to the end of the text may have ended there (one whose first character is
  // its percent sign reads on to the next, a skip to its "ENDIF"): it is not kept.
  const int32_t read = mindex - start;
  if (n == 0 || read < n || read > kCodeMemoText || mindex >= msize || code_captions > 1 ||
      cut_before || obcut || out_len < 0 || out_len > kCodeMemoOut)
    return;
  // The new code takes its own slot; a code of this generation there moves to the pair's.
  if (code_memos[slot].generation == code_memo_generation) code_memos[slot ^ 1] = code_memos[slot];
  code_memo& m = code_memos[slot];
  m.generation = code_memo_generation;
  m.text_len = uint8_t(read);
  m.out_len = uint8_t(out_len);
  m.dated = code_dates > 0;
  m.recorded = code_dates > 0 && before.getlastdate > 0;
  m.shift = yeardiff;
  m.quoted = nocaps;
  m.before = before;
  m.after = carried_of(f);
  m.took_p1 = code_took_p1;
  m.set_p1 = code_p1_set;
  m.p1 = p1;
  m.py1 = py1;
  m.p1_after = f.p1;
  m.py1_after = f.py1;
  std::memcpy(m.text, mdata + start, size_t(read));
  if (out_len > 0) std::memcpy(m.out, obbase + out_start, size_t(out_len));
  if (m.recorded) {
    std::memcpy(m.parts, lia, sizeof lia);
    std::memcpy(m.recorded_text, last_date, sizeof last_date);
  }
  m.captioned = code_captions == 1;
  if (m.captioned) std::memcpy(m.caption, code_caption, sizeof m.caption);
}

void read_field_code(FieldState& f, int opener) {
  if (opener == '%' && code_memo_on) {
    read_remembered_code(f);
    return;
  }
  if (opener == '%' && read_direct_code(f)) return;
  read_field_code_anew(f, opener);
}

void read_field_code_anew(FieldState& f, int opener) {
  if (opener == kFieldMarker) {
    parse_marked = true;
    ++parse_markers;
    obsaved = obpos;
    --getlastdate;
  }
  nocaps = 0;
  reset_code(f);
  CapsReader r;
  int c = kRunBegins;
  if (r.at >= r.size || !kPlainWordByte[r.text[r.at]]) {
    c = r.get();
    if (c == ' ') {
      c = r.get();
    } else if (c == '%') {
      r.store();
      putob('%');
      return;
    }
  }
  char text[kFieldTextSize + kKeyBytes];
  const int len = read_field_text(r, text, c);
  std::memset(text + len, 0, kKeyBytes);
  if (read_words(f, text, len)) finish_code(f);
}

// Copies the run of plain text at mindex into the stream and moves mindex past it. Where the
// stream has room the run is copied eight bytes at a time as it is scanned, straight into the
// block (bytes behind the run written there are not part of the stream); what is left of it goes
// through putob_text. mindex is within the data text.
void copy_plain_run() {
  const auto* text = reinterpret_cast<const uint8_t*>(mdata);
  int32_t at = mindex;
  if (!kPlainText[text[at]]) return;  // no run: a code, say, follows the one before
  int32_t room = 0;
  if (uint8_t* out = ob_text_space(&room)) {
    int32_t k = 0;
    bool ended = false;
    // Ends: every pass takes a byte, or ends at the first byte that ends the run.
    while (!ended && at + 8 <= msize && k + 8 <= room) {
      const uint64_t x = load_le(text + at);
      std::memcpy(out + k, text + at, 8);
      const uint64_t unsure = ~sure_plain_text(x) & kHighBits;
      const int plain = unsure == 0 ? 8 : std::countr_zero(unsure) / 8;
      k += plain;
      at += plain;
      if (plain == 8) continue;
      // Below 8: data and room are left for the byte that the test was unsure of.
      if (kPlainText[text[at]]) {
        out[k++] = text[at++];
      } else {
        ended = true;
      }
    }
    ob_text_written(k);
    if (ended) {
      mindex = at;
      return;
    }
  }
  int32_t end = at;
  while (end < msize && kPlainText[text[end]]) ++end;
  if (end > at) putob_text(text + at, end - at);
  mindex = end;
}

// --- Compiling again from where an edit reaches ---------------------------------------------------
// A parse keeps, about every kParseMarkBytes bytes of the text, the scan's whole state between two
// elements. The next parse of a text that begins with the same bytes as far as a mark, under the
// same reading of the clock and zone, with the stream block as that parse left it, takes the scan
// up at the mark: everything before it (the stream's bytes, the carried state, the date recorded,
// the caption) came out of those bytes alone, and the block holds that stream already.

constexpr int32_t kParseMarkBytes = 256;

// What goes on from one code to the next: a code's own state and its date words are set afresh
// in every code before they are read, so between two elements they are not kept.
struct carried_fields {
  int16_t comma, dlight, operation, whatshow, format, py1;
  int32_t p1;
  bool operator==(const carried_fields&) const = default;
};

carried_fields carried_fields_of(const FieldState& f) {
  return {f.comma, f.dlight, f.operation, f.whatshow, f.format, f.py1, f.p1};
}

struct parse_mark {
  int32_t at;   // mindex: the scan had read the text before it, nothing from it on
  int32_t out;  // obpos then
  carried_fields f;
  int16_t quoted, level, shift;
  int16_t parts[6];
  int32_t saved;  // obsaved
  uint32_t markers, captions;  // parse_markers, parse_captions
  bool dated, recorded, marked, captioned;
  char recorded_text[kLastDateSize];
  char caption[kCaptionSize];
};

struct parse_memory {
  std::vector<char> text;        // the text the last parse compiled
  code_memo_moment moment;       // the reading and zone it compiled it under
  int16_t daylight_start = 0;    // zone_daylight then
  const uint8_t* block = nullptr;  // the stream block it left, and ob_serial then
  uint32_t serial = 0;
  bool whole = false;            // it compiled the whole text, the stream not cut
  std::vector<parse_mark> marks;
  // What it left as it ended (at: the text's size, out: the stream's length before its end
  // marker; f is not kept).
  parse_mark end;
  // For the parse under way: the last parse's marks behind the edit, and that parse's stream
  // from the first of them on, copied before this parse writes over it.
  std::vector<parse_mark> later;
  std::vector<uint8_t> later_out;
  int32_t later_out_from = 0;
};
parse_memory last_parse;

void (*parse_outer_hook)(const char*) = nullptr;

// Every caption of the parse passes here on its way to the hook that was set.
void parse_keep_caption(const char* caption) {
  parse_captioned = true;
  ++parse_captions;
  copy_cut(parse_caption, kCaptionSize, caption);
  if (parse_outer_hook) parse_outer_hook(caption);
}

// The state of the scan as a mark holds it, f apart.
void note_scan_state(parse_mark& m) {
  m.at = mindex;
  m.out = obpos;
  m.quoted = nocaps;
  m.level = getlastdate;
  m.shift = yeardiff;
  std::memcpy(m.parts, lia, sizeof m.parts);
  m.saved = obsaved;
  m.dated = parse_dated;
  m.recorded = parse_recorded;
  m.marked = parse_marked;
  m.captioned = parse_captioned;
  m.markers = parse_markers;
  m.captions = parse_captions;
  if (m.recorded) std::memcpy(m.recorded_text, last_date, sizeof m.recorded_text);
  if (m.captioned) std::memcpy(m.caption, parse_caption, sizeof m.caption);
}

void keep_parse_mark(const FieldState& f) {
  parse_mark& m = last_parse.marks.emplace_back();
  note_scan_state(m);
  m.f = carried_fields_of(f);
}

// How many bytes the text shares from its start with the one the last parse compiled.
int32_t same_text_bytes(int32_t size) {
  constexpr size_t kBlock = 256;  // compared a block at a time, then byte by byte in the block
  const std::vector<char>& kept = last_parse.text;
  const size_t n = std::min(kept.size(), size_t(std::max(size, 0)));
  size_t i = 0;
  while (i + kBlock <= n && std::memcmp(kept.data() + i, mdata + i, kBlock) == 0) i += kBlock;
  while (i < n && kept[i] == mdata[i]) ++i;
  return int32_t(i);
}

// The last parse may be taken up from: it compiled the whole text under the same reading of the
// clock and zone, and the block holds the stream it left.
bool last_parse_resumable(bool block_kept) {
  const parse_memory& k = last_parse;
  const code_memo_moment now{clock_now(), yv::timezone, yv::daylight, zone_serial};
  return code_memo_on && parse_keeps_scan && block_kept && k.whole && k.moment == now &&
         k.daylight_start == zone_daylight;
}

// The last mark the parse may take the scan up at; -1 when none.
int64_t resumable_parse_mark(int32_t same, int32_t size) {
  const parse_memory& k = last_parse;
  for (int64_t i = int64_t(k.marks.size()) - 1; i >= 0; --i) {
    const parse_mark& m = k.marks[size_t(i)];
    if (m.at <= same && m.at < size) return i;
  }
  return -1;
}

// Takes the scan up at the mark: its state then, the date parser's and the stream's state where
// the parse before it had set them, the caption handed to the hook again.
void take_up_parse_mark(FieldState& f, size_t i) {
  const parse_mark& m = last_parse.marks[i];
  f.comma = m.f.comma;
  f.dlight = m.f.dlight;
  f.operation = m.f.operation;
  f.whatshow = m.f.whatshow;
  f.format = m.f.format;
  f.p1 = m.f.p1;
  f.py1 = m.f.py1;
  mindex = m.at;
  nocaps = m.quoted;
  getlastdate = m.level;
  std::memcpy(lia, m.parts, sizeof m.parts);
  if (m.dated) yeardiff = m.shift;
  if (m.recorded) std::memcpy(last_date, m.recorded_text, sizeof m.recorded_text);
  if (m.marked) obsaved = m.saved;
  parse_dated = m.dated;
  parse_recorded = m.recorded;
  parse_marked = m.marked;
  if (m.captioned) parse_keep_caption(m.caption);
  parse_markers = m.markers;
  parse_captions = m.captions;
  ob_resume_at(m.out);
  last_parse.marks.resize(i + 1);
}

// --- Meeting the last parse again behind an edit ----------------------------------------------
// Behind the bytes an edit changed the text reads as the last one did, shifted by the edit's
// difference in length. What the scan does from a place on depends only on the text from there
// and its state there (nothing reads back), so once the scan stands at the place of one of the
// last parse's marks, shifted, in the state that mark holds, the rest of the stream is that
// parse's stream from the mark on, and the parse ends as that one ended. Only the state that
// goes on from one code to the next is compared: a code's own state and its date words are set
// afresh in every code before they are read.

struct scan_resync {
  bool on = false;
  int32_t from = 0;   // the scan's places from here on read as the last text's, shifted
  int32_t shift = 0;  // the text's size less the last one's
  size_t next = 0;    // the first of last_parse.later the scan has not passed
};

// How many bytes the text shares at its end with the one the last parse compiled, short of the
// `same` bytes it shares from its start.
int32_t same_end_bytes(int32_t size, int32_t same) {
  constexpr size_t kBlock = 256;  // compared a block at a time, then byte by byte in the block
  const std::vector<char>& kept = last_parse.text;
  const size_t n = std::min(kept.size(), size_t(std::max(size, 0))) - size_t(same);
  const char* a = kept.data() + kept.size();
  const char* b = mdata + size;
  size_t i = 0;
  while (i + kBlock <= n && std::memcmp(a - i - kBlock, b - i - kBlock, kBlock) == 0) i += kBlock;
  while (i < n && a[-1 - int64_t(i)] == b[-1 - int64_t(i)]) ++i;
  return int32_t(i);
}

// Readies the meeting: the last parse's marks behind the edit, and its stream from the first of
// them on (which this parse may write over), put aside. `from_mark` is the mark the scan is taken
// up at, -1 when it starts at the text's start; the text shares its last `tail` bytes with the
// last one.
scan_resync begin_resync(int64_t from_mark, int32_t size, int32_t tail) {
  scan_resync rs;
  parse_memory& k = last_parse;
  k.later.clear();
  const int32_t old_size = int32_t(k.text.size());
  const int32_t old_from = old_size - tail;  // the last text's place where the shared end begins
  size_t first = size_t(from_mark + 1);
  while (first < k.marks.size() && k.marks[first].at < old_from) ++first;
  if (first >= k.marks.size()) return rs;
  k.later.assign(k.marks.begin() + int64_t(first), k.marks.end());
  k.later_out_from = k.later.front().out;
  k.later_out.assign(obbase + k.later_out_from, obbase + k.end.out);
  rs.on = true;
  rs.from = size - tail;
  rs.shift = size - old_size;
  return rs;
}

// The scan's state is the one the mark holds.
bool scan_state_is(const FieldState& f, const parse_mark& m) {
  return carried_fields_of(f) == m.f && nocaps == m.quoted && getlastdate == m.level &&
         std::memcmp(lia, m.parts, sizeof m.parts) == 0 && parse_dated == m.dated &&
         (!m.dated || yeardiff == m.shift) && parse_recorded == m.recorded &&
         (!m.recorded || std::memcmp(last_date, m.recorded_text, sizeof m.recorded_text) == 0) &&
         parse_marked == m.marked && parse_captioned == m.captioned;
}

// At a place between two elements behind the edit: when the scan meets the last parse there,
// appends the rest of that parse's stream and ends as it ended; true then.
bool meet_last_parse(scan_resync& rs, const FieldState& f, int32_t size) {
  parse_memory& k = last_parse;
  const int32_t old_at = mindex - rs.shift;
  while (rs.next < k.later.size() && k.later[rs.next].at < old_at) ++rs.next;
  if (rs.next >= k.later.size()) {
    rs.on = false;
    return false;
  }
  const parse_mark& m = k.later[rs.next];
  if (m.at != old_at || !scan_state_is(f, m)) return false;
  const int32_t rest = k.end.out - m.out;
  // The rest must go in whole: a stream cut at its limit would have ended the scan elsewhere.
  if (obcut || int64_t(obpos) + rest + 1 > kObLimit - 1) {
    rs.on = false;
    return false;
  }
  const int32_t out_shift = obpos - m.out;
  const parse_mark& e = k.end;
  // The marks from here on, shifted; what a mark took from before this place is this parse's.
  for (size_t q = rs.next; q < k.later.size(); ++q) {
    parse_mark& x = k.marks.emplace_back(k.later[q]);
    x.at += rs.shift;
    x.out += out_shift;
    x.saved = x.markers == m.markers ? obsaved : x.saved + out_shift;
    if (x.captions == m.captions && x.captioned) std::memcpy(x.caption, parse_caption, sizeof x.caption);
    x.markers = parse_markers + (x.markers - m.markers);
    x.captions = parse_captions + (x.captions - m.captions);
  }
  ob_put_bytes(k.later_out.data() + (m.out - k.later_out_from), rest);
  nocaps = e.quoted;
  getlastdate = e.level;
  std::memcpy(lia, e.parts, sizeof e.parts);
  if (e.dated) yeardiff = e.shift;
  if (e.recorded) std::memcpy(last_date, e.recorded_text, sizeof e.recorded_text);
  if (e.markers != m.markers) obsaved = e.saved + out_shift;
  parse_dated = e.dated;
  parse_recorded = e.recorded;
  parse_marked = e.marked;
  parse_markers += e.markers - m.markers;
  const uint32_t captions = parse_captions + (e.captions - m.captions);
  if (e.captions != m.captions) parse_keep_caption(e.caption);  // the last one, as it was handed on
  parse_captions = captions;
  mindex = size;
  rs.on = false;
  return true;
}

}  // namespace

// Brings the copy of the text up to date: the bytes it shares at its start (same) and at its end
// (end_same) with the copy stay, the end moved when the length changed, the rest copied.
void keep_text(int32_t size, int32_t same, int32_t end_same) {
  std::vector<char>& kept = last_parse.text;
  if (!parse_keeps_scan) {
    kept.clear();
    return;
  }
  const size_t n = size_t(size), old = kept.size();
  const size_t tail = size_t(end_same);
  if (n > old) kept.resize(n);
  if (n != old && tail > 0) std::memmove(kept.data() + n - tail, kept.data() + old - tail, tail);
  kept.resize(n);
  if (n - tail > size_t(same)) std::memcpy(kept.data() + same, mdata + same, n - tail - size_t(same));
}

int parse_file() {
  clock_hold();  // every date of the parse is reckoned from one reading of the clock
  // The block holds the stream the last parse left when nothing has written to it since.
  const bool block_kept = obbase != nullptr && obbase == last_parse.block && ob_serial == last_parse.serial;
  const bool resumable = last_parse_resumable(block_kept);
  ob_rewind();
  mindex = 0;
  nocaps = 0;
  getlastdate = 2;
  std::memset(lia, 0, sizeof lia);
  if (parse_begun) parse_begun();
  code_memo_begin_parse();
  FieldState f;
  // A text starts with daylight saving as its zone has it: on in EST5EDT, off in GMT0 and UTC.
  f.dlight = zone_daylight;
  const int32_t size = mdata != nullptr ? msize : 0;
  parse_dated = parse_recorded = parse_marked = parse_captioned = false;
  parse_markers = parse_captions = 0;
  parse_outer_hook = caption_hook;
  caption_hook = parse_keep_caption;
  const int32_t same = parse_keeps_scan ? same_text_bytes(size) : 0;
  const int32_t end_same = parse_keeps_scan ? same_end_bytes(size, same) : 0;
  const int64_t resume = resumable ? resumable_parse_mark(same, size) : -1;
  scan_resync rs;
  if (resumable) rs = begin_resync(resume, size, end_same);
  if (resume >= 0) {
    take_up_parse_mark(f, size_t(resume));
  } else {
    last_parse.marks.clear();
  }
  int32_t marked_at = mindex;
  const int32_t scan_from = mindex;
  int32_t scan_end = -1;  // where the scan met the last parse
  // Ends: every pass reads at least the byte behind a run, and a field code only moves on. Once
  // the stream is cut and full, the rest of the text could only be dropped: it is not read.
  while (mindex < size) {
    if (rs.on && mindex >= rs.from) {
      const int32_t at = mindex;
      if (meet_last_parse(rs, f, size)) {
        scan_end = at;
        break;
      }
    }
    if (mindex - marked_at >= kParseMarkBytes && !obcut && parse_keeps_scan) {
      keep_parse_mark(f);
      marked_at = mindex;
    }
    copy_plain_run();
    if (mindex >= size || ob_cut_full()) break;
    // A byte that ends a run: a tab, a carriage return (dropped), a percent sign, the marker, or
    // a 0 byte, which is dropped: in the stream it would open an element.
    const int c = static_cast<uint8_t>(mdata[mindex++]);
    if (c == '\t') {
      putcommand(kCmdTab, nullptr, 0);
    } else if (c == '%' || c == kFieldMarker) {
      read_field_code(f, c);
    }
  }
  parse_scanned_bytes = (scan_end >= 0 ? scan_end : mindex) - scan_from;
  last_parse.whole = mindex >= size && !obcut;
  note_scan_state(last_parse.end);
  ob_end();
  caption_hook = parse_outer_hook;
  // What the next parse compares with: the text brought up to date from its first byte that
  // differs, the moment, the block.
  keep_text(size, same, end_same);
  last_parse.moment = {clock_now(), yv::timezone, yv::daylight, zone_serial};
  last_parse.daylight_start = zone_daylight;
  last_parse.block = obbase;
  last_parse.serial = ob_serial;
  clock_release();
  return 0;
}
