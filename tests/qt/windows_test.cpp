// Qt backend windows: menu actions, creation and closing, caption geometry, timers, drawing
// outside a paint event and the classic message loop reach the window procedures as messages.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QRegion>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "editor/main_window.h"
#include "editor/recent_files.h"
#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_platform.h"
#include "platform/win.h"

namespace {

struct Seen {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<Seen> seen;
RECT clientAtCreate;
bool destroyOnClose = false;

LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  seen.push_back({hwnd, msg, wParam, lParam});
  if (msg == WM_DESTROY) DestroyWindow(hwnd);  // a second request must change nothing
  if (msg == WM_CREATE) GetClientRect(hwnd, &clientAtCreate);
  if (msg == WM_CLOSE && !destroyOnClose) return 0;
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

int count_of(UINT msg) {
  int n = 0;
  for (const Seen& s : seen) n += s.msg == msg;
  return n;
}

void register_classes() {
  static bool done = false;
  if (done) return;
  done = true;
  WNDCLASS wc{};
  wc.lpfnWndProc = RecordingProc;
  wc.hInstance = qtwin::instance();
  wc.hIcon = LoadIcon(qtwin::instance(), "ClockIco");
  wc.lpszMenuName = "YorvaneEditor";
  wc.lpszClassName = "QtTestMain";
  ASSERT_NE(RegisterClass(&wc), 0);
  wc.lpszMenuName = nullptr;
  wc.lpszClassName = "QtTestPane";
  ASSERT_NE(RegisterClass(&wc), 0);
}

// Runs the event loop until the condition holds; the cap only keeps a broken backend from
// hanging the test run.
template <typename Pred>
bool pump_until(Pred done) {
  QEventLoop loop;
  QTimer poll, cap;
  QObject::connect(&poll, &QTimer::timeout, [&] { if (done()) loop.quit(); });
  QObject::connect(&cap, &QTimer::timeout, &loop, &QEventLoop::quit);
  poll.start(5);
  cap.setSingleShot(true);
  cap.start(10000);
  if (!done()) loop.exec();
  return done();
}

void pump() { QCoreApplication::processEvents(); QCoreApplication::processEvents(); }

class QtWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    register_classes();
    seen.clear();
    destroyOnClose = false;
    main_ = CreateWindow("QtTestMain", "Main", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                         CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, qtwin::instance(), nullptr);
    ASSERT_NE(main_, nullptr);
  }
  void TearDown() override {
    if (IsWindow(main_)) DestroyWindow(main_);
    pump();
  }
  HWND child(DWORD style, int w, int h) {
    return CreateWindow("QtTestPane", "Pane", WS_CHILD | WS_VISIBLE | style, 10, 20, w, h, main_,
                        nullptr, qtwin::instance(), nullptr);
  }
  QAction* action_named(const QString& text) {
    for (QAction* a : qtwin::widget(main_)->findChildren<QAction*>())
      if (a->text() == text) return a;
    return nullptr;
  }
  HWND main_ = nullptr;
};

TEST_F(QtWindows, CreateSendsWmCreateInsideTheCallWithTheClientSizeKnown) {
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front().msg, UINT(WM_CREATE));
  EXPECT_GT(clientAtCreate.right, 0);
  EXPECT_GT(clientAtCreate.bottom, 0);
}

TEST_F(QtWindows, MenuActionsSendTheirIdsAsWmCommand) {
  const struct {
    const char* text;
    WPARAM id;
  } cases[] = {{"&New", 301}, {"Save &as", 304}, {"Cu&t", 308}, {"Fiel&d Edit", 101}, {"&About", 307}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    QAction* a = action_named(c.text);
    ASSERT_NE(a, nullptr);
    seen.clear();
    a->trigger();
    ASSERT_EQ(count_of(WM_COMMAND), 1);
    EXPECT_EQ(seen.back().wParam, c.id);
  }
}

