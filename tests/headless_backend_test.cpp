// Tests of the in-memory backend: the edit-box behaviour the editor relies on, windows and their
// messages, timers, the recording device context, and questions answered from a script.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "editor/field_dialog.h"
#include "platform/headless/headless.h"

namespace {

// A registered class whose procedure logs the messages it gets.
std::vector<std::pair<HWND, UINT>> msg_log;
// Each entry pairs a window with the id of a timer that fired. LoggingProc stores the id as it is
// and TimerCallback adds 1000, so the number tells which route a tick took: timer 402 with a
// callback shows up as 1402.
std::vector<std::pair<HWND, WPARAM>> timer_log;

std::vector<WORD> notify_log;  // the notification codes of WM_COMMAND from controls

int notifications(WORD code) { return int(std::count(notify_log.begin(), notify_log.end(), code)); }

// Window procedure of the "Logging" class. It records a message before passing it on, so anything
// sent from within the default handling appears later in the log than the message that caused it.
LRESULT LoggingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  msg_log.push_back({hwnd, msg});
  // Control notifications carry the control's handle and code packed in lParam, the code in the
  // high word. A zero lParam means that the command came from no control, so it is left out. The
  // cast keeps the low 32 bits before the high word of those is taken.
  if (msg == WM_COMMAND && lParam != 0) notify_log.push_back(HIWORD(DWORD(lParam)));
  if (msg == WM_TIMER) timer_log.push_back({hwnd, wParam});
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Timer procedure for the tests that pass a callback to SetTimer. It logs under the shifted id and
// leaves msg_log alone, so such a tick cannot be mistaken for one that went through LoggingProc.
LRESULT TimerCallback(HWND hwnd, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_TIMER) timer_log.push_back({hwnd, wParam + 1000});
  return 0;
}

class Headless : public ::testing::Test {
 protected:
  // The backend's state and the logs are shared by all tests, so both are emptied before each one.
  // The logs are cleared before the window is made, which leaves main's creation messages at the
  // front of msg_log; a test that wants just its own messages has to clear the log again.
  void SetUp() override {
    headless::reset();
    msg_log.clear();
    timer_log.clear();
    notify_log.clear();
    WNDCLASS wc{};
    wc.lpfnWndProc = LoggingProc;
    wc.lpszClassName = "Logging";
    RegisterClass(&wc);
    main = CreateWindow("Logging", "Main", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
  }
  // Makes an edit box as a child of main, with the given styles added to the common ones. As main
  // is its parent, the box's notifications arrive in LoggingProc and can be counted with
  // notifications().
  HWND Edit(DWORD extra) {
    return CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER | extra, 0, 40, 300, 200,
                        main, nullptr, nullptr, nullptr);
  }
  // Reads through a 512-byte buffer, so at most 511 bytes come back and the copy ends at the first
  // zero byte. A test with longer text should ask headless::window_text instead.
  static std::string Text(HWND h) {
    char buf[512];
    GetWindowText(h, buf, sizeof buf);
    return buf;
  }
  HWND main = nullptr;
};

// --- Windows ---------------------------------------------------------------------------------

TEST_F(Headless, TopLevelDefaultSizeGetsDefaultClientInsideCaptionAndFrame) {
  // With CW_USEDEFAULT the client area gets the default size and the window is built around it: a
  // border on both sides of each axis, and the caption added once to the height.
  const RECT c = headless::client_rect(main);
  EXPECT_EQ(c.right, headless::kDefaultClientWidth);
  EXPECT_EQ(c.bottom, headless::kDefaultClientHeight);
  const RECT w = headless::window_rect(main);
  EXPECT_EQ(w.right - w.left, headless::kDefaultClientWidth + 2 * headless::kBorder);
  EXPECT_EQ(w.bottom - w.top,
            headless::kDefaultClientHeight + headless::kCaptionHeight + 2 * headless::kBorder);
}

// For a child, the size given is the outer one and the frame is taken out of the client area.
// WS_CAPTION includes the border bits, so a captioned child loses 2 from each extent and then the
// caption height as well. The outer rectangle stays as passed, 7 + 100 = 107 and 9 + 50 = 59,
// whatever the style.
TEST_F(Headless, FramesOfChildStyles) {
  struct Case {
    DWORD style;
    int client_w, client_h;
  } cases[] = {
      {0, 100, 50},
      {WS_BORDER, 100 - 2, 50 - 2},
      {WS_CAPTION, 100 - 2, 50 - 2 - headless::kCaptionHeight},
  };
  for (const Case& c : cases) {
    HWND h = CreateWindow("Logging", "", WS_CHILD | c.style, 7, 9, 100, 50, main, nullptr, nullptr, nullptr);
    RECT r{};
    GetClientRect(h, &r);
    EXPECT_EQ(r.right, c.client_w) << std::hex << c.style;
    EXPECT_EQ(r.bottom, c.client_h) << std::hex << c.style;
    GetWindowRect(h, &r);
    EXPECT_EQ(r.left, 7);
    EXPECT_EQ(r.top, 9);
    EXPECT_EQ(r.right, 107);
    EXPECT_EQ(r.bottom, 59);
  }
}

TEST_F(Headless, CreationSendsCreateThenSizeToTopLevelOnly) {
  // These are the messages that SetUp's CreateWindow left in the log. The assertion ends the test
  // if there are fewer than two, since the next lines index into the log.
  ASSERT_GE(msg_log.size(), 2u);
  EXPECT_EQ(msg_log[0].second, WM_CREATE);
  EXPECT_EQ(msg_log[1].second, WM_SIZE);
  msg_log.clear();
  // For a child window the menu argument holds the control id, here 5, hence the cast through
  // intptr_t.
  HWND child = CreateWindow("Logging", "", WS_CHILD, 0, 0, 10, 10, main, HMENU(intptr_t(5)), nullptr, nullptr);
  ASSERT_EQ(msg_log.size(), 1u);
  EXPECT_EQ(msg_log[0], std::make_pair(child, WM_CREATE));
  EXPECT_EQ(GetParent(child), main);
  EXPECT_EQ(headless::children(main), std::vector<HWND>{child});
}

