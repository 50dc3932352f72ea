// The main window and the preview pane on the headless backend: start-up, the one-second tick,
// painting, the layout after resizes, every menu command, the unsaved-changes question and the
// about box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "editor/edit_buffer.h"
#include "editor/main_window.h"
#include "editor/resources.h"
#include "editor/status_bar.h"
#include "platform/headless/headless.h"
#include "preview/layout.h"
#include "preview/preview_pane.h"
#include "support/editor_harness.h"

namespace {

// Expected as the caption of the message boxes and, right after New, as the caption of the preview
// pane.
const std::string kApp = harness::kAppName;
// The smallest complete text: a header holding the title, then the body. The body "\r\nHello\r\n"
// is 2 + 5 + 2 = 9 characters, so tests that append to it put the caret at 9.
const std::string kSimple = "% Title \"Simple\" DOSF%\r\nHello\r\n";

// Starts an editor before each test. Tests act through the real window handles, call
// harness::tick() where the one-second timer would fire, and read the results from the program's
// globals, the boxes and the calls recorded by the headless backend. Most edits reach mdata and
// isdirty only at a tick, so whether a test ticks between typing and checking is often its whole
// point.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override { harness::start_editor(); }
  // buf_alloc is restored first, as it is a global that would otherwise carry a test's failing
  // allocator into the next one. Backend failures become test failures here, and script_done()
  // guards against a scripted dialog answer that was never used, which most tests don't check
  // themselves.
  void TearDown() override {
    buf_alloc = std::malloc;
    for (const std::string& f : headless::failures()) ADD_FAILURE() << f;
    EXPECT_TRUE(headless::script_done());
  }
  // Types at the body's current caret, then ticks, so that on return the change is in mdata and
  // isdirty is set. Tests about pending changes call headless::type directly instead.
  static void edit_body(const std::string& text) {
    headless::type(hEditWnd, text);
    harness::tick();
  }
  // Seven characters, the length of "Title: " with its trailing space, which the main window draws
  // as its label.
  static int label_width() { return 7 * headless::kCharWidth; }
  static int label_height() { return headless::kCharHeight; }
  harness::TempDir dir;
};

// Stands in for buf_alloc to make every buffer allocation fail; whoever sets it puts std::malloc
// back once the step under test is over.
void* no_memory(size_t) { return nullptr; }

// --- Start-up and the tick -------------------------------------------------------------------

TEST_F(WindowTest, StartsOnTheNewText) {
  EXPECT_EQ(harness::main_caption(), harness::titled("UNTITLED"));
  EXPECT_EQ(std::string(filename), "");
  EXPECT_EQ(isdirty, 0);
  EXPECT_EQ(bInit, 1);
  EXPECT_EQ(harness::title_text(), "Title here");
  EXPECT_EQ(harness::body_text(), "\r\n");
  EXPECT_EQ(headless::timer_count(), 1);
  EXPECT_EQ(hW, harness::preview_pane());
  EXPECT_EQ(headless::class_name(mhW), "YorvaneEditor");
  EXPECT_EQ(headless::style(hW) & (WS_CHILD | WS_VISIBLE | WS_CAPTION),
            WS_CHILD | WS_VISIBLE | WS_CAPTION);
  // Both modify flags must start clear, or the first tick would take the start-up text for an edit
  // and mark it unsaved.
  EXPECT_EQ(SendMessage(hEditWnd, EM_GETMODIFY, 0, 0), 0);
  EXPECT_EQ(SendMessage(hTitleWnd, EM_GETMODIFY, 0, 0), 0);
}

// Doesn't use WindowTest, whose SetUp would already have started an editor with working memory.
// Without that fixture there is no TearDown either, so the test checks headless::failures()
// itself.
TEST(StartUp, NoMemoryForTheBuffersEndsTheProgram) {
  harness::reset_all();
  buf_alloc = no_memory;
  headless::expect_message_box(IDOK, "Unable to allocate memory");
  harness::launch();
  // Restored before the ASSERT, which returns from the test at once when it fails.
  buf_alloc = std::malloc;
  ASSERT_EQ(headless::message_boxes().size(), 1u);
  EXPECT_EQ(headless::message_boxes()[0].caption, kApp);
  EXPECT_EQ(headless::message_boxes()[0].type, UINT(MB_OK));
  EXPECT_TRUE(headless::quit_posted());
  EXPECT_EQ(headless::timer_count(), 0);
  EXPECT_EQ(harness::body_text(), "");
  EXPECT_TRUE(headless::failures().empty());
}

