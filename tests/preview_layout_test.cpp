// Tests of the preview layout on the headless backend: line breaking, justification, tabs, field
// texts, the blank rows, and the size and place the panes get.
#include <algorithm>
#include <array>
#include <map>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "dates/local_time.h"
#include "markup/ob_stream.h"
#include "platform/headless/headless.h"
#include "preview/layout.h"
#include "preview/preview_pane.h"

namespace {

LRESULT PlainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// The host's placing of the panes: the pane takes the size the layout gives it.
int16_t placed_xwide = -1;
void place_pane(int16_t xwide) {
  placed_xwide = xwide;
  SetWindowPos(hW, nullptr, 0, 0, xwide, ywide, SWP_NOZORDER | SWP_NOACTIVATE);
}

constexpr int kPaneClientWidth = 640;
constexpr int kYear1970 = 15552000;  // 29 June 1970: its YEAR field reads "1970" in any zone
constexpr int16_t kOpYear = 5;

// Runs and borders in the order a sink gets them.
std::vector<std::string> sink_events;

// A stream as a list of pieces: text, or a field (its operation), or a command and argument.
struct Piece {
  char kind;  // 't' text, 'f' field, 'c' command
  std::string text;
  int a = 0, b = 0;
};

class Layout : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::reset();
    layout_reset();
    zone_reset();
    TitleCapt[0] = 0;
    WNDCLASS wc{};
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = "Plain";
    RegisterClass(&wc);
    main_ = CreateWindow("Plain", "Main", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                       CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    hW = CreateWindow("Plain", "", WS_CHILD | WS_VISIBLE | WS_CAPTION, 0, 300,
                      kPaneClientWidth + 2 * headless::kBorder, 200, main_, nullptr, nullptr, nullptr);
    placed_xwide = -1;
    place_panes = place_pane;
    ASSERT_TRUE(ob_create());
    ob_rewind();
  }
  void TearDown() override {
    ob_release();
    place_panes = nullptr;
    hW = nullptr;
  }

  HWND main_ = nullptr;

  void Text(const std::string& s) {
    for (unsigned char c : s) putob(c);
  }
  void Command(int command, std::vector<int> args = {}) {
    putob(0);
    putob(kObCommand);
    putob(command);
    for (int a : args) putob(a);
  }
  void Field(int32_t per1, int16_t operation, int32_t comma = 0) {
    putob(0);
    putob(kObField);
    const int32_t v[10] = {per1, 0, 0, 0, operation, 0, 0, 0, 0, comma};
    for (int32_t x : v) putlob(x);
  }
  // A layout of the stream as after a parse, in a pane of that width, with nothing drawn yet.
  void BeginLayout(const layout_sink* sink, int width) {
    SetWindowPos(hW, nullptr, 0, 300, width + 2 * headless::kBorder, 200, SWP_NOZORDER | SWP_NOACTIVATE);
    pixwide = 0;  // as after a parse
    linesdeep = 0;
    yv::daylight = 1;
    lsink = sink;
    headless::clear_text_outs();
    sink_events.clear();
  }
  // A piece of a stream: its text, its field of 1970, or its command (a border's style 3).
  void Put(const Piece& p) {
    if (p.kind == 't') Text(p.text);
    if (p.kind == 'f') Field(kYear1970, int16_t(p.a), p.b);
    if (p.kind == 'c') {
      if (p.a == kCmdBorder) {
        Command(kCmdBorder, {p.b, 3});
      } else if (p.a == kCmdTab) {
        Command(kCmdTab);
      } else {
        Command(p.a, {p.b});
      }
    }
  }
  // The two passes that follow a parse.
  void Render() {
    ob_end();
    pixwide = 0;
    linesdeep = 0;
    headless::clear_text_outs();
    render_ob(0);
    render_ob(1);
  }
  // What the drawing pass drew for lines 1..n, as drawn (padding included).
  std::vector<std::string> DrawnLines() {
    std::vector<std::string> out;
    for (const auto& r : headless::text_outs())
      if (r.hwnd == hW && r.x == 5 && r.y >= cychar) {
        const size_t k = size_t(r.y / cychar);
        if (out.size() < k) out.resize(k);
        out[k - 1] = r.text;
      }
    return out;
  }
  // The drawn lines without the one leading blank and the trailing padding.
  std::vector<std::string> Lines() {
    std::vector<std::string> out;
    for (std::string s : DrawnLines()) {
      s.erase(0, 1);
      s.erase(s.find_last_not_of(' ') + 1);
      out.push_back(s);
    }
    return out;
  }
};

TEST_F(Layout, EmptyStreamLaysOutNoLineAndBlanksThreeRows) {
  Render();
  EXPECT_TRUE(DrawnLines().empty());
  EXPECT_EQ(linesdeep, 0);
  EXPECT_EQ(pixwide, 20) << "the width of an empty title plus 20";
  const RECT c = headless::client_rect(hW);
  EXPECT_EQ(c.right, 30);
  EXPECT_EQ(c.bottom, 2 * 16);
  std::vector<int> rows;
  for (const auto& r : headless::text_outs()) {
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.text, "  ");  // pixwide 20 / 8 per blank
    rows.push_back(r.y);
  }
  // The sizing pass started with pixwide 0 and drew nothing; the drawing pass blanks 0, 1, 2.
  EXPECT_EQ(rows, (std::vector<int>{0, 16, 32}));
}

TEST_F(Layout, LinesBreakAtLineBreaksAndDropEmptyLines) {
  Text("\n\nA\n\nB\n");
  Render();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(linesdeep, 2);
}

TEST_F(Layout, TwoHundredFiftyCharactersMakeLinesOf100And100And50) {
  std::string s;
  for (int i = 0; i < 250; ++i) s += char('a' + i % 26);
  Text(s);
  Render();
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], s.substr(0, 100));
  EXPECT_EQ(lines[1], s.substr(100, 100));
  EXPECT_EQ(lines[2], s.substr(200));
  // The whole run was measured: 2000 pixels, so the room became 2020 and pixwide 2010 + 20.
  EXPECT_EQ(pixwide, 2030);
  // Drawn: one blank, 100 characters, 5 blanks, and |2040 - 848| / 8 = 149 more.
  EXPECT_EQ(DrawnLines()[0].size(), 255u);
}

