// The date parser: date words of a field code into time values with a year shift, the rolling
// of partial dates, greatert, and the recording of one date for the field dialog.
#pragma once

#include <cstdint>

#include "dates/local_time.h"

constexpr int kLastDateSize = 80;          // last_date holds at most 79 characters
constexpr int kDateTextMax = 800;          // parse_date reads at most 799 characters of a text...
constexpr int kDateSegmentMax = 500;       // ...and at most 499 of one segment

// --- State -------------------------------------------------------------------------------
extern int16_t yeardiff;          // years to add to the year of the returned value's reading
extern int16_t getlastdate;       // recording level: 2 and 1 record, the first record at 1 drops it to 0
extern char last_date[kLastDateSize];  // the recorded date text
extern int16_t lia[6];            // the recorded month, day, year, hour, minute, second

// Parses one date text (upper case, no blanks). dow: 0 none, 1 Sunday .. 7 Saturday;
// operation: 1 rolls into the past, 2 into the future; pm: 1 PM, 2 AM, 0 neither;
// doif: nonzero for a conditional code (operation is then taken as 0).
// Returns the time value and sets yeardiff.
int32_t parse_date(const char* s, int16_t dow, int16_t operation, int16_t pm, int16_t doif);
// parse_date without its shortcuts (the direct reading of a plain digit date, the dates kept
// from before): the general working, which every shortcut gives exactly. For tests.
int32_t parse_date_general(const char* s, int16_t dow, int16_t operation, int16_t pm, int16_t doif);

// The true moment of a time value held in a stand-in year with its year shift: the instant of
// the same wall-clock reading in the real year. A date held in its own year (no shift, most of
// them) is its own moment, answered where it is asked.
time_value true_moment_shifted(time_value t, int16_t shift);
inline time_value true_moment(time_value t, int16_t shift) { return shift == 0 ? t : true_moment_shifted(t, shift); }

// 1 when t, taken with the current yeardiff, is later than the unshifted t1.
int greatert(time_value t, time_value t1);

// Resets yeardiff, getlastdate, last_date and lia. For tests.
void date_parser_reset();
