// Placeholder: the date parser lands with its own change.
#include "dates/date_parser.h"
int16_t yeardiff = 0;
int16_t getlastdate = 2;
char last_date[kLastDateSize];
int16_t lia[6];
time_value parse_date(const char*, int16_t, int16_t, int16_t, int16_t) { return 0; }
int greatert(time_value t, time_value t1) { return t > t1; }
void date_parser_reset() {}
