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
  if (flags & 4) yv::daylight = 0;  // a field without daylight saving
  std::string text = in.rest();
  date_parser_reset();
  if (flags & 2) getlastdate = 2;  // the field dialog's recording
  const int32_t value = parse_date(text.c_str(), dow, operation, pm, doif);
  const int year = local_reading(value).tm_year + 1900;
  if (year < 1974 || year > 2010) fuzz::fail("a date held outside the years 1974 to 2010");
  if (strnlen(last_date, kLastDateSize) == size_t(kLastDateSize)) fuzz::fail("last_date unterminated");
  // The shortcuts (the direct reading of plain dates, the dates kept from before) give what the
  // general working gives, with the same year shift and recording.
  const int16_t shift = yeardiff, level = getlastdate;
  int16_t parts[6];
  std::memcpy(parts, lia, sizeof parts);
  const std::string recorded(last_date, strnlen(last_date, kLastDateSize));
  date_parser_reset();
  if (flags & 2) getlastdate = 2;
  if (parse_date_general(text.c_str(), dow, operation, pm, doif) != value || yeardiff != shift ||
      getlastdate != level || std::memcmp(parts, lia, sizeof parts) != 0 ||
      recorded != std::string(last_date, strnlen(last_date, kLastDateSize)))
    fuzz::fail("a shortcut of the date parser differs from its general working");
  zone_reset();
  return 0;
}
