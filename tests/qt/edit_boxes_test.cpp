// Qt backend edit boxes: bytes round-trip one to one, the body box speaks CR LF and counts it
// as two, typing sets the modify flag, and the title box takes no more than fits its width.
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

// The host adds no behaviour of its own, so what the tests see comes from the edit boxes and the
// default handling.
LRESULT HostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Sends press and release straight to the box's widget, so no focus is needed. The text is what
// gets inserted, while the key code matters for keys such as Return and Backspace.
void press(HWND box, Qt::Key key, const QString& text = QString()) {
  QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(qtwin::widget(box), &down);
  QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(qtwin::widget(box), &up);
}

void type(HWND box, const std::string& text) {
  // The cast keeps bytes above 127 in the range 0x80 to 0xFF. A signed char would be extended to a
  // quite different character.
  for (char c : text) press(box, Qt::Key_unknown, QString(QChar(static_cast<unsigned char>(c))));
}

// Makes room for the NUL that GetWindowText writes, then shrinks to the count it returns. For "ab"
// that is a buffer of 3 and a result of 2.
std::string text_of(HWND box) {
  const int n = GetWindowTextLength(box);
  std::string s(size_t(n) + 1, '\0');
  s.resize(size_t(GetWindowText(box, s.data(), n + 1)));
  return s;
}

// Returns the selection packed, start in the low word and end in the high word. The pointers are
// optional and receive the same two offsets in full width.
DWORD sel(HWND box, DWORD* start = nullptr, DWORD* end = nullptr) {
  return DWORD(SendMessage(box, EM_GETSEL, WPARAM(start), LPARAM(end)));
}

class QtEditBoxes : public ::testing::Test {
 protected:
  void SetUp() override {
    // The window class outlives each test, and registering the same name twice would fail, so it
    // is done once per process.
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
    // ES_MULTILINE makes this a QPlainTextEdit. The title box below lacks it and becomes a
    // QLineEdit, and the tests cast to these types.
    body_ = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | ES_MULTILINE |
                         ES_AUTOVSCROLL, 0, 40, 600, 300, host_, nullptr, qtwin::instance(), nullptr);
    title_ = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 60, 2, 120, 26, host_,
                          nullptr, qtwin::instance(), nullptr);
    ASSERT_NE(body_, nullptr);
    ASSERT_NE(title_, nullptr);
  }
  // Destroying the host takes both child boxes with it, so every test starts with new ones.
  void TearDown() override { DestroyWindow(host_); }
  HWND host_ = nullptr, body_ = nullptr, title_ = nullptr;
};

TEST_F(QtEditBoxes, EveryByteRoundTripsThroughTheBodyWithCrLfLineEnds) {
  std::string all;
  for (int b = 1; b <= 255; ++b) {
    // A CR or LF alone would mix with the line ends added below, and the next test covers them.
    // Zero is left out by the loop, as it would end the C string.
    if (b == '\r' || b == '\n') continue;
    all += char(b);
    if (b % 16 == 0) all += "\r\n";
  }
  all += "\r\n\r\nlast";
  SetWindowText(body_, all.c_str());
  // The length counts each CR LF as two, like the bytes in the string, and not as the one line
  // break the widget holds.
  EXPECT_EQ(GetWindowTextLength(body_), int(all.size()));
  EXPECT_EQ(text_of(body_), all);
}

TEST_F(QtEditBoxes, LoneCrAndLfComeBackAsTheyWent) {
  // The cases put lone characters next to real pairs: in "x\n\r\ny" a single LF stands before a CR
  // LF, and neither may be merged or changed.
  const std::string cases[] = {"a\rb", "a\nb", "\r\n\r", "x\n\r\ny", "\r\r\n\n"};
  for (const std::string& text : cases) {
    SetWindowText(body_, text.c_str());
    EXPECT_EQ(text_of(body_), text);
  }
}