// The list submenu takes what the program gives it, at most its template's number of entries,
// and each entry sends its own command; empty, it is greyed.
TEST_F(QtWindows, AListSubmenuShowsTheProgramsEntries) {
  QMenu* list = nullptr;
  for (QMenu* m : qtwin::widget(main_)->findChildren<QMenu*>())
    if (m->title() == "Open &Recent") list = m;
  ASSERT_NE(list, nullptr);
  EXPECT_FALSE(list->isEnabled());
  const std::string long_name = "&3 /" + std::string(300, 'x') + ".DAT";
  const char* entries[] = {"&1 /data/one.DAT", "&2 /data/caf\xC3\xA9.DAT", long_name.c_str(),
                           "4", "5", "6", "7", "8", "9", "10"};
  ASSERT_TRUE(SetMenuList(main_, IDM_RECENT, entries, 10));
  EXPECT_TRUE(list->isEnabled());
  ASSERT_EQ(list->actions().size(), kRecentFiles);
  EXPECT_EQ(list->actions()[0]->text(), "&1 /data/one.DAT");
  EXPECT_EQ(list->actions()[1]->text(), QString::fromUtf8("&2 /data/café.DAT"));
  EXPECT_LT(list->actions()[2]->text().size(), int(long_name.size())) << "shortened in its middle";
  EXPECT_TRUE(list->actions()[2]->text().endsWith("x.DAT"));
  EXPECT_EQ(list->actions()[2]->toolTip().size(), int(long_name.size()) - 1);  // whole, no "&"
  seen.clear();
  list->actions()[1]->trigger();
  ASSERT_EQ(count_of(WM_COMMAND), 1);
  EXPECT_EQ(seen.back().wParam, WPARAM(IDM_RECENT + 2));
  ASSERT_TRUE(SetMenuList(main_, IDM_RECENT, nullptr, 0));
  EXPECT_TRUE(list->actions().isEmpty());
  EXPECT_FALSE(list->isEnabled());
  EXPECT_FALSE(SetMenuList(main_, IDM_NEW, entries, 1)) << "not a list submenu";
}

// Settings keep their bytes as given; a missing key gives the default, a null value removes.
TEST(QtSettings, ValuesRoundTripAsBytes) {
  const char* value = "/d\xE9j\xC3\xA0/\x01\xFF.DAT";
  ASSERT_TRUE(WriteProfileString("QtTest", "Bytes", value));
  char buffer[64];
  EXPECT_EQ(GetProfileString("QtTest", "Bytes", "", buffer, sizeof buffer), DWORD(strlen(value)));
  EXPECT_STREQ(buffer, value);
  EXPECT_EQ(GetProfileString("QtTest", "Bytes", "", buffer, 4), 3u);
  EXPECT_STREQ(buffer, "/d\xE9");
  ASSERT_TRUE(WriteProfileString("QtTest", "Bytes", nullptr));
  EXPECT_EQ(GetProfileString("QtTest", "Bytes", "none", buffer, sizeof buffer), 4u);
  EXPECT_STREQ(buffer, "none");
}

TEST_F(QtWindows, MenuShowsKeyNamesAndKeepsFieldEditOnTheBar) {
  QAction* cut = action_named("Cu&t");
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(cut->shortcut().toString(), "Ctrl+X");
  auto* bar = qtwin::widget(main_)->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  QStringList top;
  for (QAction* a : bar->actions()) top << a->text();
  EXPECT_EQ(top, QStringList({"&File", "&Edit", "&View", "Fiel&d Edit", "Forma&t codes", "&Help"}));
}

// A window of default place and size comes back with the place, size and maximised state its
// class had when the last one closed; a window placed by the program is left where it is put.
TEST_F(QtWindows, ATopLevelWindowComesBackAsItWasClosed) {
  for (bool maximised : {false, true}) {
    SCOPED_TRACE(maximised);
    ShowWindow(main_, SW_SHOWNORMAL);
    QWidget* top = qtwin::widget(main_);
    top->setGeometry(70, 60, 530, 410);
    if (maximised) top->showMaximized();
    pump();
    const QRect normal = top->normalGeometry();
    DestroyWindow(main_);
    main_ = CreateWindow("QtTestMain", "Main", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                         CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, qtwin::instance(), nullptr);
    ShowWindow(main_, SW_SHOWNORMAL);
    pump();
    top = qtwin::widget(main_);
    EXPECT_EQ(top->isMaximized(), maximised);
    EXPECT_EQ(top->normalGeometry().size(), normal.size());
    if (!maximised) {
      EXPECT_EQ(top->geometry(), normal);
    }
    top->showNormal();
    pump();
  }
  HWND placed = CreateWindow("QtTestMain", "Placed", WS_OVERLAPPEDWINDOW, 10, 20, 300, 200, nullptr,
                             nullptr, qtwin::instance(), nullptr);
  EXPECT_EQ(qtwin::widget(placed)->pos(), QPoint(10, 20));
  DestroyWindow(placed);
}