TEST_F(Headless, UnknownClassCreatesNothing) {
  EXPECT_EQ(CreateWindow("NoSuchClass", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  // SetUp has already registered "Logging", so this is the second attempt under the same name and
  // must be refused with 0.
  WNDCLASS wc{};
  wc.lpfnWndProc = LoggingProc;
  wc.lpszClassName = "Logging";
  EXPECT_EQ(RegisterClass(&wc), 0) << "a class registers once";
}

// The child is given a timer and the focus first, so that destroying its parent has something to
// release: afterwards the focus is null and no timer is left that could fire for a dead window.
TEST_F(Headless, DestroySendsDestroyToWindowFirstThenChildren) {
  HWND child = CreateWindow("Logging", "", WS_CHILD, 0, 0, 10, 10, main, nullptr, nullptr, nullptr);
  SetTimer(child, 401, 1000, nullptr);
  SetFocus(child);
  msg_log.clear();
  EXPECT_TRUE(DestroyWindow(main));
  // Other messages may be logged during destruction, so just the WM_DESTROY entries are picked
  // out, keeping their order.
  std::vector<std::pair<HWND, UINT>> destroys;
  for (auto& m : msg_log)
    if (m.second == WM_DESTROY) destroys.push_back(m);
  ASSERT_EQ(destroys.size(), 2u);
  EXPECT_EQ(destroys[0].first, main);
  EXPECT_EQ(destroys[1].first, child);
  EXPECT_FALSE(IsWindow(main));
  EXPECT_FALSE(IsWindow(child));
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(headless::timer_count(), 0);
  EXPECT_EQ(SendMessage(child, WM_GETTEXTLENGTH, 0, 0), 0) << "a stale handle is answered with 0";
}

TEST_F(Headless, SetWindowPosMovesAndSendsSizeOnlyWhenSizeChanges) {
  HWND child = CreateWindow("Logging", "", WS_CHILD | WS_CAPTION, 0, 0, 100, 100, main, nullptr, nullptr, nullptr);
  msg_log.clear();
  // The new size differs from 100 by 100, so one WM_SIZE is sent. The bottom edge is 20 + 80 =
  // 100.
  SetWindowPos(child, nullptr, 10, 20, 200, 80, SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(headless::window_rect(child).left, 10);
  EXPECT_EQ(headless::window_rect(child).bottom, 100);
  ASSERT_EQ(msg_log.size(), 1u);
  EXPECT_EQ(msg_log[0].second, WM_SIZE);
  msg_log.clear();
  // The size is again 200 by 80 and just the position changes, so no message is logged.
  SetWindowPos(child, nullptr, 30, 40, 200, 80, SWP_NOZORDER);
  EXPECT_TRUE(msg_log.empty());
  // With both flags set the four numbers are ignored: the left edge stays at 30 and the right edge
  // at 30 + 200 = 230.
  SetWindowPos(child, nullptr, 0, 0, 5, 5, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(headless::window_rect(child).left, 30);
  EXPECT_EQ(headless::window_rect(child).right, 230);
}

TEST_F(Headless, ResizeClientSendsSizeWithClientExtent) {
  msg_log.clear();
  headless::resize_client(main, 500, 300);
  ASSERT_EQ(msg_log.size(), 1u);
  EXPECT_EQ(msg_log[0].second, WM_SIZE);
  EXPECT_EQ(headless::client_rect(main).right, 500);
  EXPECT_EQ(headless::client_rect(main).bottom, 300);
}

TEST_F(Headless, CaptionTextRoundTripsAndGetWindowTextCutsAtBuffer) {
  SetWindowText(main, "Yorvane for Windows Editor");
  EXPECT_EQ(headless::window_text(main), "Yorvane for Windows Editor");
  EXPECT_EQ(GetWindowTextLength(main), 26);
  // Eight bytes hold seven characters and the terminating zero. The return value counts the
  // characters copied without that zero, hence 7.
  char small[8];
  EXPECT_EQ(GetWindowText(main, small, sizeof small), 7);
  EXPECT_STREQ(small, "Yorvane");
}

// --- Message queue ---------------------------------------------------------------------------

TEST_F(Headless, PostedMessagesWaitForPumpAndQuitEndsTheLoop) {
  msg_log.clear();
  PostMessage(main, WM_USER + 7, 0, 0);
  EXPECT_TRUE(msg_log.empty());
  EXPECT_EQ(headless::pump(), 1);
  EXPECT_EQ(msg_log.back().second, WM_USER + 7);

  // The quit request does not overtake what was posted before it: the first GetMessage still hands
  // out the user message, and the second returns FALSE with WM_QUIT, which is what ends an
  // ordinary message loop.
  PostMessage(main, WM_USER + 8, 0, 0);
  PostQuitMessage(3);
  MSG m{};
  EXPECT_TRUE(GetMessage(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, WM_USER + 8);
  EXPECT_FALSE(GetMessage(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_TRUE(headless::quit_posted());
  EXPECT_EQ(headless::quit_code(), 3);
}

TEST_F(Headless, WindowsWaitingForPaintAreQueuedAfterPostedMessages) {
  MSG m{};
  while (GetMessage(&m, nullptr, 0, 0)) DispatchMessage(&m);  // paints what creation left
  // The queue is empty at this point, so the two messages read below are the ones caused here. The
  // paint request is made first and still comes out second.
  InvalidateRect(main, nullptr, TRUE);
  PostMessage(main, WM_USER + 1, 0, 0);
  ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, WM_USER + 1);
  ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, WM_PAINT);
  EXPECT_EQ(m.hwnd, main);
  // The WM_PAINT above was fetched but never dispatched, and yet it is not offered again: fetching
  // it uses it up. With nothing left, GetMessage reports WM_QUIT instead of blocking, so a message
  // loop run in a test comes to an end without PostQuitMessage.
  EXPECT_FALSE(GetMessage(&m, nullptr, 0, 0)) << "nothing left: the loop ends";
  EXPECT_EQ(m.message, WM_QUIT);
  msg_log.clear();
  InvalidateRect(main, nullptr, TRUE);
  UpdateWindow(main);
  UpdateWindow(main);
  ASSERT_EQ(msg_log.size(), 1u) << "a window is painted once per invalidation";
  EXPECT_EQ(msg_log[0].second, WM_PAINT);
}

// --- Timers ----------------------------------------------------------------------------------

TEST_F(Headless, TimersFireToCallbackOrWindowInOrderUntilKilled) {
  // fire_timers does not wait for the interval to pass. Timers fire in the order they were set:
  // 401 has no callback and reaches LoggingProc as WM_TIMER, while 402 goes to TimerCallback and
  // is logged as 1402.
  SetTimer(main, 401, 1000, nullptr);
  SetTimer(main, 402, 1000, TimerCallback);
  EXPECT_EQ(headless::timer_count(), 2);
  headless::fire_timers();
  ASSERT_EQ(timer_log.size(), 2u);
  EXPECT_EQ(timer_log[0], std::make_pair(main, WPARAM(401)));
  EXPECT_EQ(timer_log[1], std::make_pair(main, WPARAM(1402)));
  SetTimer(main, 401, 500, TimerCallback);  // the same id replaces the timer
  EXPECT_EQ(headless::timer_count(), 2);
  EXPECT_TRUE(KillTimer(main, 402));
  EXPECT_FALSE(KillTimer(main, 402));
  timer_log.clear();
  headless::fire_timers();
  ASSERT_EQ(timer_log.size(), 1u);
  // Timer 401 now has a callback, so its id is logged as 401 + 1000. This shows that the second
  // SetTimer replaced the destination too and did not add a timer.
  EXPECT_EQ(timer_log[0].second, WPARAM(1401));
}

// --- Drawing ---------------------------------------------------------------------------------

TEST_F(Headless, DeviceContextHasFixedMetricsAndRecordsText) {
  HDC dc = GetDC(main);
  TEXTMETRIC tm{};
  ASSERT_TRUE(GetTextMetrics(dc, &tm));
  EXPECT_EQ(tm.tmHeight, 16);
  EXPECT_EQ(tm.tmExternalLeading, 0);
  // The extent packs the width in the low word and the height in the high word. Each of the five
  // characters takes a cell 8 wide, giving 40; the line feed counts as a cell like the others and
  // starts no second line, so the height stays at 16.
  EXPECT_EQ(GetTextExtent(dc, "a\nb c", 5), MAKELONG(40, 16));
  EXPECT_EQ(LOWORD(GetTextExtent(dc, "", 0)), 0);
  // The length is given explicitly because the text contains a zero byte. The record must hold all
  // three bytes, including the 0xFF that is not valid UTF-8.
  const std::string bytes("x\0\xff", 3);
  TextOut(dc, 5, 16, bytes.data(), 3);
  EXPECT_EQ(headless::open_dc_count(), 1);
  ReleaseDC(main, dc);
  EXPECT_EQ(headless::open_dc_count(), 0);
  ASSERT_EQ(headless::text_outs().size(), 1u);
  const headless::TextOutRecord& r = headless::text_outs()[0];
  EXPECT_EQ(r.hwnd, main);
  EXPECT_EQ(r.x, 5);
  EXPECT_EQ(r.y, 16);
  EXPECT_EQ(r.text, bytes);
}

// The colours and mode of a context start as the window's and follow each set; fills are
// recorded in their brush's colour, empty ones not at all; the window's font goes to its
// contexts.
TEST_F(Headless, ColoursFillsAndTheWindowsFontAreRecorded) {
  HDC dc = GetDC(main);
  EXPECT_EQ(SetTextColor(dc, RGB(1, 2, 3)), headless::kDefaultText);
  EXPECT_EQ(SetTextColor(dc, RGB(4, 5, 6)), RGB(1, 2, 3));
  EXPECT_EQ(SetBkColor(dc, RGB(7, 8, 9)), headless::kDefaultBack);
  EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
  EXPECT_EQ(SetBkMode(dc, 99), 0);  // no such mode: kept
  TextOut(dc, 0, 0, "a", 1);
  HBRUSH brush = CreateSolidBrush(RGB(10, 20, 30));
  // The second rectangle has equal left and right edges. FillRect still reports success for it but
  // records nothing, whereas the stock brush below is refused with 0; so one fill remains out of
  // three calls.
  const RECT r{1, 2, 3, 4}, empty{5, 5, 5, 9};
  EXPECT_EQ(FillRect(dc, &r, brush), 1);
  EXPECT_EQ(FillRect(dc, &empty, brush), 1);
  EXPECT_EQ(FillRect(dc, &r, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))), 0);
  ReleaseDC(main, dc);
  ASSERT_EQ(headless::text_outs().size(), 1u);
  const headless::TextOutRecord& t = headless::text_outs()[0];
  EXPECT_EQ(t.colour, RGB(4, 5, 6));
  EXPECT_EQ(t.back, RGB(7, 8, 9));
  EXPECT_FALSE(t.opaque);
  EXPECT_FALSE(t.fixed);
  ASSERT_EQ(headless::fills().size(), 1u);
  EXPECT_EQ(headless::fills()[0].colour, RGB(10, 20, 30));
  EXPECT_EQ(headless::fills()[0].rect.right, 3);
  // Deleting succeeds once for a brush the test created. A second deletion fails, and so does
  // deleting a stock object, which the program does not own.
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_FALSE(DeleteObject(brush));
  EXPECT_FALSE(DeleteObject(GetStockObject(WHITE_BRUSH)));
  // One call empties both recordings, the fills as well as the texts.
  headless::clear_text_outs();
  EXPECT_TRUE(headless::fills().empty());

  ASSERT_TRUE(SetWindowFont(main, reinterpret_cast<HFONT>(GetStockObject(SYSTEM_FIXED_FONT))));
  EXPECT_FALSE(SetWindowFont(Edit(0), nullptr));  // only windows of a registered class
  // A new context is fetched after each font change, because the window's font is handed over to
  // contexts obtained from it.
  dc = GetDC(main);
  EXPECT_EQ(GetTextExtent(dc, "\xC3\xBC\xE6\x97\xA5", 5), MAKELONG(16, 16));  // a cell a character
  TextOut(dc, 0, 0, "b", 1);
  ReleaseDC(main, dc);
  EXPECT_TRUE(headless::text_outs()[0].fixed);
  ASSERT_TRUE(SetWindowFont(main, nullptr));
  dc = GetDC(main);
  TextOut(dc, 0, 0, "c", 1);
  ReleaseDC(main, dc);
  EXPECT_FALSE(headless::text_outs()[1].fixed);
}

// Records drawn after a clear reuse the buffers of the records cleared: each holds only what
// its own call drew, whether fewer, more or as many records follow as were cleared.
TEST_F(Headless, RecordsAfterAClearHoldOnlyWhatTheirOwnCallDrew) {
  HDC dc = GetDC(main);
  // The lengths are chosen so that a reused buffer would show leftovers. The first record holds
  // 200 characters, then "x", then nothing, and the number of texts goes 3, 2, 5, 0, 1, so records
  // are both dropped and added between rounds.
  const std::vector<std::vector<std::string>> rounds = {
      {std::string(200, 'a'), "bb", std::string(40, 'c')},
      {"x", std::string(300, 'y')},
      {"", "p", "qq", std::string(20, 'r'), "s"},
      {},
      {"t"},
  };
  for (const auto& texts : rounds) {
    headless::clear_text_outs();
    EXPECT_TRUE(headless::text_outs().empty());
    for (size_t i = 0; i < texts.size(); ++i)
      TextOut(dc, int(i), 16 * int(i), texts[i].data(), int(texts[i].size()));
    // A null pointer with a count of 3 must not be read. The call still adds a record, so each
    // round ends with one more record than it has texts.
    TextOut(dc, 9, 9, nullptr, 3);  // no text: an empty record
    const auto& drawn = headless::text_outs();
    ASSERT_EQ(drawn.size(), texts.size() + 1);
    for (size_t i = 0; i < texts.size(); ++i) {
      EXPECT_EQ(drawn[i].hwnd, main);
      EXPECT_EQ(drawn[i].x, int(i));
      EXPECT_EQ(drawn[i].y, 16 * int(i));
      EXPECT_EQ(drawn[i].text, texts[i]);
    }
    EXPECT_EQ(drawn.back().x, 9);
    EXPECT_EQ(drawn.back().text, "");
  }
  ReleaseDC(main, dc);
}

TEST_F(Headless, TextExtentSaturatesRatherThanWrapping) {
  HDC dc = GetDC(main);
  // 9000 characters of 8 units make 72000, more than the 65535 that the low word can hold.
  // Wrapped, the width would read 6464 and the text would seem short, so the largest value is
  // reported instead.
  const std::string wide(9000, 'x');
  EXPECT_EQ(LOWORD(GetTextExtent(dc, wide.data(), int(wide.size()))), 0xFFFF);
  ReleaseDC(main, dc);
}

TEST_F(Headless, TextExtentCountsCharactersNotBytes) {
  HDC dc = GetDC(main);
  // A complete UTF-8 sequence counts as one character whatever its length, so the four-byte one
  // followed by "!" gives 2. Bytes that form no complete sequence count one each: a three-byte
  // character cut after two bytes gives 2, not 1.
  const struct {
    const char* text;
    int chars;
  } cases[] = {{"abc", 3}, {"caf\u00E9", 4}, {"\u65E5\u672C", 2}, {"\U0001F600!", 2},
               {"\xE9\xFF", 2}, {"\xC3", 1}, {"\xE6\x97", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(LOWORD(GetTextExtent(dc, c.text, int(std::strlen(c.text)))), c.chars * headless::kCharWidth);
  }
  ReleaseDC(main, dc);
}

// --- Edit boxes ------------------------------------------------------------------------------

TEST_F(Headless, TypingInsertsAtCaretReplacesSelectionAndSetsModify) {
  HWND e = Edit(ES_MULTILINE);
  SetWindowText(e, "Hello world");
  EXPECT_FALSE(SendMessage(e, EM_GETMODIFY, 0, 0)) << "a program's text is no user change";
  // The range 6 to 11 covers "world". Typing the first letter replaces it, the rest follow at the
  // caret, and the caret ends at 6 + 5 = 11 with nothing selected.
  SendMessage(e, EM_SETSEL, 6, 11);
  headless::type(e, "there");
  EXPECT_EQ(Text(e), "Hello there");
  EXPECT_TRUE(SendMessage(e, EM_GETMODIFY, 0, 0));
  EXPECT_EQ(headless::sel_start(e), 11);
  EXPECT_EQ(headless::sel_end(e), 11);
  SendMessage(e, EM_SETMODIFY, 0, 0);
  EXPECT_FALSE(SendMessage(e, EM_GETMODIFY, 0, 0));
  headless::type(e, "\b\b");
  EXPECT_EQ(Text(e), "Hello the");
}

TEST_F(Headless, MultiLineBoxHoldsLineEndsAsCrLfAndCountsThemTwice) {
  HWND e = Edit(ES_MULTILINE);
  SendMessage(e, WM_CHAR, 'A', 0);
  SendMessage(e, WM_CHAR, 13, 0);
  // Typing a line feed stores CR LF, just as sending character 13 does. The text is then 1 + 2 + 1
  // + 2 + 1 = 7 bytes long, which is where the caret stands.
  headless::type(e, "B\nC");
  EXPECT_EQ(Text(e), "A\r\nB\r\nC");
  EXPECT_EQ(headless::sel_start(e), 7);
  headless::type(e, "\b\b");  // C, then the whole line end
  EXPECT_EQ(Text(e), "A\r\nB");
  SetWindowText(e, "one\r\ntwo");
  // An end of -1 means the end of the text, here 3 + 2 + 3 = 8. EM_GETSEL reports the range twice,
  // through the two pointers and packed into its result, and both must agree.
  SendMessage(e, EM_SETSEL, 5, -1);
  DWORD s = 0, t = 0;
  const LRESULT packed = SendMessage(e, EM_GETSEL, WPARAM(&s), LPARAM(&t));
  EXPECT_EQ(s, 5u);
  EXPECT_EQ(t, 8u);
  EXPECT_EQ(LOWORD(DWORD(packed)), 5);
  EXPECT_EQ(HIWORD(DWORD(packed)), 8);
}

TEST_F(Headless, OneLineBoxDropsLineBreaks) {
  HWND e = Edit(0);
  SetWindowText(e, "My\r\nTitle\n");
  EXPECT_EQ(Text(e), "MyTitle");
  headless::type(e, "\r");
  EXPECT_EQ(Text(e), "MyTitle");
  // A paste follows the same rule as set or typed text: the line end is removed and the letters
  // around it join up as "ab", inserted at the caret at 0.
  headless::set_clipboard("a\r\nb");
  SendMessage(e, EM_SETSEL, 0, 0);
  SendMessage(e, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(e), "abMyTitle");
}

TEST_F(Headless, TextIsHeldAsGivenAndTypedCharactersAsUtf8) {
  HWND e = Edit(ES_MULTILINE);
  std::string all;
  // The bytes start at 32 to stay clear of the zero and the control characters. In this order
  // those from 128 up are no valid UTF-8, and they must come back unchanged rather than be
  // repaired or dropped.
  for (int c = 32; c < 256; ++c) all += char(c);
  SetWindowText(e, all.c_str());
  EXPECT_EQ(headless::window_text(e), all);
  SendMessage(e, EM_SETSEL, 0, -1);
  SendMessage(e, WM_CLEAR, 0, 0);
  SendMessage(e, WM_CHAR, 0xE9, 0);
  SendMessage(e, WM_CHAR, 0x65E5, 0);
  SendMessage(e, WM_CHAR, 0x1F600, 0);
  EXPECT_EQ(headless::window_text(e), "\u00E9\u65E5\U0001F600");
  // Backspace takes a whole character; a caret set inside one goes to its start.
  SendMessage(e, WM_CHAR, '\b', 0);
  EXPECT_EQ(headless::window_text(e), "\u00E9\u65E5");
  // Positions are byte offsets. The first character takes bytes 0 and 1 and the second bytes 2 to
  // 4, so offset 4 lies inside the second and the caret moves back to 2.
  SendMessage(e, EM_SETSEL, 4, 4);
  EXPECT_EQ(headless::sel_start(e), 2);
}

TEST_F(Headless, AOneLineBoxLimitsCharactersAndSaysWhenItRefuses) {
  HWND e = Edit(0);
  // In a one-line box the limit counts characters, not bytes: three characters of three bytes each
  // fit under a limit of 3. The fourth is refused, and the parent hears of it through a single
  // EN_MAXTEXT.
  SendMessage(e, EM_LIMITTEXT, 3, 0);
  headless::type(e, "\u65E5\u672C\u8A9E\u3002");
  EXPECT_EQ(headless::window_text(e), "\u65E5\u672C\u8A9E");
  EXPECT_EQ(notifications(EN_MAXTEXT), 1);
}

TEST_F(Headless, ClipboardCommandsWorkOnTheSelection) {
  HWND e = Edit(ES_MULTILINE);
  SetWindowText(e, "abc\r\ndef");
  // Offsets 2 to 6 cover "c", CR, LF and "d". Copying them leaves the modify flag unset, as the
  // text stays the same; cutting them leaves "ab" and "ef" joined and sets the flag.
  SendMessage(e, EM_SETSEL, 2, 6);
  SendMessage(e, WM_COPY, 0, 0);
  EXPECT_EQ(headless::clipboard(), "c\r\nd");
  EXPECT_FALSE(SendMessage(e, EM_GETMODIFY, 0, 0));
  SendMessage(e, WM_CUT, 0, 0);
  EXPECT_EQ(Text(e), "abef");
  EXPECT_TRUE(SendMessage(e, EM_GETMODIFY, 0, 0));
  SendMessage(e, EM_SETSEL, 4, 4);
  SendMessage(e, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(e), "abefc\r\nd");
  SendMessage(e, EM_SETSEL, 0, 1);
  SendMessage(e, WM_CLEAR, 0, 0);
  EXPECT_EQ(Text(e), "befc\r\nd");
  EXPECT_EQ(headless::clipboard(), "c\r\nd") << "clear leaves the clipboard";
}

TEST_F(Headless, LimitRefusesKeystrokesAndCutsPastes) {
  // In a multi-line box a line end uses two of the limit. A keystroke that does not fit is refused
  // whole, so "e" takes the last place and "f" is lost, while a paste is shortened to the part
  // that fits.
  HWND e = Edit(ES_MULTILINE);
  SendMessage(e, EM_LIMITTEXT, 5, 0);
  EXPECT_EQ(headless::text_limit(e), 5);
  headless::type(e, "abcd");
  headless::type(e, "\n");  // CR LF needs two, one is left
  EXPECT_EQ(Text(e), "abcd");
  headless::type(e, "ef");
  EXPECT_EQ(Text(e), "abcde");
  SendMessage(e, EM_SETSEL, 0, 1);  // a selection makes room
  headless::set_clipboard("XY");
  SendMessage(e, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(e), "Xbcde");
  SendMessage(e, EM_SETSEL, 5, 5);
  // The text is 5 long and the limit now 7, so there is room for exactly the CR LF and the "Z" is
  // cut off.
  SendMessage(e, EM_LIMITTEXT, 7, 0);
  headless::set_clipboard("\r\nZ");  // the cut never splits a line end
  SendMessage(e, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(e), "Xbcde\r\n");
}

// The program's replacement is one step that the user's undo takes back; the undo and redo are
// the user's changes, and a new text empties both.
TEST_F(Headless, ReplaceSelIsOneUndoStepAndUndoIsTheUsersChange) {
  HWND e = Edit(ES_MULTILINE);
  SetWindowText(e, "ab\r\n%Old%cd");
  // Offsets 2 to 9 cover the line end and "%Old%". The replacement is 13 bytes long, so the caret
  // ends at 2 + 13 = 15.
  headless::set_sel(e, 2, 9);
  SendMessage(e, EM_REPLACESEL, 0, LPARAM("\r\n%Brand new%"));
  EXPECT_EQ(Text(e), "ab\r\n%Brand new%cd");
  EXPECT_EQ(headless::sel_start(e), 15);
  EXPECT_FALSE(SendMessage(e, EM_GETMODIFY, 0, 0)) << "the program's change";
  EXPECT_FALSE(SendMessage(e, EM_CANREDO, 0, 0));
  headless::type(e, "!");
  headless::press(e, "Ctrl+Z");
  EXPECT_EQ(Text(e), "ab\r\n%Brand new%cd");
  // The first undo took back the typed "!", this one the whole replacement, line end included.
  // Although the replacement left the modify flag unset, undoing it sets the flag.
  headless::press(e, "Ctrl+Z");
  EXPECT_EQ(Text(e), "ab\r\n%Old%cd");
  EXPECT_TRUE(SendMessage(e, EM_GETMODIFY, 0, 0));
  EXPECT_FALSE(SendMessage(e, EM_CANUNDO, 0, 0));
  EXPECT_FALSE(SendMessage(e, EM_UNDO, 0, 0)) << "nothing more to take back";
  headless::press(e, "Ctrl+Shift+Z");
  EXPECT_EQ(Text(e), "ab\r\n%Brand new%cd");
  headless::press(e, "Ctrl+Y");
  EXPECT_EQ(Text(e), "ab\r\n%Brand new%!cd");
  // This undo puts the "!" back among the steps that can be redone. Without it there would be
  // nothing for the "?" to drop, and the check below would prove nothing.
  headless::press(e, "Ctrl+Z");
  headless::type(e, "?");  // a new change drops what could be done again
  EXPECT_FALSE(SendMessage(e, EM_CANREDO, 0, 0));
  SetWindowText(e, "fresh");
  EXPECT_FALSE(SendMessage(e, EM_CANUNDO, 0, 0));
  EXPECT_TRUE(headless::failures().empty());
}

TEST_F(Headless, SetSelClampsAndMinusOneStartDeselects) {
  HWND e = Edit(0);
  SetWindowText(e, "abc");
  headless::set_sel(e, 1, 99);
  EXPECT_EQ(headless::sel_start(e), 1);
  EXPECT_EQ(headless::sel_end(e), 3);
  headless::set_sel(e, 3, 0);  // a backward selection reads in order
  EXPECT_EQ(headless::sel_start(e), 0);
  EXPECT_EQ(headless::sel_end(e), 3);
  SendMessage(e, EM_SETSEL, WPARAM(-1), 0);
  EXPECT_EQ(headless::sel_start(e), headless::sel_end(e));
}

TEST_F(Headless, ControlCharactersActAsClipboardKeys) {
  // The cut leaves the caret at 0, so pasting puts "ab" back in front of "c" and restores the
  // text.
  HWND e = Edit(0);
  SetWindowText(e, "abc");
  headless::set_sel(e, 0, 2);
  SendMessage(e, WM_CHAR, 24, 0);  // Ctrl+X
  EXPECT_EQ(Text(e), "c");
  SendMessage(e, WM_CHAR, 22, 0);  // Ctrl+V
  EXPECT_EQ(Text(e), "abc");
}

TEST_F(Headless, FocusMovesAndEditBoxesNotifyTheirParent) {
  HWND a = Edit(0), b = Edit(ES_MULTILINE);
  headless::set_focus(a);
  EXPECT_EQ(GetFocus(), a);
  // Giving the focus to the first box notified main as well, so the log is cleared to count just
  // what the move from one box to the other sends.
  msg_log.clear();
  EXPECT_EQ(SetFocus(b), a);
  EXPECT_EQ(GetFocus(), b);
  int commands = 0;
  for (auto& m : msg_log) commands += m.first == main && m.second == WM_COMMAND;
  EXPECT_EQ(commands, 2) << "kill-focus of one, set-focus of the other";
}

// --- Questions -------------------------------------------------------------------------------

TEST_F(Headless, MessageBoxesAreAnsweredInOrderAndRecorded) {
  // The optional second argument is a piece of text that the question must contain; without it,
  // any message box will do. Answers are used up in the order they were scripted.
  headless::expect_message_box(IDYES, "Save current");
  headless::expect_message_box(IDNO);
  EXPECT_EQ(MessageBox(main, "Save current file first?", "T", MB_YESNOCANCEL | MB_ICONQUESTION), IDYES);
  EXPECT_EQ(MessageBox(main, "Anything", "T", MB_OK), IDNO);
  EXPECT_TRUE(headless::script_done());
  EXPECT_TRUE(headless::failures().empty());
  // The script is used up, so this box gets IDCANCEL and adds a failure. It is still recorded,
  // which is why three boxes are listed.
  EXPECT_EQ(MessageBox(main, "Unasked", "T", MB_OK), IDCANCEL);
  ASSERT_EQ(headless::failures().size(), 1u);
  ASSERT_EQ(headless::message_boxes().size(), 3u);
  EXPECT_EQ(headless::message_boxes()[0].type, UINT(MB_YESNOCANCEL | MB_ICONQUESTION));
}

TEST_F(Headless, MismatchedQuestionIsAFailureAndKeepsTheScript) {
  // The next answer in the script is for a file dialog, so the message box fails even though a
  // fitting answer comes after it. The script is not searched ahead and keeps its entries.
  headless::expect_open_file("A.DAT");
  headless::expect_message_box(IDYES, "quitting");
  EXPECT_EQ(MessageBox(main, "Save file before quitting?", "T", MB_YESNOCANCEL), IDCANCEL);
  EXPECT_EQ(headless::failures().size(), 1u);
  EXPECT_FALSE(headless::script_done());
}

TEST_F(Headless, MessageBoxTextMismatchIsAFailure) {
  // Here the kind of question is right and just the text differs, so the scripted answer is still
  // given and the mismatch is noted as a failure.
  headless::expect_message_box(IDOK, "memory");
  EXPECT_EQ(MessageBox(main, "Can't open file!", "T", MB_OK), IDOK);
  EXPECT_EQ(headless::failures().size(), 1u);
}

// One scripted save dialog: max is the size of the caller's buffer in bytes, including the
// terminating zero, and failures is the number of failures the call should record.
struct FileCase {
  const char* scripted;
  const char* defext;
  DWORD max;
  BOOL result;
  const char* chosen;
  int failures;
};

// A dot in a directory name does not count as an extension, so "/tmp.d/a" still gets ".DAT". The
// size is checked after the extension is added: 13 + 4 bytes and the zero need 18, so a buffer of
// 17 is refused and left empty. An empty scripted path stands for a cancelled dialog and is no
// failure.
TEST_F(Headless, FileDialogsApplyDefaultExtensionAndRefuseLongPaths) {
  const FileCase cases[] = {
      {"/tmp/A", "DAT", 80, TRUE, "/tmp/A.DAT", 0},
      {"/tmp/a.txt", "DAT", 80, TRUE, "/tmp/a.txt", 0},
      {"/tmp.d/a", "DAT", 80, TRUE, "/tmp.d/a.DAT", 0},
      {"/tmp/B", nullptr, 80, TRUE, "/tmp/B", 0},
      {"", "DAT", 80, FALSE, "", 0},                // cancelled
      {"/tmp/12345678", "DAT", 18, TRUE, "/tmp/12345678.DAT", 0},
      {"/tmp/12345678", "DAT", 17, FALSE, "", 1},   // one byte short
  };
  for (const FileCase& c : cases) {
    // Each case starts from a fresh backend, so the counts of failures and recorded dialogs below
    // belong to that case alone. After this, main no longer names a window made by SetUp, and the
    // loop does not use it.
    headless::reset();
    char file[128] = "";
    OPENFILENAME ofn{};
    ofn.lStructSize = 72;
    ofn.lpstrFile = file;
    ofn.nMaxFile = c.max;
    ofn.lpstrDefExt = c.defext;
    headless::expect_save_file(c.scripted);
    EXPECT_EQ(GetSaveFileName(&ofn), c.result) << c.scripted;
    EXPECT_STREQ(file, c.chosen) << c.scripted;
    EXPECT_EQ(int(headless::failures().size()), c.failures) << c.scripted;
    ASSERT_EQ(headless::file_dialogs().size(), 1u);
    EXPECT_EQ(headless::file_dialogs()[0].nMaxFile, c.max);
  }
}

TEST_F(Headless, OpenFileFillsTitleAndOffsets) {
  char file[80] = "", title[80] = "";
  OPENFILENAME ofn{};
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrFileTitle = title;
  ofn.nMaxFileTitle = sizeof title;
  headless::expect_open_file("/data/YORV.DAT");
  EXPECT_TRUE(GetOpenFileName(&ofn));
  EXPECT_STREQ(title, "YORV.DAT");
  // Offsets count from 0 in the full path: "/data/" takes 0 to 5, so the name starts at 6, and the
  // extension starts at 11, just after the dot at 10.
  EXPECT_EQ(ofn.nFileOffset, 6);
  EXPECT_EQ(ofn.nFileExtension, 11);
  EXPECT_FALSE(GetOpenFileName(&ofn)) << "no second answer in the script";
  EXPECT_EQ(headless::failures().size(), 1u);
}

TEST_F(Headless, WinHelpIsRecorded) {
  WinHelp(main, "yorv.hlp", HELP_CONTENTS, 0);
  ASSERT_EQ(headless::help_requests().size(), 1u);
  EXPECT_EQ(headless::help_requests()[0].file, "yorv.hlp");
  EXPECT_EQ(headless::help_requests()[0].command, HELP_CONTENTS);
}

// --- Dialogs ---------------------------------------------------------------------------------

std::vector<std::pair<UINT, WPARAM>> dlg_log;
// Holds one notification code for each WM_COMMAND in dlg_log, in the same order. The other entries
// in dlg_log have no counterpart here, so the indexes of the two logs differ.
std::vector<WORD> dlg_codes;

// Dialog procedure shared by the dialog tests. It ends with 7 on OK and with 0 on cancel, not with
// IDCANCEL, so a test that gets IDCANCEL from DialogBox knows that the backend ended the dialog
// and not this procedure.
BOOL TestDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    SendDlgItemMessage(dlg, IDC_UNIT, CB_ADDSTRING, 0, LPARAM("Years"));
    SendDlgItemMessage(dlg, IDC_UNIT, CB_ADDSTRING, 0, LPARAM("Days"));
    SendDlgItemMessage(dlg, IDC_UNIT, CB_SETCURSEL, 1, 0);
    // Checks the last button and clears the others in the range of ids from IDC_UNTIL to
    // IDC_SINCE.
    CheckRadioButton(dlg, IDC_UNTIL, IDC_SINCE, IDC_SINCE);
    SetDlgItemInt(dlg, IDC_YEAR, 1999, FALSE);
    SetDlgItemText(dlg, IDC_NUMBER, "2.5");
    dlg_log.push_back({msg, 0});
    return TRUE;
  }
  if (msg == WM_COMMAND) {
    dlg_log.push_back({msg, wParam});
    dlg_codes.push_back(HIWORD(DWORD(lParam)));
    if (wParam == IDOK) EndDialog(dlg, 7);
    if (wParam == IDCANCEL) EndDialog(dlg, 0);
    return TRUE;
  }
  if (msg == WM_DESTROY) dlg_log.push_back({msg, 0});
  return FALSE;
}

class HeadlessDialog : public Headless {
 protected:
  // The base SetUp must run, as it resets the backend and makes the window that owns the dialogs.
  // It does not know the two dialog logs, so they are emptied here.
  void SetUp() override {
    Headless::SetUp();
    dlg_log.clear();
    dlg_codes.clear();
  }
};

TEST_F(HeadlessDialog, BuildsControlsInitialisesRunsActionsAndReturnsResult) {
  HWND seen = nullptr;
  // The function given here runs inside the DialogBox call below, after WM_INITDIALOG has filled
  // the controls. Its actions reach TestDlgProc as messages, and the click on OK ends the dialog;
  // the handle is kept to show afterwards that the window is gone.
  headless::expect_dialog("FieldDlg", [&](HWND dlg) {
    seen = dlg;
    EXPECT_EQ(headless::window_text(dlg), "Yorvane Date Field");
    EXPECT_EQ(GetParent(dlg), main);
    EXPECT_EQ(headless::items(dlg, IDC_UNIT), (std::vector<std::string>{"Years", "Days"}));
    EXPECT_EQ(headless::selection(dlg, IDC_UNIT), 1);
    EXPECT_EQ(SendDlgItemMessage(dlg, IDC_UNIT, CB_GETCOUNT, 0, 0), 2);
    EXPECT_TRUE(headless::checked(dlg, IDC_SINCE));
    EXPECT_FALSE(headless::checked(dlg, IDC_UNTIL));
    EXPECT_EQ(headless::item_text(dlg, IDC_YEAR), "1999");
    EXPECT_EQ(headless::item_text(dlg, IDC_NUMBER), "2.5");
    EXPECT_EQ(headless::selection(dlg, IDC_MONTH), -1);

    headless::click(dlg, IDC_YEARS);  // an automatic check box flips itself
    EXPECT_TRUE(headless::checked(dlg, IDC_YEARS));
    EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_YEARS), 1u);
    headless::click(dlg, IDC_UNTIL);  // a radio button does not
    EXPECT_FALSE(headless::checked(dlg, IDC_UNTIL));
    headless::select(dlg, IDC_UNIT, 0);
    EXPECT_EQ(SendDlgItemMessage(dlg, IDC_UNIT, CB_GETCURSEL, 0, 0), 0);
    char unit[16];
    GetDlgItemText(dlg, IDC_UNIT, unit, sizeof unit);
    EXPECT_STREQ(unit, "Years");
    // This acts as the user's change, unlike SetDlgItemText in the dialog procedure: it sets the
    // modify flag and sends EN_CHANGE once for the whole text, not once a character.
    headless::set_item_text(dlg, IDC_HOUR, "12");
    EXPECT_TRUE(SendDlgItemMessage(dlg, IDC_HOUR, EM_GETMODIFY, 0, 0));
    headless::click(dlg, IDOK);
  });
  EXPECT_EQ(DialogBox(nullptr, "FieldDlg", main, TestDlgProc), 7);
  EXPECT_TRUE(headless::failures().empty());
  EXPECT_TRUE(headless::script_done());
  EXPECT_FALSE(IsWindow(seen));
  // The radio button's click is in the list although its check mark did not change: the procedure
  // is told and has to move the mark itself. WM_DESTROY comes last, after the command that ended
  // the dialog.
  const std::vector<std::pair<UINT, WPARAM>> expected = {
      {WM_INITDIALOG, 0},       {WM_COMMAND, IDC_YEARS}, {WM_COMMAND, IDC_UNTIL},
      {WM_COMMAND, IDC_UNIT},   {WM_COMMAND, IDC_HOUR},  {WM_COMMAND, IDOK},
      {WM_DESTROY, 0}};
  EXPECT_EQ(dlg_log, expected);
  EXPECT_EQ(dlg_codes, (std::vector<WORD>{BN_CLICKED, BN_CLICKED, CBN_SELCHANGE, EN_CHANGE, BN_CLICKED}));
}

