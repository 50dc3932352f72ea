// Tests of the markup scanner: data texts compiled into ob-stream bytes, the upper-casing
// reader, the pairing of date and time words, what carries over, the marker, hostile inputs.
#include <gtest/gtest.h>

#include <clocale>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "dates/date_parser.h"
#include "dates/local_time.h"
#include "markup/keywords.h"
#include "markup/ob_stream.h"
#include "markup/scanner.h"
#include "support/caption_record.h"
#include "support/held_text.h"
#include "support/stream_check.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The expected stream, built element by element.
class Expect {
 public:
  Expect& text(const std::string& s) {
    b_.insert(b_.end(), s.begin(), s.end());
    return *this;
  }
  Expect& cmd(uint8_t command, std::initializer_list<uint8_t> args = {}) {
    b_.insert(b_.end(), {0, kObCommand, command});
    b_.insert(b_.end(), args);
    return *this;
  }
  Expect& record(const render_struct& r) {
    b_.insert(b_.end(), {0, kObField});
    const auto* p = reinterpret_cast<const uint8_t*>(&r);
    b_.insert(b_.end(), p, p + sizeof r);
    return *this;
  }
  Bytes end() const {
    Bytes out = b_;
    out.push_back(0);
    return out;
  }

 private:
  Bytes b_;
};

// A field record with the defaults of a parse: commas and daylight saving on.
render_struct rec(int32_t operation, int32_t whatshow = 0, int32_t format = 0, int32_t per1 = 0) {
  render_struct r{};
  r.per1 = per1;
  r.operation = operation;
  r.whatshow = whatshow;
  r.format = format;
  r.comma = 3;
  return r;
}

// The time value the date parser gives for a text, with its year shift.
struct Parsed {
  time_value t;
  int16_t shift;
};
Parsed date(const char* text, int16_t operation, int16_t dow = 0, int16_t pm = 0) {
  const int16_t level = getlastdate;
  getlastdate = 0;  // computing an expectation records nothing
  const time_value t = parse_date(text, dow, operation, pm, 0);
  getlastdate = level;
  return {t, yeardiff};
}

render_struct with_date(render_struct r, const Parsed& d1, const Parsed& d2 = {0, 0}) {
  r.per1 = d1.t;
  r.pya1 = d1.shift;
  r.per2 = d2.t;
  r.pya2 = d2.shift;
  return r;
}

// What a parse leaves: its stream, the date it recorded with its parts and level, the year shift
// and the caption it handed on.
struct ParseOutcome {
  Bytes stream;
  std::vector<int16_t> parts;
  std::string recorded;
  int16_t level = 0;
  int16_t shift = 0;
  int32_t saved = 0;
  int16_t quoted = 0;
  std::string caption;
  bool operator==(const ParseOutcome&) const = default;
};

class Scanner : public ::testing::Test {
 protected:
  void SetUp() override {
    zone_reset();
    clock_fix({1995, 12, 26, 10, 0, 0});
    date_parser_reset();
    ASSERT_TRUE(ob_create());
  }
  void TearDown() override {
    ob_release();
    mdata = nullptr;
    msize = 0;
    clock_use_host();
  }

  // Compiles a data text and returns the whole stream.
  Bytes parse(const std::string& text) {
    held_.hold(text);
    parse_file();
    return Bytes(obbase, obbase + obpos);
  }

  // Compiles a data text and returns all that the parse leaves.
  ParseOutcome outcome(const std::string& text) {
    harness::CaptionRecord caption("none");
    ParseOutcome o;
    o.stream = parse(text);
    o.parts.assign(lia, lia + 6);
    o.recorded = last_date;
    o.level = getlastdate;
    o.shift = yeardiff;
    o.saved = obsaved;
    o.quoted = nocaps;
    o.caption = harness::CaptionRecord::last();
    return o;
  }

  static bool readable() { return harness::ob_readable(); }

  harness::HeldText held_;
};

// --- Plain text ------------------------------------------------------------------------------

TEST_F(Scanner, PlainText) {
  const struct {
    const char* name;
    std::string text;
    Bytes stream;
  } cases[] = {
      {"empty", "", Expect().end()},
      {"literal percent", "A%%B", Expect().text("A%B").end()},
      {"line ends", "one\r\ntwo\r\n", Expect().text("one\ntwo\n").end()},
      {"tab", "a\tb", Expect().text("a").cmd(kCmdTab).text("b").end()},
      {"escape bytes as text", "\n\xFF\xFE x", Expect().text("\n\xFF\xFE x").end()},
      {"zero byte dropped", std::string("a\0b", 3), Expect().text("ab").end()},
      {"marker then percent", "a\x01%b", Expect().text("a%b").end()},
  };
  for (const auto& c : cases) EXPECT_EQ(parse(c.text), c.stream) << c.name;
}

// Runs of plain text of every length up to a few words, ended by each byte that ends a run, over
// a text long enough that the stream grows several times as it is written.
TEST_F(Scanner, PlainRunsOfEveryLength) {
  std::string text;
  Expect stream;
  for (int k = 0; k < 600; ++k) {
    std::string run(size_t(k % 23), static_cast<char>('a' + k % 26));
    if (k % 7 == 0) run += "\n\xFFx";
    text += run;
    stream.text(run);
    switch (k % 5) {
      case 0: text += "\r\n"; stream.text("\n"); break;
      case 1: text += "%%"; stream.text("%"); break;
      case 2: text += "\t"; stream.cmd(kCmdTab); break;
      case 3: text.push_back('\0'); break;
      case 4: text += "\x01%"; stream.text("%"); break;
    }
  }
  ASSERT_GT(text.size(), 4u * kObStep);
  EXPECT_EQ(parse(text), stream.end());
}

// --- The upper-casing reader -----------------------------------------------------------------

std::string read_all_caps(const std::string& text) {
  harness::HeldText held;
  held.hold(text);
  const std::string& data = held.text();
  std::string out;
  // Ends: the reader gives 0 at the end of the text; the cap guards against a reader that
  // would not move on.
  for (size_t k = 0; k <= data.size(); ++k) {
    const int c = getcaps();
    if (c == 0) break;
    out.push_back(static_cast<char>(c));
  }
  return out;
}

TEST_F(Scanner, UpperCasingReader) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"until   12/25", "UNTIL 12/25"},
      {"a\t\r\n (b)= c", "A B C"},
      {"x \"Mixed  Case\ttab\" y", "X \"Mixed  Case\ttab\" Y"},
      {"x  \"q\"", "X \"q\""},  // the quote that ends a blank run is read again, still opening
      {"ends in blanks   ", "ENDS IN BLANKS "},
      {"\"open quote (keeps) = all", "\"open quote (keeps) = all"},
      {"\xE9t\xE9", "\xE9T\xE9"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_all_caps(c.in), c.out) << c.in;
}