TEST_F(WindowTest, TheBoxesSitBesideAndBelowTheMeasuredLabel) {
  // Works the positions out again from the label's size rather than reading the program's own
  // values; this titlex and titley hide the globals of the same names. With a character height of
  // 16, titley would be 26 and the body would start at 31, which leaves 3 pixels below a title box
  // that runs from 2 to 28.
  const int titlex = label_width() + 9;
  const int titley = label_height() + 10;
  const RECT client = headless::client_rect(mhW);
  const RECT t = headless::window_rect(hTitleWnd);
  EXPECT_EQ(t.left, titlex);
  EXPECT_EQ(t.top, 2);
  EXPECT_EQ(t.right - t.left, client.right - titlex - 1);
  EXPECT_EQ(t.bottom - t.top, titley);
  EXPECT_EQ(edity, titley + 5);
  const RECT b = headless::window_rect(hEditWnd);
  EXPECT_EQ(b.left, 0);
  EXPECT_EQ(b.top, edity);
  EXPECT_EQ(b.right - b.left, client.right);
  EXPECT_EQ(headless::style(hEditWnd) & (ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL),
            ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL);
  // One line, scrolling sideways so that a title longer than the box shows whole.
  EXPECT_EQ(headless::style(hTitleWnd) & (ES_MULTILINE | ES_AUTOHSCROLL), ES_AUTOHSCROLL);
}

TEST_F(WindowTest, TypingIsPickedUpAtTheNextTickOnly) {
  headless::type(hEditWnd, "Hi");
  EXPECT_EQ(isdirty, 0);
  harness::tick();
  EXPECT_EQ(isdirty, 1);
  EXPECT_EQ(std::string(mdata), "% Title \"Title here\" DOSF%Hi\r\n");
  // The tick has to clear the box's own flag, since that flag is how the next tick tells whether
  // there is anything new to copy.
  EXPECT_EQ(SendMessage(hEditWnd, EM_GETMODIFY, 0, 0), 0);
  // With no new change the next tick does not rebuild the buffer from the boxes.
  mdata[TitlePlus] = 'Z';
  harness::tick();
  EXPECT_EQ(mdata[TitlePlus], 'Z');
}

TEST_F(WindowTest, TheTitleBoxCountsAsAChange) {
  headless::type(hTitleWnd, "!");
  harness::tick();
  EXPECT_EQ(isdirty, 1);
  EXPECT_EQ(std::string(mdata), "% Title \"!Title here\" DOSF%\r\n");  // the caret starts at 0
  EXPECT_EQ(SendMessage(hTitleWnd, EM_GETMODIFY, 0, 0), 0);
}

TEST_F(WindowTest, AChangeByTheProgramIsPickedUpThroughItsFlag) {
  // Text set by SetWindowText doesn't raise the edit control's modify flag as typing does, so code
  // that changes the body this way must set bEditModify for the tick to notice.
  SetWindowText(hEditWnd, "\r\nput back");
  bEditModify = 1;
  harness::tick();
  EXPECT_EQ(isdirty, 1);
  EXPECT_EQ(bEditModify, 0);
  EXPECT_EQ(std::string(mdata), "% Title \"Title here\" DOSF%\r\nput back");
}

TEST_F(WindowTest, ATickWithoutMemoryKeepsTheChangeForTheNextOne) {
  // Long enough that the tick has to ask for a larger buffer, which is what makes the failing
  // allocator matter.
  SetWindowText(hEditWnd, std::string(20000, 'm').c_str());
  bEditModify = 1;
  buf_alloc = no_memory;
  harness::tick();
  // The flag may be cleared only once the text has been copied. Cleared earlier, the change would
  // be lost: the second tick would find nothing to do, and msize would never reach TitlePlus +
  // 20000.
  EXPECT_EQ(bEditModify, 1);
  buf_alloc = std::malloc;
  harness::tick();
  EXPECT_EQ(bEditModify, 0);
  EXPECT_EQ(msize, TitlePlus + 20000);
}

TEST_F(WindowTest, PaintingWithoutATextShowsNoFileLoadedAtTheCentre) {
  // bInit at 0 is what makes the pane paint its message in place of a text.
  bInit = 0;
  headless::clear_text_outs();
  headless::paint(hW);
  const RECT c = headless::client_rect(hW);
  bool found = false;
  for (const auto& r : headless::text_outs())
    if (r.hwnd == hW && r.text == "No File Loaded") {
      found = true;
      EXPECT_EQ(r.x, c.right / 2);
      EXPECT_EQ(r.y, c.bottom / 2);
    }
  EXPECT_TRUE(found);
}

TEST_F(WindowTest, TheMainWindowDrawsItsLabel) {
  headless::clear_text_outs();
  headless::paint(mhW);
  bool found = false;
  for (const auto& r : headless::text_outs())
    if (r.hwnd == mhW && r.text == "Title: ") {
      found = true;
      EXPECT_EQ(r.x, 3);
      EXPECT_EQ(r.y, 5);
    }
  EXPECT_TRUE(found);
  // Each device context taken while painting must have been given back by the end of it.
  EXPECT_EQ(headless::open_dc_count(), 0);
}

// --- What the preview shows -----------------------------------------------------------------

TEST_F(WindowTest, TheNewTextDrawsNoLineAndTitlesThePane) {
  headless::clear_text_outs();
  harness::tick();
  EXPECT_EQ(harness::preview_lines(), "");
  EXPECT_EQ(headless::window_text(hW), "Title here");
}

TEST_F(WindowTest, TypedTextIsDrawnAfterTheNextTick) {
  headless::type(hEditWnd, "Hello");
  // Cleared between typing and the tick, so that the lines read back come from this tick alone.
  headless::clear_text_outs();
  harness::tick();
  EXPECT_EQ(harness::preview_lines(), "Hello\n");
}

