// The display on a terminal: ncurses sets the terminal up, reads its keys and follows its size;
// each frame is written by the display itself, from the terminal's own control strings, as the
// cells that changed, in one write. 16 colours, the nearest 8 or none as the terminal has them.
#include "platform/text_encoding.h"
#include "show/terminal.h"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <term.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/cli.h"
#include "screen/grid.h"
#include "show/ansi_frame.h"
#include "show/display.h"

grid term_frame;
grid term_shown;
terminal_caps term_caps;
SCREEN* term_screen = nullptr;
volatile std::sig_atomic_t stop_signal = 0;
std::string term_out;
int term_fd = STDOUT_FILENO;

namespace {

constexpr int kEscDelayMs = 25;   // how long a lone Esc waits for the rest of a key's sequence
constexpr int kKeyEsc = 27;
constexpr int kKeyCtrlC = 3;
constexpr int kKeyCtrlZ = 26;  // the terminal's suspend character, read as a key in raw mode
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

// --- Suspending: Ctrl+Z, or SIGTSTP from outside -----------------------------------------------
volatile std::sig_atomic_t suspend_asked = 0;

void on_suspend_signal(int) { suspend_asked = 1; }

// SIGTSTP asks the display to suspend itself at its next turn, as Ctrl+Z does; like the stop
// signals it interrupts the wait for a key.
void catch_suspend_signal() {
  struct sigaction sa {};
  sa.sa_handler = on_suspend_signal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTSTP, &sa, nullptr);
}

void write_sgr0();

// Gives the terminal back as it was (colours reset, the full-screen mode left, the modes the
// shell had), stops as a program stopped by its shell does, and once continued (fg) takes the
// terminal again and draws the whole frame anew. A process group that nothing could continue
// (orphaned) is not stopped by the system: the display then goes on at once.
void suspend_terminal() {
  suspend_asked = 0;
  write_sgr0();
  endwin();
  signal(SIGTSTP, SIG_DFL);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  raise(SIGTSTP);
  // Continued here.
  catch_suspend_signal();
  refresh();  // ncurses takes the terminal again in the display's modes
  curs_set(0);
  clear();
  refresh();
  term_shown = grid{};
}

// A string capability of the terminal, or null when it has none.
const char* string_cap(const char* name) {
  char* s = tigetstr(name);
  return s == reinterpret_cast<char*>(-1) ? nullptr : s;
}

// The terminal's control strings that the frames are written with.
struct control_strings {
  const char* cup = nullptr;    // put the cursor at a row and column
  const char* sgr0 = nullptr;   // every attribute and colour off
  const char* bold = nullptr;
  const char* setaf = nullptr;  // the foreground colour
  const char* setab = nullptr;  // the background colour
  const char* smacs = nullptr;  // into the line-drawing set
  const char* rmacs = nullptr;  // out of it
  char acs[128] = {};           // the terminal's character for each line-drawing letter
  bool bottom_right_scrolls = false;  // writing the last cell would scroll the screen
};
control_strings ctl;

void find_caps() {
  term_caps.unicode = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  ctl = control_strings{};
  ctl.cup = string_cap("cup");
  ctl.sgr0 = string_cap("sgr0");
  ctl.bold = string_cap("bold");
  ctl.setaf = string_cap("setaf");
  ctl.setab = string_cap("setab");
  ctl.smacs = string_cap("smacs");
  ctl.rmacs = string_cap("rmacs");
  if (const char* pairs = string_cap("acsc"))
    for (size_t i = 0; pairs[i] != 0 && pairs[i + 1] != 0; i += 2)
      if (static_cast<unsigned char>(pairs[i]) < 128) ctl.acs[size_t(pairs[i])] = pairs[i + 1];
  ctl.bottom_right_scrolls = tigetflag("am") == 1 && tigetflag("xenl") != 1;
  const int colours = tigetnum("colors");
  term_caps.colours = colours >= kDarkColours && ctl.setaf != nullptr && ctl.setab != nullptr;
  term_caps.sixteen = term_caps.colours && colours >= kPaletteSize;
}

// How a cell is written: the terminal's colour numbers and bold.
struct look {
  int fg = -1, bg = -1;  // -1: no colour set
  bool bold = false;
  bool operator==(const look&) const = default;
};