TEST_F(HeadlessDialog, InitialFocusGoesToTheFirstTabStopAndReturnsAfterwards) {
  HWND body = Edit(ES_MULTILINE);
  SetFocus(body);
  HWND focused = nullptr;
  headless::expect_dialog("FieldDlg", [&](HWND dlg) {
    focused = GetFocus();
    EXPECT_EQ(headless::class_name(focused), "BUTTON") << "the frame before it takes no focus";
    EXPECT_EQ(focused, GetDlgItem(dlg, IDC_TODAYS));
    headless::focus_item(dlg, IDC_UNIT);
    headless::click(dlg, IDOK);
  });
  DialogBox(nullptr, "FieldDlg", main, TestDlgProc);
  EXPECT_EQ(GetFocus(), body);
  // The list's focus notification reached the dialog: codes after WM_INITDIALOG.
  EXPECT_EQ(dlg_codes.front(), CBN_SETFOCUS);
}

TEST_F(HeadlessDialog, SetItemTextIsOneUserChangeCutAtTheLimit) {
  headless::expect_dialog("FieldDlg", [](HWND dlg) {
    // The limit cuts "20261" to its first four characters. The new text replaces the "1999" from
    // initialisation as a whole, so that older text takes up none of the room.
    SendDlgItemMessage(dlg, IDC_YEAR, EM_LIMITTEXT, 4, 0);
    headless::set_item_text(dlg, IDC_YEAR, "20261");
    EXPECT_EQ(headless::item_text(dlg, IDC_YEAR), "2026");
    headless::set_item_text(dlg, IDC_YEAR, "");
    EXPECT_EQ(headless::item_text(dlg, IDC_YEAR), "");
    EXPECT_TRUE(SendDlgItemMessage(dlg, IDC_YEAR, EM_GETMODIFY, 0, 0));
    headless::click(dlg, IDOK);
  });
  DialogBox(nullptr, "FieldDlg", main, TestDlgProc);
  // WM_INITDIALOG's own texts send nothing; each user change sends one EN_CHANGE.
  EXPECT_EQ(dlg_codes, (std::vector<WORD>{EN_CHANGE, EN_CHANGE, BN_CLICKED}));
}