TEST_F(QtWindows, CloseButtonAsksTheProcedureAndDestroyWindowCloses) {
  ShowWindow(main_, SW_SHOWNORMAL);
  qtwin::widget(main_)->close();
  EXPECT_EQ(count_of(WM_CLOSE), 1);
  EXPECT_TRUE(IsWindow(main_));
  destroyOnClose = true;
  qtwin::widget(main_)->close();
  EXPECT_FALSE(IsWindow(main_));
  EXPECT_EQ(count_of(WM_DESTROY), 1);
}

TEST_F(QtWindows, ComingToTheFrontAndLeavingItAreWmActivateOnTheNextTurnOfTheLoop) {
  ShowWindow(main_, SW_SHOWNORMAL);
  const struct {
    QEvent::Type type;
    WPARAM state;
  } cases[] = {{QEvent::WindowActivate, WA_ACTIVE}, {QEvent::WindowDeactivate, WA_INACTIVE}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    pump();
    seen.clear();
    QEvent event(c.type);
    QCoreApplication::sendEvent(qtwin::widget(main_), &event);
    EXPECT_EQ(count_of(WM_ACTIVATE), 0) << "told inside the window system's own event";
    ASSERT_TRUE(pump_until([] { return count_of(WM_ACTIVATE) > 0; }));
    EXPECT_EQ(count_of(WM_ACTIVATE), 1);
    for (const Seen& s : seen)
      if (s.msg == WM_ACTIVATE) EXPECT_EQ(s.wParam, c.state);
  }
}

TEST_F(QtWindows, DestroyingAParentDestroysItsChildren) {
  HWND pane = child(WS_CAPTION, 100, 80);
  ASSERT_TRUE(IsWindow(pane));
  seen.clear();
  DestroyWindow(main_);
  EXPECT_FALSE(IsWindow(pane));
  ASSERT_EQ(count_of(WM_DESTROY), 2);
  EXPECT_EQ(seen[0].hwnd, main_);  // the parent hears it first
}

TEST_F(QtWindows, CaptionIsPartOfTheOuterRectangle) {
  HWND pane = child(WS_CAPTION, 200, 100);
  RECT outer, inner;
  GetWindowRect(pane, &outer);
  GetClientRect(pane, &inner);
  EXPECT_EQ(outer.left, 10);
  EXPECT_EQ(outer.top, 20);
  EXPECT_EQ(outer.right - outer.left, 200);
  EXPECT_EQ(outer.bottom - outer.top, 100);
  EXPECT_EQ(inner.left, 0);
  EXPECT_LT(inner.right, 200);
  EXPECT_LT(inner.bottom + 10, 100);  // a caption strip takes more than a frame
  const int frameW = 200 - inner.right, frameH = 100 - inner.bottom;

  seen.clear();
  SetWindowPos(pane, nullptr, 30, 40, 300, 150, SWP_NOZORDER | SWP_NOACTIVATE);
  GetWindowRect(pane, &outer);
  GetClientRect(pane, &inner);
  EXPECT_EQ(outer.left, 30);
  EXPECT_EQ(outer.top, 40);
  EXPECT_EQ(inner.right, 300 - frameW);
  EXPECT_EQ(inner.bottom, 150 - frameH);
  ASSERT_EQ(count_of(WM_SIZE), 1);
  EXPECT_EQ(seen.back().lParam, LPARAM(MAKELONG(WORD(inner.right), WORD(inner.bottom))));
}

TEST_F(QtWindows, TimerDeliversWmTimerWithItsIdToTheWindowOrTheCallback) {
  static std::vector<WPARAM> ticks;
  ticks.clear();
  TIMERPROC callback = [](HWND, UINT msg, WPARAM id, LPARAM) -> LRESULT {
    if (msg == WM_TIMER) ticks.push_back(id);
    return 0;
  };
  SetTimer(main_, 7, 5, nullptr);
  SetTimer(main_, 401, 5, callback);
  ASSERT_TRUE(pump_until([] { return count_of(WM_TIMER) >= 2 && ticks.size() >= 2; }));
  for (const Seen& s : seen) {
    if (s.msg == WM_TIMER) {
      EXPECT_EQ(s.wParam, WPARAM(7));
    }
  }
  for (WPARAM id : ticks) EXPECT_EQ(id, WPARAM(401));
  EXPECT_TRUE(KillTimer(main_, 7));
  EXPECT_TRUE(KillTimer(main_, 401));
  EXPECT_FALSE(KillTimer(main_, 401));
}