// With 16 colours the bright ones are colours of their own; with 8 a bright colour is its dark
// form in bold (dark grey is black in bold, which the Linux console and most 8-colour terminals
// show grey); without colours the text is plain.
look look_of(const cell& c) {
  look l;
  if (!term_caps.colours) return l;
  const bool bright = c.fg >= kDarkColours;
  l.fg = kAnsiOfPc[c.fg % kDarkColours] + (bright && term_caps.sixteen ? kDarkColours : 0);
  l.bg = kAnsiOfPc[c.bg % kDarkColours];
  l.bold = bright && !term_caps.sixteen;
  return l;
}

// The letter of the line-drawing set for a border piece.
char acs_letter(piece part) {
  switch (part) {
    case piece::top_left: return 'l';
    case piece::top_right: return 'k';
    case piece::bottom_left: return 'm';
    case piece::bottom_right: return 'j';
    case piece::horizontal: return 'q';
    case piece::vertical: return 'x';
    case piece::half_block: return '0';  // the solid block
    case piece::none: break;
  }
  return ' ';
}

// A plain character for a border piece on a terminal without line drawing.
char plain_piece(piece part) {
  if (part == piece::half_block) return '#';
  return part == piece::horizontal ? '-' : part == piece::vertical ? '|' : '+';
}

// Writes cells into term_out, keeping track of where the cursor is and of the look in force, so
// that a run of cells in one look on one row takes no more than their characters.
class frame_writer {
 public:
  explicit frame_writer(int cols) : cols_(cols) {}
  void put(int x, int y, const cell& c) {
    const bool tail = c.part == piece::none && c.ch == kWideTail;
    if (tail && term_caps.unicode) return;  // the wide character to its left covers it
    if (x != x_ || y != y_) {
      if (ctl.cup) term_out += tiparm(ctl.cup, y, x);
      x_ = x;
      y_ = y;
    }
    const look l = look_of(c);
    if (!known_ || !(l == look_)) set_look(l);
    put_char(c);
    // Past the last column the cursor waits at the edge or has wrapped, as the terminal does it.
    const int step = term_caps.unicode && c.part == piece::none ? cell_width(c.ch) : 1;
    x_ = x + step < cols_ ? x + step : -1;
  }
  void finish() {
    if (in_acs_ && ctl.rmacs) term_out += ctl.rmacs;
  }

 private:
  void set_look(const look& l) {
    if (ctl.sgr0) term_out += ctl.sgr0;
    in_acs_ = false;  // sgr0 leaves the line-drawing set on some terminals
    if (l.bold && ctl.bold) term_out += ctl.bold;
    if (l.fg >= 0) term_out += tiparm(ctl.setaf, l.fg);
    if (l.bg >= 0) term_out += tiparm(ctl.setab, l.bg);
    look_ = l;
    known_ = true;
  }
  void put_char(const cell& c) {
    if (term_caps.unicode) {
      if (in_acs_) term_out += ctl.rmacs, in_acs_ = false;
      append_utf8(&term_out, c.part != piece::none ? char_of_piece(c.part, c.style) : shown_char(c.ch));
      return;
    }
    const char drawn = c.part != piece::none ? ctl.acs[size_t(acs_letter(c.part))] : 0;
    if (drawn != 0 && ctl.smacs && ctl.rmacs) {
      if (!in_acs_) term_out += ctl.smacs, in_acs_ = true;
      term_out += drawn;
      return;
    }
    if (in_acs_) term_out += ctl.rmacs, in_acs_ = false;
    if (c.part != piece::none) {
      term_out += plain_piece(c.part);
    } else {
      term_out += c.ch == kWideTail ? ' ' : c.ch >= 32 && c.ch < 127 ? char(c.ch) : '?';
    }
  }

  int cols_;
  int x_ = -1, y_ = -1;  // where the cursor is; -1: not known
  look look_;
  bool known_ = false;   // look_ is the look in force
  bool in_acs_ = false;
};

