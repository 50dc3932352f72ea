// The field keywords: operation words, weekdays, units, fillers, justification, format words,
// and the evaluation of conditional codes; with the code values they produce.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "markup/directives.h"

// Operation codes.
enum : int16_t {
  OP_NONE = 0, OP_SINCE = 1, OP_UNTIL = 2, OP_WEEKDAY = 3, OP_MONTH = 4, OP_YEAR = 5,
  OP_MONTHDAY = 6, OP_YEARDAY = 7, OP_HOUR = 8, OP_MINUTE = 9, OP_SECOND = 10, OP_AMPM = 11,
  OP_DATE = 12, OP_TIME = 13, OP_TIMES = 14, OP_TIMEM = 15, OP_TIMEMS = 16, OP_MONTHN = 17,
};
constexpr int16_t kPlusFlag = 128;  // added to the operation by "PLUS"

// Unit codes (whatshow).
enum : int16_t {
  UNIT_NONE = 0, UNIT_SECONDS = 1, UNIT_MINUTES = 2, UNIT_HOURS = 3, UNIT_DAYS = 4,
  UNIT_WEEKS = 5, UNIT_MONTHS = 6, UNIT_YEARS = 7,
};

// Format bits.
enum : int16_t {
  FMT_SECONDS = 1, FMT_MINUTES = 2, FMT_HOURS = 4, FMT_DAYS = 8, FMT_WEEKS = 16,
  FMT_MONTHS = 32, FMT_YEARS = 64,
};

// Arithmetic codes (mult).
enum : int16_t { MULT_NONE = 0, MULT_ADD = 1, MULT_SUB = 2, MULT_MUL = 3, MULT_DIV = 4 };

// Condition bits (iftype).
enum : int16_t { IF_LATER = 1, IF_NOT_LATER = 2, IF_NOT = 4 };

// Weekdays (dow): 1 Sunday .. 7 Saturday.
enum : int16_t {
  DOW_NONE = 0, DOW_SUNDAY = 1, DOW_MONDAY, DOW_TUESDAY, DOW_WEDNESDAY, DOW_THURSDAY,
  DOW_FRIDAY, DOW_SATURDAY,
};

// Justification arguments of command 1.
enum : uint8_t { JUSTIFY_LEFT = 0, JUSTIFY_CENTER = 1, JUSTIFY_RIGHT = 2 };

// --- The keyword tables (the scanner finds which recogniser takes a word through them) ------

struct keyword_value {
  const char* word;
  int16_t value;
};

// --- Operation words -----------------------------------------------------------------------

struct operation_word {
  const char* word;
  int16_t operation;
  int16_t ifbits;  // condition bits the word adds
};
inline constexpr operation_word kOperationWords[] = {
    {"SINCE", OP_SINCE, IF_NOT_LATER},  {"FROM", OP_SINCE, IF_NOT_LATER},
    {"AFTER", OP_SINCE, IF_NOT_LATER},  {"UNTIL", OP_UNTIL, IF_LATER},
    {"BEFORE", OP_UNTIL, IF_LATER},     {"WEEKDAY", OP_WEEKDAY, 0},
    {"WDAY", OP_WEEKDAY, 0},            {"W_DAY", OP_WEEKDAY, 0},
    {"MONTH", OP_MONTH, 0},             {"YEAR", OP_YEAR, 0},
    {"MONTHDAY", OP_MONTHDAY, 0},       {"MDAY", OP_MONTHDAY, 0},
    {"MONTH_DAY", OP_MONTHDAY, 0},      {"DAY", OP_MONTHDAY, 0},
    {"YEARDAY", OP_YEARDAY, 0},         {"YDAY", OP_YEARDAY, 0},
    {"YEAR_DAY", OP_YEARDAY, 0},        {"HOUR", OP_HOUR, 0},
    {"MINUTE", OP_MINUTE, 0},           {"SECOND", OP_SECOND, 0},
    {"AMPM", OP_AMPM, 0},               {"DATE", OP_DATE, 0},
    {"TIME", OP_TIME, 0},               {"TIMES", OP_TIMES, 0},
    {"TIMEM", OP_TIMEM, 0},             {"TIMEMS", OP_TIMEMS, 0},
    {"TIMESM", OP_TIMEMS, 0},           {"MONTHN", OP_MONTHN, 0},
};

// --- Weekdays, units, fillers, justification ----------------------------------------------

inline constexpr keyword_value kWeekdays[] = {
    {"SUNDAY", DOW_SUNDAY},     {"MONDAY", DOW_MONDAY},   {"TUESDAY", DOW_TUESDAY},
    {"WEDNESDAY", DOW_WEDNESDAY}, {"THURSDAY", DOW_THURSDAY}, {"FRIDAY", DOW_FRIDAY},
    {"SATURDAY", DOW_SATURDAY},
};