// A run is scanned for its line break and its end several bytes at a time: lines of every
// length, ended by a break or split by an escape at every place, come out as written.
TEST_F(Layout, RunsOfEveryLengthBreakAndEndWhereWritten) {
  std::vector<std::string> want;
  for (int len = 1; len <= 20; ++len) {
    std::string line;
    for (int i = 0; i < len; ++i) line += char('a' + (len + i) % 26);
    Text(line + "\n");
    want.push_back(line);
    for (int split = 1; split < len; ++split) {
      Text(line.substr(0, size_t(split)));
      Command(kCmdJustify, {0});
      Text(line.substr(size_t(split)) + "\n");
      want.push_back(line);
    }
  }
  Text("end");  // the last run is ended by the end marker alone
  want.push_back("end");
  Render();
  EXPECT_EQ(Lines(), want);
}

// A line is cut at 100 characters when its break comes later; the break right behind the cut
// makes no empty line.
TEST_F(Layout, ALineIsCutAtItsLengthWhenItsBreakComesLater) {
  const struct Case {
    int len;
    std::vector<int> lines;  // the lengths of the lines drawn
  } cases[] = {{99, {99}}, {100, {100}}, {101, {100, 1}}, {107, {100, 7}}, {108, {100, 8}}};
  for (const Case& c : cases) {
    ob_rewind();
    Text(std::string(size_t(c.len), 'q') + "\nz");
    Render();
    std::vector<std::string> want;
    for (int n : c.lines) want.push_back(std::string(size_t(n), 'q'));
    want.push_back("z");
    EXPECT_EQ(Lines(), want) << c.len;
  }
}

// The room widens exactly when the line so far and the run up to its end (line breaks
// included) would not fit it: 630 pixels less 10 for a 640-pixel pane, 78 characters of 8.
TEST_F(Layout, TheRoomWidensExactlyWhenTheRunToItsEndWouldNotFit) {
  const struct Case {
    int before, after;  // characters before a line break and after it, in one run
    int16_t pixwide;
  } cases[] = {
      {77, -1, 639}, {78, -1, 654},  // no break: 616 pixels fit, 624 do not
      {38, 38, 646}, {38, 39, 654},  // across a break: 77 characters fit, 78 do not
  };
  for (const Case& c : cases) {
    // Each case starts from the pane's first width, as the first parse of a text does.
    SetWindowPos(hW, nullptr, 0, 300, kPaneClientWidth + 2 * headless::kBorder, 200, SWP_NOZORDER);
    ob_rewind();
    std::string text(size_t(c.before), 'w');
    if (c.after >= 0) text += "\n" + std::string(size_t(c.after), 'v');
    Text(text);
    Render();
    EXPECT_EQ(pixwide, c.pixwide) << c.before << " and " << c.after;
  }
}

TEST_F(Layout, TabsMoveToTheNextStopOfFive) {
  struct Case {
    std::string before;
    size_t after;
  } cases[] = {{"", 5}, {"abc", 5}, {"abcdefg", 10}, {"abcde", 10}};
  for (const Case& c : cases) {
    ob_rewind();
    Text(c.before);
    Command(kCmdTab);
    Text("X");
    Render();
    const std::vector<std::string> drawn = DrawnLines();
    ASSERT_EQ(drawn.size(), 1u) << c.before;
    EXPECT_EQ(drawn[0].substr(1, c.after + 1), c.before + std::string(c.after - c.before.size(), ' ') + "X")
        << c.before;
  }
}

TEST_F(Layout, LineOfOnlyATabShowsAsAnEmptyLine) {
  Command(kCmdTab);
  Text("\nB");
  Render();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"", "B"}));
}

// With the room fixed at 300 pixels, a line of 25 characters (200 pixels) is 100 narrower.
TEST_F(Layout, JustificationOffsets) {
  struct Case {
    int justify;
    size_t blanks;  // leading blanks: offset / 8 + 1
  } cases[] = {{0, 1}, {1, 50 / 8 + 1}, {2, 105 / 8 + 1}, {7, 1}};
  for (const Case& c : cases) {
    ob_rewind();
    Command(kCmdJustify, {c.justify});
    Text(std::string(25, 'x'));
    ob_end();
    pixwide = 300;
    headless::clear_text_outs();
    render_ob(1);
    const std::vector<std::string> drawn = DrawnLines();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].find('x'), c.blanks) << "justify " << c.justify;
    // Padding covers the room: |300 + 10 - width so far| / 8 blanks after the five.
    const size_t so_far = c.blanks + 25 + 5;
    const size_t k = size_t(std::abs(310 - int(so_far) * 8) / 8);
    EXPECT_EQ(drawn[0].size(), so_far + k) << "justify " << c.justify;
  }
}

TEST_F(Layout, JustificationBeforeTheLineBreakAppliesToTheWholeLine) {
  Text("left");
  Command(kCmdJustify, {2});
  Text("\nnext");
  ob_end();
  pixwide = 300;
  render_ob(1);
  const std::vector<std::string> drawn = DrawnLines();
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].find('l'), size_t((300 + 5 - 32) / 8 + 1));
  EXPECT_EQ(drawn[1].find('n'), size_t((300 + 5 - 32) / 8 + 1));
}

TEST_F(Layout, JustificationResetsAtEveryCall) {
  Command(kCmdJustify, {1});
  Text("a\n");
  ob_end();
  pixwide = 300;
  render_ob(1);
  ob_rewind();
  Text("b");
  ob_end();
  headless::clear_text_outs();
  render_ob(1);
  EXPECT_EQ(DrawnLines()[0].find('b'), 1u);
}

// The field's text is measured with its line, so a line that ends in a field gets room for it
// and is justified inside that room rather than running past the pane's edge.
TEST_F(Layout, ALineEndingInAFieldIsJustifiedInsideTheRoom) {
  Command(kCmdJustify, {2});
  Text("ABCDEFGHIJ");
  Field(kYear1970, kOpYear);
  ob_end();
  pixwide = 100;
  render_ob(1);
  const std::vector<std::string> drawn = DrawnLines();
  ASSERT_EQ(drawn.size(), 1u);
  // room 14 * 8 + 20 = 132, offset 132 + 5 - 112 = 25, so 25 / 8 + 1 blanks
  EXPECT_EQ(drawn[0].substr(0, 18), "    ABCDEFGHIJ1970");
  EXPECT_GT(pixwide, 132);
}