TEST_F(Scanner, CapsMapsOneCharacter) {
  nocaps = 0;
  EXPECT_EQ(caps('a'), 'A');
  EXPECT_EQ(caps('z'), 'Z');
  EXPECT_EQ(caps('{'), '{');
  EXPECT_EQ(caps('='), ' ');
  EXPECT_EQ(caps('"'), '"');
  EXPECT_EQ(nocaps, 1);
  EXPECT_EQ(caps('a'), 'a');
  EXPECT_EQ(caps('('), '(');
  EXPECT_EQ(caps('"'), '"');
  EXPECT_EQ(nocaps, 0);
}

TEST_F(Scanner, NextcharStopsAtTheEnd) {
  std::string data = "ab";
  mdata = data.data();
  msize = 2;
  mindex = 0;
  EXPECT_EQ(nextchar(), 'a');
  EXPECT_EQ(nextchar(), 'b');
  EXPECT_EQ(nextchar(), 0);
  EXPECT_EQ(mindex, 2);
  data = "\xFF";
  msize = 1;
  mindex = 0;
  EXPECT_EQ(nextchar(), 255);  // a byte, never a negative char
}

TEST_F(Scanner, Bitsset) {
  const struct {
    int f, n;
  } cases[] = {{0, 0}, {1, 1}, {127, 7}, {255, 8}, {256, 0}, {0x1FF, 8}, {-1, 8}, {104, 3}};
  for (const auto& c : cases) EXPECT_EQ(bitsset(c.f), c.n) << c.f;
}

// --- Field codes -----------------------------------------------------------------------------

TEST_F(Scanner, CodesWithoutDates) {
  render_struct plus_year = rec(OP_YEAR + kPlusFlag);
  render_struct no_comma = rec(OP_YEAR);
  no_comma.comma = 2;
  render_struct no_dst = rec(OP_YEAR);
  no_dst.comma = 1;
  const struct {
    const char* name;
    std::string text;
    Bytes stream;
  } cases[] = {
      {"settings only", "%DST%%NOCOMMA%%* 2%%NC%%NO_COMMA%%COMMA%%C%", Expect().end()},
      {"year", "%YEAR%", Expect().record(rec(OP_YEAR)).end()},
      {"plus", "%PLUS YEAR%", Expect().record(plus_year).end()},
      {"commas off", "%NOCOMMA%%YEAR%", Expect().record(no_comma).end()},
      {"daylight off", "%NODST% %YEAR%", Expect().text(" ").record(no_dst).end()},
      {"center", "%CENTER%x", Expect().cmd(kCmdJustify, {JUSTIFY_CENTER}).text("x").end()},
      {"lone percent at the end", "ab%", Expect().text("ab").record(rec(0)).end()},
      {"empty code", "%%%", Expect().text("%").record(rec(0)).end()},
      // The character behind a leading blank is stored whatever it is, a "%" too.
      {"blank code", "% %", Expect().end()},
      {"blank code runs on", "% %x%y", Expect().text("y").end()},
      {"one-letter format", "%H%", Expect().record(rec(0, UNIT_HOURS, FMT_HOURS)).end()},
      {"unit kept over format", "%DAYS%%H%",
       Expect().record(rec(0, UNIT_DAYS)).record(rec(0, UNIT_DAYS, FMT_HOURS)).end()},
      {"format of two units", "%HM%", Expect().record(rec(0, 0, FMT_HOURS | FMT_MINUTES)).end()},
      {"same unit again", "%DAYS%%DAYS%", Expect().record(rec(0, UNIT_DAYS)).end()},
      {"unknown words", "%FOO BAR -5%", Expect().end()},
      {"rem", "%DAYS REM note%%YEAR%", Expect().record(rec(OP_YEAR, UNIT_DAYS)).end()},
      {"rem first", "%REM YEAR%", Expect().end()},
      {"if without a date", "%IF DAYS%", Expect().record(rec(0, UNIT_DAYS)).end()},
  };
  for (const auto& c : cases) EXPECT_EQ(parse(c.text), c.stream) << c.name;
}

// A keyword is taken only as the whole word, whatever its length: around eight and sixteen
// characters, just longer or shorter, cut by the end of the text, behind a long word.
TEST_F(Scanner, KeywordsAreWholeWords) {
  const struct {
    std::string text;
    Bytes stream;
  } cases[] = {
      {"%FG_LIGHTMAGENTA%", Expect().cmd(kCmdForeground, {13}).end()},
      {"%fg_lightMagenta%", Expect().cmd(kCmdForeground, {13}).end()},
      {"%FG_LIGHTMAGENT%", Expect().end()},
      {"%FG_LIGHTMAGENTAX%", Expect().end()},
      {"%FG_LIGHTMAGENTAXY%", Expect().end()},
      {"%NO_BLINK%", Expect().cmd(kCmdBlink, {0}).end()},
      {"%NO_BLIN%", Expect().end()},
      {"%NO_BLINKS%", Expect().end()},
      {"%BK_LIGHTGREY FG_LIGHTGREEN NO_BLINK%",
       Expect().cmd(kCmdBackground, {7}).cmd(kCmdForeground, {10}).cmd(kCmdBlink, {0}).end()},
      {"%ABCDEFGHIJKLMNOPQRSTUVWXYZ BLINK%", Expect().cmd(kCmdBlink, {1}).end()},
      {"%BLINK", Expect().cmd(kCmdBlink, {1}).end()},
      {"x%BLINK%y", Expect().text("x").cmd(kCmdBlink, {1}).text("y").end()},
  };
  for (const auto& c : cases) EXPECT_EQ(parse(c.text), c.stream) << c.text;
}

