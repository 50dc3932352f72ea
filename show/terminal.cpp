// The display on a terminal, through ncurses: the terminal's own size, redrawn on resize, in 16
// colours, the nearest 8 or none as the terminal has them; q, Esc or Ctrl+C leave.
#define NCURSES_WIDECHAR 1
#include "show/terminal.h"

#include <curses.h>
#include <langinfo.h>
#include <unistd.h>

#include <csignal>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/cli.h"
#include "show/display.h"
#include "screen/grid.h"

grid term_frame;
grid term_shown;
terminal_caps term_caps;
SCREEN* term_screen = nullptr;
volatile std::sig_atomic_t stop_signal = 0;

namespace {

constexpr int kEscDelayMs = 25;   // how long a lone Esc waits for the rest of a key's sequence
constexpr int kKeyEsc = 27;
constexpr int kKeyCtrlC = 3;
constexpr int kExitSignalBase = 128;

void on_stop_signal(int sig) { stop_signal = sig; }

// SIGINT, SIGTERM and SIGHUP end the display through its own exit path, so that the terminal is
// given back; they interrupt the wait for a key rather than restarting it.
void catch_stop_signals() {
  struct sigaction sa {};
  sa.sa_handler = on_stop_signal;
  sigemptyset(&sa.sa_mask);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &sa, nullptr);
}

void find_caps() {
  term_caps.unicode = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  if (!has_colors() || start_color() == ERR || COLORS < kDarkColours) return;
  term_caps.sixteen = COLORS >= kPaletteSize && COLOR_PAIRS > kPaletteSize * kDarkColours;
  term_caps.colours = term_caps.sixteen || COLOR_PAIRS >= kDarkColours * kDarkColours;
}

// The colour pair of a cell's colours, set up when first used. With 16 colours the pair is
// 1 + foreground x 8 + background. With 8, a bright foreground is its dark form in bold, and the
// pair is foreground x 8 + background, so that 64 pairs serve; black on black would be pair 0,
// the terminal's own colours, so dark grey on black shows light grey and black on black shows
// blanks (*blank), both in the pair of light grey on black.
short pair_of(const cell& c, attr_t* attrs, bool* blank) {
  int fg = c.fg, pair = 1 + fg * kDarkColours + c.bg;
  if (!term_caps.sixteen) {
    fg = c.fg % kDarkColours;
    if (c.fg >= kDarkColours) *attrs |= A_BOLD;
    pair = fg * kDarkColours + c.bg;
    if (pair == 0) {
      *blank = c.fg == kColourBlack;
      *attrs = A_NORMAL;
      fg = kColourLightGrey;
      pair = fg * kDarkColours;
    }
  }
  if (!term_caps.pair_ready[pair]) {
    const int bright = fg >= kDarkColours ? kDarkColours : 0;
    init_pair(short(pair), short(kAnsiOfPc[fg % kDarkColours] + bright), short(kAnsiOfPc[c.bg]));
    term_caps.pair_ready[pair] = true;
  }
  return short(pair);
}

// The line-drawing character of a border piece where the terminal has no Unicode.
chtype acs_of(piece part) {
  switch (part) {
    case piece::top_left: return ACS_ULCORNER;
    case piece::top_right: return ACS_URCORNER;
    case piece::bottom_left: return ACS_LLCORNER;
    case piece::bottom_right: return ACS_LRCORNER;
    case piece::horizontal: return ACS_HLINE;
    case piece::vertical: return ACS_VLINE;
    case piece::none: break;
  }
  return ' ';
}

// Writing the bottom right cell cannot move the cursor on, so ncurses reports an error there
// after it has stored the cell: the result is of no use.
void put_cell(int x, int y, const cell& c) {
  attr_t attrs = A_NORMAL;
  bool blank = false;
  const short pair = term_caps.colours ? pair_of(c, &attrs, &blank) : 0;
  const uint8_t byte = blank ? uint8_t(' ') : c.byte;
  if (!term_caps.unicode) {
    const chtype ch = c.part != piece::none ? acs_of(c.part)
                      : byte >= 32 && byte < 127 ? chtype(byte)
                                                 : chtype('?');
    mvaddch(y, x, ch | attrs | COLOR_PAIR(pair));
    return;
  }
  const wchar_t wc[2] = {wchar_t(c.part != piece::none ? char_of_piece(c.part, c.style) : char_of_byte(byte)), 0};
  cchar_t cc;
  setcchar(&cc, wc, attrs, pair, nullptr);
  mvadd_wch(y, x, &cc);
}

// Writes the cells that differ from what the screen shows.
void paint(const grid& g, grid* shown) {
  const bool same_size = shown->cols == g.cols && shown->rows == g.rows;
  for (int y = 0; y < g.rows; ++y)
    for (int x = 0; x < g.cols; ++x)
      if (!same_size || !(g.at(x, y) == shown->at(x, y))) put_cell(x, y, g.at(x, y));
  *shown = g;
  refresh();
}

bool leaves(int key) { return key == 'q' || key == 'Q' || key == kKeyEsc || key == kKeyCtrlC; }

}  // namespace

bool terminal_open(const char* term, FILE* out, FILE* in) {
  // Only the character type follows the user's locale: numbers in field texts keep their point.
  std::setlocale(LC_CTYPE, "");
  term_screen = newterm(term, out, in);
  if (!term_screen) return false;
  // A terminal that cannot put the cursor at a place (a dumb one) would get every row of the
  // screen written one after the other on its last line.
  const char* cup = tigetstr("cup");
  if (cup == nullptr || cup == reinterpret_cast<const char*>(-1)) {
    terminal_close();
    return false;
  }
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  curs_set(0);
  set_escdelay(kEscDelayMs);
  term_caps = terminal_caps{};
  find_caps();
  term_shown = grid{};
  return true;
}

void terminal_refresh() {
  display_advance();
  int rows = 0, cols = 0;
  getmaxyx(stdscr, rows, cols);
  display_frame(&term_frame, cols, rows);
  paint(term_frame, &term_shown);
}

void terminal_close() {
  endwin();
  delscreen(term_screen);
  term_screen = nullptr;
}

int run_terminal() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "yorvane-show: standard input and output must be a terminal (or use --once or --window)\n");
    return cli::exit_status(cli::outcome::display);
  }
  if (!terminal_open(nullptr, stdout, stdin)) {
    const char* term = std::getenv("TERM");
    std::fprintf(stderr, "yorvane-show: cannot use the terminal \"%s\"\n", term ? term : "");
    return cli::exit_status(cli::outcome::display);
  }
  catch_stop_signals();
  // Ends: at a key that leaves or a stop signal.
  while (!stop_signal) {
    terminal_refresh();
    timeout(display_wait_ms());
    const int key = getch();
    if (leaves(key)) break;
    if (key == KEY_RESIZE) {
      term_shown = grid{};
      clear();
    }
  }
  terminal_close();
  // Ended by a signal: the status says which, as a shell reports a program the signal killed.
  return stop_signal ? kExitSignalBase + stop_signal : 0;
}