// Only a field that ends the stream is measured with its line; any other is measured by the run
// after it, even a run of one line break, which measures one character more. The fields are
// the current moment's TIME ("10:00") and DATE ("December 26, 1995") with the daylight-saving bit
// that the zone already has, so they switch no zone.
TEST_F(Layout, OnlyAFieldThatEndsTheStreamIsMeasuredWithItsLine) {
  constexpr int16_t kOpDate = 12, kOpTime = 13;
  constexpr int32_t kDaylightBit = 2;
  struct Case {
    const char* what;
    bool date_line;  // a line break and a DATE field follow the TIME field
    bool line_break;  // a line break alone follows it
    int client_width;
    std::vector<size_t> blanks;  // leading blanks of each line, the one blank of every line aside
  };
  const Case cases[] = {
      // TIME is measured by the run "\n" after it: 82 characters, 656 pixels, room 676.
      {"a field followed by a line break and a field", true, false, 696, {2, 34}},
      {"a field followed by a line break", false, true, 696, {2}},
      // TIME ends the stream: measured with its line, 81 characters, 648 pixels, room 668.
      {"a field that ends the stream", false, false, 688, {1}},
  };
  clock_fix({1995, 12, 26, 10, 0, 0});
  for (const Case& c : cases) {
    // Each case starts from the pane's first width, as the first parse of a text does.
    SetWindowPos(hW, nullptr, 0, 300, kPaneClientWidth + 2 * headless::kBorder, 200, SWP_NOZORDER);
    ob_rewind();
    Command(kCmdJustify, {1});
    Text(std::string(76, 'x'));
    Field(0, kOpTime, kDaylightBit);
    if (c.date_line || c.line_break) Text("\n");
    if (c.date_line) Field(0, kOpDate, kDaylightBit);
    Render();
    EXPECT_EQ(headless::client_rect(hW).right, c.client_width) << c.what;
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), c.blanks.size()) << c.what;
    for (size_t i = 0; i < lines.size(); ++i)
      EXPECT_EQ(lines[i].find_first_not_of(' '), c.blanks[i]) << c.what << ", line " << i + 1;
  }
  clock_use_host();
}

// The drawing pass of one hold of the clock shows the texts the sizing pass worked out, and
// evaluates a field anew whenever the moment, the hold or the record is not the same.
TEST_F(Layout, TheDrawingPassTakesTheSizedTextsOnlyForTheSameMomentAndRecord) {
  constexpr int16_t kOpSecond = 10;
  constexpr int16_t kOpMinute = 9;
  struct Case {
    const char* what;
    bool one_hold;             // both passes inside one hold, as a tick runs them
    int second_between;        // the clock is fixed at this second between the passes
    int16_t operation_between; // the record is rewritten with this operation between them
    const char* drawn;
  };
  const Case cases[] = {
      {"one hold, the same moment and record", true, 7, kOpSecond, "7 7"},
      {"one hold, the clock fixed a second on between the passes", true, 8, kOpSecond, "8 8"},
      {"one hold, the records rewritten between the passes", true, 7, kOpMinute, "0 0"},
      {"two holds, the clock moved on", false, 9, kOpSecond, "9 9"},
  };
  for (const Case& c : cases) {
    clock_fix({1995, 12, 26, 10, 0, 7});
    yv::daylight = 1;
    ob_rewind();
    Field(0, kOpSecond);  // daylight bit clear: after the field the zone has no daylight saving
    Text(" ");
    Field(0, kOpSecond);
    ob_end();
    pixwide = 0;
    linesdeep = 0;
    headless::clear_text_outs();
    if (c.one_hold) clock_hold();
    render_ob(0);
    clock_fix({1995, 12, 26, 10, 0, c.second_between});
    if (c.operation_between != kOpSecond) {
      ob_rewind();
      Field(0, c.operation_between);
      Text(" ");
      Field(0, c.operation_between);
      ob_end();
    }
    yv::daylight = 1;
    render_ob(1);
    if (c.one_hold) clock_release();
    EXPECT_EQ(Lines(), (std::vector<std::string>{c.drawn})) << c.what;
    EXPECT_EQ(yv::daylight, 0) << c.what << ": the field's daylight bit is followed as evaluating does";
  }
  clock_use_host();
  zone_reset();
}

TEST_F(Layout, UnknownAndColourCommandsAreSteppedOver) {
  Text("a");
  Command(6);
  Command(7);
  Command(8);
  Text("b");
  Command(kCmdBackground, {1});
  Command(kCmdForeground, {14});
  Command(kCmdBlink, {1});
  Command(kCmdBorder, {1, 6});
  Text("c");
  Render();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"abc"}));
}

TEST_F(Layout, EscapeBytesAsTextAreCharacters) {
  Text("\xff" "a\n\xfe" "b");
  Field(kYear1970, kOpYear);
  Text("\xff");
  Command(kCmdTab);
  Text("\xfe");
  Render();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"\xff" "a", "\xfe" "b1970\xff   \xfe"}));
}

TEST_F(Layout, FieldRecordsAreDrawnThroughRenderData) {
  Text("Year ");
  Field(kYear1970, kOpYear);
  Text("!\n");
  Field(kYear1970, kOpYear);
  Render();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Year 1970!", "1970"}));
}

TEST_F(Layout, FieldThatWouldReachTheLineEndStartsANewLine) {
  Text(std::string(96, 'x'));
  Field(kYear1970, kOpYear);  // 96 + 4 = 100
  Text("y");
  Render();
  EXPECT_EQ(Lines(), (std::vector<std::string>{std::string(96, 'x'), "1970y"}));
  ob_rewind();
  Text(std::string(95, 'x'));
  Field(kYear1970, kOpYear);  // 95 + 4 = 99 still fits
  Render();
  EXPECT_EQ(Lines(), (std::vector<std::string>{std::string(95, 'x') + "1970"}));
}

TEST_F(Layout, BlankRowsFollowTheLastLineInEveryPass) {
  Text("A\nB");
  ob_end();
  pixwide = 80;
  linesdeep = 2;
  render_ob(0);
  std::vector<std::pair<int, std::string>> rows;
  for (const auto& r : headless::text_outs()) rows.push_back({r.y, r.text});
  const std::vector<std::pair<int, std::string>> expected = {{0, std::string(10, ' ')}, {48, std::string(10, ' ')}};
  EXPECT_EQ(rows, expected) << "the sizing pass draws the blank rows and no line";
}

TEST_F(Layout, BlankRowsOf250BlanksOrMoreAreNotDrawn) {
  Text("A");
  ob_end();
  for (int width : {249 * 8, 250 * 8}) {
    pixwide = int16_t(width);
    headless::clear_text_outs();
    render_ob(0);
    EXPECT_EQ(headless::text_outs().size(), width < 250 * 8 ? 2u : 0u) << width;
  }
}

