// Tests of the display directives: the caption words and the colour, blink, border and
// default-look words, read back from the ob stream and from the caption they hand on.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dates/date_parser.h"
#include "dates/local_time.h"
#include "markup/directives.h"
#include "markup/keywords.h"
#include "markup/ob_stream.h"
#include "markup/scanner.h"
#include "support/caption_record.h"
#include "support/held_text.h"
#include "support/stream_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Copies the first obpos bytes of the stream into a vector, so obpos serves as the byte count and
// setting it to 0 is enough to start over. A missing buffer or a position of 0 or less gives an
// empty vector, and no range is formed from a null pointer.
Bytes stream_bytes() {
  if (obbase == nullptr || obpos <= 0) return {};
  return Bytes(obbase, obbase + obpos);
}

using DirectiveTest = harness::StreamTest;

// --- dos_proc ----------------------------------------------------------------------------

struct DirectiveCase {
  // A borrowed pointer: a word built at run time must outlive the expect_directives call that
  // reads it.
  const char* word;
  Bytes bytes;
};

// Runs the words one after another on the same stream and compares the whole output, so a surplus
// byte fails as surely as a wrong one. The checks are EXPECT rather than ASSERT, so one bad word
// does not hide the results of those after it.
void expect_directives(const std::vector<DirectiveCase>& cases) {
  for (const DirectiveCase& c : cases) {
    // Without this rewind the bytes of earlier words would stand in front of the expected ones.
    obpos = 0;
    EXPECT_EQ(dos_proc(c.word), 1) << c.word;
    EXPECT_EQ(stream_bytes(), c.bytes) << c.word;
  }
}

// Each word gives the bytes 0, 254, 2 and a colour from 0 to 7. Synonyms share a number: MAGENTA
// and PURPLE are both 5, and the four gray spellings are all 7.
TEST_F(DirectiveTest, BackgroundWords) {
  expect_directives({
      {"BK_BLACK", {0, 254, 2, 0}},     {"BK_BLUE", {0, 254, 2, 1}},
      {"BK_GREEN", {0, 254, 2, 2}},     {"BK_CYAN", {0, 254, 2, 3}},
      {"BK_RED", {0, 254, 2, 4}},       {"BK_MAGENTA", {0, 254, 2, 5}},
      {"BK_PURPLE", {0, 254, 2, 5}},    {"BK_BROWN", {0, 254, 2, 6}},
      {"BK_LIGHTGRAY", {0, 254, 2, 7}}, {"BK_LIGHTGREY", {0, 254, 2, 7}},
      {"BK_GRAY", {0, 254, 2, 7}},      {"BK_GREY", {0, 254, 2, 7}},
  });
}

// The foreground range runs to 15, and names do not carry over from the background: FG_GREY is 8,
// where BK_GREY is 7. FG_PURPLE and FG_GRAY are not in this list; they are tested below as
// declined words.
TEST_F(DirectiveTest, ForegroundWords) {
  expect_directives({
      {"FG_BLACK", {0, 254, 3, 0}},         {"FG_BLUE", {0, 254, 3, 1}},
      {"FG_GREEN", {0, 254, 3, 2}},         {"FG_CYAN", {0, 254, 3, 3}},
      {"FG_RED", {0, 254, 3, 4}},           {"FG_MAGENTA", {0, 254, 3, 5}},
      {"FG_BROWN", {0, 254, 3, 6}},         {"FG_LIGHTGRAY", {0, 254, 3, 7}},
      {"FG_LIGHTGREY", {0, 254, 3, 7}},     {"FG_DARKGREY", {0, 254, 3, 8}},
      {"FG_DARKGRAY", {0, 254, 3, 8}},      {"FG_GREY", {0, 254, 3, 8}},
      {"FG_LIGHTBLUE", {0, 254, 3, 9}},     {"FG_LIGHTGREEN", {0, 254, 3, 10}},
      {"FG_LIGHTCYAN", {0, 254, 3, 11}},    {"FG_LIGHTRED", {0, 254, 3, 12}},
      {"FG_LIGHTMAGENTA", {0, 254, 3, 13}}, {"FG_PINK", {0, 254, 3, 13}},
      {"FG_LIGHTPURPLE", {0, 254, 3, 13}},  {"FG_LIGHTBROWN", {0, 254, 3, 14}},
      {"FG_YELLOW", {0, 254, 3, 14}},       {"FG_WHITE", {0, 254, 3, 15}},
  });
}

