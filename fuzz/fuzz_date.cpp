// Fuzz target: the date parser on arbitrary text with arbitrary weekday, operation, AM/PM and
// condition flags, at an arbitrary wall-clock reading.
#include <cstdint>
#include <cstring>
#include <string>

#include "dates/date_parser.h"
#include "dates/local_time.h"
#include "fuzz/fuzz_support.h"

FUZZ_TARGET(date_input) {
  fuzz::Input in(data, size);
  int16_t dow = in.i16(), operation = in.i16(), pm = in.i16(), doif = in.i16();
  clock_fix(in.clock());
  const uint8_t flags = in.byte();
  if (flags & 1) zone_select("TZ=PST8PDT");
  std::string text = in.rest();
  date_parser_reset();
  if (flags & 2) getlastdate = 2;  // the field dialog's recording
  const int year = local_reading(parse_date(text.c_str(), dow, operation, pm, doif)).tm_year + 1900;
  if (year < 1974 || year > 2010) fuzz::fail("a date held outside the years 1974 to 2010");
  if (strnlen(last_date, kLastDateSize) == size_t(kLastDateSize)) fuzz::fail("last_date unterminated");
  zone_reset();
  return 0;
}