TEST_F(QtWindows, InvalidateRectBecomesOneWmPaintFromTheEventLoop) {
  ShowWindow(main_, SW_SHOWNORMAL);
  pump();
  seen.clear();
  InvalidateRect(main_, nullptr, TRUE);
  InvalidateRect(main_, nullptr, TRUE);
  EXPECT_EQ(count_of(WM_PAINT), 0);  // not inside the call
  pump();
  EXPECT_EQ(count_of(WM_PAINT), 1);
  pump();
  EXPECT_EQ(count_of(WM_PAINT), 1);  // a validated window is not painted again
}

// Dark pixels inside the rectangle of the widget's grab.
int dark_pixels(const QImage& img, const QRect& r) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (img.valid(x, y) && qGray(img.pixel(x, y)) < 96) ++n;
  return n;
}

TEST_F(QtWindows, TextOutThroughGetDcOutsideAPaintShowsAndStays) {
  HWND pane = child(WS_CAPTION, 300, 120);
  ShowWindow(main_, SW_SHOWNORMAL);
  pump();  // the first paint erases the client area

  HDC dc = GetDC(pane);
  TEXTMETRIC tm;
  ASSERT_TRUE(GetTextMetrics(dc, &tm));
  const char text[] = "MWMWMW";
  const int width = LOWORD(GetTextExtent(dc, text, 6));
  EXPECT_TRUE(TextOut(dc, 20, 30, text, 6));
  ReleaseDC(pane, dc);
  pump();

  RECT outer, inner;
  GetWindowRect(pane, &outer);
  GetClientRect(pane, &inner);
  const int frame = (outer.right - outer.left - inner.right) / 2;
  const int caption = outer.bottom - outer.top - inner.bottom - 2 * frame;
  const QPoint origin(frame, frame + caption);  // the client area inside the widget
  const QImage img = qtwin::widget(pane)->grab().toImage();
  const QRect cell(origin + QPoint(20, 30), QSize(width, tm.tmHeight));
  EXPECT_GT(dark_pixels(img, cell), 20);
  EXPECT_EQ(dark_pixels(img, QRect(origin + QPoint(20, 30 + tm.tmHeight + 2), QSize(width, tm.tmHeight))), 0);
}

// A surface is painted in parts (the parts of a window that its children leave, an exposed
// corner): each part shows the window's image pixel for pixel, however tall, and nothing is drawn
// outside the parts; for a small pane's image and for one large enough to be kept in a mapping of
// its own.
TEST_F(QtWindows, EachPaintedPartShowsTheWindowsImageExactly) {
  SetWindowPos(main_, nullptr, 0, 0, 1000, 700, SWP_NOMOVE | SWP_NOZORDER);
  for (const QSize pane_size : {QSize(300, 360), QSize(900, 560)}) {
    SCOPED_TRACE(testing::Message() << "pane " << pane_size.width() << "x" << pane_size.height());
    HWND pane = child(0, pane_size.width(), pane_size.height());
    ShowWindow(main_, SW_SHOWNORMAL);
    pump();
    ClientWidget* surface = pane->client;
    ASSERT_NE(surface, nullptr);
    QImage& image = surface->backing();
    ASSERT_FALSE(image.isNull());
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        image.setPixel(x, y, qRgb(x % 256, y % 256, (x * 7 + y * 3) % 256));

    const QPoint origin = surface->client_rect().topLeft() + surface->kept().topLeft();
    const QRect kept(origin, image.size());
    const int w = kept.width(), h = kept.height();
    QRegion parts(QRect(0, 0, w, h / 3));
    parts += QRect(20, h / 3, w / 3, h - h / 3);        // taller than any band the drawing might use
    parts += QRect(w / 2 + 1, h / 3 + 13, w / 3 - 3, h - h / 3 - 13);  // odd edges
    parts += QRect(w / 2, h - 1, 1, 1);                 // one pixel
    parts = parts.translated(origin) & kept;
    constexpr QRgb kUntouched = 0xFF123456;
    QImage shown(surface->size(), QImage::Format_ARGB32_Premultiplied);
    shown.fill(kUntouched);
    surface->render(&shown, QPoint(), parts);

    int wrong = 0;
    for (int y = 0; y < shown.height(); ++y) {
      for (int x = 0; x < shown.width(); ++x) {
        const QPoint at(x, y);
        const QRgb want = parts.contains(at) ? image.pixel(at - origin) | 0xFF000000 : kUntouched;
        if (shown.pixel(at) != want && ++wrong <= 5)
          ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << shown.pixel(at)
                        << ", not " << want;
      }
    }
    EXPECT_EQ(wrong, 0);
    DestroyWindow(pane);
    pump();
  }
}