TEST_F(QtEditBoxes, EveryByteRoundTripsThroughTheTitleBox) {
  std::string all;
  // Starts at the space, since a one-line box is not asked to hold control characters.
  for (int b = 0x20; b <= 255; ++b) all += char(b);
  SetWindowText(title_, all.c_str());  // the program may set more than fits
  EXPECT_EQ(text_of(title_), all);
}

TEST_F(QtEditBoxes, TypingSetsTheModifyFlagAndSetWindowTextDoesNot) {
  for (HWND box : {body_, title_}) {
    SetWindowText(box, "text");
    EXPECT_EQ(SendMessage(box, EM_GETMODIFY, 0, 0), 0);
    type(box, "a");
    EXPECT_NE(SendMessage(box, EM_GETMODIFY, 0, 0), 0);
    // Clearing the flag first shows that the SetWindowText after it does not raise it again.
    SendMessage(box, EM_SETMODIFY, 0, 0);
    EXPECT_EQ(SendMessage(box, EM_GETMODIFY, 0, 0), 0);
    SetWindowText(box, "other");
    EXPECT_EQ(SendMessage(box, EM_GETMODIFY, 0, 0), 0);
  }
}

TEST_F(QtEditBoxes, CaretOffsetsCountALineEndAsTwo) {
  // The offsets are a0 b1 CR2 LF3 c4 d5 CR6 LF7 CR8 LF9 e10 f11, 12 in all. Offset 3 lies between
  // CR and LF and falls back to 2, and 99 is cut to the end at 12.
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
  // An end of -1 stands for the end of the text, so the selection runs from 4 to 12.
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
  // The caret was at 6: "x" takes it to 7, the line end to 9 and "y" to 10.
  EXPECT_EQ(sel(body_), MAKELONG(10, 10));
  // A character the bytes cannot hold shows as the '?' it will be saved as.
  press(body_, Qt::Key_unknown, QString(QChar(0x20AC)));
  EXPECT_EQ(text_of(body_), "ab\r\ncdx\r\ny?");
  // The widget is asked directly, as text_of alone could not tell whether the '?' was put in on
  // typing or only on reading.
  EXPECT_TRUE(qobject_cast<QPlainTextEdit*>(qtwin::widget(body_))->toPlainText().endsWith("y?"));
}

TEST_F(QtEditBoxes, WmCharTypesOverTheSelectionAndMarksTheChange) {
  SetWindowText(body_, "one two\r\nthree");
  SendMessage(body_, EM_SETSEL, 4, 7);
  // The first character replaces the selected "two", and the rest follow at the caret.
  for (char c : std::string("%Left%")) SendMessage(body_, WM_CHAR, WPARAM(static_cast<unsigned char>(c)), 0);
  EXPECT_EQ(text_of(body_), "one %Left%\r\nthree");
  EXPECT_NE(SendMessage(body_, EM_GETMODIFY, 0, 0), 0);
  // The first backspace removes the 0xE9 and the second the whole line end, CR and LF together.
  // The 0xFC therefore lands right behind "%Left%".
  SendMessage(body_, WM_CHAR, '\r', 0);
  SendMessage(body_, WM_CHAR, 0xE9, 0);
  SendMessage(body_, WM_CHAR, '\b', 0);
  SendMessage(body_, WM_CHAR, '\b', 0);
  SendMessage(body_, WM_CHAR, 0xFC, 0);
  EXPECT_EQ(text_of(body_), "one %Left%\xfc\r\nthree");
}

