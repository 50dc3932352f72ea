// Qt backend edit boxes: UTF-8 text round-trips, the body box speaks CR LF and counts it as
// two, offsets count bytes, typing sets the modify flag, and the one-line box keeps its limit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <string>

#include "platform/qt/qt_platform.h"
#include "platform/win.h"

namespace {

// Drives the edit boxes through window messages and synthetic Qt key events, then reads text and
// selection back through messages. The fixture gives each test a fresh host window with a
// multi-line body and a one-line title box. Lengths and offsets are bytes of UTF-8 with CR LF line
// ends, so the expected numbers are byte sums. This counter is shared and never reset, so a test
// must compare it with a value it took beforehand.
int maxtext_notes = 0;  // EN_MAXTEXT notifications the host received

// Counts EN_MAXTEXT from whichever child box sent it, reading the notification from the high word
// of lParam, and still passes every message on to DefWindowProc.
LRESULT HostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND && HIWORD(DWORD(lParam)) == EN_MAXTEXT) ++maxtext_notes;
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Both events go straight to the box's widget, so typing works while the host is hidden and
// nothing has the focus.
void press(HWND box, Qt::Key key, const QString& text = QString()) {
  QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(qtwin::widget(box), &down);
  QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(qtwin::widget(box), &up);
}

// Sends one key press per code point, not per byte or UTF-16 unit, so an emoji arrives as a whole
// surrogate pair in a single event.
void type(HWND box, const std::string& text) {
  for (char32_t c : QString::fromUtf8(text.data(), qsizetype(text.size())).toUcs4())
    press(box, Qt::Key_unknown, QString::fromUcs4(&c, 1));
}

// The buffer has one byte more than the length, for the terminator. The string is then trimmed to
// the count GetWindowText returns, so the terminator never takes part in a comparison.
std::string text_of(HWND box) {
  const int n = GetWindowTextLength(box);
  std::string s(size_t(n) + 1, '\0');
  s.resize(size_t(GetWindowText(box, s.data(), n + 1)));
  return s;
}

// The result packs the start in the low word and the end in the high word, 16 bits each; the
// optional pointers receive them as full DWORDs.
DWORD sel(HWND box, DWORD* start = nullptr, DWORD* end = nullptr) {
  return DWORD(SendMessage(box, EM_GETSEL, WPARAM(start), LPARAM(end)));
}

class QtEditBoxes : public ::testing::Test {
 protected:
  void SetUp() override {
    // SetUp runs for each test, but the window class needs registering only once per process.
    static bool registered = false;
    if (!registered) {
      WNDCLASS wc{};
      wc.lpfnWndProc = HostProc;
      wc.lpszClassName = "QtEditHost";
      RegisterClass(&wc);
      registered = true;
    }
    host_ = CreateWindow("QtEditHost", "Host", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                         600, 400, nullptr, nullptr, qtwin::instance(), nullptr);
    body_ = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | ES_MULTILINE |
                         ES_AUTOVSCROLL, 0, 40, 600, 300, host_, nullptr, qtwin::instance(), nullptr);
    // Without ES_AUTOHSCROLL this box holds only what fits its 120 pixels, which the width test
    // depends on.
    title_ = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 60, 2, 120, 26, host_,
                          nullptr, qtwin::instance(), nullptr);
    // A fatal failure in SetUp keeps the test body from running, so no test sends messages to a
    // null window.
    ASSERT_NE(body_, nullptr);
    ASSERT_NE(title_, nullptr);
  }
  // Destroying the host destroys its child boxes too.
  void TearDown() override { DestroyWindow(host_); }
  HWND host_ = nullptr, body_ = nullptr, title_ = nullptr;
};

// Every character of Latin-1, and some of CJK, emoji and others, in their UTF-8 bytes.
std::string many_characters() {
  std::string all;
  // Starts at 1 because a NUL would end the C string. CR and LF are skipped here and added as
  // pairs after every sixteenth character, 16 to 240, to spread the text over several lines.
  for (char32_t c = 1; c <= 255; ++c) {
    if (c == '\r' || c == '\n') continue;
    QByteArray u = QString::fromUcs4(&c, 1).toUtf8();
    all.append(u.constData(), size_t(u.size()));
    if (c % 16 == 0) all += "\r\n";
  }
  return all + "\u20AC\u2122 \u65E5\u672C \U0001F600\U0001F44D \u0394\u0436";
}

