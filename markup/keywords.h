// The field keywords: operation words, weekdays, units, fillers, justification, format words,
// and the evaluation of conditional codes; with the code values they produce.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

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

int mproc(const char* word, int16_t* operation, int16_t* iftype);
int more_proc(const char* word, int16_t* dow, int16_t* whatshow);
void parse_format(const char* word, int16_t* fchanged, int16_t* format);
void process_if(int16_t* iftype, int32_t* p1, int32_t* p2, int16_t* py1, int16_t* py2,
                int16_t fchanged, int16_t format);

// Whether two words begin with the same two characters (the second of a one-character word is
// its terminating zero, and an empty word has only the first).
inline bool same_start(const char* a, const char* b) {
  return a[0] == b[0] && (a[0] == 0 || a[1] == b[1]);
}

// The entry of a keyword table whose `word` is exactly `word`, or null: keywords are compared
// as whole words. Every word of a code is tried against table after table, and differs from
// nearly every entry in its first two characters, so those are compared before the whole word.
template <typename Entry, size_t N>
const Entry* find_word(const Entry (&table)[N], const char* word) {
  for (const Entry& e : table)
    if (same_start(e.word, word) && std::strcmp(e.word, word) == 0) return &e;
  return nullptr;
}