// Only the first tick carries an edit. The three in the loop have no change to pick up, yet must
// still compile the fields anew against the clock, which is set to seconds 1, 2 and 3 in turn.
TEST_F(WindowTest, ASecondsFieldMovesOnAtEveryTick) {
  headless::type(hEditWnd, "%TimeMS%");
  harness::tick();
  const char* expected[] = {"10:00:01\n", "10:00:02\n", "10:00:03\n"};
  for (int i = 0; i < 3; i++) {
    clock_fix({1995, 12, 1, 10, 0, i + 1});
    headless::clear_text_outs();
    harness::tick();
    EXPECT_EQ(harness::preview_lines(), expected[i]);
  }
}

// A host clock that moves on one second at every reading: without one reading per tick the
// fields of one tick would show different seconds.
int clock_reads = 0;
// The comparison is 1 on the first call after clock_reads is set to 0 and 0 on later ones: the
// first reading gives 59 - 1 = 58 and the following ones 59. A second reading within the edit tick
// would therefore show up as a 59 in its output.
clock_reading straddling_clock() { return {1995, 12, 1, 10, 0, 59 - (clock_reads++ == 0)}; }

// The text shows the second in three ways: in a time, as a bare number and through a condition
// that holds only at 10:00:58. The edit tick must show 58 in all three. The refresh tick must show
// 59 and drop "equal", which proves that the condition is evaluated again and not kept from the
// parse.
TEST_F(WindowTest, EveryFieldOfOneTickShowsTheSameSecond) {
  clock_reads = 0;
  clock_source = straddling_clock;
  clock_use_host();
  headless::type(hEditWnd, "%TimeMS% %SECOND% %IF NOW = 12/1/1995@10:00:58%equal%ENDIF%");
  headless::clear_text_outs();
  harness::tick();  // an edit tick: a parse and both layouts
  const std::string edited = harness::preview_lines();
  const int edit_reads = clock_reads;
  headless::clear_text_outs();
  harness::tick();  // a refresh tick reads the clock anew, once, and compiles at that second
  const std::string refreshed = harness::preview_lines();
  // The count runs on across both ticks, so the first tick's share is taken off to get the
  // readings of the second.
  const int refresh_reads = clock_reads - edit_reads;
  // The fixed clock comes back before the results are compared; they were copied into locals for
  // that reason.
  clock_source = host_clock;
  clock_fix(harness::kTestClock);
  EXPECT_EQ(edited, "10:00:58 58 equal\n");
  EXPECT_EQ(edit_reads, 1);
  EXPECT_EQ(refreshed, "10:00:59 59\n");
  EXPECT_EQ(refresh_reads, 1);
}

TEST_F(WindowTest, WhileNoTextIsLoadedTheTickStillDraws) {
  headless::type(hEditWnd, "Shown");
  harness::tick();
  // With bInit at 0 a paint shows "No File Loaded", but the tick's own drawing doesn't depend on
  // that flag.
  bInit = 0;
  headless::clear_text_outs();
  harness::tick();
  EXPECT_EQ(harness::preview_lines(), "Shown\n");
}

// --- Resizing --------------------------------------------------------------------------------

struct Size {
  int w, h;
};

// A text of that many lines, each with a field, taken in as typing would be.
void set_lines(int lines) {
  std::string text;
  for (int i = 0; i < lines; i++) text += "Line " + std::to_string(i + 1) + " %Year%\r\n";
  SetWindowText(hEditWnd, text.c_str());
  // SetWindowText leaves the box unmodified, so the flag is raised by hand; without it the tick
  // would ignore the new lines and the preview would keep its old height.
  SendMessage(hEditWnd, EM_SETMODIFY, 1, 0);
  harness::tick();
}

// Shared edges count as inside, so a box may reach right up to the window's border.
bool inside(const RECT& r, const RECT& area) {
  return r.left >= area.left && r.top >= area.top && r.right <= area.right && r.bottom <= area.bottom;
}

// The pane's rectangle is relative to the preview area that holds it, while the other parts are
// relative to the main window. Shifting it by the area's corner makes them comparable.
RECT offset(RECT r, const RECT& by) {
  return RECT{r.left + by.left, r.top + by.top, r.right + by.left, r.bottom + by.top};
}