TEST_F(HeadlessDialog, EscapeSendsCancel) {
  headless::expect_dialog("FieldDlg", [](HWND dlg) { headless::press_escape(dlg); });
  EXPECT_EQ(DialogBox(nullptr, "FieldDlg", main, TestDlgProc), 0);
  // Entry 0 is WM_INITDIALOG, so the cancel command is the first thing logged after it.
  EXPECT_EQ(dlg_log[1], std::make_pair(WM_COMMAND, WPARAM(IDCANCEL)));
  EXPECT_TRUE(headless::failures().empty());
}

TEST_F(HeadlessDialog, DialogLeftOpenOrUnexpectedIsCancelledAndRecorded) {
  // The script does nothing, so the dialog would stay open for good. The backend ends it with
  // IDCANCEL and notes one failure; the count then grows by one for a dialog nobody scripted and
  // by one for a dialog of another name.
  headless::expect_dialog("FieldDlg", [](HWND) {});
  EXPECT_EQ(DialogBox(nullptr, "FieldDlg", main, TestDlgProc), IDCANCEL);
  EXPECT_EQ(headless::failures().size(), 1u);
  EXPECT_EQ(DialogBox(nullptr, "AboutDlg", main, TestDlgProc), IDCANCEL);
  EXPECT_EQ(headless::failures().size(), 2u);
  headless::expect_dialog("AboutDlg", [](HWND) {});
  EXPECT_EQ(DialogBox(nullptr, "FieldDlg", main, TestDlgProc), IDCANCEL) << "another dialog than scripted";
  EXPECT_EQ(headless::failures().size(), 3u);
}

