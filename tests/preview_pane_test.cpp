// Tests of the preview on its own, without the editor: what it hands the markup layer (a parse
// starts the sizing again, a caption word titles the pane), the layout without a placement, and
// the pane asking its text's owner through the hooks, or showing mdata when there is none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dates/local_time.h"
#include "markup/directives.h"
#include "markup/ob_stream.h"
#include "markup/scanner.h"
#include "platform/headless/headless.h"
#include "preview/layout.h"
#include "preview/preview_pane.h"

namespace {

constexpr const char* kPlainClass = "PreviewTestPlain";
constexpr int kPaneClientWidth = 400;

LRESULT plain_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// What the hooks were asked, in order.
std::vector<std::string> asked;
bool open_answer = true;
std::string owned_text;  // the text the owner puts in mdata

void own(const std::string& text) {
  owned_text = text;
  mdata = owned_text.data();
  msize = int32_t(owned_text.size());
}
bool owner_open() {
  asked.push_back("open");
  own("Opened");
  return open_answer;
}
void owner_tick() {
  asked.push_back("tick");
  own("Ticked");
  parse_file();
  render_ob(0);
}
void owner_close() { asked.push_back("close"); }

int16_t placed_xwide = 0;
void record_place(int16_t xwide) { placed_xwide = xwide; }

class Preview : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::reset();
    layout_reset();
    zone_reset();
    clock_fix({1995, 12, 1, 10, 0, 0});
    TitleCapt[0] = 0;
    asked.clear();
    open_answer = true;
    placed_xwide = 0;
    preview_attach();
    WNDCLASS wc{};
    wc.lpfnWndProc = plain_proc;
    wc.lpszClassName = kPlainClass;
    RegisterClass(&wc);
    wc.lpfnWndProc = WNDPROC;
    wc.lpszClassName = kPreviewClass;
    RegisterClass(&wc);
    main_ = CreateWindow(kPlainClass, "Main", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                         CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    ob_release();
    pane_text = {};
    place_panes = nullptr;
    mdata = nullptr;
    msize = 0;
    hW = nullptr;
    bInit = 0;
    headless::reset();
    clock_use_host();
  }

  // A plain pane, as yorvane-render has it: laid out by hand.
  void plain_pane() {
    hW = CreateWindow(kPlainClass, "before", WS_CHILD | WS_VISIBLE | WS_CAPTION, 0, 300,
                      kPaneClientWidth + 2 * headless::kBorder, 200, main_, nullptr, nullptr,
                      nullptr);
    ASSERT_TRUE(ob_create());
  }
  void hold(const std::string& text) {
    text_ = text;
    mdata = text_.data();
    msize = int32_t(text_.size());
  }
  HWND pane() {
    return CreateWindow(kPreviewClass, "", WS_CHILD | WS_VISIBLE | WS_CAPTION, 0, 300,
                        kPaneClientWidth + 2 * headless::kBorder, 200, main_, nullptr, nullptr,
                        nullptr);
  }
  // The texts drawn at the left edge of the lines since the last clear, blanks trimmed.
  static std::vector<std::string> drawn() {
    std::vector<std::string> out;
    for (const auto& r : headless::text_outs()) {
      if (r.x != kTextX) continue;
      std::string s = r.text;
      s.erase(0, s.find_first_not_of(' '));
      s.erase(s.find_last_not_of(' ') + 1);
      out.push_back(s);
    }
    return out;
  }

  HWND main_ = nullptr;
  std::string text_;
};

TEST_F(Preview, AParseStartsTheSizingAgain) {
  plain_pane();
  hold("x");
  pixwide = 40;
  linesdeep = 3;
  parse_file();
  EXPECT_EQ(pixwide, 0);
  EXPECT_EQ(linesdeep, 0);
}

TEST_F(Preview, ACaptionWordTitlesThePane) {
  plain_pane();
  hold("%TITLE \"Countdown\"%x");
  parse_file();
  const HWND p = hW;
  EXPECT_EQ(headless::window_text(p), "Countdown");
  hW = nullptr;  // no pane: the caption goes nowhere
  hold("%CAPTION \"Other\"%x");
  parse_file();
  EXPECT_EQ(headless::window_text(p), "Countdown");
}

TEST_F(Preview, WithoutAPlacementThePaneStaysWhereItIs) {
  plain_pane();
  hold("Hello\nWorld");
  parse_file();
  const RECT before = headless::window_rect(hW);
  render_ob(0);
  render_ob(1);
  const RECT after = headless::window_rect(hW);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, before.top);
  EXPECT_EQ(after.right, before.right);
  EXPECT_EQ(after.bottom, before.bottom);
  // The sizes are worked out all the same, for a placement that comes later.
  EXPECT_EQ(linesdeep, 2);
  EXPECT_EQ(ywide, 4 * headless::kCharHeight + 2 * headless::kBorder + headless::kCaptionHeight);
  EXPECT_EQ(resizerend, 0);
  EXPECT_EQ(drawn(), (std::vector<std::string>{"Hello", "World"}));
}