// At every size and text length the title box, the body box, the preview area and the status
// bar stay inside the window, one under the other; the body keeps its least height in a window
// of 400 pixels or more; the pane keeps the size the layout gives it, centred 20 pixels above its
// area's bottom where it fits.
TEST_F(WindowTest, EveryPartStaysInsideTheWindowAtEverySize) {
  // The last sizes are too small for the parts to fit, down to no client area at all. As that one
  // ends each pass, the next set_lines lays out a longer text in a 0x0 window, and the following
  // resize to 900x700 must recover from it.
  const Size sizes[] = {{900, 700}, {640, 480}, {1280, 1000}, {400, 400}, {300, 120}, {200, 10}, {0, 0}};
  for (int lines : {1, 25, 80, 200}) {
    set_lines(lines);
    for (const Size& s : sizes) {
      SCOPED_TRACE(std::to_string(lines) + " lines, " + std::to_string(s.w) + "x" + std::to_string(s.h));
      headless::resize_client(mhW, s.w, s.h);
      const RECT window{0, 0, s.w, s.h};
      const RECT title = headless::window_rect(hTitleWnd);
      const RECT body = headless::window_rect(hEditWnd);
      const RECT area = headless::window_rect(hPreviewHost);
      const RECT status = headless::window_rect(hStatusWnd);
      const RECT pane = offset(headless::window_rect(hW), area);
      // Below the width where the box has room, its right edge stops at its left edge, titlex: the
      // width becomes zero, never negative.
      EXPECT_EQ(title.right, std::max(s.w - 1, int(titlex)));  // the title box stretches
      EXPECT_EQ(body.top, edity);
      EXPECT_EQ(body.right - body.left, s.w);
      if (s.h >= kRoomyHeight) {
        EXPECT_TRUE(inside(title, window));
        EXPECT_TRUE(inside(body, window));
        EXPECT_TRUE(inside(area, window));
        EXPECT_TRUE(inside(status, window));
        EXPECT_GE(body.bottom - body.top, kBodyMinLines * headless::kCharHeight);
      }
      EXPECT_LE(body.bottom, area.top);
      EXPECT_LE(area.bottom, status.top);
      // In a window too short for everything the status bar doesn't move up over the title row. It
      // comes to rest with its top at edity, which squeezes the body and the preview area to no
      // height, and its bottom lies below the window's edge.
      EXPECT_EQ(status.bottom, std::max(s.h, int(edity) + status.bottom - status.top));
      EXPECT_EQ(pane.bottom - pane.top, ywide);
      const int area_h = area.bottom - area.top;
      // The 20 pixels under the pane count towards the fit: a pane of 180 pixels fits an area of
      // 200, one of 181 does not.
      if (ywide + 20 <= area_h && pane.right - pane.left <= s.w) {
        EXPECT_EQ(pane.bottom, area.bottom - 20);
        EXPECT_EQ(pane.left, (s.w - (pane.right - pane.left)) / 2);
      } else {
        // A pane that doesn't fit is held against the top or the left edge of the area, so that
        // its beginning shows and scrolling leads to the rest.
        EXPECT_TRUE(pane.top == area.top || pane.left == 0);  // the area scrolls to the rest
      }
    }
  }
}

// The body height rule holds while the preview fits under a body of its least height.
TEST_F(WindowTest, WithRoomTheBodyHeightRuleStands) {
  set_lines(3);
  headless::resize_client(mhW, 800, 600);
  // The status bar is titley high, the same as the title box.
  const int bottom = 600 - titley;  // above the status bar
  const RECT body = headless::window_rect(hEditWnd);
  EXPECT_EQ(body.bottom - body.top, body_height(bottom));
  const RECT area = headless::window_rect(hPreviewHost);
  const RECT pane = offset(headless::window_rect(hW), area);
  // By the body height rule the body ends at bottom - ywide - 30, so this position leaves a gap of
  // 10 pixels between the body and the pane.
  EXPECT_EQ(pane.top, bottom - ywide - 20);
}

// 200 lines in a 900x700 window: the preview is taller than the room under a body of its
// least height; the body keeps that height, and the preview area holds the top of the pane.
TEST_F(WindowTest, ALongTextKeepsTheBodyAndThePreviewAreaInTheWindow) {
  set_lines(200);
  headless::resize_client(mhW, 900, 700);
  const RECT body = headless::window_rect(hEditWnd);
  const RECT area = headless::window_rect(hPreviewHost);
  EXPECT_GT(ywide, 700);
  EXPECT_EQ(body.bottom - body.top, body_min_height(700));
  EXPECT_EQ(area.top, body.bottom + kPreviewGap);
  EXPECT_EQ(area.bottom, 700 - titley);
  // Relative to the preview area, so 0 means that the pane starts at the area's top and only its
  // lower part is cut off.
  EXPECT_EQ(headless::window_rect(hW).top, 0);
}

// The rule takes the pane's height plus 20, and a further 10, from bottom, drops the sign,
// subtracts edity and drops the sign again, so a height is never negative. The first row gives 600
// - 90 - 10 = 500, then 500 - 31 = 469. In the last row ywide is 0 and the 20 is left out as well:
// with it the result would be |30 - 31| = 1, not 21.
TEST_F(WindowTest, BodyHeightRuleTable) {
  struct Row {
    int bottom, ywide, edity, height;
  };
  const Row rows[] = {
      {600, 70, 31, 600 - 90 - 10 - 31},  // room to spare
      {100, 70, 31, 31 - 0},              // |100 - 90 - 10| = 0
      {40, 70, 31, 29},                   // |40 - 100| = 60, |60 - 31| = 29
      {0, 0, 31, 21},                     // |0 - 0 - 10| = 10, |10 - 31| = 21
  };
  // body_height reads these globals, which also describe the live window, so the real layout
  // values are put back after the loop.
  const int16_t keep_ywide = ywide, keep_edity = edity;
  for (const Row& r : rows) {
    ywide = int16_t(r.ywide);
    edity = int16_t(r.edity);
    EXPECT_EQ(body_height(r.bottom), r.height) << r.bottom;
  }
  ywide = keep_ywide;
  edity = keep_edity;
}