TEST_F(Scanner, ArithmeticAndNumbers) {
  const Parsed xmas = date("12/25/1995", OP_UNTIL);
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    std::string text;
    int16_t mult;
    float multiplier;
  } cases[] = {
      {"%UNTIL 12/25/1995 - 5%", MULT_SUB, 5},
      {"%UNTIL 12/25/1995 -5%", MULT_NONE, 0},  // -5 begins with a minus: no number word
      {"%UNTIL 12/25/1995 + .5%", MULT_ADD, 0.5f},
      {"%UNTIL 12/25/1995 * 2.5E1%", MULT_MUL, 25},
      {"%UNTIL 12/25/1995 / 3X%", MULT_DIV, 3},
      {"%UNTIL 12/25/1995 / 7 8%", MULT_DIV, 8},  // the last number word wins
      {"%UNTIL 12/25/1995 * 1E300%", MULT_MUL, inf},
      {"%UNTIL 12/25/1995 * .%", MULT_MUL, 0},
      {"%UNTIL 12/25/1995 * 007%", MULT_MUL, 7},
      {"%UNTIL 12/25/1995 * 16777217%", MULT_MUL, 16777216},  // rounded to the float
      {"%UNTIL 12/25/1995 * 999999999%", MULT_MUL, 1e9f},
      {"%UNTIL 12/25/1995 * 1234567890%", MULT_MUL, 1234567936},
      {"%UNTIL 12/25/1995 * 12345678901234567890%", MULT_MUL, 1.2345679e19f},
      {"%UNTIL 12/25/1995 * 24.%", MULT_MUL, 24},
  };
  for (const auto& c : cases) {
    render_struct r = with_date(rec(OP_UNTIL), xmas);
    r.mult = c.mult;
    r.multiplier = c.multiplier;
    EXPECT_EQ(parse(c.text), Expect().record(r).end()) << c.text;
  }
}

// A figure is read with a point before its decimals under a decimal-comma locale too, as the
// display reads the same file.
TEST_F(Scanner, ArithmeticReadsTheCFormUnderADecimalCommaLocale) {
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
    GTEST_SKIP() << "the locale de_DE.UTF-8 is not installed (package locales-all)";
  render_struct r = with_date(rec(OP_UNTIL), date("12/25/1995", OP_UNTIL));
  r.mult = MULT_MUL;
  r.multiplier = 1.5f;
  const Bytes stream = parse("%UNTIL 12/25/1995 * 1.5%");
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(stream, Expect().record(r).end());
}

