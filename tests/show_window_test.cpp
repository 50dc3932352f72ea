// The display's window, offscreen: the block with its border fills the window in the file's
// colours with black around it, blinking text hides in the second half, the pointer is hidden,
// and Esc or q close the window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <string>

#include "show/display.h"
#include "show/window.h"

namespace {

constexpr clock_reading kAt{2026, 12, 10, 9, 30, 15};
constexpr QRgb kBlue = 0xFF0000AA;  // BK_BLUE of the PC palette
constexpr QRgb kBlack = 0xFF000000;

class Window : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "show_window_test";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
  }
  void Open(const char* file) {
    std::string error;
    ASSERT_TRUE(display_open(std::string(YV_SOURCE_DIR) + "/" + file, &kAt, &error)) << error;
  }
  static QImage Grab(ShowWindow& w) { return w.grab().toImage(); }
  // The share of the columns of row y whose pixel is the colour c.
  static double RowShare(const QImage& img, int y, QRgb c) {
    int n = 0;
    for (int x = 0; x < img.width(); ++x) n += img.pixel(x, y) == c;
    return double(n) / img.width();
  }
};

TEST_F(Window, TheBoxFillsTheWindowInItsColoursWithBlackAround) {
  Open("examples/wall_countdown.dat");
  ShowWindow w;
  w.resize(1000, 700);
  const QImage img = Grab(w);
  // The box takes the whole width but a cell at either side, and not the whole height.
  EXPECT_GT(RowShare(img, img.height() / 2, kBlue), 0.6);
  EXPECT_EQ(img.pixel(0, img.height() / 2), kBlack);
  EXPECT_EQ(img.pixel(img.width() / 2, 0), kBlack);
  EXPECT_EQ(img.pixel(img.width() / 2, img.height() - 1), kBlack);
  // The larger the window, the larger the letters.
  const int small = w.cell_font().pixelSize();
  w.resize(2000, 1400);
  Grab(w);
  EXPECT_GT(w.cell_font().pixelSize(), small * 3 / 2);
}

TEST_F(Window, BlinkingTextHidesInTheSecondHalfOfASecond) {
  Open("tests/show/palette.dat");
  ShowWindow w;
  w.resize(1000, 700);
  blink_shown = true;
  const QImage shown = Grab(w);
  blink_shown = false;
  const QImage hidden = Grab(w);
  EXPECT_NE(shown, hidden);
  // A file without blinking text looks the same in both halves.
  Open("examples/wall_countdown.dat");
  blink_shown = true;
  const QImage steady = Grab(w);
  blink_shown = false;
  EXPECT_EQ(steady, Grab(w));
}

TEST_F(Window, ThePointerHidesAndEscOrQClose) {
  Open("examples/christmas.dat");
  for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Q}) {
    ShowWindow w;
    EXPECT_EQ(w.cursor().shape(), Qt::BlankCursor);
    w.show();
    ASSERT_TRUE(w.isVisible());
    QTest::keyClick(&w, key);
    EXPECT_FALSE(w.isVisible()) << key;
  }
}

// Alt with a key, or another key, closes nothing; with --kiosk neither Esc nor q does.
TEST_F(Window, OnlyEscOrQAloneCloseAndAKioskNoKey) {
  Open("examples/christmas.dat");
  struct Press {
    bool kiosk;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  } const presses[] = {
      {false, Qt::Key_X, Qt::AltModifier}, {false, Qt::Key_Q, Qt::AltModifier},
      {false, Qt::Key_Home, Qt::NoModifier}, {false, Qt::Key_Escape, Qt::ControlModifier},
      {true, Qt::Key_Escape, Qt::NoModifier}, {true, Qt::Key_Q, Qt::NoModifier},
  };
  for (const Press& p : presses) {
    show_kiosk = p.kiosk;
    ShowWindow w;
    w.show();
    QTest::keyClick(&w, p.key, p.modifiers);
    EXPECT_TRUE(w.isVisible()) << p.key << " kiosk " << p.kiosk;
  }
  show_kiosk = false;
}