TEST_F(DirectiveTest, BlinkWords) {
  expect_directives({
      {"BLINK", {0, 254, 4, 1}},
      {"NOBLINK", {0, 254, 4, 0}},
      {"NO_BLINK", {0, 254, 4, 0}},
  });
}

// One word appends four commands in a row. The comparison is exact, so it also fixes their order:
// foreground 15 comes before the border command and foreground 14 after it.
TEST_F(DirectiveTest, DefaultLookIsBlackWhiteAFittedBorderThenYellow) {
  expect_directives({
      {"DOSF", {0, 254, 2, 0, 0, 254, 3, 15, 0, 254, 5, 1, kDefaultBorderStyle, 0, 254, 3, 14}},
  });
}

// The two bytes after 5 are the fit flag and a style from 1 to 6. A final F or FIT sets the flag,
// so BORDER_DOUBLE_TOP_FIT gives 1, 5. Numbers are held to the range: 0 gives 1, while 9 and the
// twenty-digit number give 6. Text after the digits is ignored, as in BORDER_2X, and an unknown
// name such as TRIPLE falls back to style 1.
TEST_F(DirectiveTest, BorderWordsGiveFitAndStyle) {
  expect_directives({
      {"BORDER", {0, 254, 5, 0, 1}},
      {"BORDER_DOUBLE", {0, 254, 5, 0, 4}},
      {"BORDER_DOUBLE_TOP_FIT", {0, 254, 5, 1, 5}},
      {"BORDERSTF", {0, 254, 5, 1, 6}},
      {"BORDER_9", {0, 254, 5, 0, 6}},
      {"BORDERF", {0, 254, 5, 1, 1}},
      {"BORDERFIT", {0, 254, 5, 1, 1}},
      {"BORDER_FIT", {0, 254, 5, 1, 1}},
      {"BORDER_0", {0, 254, 5, 0, 1}},
      {"BORDERLESS", {0, 254, 5, 0, 1}},
      {"BORDER_THIN", {0, 254, 5, 0, 1}},
      {"BORDERTHICK", {0, 254, 5, 0, 2}},
      {"BORDER_THICK_F", {0, 254, 5, 1, 2}},
      {"BORDER_SINGLE", {0, 254, 5, 0, 3}},
      {"BORDERS", {0, 254, 5, 0, 3}},
      {"BORDER_D", {0, 254, 5, 0, 4}},
      {"BORDERDF", {0, 254, 5, 1, 4}},
      {"BORDER_DOUBLETOP", {0, 254, 5, 0, 5}},
      {"BORDER_D_T", {0, 254, 5, 0, 5}},
      {"BORDER_SINGLE_TOP", {0, 254, 5, 0, 6}},
      {"BORDER_ST", {0, 254, 5, 0, 6}},
      {"BORDER_3_FIT", {0, 254, 5, 1, 3}},
      {"BORDER3F", {0, 254, 5, 1, 3}},
      {"BORDER_2X", {0, 254, 5, 0, 2}},
      {"BORDER_6", {0, 254, 5, 0, 6}},
      {"BORDER_7", {0, 254, 5, 0, 6}},
      {"BORDER_99999999999999999999", {0, 254, 5, 0, 6}},
      {"BORDER_00004", {0, 254, 5, 0, 4}},
      {"BORDER_+2", {0, 254, 5, 0, 2}},
      {"BORDER__FIT", {0, 254, 5, 1, 1}},
      {"BORDER_DOUBLE__FIT", {0, 254, 5, 1, 4}},
      {"BORDER_TRIPLE", {0, 254, 5, 0, 1}},
      {"BORDER_", {0, 254, 5, 0, 1}},
  });
}

// The minus sign is read as part of the number, and the result is then raised to 1. The ending is
// still read, so BORDER_-3_FIT gives fit 1 with style 1.
TEST_F(DirectiveTest, ANegativeBorderStyleGivesTheLowestStyle) {
  expect_directives({
      {"BORDER_-1", {0, 254, 5, 0, 1}},
      {"BORDER_-3_FIT", {0, 254, 5, 1, 1}},
      {"BORDER-255", {0, 254, 5, 0, 1}},
      {"BORDER_-0", {0, 254, 5, 0, 1}},
  });
}