// Texts that differ only in case, blanks and the characters read as blanks compile alike.
TEST_F(Scanner, SpellingsThatReadAlike) {
  const struct {
    std::string text, same_as;
  } cases[] = {
      {"% until   12/25/1995  days %", "%UNTIL 12/25/1995 DAYS%"},
      {"%Until\t(12/25/1995)\r\n= Days%", "%UNTIL 12/25/1995 DAYS%"},
      {"%10:30 12/25/1995%", "%12/25/1995 10:30%"},
      {"%until 12/25/1995 in days%", "%UNTIL 12/25/1995 DAYS%"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse(c.text), parse(c.same_as)) << c.text;
}

// Field texts compile alike wherever their blanks, blank-like characters and quotes stand
// relative to the start of the text: each case is read behind words of 1 to 17 characters.
TEST_F(Scanner, FieldTextReadAtEveryOffset) {
  harness::CaptionRecord caption;
  const struct {
    std::string words, caption;
    Bytes stream;
  } cases[] = {
      {"fg_yellow\tbk_blue  blink=(noblink)", "",
       Expect().cmd(kCmdForeground, {14}).cmd(kCmdBackground, {1}).cmd(kCmdBlink, {1})
           .cmd(kCmdBlink, {0}).end()},
      {"b l i n k blink", "", Expect().cmd(kCmdBlink, {1}).end()},
      {"caption \"Mixed  (case)=x\" fg_white", "Mixed  (case)=x",
       Expect().cmd(kCmdForeground, {15}).end()},
      {"fg_red!blink\r\nfg_blue", "", Expect().cmd(kCmdForeground, {1}).end()},
      {"blink \"x  ", "", Expect().cmd(kCmdBlink, {1}).end()},  // two blanks before the end
      {"noblink \"", "", Expect().cmd(kCmdBlink, {0}).end()},
  };
  for (const auto& c : cases) {
    for (size_t pad = 1; pad <= 17; ++pad) {
      const std::string text = "%" + std::string(pad, 'Z') + " " + c.words + "%";
      EXPECT_EQ(parse(text), c.stream) << text;
      if (!c.caption.empty()) {
        EXPECT_EQ(caption.last(), c.caption) << text;
      }
    }
  }
}

// --- Dates -----------------------------------------------------------------------------------

TEST_F(Scanner, DateWords) {
  const Parsed xmas = date("12/25/1995", OP_UNTIL);
  const Parsed joined = date("12/25/1995@10:30", OP_UNTIL);
  const Parsed friday = date("0:0", OP_UNTIL, DOW_FRIDAY);
  const Parsed d2 = date("2/2/1995@12:00", 0);
  const Parsed d3 = date("3/3/1995@12:00", 0);
  const Parsed first = date("1/1/1995@10:00", 0);
  const Parsed second = date("2/2/1995@10:00", 0);
  const Parsed pm = date("12/25/1995@10:30", OP_UNTIL, 0, 1);
  const Parsed alone = date("12/25/1995", OP_UNTIL, DOW_FRIDAY);
  // The cases below tell these values apart, so they must differ.
  ASSERT_NE(xmas.t, joined.t);
  ASSERT_NE(first.t, second.t);
  ASSERT_NE(joined.t, pm.t);
  ASSERT_NE(joined.t, alone.t);
  const struct {
    const char* name;
    std::string text;
    Bytes stream;
  } cases[] = {
      {"one date", "%UNTIL 12/25/1995%", Expect().record(with_date(rec(OP_UNTIL), xmas)).end()},
      {"date and time", "%UNTIL 12/25/1995 10:30%",
       Expect().record(with_date(rec(OP_UNTIL), joined)).end()},
      {"time and date", "%UNTIL 10:30 12/25/1995%",
       Expect().record(with_date(rec(OP_UNTIL), joined)).end()},
      {"pm word", "%UNTIL 12/25/1995 10:30 PM%",
       Expect().record(with_date(rec(OP_UNTIL), pm)).end()},
      {"two dates, no partner", "%1/1/1995 12/25/1995 SINCE%", Expect().record(rec(OP_SINCE)).end()},
      {"two times, no partner", "%10:00 11:00%", Expect().end()},
      {"time shared by dates", "%1/1/1995 2/2/1995 3/3/1995 12:00%",
       Expect().record(with_date(rec(0), d3, d2)).end()},
      {"time between dates", "%1/1/1995 10:00 2/2/1995%",
       Expect().record(with_date(rec(0), second, first)).end()},
      {"time before dates", "%10:00 1/1/1995 2/2/1995%",
       Expect().record(with_date(rec(0), first)).end()},
      {"fifth date ignored", "%1/1/1995 2/2/1995 3/3/1995 4/4/1995 12:00%", Expect().end()},
      {"weekday alone", "%UNTIL FRIDAY%", Expect().record(with_date(rec(OP_UNTIL), friday)).end()},
      {"weekday replaces joined", "%UNTIL 12/25/1995 10:30 FRIDAY%",
       Expect().record(with_date(rec(OP_UNTIL), alone)).end()},
      {"now", "%SINCE NOW%", Expect().record(rec(OP_SINCE)).end()},
      {"now takes a slot", "%NOW NOW NOW NOW 12/25/1995%", Expect().record(rec(0)).end()},
      {"now and a date-only word", "%UNTIL NOW 12/25/1995%", Expect().record(rec(OP_UNTIL)).end()},
      {"now and a full date", "%UNTIL NOW 12/25/1995@10:30%",
       Expect().record(with_date(rec(OP_UNTIL), joined)).end()},
      {"calendar item, no date", "%UNTIL 12/25/1995%%MONTH%",
       Expect().record(with_date(rec(OP_UNTIL), xmas)).record(rec(OP_MONTH)).end()},
  };
  for (const auto& c : cases) EXPECT_EQ(parse(c.text), c.stream) << c.name;
}

// The operation, the unit, the format and the last date carry over from code to code.
TEST_F(Scanner, CarryOver) {
  const Parsed xmas = date("12/25/1995", OP_UNTIL);
  const Parsed friday = date("0:0", OP_UNTIL, DOW_FRIDAY);
  const struct {
    const char* name;
    std::string text;
    Bytes stream;
  } cases[] = {
      {"unit reuses date", "%UNTIL 12/25/1995%%DAYS%",
       Expect()
           .record(with_date(rec(OP_UNTIL), xmas))
           .record(with_date(rec(OP_UNTIL, UNIT_DAYS), xmas))
           .end()},
      {"weekday moves the date", "%UNTIL 12/25/1995%%FRIDAY%%HOURS%",
       Expect()
           .record(with_date(rec(OP_UNTIL), xmas))
           .record(with_date(rec(OP_UNTIL, UNIT_HOURS), friday))
           .end()},
      {"format carries", "%UNTIL 12/25/1995 DH%%SINCE%",
       Expect()
           .record(with_date(rec(OP_UNTIL, 0, FMT_DAYS | FMT_HOURS), xmas))
           .record(with_date(rec(OP_SINCE, 0, FMT_DAYS | FMT_HOURS), xmas))
           .end()},
      {"rem keeps what came before", "%WEEKS REM%%UNTIL 12/25/1995%",
       Expect().record(with_date(rec(OP_UNTIL, UNIT_WEEKS), xmas)).end()},
      {"now clears the date", "%UNTIL 12/25/1995%%NOW DAYS%",
       Expect().record(with_date(rec(OP_UNTIL), xmas)).record(rec(OP_UNTIL, UNIT_DAYS)).end()},
  };
  for (const auto& c : cases) EXPECT_EQ(parse(c.text), c.stream) << c.name;
}

// Settings and dates do not survive the parse: a second parse starts from the defaults.
TEST_F(Scanner, NothingSurvivesTheParse) {
  parse("%NOCOMMA NODST UNTIL 12/25/1995 DAYS%");
  EXPECT_EQ(parse("%YEAR%"), Expect().record(rec(OP_YEAR)).end());
}

// Without a data text a size left behind compiles nothing and ends; it used to read on forever.
TEST_F(Scanner, NoDataTextWithASizeCompilesNothing) {
  mdata = nullptr;
  msize = 5;
  EXPECT_EQ(parse_file(), 0);
  EXPECT_EQ(Bytes(obbase, obbase + obpos), Expect().end());
}

// --- Conditions ------------------------------------------------------------------------------

TEST_F(Scanner, Conditions) {
  const struct {
    const char* name;
    std::string text;
    Bytes stream;
  } cases[] = {
      {"true", "a%IF SINCE 1/1/1990%b%ENDIF%c", Expect().text("abc").end()},
      {"false", "a%IF UNTIL 1/1/1990%b%YEAR%%ENDIF%c", Expect().text("ac").end()},
      {"false without endif", "a%IF UNTIL 1/1/1990%b%YEAR%", Expect().text("a").end()},
      {"not", "a%IF NOT UNTIL 1/1/1990%b%ENDIF%c", Expect().text("abc").end()},
      {"date cleared after", "%UNTIL 12/25/1995%%IF SINCE 1/1/1990%%DAYS%",
       Expect()
           .record(with_date(rec(OP_UNTIL), date("12/25/1995", OP_UNTIL)))
           .record(rec(OP_SINCE, UNIT_DAYS))
           .end()},
  };
  for (const auto& c : cases) EXPECT_EQ(parse(c.text), c.stream) << c.name;
}

// --- Window and display directives -----------------------------------------------------------

TEST_F(Scanner, TitleLine) {
  harness::CaptionRecord caption;
  const Bytes s = parse("% Title \"My  Title\" DOSF%\r\nBody");
  EXPECT_EQ(caption.last(), "My  Title");
  // DOSF: background 0, foreground 15, a border that fits, foreground 14; then the body.
  ASSERT_EQ(s.size(), 4u + 4 + 5 + 4 + 5 + 1);
  const Bytes head(s.begin(), s.begin() + 12);
  EXPECT_EQ(head, (Bytes{0, 254, kCmdBackground, 0, 0, 254, kCmdForeground, 15, 0, 254, kCmdBorder, 1}));
  const Bytes tail(s.begin() + 13, s.end());
  EXPECT_EQ(tail, Expect().cmd(kCmdForeground, {14}).text("\nBody").end());
  EXPECT_TRUE(readable());
}

TEST_F(Scanner, WordAfterCaption) {
  harness::CaptionRecord caption;
  EXPECT_EQ(parse("%TITLE \"a b\" CENTER%"), Expect().cmd(kCmdJustify, {JUSTIFY_CENTER}).end());
  EXPECT_EQ(caption.last(), "a b");
  // The caption may end the field text; nothing is read behind it.
  EXPECT_EQ(parse("%CAPTION \"x\"%"), Expect().end());
  EXPECT_EQ(caption.last(), "x");
}

// --- The field-code marker -------------------------------------------------------------------

TEST_F(Scanner, MarkerRecordsPositionAndDate) {
  const struct {
    const char* name;
    std::string text;
    int32_t obsaved;
    const char* last_date;
    int16_t getlastdate;
  } cases[] = {
      {"at the start", "\x01UNTIL 12/25/1995%", 0, "12/25/1995", 0},
      {"second of three", "%UNTIL 1/1/1995%A\x01UNTIL 2/2/1995%B%UNTIL 3/3/1995%", 43, "2/2/1995", 0},
      {"no date behind it", "%UNTIL 1/1/1995%A\x01" "DAYS%", 43, "1/1/1995", 1},
      {"date in a later code", "A\x01" "DAYS%B%UNTIL 4/4/1995%%UNTIL 5/5/1995%", 1, "4/4/1995", 0},
  };
  for (const auto& c : cases) {
    date_parser_reset();
    const Bytes s = parse(c.text);
    EXPECT_EQ(obsaved, c.obsaved) << c.name;
    EXPECT_STREQ(last_date, c.last_date) << c.name;
    EXPECT_EQ(getlastdate, c.getlastdate) << c.name;
    ASSERT_GE(s.size(), static_cast<size_t>(obsaved + 2)) << c.name;
    EXPECT_EQ(s[obsaved], 0) << c.name;
    EXPECT_EQ(s[obsaved + 1], kObField) << c.name;
  }
}

TEST_F(Scanner, WithoutMarkerTheLastDateIsRecorded) {
  parse("%UNTIL 1/1/1995%%UNTIL 3/3/1995%");
  EXPECT_STREQ(last_date, "3/3/1995");
  EXPECT_EQ(getlastdate, 2);
  EXPECT_EQ(lia[0], 3);
}

TEST_F(Scanner, ParseResetsState) {
  parse("%UNTIL 12/25/1995%");
  ASSERT_NE(lia[0], 0);
  nocaps = 1;
  parse("x");
  for (int16_t v : lia) EXPECT_EQ(v, 0);
  EXPECT_EQ(getlastdate, 2);
  EXPECT_EQ(mindex, 1);
}

// --- Hostile input ---------------------------------------------------------------------------

TEST_F(Scanner, UnclosedCodeRunsToTheEnd) {
  EXPECT_EQ(parse("a%UNTIL 12/25/1995"),
            Expect().text("a").record(with_date(rec(OP_UNTIL), date("12/25/1995", OP_UNTIL))).end());
  EXPECT_EQ(mindex, msize);
}

// A field text is cut at its buffer; the rest of the code is still consumed up to its "%".
TEST_F(Scanner, FieldTextLimit) {
  const Parsed xmas = date("12/25/1995", OP_UNTIL);
  const std::string head = "UNTIL 12/25/1995 ";
  for (int past = 0; past <= 1; ++past) {
    // The format word H ends the field text at its limit, or one character past it.
    const std::string words =
        head + std::string(kFieldTextSize - 1 - head.size() - 2 + past, 'Z') + " H";
    const render_struct r =
        with_date(rec(OP_UNTIL, past ? 0 : UNIT_HOURS, past ? 0 : FMT_HOURS), xmas);
    EXPECT_EQ(parse("%" + words + "%tail"), Expect().record(r).text("tail").end()) << past;
  }
  EXPECT_EQ(parse("%" + std::string(10000, 'A') + "% tail"), Expect().text(" tail").end());
  EXPECT_EQ(parse("%\"" + std::string(10000, 'a') + "\"%x"), Expect().text("x").end());
}

TEST_F(Scanner, LongDateWordIsCut) {
  std::string word = "1/1/1995";
  while (word.size() < 200) word += "/1";
  const std::string cut = word.substr(0, kDateWordSize - 1);
  EXPECT_EQ(parse("%UNTIL " + word + "%"),
            Expect().record(with_date(rec(OP_UNTIL), date(cut.c_str(), OP_UNTIL))).end());
}

// The longest date and time words a field text can hold still fit the joined buffer whole.
TEST_F(Scanner, LongestJoinedDate) {
  std::string d = "1/1/1995";
  while (d.size() + 2 <= kDateWordSize - 1) d += "/0";
  d.resize(kDateWordSize - 1, '0');
  std::string t = "1:00";
  while (d.size() + 1 + t.size() < static_cast<size_t>(kFieldTextSize - 1)) t += "0";
  const std::string joined = d + "@" + t;
  ASSERT_EQ(joined.size(), static_cast<size_t>(kJoinedDateSize - 1));
  EXPECT_EQ(parse("%" + d + " " + t + "%"),
            Expect().record(with_date(rec(0), date(joined.c_str(), 0))).end());
}

TEST_F(Scanner, EveryByteValue) {
  std::string text;
  for (int round = 0; round < 3; ++round) {
    for (int b = 0; b < 256; ++b) text.push_back(static_cast<char>((b * (round * 2 + 1) + round) & 0xFF));
  }
  parse(text);
  EXPECT_TRUE(readable());
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  parse(all + all);
  EXPECT_TRUE(readable());
}

// A data text that would need more than the stream holds still compiles to a readable stream,
// with only whole records in it.
TEST_F(Scanner, StreamLimitKeepsRecordsWhole) {
  std::string text;
  for (int k = 0; k < 1000; ++k) text += "%YEAR%%MONTH%";
  parse(text + "tail");
  EXPECT_TRUE(readable());
  const int32_t records = (kObLimit - 1) / 42;
  EXPECT_EQ(obpos, records * 42 + 4 + 1);
  EXPECT_EQ(Bytes(obbase + records * 42, obbase + obpos), Expect().text("tail").end());

  parse(std::string(70000, 'x'));
  EXPECT_EQ(obpos, kObLimit);
  EXPECT_TRUE(readable());
}

// Once bytes were dropped at the limit and no byte is left below it, the rest of the data text is
// not read: a caption there is not taken. A stream that is only just full, with nothing dropped
// yet, is still read on.
TEST_F(Scanner, ReadingStopsOnceTheStreamIsCutAndFull) {
  harness::CaptionRecord caption;
  const std::string fill(size_t(kObLimit - 1), 'x');  // every byte below the limit
  struct Case {
    std::string text;
    std::string caption;  // the caption taken
    bool cut;
    bool read_to_end;
  } cases[] = {
      {"%Caption \"early\"%" + fill + "%Caption \"late\"%", "late", false, true},
      {"%Caption \"early\"%" + fill + "more%Caption \"late\"%", "early", true, false},
      {"%Caption \"early\"%" + fill + "%YEAR%%Caption \"late\"%", "early", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(fill.size()));
    harness::CaptionRecord::last() = "";
    parse(c.text);
    EXPECT_TRUE(readable());
    EXPECT_EQ(obpos, kObLimit);
    EXPECT_EQ(Bytes(obbase, obbase + obpos), Expect().text(fill).end());
    EXPECT_EQ(harness::CaptionRecord::last(), c.caption);
    EXPECT_EQ(obcut, c.cut);
    EXPECT_EQ(mindex >= int32_t(c.text.size()), c.read_to_end);
  }
}

}  // namespace