// --- Menu commands ---------------------------------------------------------------------------

TEST_F(WindowTest, NewStartsAnUntitledText) {
  // A named file is opened first, so that New has a name, a title and a body to replace.
  std::string path = dir.write("a.DAT", kSimple);
  headless::expect_open_file(path);
  harness::command(IDM_OPEN);
  harness::command(IDM_NEW);
  EXPECT_EQ(harness::main_caption(), harness::titled("UNTITLED"));
  EXPECT_EQ(std::string(filename), "");
  EXPECT_EQ(harness::title_text(), "Title here");
  EXPECT_EQ(harness::body_text(), "\r\n");
  // No tick is run here after the command, and the pane still has the program's name; the text's
  // own title, "Title here", is what a tick puts there.
  EXPECT_EQ(headless::window_text(hW), kApp);
  EXPECT_EQ(isdirty, 0);
  EXPECT_EQ(mdataalloc, kNewAlloc);
}

// The answer No lets New go ahead, and only then does its allocation fail. The old text, its
// unsaved mark and mdata must all survive, so New can't give anything up before it has the new
// buffer.
TEST_F(WindowTest, NewWithoutMemoryKeepsTheOldText) {
  edit_body("keep me");
  headless::expect_message_box(IDNO, "Save current file first?");
  headless::expect_message_box(IDOK, "Unable to allocate memory");
  buf_alloc = no_memory;
  harness::command(IDM_NEW);
  buf_alloc = std::malloc;
  EXPECT_EQ(harness::body_text(), "keep me\r\n");
  EXPECT_EQ(harness::main_caption(), harness::titled("UNTITLED", true));
  EXPECT_EQ(isdirty, 1);
  EXPECT_NE(std::string(mdata).find("keep me"), std::string::npos);
}

TEST_F(WindowTest, ACancelledOpenChangesNothing) {
  std::string path = dir.write("a.DAT", kSimple);
  headless::expect_open_file(path);
  harness::command(IDM_OPEN);
  headless::type(hEditWnd, "typed");
  harness::tick();
  const std::string caption = harness::main_caption();
  headless::expect_message_box(IDNO, "Save current file first?");
  // An empty path stands for a file dialog that was cancelled.
  headless::expect_open_file("");
  harness::command(IDM_OPEN);
  EXPECT_EQ(harness::body_text(), "typed\r\nHello\r\n");
  EXPECT_EQ(std::string(filename), path);
  EXPECT_EQ(harness::main_caption(), caption);
  EXPECT_EQ(isdirty, 1);
  harness::command(IDM_SAVE);  // no dialog: the text keeps its name
  EXPECT_EQ(harness::read_file(path), "% Title \"Simple\" DOSF%typed\r\nHello\r\n");
}

TEST_F(WindowTest, ExitClosesTheWindowAndEndsTheLoop) {
  harness::command(IDM_EXIT);
  EXPECT_FALSE(IsWindow(mhW));
  EXPECT_TRUE(headless::quit_posted());
  EXPECT_EQ(headless::quit_code(), 0);
  EXPECT_EQ(headless::timer_count(), 0);
  // Closing the window must also leave mdata null, so that it doesn't point at a freed buffer.
  EXPECT_EQ(mdata, nullptr);
}

TEST_F(WindowTest, ClipboardCommandsGoToTheFocusedBox) {
  SetWindowText(hEditWnd, "one two");
  headless::set_focus(hEditWnd);
  headless::set_sel(hEditWnd, 0, 4);
  harness::command(IDM_CUT);
  EXPECT_EQ(headless::clipboard(), "one ");
  EXPECT_EQ(harness::body_text(), "two");
  headless::set_sel(hEditWnd, 3, 3);
  harness::command(IDM_PASTE);
  EXPECT_EQ(harness::body_text(), "twoone ");
  headless::set_focus(hTitleWnd);
  headless::set_sel(hTitleWnd, 0, 5);
  harness::command(IDM_COPY);
  EXPECT_EQ(headless::clipboard(), "Title");
  // The selection 0 to 5 is still there after the copy, so Delete removes "Title" and leaves "
  // here". The body had the focus before; that it stays unchanged shows the command followed the
  // focus.
  harness::command(IDM_DELETE);
  EXPECT_EQ(harness::title_text(), " here");
  EXPECT_EQ(harness::body_text(), "twoone ");
}

