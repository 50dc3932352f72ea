// The display in a full-screen Qt window, for a wall display or a kiosk: the same cells in a
// monospace font scaled so that the text block fills the screen, black around it.
#pragma once

#include <QHash>
#include <QFont>
#include <QImage>
#include <QRegion>
#include <QSize>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <vector>

#include "screen/grid.h"
#include "screen/screen.h"

// The window of the display: it ticks with the display, repainting the cells that changed, hides
// the pointer, and closes on Esc or q (no key with --kiosk).
class ShowWindow : public QWidget {
 public:
  ShowWindow();
  const QFont& cell_font() const { return font_; }
  // Shows the window over the whole screen: in the full-screen state that a window manager
  // honours, and in the screen's own place and size, which is all an X server without one (a
  // kiosk's) heeds. False when there is no screen.
  bool show_full_screen();
  // What the last tick asked to be repainted: the cells that changed, or the whole window.
  const QRegion& last_repaint() const { return last_repaint_; }
  // One tick's repaint, as the timer does it: the frame composed and compared with the last.
  void repaint_changes();
  void add_blinking(grid* g, bool shown);
  void add_blinking_spans();
  template <typename Run>
  void add_changed_runs(const cell* now, const cell* was, const row_cells& span, const Run& run);
  template <typename Run>
  void compose_changed_spans(bool shown, const std::string& notice, const Run& run);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void paintEvent(QPaintEvent*) override;

 private:
  void tick();
  // The largest font whose cells hold the block with its margin and border, and the grid of as
  // many such cells as the window holds, centred in it.
  void fit();

  const QImage& glyph(char32_t c, uint8_t fg);

  QFont font_;
  // Each character drawn so far in each colour, in the font in force; a wide one two cells wide.
  QHash<uint64_t, QImage> glyphs_;
  double aspect_ = 0.5;            // a cell's width over its height
  double height_per_pixel_ = 1.2;  // a cell's height over the font's pixel size
  QSize fitted_for_, fitted_size_;  // the block and window sizes the font was last fitted to
  QTimer timer_;
  grid grid_;    // the frame last painted
  grid ticked_;  // the frame of the last tick, which the next is compared with
  grid next_;    // the room the next tick's frame is composed in
  bool ticked_blink_ = true;  // the half of the second ticked_ was composed in
  bool fresh_ = false;        // ticked_ is the frame the next paint shows: a tick composed it
  uint64_t composed_serial_ = ~uint64_t(0);  // display_serial when ticked_ was composed
  struct blinking_cell {
    size_t at;     // the cell's place in ticked_
    char32_t ch;   // what it shows in the half the blinking text shows
  };
  std::vector<blinking_cell> blinking_;  // ticked_'s blinking cells, in their order
  frame_inputs ticked_inputs_;  // what ticked_ was composed from (with the blinking text showing)
  frame_inputs next_inputs_;    // the room the next tick's inputs are taken in
  std::vector<row_cells> changed_spans_;  // the cells a tick composes again
  std::vector<cell> old_row_;  // a row's cells as they were before they were composed again
  QRegion last_repaint_;
  int cw_ = 1, ch_ = 1, cols_ = 0, rows_ = 0, x0_ = 0, y0_ = 0;
};

// Runs the display in a full-screen window until Esc or q (or the window is closed). Returns the
// exit status; a display that cannot be reached or has no screen is said in one line on standard
// error, with the status of a display that cannot be used.
int run_window(char* program);