TEST_F(QtEditBoxes, EveryCharacterRoundTripsThroughTheBodyWithCrLfLineEnds) {
  // The tail adds an empty line and a last line with no line end.
  const std::string all = many_characters() + "\r\n\r\nlast";
  SetWindowText(body_, all.c_str());
  EXPECT_EQ(GetWindowTextLength(body_), int(all.size()));
  EXPECT_EQ(text_of(body_), all);
}

TEST_F(QtEditBoxes, LoneCrAndLfComeBackAsTheyWent) {
  // Mixes lone CRs and LFs with real pairs: "\r\r\n\n" is a lone CR, a pair and a lone LF, and the
  // box must keep the three apart.
  const std::string cases[] = {"a\rb", "a\nb", "\r\n\r", "x\n\r\ny", "\r\r\n\n"};
  for (const std::string& text : cases) {
    SetWindowText(body_, text.c_str());
    EXPECT_EQ(text_of(body_), text);
  }
}

TEST_F(QtEditBoxes, EveryCharacterRoundTripsThroughTheTitleBox) {
  std::string all;
  // Starts at the space, leaving out the control characters below it, line ends among them.
  for (char32_t c = 0x20; c <= 255; ++c) {
    QByteArray u = QString::fromUcs4(&c, 1).toUtf8();
    all.append(u.constData(), size_t(u.size()));
  }
  all += "\u65E5\U0001F600";
  SetWindowText(title_, all.c_str());  // the program may set more than fits
  EXPECT_EQ(text_of(title_), all);
}

TEST_F(QtEditBoxes, BytesOfNoUtf8CharacterComeBackAsTheirWindows1252Characters) {
  // None of these three bytes forms valid UTF-8 here, so each is taken by itself: 0x80 becomes the
  // euro sign, 0xE9 and 0xFF the letters with those code points. The 4 bytes set come back as 1 +
  // 3 + 2 + 2 = 8.
  SetWindowText(body_, "a\x80\xE9\xFF");
  EXPECT_EQ(text_of(body_), "a\u20AC\u00E9\u00FF");
}

TEST_F(QtEditBoxes, OffsetsCountTheBytesOfTheUtf8Text) {
  // "é" 2 bytes, "日" 3, CR LF 2, "😀" 4.
  SetWindowText(body_, "\u00E9\u65E5\r\n\U0001F600x");
  // Characters start at 0, 2, 5, 7 and 11, and the text ends at 12. An offset inside one falls
  // back to its start: 4 to 2, 9 to 7, and 6, between CR and LF, to 5.
  const struct {
    int set;
    int got;
  } cases[] = {{0, 0}, {1, 0}, {2, 2}, {4, 2}, {5, 5}, {6, 5}, {7, 7}, {9, 7}, {11, 11}, {12, 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set);
    SendMessage(body_, EM_SETSEL, WPARAM(c.set), LPARAM(c.set));
    DWORD start = 0;
    sel(body_, &start);
    EXPECT_EQ(start, DWORD(c.got));
  }
  SendMessage(body_, EM_SETSEL, 11, 11);
  // -1 asks for the line holding the caret; the second line starts at 2 + 3 + 2 = 7.
  EXPECT_EQ(SendMessage(body_, EM_LINEINDEX, WPARAM(-1), 0), 7);
  EXPECT_EQ(SendMessage(body_, EM_GETCARETINDEX, 0, 0), 11);
  SetWindowText(title_, "\u00E9\u65E5x");
  SendMessage(title_, EM_SETSEL, 5, 6);
  DWORD start = 0, end = 0;
  sel(title_, &start, &end);
  EXPECT_EQ(start, 5u);
  EXPECT_EQ(end, 6u);
}

TEST_F(QtEditBoxes, TypingSetsTheModifyFlagAndSetWindowTextDoesNot) {
  // The flag is cleared by message before the second SetWindowText, so the last check shows that
  // setting text doesn't raise it.
  for (HWND box : {body_, title_}) {
    SetWindowText(box, "text");
    EXPECT_EQ(SendMessage(box, EM_GETMODIFY, 0, 0), 0);
    type(box, "a");
    EXPECT_NE(SendMessage(box, EM_GETMODIFY, 0, 0), 0);
    SendMessage(box, EM_SETMODIFY, 0, 0);
    EXPECT_EQ(SendMessage(box, EM_GETMODIFY, 0, 0), 0);
    SetWindowText(box, "other");
    EXPECT_EQ(SendMessage(box, EM_GETMODIFY, 0, 0), 0);
  }
}