TEST_F(WindowTest, UndoRedoAndSelectAllGoToTheFocusedBox) {
  SetWindowText(hEditWnd, "");
  headless::set_focus(hEditWnd);
  headless::type(hEditWnd, "ab");
  // Each typed character is an undo step of its own: "ab" goes back to "a", then to nothing, and
  // one redo brings back only the "a".
  harness::command(IDM_UNDO);
  EXPECT_EQ(harness::body_text(), "a");
  harness::command(IDM_UNDO);
  EXPECT_EQ(harness::body_text(), "");
  harness::command(IDM_REDO);
  EXPECT_EQ(harness::body_text(), "a");
  harness::tick();
  EXPECT_EQ(isdirty, 1);  // an undone or redone change is a change like any other
  harness::command(IDM_SELECTALL);
  EXPECT_EQ(headless::sel_start(hEditWnd), 0);
  EXPECT_EQ(headless::sel_end(hEditWnd), 1);
  headless::set_focus(hTitleWnd);
  harness::command(IDM_SELECTALL);
  EXPECT_EQ(headless::sel_end(hTitleWnd), 10);
  harness::command(IDM_UNDO);  // the title box has nothing to take back
  EXPECT_EQ(harness::title_text(), "Title here");
  EXPECT_EQ(harness::body_text(), "a");
}

TEST_F(WindowTest, FormatCodesGoIntoTheBodyAtItsCaretWhateverHasTheFocus) {
  struct Code {
    int id;
    const char* text;
  };
  const Code codes[] = {
      {IDM_LEFT, "%Left%"},       {IDM_CENTER, "%Center%"}, {IDM_RIGHT, "%Right%"},
      {IDM_NOCOMMA, "%NoComma%"}, {IDM_COMMA, "%Comma%"},   {IDM_DST, "%DST%"},
      {IDM_NODST, "%NoDST%"},
  };
  // The focus is put in the wrong box on purpose. Unlike the clipboard and undo commands, a format
  // code must go to the body's caret, here between a and b, and leave the title alone.
  headless::set_focus(hTitleWnd);
  for (const Code& c : codes) {
    SCOPED_TRACE(c.text);
    SetWindowText(hEditWnd, "ab");
    headless::set_sel(hEditWnd, 1, 1);
    harness::command(c.id);
    EXPECT_EQ(harness::body_text(), std::string("a") + c.text + "b");
    EXPECT_EQ(harness::title_text(), "Title here");
  }
}

TEST_F(WindowTest, FieldEditOpensTheFieldDialog) {
  bool opened = false;
  // The callback runs while the dialog is open. EndDialog is the fallback if Escape has not closed
  // it, so that the command returns; this test is only about the dialog being opened.
  headless::expect_dialog("FieldDlg", [&](HWND dlg) {
    opened = true;
    headless::press_escape(dlg);
    if (IsWindow(dlg)) EndDialog(dlg, IDCANCEL);
  });
  harness::command(IDM_FIELDEDIT);
  EXPECT_TRUE(opened);
}

TEST_F(WindowTest, HelpShowsTheContentsOfTheHelpFile) {
  harness::command(IDM_HELP);
  ASSERT_EQ(headless::help_requests().size(), 1u);
  EXPECT_EQ(headless::help_requests()[0].hwnd, mhW);
  EXPECT_EQ(headless::help_requests()[0].file, "yorv.hlp");
  EXPECT_EQ(headless::help_requests()[0].command, UINT(HELP_CONTENTS));
}

TEST_F(WindowTest, TheAboutBoxClosesThroughOkAndEscape) {
  // A box still open after its actions is recorded as a failure, which TearDown reports.
  headless::expect_dialog("AboutDlg", [](HWND dlg) { headless::click(dlg, IDOK); });
  harness::command(IDM_ABOUT);
  // Escape and Ctrl+W send IDCANCEL.
  headless::expect_dialog("AboutDlg", [](HWND dlg) { headless::press_escape(dlg); });
  harness::command(IDM_ABOUT);
}

TEST_F(WindowTest, AboutProcedureAnswers) {
  // TRUE tells the dialog manager that the message was handled, and a WM_COMMAND gets it even for
  // an id such as 999; FALSE leaves the message to default handling.
  EXPECT_EQ(ABOUTDLGPROC(nullptr, WM_INITDIALOG, 0, 0), TRUE);
  EXPECT_EQ(ABOUTDLGPROC(nullptr, WM_COMMAND, 999, 0), TRUE);
  EXPECT_EQ(ABOUTDLGPROC(nullptr, WM_PAINT, 0, 0), FALSE);
}

TEST_F(WindowTest, AnUnknownCommandDoesNothing) {
  // The text is made dirty first, so that an id wrongly taken for New or Open would raise the
  // unsaved-changes question and show up among the message boxes.
  edit_body("x");
  const std::string body = harness::body_text();
  harness::command(999);
  harness::command(0);
  EXPECT_EQ(harness::body_text(), body);
  EXPECT_EQ(isdirty, 1);
  EXPECT_TRUE(headless::message_boxes().empty());
  EXPECT_TRUE(IsWindow(mhW));
}

// --- The title bar ---------------------------------------------------------------------------