TEST_F(Preview, APlacementIsHandedThePanesOuterWidth) {
  plain_pane();
  place_panes = record_place;
  hold("Hello");
  parse_file();
  render_ob(0);
  EXPECT_EQ(placed_xwide, 2 * headless::kBorder + pixwide + 10);
  placed_xwide = 0;
  render_ob(1);
  EXPECT_EQ(placed_xwide, 0) << "the size did not change: nothing to place";
}

TEST_F(Preview, WithoutHooksThePaneShowsTheTextMdataHolds) {
  hold("Shown");
  const HWND p = pane();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(bInit, 1);
  EXPECT_EQ(drawn(), (std::vector<std::string>{"Shown"}));
  text_[0] = 'K';  // every tick compiles the text mdata holds at that second
  headless::clear_text_outs();
  headless::fire_timers();
  EXPECT_EQ(drawn(), (std::vector<std::string>{"Khown"}));
  DestroyWindow(p);
  EXPECT_EQ(mdata, text_.data()) << "the text is not the pane's to release";
}

TEST_F(Preview, ThePaneAsksTheOwnerOfItsText) {
  pane_text = {owner_open, owner_tick, owner_close};
  const HWND p = pane();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(asked, (std::vector<std::string>{"open"}));
  EXPECT_EQ(drawn(), (std::vector<std::string>{"Opened"}));
  headless::clear_text_outs();
  headless::fire_timers();
  EXPECT_EQ(asked, (std::vector<std::string>{"open", "tick"}));
  EXPECT_EQ(drawn(), (std::vector<std::string>{"Ticked"}));
  DestroyWindow(p);
  EXPECT_EQ(asked, (std::vector<std::string>{"open", "tick", "close"}));
}

// A tick without an edit shows the text as a fresh compile at that second: a condition turns and
// a date without a year rolls on, also when the clock steps ahead; the sizing the pane grew to is
// kept, as the text is the same.
TEST_F(Preview, EveryTickCompilesTheTextAgainAtItsSecond) {
  clock_fix({2026, 12, 24, 23, 59, 59});
  hold("%IF Before 12/25/2026%Long line before the day%ENDIF%%IF Since 12/25/2026%After%ENDIF%\n"
       "%Seconds Until 12/25 NoComma%");
  const HWND p = pane();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(drawn(), (std::vector<std::string>{"Long line before the day", "1"}));
  const int16_t room = pixwide;
  clock_fix({2026, 12, 25, 0, 0, 1});
  headless::clear_text_outs();
  headless::fire_timers();
  EXPECT_EQ(drawn(), (std::vector<std::string>{"After", "31535999"}));
  EXPECT_EQ(pixwide, room);
  clock_fix({2026, 12, 28, 0, 0, 0});
  headless::clear_text_outs();
  headless::fire_timers();
  EXPECT_EQ(drawn(), (std::vector<std::string>{"After", "31276800"}));
  DestroyWindow(p);
}

TEST_F(Preview, AnOwnerWithoutMemoryEndsTheProgram) {
  pane_text = {owner_open, owner_tick, owner_close};
  open_answer = false;
  headless::expect_message_box(IDOK, "Unable to allocate memory");
  pane();
  EXPECT_TRUE(headless::script_done());
  EXPECT_TRUE(headless::failures().empty());
  EXPECT_TRUE(headless::quit_posted());
  EXPECT_EQ(bInit, 0);
  EXPECT_EQ(headless::timer_count(), 0);
}

}  // namespace

namespace {

// On a pane that keeps what is drawn on it a tick draws again only the lines that changed, once the
// room has settled on the lines: the second's line as the clock moves, nothing when it reads the
// same; a paint of the pane (which
// erases it) draws every line again, and so does the tick after a drawing of the pane by the
// program's own look.
TEST_F(Preview, APaneThatKeepsItsDrawingIsDrawnAgainWhereItChangedOrWasPainted) {
  headless::set_drawings_kept(true);
  clock_fix({2026, 12, 24, 23, 59, 0});
  hold("a first line\nthe seconds: %Seconds Until 12/25 NoComma%\na last line\n");
  const HWND p = pane();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(drawn().size(), 3u);
  headless::fire_timers();  // the room settles on the lines
  clock_fix({2026, 12, 24, 23, 59, 1});
  headless::clear_text_outs();
  headless::fire_timers();
  EXPECT_EQ(drawn(), (std::vector<std::string>{"the seconds: 59"}));
  headless::clear_text_outs();
  headless::fire_timers();
  EXPECT_EQ(drawn(), (std::vector<std::string>{}));
  headless::clear_text_outs();
  InvalidateRect(p, nullptr, TRUE);
  headless::paint(p);
  EXPECT_EQ(drawn(), (std::vector<std::string>{"a first line", "the seconds: 59", "a last line"}));
  pane_draw_hook = [](bool) {};  // a look of the program's own draws the pane
  headless::fire_timers();
  pane_draw_hook = nullptr;
  headless::clear_text_outs();
  headless::fire_timers();
  EXPECT_EQ(drawn().size(), 3u);
  DestroyWindow(p);
}

}  // namespace