TEST_F(Layout, PaneIsSizedToTheText) {
  Text("Hello\nWorld");
  Render();
  // The sizing pass: "Hello" measured with its line break and "World" (88 pixels) fits the
  // room of 630, each line gives 40 + 3, so pixwide is 63. The drawing pass measures the same
  // 88 pixels against that room of 63 and widens it: pixwide 88 + 10 + 20.
  EXPECT_EQ(pixwide, 118);
  EXPECT_EQ(linesdeep, 2);
  const int xwide = 2 * headless::kBorder + pixwide + 10;
  const int yw = 4 * 16 + 2 * headless::kBorder + headless::kCaptionHeight;
  EXPECT_EQ(ywide, yw);
  EXPECT_EQ(placed_xwide, xwide);
  const RECT r = headless::window_rect(hW);
  EXPECT_EQ(r.right - r.left, xwide);
  EXPECT_EQ(r.bottom - r.top, yw);
  EXPECT_EQ(resizerend, 0);
}

TEST_F(Layout, PaneIsNeverNarrowerThanTheTitle) {
  std::strcpy(TitleCapt, "A title of twenty-six char");
  Text("x");
  Render();
  EXPECT_EQ(pixwide, 26 * 8 + 20);
  EXPECT_EQ(headless::client_rect(hW).right, 26 * 8 + 30);
}

TEST_F(Layout, SizesOnlyGrowBetweenParses) {
  Text("a rather long line of text\nand two\nlines");
  Render();
  const int16_t wide = pixwide, deep = linesdeep;
  ob_rewind();
  Text("a");
  ob_end();
  render_ob(1);
  EXPECT_EQ(pixwide, wide);
  EXPECT_EQ(linesdeep, deep);
}

TEST_F(Layout, DrawingContextIsReleasedEveryCall) {
  Text("a\nb");
  Render();
  EXPECT_EQ(headless::open_dc_count(), 0);
}

TEST_F(Layout, LongRunsAndWidePanesStayInsideTheBuffers) {
  Text(std::string(600, 'w'));  // measured as 299 characters at most
  Render();
  EXPECT_EQ(Lines().size(), 6u);
  for (const std::string& line : DrawnLines()) EXPECT_LT(line.size(), size_t(kLineBufSize));
  ob_rewind();
  Command(kCmdJustify, {2});
  Text("x");
  ob_end();
  pixwide = 3000;  // padding to this room would take 375 blanks
  headless::clear_text_outs();
  render_ob(1);
  ASSERT_EQ(DrawnLines().size(), 1u);
  EXPECT_EQ(DrawnLines()[0].size(), size_t(kLineBufSize - 1));
}

// Streams that no writer makes (cut short, or without their end marker) are laid out up to
// their length and no byte behind it is read: the block behind is filled with 'Z'.
TEST_F(Layout, MalformedStreamsEndWithoutReadingPastTheirLength) {
  const std::vector<std::string> streams = {
      std::string("a\0\xff\x01\x02\x03\0", 7),  // a field record cut short
      std::string("a\0\xfe", 3),                   // a command without its byte
      std::string("a\0\xfe\x05\x01", 5),           // a border command without its second byte
      std::string("\0\xfe\x01", 3),                 // a justification without its argument
      std::string("ab", 2),                          // no end marker
      std::string("\0", 1),
  };
  for (const std::string& bytes : streams) {
    std::memset(obbase, 'Z', size_t(ob_block_size(oballoc)));
    std::memcpy(obbase, bytes.data(), bytes.size());
    obpos = int32_t(bytes.size());
    pixwide = 0;
    linesdeep = 0;
    headless::clear_text_outs();
    render_ob(0);
    render_ob(1);
    for (const auto& r : headless::text_outs())
      EXPECT_EQ(r.text.find('Z'), std::string::npos) << "stream of " << bytes.size() << " bytes";
  }
}


// What a sink receives: the runs of every drawn line and the border escapes.
struct SinkRecord {
  struct Run {
    int32_t row;
    int col;
    std::string text;
    int bg, fg, blink;
    bool operator==(const Run&) const = default;
  };
  std::vector<Run> runs;
  std::vector<std::vector<int>> borders;  // fit, style, bg, fg, blink
};
SinkRecord sink_record;

void RecordRun(int32_t row, int col, const char* text, int n, text_look look) {
  sink_record.runs.push_back({row, col, std::string(text, size_t(n)), look.bg, look.fg, look.blink});
}
void RecordBorder(uint8_t fit, uint8_t style, text_look look) {
  sink_record.borders.push_back({fit, style, look.bg, look.fg, look.blink});
}
constexpr layout_sink kRecordingSink{RecordRun, RecordBorder};

TEST_F(Layout, ASinkGetsEachRunWithTheLookInForceBeforeIt) {
  sink_record = {};
  Text("plain ");
  Command(kCmdForeground, {14});
  Text("yellow\nnext");
  Command(kCmdTab);
  Command(kCmdBlink, {1});
  Command(kCmdBackground, {1});
  Field(kYear1970, kOpYear);
  Command(kCmdBorder, {1, 4});
  Command(kCmdBlink, {0});
  Command(kCmdJustify, {1});
  Text(" end");
  lsink = &kRecordingSink;
  Render();
  lsink = nullptr;
  using R = SinkRecord::Run;
  // The second line is centred: (linelen_p - width) / 2 / 8 + 1 blanks before it, as drawn.
  const int centred = (pixwide - 13 * 8) / 2 / 8 + 1;
  EXPECT_EQ(sink_record.runs, (std::vector<R>{
                                  {1, 1, "plain ", 0, 15, 0},
                                  {1, 7, "yellow", 0, 14, 0},
                                  {2, centred, "next ", 0, 14, 0},  // the tab's blanks too
                                  {2, centred + 5, "1970", 1, 14, 1},
                                  {2, centred + 9, " end", 1, 14, 0},
                              }));
  // Both passes meet the border; the look is the one before it.
  EXPECT_EQ(sink_record.borders, (std::vector<std::vector<int>>{{1, 4, 1, 14, 1}, {1, 4, 1, 14, 1}}));
  // Nothing is drawn into the pane while a sink takes the lines.
  for (const auto& r : headless::text_outs()) EXPECT_NE(r.hwnd, hW) << r.text;
}

}  // namespace