TEST_F(QtEditBoxes, ClipboardMessagesWorkOnTheSelection) {
  SetWindowText(body_, "ab\r\ncd");
  // Offsets 1 to 5 cover "b", the line end and "c", so the cut leaves "ad" with the caret between
  // them. Pasting there restores the text.
  SendMessage(body_, EM_SETSEL, 1, 5);
  SendMessage(body_, WM_CUT, 0, 0);
  EXPECT_EQ(text_of(body_), "ad");
  EXPECT_NE(SendMessage(body_, EM_GETMODIFY, 0, 0), 0);
  SendMessage(body_, WM_PASTE, 0, 0);
  EXPECT_EQ(text_of(body_), "ab\r\ncd");
  SendMessage(body_, EM_SETSEL, 0, 2);
  // Has to come before WM_CLEAR, which deletes the selection without putting it on the clipboard.
  SendMessage(body_, WM_COPY, 0, 0);
  SendMessage(body_, WM_CLEAR, 0, 0);
  EXPECT_EQ(text_of(body_), "\r\ncd");
  EXPECT_EQ(QApplication::clipboard()->text(), "ab");
}

TEST_F(QtEditBoxes, TheBodyTakesNoMoreThanItsLimit) {
  // The limit belongs to the box and holds across the SetWindowText calls that follow.
  SendMessage(body_, EM_LIMITTEXT, 5, 0);
  SetWindowText(body_, "");
  type(body_, "abcdefgh");
  EXPECT_EQ(text_of(body_), "abcde");
  SetWindowText(body_, "abc");
  SendMessage(body_, EM_SETSEL, 3, 3);
  // Three characters and a line end make 5, just the limit. The second Return would need 7 and is
  // dropped whole.
  press(body_, Qt::Key_Return, "\r");  // a line end counts two
  press(body_, Qt::Key_Return, "\r");
  EXPECT_EQ(text_of(body_), "abc\r\n");
  QApplication::clipboard()->setText("1234567");
  SetWindowText(body_, "ab");
  SendMessage(body_, EM_SETSEL, 2, 2);
  // Two characters are there already, so only the first three of the pasted seven go in. A paste
  // is cut to fit and not refused.
  SendMessage(body_, WM_PASTE, 0, 0);
  EXPECT_EQ(text_of(body_), "ab123");
}

TEST_F(QtEditBoxes, TheTitleBoxRefusesWhatWouldNotFitItsWidth) {
  auto* box = qobject_cast<QLineEdit*>(qtwin::widget(title_));
  ASSERT_NE(box, nullptr);
  SetWindowText(title_, "");
  type(title_, std::string(200, 'W'));
  const std::string kept = text_of(title_);
  EXPECT_GT(kept.size(), 3u);
  EXPECT_LT(kept.size(), 200u);
  // Checks the real rule, the measured width of the text, because the number of letters that fit
  // depends on the font.
  EXPECT_LE(box->fontMetrics().horizontalAdvance(box->text()), box->width());
  // Characters sent as messages must meet the same limit as typed keys.
  for (int i = 0; i < 5; ++i) SendMessage(title_, WM_CHAR, 'W', 0);
  EXPECT_EQ(text_of(title_), kept);

  // A title set by the program may be longer; the user can still shorten it.
  SetWindowText(title_, std::string(100, 'W').c_str());
  // Puts the caret at the end without selecting, so the backspace removes one letter. 99 letters
  // are still too wide, so a change that shortens the text has to be let through.
  box->end(false);
  press(title_, Qt::Key_Backspace);
  EXPECT_EQ(text_of(title_), std::string(99, 'W'));
}

TEST_F(QtEditBoxes, GetFocusNamesTheFocusedBox) {
  // Only a visible window can take the focus. Processing events after each step lets the change
  // take effect before GetFocus is asked.
  ShowWindow(host_, SW_SHOWNORMAL);
  QApplication::processEvents();
  SetFocus(body_);
  QApplication::processEvents();
  EXPECT_EQ(GetFocus(), body_);
  // SetFocus returns the box that had the focus before, so this line checks the old owner and
  // moves the focus at once.
  EXPECT_EQ(SetFocus(title_), body_);
  QApplication::processEvents();
  EXPECT_EQ(GetFocus(), title_);
}

}  // namespace