// A tick repaints the cells that changed: the second of a clock, the blinking text in its half;
// a tick that changes nothing repaints nothing.
TEST_F(Window, ATickRepaintsOnlyTheCellsThatChanged) {
  Open("tests/show/clock.dat");
  ShowWindow w;
  w.resize(1920, 1080);
  blink_shown = true;
  w.repaint_changes();
  w.repaint_changes();
  EXPECT_TRUE(w.last_repaint().isEmpty());
  QImage screen = Grab(w);
  --ticked_second;  // the next second
  display_advance();
  blink_shown = true;
  w.repaint_changes();
  const QRect changed = w.last_repaint().boundingRect();
  ASSERT_FALSE(changed.isEmpty());
  EXPECT_LT(changed.width(), w.width() / 8) << "the seconds' digits, not the line";
  EXPECT_LT(changed.height(), w.height() / 4);
  // The screen of the second before with only that region painted again is the new second's.
  QPainter onto(&screen);
  w.render(&onto, changed.topLeft(), w.last_repaint());
  onto.end();
  EXPECT_EQ(screen, Grab(w));
  blink_shown = true;  // whichever half of the real second the tick fell in
  w.repaint_changes();
  blink_shown = false;
  w.repaint_changes();
  EXPECT_FALSE(w.last_repaint().isEmpty()) << "the blinking word hides";
  EXPECT_LT(w.last_repaint().boundingRect().width(), w.width() / 4);
  blink_shown = true;
}

// The half of a blink within a second changes the blinking cells of the frame that second
// composed, and they come out as a frame composed anew in that half would: in both halves, with
// the blinking text in colours, beside a border, in wide characters and under a notice.
TEST_F(Window, AHalfOfTheBlinkLooksAsAFrameComposedInIt) {
  for (const char* file : {"tests/show/palette.dat", "tests/show/clock.dat"}) {
    Open(file);
    ShowWindow w;
    w.resize(1280, 720);
    for (bool half : {true, false, true, false}) {
      blink_shown = half;
      w.repaint_changes();
      const QImage ticked = Grab(w);   // the paint the tick asked for: the frame it changed
      const QImage anew = Grab(w);     // any other paint: a frame composed anew
      EXPECT_EQ(ticked, anew) << file << (half ? ": shown" : ": hidden");
    }
  }
  blink_shown = true;
}

// A new second composes again only what changed, in whichever half of the blink it comes: the
// frame it paints is the frame composed anew in that half, the blinking text shown or hidden
// as that half has it, whichever half the second before was painted in.
TEST_F(Window, ANewSecondInEitherHalfOfTheBlinkLooksAsAFrameComposedInIt) {
  for (const char* file : {"tests/show/clock.dat", "tests/show/palette.dat"}) {
    for (const bool before : {false, true}) {
      for (const bool after : {true, false}) {
        Open(file);
        ShowWindow w;
        w.resize(1280, 720);
        blink_shown = before;
        w.repaint_changes();
        (void)Grab(w);
        --ticked_second;  // the next second
        display_advance();
        blink_shown = after;
        w.repaint_changes();
        const QImage ticked = Grab(w);  // the paint the tick asked for: the frame it changed
        const QImage anew = Grab(w);    // any other paint: a frame composed anew
        EXPECT_EQ(ticked, anew) << file << (before ? ": shown" : ": hidden") << " then "
                                << (after ? "shown" : "hidden");
      }
    }
  }
  blink_shown = true;
}

// Full screen without a window manager too: the window's own place and size are the screen's.
TEST_F(Window, ShownFullScreenItCoversTheScreenEvenWhereTheStateIsNotHeeded) {
  Open("examples/christmas.dat");
  ShowWindow w;
  w.show_full_screen();
  EXPECT_TRUE(w.isFullScreen());
  EXPECT_EQ(w.normalGeometry(), w.screen()->geometry());
  w.close();
}

}  // namespace