// The whole of term_out on the terminal. False when the terminal is gone (its output fails).
bool write_out() {
  size_t done = 0;
  // Ends: every round writes some bytes or fails.
  while (done < term_out.size()) {
    const ssize_t n = write(term_fd, term_out.data() + done, term_out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

// Writes the cells that differ from what the screen shows, all in one write.
bool paint(const grid& g, grid* shown) {
  const bool same_size = shown->cols == g.cols && shown->rows == g.rows;
  term_out.clear();
  frame_writer w(g.cols);
  for (int y = 0; y < g.rows; ++y)
    for (int x = 0; x < g.cols; ++x) {
      if (same_size && g.at(x, y) == shown->at(x, y)) continue;
      if (ctl.bottom_right_scrolls && x == g.cols - 1 && y == g.rows - 1) continue;
      w.put(x, y, g.at(x, y));
    }
  w.finish();
  *shown = g;
  return term_out.empty() || write_out();
}

// What a key does.
enum class key_action { none, leave, resize, suspend };

// Reads the keys that have come. Without --kiosk q, Q and Esc alone leave, and so does Ctrl+C,
// the terminal's interrupt; any other key, and every sequence that begins with Esc, known to the
// terminal's entry or not, is read whole and ignored. *got counts the keys read.
key_action read_keys(int* got) {
  key_action action = key_action::none;
  // Ends: every round takes a key that has come; getch does not wait.
  for (int key; (key = getch()) != ERR;) {
    ++*got;
    if (key == KEY_RESIZE) {
      action = key_action::resize;
    } else if (key == kKeyEsc) {
      // The rest of a sequence arrives with its Esc: anything behind it makes it no lone Esc.
      bool alone = true;
      for (int rest; (rest = getch()) != ERR;) alone = rest == KEY_RESIZE ? alone : false;
      if (alone && !show_kiosk) return key_action::leave;
    } else if (!show_kiosk && (key == 'q' || key == 'Q' || key == kKeyCtrlC)) {
      return key_action::leave;
    } else if (!show_kiosk && key == kKeyCtrlZ) {
      return key_action::suspend;
    }
  }
  return action;
}

// How the wait for the next change ended.
enum class woke { time, keys, signal, gone };

// Waits until the display changes by itself or a key comes. The terminal gone (hung up, an error,
// or the end of its input) ends the wait as gone.
woke wait_for_input(int ms) {
  pollfd p{STDIN_FILENO, POLLIN, 0};
  const int r = poll(&p, 1, ms);
  if (r < 0) return errno == EINTR ? woke::signal : woke::gone;  // a resize leaves a key behind
  if (r == 0) return woke::time;
  if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return woke::gone;
  return woke::keys;
}

// The terminal hung up.
bool terminal_gone() {
  pollfd p{STDIN_FILENO, POLLIN, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

}  // namespace

bool terminal_open(const char* term, FILE* out, FILE* in) {
  // Only the character type follows the user's locale: numbers in field texts keep their point.
  std::setlocale(LC_CTYPE, "");
  term_screen = newterm(term, out, in);
  if (!term_screen) return false;
  // A terminal that cannot put the cursor at a place (a dumb one) would get every row of the
  // screen written one after the other on its last line.
  if (string_cap("cup") == nullptr) {
    terminal_close();
    return false;
  }
  term_fd = fileno(out);
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  curs_set(0);
  set_escdelay(kEscDelayMs);
  term_caps = terminal_caps{};
  find_caps();
  // ncurses enters the terminal's full-screen mode and clears it; the frames are the display's.
  clear();
  refresh();
  term_shown = grid{};
  return true;
}

bool terminal_refresh() {
  display_advance();
  int rows = 0, cols = 0;
  getmaxyx(stdscr, rows, cols);
  display_frame(&term_frame, cols, rows);
  return paint(term_frame, &term_shown);
}

namespace {
// Resets the terminal's colours and attributes.
void write_sgr0() {
  if (ctl.sgr0 && term_fd >= 0) {
    term_out = ctl.sgr0;
    write_out();
  }
}
}  // namespace

void terminal_close() {
  write_sgr0();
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
  catch_suspend_signal();
  bool gone = false;
  // Ends: at a key that leaves, a stop signal, or the terminal gone.
  while (!stop_signal) {
    if (!terminal_refresh()) {
      gone = true;
      break;
    }
    const woke w = wait_for_input(display_wait_ms());
    if (w == woke::gone) {
      gone = true;
      break;
    }
    if (suspend_asked) suspend_terminal();
    if (w == woke::time) continue;
    int got = 0;
    const key_action a = read_keys(&got);
    if (a == key_action::leave) break;
    if (a == key_action::suspend) suspend_terminal();
    if (a == key_action::resize) {
      clear();
      refresh();
      term_shown = grid{};
    }
    // Input said to be ready that gives no key is its end: the terminal has gone.
    if (w == woke::keys && got == 0) {
      gone = true;
      break;
    }
  }
  // A hang-up signal from a terminal that has gone is the terminal gone, not an order to stop.
  if (stop_signal == SIGHUP && terminal_gone()) gone = true;
  if (gone) term_fd = -1;  // nothing more is written to a terminal that has gone
  terminal_close();
  if (gone) return cli::exit_status(cli::outcome::ok);
  // Ended by a signal: the status says which, as a shell reports a program the signal killed.
  return stop_signal ? kExitSignalBase + stop_signal : cli::kExitOk;
}