// --- Codes met again -------------------------------------------------------------------------

// What a parse leaves: the stream, the date recording, the last year shift, the caption.
// A code met again, in this parse or the next one under the same reading of the clock and zone,
// compiles as a code compiled anew does: the same stream bytes (the carried format, units,
// commas, daylight saving and last date included), the same date recorded at the same level,
// the same year shift; and under another reading or zone as compiled anew then.
TEST_F(Scanner, ACodeMetAgainCompilesAsItDidAnew) {
  const std::string texts[] = {
      // The last date carried into codes without one.
      "%Days Until 12/25% %Date% %Days Until 1/1% %Date% %Days Until 12/25% %Date% %Time%",
      // A unit word alone takes the last date the codes before it left, whichever that is.
      "%Days%%Since 7/4/1976%%Hours%%Days%%Since 1/1/1980%%Hours%%Days%",
      // A date far from the calendar's years, with its year shift, and one in them, met again.
      "%Since 7/4/1776%%Since 1/1/1990%%Since 7/4/1776%%Since 1/1/1990%",
      // Units and formats carried from code to code.
      "%Years% %Since 7/4/1976 Years% %Since 7/4/1976% %YMD% %Since 7/4/1976% %Since 7/4/1976%",
      // Commas and daylight saving carried.
      "%NoComma%%Seconds Until 6/1/2009%%Comma%%Seconds Until 6/1/2009%%NoDST%"
      "%Hours Until 5:00PM%%DST%%Hours Until 5:00PM%%NoDST%%Hours Until 5:00PM%",
      // Commands, justification and remarks.
      "%BK_Blue Blink%x%BK_Blue Blink%%Center%a%Center%%Rem a%%Rem a%%DOSF%%DOSF%%Border 1 3%%Border 1 3%",
      // The located code's marker: the recording level drops after its first date.
      "%Until 2/2% %Until 2/2%\x01Until 3/3%%Until 2/2% %Until 3/3% %Until 2/2%",
      // Conditions that skip to their end code and one that skips to the end of the text.
      "%If After 1/1/2100%never %Days Until 2/14%%EndIf%x%If After 1/1/2100%never %Days Until 2/14%"
      "%EndIf%y%If On 12/26 D%today%EndIf%%If On 12/26 D%today%EndIf%%If After 1/1/2100%no end",
      // Conditions and captions among plain codes.
      "%If Before 12/25%soon%EndIf%%If Before 12/25%soon%EndIf%%Caption \"A\"%%Days Until 2/14%"
      "%Caption \"B\"%%Days Until 2/14%",
      // Quotes, a percent sign in them, blanks and a code the text's end cuts off.
      "%Rem \"a%b\"% x %Rem \"a%b\"%%  Days   Until 12/25  %%Days Until 12/25%% %x%%% %Days Until 12/25",
      // A code whose first character is the percent sign, which reads on to the next one.
      "% %x%y% %x%y% %",
      // Times of day, weekdays, NOW and arithmetic, each twice.
      "%Weeks Until Friday%%Weeks Until Friday%%Until 1/1 12:00AM Hours%%Until 1/1 12:00AM Hours%"
      "%Days Until 10/31 * 24 Plus%%Days Until 10/31 * 24 Plus%%Since NOW%%Since NOW%",
  };
  const clock_reading moments[] = {{1995, 12, 26, 10, 0, 0}, {1995, 12, 26, 10, 0, 1},
                                   {1996, 2, 14, 23, 59, 59}};
  for (const std::string& text : texts) {
    // Codes that read no clock are kept across readings, under their zone only: two zones of
    // the same daylight rule but other offsets follow each other.
    for (const char* zone : {"TZ=EST5EDT", "TZ=PST8PDT", "TZ=UTC0"}) {
      zone_select(zone);
      for (const clock_reading& at : moments) {
        clock_fix(at);
        code_memo_on = false;
        const ParseOutcome anew = outcome(text);
        code_memo_on = true;
        EXPECT_EQ(outcome(text), anew) << text << " in " << zone << ", first parse";
        EXPECT_EQ(outcome(text), anew) << text << " in " << zone << ", parsed again";
        EXPECT_TRUE(readable()) << text;
      }
    }
  }
  // One text after another under one reading: each takes what the texts before it left.
  zone_reset();
  clock_fix(moments[0]);
  std::vector<ParseOutcome> anew;
  code_memo_on = false;
  for (const std::string& text : texts) anew.push_back(outcome(text));
  code_memo_on = true;
  for (int round = 0; round < 2; ++round)
    for (size_t k = 0; k < std::size(texts); ++k)
      EXPECT_EQ(outcome(texts[k]), anew[k]) << texts[k] << ", after the texts before it";
  zone_reset();
}

