// Fuzz target: a data text compiled and laid out with its lines handed to the display's screen,
// composed on grids of several sizes (the block cut at every edge, the border fitted or round
// the screen, blinking shown and hidden, a notice), and written as a --once frame.
#include <cstdint>
#include <string>

#include "dates/local_time.h"
#include "fuzz/fuzz_support.h"
#include "markup/scanner.h"
#include "platform/headless/headless.h"
#include "preview/layout.h"
#include "show/ansi_frame.h"
#include "screen/screen.h"

namespace {

// Fails unless every cell holds a colour of the palette (a dark one behind) and a border piece
// only in a style the screen draws.
void check_grid(const grid& g, int cols, int rows) {
  if (g.cols != cols || g.rows != rows || g.cells.size() != size_t(cols) * size_t(rows))
    fuzz::fail("the grid is not the size asked for");
  for (const cell& c : g.cells) {
    if (c.fg >= kPaletteSize || c.bg >= kDarkColours) fuzz::fail("a cell's colour is outside the palette");
    if (c.part != piece::none && (c.style < kStyleThin || c.style > kStyleSingleTop))
      fuzz::fail("a border piece has no style");
  }
}

// Fails unless the frame is rows lines and every control byte in it is a line end or begins one
// of the frame's own colour sequences: no byte of the data text may steer the terminal.
void check_frame(const std::string& f, int rows) {
  int lines = 0;
  for (size_t i = 0; i < f.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(f[i]);
    if (c == '\n') {
      ++lines;
    } else if (c == 0x1B) {
      size_t e = i + 1;
      if (e >= f.size() || f[e] != '[') fuzz::fail("an escape that is not a colour sequence");
      for (++e; e < f.size() && ((f[e] >= '0' && f[e] <= '9') || f[e] == ';'); ++e) {
      }
      if (e >= f.size() || f[e] != 'm') fuzz::fail("an escape that is not a colour sequence");
      i = e;
    } else if (c < 0x20 || c == 0x7F) {
      fuzz::fail("a control byte reaches the terminal");
    }
  }
  if (lines != rows) fuzz::fail("the frame has not one line per row");
}

}  // namespace

FUZZ_TARGET(show_input) {
  const fuzz::RenderInput in = fuzz::compile_render_input(data, size);
  lsink = &kScreenSink;
  screen_reset_block();
  render_ob(0);
  screen_begin_walk();
  render_ob(1);
  screen_end_walk();
  lsink = nullptr;
  headless::clear_text_outs();
  // The sizes: one cell, a strip, the --once default, a tall narrow screen, and one the input's
  // length picks.
  const int sizes[][2] = {{1, 1}, {3, 2}, {80, 25}, {7, 40}, {1 + int(size % 200), 1 + int(size / 7 % 60)}};
  grid g;
  for (const auto& s : sizes) {
    for (bool blink : {true, false}) {
      compose(&g, s[0], s[1], blink, blink ? "" : in.zone);
      check_grid(g, s[0], s[1]);
    }
    check_frame(ansi_frame(g), s[1]);
  }
  zone_reset();
  return 0;
}