TEST_F(QtWindows, TextOutIsOpaqueSoBlanksCoverEarlierText) {
  HWND pane = child(0, 300, 120);
  ShowWindow(main_, SW_SHOWNORMAL);
  pump();
  HDC dc = GetDC(pane);
  TextOut(dc, 5, 5, "XX", 2);
  TextOut(dc, 5, 5, "        ", 8);
  const int width = LOWORD(GetTextExtent(dc, "XX", 2));
  ASSERT_LT(width, LOWORD(GetTextExtent(dc, "        ", 8)));
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  ReleaseDC(pane, dc);
  const QImage img = qtwin::widget(pane)->grab().toImage();
  EXPECT_EQ(dark_pixels(img, QRect(5, 5, width, tm.tmHeight)), 0);
}

TEST_F(QtWindows, TextExtentMeasuresEveryByteLineBreaksIncluded) {
  HDC dc = GetDC(main_);
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  EXPECT_GT(tm.tmHeight, 0);
  EXPECT_GE(tm.tmExternalLeading, 0);
  EXPECT_EQ(GetTextExtent(dc, "abc", 0), MAKELONG(0, WORD(tm.tmHeight)));
  EXPECT_EQ(HIWORD(GetTextExtent(dc, "abc", 3)), tm.tmHeight);
  EXPECT_GT(LOWORD(GetTextExtent(dc, "ab\r\ncd", 6)), LOWORD(GetTextExtent(dc, "abcd", 4)));
  EXPECT_GT(LOWORD(GetTextExtent(dc, "\xe9\xff", 2)), 0);
  ReleaseDC(main_, dc);
}

// The layout leans on this: each byte keeps its own advance and the sum is rounded once, so n
// bytes never measure more than n times one pixel over the widest single byte.
TEST_F(QtWindows, TextExtentNeverPassesTheWidestByteAndAPixelPerByte) {
  HDC dc = GetDC(main_);
  int widest = 0;
  for (int b = 0; b < 256; ++b) {
    const char c = char(b);
    widest = std::max(widest, int(LOWORD(GetTextExtent(dc, &c, 1))));
  }
  ASSERT_GT(widest, 0);
  std::string text;
  const auto check = [&] {
    const int n = int(text.size());
    EXPECT_LE(LOWORD(GetTextExtent(dc, text.data(), n)), n * (widest + 1)) << n << " bytes";
  };
  for (int b = 0; b < 256; ++b)  // one byte repeated: the rounding of its advance adds up most
    for (int n : {1, 2, 3, 7, 50, 299}) {
      text.assign(size_t(n), char(b));
      check();
    }
  uint32_t seed = 7;
  for (int k = 0; k < 2000; ++k) {  // mixed bytes of every length up to the measured 299
    text.resize(size_t(1 + k % 299));
    for (char& c : text) {
      seed = seed * 1103515245u + 12345u;
      c = char(seed >> 24);
    }
    check();
  }
  ReleaseDC(main_, dc);
}

TEST_F(QtWindows, GetMessageReturnsPostedMessagesThenZeroOnQuit) {
  PostMessage(main_, WM_USER + 5, 1, 2);
  MSG m{};
  ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
  EXPECT_EQ(m.hwnd, main_);
  EXPECT_EQ(m.message, UINT(WM_USER + 5));
  seen.clear();
  DispatchMessage(&m);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].lParam, 2);

  // A quit asked for from a tick, while GetMessage waits for events, ends the loop.
  TIMERPROC quitter = [](HWND hwnd, UINT, WPARAM id, LPARAM) -> LRESULT {
    KillTimer(hwnd, UINT(id));
    PostQuitMessage(3);
    return 0;
  };
  SetTimer(main_, 9, 5, quitter);
  EXPECT_FALSE(GetMessage(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, UINT(WM_QUIT));
  EXPECT_EQ(m.wParam, WPARAM(3));
}