// A code of two keywords and a date, read straight from its bytes, compiles as the word-by-word
// reading compiles it: the same stream, recording, year shift and state carried into the codes
// after it (which show it), with the code memo on and off; codes that only look like one (other
// words, blanks, marks in the date, a date too long, a word too long, a code near the text's end)
// are read as before.
TEST_F(Scanner, ACodeOfTwoKeywordsAndADateCompilesAsReadWordByWord) {
  const std::string codes[] = {
      "%Days Until 12/25/2026%", "%days until 1/1/1975%", "%HOURS SINCE 3/11/2007%",
      "%Until Days 1/1/2027%", "%Weeks Till 2/29/2028%", "%Seconds Since 12/31/1969%",
      "%Months Until 7/4/1776%", "%Years Since 1/1/1%", "%Days Until 12/25%", "%Days Until 0/0/0%",
      "%Days Until 13/40/99999%", "%Days Until 1/1/2026/5%", "%Days Since 02/03/04%",
      "%Friday Until 1/1/2027%", "%Center Days 12/25/2026%", "%Minutes Until 11/1/2026%",
      "%Days Until 1/1/123456789012%", "%Days Until 1/1/1234567890123%",
      // Only alike: read word by word.
      "%Days Until 12/25/2026 %", "%Days  Until 12/25/2026%", "% Days Until 12/25/2026%",
      "%Days Until 12/25/2026@10:00%", "%Days Until /1/2026%", "%Days Until 12%",
      "%Days Until 12/25 PM%", "%Now Days 1/1/2026%", "%If After 1/1/2100%x%EndIf%",
      "%Caption Days 1/1%", "%Plus Days 1/1/2026%", "%Dayss Until 1/1/2026%",
      "%Daysssssssssssssssss Until 1/1%", "%D\xc3\xa1ys Until 1/1%", "%Days Until 1/1/2026\x01",
      "%Days Until 1/1/12345678901234567%", "%Days Until 1/1",
  };
  const std::string after = "%Date% %Hours% %Since% x%Days%";
  std::vector<std::string> texts;
  std::string all;
  for (const std::string& code : codes) {
    texts.push_back(code + " " + after + "\r\n" + std::string(60, 'x'));  // far from the end
    texts.push_back(after + code);                                            // at the end
    texts.push_back("%NoComma%%NoDST%%Weeks%\x01" + code + code + after + std::string(60, 'x'));
    all += code + "\r\n";
  }
  texts.push_back(all + all);
  const clock_reading moments[] = {{1995, 12, 26, 10, 0, 0}, {2007, 3, 11, 2, 30, 0}};
  for (const std::string& text : texts) {
    for (const char* zone : {"EST5EDT", "UTC0"}) {
      zone_select(zone);
      for (const clock_reading& at : moments) {
        clock_fix(at);
        for (const bool memo : {false, true}) {
          code_memo_on = memo;
          direct_codes_on = false;
          const ParseOutcome by_words = outcome(text);
          direct_codes_on = true;
          EXPECT_EQ(outcome(text), by_words) << text << " in " << zone << (memo ? ", memo" : "");
        }
      }
    }
  }
  code_memo_on = true;
  zone_reset();
}