TEST_F(DirectiveTest, BorderWordsAtAndBeyondTheWordLimit) {
  // The longest words the scanner passes on: 119 characters.
  const std::string longest = "BORDER_" + std::string(kWordSize - 1 - 13, '_') + "DOUBLE";
  // The filler lengths subtract the fixed letters: 7 for BORDER_ and 6 for DOUBLE make 13, leaving
  // 106 underscores in a word of 119. The assertion stops the test if that sum no longer matches
  // kWordSize.
  ASSERT_EQ(longest.size(), static_cast<size_t>(kWordSize - 1));
  const std::string fitted = "BORDER_" + std::string(kWordSize - 1 - 11, '_') + "4FIT";
  ASSERT_EQ(fitted.size(), static_cast<size_t>(kWordSize - 1));
  const std::string beyond = "BORDER" + std::string(1000, 'X') + "_FIT";
  // The cases hold c_str() pointers, so the three strings are named locals that live until the
  // call returns.
  expect_directives({
      {longest.c_str(), {0, 254, 5, 0, 4}},
      {fitted.c_str(), {0, 254, 5, 1, 4}},
      // Only the first 119 characters of the rest are read, so the ending is not seen.
      {beyond.c_str(), {0, 254, 5, 0, 1}},
  });
}

// A near miss must return 0 and leave the stream alone. The list covers extra or missing letters,
// lower case, colours that only the other ground has, and words that belong to other recognisers,
// such as CENTER and CAPTION.
TEST_F(DirectiveTest, OtherWordsAreDeclinedAndAppendNothing) {
  for (const char* word : {"", "DOS", "DOSFF", "BLINKING", "blink", "BORDE", "border", "_BORDER",
                           "FG_PURPLE", "BK_LIGHTBLUE", "BK_WHITE", "BK_YELLOW", "BK_DARKGREY",
                           "FG_GRAY", "FG", "BK_", "FG_WHITE_", "NO BLINK", "CENTER", "CAPTION"}) {
    obpos = 0;
    EXPECT_EQ(dos_proc(word), 0) << word;
    EXPECT_TRUE(stream_bytes().empty()) << word;
  }
}

// --- winproc -----------------------------------------------------------------------------

// The caption hook records what a pane would be titled; it stands at "before".
class CaptionTest : public DirectiveTest {
 protected:
  static std::string caption() { return harness::CaptionRecord::last(); }

  // The test framework builds a new fixture for each test, so a caption set in one test is not
  // seen by the next.
  harness::CaptionRecord record_{"before"};
};

struct CaptionCase {
  const char* word;
  // The text from the parse position onwards. It is passed as it stands and is not indexed by
  // start.
  const char* rest;
  int start;       // the parse position before the call
  int result;      // winproc's answer
  int moved;       // how far the parse position moves
  const char* caption;
};

// The move covers what stands before the quotes, the quoted text and at most one blank after it:
// "My Title" is 8 characters, 2 quotes and 1 blank, which makes 11. With fewer than two quotes the
// word is still accepted with 1, but the position and the caption stay put. An empty pair of
// quotes does set an empty caption.
TEST_F(CaptionTest, CaptionWordsTakeTheQuotedText) {
  const CaptionCase cases[] = {
      {"TITLE", "\"My Title\" DOSF", 6, 1, 11, "My Title"},
      {"CAPTION", "\"Countdown\"", 8, 1, 11, "Countdown"},
      {"CAPTION", "\"abc\"X", 0, 1, 5, "abc"},
      {"CAPTION", "\"abc\"  X", 0, 1, 6, "abc"},
      {"TITLE", "x \"Mixed Case  and blanks\" CENTER", 0, 1, 27, "Mixed Case  and blanks"},
      {"TITLE", "\"\" DOSF", 6, 1, 3, ""},
      {"TITLE", "\"a\" \"b\"", 0, 1, 4, "a"},
      {"CAPTION", "no quotes here", 8, 1, 0, "before"},
      {"CAPTION", "\"only one quote", 8, 1, 0, "before"},
      {"CAPTION", "", 8, 1, 0, "before"},
      {"TITLES", "\"x\"", 0, 0, 0, "before"},
      {"caption", "\"x\"", 0, 0, 0, "before"},
      {"CAP", "\"x\"", 0, 0, 0, "before"},
      {"DOSF", "\"x\"", 0, 0, 0, "before"},
  };
  for (const CaptionCase& c : cases) {
    // Put back before each case, or a word that leaves the caption alone would show the one set by
    // the case before.
    harness::CaptionRecord::last() = "before";
    int i = c.start;
    EXPECT_EQ(winproc(c.word, c.rest, &i), c.result) << c.word << " " << c.rest;
    EXPECT_EQ(i, c.start + c.moved) << c.word << " " << c.rest;
    EXPECT_EQ(caption(), c.caption) << c.word << " " << c.rest;
    EXPECT_TRUE(stream_bytes().empty()) << c.word << " " << c.rest;
  }
}