TEST_F(QtEditBoxes, CaretOffsetsCountALineEndAsTwo) {
  // Lines start at 0, 4, 8 and 10, and the length is 12. Offset 3 lies between CR and LF and falls
  // back to 2, while 99 is held to 12.
  SetWindowText(body_, "ab\r\ncd\r\n\r\nef");
  const struct {
    int set;
    int got;
  } cases[] = {{0, 0}, {2, 2}, {3, 2}, {4, 4}, {6, 6}, {8, 8}, {10, 10}, {12, 12}, {99, 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set);
    SendMessage(body_, EM_SETSEL, WPARAM(c.set), LPARAM(c.set));
    DWORD start = 0, end = 0;
    EXPECT_EQ(sel(body_, &start, &end), MAKELONG(WORD(c.got), WORD(c.got)));
    EXPECT_EQ(start, DWORD(c.got));
    EXPECT_EQ(end, DWORD(c.got));
  }
  // An end of -1 means the end of the text.
  SendMessage(body_, EM_SETSEL, 4, LPARAM(-1));
  EXPECT_EQ(sel(body_), MAKELONG(4, 12));
}

TEST_F(QtEditBoxes, TypedCharactersAndEnterLandAtTheCaret) {
  SetWindowText(body_, "ab\r\ncd");
  SendMessage(body_, EM_SETSEL, 6, 6);
  type(body_, "x");
  press(body_, Qt::Key_Return, "\r");
  type(body_, "y");
  EXPECT_EQ(text_of(body_), "ab\r\ncdx\r\ny");
  // From 6, "x" makes 7, Enter adds two for 9, and "y" makes 10. The euro sign's 3 bytes and the
  // emoji's 4 then bring the caret to 17.
  EXPECT_EQ(sel(body_), MAKELONG(10, 10));
  // Any character is typed, and handed out in its UTF-8 bytes.
  type(body_, "\u20AC\U0001F600");
  EXPECT_EQ(text_of(body_), "ab\r\ncdx\r\ny\u20AC\U0001F600");
  EXPECT_EQ(sel(body_), MAKELONG(17, 17));
}

TEST_F(QtEditBoxes, WmCharTypesOverTheSelectionAndMarksTheChange) {
  SetWindowText(body_, "one two\r\nthree");
  // Selects "two"; the first character replaces it and the rest follow at the caret.
  SendMessage(body_, EM_SETSEL, 4, 7);
  for (char c : std::string("%Left%")) SendMessage(body_, WM_CHAR, WPARAM(static_cast<unsigned char>(c)), 0);
  EXPECT_EQ(text_of(body_), "one %Left%\r\nthree");
  EXPECT_NE(SendMessage(body_, EM_GETMODIFY, 0, 0), 0);
  // The first backspace takes the 0xE9 character, the second the whole CR LF in one go, so what
  // follows lands right after "%Left%". As 0x65E5 shows, wParam carries a code point and not a
  // byte.
  SendMessage(body_, WM_CHAR, '\r', 0);
  SendMessage(body_, WM_CHAR, 0xE9, 0);
  SendMessage(body_, WM_CHAR, '\b', 0);
  SendMessage(body_, WM_CHAR, '\b', 0);
  SendMessage(body_, WM_CHAR, 0xFC, 0);
  SendMessage(body_, WM_CHAR, 0x65E5, 0);
  EXPECT_EQ(text_of(body_), "one %Left%\u00FC\u65E5\r\nthree");
}

TEST_F(QtEditBoxes, ClipboardMessagesWorkOnTheSelection) {
  SetWindowText(body_, "ab\r\ncd");
  // The selection runs from "b" across the line end to "c", so the paste has to bring the CR LF
  // back as well.
  SendMessage(body_, EM_SETSEL, 1, 5);
  SendMessage(body_, WM_CUT, 0, 0);
  EXPECT_EQ(text_of(body_), "ad");
  EXPECT_NE(SendMessage(body_, EM_GETMODIFY, 0, 0), 0);
  SendMessage(body_, WM_PASTE, 0, 0);
  EXPECT_EQ(text_of(body_), "ab\r\ncd");
  SendMessage(body_, EM_SETSEL, 0, 2);
  SendMessage(body_, WM_COPY, 0, 0);
  // WM_CLEAR deletes without touching the clipboard, which must still hold the "ab" copied just
  // before.
  SendMessage(body_, WM_CLEAR, 0, 0);
  EXPECT_EQ(text_of(body_), "\r\ncd");
  EXPECT_EQ(QApplication::clipboard()->text(), "ab");
}