namespace {

// A long text for the tests of edited texts: lines of codes of every kind and plain text, in
// a fixed order that repeats only after many lines.
std::string edited_text_base(int lines) {
  const char* const pieces[] = {
      "%Days Until 12/25% days to go\r\n",      "%Since 7/4/1776 Years% yrs, %Date%\r\n",
      "%If Before 12/25%soon %Days Until 2/14%%EndIf% and then\r\n",
      "%Caption \"Count \"%%Years%%Since 1/1/1980%%Hours%\r\n", "plain text of a line\twith a tab\r\n",
      "%BK_Blue Blink%blue%NoBlink% %Center%centred%Left%\r\n", "%NoComma%%Seconds Until 6/1/2009%\r\n",
      "%Rem \"a%b\"% %Until 1/1 12:00AM Hours% h\r\n",
  };
  std::string base;
  for (int k = 0; k < lines; ++k) base += pieces[(k * 7 + k / 3) % (sizeof pieces / sizeof pieces[0])];
  return base;
}

}  // namespace

// A parse of a text that begins as the last one compiled did takes its scan up where that one
// had read the same bytes, and compiles all the same as a parse from the start with the memos
// off: edits at the start, in the middle and at the end, in plain text, in a code, in a quoted
// caption, inside a condition's skip, the marker added, the text cut short and made longer.
TEST_F(Scanner, AParseOfAnEditedTextCompilesAsOneFromItsStart) {
  const std::string base = edited_text_base(40);
  const size_t mid = base.size() / 2;
  const size_t in_caption = base.find("Count") + 2;
  const size_t in_skip = base.find("soon", mid) + 2;
  const size_t in_code = base.find("Until 12/25", mid) + 6;
  const std::vector<std::string> texts = {
      base,
      "x" + base,
      base.substr(0, mid) + "inserted words " + base.substr(mid),
      base.substr(0, in_code) + "1" + base.substr(in_code),  // 12/25 becomes 112/25 and so on
      base.substr(0, in_caption) + "Q" + base.substr(in_caption),
      base.substr(0, in_skip) + "%EndIf%" + base.substr(in_skip),
      base.substr(0, mid) + "\x01" "Days Until 3/3%" + base.substr(mid),
      base + "%Days Until 2/14% and more",
      base.substr(0, base.size() - 7),
      base.substr(0, mid),
      base.substr(0, mid) + base.substr(mid + 40),
  };
  for (const clock_reading& at : {clock_reading{1995, 12, 26, 10, 0, 0}, clock_reading{1996, 2, 1, 9, 0, 0}}) {
    clock_fix(at);
    for (size_t from = 0; from < texts.size(); ++from) {
      for (size_t to = 0; to < texts.size(); ++to) {
        code_memo_on = false;
        date_parser_reset();
        outcome(texts[from]);  // the date parser's state a parse does not reset, as the next finds it
        const ParseOutcome anew = outcome(texts[to]);
        code_memo_on = true;
        date_parser_reset();
        outcome(texts[from]);
        EXPECT_EQ(outcome(texts[to]), anew) << "text " << from << " then " << to;
        EXPECT_TRUE(readable());
      }
    }
  }
  // One byte changed at every place of a stretch longer than the distance between two of the
  // scan's marks, so that some change falls just before, on and just behind each.
  // Also behind the located code's marker, which lowers the recording level.
  clock_fix({1995, 12, 26, 10, 0, 0});
  for (const std::string& first : {base, "\x01" "Days Until 3/3%" + base}) {
    for (size_t at = mid - 300; at < mid + 300; ++at) {
      std::string changed = first;
      changed[at] = changed[at] == '#' ? '*' : '#';
      code_memo_on = false;
      date_parser_reset();
      outcome(first);
      const ParseOutcome anew = outcome(changed);
      code_memo_on = true;
      date_parser_reset();
      outcome(first);
      EXPECT_EQ(outcome(changed), anew) << "the byte at " << at << " changed";
    }
  }
  code_memo_on = true;
}

