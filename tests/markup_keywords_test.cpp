// Tests of the field keywords: operation, weekday, unit, filler and justification words, format
// words, and conditional codes with the skip of a false condition up to its ENDIF code.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dates/date_parser.h"
#include "dates/local_time.h"
#include "markup/keywords.h"
#include "markup/ob_stream.h"
#include "markup/scanner.h"
#include "support/held_text.h"
#include "support/stream_fixture.h"

namespace {

// 26 December 1995 10:00:00 local time.
constexpr clock_reading kNow = harness::kStreamTestNow;

// Copies what is written so far, so a later append or growth of the block cannot change a vector a
// test already holds. No block or an empty stream gives an empty vector, which the tests use to
// show that a word wrote nothing.
std::vector<uint8_t> stream_bytes() {
  if (obbase == nullptr || obpos <= 0) return {};
  return std::vector<uint8_t>(obbase, obbase + obpos);
}

// Starts every test with a fresh, empty ob stream, the default zone and the clock fixed.
using KeywordTest = harness::StreamTest;

// --- mproc -------------------------------------------------------------------------------

struct OperationCase {
  const char* word;
  int16_t operation;
  // The direction bits the word must add to iftype; 0 for a word that names a value and no
  // direction.
  int16_t ifbits;
};

TEST_F(KeywordTest, OperationWordsSetTheOperationAndTheirDirectionBits) {
  const OperationCase cases[] = {
      {"SINCE", 1, IF_NOT_LATER}, {"FROM", 1, IF_NOT_LATER}, {"AFTER", 1, IF_NOT_LATER},
      {"UNTIL", 2, IF_LATER},     {"BEFORE", 2, IF_LATER},   {"WEEKDAY", 3, 0},
      {"WDAY", 3, 0},             {"W_DAY", 3, 0},           {"MONTH", 4, 0},
      {"YEAR", 5, 0},             {"MONTHDAY", 6, 0},        {"MDAY", 6, 0},
      {"MONTH_DAY", 6, 0},        {"DAY", 6, 0},             {"YEARDAY", 7, 0},
      {"YDAY", 7, 0},             {"YEAR_DAY", 7, 0},        {"HOUR", 8, 0},
      {"MINUTE", 9, 0},           {"SECOND", 10, 0},         {"AMPM", 11, 0},
      {"DATE", 12, 0},            {"TIME", 13, 0},           {"TIMES", 14, 0},
      {"TIMEM", 15, 0},           {"TIMEMS", 16, 0},         {"TIMESM", 16, 0},
      {"MONTHN", 17, 0},
  };
  for (const OperationCase& c : cases) {
    // 99 is the operation of no row, so a word that is accepted without storing its operation
    // fails. iftype starts with IF_NOT set to tell adding bits from assigning them.
    int16_t operation = 99;
    int16_t iftype = IF_NOT;
    EXPECT_EQ(mproc(c.word, &operation, &iftype), 1) << c.word;
    EXPECT_EQ(operation, c.operation) << c.word;
    EXPECT_EQ(iftype, IF_NOT | c.ifbits) << c.word << ": the bits are added to those present";
  }
}

// BEFORE stores operation 2 and the IF_LATER bit, then AFTER overwrites the operation with 1 but
// only adds IF_NOT_LATER. Both bits stay set, and process_if reads that pair as "different".
TEST_F(KeywordTest, BothDirectionWordsTogetherSelectInequality) {
  int16_t operation = 0, iftype = 0;
  mproc("BEFORE", &operation, &iftype);
  mproc("AFTER", &operation, &iftype);
  EXPECT_EQ(iftype, IF_LATER | IF_NOT_LATER);
  EXPECT_EQ(operation, OP_SINCE) << "the last operation word wins";
}

// The words differ from real ones by case, by one letter or by a plural S. The match is exact and
// in capitals, and the plural unit names have to stay free for more_proc.
TEST_F(KeywordTest, MprocDeclinesOtherWordsAndChangesNothing) {
  for (const char* word : {"", "until", "UNTILL", "SINC", "DAYS", "WEEKDAYS", "TIMESS", "MONTHS",
                           "ON", "IS", "NOT", "YEARS", "HOURS"}) {
    int16_t operation = 7, iftype = 5;
    EXPECT_EQ(mproc(word, &operation, &iftype), 0) << word;
    EXPECT_EQ(operation, 7) << word;
    EXPECT_EQ(iftype, 5) << word;
  }
}

// --- more_proc ---------------------------------------------------------------------------

struct ValueCase {
  // A word and the one number it stands for: a weekday, a unit, a justification argument or a set
  // of format bits, depending on the test.
  const char* word;
  int16_t value;
};

// Weekdays count from SUNDAY as 1, which leaves 0 free as the starting value here. whatshow starts
// at 9, outside the unit numbers 1 to 7, so a stray write to it shows.
TEST_F(KeywordTest, WeekdayNamesSetDowOnly) {
  const ValueCase cases[] = {{"SUNDAY", 1},   {"MONDAY", 2}, {"TUESDAY", 3},  {"WEDNESDAY", 4},
                             {"THURSDAY", 5}, {"FRIDAY", 6}, {"SATURDAY", 7}};
  for (const ValueCase& c : cases) {
    int16_t dow = 0, whatshow = 9;
    EXPECT_EQ(more_proc(c.word, &dow, &whatshow), 1) << c.word;
    EXPECT_EQ(dow, c.value) << c.word;
    EXPECT_EQ(whatshow, 9) << c.word;
    EXPECT_TRUE(stream_bytes().empty()) << c.word;
  }
}

// The plural makes the unit: DAYS gives whatshow 4 here, while DAY is operation 6 of mproc and is
// declined by more_proc.
TEST_F(KeywordTest, UnitNamesSetWhatshowOnly) {
  const ValueCase cases[] = {{"SECONDS", 1}, {"MINUTES", 2}, {"HOURS", 3}, {"DAYS", 4},
                             {"WEEKS", 5},   {"MONTHS", 6},  {"YEARS", 7}};
  for (const ValueCase& c : cases) {
    int16_t dow = 9, whatshow = 0;
    EXPECT_EQ(more_proc(c.word, &dow, &whatshow), 1) << c.word;
    EXPECT_EQ(whatshow, c.value) << c.word;
    EXPECT_EQ(dow, 9) << c.word;
    EXPECT_TRUE(stream_bytes().empty()) << c.word;
  }
}

// The result 1 is the only trace of a filler word: it counts as known, yet both values and the
// stream stay as they were.
TEST_F(KeywordTest, FillerWordsAreAcceptedAndChangeNothing) {
  for (const char* word : {"AS", "IN"}) {
    int16_t dow = 3, whatshow = 4;
    EXPECT_EQ(more_proc(word, &dow, &whatshow), 1) << word;
    EXPECT_EQ(dow, 3) << word;
    EXPECT_EQ(whatshow, 4) << word;
    EXPECT_TRUE(stream_bytes().empty()) << word;
  }
}

TEST_F(KeywordTest, JustificationWordsAppendCommandOne) {
  const ValueCase cases[] = {{"LEFT", 0}, {"CENTER", 1}, {"RIGHT", 2}};
  for (const ValueCase& c : cases) {
    // Rewinds by hand so that each word's element starts at byte 0; otherwise the second word
    // would be compared together with the first one's four bytes.
    obpos = 0;
    int16_t dow = 0, whatshow = 0;
    EXPECT_EQ(more_proc(c.word, &dow, &whatshow), 1) << c.word;
    // 0 opens an element, 254 marks it as a command, 1 is the command number and the last byte its
    // argument, so CENTER gives 0, 254, 1, 1.
    EXPECT_EQ(stream_bytes(), (std::vector<uint8_t>{0, 254, 1, static_cast<uint8_t>(c.value)}))
        << c.word;
    EXPECT_EQ(dow, 0) << c.word;
    EXPECT_EQ(whatshow, 0) << c.word;
  }
}

// One display word shows that the hand-over works: it counts as accepted, writes command 3 with
// argument 14 and touches neither dow nor whatshow.
TEST_F(KeywordTest, MoreProcHandsOtherWordsToTheDisplayDirectives) {
  int16_t dow = 0, whatshow = 0;
  EXPECT_EQ(more_proc("FG_YELLOW", &dow, &whatshow), 1);
  EXPECT_EQ(stream_bytes(), (std::vector<uint8_t>{0, 254, 3, 14}));
}

// Declining must leave no trace, since a word refused here may belong elsewhere: DAY is an
// operation word of mproc and YMD a format word of parse_format.
TEST_F(KeywordTest, MoreProcDeclinesUnknownWordsWithoutAnyEffect) {
  for (const char* word : {"", "DAY", "SUN", "FRIDAYS", "CENTRE", "MIDDLE", "AT", "ON", "YMD",
                           "friday", "FG_PURPLE"}) {
    int16_t dow = 2, whatshow = 3;
    EXPECT_EQ(more_proc(word, &dow, &whatshow), 0) << word;
    EXPECT_EQ(dow, 2) << word;
    EXPECT_EQ(whatshow, 3) << word;
    EXPECT_TRUE(stream_bytes().empty()) << word;
  }
}

// --- parse_format ------------------------------------------------------------------------

TEST_F(KeywordTest, FormatWordsGiveTheirUnitBits) {
  // The bits are S 1, minute 2, H 4, D 8, W 16, month 32 and Y 64, so YMD is 64 + 32 + 8 = 104. An
  // M is month or minute by its neighbours: YM gives 64 + 32 = 96, but MY gives 64 + 2 = 66. Two
  // Ms give both, so MM is 34.
  const ValueCase cases[] = {
      {"YMD", 104}, {"HMS", 7},   {"DHMS", 15}, {"YM", 96},   {"MS", 3},   {"M", 2},
      {"MM", 34},   {"YMWDHMS", 127}, {"HM", 6}, {"MY", 66},  {"SMH", 37}, {"Y", 64},
      {"W", 16},    {"D", 8},     {"H", 4},     {"S", 1},     {"MD", 40},  {"MW", 48},
      {"YMS", 97},  {"SDY", 73},  {"MYM", 98},  {"WDHS", 29}, {"YMDHMSW", 127}, {"", 0},
  };
  for (const ValueCase& c : cases) {
    // Starting from -1, with all bits set, shows that the format is assigned and not added to. The
    // empty word counts as a format too: fchanged becomes 1 and format 0.
    int16_t fchanged = 0, format = -1;
    parse_format(c.word, &fchanged, &format);
    EXPECT_EQ(fchanged, 1) << "'" << c.word << "'";
    EXPECT_EQ(format, c.value) << "'" << c.word << "'";
  }
}

// A repeated letter, a third M, a small letter or a foreign character spoils the whole word. YMX
// begins with the valid YM and still leaves 77 in place, so nothing may be stored before the last
// letter is accepted.
TEST_F(KeywordTest, AlmostFormatWordsAreRejectedWhole) {
  for (const char* word : {"YY", "MMM", "YMX", "DD", "HMSS", "DAYS", "X", "ymd", "Y M",
                           "MMS M", "Y-M", "YMMM", "SS"}) {
    int16_t fchanged = 0, format = 77;
    parse_format(word, &fchanged, &format);
    EXPECT_EQ(fchanged, 0) << word;
    EXPECT_EQ(format, 77) << word;
  }
}

// --- process_if --------------------------------------------------------------------------

// A false condition skips the data text from mindex; the tests point mdata at their own text
// and read where the skip left the parse position.
class ConditionTest : public KeywordTest {
 protected:
  void use_text(const std::string& t) { held_.hold(t); }
  // A skip that ran to the end of the text leaves mindex equal to its length, for which substr
  // gives an empty string; a position beyond that would throw.
  std::string rest() const { return held_.text().substr(static_cast<size_t>(mindex)); }