inline constexpr keyword_value kUnits[] = {
    {"SECONDS", UNIT_SECONDS}, {"MINUTES", UNIT_MINUTES}, {"HOURS", UNIT_HOURS},
    {"DAYS", UNIT_DAYS},       {"WEEKS", UNIT_WEEKS},     {"MONTHS", UNIT_MONTHS},
    {"YEARS", UNIT_YEARS},
};

// Words that read well in a code ("UNTIL 12/25 IN DAYS") and mean nothing.
inline constexpr keyword_value kFillers[] = {{"AS", 0}, {"IN", 0}};

inline constexpr keyword_value kJustifications[] = {
    {"LEFT", JUSTIFY_LEFT}, {"CENTER", JUSTIFY_CENTER}, {"RIGHT", JUSTIFY_RIGHT},
};

// What an operation word does, once found: its operation, and the condition bits it adds.
inline void take_operation(const operation_word& w, int16_t* operation, int16_t* iftype) {
  *operation = w.operation;
  *iftype = static_cast<int16_t>(*iftype | w.ifbits);
}

// What a word of more_proc's own tables does, once found; the rest of its words are dos_proc's.
enum class more_table : uint8_t { Weekday, Unit, Filler, Justification };
inline void take_more_word(more_table table, int16_t value, int16_t* dow, int16_t* whatshow) {
  switch (table) {
    case more_table::Weekday: *dow = value; break;
    case more_table::Unit: *whatshow = value; break;
    case more_table::Filler: break;
    case more_table::Justification: put_command(kCmdJustify, static_cast<uint8_t>(value)); break;
  }
}

int mproc(const char* word, int16_t* operation, int16_t* iftype);
int more_proc(const char* word, int16_t* dow, int16_t* whatshow);
void parse_format(const char* word, int16_t* fchanged, int16_t* format);
void process_if(int16_t* iftype, int32_t* p1, int32_t* p2, int16_t* py1, int16_t* py2,
                int16_t fchanged, int16_t format);

// The key a keyword table is indexed by: its first, second and fourth characters (as far as the
// word has them), mixed into a byte. The fourth tells apart the words that share a prefix of
// three ("FG_", "BK_", "MON", "TIM"); words of one table that share a key are few.
constexpr uint8_t word_key(const char* word) {
  const auto c0 = static_cast<unsigned char>(word[0]);
  const auto c1 = c0 != 0 ? static_cast<unsigned char>(word[1]) : 0u;
  const auto c2 = c1 != 0 ? static_cast<unsigned char>(word[2]) : 0u;
  const auto c3 = c2 != 0 ? static_cast<unsigned char>(word[3]) : 0u;
  return static_cast<uint8_t>(c0 * 7u + c1 + c3 * 13u);
}

// Where the entries of each key lie in a keyword table: the entry numbers ordered by key (in
// table order among equals), and for each key where its run of them begins; start[k + 1] is
// where it ends.
template <size_t N>
struct word_key_index {
  std::array<uint8_t, N> order{};
  std::array<uint16_t, 257> start{};
};

template <typename Entry, size_t N>
constexpr word_key_index<N> index_by_key(const Entry (&table)[N]) {
  static_assert(N < 256, "entry numbers are bytes");
  word_key_index<N> index{};
  for (const Entry& e : table) ++index.start[word_key(e.word) + 1];
  for (size_t k = 0; k < 256; ++k) index.start[k + 1] += index.start[k];
  std::array<uint16_t, 256> next{};
  for (size_t k = 0; k < 256; ++k) next[k] = index.start[k];
  for (size_t i = 0; i < N; ++i) index.order[next[word_key(table[i].word)]++] = static_cast<uint8_t>(i);
  return index;
}

// Whole-word equality of two terminated strings, written out: the words are a few characters.
inline bool same_word(const char* a, const char* b) {
  while (*a != 0 && *a == *b) ++a, ++b;  // ends at a's terminating 0 at the latest
  return *a == *b;
}

// The entry of a keyword table whose `word` is exactly `word`, or null: keywords are compared
// as whole words, and the first such entry in table order is the one found. Every word of a
// code is tried against table after table, so only the entries that share its key are
// compared, found through an index that the compiler builds.
template <const auto& Table>
const std::remove_reference_t<decltype(Table[0])>* find_word(const char* word) {
  static constexpr auto index = index_by_key(Table);
  const uint8_t k = word_key(word);
  for (uint16_t i = index.start[k]; i < index.start[k + 1u]; ++i) {  // ends: a run of the table
    const auto& e = Table[index.order[i]];
    if (same_word(e.word, word)) return &e;
  }
  return nullptr;
}