// The lengths are exactly at the limit, one over it, and 500. Only the stored caption is cut. The
// position still moves by the full length plus two quotes and a blank, 503 for the longest, so the
// cut-off tail is not read as directive words.
TEST_F(CaptionTest, ALongCaptionIsCutAtTheBufferLimit) {
  const std::string fits(kCaptionSize - 1, 'a');
  const std::string over = std::string(kCaptionSize - 1, 'b') + "c";
  const std::string far = std::string(500, 'd');
  for (const std::string& text : {fits, over, far}) {
    const std::string rest = "\"" + text + "\" RIGHT";
    int i = 0;
    EXPECT_EQ(winproc("CAPTION", rest.c_str(), &i), 1);
    EXPECT_EQ(caption(), text.substr(0, kCaptionSize - 1));
    EXPECT_EQ(i, static_cast<int>(text.size()) + 3) << "the position passes the whole text";
  }
}

// --- Both recognisers in a whole parse ---------------------------------------------------

class ParseTest : public CaptionTest {
 protected:
  // The text has to be held before parse_file runs, because the parser takes its input from shared
  // state and not from an argument.
  void parse(const std::string& t) {
    held_.hold(t);
    parse_file();
  }

  harness::HeldText held_;
};

// Title is recognised in mixed case while the caption keeps its own case. The carriage return
// leaves no byte in the stream, the line feed does, and the last 0 is the end marker.
TEST_F(ParseTest, TheTitleLineSetsTheCaptionAndTheDefaultLook) {
  parse("% Title \"My Dates\" DOSF%\r\nHi");
  EXPECT_EQ(caption(), "My Dates");
  EXPECT_EQ(stream_bytes(), (Bytes{0, 254, 2, 0, 0, 254, 3, 15, 0, 254, 5, 1, kDefaultBorderStyle,
                                   0, 254, 3, 14, '\n', 'H', 'i', 0}));
}

// Fails if winproc moves the position too far or too little, since CENTER must then be read whole
// from the same code.
TEST_F(ParseTest, TheWordAfterTheCaptionIsRecognised) {
  parse("%TITLE \"a b\" CENTER%x");
  EXPECT_EQ(caption(), "a b");
  EXPECT_EQ(stream_bytes(), (Bytes{0, 254, 1, 1, 'x', 0}));
}

// The position does not move past the lone quote, so LEFT is read with the quote attached and
// gives no justification command. FG_RED after it is read as usual.
TEST_F(ParseTest, ACaptionWordWithOneQuoteReadsTheRestAsWords) {
  parse("%CAPTION \"LEFT FG_RED%");
  EXPECT_EQ(caption(), "before");
  EXPECT_EQ(stream_bytes(), (Bytes{0, 254, 3, 4, 0}));
}

// dos_proc itself declines lower-case words, so this passes only if the scanner raises the letters
// before it hands a word on.
TEST_F(ParseTest, DirectivesInCodesAreCaseInsensitive) {
  parse("%bk_blue fg_white blink border_double_fit%");
  EXPECT_EQ(stream_bytes(),
            (Bytes{0, 254, 2, 1, 0, 254, 3, 15, 0, 254, 4, 1, 0, 254, 5, 1, 4, 0}));
}

}  // namespace