TEST_F(HeadlessDialog, ControlsThatDoNotExistAreFailures) {
  headless::expect_dialog("FieldDlg", [](HWND dlg) {
    // Three actions that cannot be carried out: no control has this id, the list has just two
    // entries, and a radio button takes no typed text. Each adds a failure and the script goes on,
    // so the last click can still close the dialog properly.
    headless::click(dlg, 9999);
    headless::select(dlg, IDC_UNIT, 5);
    headless::set_item_text(dlg, IDC_UNTIL, "x");
    headless::click(dlg, IDCANCEL);
  });
  DialogBox(nullptr, "FieldDlg", main, TestDlgProc);
  EXPECT_EQ(headless::failures().size(), 3u);
}

struct IntCase {
  const char* text;
  BOOL is_signed;
  UINT value;
  BOOL translated;
};

// Leading blanks are skipped and reading stops at the first character that is no digit, so "12ab"
// gives 12. No digits, a minus sign in an unsigned read, or a number out of range gives 0 with the
// flag FALSE. The signed range is uneven: -2147483648 is accepted, 2147483648 is not.
TEST_F(HeadlessDialog, GetDlgItemIntReadsLeadingDigits) {
  const IntCase cases[] = {
      {"1999", FALSE, 1999, TRUE},   {"12ab", FALSE, 12, TRUE},
      {"", FALSE, 0, FALSE},         {"ab", FALSE, 0, FALSE},
      {"-5", FALSE, 0, FALSE},       {"-5", TRUE, UINT(-5), TRUE},
      {"-", TRUE, 0, FALSE},         {"  42", FALSE, 42, TRUE},
      {"4294967295", FALSE, 4294967295u, TRUE},
      {"4294967296", FALSE, 0, FALSE},
      {"2147483648", TRUE, 0, FALSE},
      {"-2147483648", TRUE, 0x80000000u, TRUE},
  };
  for (const IntCase& c : cases) {
    headless::expect_dialog("FieldDlg", [&](HWND dlg) {
      SetDlgItemText(dlg, IDC_YEAR, c.text);
      // The flag starts as neither TRUE nor FALSE, so the check fails if the call leaves it
      // untouched.
      BOOL ok = 2;
      EXPECT_EQ(GetDlgItemInt(dlg, IDC_YEAR, &ok, c.is_signed), c.value) << c.text;
      EXPECT_EQ(ok, c.translated) << c.text;
      headless::click(dlg, IDOK);
    });
    DialogBox(nullptr, "FieldDlg", main, TestDlgProc);
  }
  EXPECT_TRUE(headless::failures().empty());
}

TEST_F(HeadlessDialog, ComboListMessages) {
  headless::expect_dialog("FieldDlg", [](HWND dlg) {
    // Initialisation left entry 1 of two selected. Choosing entry 5 returns an error and also
    // drops that selection, as the next line shows, so a caller cannot count on the old choice
    // remaining.
    EXPECT_EQ(SendDlgItemMessage(dlg, IDC_UNIT, CB_SETCURSEL, 5, 0), CB_ERR);
    EXPECT_EQ(SendDlgItemMessage(dlg, IDC_UNIT, CB_GETCURSEL, 0, 0), CB_ERR);
    // The result is the index of the new entry, 2 after "Years" and "Days".
    EXPECT_EQ(SendDlgItemMessage(dlg, IDC_UNIT, CB_ADDSTRING, 0, LPARAM("Weeks")), 2);
    SendDlgItemMessage(dlg, IDC_UNIT, CB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendDlgItemMessage(dlg, IDC_UNIT, CB_GETCOUNT, 0, 0), 0);
    headless::click(dlg, IDOK);
  });
  DialogBox(nullptr, "FieldDlg", main, TestDlgProc);
  EXPECT_TRUE(headless::failures().empty());
}

}  // namespace