  // Skips as a false condition does (two different moments, compared for equality).
  void false_condition() {
    // iftype 0 asks for equality, and with fchanged 0 the moments are compared to the second. Both
    // are nonzero because process_if replaces a 0 by the current time, which could make them
    // equal.
    int16_t iftype = 0, py1 = 0, py2 = 0;
    int32_t p1 = 1000, p2 = 2000;
    process_if(&iftype, &p1, &p2, &py1, &py2, 0, 0);
  }

  harness::HeldText held_;
};

constexpr int32_t kDay = 86400;
constexpr int32_t kBlock = 9490 * kDay;  // a moment of the time scale: 819,936,000

// A wall-clock reading under EST5EDT as a time value.
int32_t est(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  // The zone stays selected after the call, so later comparisons in the same test also run in
  // EST5EDT.
  zone_select("TZ=EST5EDT");
  return clamp_time(time_of_reading({y, mo, d, h, mi, s}));
}

struct ConditionCase {
  const char* name;
  int16_t iftype;
  int32_t p1, p2;
  // Years to be added to p1 and p2, for dates that lie outside the range the moments are held in.
  // Only the difference counts: 8 and 8 cancel, 8 and 4 leave p1 four years later.
  int16_t py1, py2;
  // format is used only when fchanged is 1, and its finest unit decides: 104 (YMD) compares days,
  // 6 (HM) minutes. Without a format, or with an empty one, seconds are compared.
  int16_t fchanged, format;
  bool holds;
};

// The outcome is read from the parse position: a condition that holds leaves it at the start, a
// false one moves it behind the ENDIF code. The row for 24 December 19:00 guards the local
// calendar: that moment is midnight UTC on the 25th, so counting days in UTC would wrongly match
// it with Christmas Day.
TEST_F(ConditionTest, ConditionsCompareInTheLocalCalendarUnitOfTheFormat) {
  zone_select("TZ=EST5EDT");
  // p1 is the date and p2 what it is compared with. kLater holds when p1 is in a later unit than
  // p2, kNotLater when it is in the same or an earlier one, kBoth when the units differ, and kOn
  // when they are equal. IF_NOT turns each result round.
  const int16_t kOn = 0, kLater = IF_LATER, kNotLater = IF_NOT_LATER, kBoth = 3;
  const int32_t xmas = est(1995, 12, 25);
  const ConditionCase cases[] = {
      {"on, same second", kOn, kBlock + 5, kBlock + 5, 0, 0, 0, 0, true},
      {"on, one second apart", kOn, kBlock + 5, kBlock + 6, 0, 0, 0, 0, false},
      {"on D, the same local date", kOn, xmas, est(1995, 12, 25, 23, 59, 59), 0, 0, 1, FMT_DAYS, true},
      {"on D, the evening before in local time", kOn, xmas, est(1995, 12, 24, 19), 0, 0, 1, FMT_DAYS, false},
      {"on D, the last second before", kOn, xmas, est(1995, 12, 24, 23, 59, 59), 0, 0, 1, FMT_DAYS, false},
      {"on, empty format is seconds", kOn, kBlock, kBlock + 1, 0, 0, 1, 0, false},
      {"on HM, same minute", kOn, est(1995, 7, 4, 10, 30), est(1995, 7, 4, 10, 30, 59), 0, 0, 1, 6, true},
      {"on HM, next minute", kOn, est(1995, 7, 4, 10, 30, 59), est(1995, 7, 4, 10, 31), 0, 0, 1, 6, false},
      {"on H, same local hour", kOn, est(1995, 7, 4, 10), est(1995, 7, 4, 10, 59, 59), 0, 0, 1, FMT_HOURS, true},
      {"on H, next hour", kOn, est(1995, 7, 4, 10), est(1995, 7, 4, 11), 0, 0, 1, FMT_HOURS, false},
      {"on YMD compares days", kOn, xmas, est(1995, 12, 25, 20), 0, 0, 1, 104, true},
      {"on Y, the same calendar year", kOn, est(1995, 1, 1), est(1995, 12, 31, 23, 59, 59), 0, 0, 1, FMT_YEARS, true},
      {"on Y, the next year", kOn, est(1995, 12, 31, 23, 59, 59), est(1996, 1, 1), 0, 0, 1, FMT_YEARS, false},
      {"on M, the same calendar month", kOn, est(1995, 2, 1), est(1995, 2, 28, 23), 0, 0, 1, FMT_MONTHS, true},
      {"on M, the next month", kOn, est(1995, 1, 31), est(1995, 2, 1), 0, 0, 1, FMT_MONTHS, false},
      // Sunday 24 December to Saturday 30 December 1995 is one week.
      {"on W, Sunday to Saturday", kOn, est(1995, 12, 24), est(1995, 12, 30, 23, 59, 59), 0, 0, 1, FMT_WEEKS, true},
      {"on W, Saturday and the Sunday after", kOn, est(1995, 12, 23, 23), est(1995, 12, 24), 0, 0, 1, FMT_WEEKS, false},
      {"until, date later", kLater, kBlock + 10, kBlock, 0, 0, 0, 0, true},
      {"until, same moment", kLater, kBlock, kBlock, 0, 0, 0, 0, false},
      {"until, date earlier", kLater, kBlock - 10, kBlock, 0, 0, 0, 0, false},
      {"until D, later within the day", kLater, est(1995, 7, 4, 12), est(1995, 7, 4, 9), 0, 0, 1, FMT_DAYS, false},
      {"until D, the next local day", kLater, est(1995, 7, 5), est(1995, 7, 4, 23), 0, 0, 1, FMT_DAYS, true},
      {"since, same moment", kNotLater, kBlock, kBlock, 0, 0, 0, 0, true},
      {"since, date earlier", kNotLater, kBlock - 10, kBlock, 0, 0, 0, 0, true},
      {"since, date later", kNotLater, kBlock + 10, kBlock, 0, 0, 0, 0, false},
      {"not until, same moment", IF_NOT | kLater, kBlock, kBlock, 0, 0, 0, 0, true},
      {"not until, date later", IF_NOT | kLater, kBlock + 10, kBlock, 0, 0, 0, 0, false},
      {"not on, apart", IF_NOT | kOn, kBlock, kBlock + 1, 0, 0, 0, 0, true},
      {"not on, same", IF_NOT | kOn, kBlock, kBlock, 0, 0, 0, 0, false},
      {"before and after D, same day", kBoth, xmas, xmas + 5, 0, 0, 1, FMT_DAYS, false},
      {"before and after D, other day", kBoth, xmas, xmas + kDay, 0, 0, 1, FMT_DAYS, true},
      {"not before and after D, same day", IF_NOT | kBoth, xmas, xmas + 5, 0, 0, 1, FMT_DAYS, true},
      // 25 December 2026 is held in 2009, the nearest year of the band with its calendar.
      {"on D, a shifted date", kOn, est(2009, 12, 25), est(2026, 12, 25, 15), 17, 0, 1, FMT_DAYS, true},
      {"on, shifts cancel", kOn, kBlock, kBlock, 8, 8, 0, 0, true},
      {"on, shift left over", kOn, kBlock, kBlock, 8, 4, 0, 0, false},
      {"until, shifted four years later", kLater, kBlock - 1000, kBlock, 4, 0, 0, 0, true},
      {"until, shifted four years earlier", kLater, kBlock + 1000, kBlock, -4, 0, 0, 0, false},
      // A shift of 2020 years moves p1 far beyond 32 bits.
      {"on, centuries apart", kOn, 141832560, 819990000, -2020, 0, 0, 0, false},
      {"before and after, centuries apart", kBoth, 141832560, 819990000, -2020, 0, 0, 0, true},
  };
  for (const ConditionCase& c : cases) {
    use_text("hidden%ENDIF%shown");
    // process_if writes through its pointers, the shift difference into py1 and the current time
    // over a zero moment, so it works on copies of the row.
    int16_t iftype = c.iftype, py1 = c.py1, py2 = c.py2;
    int32_t p1 = c.p1, p2 = c.p2;
    process_if(&iftype, &p1, &p2, &py1, &py2, c.fchanged, c.format);
    EXPECT_EQ(rest(), c.holds ? "hidden%ENDIF%shown" : "shown") << c.name;
  }
}

// py1 and yeardiff both receive 12 - 4 = 8. The eight years make the condition false, and the
// empty text leaves the skip nothing to pass.
TEST_F(ConditionTest, TheShiftDifferenceIsKept) {
  use_text("");
  int16_t iftype = 0, py1 = 12, py2 = 4;
  int32_t p1 = kBlock + 3 * 3600 + 17, p2 = kBlock + 7;
  process_if(&iftype, &p1, &p2, &py1, &py2, 1, 104);
  EXPECT_EQ(py1, 8);
  EXPECT_EQ(yeardiff, 8);
  EXPECT_EQ(py2, 4) << "py2 is left as it was";
}

TEST_F(ConditionTest, ZeroStandsForTheCurrentTime) {
  use_text("x%ENDIF%y");
  // The fixture has fixed the clock, so this reading equals the one process_if takes; with a
  // running clock the comparison could miss by a second.
  const int32_t now = clock_now();
  int16_t iftype = 0, py1 = 0, py2 = 0;
  int32_t p1 = 0, p2 = 0;
  process_if(&iftype, &p1, &p2, &py1, &py2, 0, 0);
  EXPECT_EQ(p1, now);
  EXPECT_EQ(p2, now);
  EXPECT_EQ(rest(), "x%ENDIF%y") << "now equals now";

  use_text("x%ENDIF%y");
  iftype = IF_LATER;
  p1 = now + kDay;
  p2 = 0;
  process_if(&iftype, &p1, &p2, &py1, &py2, 0, 0);
  EXPECT_EQ(p2, now);
  EXPECT_EQ(rest(), "x%ENDIF%y") << "a date tomorrow is still to come";
}

// The difference is 30000 + 30000 = 60000, which is held at 32767. Wrapped to 16 bits it would be
// -5536, p1 would count as the earlier date and the text would be hidden.
TEST_F(ConditionTest, AShiftDifferenceBeyondSixteenBitsKeepsTheOrder) {
  use_text("x%ENDIF%y");
  int16_t iftype = IF_LATER, py1 = 30000, py2 = -30000;
  int32_t p1 = kBlock, p2 = kBlock;
  process_if(&iftype, &p1, &p2, &py1, &py2, 0, 0);
  EXPECT_EQ(py1, 32767);
  EXPECT_EQ(yeardiff, 32767);
  EXPECT_EQ(rest(), "x%ENDIF%y") << "p1 lies 60,000 years after p2";
}

// A data text and what must be left of it: the unread rest after a skip, or, in the whole-parse
// test, the text shown.
struct SkipCase {
  const char* text;
  const char* rest;
};

// A code ends the skip when its first word begins with ENDIF in either case, after blanks or a
// bracket, so ENDIFS counts while END IF and a quoted ENDIF do not. A double percent sign is text
// and opens no code. Nested conditions are not counted: the first ENDIF ends the skip, and without
// one the rest of the text is hidden.
TEST_F(ConditionTest, AFalseConditionSkipsToTheFirstEndifCode) {
  const SkipCase cases[] = {
      {"hidden%ENDIF%shown", "shown"},
      {"a %DAYS% b %ENDIF% c", " c"},
      {"a%endif%b", "b"},
      {"a%ENDIFS%b", "b"},
      {"a%EndIf now%b", "b"},
      {"a% ENDIF%b", "b"},
      {"a%  \t ENDIF %b", "b"},
      {"a%\r\nENDIF%b", "b"},
      {"a%(ENDIF)%b", "b"},
      {"100%% sure%ENDIF%b", "b"},
      {"a%%ENDIF%%b", ""},
      {"%IF SINCE 1/1/2030%x%ENDIF%y%ENDIF%z", "y%ENDIF%z"},
      {"a%END IF%b%ENDIF%c", "c"},
      {"a%END%b%ENDI%c%ENDIF", ""},
      {"a%\"ENDIF\"%b%ENDIF%c", "c"},
      {"a%CAPTION \"x%b%endif%c", "c"},
      {"no end code at all", ""},
      {"a%DAYS%b", ""},
      {"ends on a percent sign%", ""},
      {"%", ""},
      {"", ""},
  };
  for (const SkipCase& c : cases) {
    use_text(c.text);
    false_condition();
    EXPECT_EQ(rest(), c.rest) << c.text;
    EXPECT_LE(mindex, msize) << c.text;
  }
}

// 0 bytes are stepped over wherever they stand in the skipped text, as the scanner reads it.
TEST_F(ConditionTest, TheSkipStepsOverZeroBytes) {
  using namespace std::string_literals;
  // std::string with the s suffix keeps the bytes behind a 0, where the const char* of SkipCase
  // would end the text at the first one.
  const struct {
    std::string text, rest;
  } cases[] = {
      {"a\0%ENDIF%b"s, "b"},
      {"a%\0ENDIF%b"s, "b"},
      {"a\0\0\0%\0%ENDIF%b"s, ""},  // "%", 0, "%" is a literal percent sign
      {"x%%\0%ENDIF%y"s, "y"},
      {"a\0\0"s, ""},
      {"a%\0"s, ""},
  };
  for (const auto& c : cases) {
    use_text(c.text);
    false_condition();
    EXPECT_EQ(rest(), c.rest) << c.text.size();
    EXPECT_LE(mindex, msize) << c.text.size();
  }
}

TEST_F(ConditionTest, AHeldConditionLeavesThePositionAlone) {
  use_text("shown%ENDIF%too");
  // Set after use_text and away from 0, so that a held condition which moved the position or put
  // it back to the start would be noticed.
  mindex = 3;
  int16_t iftype = 0, py1 = 0, py2 = 0;
  int32_t p1 = 5000, p2 = 5000;
  process_if(&iftype, &p1, &p2, &py1, &py2, 0, 0);
  EXPECT_EQ(mindex, 3);
}

TEST_F(ConditionTest, TheSkipStartsAtTheParsePosition) {
  use_text("%ENDIF%a%ENDIF%b");
  // 7 is the length of the first %ENDIF%, so the skip starts just behind it and must find the
  // second. Started from 0 it would leave a%ENDIF%b.
  mindex = 7;
  false_condition();
  EXPECT_EQ(rest(), "b");
}

TEST_F(ConditionTest, TheSkipEndsOnEveryByteSequence) {
  // Every pair of bytes, repeated into a text full of percent signs, quotes, blanks and zeros.
  for (int a = 0; a < 256; a += 3) {
    // The braces turn the characters into int, because a list in a range loop needs one common
    // type.
    for (int b : {0, int{'%'}, int{'"'}, int{' '}, int{'\t'}, int{'E'}, 1, 255}) {
      std::string t;
      for (int k = 0; k < 40; ++k) {
        t += static_cast<char>(a);
        t += static_cast<char>(b);
        t += '%';
      }
      // Each text holds at most three different bytes, so ENDIF cannot occur in it and the skip
      // has to run out of text. A skip that stopped advancing would hang here instead of failing.
      use_text(t);
      false_condition();
      EXPECT_LE(mindex, msize);
      EXPECT_GE(mindex, 0);
    }
  }
}

// --- Conditional codes in a whole parse --------------------------------------------------

// The text bytes of the stream, escapes and the end marker left out.
std::string shown_text() {
  // Walks the stream element by element. Records and commands must be stepped over whole, since
  // their values may contain 0 bytes that would look like new elements, or other bytes that would
  // look like text.
  std::string s;
  const std::vector<uint8_t> b = stream_bytes();
  for (size_t k = 0; k < b.size(); ++k) {
    if (b[k] != 0) {
      s += static_cast<char>(b[k]);
      continue;
    }
    // A 0 with nothing behind it is the end marker.
    if (k + 1 >= b.size()) break;
    if (b[k + 1] == kObField) {
      s += "#";
      // Together with the loop's own step this passes 0, the field mark and the 40 bytes of the
      // record, 42 in all; the # keeps the field's place visible.
      k += 1 + sizeof(render_struct);
    } else if (b[k + 1] == kObCommand && k + 2 < b.size()) {
      // With the loop's step this passes three bytes and the arguments: four for a justification,
      // three for a tab.
      k += 2 + ob_command_args(b[k + 2]);
    }
  }
  return s;
}

// Without a format the seconds count, so ON 12/26/1995 fails at 10:00 while the same date with D
// holds. An IF inside hidden text is skipped like any other code, so one ENDIF closes both, and an
// ENDIF with no open condition shows nothing.
TEST_F(ConditionTest, ConditionalCodesHideTextInAParse) {
  const SkipCase cases[] = {
      // The clock reads 26 December 1995 10:00.
      {"a%IF UNTIL 12/31/1995%b%ENDIF%c", "abc"},
      {"a%IF SINCE 12/31/1995%b%ENDIF%c", "ac"},
      {"a%IF NOT UNTIL 12/31/1995%b%ENDIF%c", "ac"},
      {"a%IF NOT SINCE 12/31/1995%b%ENDIF%c", "abc"},
      {"a%IF ON 12/26/1995 D%b%ENDIF%c", "abc"},
      {"a%IF ON 12/26/1995%b%ENDIF%c", "ac"},
      {"a%IF ON 12/27/1995 D%b%ENDIF%c", "ac"},
      {"a%IF BEFORE OR AFTER 12/26/1995 D%b%ENDIF%c", "ac"},
      {"a%IF BEFORE OR AFTER 12/27/1995 D%b%ENDIF%c", "abc"},
      // Two dates: the one written last is compared with the one before it. (Two dates
      // without times pair with nothing, so the dates carry a time here.)
      {"a%IF 1/1/1990@0:00 BEFORE 1/1/1991@0:00%b%ENDIF%c", "abc"},
      {"a%IF 1/1/1991@0:00 BEFORE 1/1/1990@0:00%b%ENDIF%c", "ac"},
      {"a%IF 1/1/1990@0:00 ON 1/1/1990@0:00%b%ENDIF%c", "abc"},
      {"a%IF SINCE 1/1/2030%b%IF SINCE 1/1/2031%c%ENDIF%d", "ad"},
      {"a%IF SINCE 1/1/2030%b 50%% off%ENDIF%c", "ac"},
      {"a%IF SINCE 1/1/2030%b", "a"},
      {"a%ENDIF%b", "ab"},
  };
  for (const SkipCase& c : cases) {
    use_text(c.text);
    obpos = 0;
    parse_file();
    EXPECT_EQ(shown_text(), c.rest) << c.text;
  }
}

}  // namespace