namespace {

void LogRun(int32_t row, int col, const char* text, int n, text_look look) {
  sink_events.push_back("run " + std::to_string(row) + "," + std::to_string(col) + " " +
                        std::to_string(look.bg) + "/" + std::to_string(look.fg) + "/" +
                        std::to_string(look.blink) + ":" + std::string(text, size_t(n)));
}
void LogBorder(uint8_t fit, uint8_t style, text_look look) {
  sink_events.push_back("border " + std::to_string(fit) + "," + std::to_string(style) + " " +
                        std::to_string(look.bg) + "/" + std::to_string(look.fg) + "/" +
                        std::to_string(look.blink));
}
constexpr layout_sink kLoggingSink{LogRun, LogBorder};

// What one drawing pass gave: every drawn string, what a sink got, the sizes and the zone's
// daylight flag after it.
struct DrawnPass {
  std::vector<std::string> outs;  // "x,y:text" of every TextOut
  std::vector<std::string> sunk;  // the sink's runs and borders
  int16_t pixwide_after = 0;
  int32_t linesdeep_after = 0;
  int daylight_after = 0;
  bool operator==(const DrawnPass&) const = default;
};

DrawnPass TakeDrawn() {
  DrawnPass d;
  for (const auto& r : headless::text_outs())
    d.outs.push_back(std::to_string(r.x) + "," + std::to_string(r.y) + ":" + r.text);
  d.sunk = sink_events;
  d.pixwide_after = pixwide;
  d.linesdeep_after = linesdeep;
  d.daylight_after = yv::daylight;
  return d;
}

}  // namespace