TEST_F(WindowTest, TheTitleBarNamesTheFileAndMarksUnsavedWork) {
  const std::string path = dir.file("t.DAT");
  EXPECT_EQ(harness::main_caption(), harness::titled("UNTITLED"));
  edit_body("x");
  EXPECT_EQ(harness::main_caption(), harness::titled("UNTITLED", true));
  headless::expect_save_file(path);
  harness::command(IDM_SAVEAS);
  EXPECT_EQ(harness::main_caption(), harness::titled(path));
  edit_body("y");
  EXPECT_EQ(harness::main_caption(), harness::titled(path, true));
  harness::command(IDM_SAVE);
  EXPECT_EQ(harness::main_caption(), harness::titled(path));
  headless::type(hTitleWnd, "z");
  // No tick follows the "z" and the file has just been saved, so the question arises only because
  // New looks at the boxes itself.
  headless::expect_message_box(IDNO, "Save current file first?");
  harness::command(IDM_NEW);
  EXPECT_EQ(harness::main_caption(), harness::titled("UNTITLED"));
}

TEST(TitleBar, AFileNamedOnTheCommandLineShowsAsGiven) {
  harness::TempDir dir;
  dir.write("start.DAT", kSimple);
  const std::filesystem::path before = std::filesystem::current_path();
  // The name is relative, so the editor must start with the current directory set to where the
  // file lies. The old directory is put back at once, as it is shared by the whole test process.
  std::filesystem::current_path(dir.path());
  harness::start_editor("start.DAT");
  std::filesystem::current_path(before);
  EXPECT_EQ(harness::main_caption(), harness::titled("start.DAT"));
}

// --- The unsaved-changes question ------------------------------------------------------------

enum class Cmd { New, Open, Close };

struct Question {
  Cmd cmd;
  const char* question;
};

// New and Open ask in the same words, while closing has a wording of its own.
const Question kQuestions[] = {
    {Cmd::New, "Save current file first?"},
    {Cmd::Open, "Save current file first?"},
    {Cmd::Close, "Save file before quitting?"},
};

// Runs the command; Open chooses other.DAT when it gets as far as its dialog.
void run(Cmd c, const harness::TempDir& dir, bool reaches_dialog) {
  switch (c) {
    case Cmd::New: harness::command(IDM_NEW); break;
    case Cmd::Open:
      if (reaches_dialog) headless::expect_open_file(dir.file("other.DAT"));
      harness::command(IDM_OPEN);
      break;
    case Cmd::Close: SendMessage(mhW, WM_CLOSE, 0, 0); break;
  }
}

// Whether the command went on: the text was replaced or the window closed.
bool went_on(Cmd c) {
  // Close returns here because after it there may be no body box left to read. For New and Open,
  // any body other than the two dirty texts these tests create counts as replaced.
  if (c == Cmd::Close) return !IsWindow(mhW);
  return harness::body_text() != "dirty\r\n" && harness::body_text() != "\r\nHello\r\ndirty";
}

class QuestionTest : public WindowTest {
 protected:
  // Opens mine.DAT and changes it, so there is a named file with unsaved changes.
  void make_dirty_named() {
    harness::start_editor();
    path = dir.write("mine.DAT", kSimple);
    dir.write("other.DAT", "% Title \"Other\" DOSF%\r\nO\r\n");
    headless::expect_open_file(path);
    harness::command(IDM_OPEN);
    headless::set_sel(hEditWnd, 9, 9);
    edit_body("dirty");
    ASSERT_EQ(isdirty, 1);
  }
  std::string path;
};

TEST_F(QuestionTest, CancelChangesNothing) {
  for (const Question& q : kQuestions) {
    SCOPED_TRACE(q.question);
    make_dirty_named();
    const std::string caption = harness::main_caption();
    headless::expect_message_box(IDCANCEL, q.question);
    run(q.cmd, dir, false);
    // The list of boxes can hold more than one entry, so the latest is the one to look at.
    const auto& box = headless::message_boxes().back();
    EXPECT_EQ(box.text, q.question);
    EXPECT_EQ(box.type, UINT(MB_YESNOCANCEL | MB_ICONQUESTION));
    EXPECT_EQ(box.caption, kApp);
    EXPECT_TRUE(IsWindow(mhW));
    EXPECT_EQ(harness::body_text(), "\r\nHello\r\ndirty");
    EXPECT_EQ(std::string(filename), path);
    EXPECT_EQ(harness::main_caption(), caption);
    EXPECT_EQ(isdirty, 1);
    EXPECT_EQ(harness::read_file(path), kSimple);
  }
}

TEST_F(QuestionTest, NoGoesOnWithoutSaving) {
  for (const Question& q : kQuestions) {
    SCOPED_TRACE(q.question);
    make_dirty_named();
    headless::expect_message_box(IDNO, q.question);
    run(q.cmd, dir, true);
    EXPECT_TRUE(went_on(q.cmd));
    EXPECT_EQ(harness::read_file(path), kSimple);
    if (q.cmd == Cmd::Close) harness::start_editor();
  }
}

TEST_F(QuestionTest, YesSavesThenGoesOn) {
  for (const Question& q : kQuestions) {
    SCOPED_TRACE(q.question);
    make_dirty_named();
    headless::expect_message_box(IDYES, q.question);
    run(q.cmd, dir, true);
    EXPECT_TRUE(went_on(q.cmd));
    // The saved file is the unchanged header followed by the body with "dirty" at its end, which
    // shows that the save came before the text was replaced or the window closed.
    EXPECT_EQ(harness::read_file(path), "% Title \"Simple\" DOSF%\r\nHello\r\ndirty");
    if (q.cmd == Cmd::Close) harness::start_editor();
  }
}