// Behind an edit the text reads as the last one did, shifted: a parse whose scan comes to one of
// the last parse's places there in the same state takes the rest of that parse's stream and ends
// as it ended, and compiles all the same as a parse from the start with the memos off. The scan
// reads only a stretch around the edit. Edits of one byte, longer and shorter stretches, a code's
// date, the located code's marker (whose stream place behind the edit moves with the edit's
// length) and captions behind the edit. A marker put in or taken out changes the recording
// level for the rest of the text: that scan meets nothing and reads on to the end.
TEST_F(Scanner, AParseThatMeetsTheLastOneBehindAnEditTakesItsStreamFromThere) {
  const std::string base = edited_text_base(80);
  const size_t quarter = base.find("days to go", base.size() / 4);
  const size_t mid = base.find("days to go", base.size() / 2);
  const size_t in_code = base.find("Until 12/25", mid) + 6;
  const std::string marked =
      base.substr(0, 3 * base.size() / 4) + "\x01" "Days Until 3/3%" + base.substr(3 * base.size() / 4);
  // The located code without its date leaves the level at which the next date is recorded.
  std::string level_rest;
  for (int k = 0; k < 150; ++k) level_rest += "p\t";  // a place between two elements at every tab
  level_rest += "%Days Until 1/1% " + base;
  const std::string level_before = "%Days Until 12/25% \x01" "Days Until 12/25% " + level_rest;
  const std::string level_after = "%Days Until 12/25% \x01" "Days% " + level_rest;
  struct edit {
    const char* what;
    std::string before, after;
    bool meets = true;
  };
  const edit edits[] = {
      {"a letter's case", base, base.substr(0, mid) + "D" + base.substr(mid + 1)},
      {"words put in", base, base.substr(0, mid) + "several words more " + base.substr(mid)},
      {"a stretch taken out", base, base.substr(0, mid) + base.substr(mid + 90)},
      {"a code's date", base, base.substr(0, in_code) + "1" + base.substr(in_code)},
      {"a code put in", base, base.substr(0, mid) + "%Hours Until 5:00PM%" + base.substr(mid)},
      {"before the marker", marked, marked.substr(0, quarter) + "longer " + marked.substr(quarter)},
      {"the recording level alone", level_before, level_after, false},
      {"the marker put in", base, marked, false},
      {"the marker taken out", marked, base, false},
  };
  // The text before the edit is compiled after the one behind it first, so that it meets that
  // parse too.
  for (const edit& e : edits) {
    code_memo_on = false;
    date_parser_reset();
    outcome(e.after);
    const ParseOutcome before = outcome(e.before);
    const ParseOutcome anew = outcome(e.after);
    code_memo_on = true;
    date_parser_reset();
    outcome(e.after);
    EXPECT_EQ(outcome(e.before), before) << e.what << ", taken back";
    EXPECT_EQ(outcome(e.after), anew) << e.what;
    if (e.meets) {
      EXPECT_LT(parse_scanned_bytes, int32_t(e.after.size() / 4)) << e.what;
    } else {
      EXPECT_GT(parse_scanned_bytes, int32_t(e.after.size() / 4)) << e.what;
    }
    EXPECT_TRUE(readable());
  }
  // Edits one after another: the marks a parse took from the one before, shifted, are taken up
  // by the next, behind the located code's marker.
  {
    const size_t late = marked.find("days to go", 7 * marked.size() / 8);
    const std::string longer = marked.substr(0, quarter) + "longer " + marked.substr(quarter);
    const std::string edited_late = longer.substr(0, late + 7) + "D" + longer.substr(late + 8);
    std::vector<ParseOutcome> anew;
    code_memo_on = false;
    date_parser_reset();
    for (const std::string* t : {&marked, &longer, &edited_late}) anew.push_back(outcome(*t));
    code_memo_on = true;
    date_parser_reset();
    EXPECT_EQ(outcome(marked), anew[0]);
    EXPECT_EQ(outcome(longer), anew[1]);
    EXPECT_EQ(outcome(edited_late), anew[2]);
    EXPECT_LT(parse_scanned_bytes, 300);
  }
  // A letter of plain text changed well before a stretch longer than the distance between two
  // of the scan's marks, and one byte at every place of that stretch: the edit's last byte falls
  // on each place the scan may meet the last parse at, and just before and behind it.
  // Each text is compiled after the other, so that each meets the other's parse.
  const auto same_as_anew = [&](const std::string& first, const std::string& changed) {
    code_memo_on = false;
    date_parser_reset();
    outcome(changed);
    const ParseOutcome first_anew = outcome(first);
    const ParseOutcome anew = outcome(changed);
    code_memo_on = true;
    date_parser_reset();
    outcome(changed);
    const bool first_same = outcome(first) == first_anew;
    return first_same && outcome(changed) == anew;
  };
  clock_fix({1995, 12, 26, 10, 0, 0});
  const size_t half = base.size() / 2;
  const size_t letter = base.find("plain text", half - 900) + 2;
  ASSERT_LT(letter, half - 300);
  for (size_t at = half - 300; at < half + 300; ++at) {
    std::string changed = base;
    changed[letter] = 'A';
    changed[at] = changed[at] == '#' ? '*' : '#';
    EXPECT_TRUE(same_as_anew(base, changed)) << "the bytes at " << letter << " and " << at << " changed";
  }
  // Codes that take the date the code before them left, each such date changed in turn, behind
  // the located code's marker, whose date is the last recorded (so that the dates behind it
  // change nothing else); and the marker put on one of the codes of a text without it, which
  // changes nothing but the recording level, all dates being the same.
  std::string taking;
  for (int k = 0; k < 100; ++k) taking += "%Days Until 12/25% x %Years% yz\r\n";
  const std::string unrecorded = "\x01" "Days Until 1/1% " + taking;
  for (size_t at = unrecorded.find("12/25", unrecorded.size() / 3); at < 2 * unrecorded.size() / 3;
       at = unrecorded.find("12/25", at + 1)) {
    std::string changed = unrecorded;
    changed[at + 4] = '6';
    EXPECT_TRUE(same_as_anew(unrecorded, changed)) << "the date at " << at << " changed";
  }
  // A stream just below its limit, and the same text with words put in near its middle, which
  // take it past the limit: that scan must not meet the last parse, whose rest no longer fits,
  // and is cut as a parse from the start is; taken out again, the words leave a whole stream.
  const std::string line = "%Days Until 12/25% days to go, a line of words\r\n";
  const size_t line_out = parse(line).size() - 1;  // its stream bytes, the end marker apart
  std::string full;
  for (size_t out = 0; out + line_out < size_t(kObLimit) - 300; out += line_out) full += line;
  full += "%Days Until 2/14% last";  // recorded last: a scan the limit stopped records it not
  ASSERT_FALSE((parse(full), obcut));
  std::string overfull = full;
  overfull.insert(full.find("days to go", full.size() / 2), std::string(600, 'o'));
  EXPECT_TRUE(same_as_anew(full, overfull));
  EXPECT_TRUE((parse(overfull), obcut));
  EXPECT_TRUE(same_as_anew(overfull, full));
  std::string marked_code = taking;
  marked_code[taking.find("%Days", taking.size() / 2)] = '\x01';
  EXPECT_TRUE(same_as_anew(taking, marked_code));
  EXPECT_TRUE(same_as_anew(marked_code, taking));
}