// The drawing pass that follows the sizing pass in one hold of the clock, on the same stream,
// draws what a drawing pass walking the stream itself draws: the same strings, the same runs and
// borders to a sink, the room widening at the same lines (the lines are narrower than the runs
// measured with them, so the drawing pass's room, settled on the lines, widens on its way), the
// same sizes and the same daylight flag after it.
TEST_F(Layout, TheDrawingPassOfOneHoldDrawsWhatAWalkOfItsOwnDraws) {
  // One run of 36 characters over lines of at most 19.
  const std::string wide_run = "ab\nx\n" + std::string(12, 'y') + "\n" + std::string(15, 'z') + "\n";
  const std::string long_run = std::string(120, 'a') + "\n" + std::string(70, 'b') + "\xc3\xa9" +
                               std::string(150, 'c') + "\n";
  // Streams, each written by a function over the fixture's writers.
  const std::vector<std::pair<const char*, std::function<void()>>> streams = {
      {"runs wider than their lines, fields, justification",
       [&] {
         Text(wide_run);
         Field(kYear1970, kOpYear, 2);
         Text(" w\n");
         Command(kCmdJustify, {2});
         Text("right\n" + std::string(10, 'r') + "\n" + std::string(15, 's'));
         Command(kCmdJustify, {1});
         Text("\n" + std::string(14, 'c') + " ");
         Field(kYear1970, kOpYear, 0);  // a field that ends the stream
       }},
      {"looks, a border, tabs and characters of two bytes",
       [&] {
         Command(kCmdForeground, {14});
         Text("caf\xc3\xa9 ");
         Command(kCmdTab);
         Command(kCmdBorder, {1, 3});
         Text(long_run);
         Command(kCmdBlink, {1});
         Field(kYear1970, kOpYear, 2);
         Command(kCmdBorder, {0, 2});
         Text("\n\n" + wide_run + "end");
       }},
      {"a field alone", [&] { Field(kYear1970, kOpYear, 2); }},
  };
  const int widths[] = {640, 120, 30, 4};
  bool widened_while_drawing = false;
  clock_fix({1995, 12, 26, 10, 0, 7});
  for (const auto& [what, write] : streams) {
    ob_rewind();
    write();
    ob_end();
    for (const layout_sink* sink : {static_cast<const layout_sink*>(nullptr), &kLoggingSink}) {
      for (const int width : widths) {
        for (const bool settled : {false, true}) {
          // settled: the sizes of an earlier pass of the same text are kept, as a tick's are.
          const auto run = [&](bool one_hold) {
            SetWindowPos(hW, nullptr, 0, 300, width + 2 * headless::kBorder, 200,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            pixwide = settled ? int16_t(width / 2 + 20) : 0;
            linesdeep = 0;
            yv::daylight = 1;
            lsink = sink;
            headless::clear_text_outs();
            sink_events.clear();
            if (one_hold) clock_hold();
            render_ob(0);
            const int16_t sized = pixwide;
            headless::clear_text_outs();
            sink_events.clear();
            render_ob(1);
            if (one_hold) clock_release();
            lsink = nullptr;
            if (pixwide != sized) widened_while_drawing = true;
            return TakeDrawn();
          };
          const DrawnPass walked = run(false);  // two holds: the drawing pass walks the stream
          const DrawnPass drawn = run(true);
          EXPECT_EQ(drawn, walked) << what << ", width " << width << (sink ? ", sink" : "")
                                   << (settled ? ", settled" : "");
          EXPECT_FALSE(walked.outs.empty() && walked.sunk.empty()) << what;
        }
      }
    }
  }
  EXPECT_TRUE(widened_while_drawing) << "some drawing pass widens the room on its way";
  clock_use_host();
  zone_reset();
}

// The drawing pass of one hold measures a line that a field completed, followed by a run that
// begins with its line break, only where the run could make it reach the room's edge: it widens
// the room exactly where a drawing pass walking the stream does, over runs of every length
// behind the field, a last line that sets the room, and runs of characters of two bytes. Short
// lines come first, so that the sizing pass measures none of them, having the bound.
TEST_F(Layout, ALineAFieldEndsIsMeasuredWithTheRunAfterItWhereItCouldReachTheRoom) {
  bool widened_while_drawing = false;
  clock_fix({1995, 12, 26, 10, 0, 7});
  for (const char* x : {"x", "\xc3\xa9"}) {
    for (int run = 0; run <= 30; run += 1) {
      for (int last = 0; last <= 40; last += 3) {
        std::string after = "\n";
        for (int k = 0; k < run; ++k) after += x;
        after += "\n" + std::string(size_t(last), 'z');
        ob_rewind();
        // Short lines first, enough for a pass to work out the bound on a byte's width.
        for (int k = 0; k < 10; ++k) Text("q\n");
        Field(kYear1970, kOpYear, 2);
        Text(after);
        ob_end();
        const auto pass = [&](bool one_hold) {
          SetWindowPos(hW, nullptr, 0, 300, 640 + 2 * headless::kBorder, 200, SWP_NOZORDER | SWP_NOACTIVATE);
          pixwide = 0;
          linesdeep = 0;
          headless::clear_text_outs();
          if (one_hold) clock_hold();
          render_ob(0);
          const int16_t sized = pixwide;
          headless::clear_text_outs();
          render_ob(1);
          if (one_hold) clock_release();
          if (pixwide != sized) widened_while_drawing = true;
          return TakeDrawn();
        };
        const DrawnPass walked = pass(false);
        EXPECT_EQ(pass(true), walked) << "run of " << run << " \"" << x << "\", last line " << last;
      }
    }
  }
  EXPECT_TRUE(widened_while_drawing);
  clock_use_host();
  zone_reset();
}

// A line printer set, the drawing pass hands it each line the pane would draw: the string drawn
// is the blanks it was given, the text, and blanks only; in the same rows, justified left, centred
// and right, in wide and narrow panes, with blank lines, blanks at a line's end, characters of
// two bytes and lines cut at the drawn string's room.
std::vector<std::tuple<int32_t, int, std::string>> printed_lines;

TEST_F(Layout, ALinePrinterGetsTheLinesThePaneWouldDraw) {
  const std::string texts[] = {
      "first line\n\nthird line   \n   \ncaf\xc3\xa9 x\n" + std::string(99, 'w') + "\nend",
      std::string(130, 'a') + " b\n" + std::string(40, ' ') + "\n",
  };
  for (const std::string& text : texts) {
    for (const int justify : {0, 1, 2}) {
      for (const int width : {640, 120, 30, 2400}) {
        ob_rewind();
        Command(kCmdJustify, {justify});
        Text(text);
        Field(kYear1970, kOpYear, 2);
        Text("\n" + text);
        ob_end();
        const auto pass = [&](bool printer) {
          SetWindowPos(hW, nullptr, 0, 300, width + 2 * headless::kBorder, 200, SWP_NOZORDER | SWP_NOACTIVATE);
          pixwide = 0;
          linesdeep = 0;
          render_ob(0);
          headless::clear_text_outs();
          printed_lines.clear();
          if (printer)
            line_printer = [](int32_t row, int lead, const char* t, int bytes) {
              printed_lines.emplace_back(row, lead, std::string(t, size_t(bytes)));
            };
          render_ob(1);
          line_printer = nullptr;
        };
        pass(false);
        std::vector<std::pair<int, std::string>> drawn;
        for (const auto& r : headless::text_outs())
          if (r.x == kTextX) drawn.emplace_back(r.y, r.text);
        pass(true);
        SCOPED_TRACE(testing::Message() << "justify " << justify << ", width " << width);
        ASSERT_EQ(printed_lines.size(), drawn.size());
        EXPECT_GE(drawn.size(), 5u);
        for (size_t k = 0; k < drawn.size(); ++k) {
          const auto& [row, lead, line] = printed_lines[k];
          EXPECT_EQ(row * cychar, drawn[k].first);
          const std::string& s = drawn[k].second;
          EXPECT_EQ(s.substr(0, size_t(lead) + line.size()), std::string(size_t(lead), ' ') + line);
          EXPECT_EQ(s.find_first_not_of(' ', size_t(lead) + line.size()), std::string::npos) << s;
        }
      }
    }
  }
}

// A sizing pass of a stream that begins as the last one laid out did takes its walk up where
// that one's lines show the same bytes were read, and lays out, hands the sink and draws all the
// same as a layout of the stream from its start: edits at the start, in the middle and at the
// end of a text, in a run, a field, a command, the stream cut short and made longer, with and
// without a sink, in a wide and a narrow pane.
TEST_F(Layout, ASizingPassOfAnEditedStreamLaysOutAsOneFromItsStart) {
  const std::vector<Piece> base = {
      {'t', "first line\nsecond line that is a good deal longer than the first\n"},
      {'f', "", kOpYear, 2},
      {'t', " after the field\n"},
      {'c', "", kCmdJustify, 2},
      {'t', "right\nshort\n" + std::string(130, 'w') + "\n"},
      {'c', "", kCmdForeground, 14},
      {'t', "yellow "},
      {'c', "", kCmdBorder, 1},
      {'f', "", kOpYear, 0},
      {'c', "", kCmdJustify, 1},
      {'t', "\ncentred\n\tTab\n"},
      {'c', "", kCmdTab},
      {'t', "x\n" + std::string(40, 'y') + "\nlast"},
  };
  // Edits of the base, each a whole stream.
  const auto edited = [&](int k) {
    std::vector<Piece> p = base;
    switch (k) {
      case 0: break;
      case 1: p[0].text.insert(0, "A"); break;                  // at the start
      case 2: p[4].text.insert(8, "ZZ"); break;                 // in the middle of a run
      case 3: p[12].text += "more"; break;                      // at the end
      case 4: p[12].text.pop_back(); break;
      case 5: p[8].a = kOpYear + 1; break;                      // a field's record
      case 6: p[5].b = 12; break;                               // a command's argument
      case 7: p.resize(6); break;                               // cut short
      case 8: p.push_back({'t', "\nand a line more\n" + std::string(90, 'z')}); break;
      case 9: p[2].text.insert(1, "\n"); break;                 // a line break more
      default: p[4].text.erase(0, 6); break;
    }
    return p;
  };
  const auto write = [&](const std::vector<Piece>& pieces) {
    ob_rewind();
    for (const Piece& p : pieces) Put(p);
    ob_end();
  };
  clock_fix({1995, 12, 26, 10, 0, 7});
  const auto lay_out = [&](const layout_sink* sink, int width) {
    BeginLayout(sink, width);
    clock_hold();
    render_ob(0);
    render_ob(1);
    clock_release();
    lsink = nullptr;
    return TakeDrawn();
  };
  constexpr int kEdits = 11;
  for (const layout_sink* sink : {static_cast<const layout_sink*>(nullptr), &kLoggingSink}) {
    for (const int width : {640, 120}) {
      for (int from = 0; from < kEdits; ++from) {
        for (int to = 0; to < kEdits; ++to) {
          layout_keeps_walk = false;
          write(edited(to));
          const DrawnPass fresh = lay_out(sink, width);
          layout_keeps_walk = true;
          layout_reset();
          write(edited(from));
          lay_out(sink, width);
          write(edited(to));
          EXPECT_EQ(lay_out(sink, width), fresh)
              << "edit " << from << " then " << to << ", width " << width << (sink ? ", sink" : "");
        }
      }
    }
  }
  layout_keeps_walk = true;
  clock_use_host();
  zone_reset();
}

// Behind an edit the stream reads as the last one did, shifted: a sizing pass whose walk completes
// a line at one of the last pass's places there in the same state takes the rest of that pass's
// lines, measures and borders, and lays out, hands the sink and draws all the same as a layout of
// the stream from its start, and keeps the same lines, measures and borders for the drawing pass.
// Edits in the middle of a long stream: a letter, words put in, a line break more, a stretch
// taken out, a field's record, a justification (its state differs up to the next one), a line
// wider than all (the widest so far differs from there on), a border more, a piece taken out, the first
// letter of a line (where the last pass kept a mark);
// every pair, and each followed by an edit near the end and taken back again, so that a pass
// takes up the marks a pass before it took, shifted, from the one before that. With and without a
// sink, in a wide pane and in a narrow one that the lines widen. Where it meets the last pass the
// walk reads only a stretch around the edit.
TEST_F(Layout, ASizingPassThatMeetsTheLastOneBehindAnEditTakesItsLinesFromThere) {
  std::vector<Piece> base;
  for (int k = 0; k < 60; ++k) {
    base.push_back({'t', "line " + std::to_string(k) + std::string(size_t(k * 7 % 23), 'a') + " words\n"});
    if (k % 3 == 0) base.push_back({'f', "", kOpYear, 2 * (k % 2)});
    if (k % 4 == 1) base.push_back({'c', "", kCmdTab});
    if (k % 7 == 2) base.push_back({'c', "", kCmdJustify, k % 3});
    if (k % 5 == 3) base.push_back({'c', "", kCmdForeground, k % 16});
    if (k % 11 == 4) base.push_back({'c', "", kCmdBorder, k % 2});
    if (k % 13 == 5) base.push_back({'t', std::string(60, 'w') + "\n"});
    base.push_back({'t', "tail of " + std::to_string(k) + "\nend " + std::to_string(k) + "\n"});
  }
  const auto find = [&](size_t from, char kind, int a = -1) {
    while (base[from].kind != kind || (a >= 0 && base[from].a != a)) ++from;
    return from;
  };
  const size_t text_at = find(base.size() / 2, 't');
  const size_t field_at = find(base.size() / 2, 'f');
  const size_t justify_at = find(base.size() / 2, 'c', kCmdJustify);
  const size_t late_at = find(7 * base.size() / 8, 't');
  size_t two_lines_at = base.size() / 2;
  while (base[two_lines_at].text.find("\nend") == std::string::npos) ++two_lines_at;
  struct edit {
    const char* what;
    bool meets;  // in the wide pane
  };
  const edit edits[] = {
      {"none", true},
      {"a letter", true},
      {"words put in", true},
      {"a line break more", true},
      {"a stretch taken out", true},
      {"a field's record", true},
      {"a justification", true},
      {"a line wider than all", true},
      {"a border more", true},
      {"a piece taken out", true},
      {"a line's first letter", true},
  };
  // Edit k, and with `late` words put in near the end too.
  const auto edited = [&](size_t k, bool late) {
    std::vector<Piece> p = base;
    if (late) p[late_at].text.insert(2, "late words ");
    std::string& t = p[text_at].text;
    switch (k) {
      case 0: break;
      case 1: t[2] = 'N'; break;
      case 2: t.insert(3, "several words more "); break;
      case 3: t.insert(4, "\n"); break;
      case 4: t.erase(1, 4); break;
      case 5: p[field_at].a = kOpYear + 1; break;
      case 6: p[justify_at].b = (p[justify_at].b + 1) % 3; break;
      case 7: t.insert(2, std::string(60, 'M')); break;
      case 8: p.insert(p.begin() + int64_t(text_at), Piece{'c', "", kCmdBorder, 1}); break;
      case 9: p.erase(p.begin() + int64_t(text_at)); break;
      default: p[two_lines_at].text[p[two_lines_at].text.find("\nend") + 1] = 'E'; break;
    }
    return p;
  };
  const auto write = [&](const std::vector<Piece>& pieces) {
    ob_rewind();
    for (const Piece& p : pieces) {
      Put(p);
      // Each text followed by an escape: runs of a line, which measure no wider than their lines,
      // so that the widest line is what the pane's width follows.
      if (p.kind == 't') Command(kCmdBlink, {0});
    }
    ob_end();
  };
  // What one layout shows, and what its sizing pass keeps for the drawing pass and leaves.
  struct Laid {
    DrawnPass drawn;
    std::vector<uint8_t> lines;
    int32_t count = 0;
    std::vector<std::array<int32_t, 7>> measures;
    std::vector<std::array<int, 6>> borders;
    int daylight_sized = 0;
    bool operator==(const Laid&) const = default;
  };
  // What differs, for the message.
  const auto diff = [](const Laid& a, const Laid& b) {
    std::string d;
    if (a.drawn.outs != b.drawn.outs) d += " drawn strings";
    if (!(a.drawn == b.drawn)) d += " drawing";
    if (a.lines != b.lines || a.count != b.count) d += " kept lines";
    if (a.measures != b.measures) d += " measures";
    if (a.borders != b.borders) d += " borders";
    if (a.daylight_sized != b.daylight_sized) d += " daylight";
    return d;
  };

  clock_fix({1995, 12, 26, 10, 0, 7});
  const auto lay_out = [&](const layout_sink* sink, int width) {
    BeginLayout(sink, width);
    Laid l;
    clock_hold();
    render_ob(0);
    l.daylight_sized = yv::daylight;
    l.lines.assign(laid.entries.get(), laid.entries.get() + laid.used);
    l.count = laid.count;
    for (const laid_measure& m : laid.measures)
      l.measures.push_back({m.lines, m.bound, m.width, m.run_at, m.run_len, m.line_bytes, m.line_chars});
    for (const laid_border& b : laid.borders)
      l.borders.push_back({b.after, b.fit, b.style, b.look.bg, b.look.fg, b.look.blink});
    render_ob(1);
    clock_release();
    lsink = nullptr;
    l.drawn = TakeDrawn();
    return l;
  };
  const size_t n = std::size(edits);
  for (const layout_sink* sink : {static_cast<const layout_sink*>(nullptr), &kLoggingSink}) {
    for (const int width : {640, 200}) {
      std::vector<Laid> fresh, fresh_late;
      layout_keeps_walk = false;
      for (size_t k = 0; k < n; ++k) {
        write(edited(k, false));
        fresh.push_back(lay_out(sink, width));
        write(edited(k, true));
        fresh_late.push_back(lay_out(sink, width));
      }
      layout_keeps_walk = true;
      const std::string where = std::string(", width ") + std::to_string(width) + (sink ? ", sink" : "");
      for (size_t from = 0; from < n; ++from) {
        for (size_t to = 0; to < n; ++to) {
          layout_reset();
          write(edited(from, false));
          lay_out(sink, width);
          write(edited(to, false));
          const Laid got = lay_out(sink, width);
          EXPECT_EQ(got, fresh[to]) << edits[from].what << " then " << edits[to].what << where << ":"
                                    << diff(got, fresh[to]);
          if (from == 0 && to != 0 && edits[to].meets && width == 640) {
            EXPECT_LT(laid.walked, obpos / 4) << edits[to].what << where;
          }
        }
      }
      for (size_t k = 0; k < n; ++k) {
        layout_reset();
        write(edited(0, false));
        lay_out(sink, width);
        write(edited(k, false));
        EXPECT_EQ(lay_out(sink, width), fresh[k]) << edits[k].what << where;
        write(edited(k, true));
        EXPECT_EQ(lay_out(sink, width), fresh_late[k]) << edits[k].what << " and late words" << where;
        write(edited(k, false));
        EXPECT_EQ(lay_out(sink, width), fresh[k]) << edits[k].what << ", late words taken out" << where;
        write(edited(0, false));
        EXPECT_EQ(lay_out(sink, width), fresh[0]) << edits[k].what << " taken back" << where;
      }
    }
  }
  layout_keeps_walk = true;
  clock_use_host();
  zone_reset();
}

// On a pane that keeps what is drawn on it a drawing pass draws again only the rows that would
// show something else; the pane then shows, row by row and pixel by pixel, what it shows when
// every pass draws every row. Edits one after another: a letter, the text cut short (a blank row
// is drawn over the row below its last line) and whole again, a line put in (every row below it
// moves), a line wider than the room (which widens it, so that every row is padded out further)
// and narrow again, the justification changed (the same texts move); a paint of the whole pane,
// after which every row is drawn again; and a pass of the same stream, which draws no line.
TEST_F(Layout, OnAPaneThatKeepsItsDrawingOnlyTheRowsThatChangeAreDrawnAgain) {
  std::vector<std::string> lines;
  for (int k = 0; k < 40; ++k) lines.push_back("line " + std::to_string(k) + std::string(size_t(k % 9), 'a'));
  enum Edit { kBase, kLetter, kCut, kLineIn, kWide, kRight };
  const Edit steps[] = {kBase, kLetter, kCut, kBase, kLineIn, kWide, kBase, kRight, kBase, kLetter};
  constexpr size_t kPainted = 8;  // the step before which the pane is painted whole
  const auto write = [&](Edit e) {
    std::vector<std::string> l = lines;
    if (e == kLetter) l[20][2] = 'N';
    if (e == kLineIn) l.insert(l.begin() + 25, "a line put in");
    if (e == kCut) l.resize(25);
    if (e == kWide) l[30] += std::string(120, 'W');
    ob_rewind();
    for (size_t k = 0; k < l.size(); ++k) {
      if (k == 5) Command(kCmdJustify, {e == kRight ? 2 : 1});
      if (k == 15) Field(kYear1970, kOpYear);
      Text(l[k] + "\n");
      Command(kCmdBlink, {0});  // runs of a line, measured no wider than their lines
    }
    ob_end();
  };
  // The pane as the TextOuts since the start leave it: each character of a row's string covers
  // its cell's pixels.
  using Surface = std::map<int, std::vector<char>>;
  const auto paint_over = [](Surface& s) {
    for (const auto& r : headless::text_outs()) {
      std::vector<char>& row = s[r.y];
      const size_t end = size_t(r.x) + r.text.size() * size_t(headless::kCharWidth);
      if (row.size() < end) row.resize(end, 0);
      for (size_t i = 0; i < r.text.size(); ++i)
        std::fill_n(row.begin() + int64_t(size_t(r.x) + i * headless::kCharWidth), headless::kCharWidth, r.text[i]);
    }
  };
  // The first row whose pixels differ, as its two strings of characters.
  const auto first_difference = [](const Surface& a, const Surface& b) {
    const auto text = [](const std::vector<char>& row) {
      std::string t;
      for (size_t x = 0; x < row.size(); x += headless::kCharWidth) t += row[x] != 0 ? row[x] : '.';
      return t;
    };
    for (const auto& [y, row] : a) {
      const auto it = b.find(y);
      if (it == b.end() || it->second != row)
        return "row at " + std::to_string(y) + " \"" + text(row) + "\" against \"" +
               (it == b.end() ? std::string("none") : text(it->second)) + "\"";
    }
    return std::string(a.size() != b.size() ? "a row more on one side" : "none");
  };
  // The lines drawn (the blank rows above and below them start at the pane's left edge).
  const auto lines_drawn = [] {
    return size_t(std::count_if(headless::text_outs().begin(), headless::text_outs().end(),
                                [](const headless::TextOutRecord& r) { return r.x != 0; }));
  };
  clock_fix({1995, 12, 26, 10, 0, 7});
  const auto lay_out = [&](Edit e) {
    write(e);
    // The pane as wide at every step: the placement fits it to the lines.
    SetWindowPos(hW, nullptr, 0, 300, kPaneClientWidth + 2 * headless::kBorder, 200, SWP_NOZORDER | SWP_NOACTIVATE);
    headless::clear_text_outs();
    pixwide = 0;  // as after a parse
    linesdeep = 0;
    clock_hold();
    render_ob(0);
    render_ob(1);
    clock_release();
  };
  Surface every_row;
  std::vector<Surface> every_row_after;
  std::vector<size_t> every_row_lines;
  for (const Edit e : steps) {
    lay_out(e);
    every_row_lines.push_back(lines_drawn());
    paint_over(every_row);
    every_row_after.push_back(every_row);
  }
  layout_reset();
  headless::set_drawings_kept(true);
  Surface kept;
  for (size_t step = 0; step < std::size(steps); ++step) {
    if (step == kPainted) layout_forget_drawn();  // as a paint of the whole pane does
    lay_out(steps[step]);
    const size_t drawn = lines_drawn();
    paint_over(kept);
    EXPECT_TRUE(kept == every_row_after[step]) << "step " << step << ": " << first_difference(kept, every_row_after[step]);
    if (steps[step] == kLetter && step != kPainted + 1) {
      EXPECT_EQ(drawn, step == 1 ? 1u : 0u) << "a letter changed: its row alone, step " << step;
    } else if (steps[step] == kLineIn) {
      EXPECT_EQ(drawn, every_row_lines[step] - 25) << "a line put in: the rows from it on";
    } else if (step == 0 || step == kPainted) {
      EXPECT_EQ(drawn, every_row_lines[step]) << "every row, step " << step;
    }
  }
  EXPECT_EQ(lines_drawn(), 1u) << "the letter again after the paint: its row alone";
  // The same stream again: no line is drawn.
  headless::clear_text_outs();
  clock_hold();
  render_ob(1);
  clock_release();
  EXPECT_EQ(lines_drawn(), 0u);
  headless::set_drawings_kept(false);
  clock_use_host();
}