// Going on would throw away the text the user just asked to keep.
TEST_F(QuestionTest, YesOnAnUntitledTextWithACancelledSaveDialogStopsTheCommand) {
  for (const Question& q : kQuestions) {
    SCOPED_TRACE(q.question);
    harness::start_editor();
    dir.write("other.DAT", "% Title \"Other\" DOSF%\r\nO\r\n");
    edit_body("dirty");
    headless::expect_message_box(IDYES, q.question);
    // With no file name yet, Yes has to ask for one through the save dialog, and that dialog is
    // cancelled.
    headless::expect_save_file("");
    run(q.cmd, dir, false);
    EXPECT_TRUE(IsWindow(mhW));
    EXPECT_EQ(harness::body_text(), "dirty\r\n");
    EXPECT_EQ(std::string(filename), "");
    EXPECT_EQ(isdirty, 1);
    EXPECT_EQ(harness::main_caption(), harness::titled("UNTITLED", true));
  }
}

// A change typed just before the command, which no tick has picked up yet, is unsaved work.
TEST_F(QuestionTest, AChangeNotYetTickedIsAskedAbout) {
  struct Box {
    const char* name;
    // The address of the handle, not its value: start_editor runs again in each round and makes
    // new windows, so a stored handle would go stale.
    HWND* box;
    const char* saved;  // what Yes writes
  };
  const Box boxes[] = {
      {"body", &hEditWnd, "% Title \"Simple\" DOSF%\r\nHello\r\nnow"},
      {"title", &hTitleWnd, "% Title \"nowSimple\" DOSF%\r\nHello\r\n"},
  };
  for (const Question& q : kQuestions) {
    for (const Box& b : boxes) {
      SCOPED_TRACE(std::string(q.question) + " " + b.name);
      harness::start_editor();
      path = dir.write("mine.DAT", kSimple);
      dir.write("other.DAT", "% Title \"Other\" DOSF%\r\nO\r\n");
      headless::expect_open_file(path);
      harness::command(IDM_OPEN);
      // The body's caret goes to the end, so "now" follows "Hello\r\n". The title's caret stays at
      // 0, which gives "nowSimple".
      if (*b.box == hEditWnd) headless::set_sel(hEditWnd, 9, 9);
      headless::type(*b.box, "now");  // and at once the command, before any tick
      // Confirms that no tick has seen the typing, so the question can only come from the
      // command's own check of the boxes.
      ASSERT_EQ(isdirty, 0);
      headless::expect_message_box(IDYES, q.question);
      run(q.cmd, dir, true);
      EXPECT_EQ(harness::read_file(path), b.saved);
      if (q.cmd == Cmd::Close) {
        EXPECT_FALSE(IsWindow(mhW));
      }
    }
  }
}

TEST_F(QuestionTest, AChangeNotYetTickedCanBeKeptWithCancel) {
  headless::type(hEditWnd, "typed");
  headless::expect_message_box(IDCANCEL, "Save current file first?");
  harness::command(IDM_NEW);
  EXPECT_EQ(harness::body_text(), "typed\r\n");
  // Though the command was cancelled, its check has already turned the pending typing into
  // recorded unsaved work: isdirty is set and the title bar carries the mark without a tick.
  EXPECT_EQ(isdirty, 1);
  EXPECT_EQ(harness::main_caption(), harness::titled("UNTITLED", true));
}

TEST_F(QuestionTest, YesWithAFailedSaveStopsTheCommand) {
  for (const Question& q : kQuestions) {
    SCOPED_TRACE(q.question);
    make_dirty_named();
    std::filesystem::remove(path);
    // A directory of the same name makes the save fail even after the user answered Yes. The
    // command must then stop, or the only copy of the text would be gone.
    std::filesystem::create_directory(path);  // the save cannot create the file
    headless::expect_message_box(IDYES, q.question);
    headless::expect_message_box(IDOK, "it is a folder, not a regular file");
    run(q.cmd, dir, false);
    EXPECT_TRUE(IsWindow(mhW));
    EXPECT_EQ(harness::body_text(), "\r\nHello\r\ndirty");
    EXPECT_EQ(isdirty, 1);
    // Clears the directory away so that the next round can write mine.DAT as a file again.
    std::filesystem::remove(path);
  }
}

TEST_F(QuestionTest, NoQuestionWithoutChanges) {
  harness::command(IDM_NEW);
  // With nothing to save, Open goes straight to its file dialog, which is cancelled here so that
  // the text is still unchanged when WM_CLOSE arrives.
  headless::expect_open_file("");
  harness::command(IDM_OPEN);
  SendMessage(mhW, WM_CLOSE, 0, 0);
  EXPECT_TRUE(headless::message_boxes().empty());
  EXPECT_FALSE(IsWindow(mhW));
}

}  // namespace