TEST_F(QtWindows, UnknownClassesAndDeadHandlesAreRefused) {
  EXPECT_EQ(CreateWindow("NoSuchClass", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  HWND pane = child(0, 50, 50);
  DestroyWindow(pane);
  RECT r{1, 2, 3, 4};
  EXPECT_FALSE(GetWindowRect(pane, &r));
  EXPECT_EQ(SendMessage(pane, WM_USER, 0, 0), 0);
  EXPECT_FALSE(SetWindowText(pane, "x"));
  char buf[4] = "abc";
  EXPECT_EQ(GetWindowText(pane, buf, 4), 0);
  EXPECT_STREQ(buf, "");
}

TEST_F(QtWindows, DrawingCallsTakeBadInputWithoutHarm) {
  HWND empty = child(0, 0, 0);
  HDC dc = GetDC(empty);
  EXPECT_TRUE(TextOut(dc, 0, 0, "abc", 3));  // no room: nothing drawn
  EXPECT_FALSE(TextOut(dc, 0, 0, nullptr, 3));
  EXPECT_FALSE(TextOut(dc, 0, 0, "abc", -1));
  EXPECT_EQ(LOWORD(GetTextExtent(dc, "abc", -5)), 0);
  EXPECT_EQ(GetTextExtent(nullptr, "abc", 3), 0u);
  TEXTMETRIC tm;
  EXPECT_FALSE(GetTextMetrics(nullptr, &tm));
  DestroyWindow(empty);
  EXPECT_TRUE(TextOut(dc, 0, 0, "abc", 3));  // the window is gone: nothing to draw on
  ReleaseDC(empty, dc);
}

TEST_F(QtWindows, WindowTextIsTheTitleAndIsCutToTheBuffer) {
  SetWindowText(main_, "Yorvane - C:\\X.DAT");
  EXPECT_EQ(qtwin::widget(main_)->windowTitle(), "Yorvane - C:\\X.DAT");
  EXPECT_EQ(GetWindowTextLength(main_), 18);
  char buf[8];
  EXPECT_EQ(GetWindowText(main_, buf, 8), 7);
  EXPECT_STREQ(buf, "Yorvane");
}

// File names on the desktop are UTF-8, and so is the title's dash; bytes of a caption that are
// not UTF-8 show as replacement characters, the rest as it is. A child's caption strip stays
// Latin-1 throughout.
TEST_F(QtWindows, ATopLevelTitleShowsUtf8AndUndecodableBytesReplaced) {
  struct Case {
    const char* bytes;
    QString shown;
  };
  const Case cases[] = {
      {"caf\xC3\xA9.dat \xE2\x80\x94 Yorvane Editor", QString::fromUtf8("café.dat — Yorvane Editor")},
      {"caf\xE9.dat \xE2\x80\x94 Yorvane Editor",
       QString::fromUtf8("caf\xEF\xBF\xBD.dat — Yorvane Editor")},
  };
  for (const Case& c : cases) {
    SetWindowText(main_, c.bytes);
    EXPECT_EQ(qtwin::widget(main_)->windowTitle(), c.shown);
    EXPECT_EQ(GetWindowTextLength(main_), int(strlen(c.bytes)));  // the bytes come back as given
  }
}

}  // namespace

// The text a run is drawn and read in: UTF-8 characters as themselves (those beyond the 16-bit
// range as a surrogate pair), a byte that is not UTF-8 as its Windows-1252 character, a control
// character drawn as a blank.
TEST(QtText, RunsAreDrawnInTheirCharacters) {
  struct Case {
    std::string bytes;
    std::u16string drawn;
  } const cases[] = {
      {"Days 12", u"Days 12"},
      {"Gr\xC3\xBC\xC3\x9F" "e", u"Grüße"},
      {"\xE6\x97\xA5\xE6\x9C\xAC", u"日本"},
      {"a\xF0\x9F\x98\x80z", u"a\U0001F600z"},
      {"\x80 5", u"€ 5"},
      {std::string("a\tb\x7F", 4), u"a b "},
  };
  for (const Case& c : cases) {
    const QString want = QString::fromStdU16String(c.drawn);
    EXPECT_EQ(drawn_text(c.bytes.data(), int(c.bytes.size())), want) << c.bytes;
    if (c.bytes.find_first_of("\t\x7F") == std::string::npos) {
      EXPECT_EQ(qt_text(c.bytes), want) << c.bytes;
    }
  }
}
