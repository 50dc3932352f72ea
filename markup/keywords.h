// The field keywords: operation words, weekdays, units, fillers, justification, format words,
// and the evaluation of conditional codes; with the code values they produce.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "markup/directives.h"
#include "markup/reader.h"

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
// Number of bits set among bits 0 to 7 of f.
int bitsset(int f);

void parse_format(const char* word, int16_t* fchanged, int16_t* format);
void process_if(int16_t* iftype, int32_t* p1, int32_t* p2, int16_t* py1, int16_t* py2,
                int16_t fchanged, int16_t format);