TEST_F(QtEditBoxes, TheBodyTakesNoMoreThanItsLimit) {
  SendMessage(body_, EM_LIMITTEXT, 5, 0);
  SetWindowText(body_, "");
  type(body_, "abcdefgh");
  EXPECT_EQ(text_of(body_), "abcde");
  SetWindowText(body_, "abc");
  SendMessage(body_, EM_SETSEL, 3, 3);
  // "abc" and one line end make 5, exactly the limit, so the second Enter is refused.
  press(body_, Qt::Key_Return, "\r");  // a line end counts two
  press(body_, Qt::Key_Return, "\r");
  EXPECT_EQ(text_of(body_), "abc\r\n");
  QApplication::clipboard()->setText("1234567");
  SetWindowText(body_, "ab");
  SendMessage(body_, EM_SETSEL, 2, 2);
  // A paste that is too long is cut rather than refused: 2 characters are there, so 3 of the 7 go
  // in.
  SendMessage(body_, WM_PASTE, 0, 0);
  EXPECT_EQ(text_of(body_), "ab123");
}

TEST_F(QtEditBoxes, TheTitleBoxRefusesWhatWouldNotFitItsWidth) {
  auto* box = qobject_cast<QLineEdit*>(qtwin::widget(title_));
  ASSERT_NE(box, nullptr);
  SetWindowText(title_, "");
  type(title_, std::string(200, 'W'));
  const std::string kept = text_of(title_);
  // The bounds show that some letters were taken and some refused, without tying the test to one
  // font's widths.
  EXPECT_GT(kept.size(), 3u);
  EXPECT_LT(kept.size(), 200u);
  EXPECT_LE(box->fontMetrics().horizontalAdvance(box->text()), box->width());
  for (int i = 0; i < 5; ++i) SendMessage(title_, WM_CHAR, 'W', 0);
  EXPECT_EQ(text_of(title_), kept);

  // A title set by the program may be longer; the user can still shorten it.
  SetWindowText(title_, std::string(100, 'W').c_str());
  // Moves the caret to the end without selecting, so Backspace removes one letter.
  box->end(false);
  press(title_, Qt::Key_Backspace);
  EXPECT_EQ(text_of(title_), std::string(99, 'W'));
}

TEST_F(QtEditBoxes, AScrollingBoxHoldsMoreThanItsWidthUpToItsLimitInCharacters) {
  HWND wide = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 60, 30,
                           120, 26, host_, nullptr, qtwin::instance(), nullptr);
  SendMessage(wide, EM_LIMITTEXT, 149, 0);
  const int notes = maxtext_notes;
  std::string title;
  // 75 three-byte characters and 74 single-byte ones make 299 bytes, yet all fit a limit of 149:
  // the limit counts characters here.
  for (int i = 0; i < 149; ++i) title += i % 2 ? "W" : "\u65E5";
  type(wide, title);
  EXPECT_EQ(text_of(wide), title);  // far wider than the 120-pixel box
  EXPECT_EQ(maxtext_notes, notes);
  // The 150th character changes nothing and tells the host exactly once.
  type(wide, "x");
  EXPECT_EQ(text_of(wide), title);
  EXPECT_EQ(maxtext_notes, notes + 1);
  DestroyWindow(wide);
}

TEST_F(QtEditBoxes, GetFocusNamesTheFocusedBox) {
  // The host starts hidden and must be shown and its events processed before a box can take the
  // focus.
  ShowWindow(host_, SW_SHOWNORMAL);
  QApplication::processEvents();
  SetFocus(body_);
  QApplication::processEvents();
  EXPECT_EQ(GetFocus(), body_);
  // SetFocus returns the box that had the focus before.
  EXPECT_EQ(SetFocus(title_), body_);
  QApplication::processEvents();
  EXPECT_EQ(GetFocus(), title_);
}

}  // namespace
