// The terminal path of yorvane-show in a pseudo-terminal of 80 x 25: what it draws, read back
// through a small terminal model, is the --once frame of the same size; after a resize it is the
// frame of the new size; q leaves with status 0 and gives the terminal back as it was.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/text_encoding.h"
#include "support/command_output.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kAt = "2026-12-10 09:30:15";
constexpr auto kPatience = std::chrono::seconds(10);  // for a frame to arrive on a loaded machine

// Terminals of the least that ncurses needs: cursor addressing, clearing, bold, blink, the
// alternate screen and the cursor's visibility, with 16 colours, with 8, or with none. The model
// below reads exactly these.
constexpr const char* kTerminfo =
    "yvtest-base|what every terminal of the yorvane-show tests has,\n"
    "\tcols#80, lines#25,\n"
    "\tclear=\\E[H\\E[2J, cup=\\E[%i%p1%d;%p2%dH, cr=\\r, sgr0=\\E[0m, blink=\\E[5m, bold=\\E[1m,\n"
    "\tsmcup=\\E[?1049h, rmcup=\\E[?1049l, civis=\\E[?25l, cnorm=\\E[?25h,\n"
    "yvtest|16 colours,\n"
    "\tcolors#16, pairs#256,\n"
    "\tsetaf=\\E[%?%p1%{8}%<%t3%p1%d%e9%p1%{8}%-%d%;m,\n"
    "\tsetab=\\E[%?%p1%{8}%<%t4%p1%d%e10%p1%{8}%-%d%;m, use=yvtest-base,\n"
    "yvtest8|8 colours and 64 pairs, as the Linux console,\n"
    "\tcolors#8, pairs#64, setaf=\\E[3%p1%dm, setab=\\E[4%p1%dm, use=yvtest-base,\n"
    "yvtest-mono|no colours,\n"
    "\tuse=yvtest-base,\n"
    "yvtest-dumb|no cursor addressing, as TERM=dumb,\n"
    "\tam, cols#80, bel=^G, cr=\\r, cud1=\\n, ind=\\n,\n";

struct TermCell {
  char32_t ch = U' ';
  int fg = -1, bg = -1;  // -1: the terminal's own colour
  bool bold = false;
  bool operator==(const TermCell&) const = default;
};

// The screen a stream of bytes leaves on that terminal.
class TermModel {
 public:
  TermModel(int cols, int rows) { resize(cols, rows); }
  void resize(int cols, int rows) {
    cols_ = cols;
    rows_ = rows;
    cells_.assign(size_t(cols * rows), TermCell{});
    x_ = y_ = 0;
  }
  void feed(const std::string& bytes) {
    pending_ += bytes;
    size_t i = 0;
    // Ends: every round takes at least one byte or stops at an unfinished sequence.
    while (i < pending_.size()) {
      const size_t used = step(i);
      if (used == 0) break;
      i += used;
    }
    pending_.erase(0, i);
  }
  const TermCell& at(int x, int y) const { return cells_[size_t(y * cols_ + x)]; }
  TermCell& at(int x, int y) { return cells_[size_t(y * cols_ + x)]; }
  int cols() const { return cols_; }
  int rows() const { return rows_; }
  bool alternate = false;
  bool cursor_hidden = false;

 private:
  // Takes the sequence at i; 0 when it is not complete yet.
  size_t step(size_t i) {
    const unsigned char c = static_cast<unsigned char>(pending_[i]);
    if (c == 0x1B) return escape(i);
    if (c == '\r') return x_ = 0, 1;
    if (c == '\n') return y_ = std::min(y_ + 1, rows_ - 1), 1;
    if (c == '\b') return x_ = std::max(x_ - 1, 0), 1;
    if (c < 0x20) return 1;
    const size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    if (i + len > pending_.size()) return 0;
    char32_t ch = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
    for (size_t k = 1; k < len; ++k) ch = (ch << 6) | (static_cast<unsigned char>(pending_[i + k]) & 0x3F);
    if (x_ < cols_ && y_ < rows_) cells_[size_t(y_ * cols_ + x_)] = {ch, fg_, bg_, bold_};
    x_ = std::min(x_ + 1, cols_ - 1);
    return len;
  }
  size_t escape(size_t i) {
    if (i + 1 >= pending_.size()) return 0;
    if (pending_[i + 1] != '[') return 2;
    size_t e = i + 2;
    while (e < pending_.size() && !(pending_[e] >= 0x40 && pending_[e] <= 0x7E)) ++e;
    if (e >= pending_.size()) return 0;
    csi(pending_.substr(i + 2, e - i - 2), pending_[e]);
    return e - i + 1;
  }
  void csi(const std::string& params, char final) {
    const bool priv = !params.empty() && params[0] == '?';
    std::vector<int> p;
    std::string n;
    for (char ch : params.substr(priv ? 1 : 0) + ";") {
      if (ch == ';') {
        p.push_back(n.empty() ? 0 : std::atoi(n.c_str()));
        n.clear();
      } else {
        n += ch;
      }
    }
    if (priv && (final == 'h' || final == 'l')) {
      if (p[0] == 1049) alternate = final == 'h';
      if (p[0] == 25) cursor_hidden = final == 'l';
    } else if (final == 'H') {
      y_ = std::clamp(p.size() > 0 && p[0] ? p[0] - 1 : 0, 0, rows_ - 1);
      x_ = std::clamp(p.size() > 1 && p[1] ? p[1] - 1 : 0, 0, cols_ - 1);
    } else if (final == 'J') {
      cells_.assign(cells_.size(), TermCell{});
    } else if (final == 'm') {
      for (int v : p) {
        if (v == 0) fg_ = bg_ = -1, bold_ = false;
        if (v == 1) bold_ = true;
        if (v >= 30 && v <= 37) fg_ = v - 30;
        if (v >= 90 && v <= 97) fg_ = v - 90 + 8;
        if (v >= 40 && v <= 47) bg_ = v - 40;
      }
    }
  }

  int cols_ = 0, rows_ = 0, x_ = 0, y_ = 0, fg_ = -1, bg_ = -1;
  bool bold_ = false;
  std::vector<TermCell> cells_;
  std::string pending_;
};

// The first cell where two screens differ, or "" when they are the same.
std::string difference(const TermModel& a, const TermModel& b) {
  if (a.cols() != b.cols() || a.rows() != b.rows()) return "sizes differ";
  for (int y = 0; y < a.rows(); ++y)
    for (int x = 0; x < a.cols(); ++x)
      if (!(a.at(x, y) == b.at(x, y)))
        return "cell " + std::to_string(x) + "," + std::to_string(y) + ": U+" +
               std::to_string(uint32_t(a.at(x, y).ch)) + " " + std::to_string(a.at(x, y).fg) + "/" +
               std::to_string(a.at(x, y).bg) + (a.at(x, y).bold ? " bold" : "") + " against U+" + std::to_string(uint32_t(b.at(x, y).ch)) +
               " " + std::to_string(b.at(x, y).fg) + "/" + std::to_string(b.at(x, y).bg) +
               (b.at(x, y).bold ? " bold" : "");
  return "";
}

// The --once frame into a pipe; colour is the --color option and env what goes before the program.
std::string run_once(const std::string& file, int cols, int rows, const std::string& colour = "--color=always",
                     const std::string& env = "") {
  const std::string cmd = env + " TZ=EST5EDT '" + YV_SHOW_PROGRAM + "' --once " + colour + " --at '" + kAt +
                          "' --size " + std::to_string(cols) + "x" + std::to_string(rows) + " '" + file + "'";
  return harness::command_output(cmd);
}

// The --once frame as the terminal model shows it: each line from the left edge.
TermModel once_screen(const std::string& file, int cols, int rows) {
  std::string frame = run_once(file, cols, rows), fed;
  for (char c : frame) fed += c == '\n' ? std::string("\r\n") : std::string(1, c);
  TermModel m(cols, rows);
  m.feed(fed);
  return m;
}

// Texts beyond ASCII show as characters, a wide one over two cells: a UTF-8 file, and a file
// that is not UTF-8 read as Windows-1252.
TEST(OnceText, CharactersOfAnyScriptShowAndWideOnesTakeTwoCells) {
  const struct {
    const char* file;
    std::vector<std::string> lines;  // each found, blanks trimmed, in the frame
  } cases[] = {
      {"tests/render/text_utf8.dat",
       {"Grüße aus Köln, café crème", "日本語のテキスト", "Party 🎉 today 😀", "日    本    €"}},
      {"tests/render/text_cp1252.dat",
       {"Grüße € 5 “quoted” …", "café crème", "Looks like UTF-8: Ã© but is not"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string frame = run_once(std::string(YV_SOURCE_DIR) + "/" + c.file, 160, 20, "--color=never");
    for (const std::string& line : c.lines) EXPECT_NE(frame.find(line), std::string::npos) << line << "\n" << frame;
  }
  // Every row takes the frame's 160 cells, a wide character two: the border at the right edge
  // stands in the same column on the rows of wide characters as on the others.
  const std::string frame = run_once(std::string(YV_SOURCE_DIR) + "/tests/render/text_utf8.dat", 160, 20, "--color=never");
  int rows = 0;
  for (size_t at = 0, end; at < frame.size(); at = end + 1, ++rows) {
    end = frame.find('\n', at);
    if (end == std::string::npos) end = frame.size();
    int cells = 0;
    for (size_t i = at; i < end;) {
      int len = 1;
      cells += cell_width(char_at(frame.data() + i, end - i, &len));
      i += size_t(len);
    }
    EXPECT_EQ(cells, 160) << frame.substr(at, end - at);
  }
  EXPECT_EQ(rows, 20);
}

// Into a pipe --once writes colours only when told to always; auto (the default) and never write
// none, and NO_COLOR changes nothing that always asks for. The characters are the same either way.
TEST(OnceColour, OnlyAlwaysColoursAPipeWhateverNoColorSays) {
  const std::string file = std::string(YV_SOURCE_DIR) + "/examples/christmas.dat";
  struct Case {
    const char* colour;
    const char* env;
    bool escapes;
  };
  const Case kCases[] = {
      {"", "", false},
      {"--color=auto", "", false},
      {"--color=never", "", false},
      {"--color=always", "", true},
      {"--color always", "NO_COLOR=1", true},
      {"", "NO_COLOR=1", false},
  };
  const std::string coloured = run_once(file, 40, 10);
  for (const Case& c : kCases) {
    const std::string frame = run_once(file, 40, 10, c.colour, c.env);
    EXPECT_EQ(frame.find('\x1b') != std::string::npos, c.escapes) << c.env << " " << c.colour << ":\n" << frame;
    if (!c.escapes) {
      std::string stripped;  // the coloured frame without its escape sequences
      for (size_t i = 0; i < coloured.size(); ++i) {
        if (coloured[i] != '\x1b') {
          stripped += coloured[i];
          continue;
        }
        while (i < coloured.size() && coloured[i] != 'm') ++i;
      }
      EXPECT_EQ(frame, stripped) << c.colour;
    }
  }
}

class Terminal : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("yv_show_pty_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    std::ofstream(dir_ / "yvtest.src") << kTerminfo;
    const std::string tic = "tic -o '" + (dir_ / "terminfo").string() + "' '" + (dir_ / "yvtest.src").string() + "'";
    ASSERT_EQ(std::system(tic.c_str()), 0) << tic;
  }
  // A program that a failed check left running is ended.
  void TearDown() override {
    if (child_ > 0 && waitpid(child_, nullptr, WNOHANG) == 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    fs::remove_all(dir_);
  }

  // Starts the program on a pseudo-terminal of cols x rows; the test keeps both ends. With
  // controlling false the terminal is not the program's controlling terminal, so that no hang-up
  // signal reaches it when the terminal goes.
  void Start(const std::string& file, int cols, int rows, const char* term = "yvtest",
             std::vector<std::string> options = {}, bool controlling = true) {
    winsize ws{};
    ws.ws_col = uint16_t(cols);
    ws.ws_row = uint16_t(rows);
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &ws), 0);
    ASSERT_EQ(tcgetattr(slave_, &before_), 0);
    const std::string terminfo = (dir_ / "terminfo").string();
    child_ = fork();
    ASSERT_GE(child_, 0);
    if (child_ == 0) {
      setsid();
      if (controlling) ioctl(slave_, TIOCSCTTY, 0);
      dup2(slave_, 0), dup2(slave_, 1), dup2(slave_, 2);
      close(master_);
      setenv("TERM", term, 1);
      setenv("TERMINFO", terminfo.c_str(), 1);
      setenv("TZ", "EST5EDT", 1);
      setenv("LC_ALL", "C.UTF-8", 1);
      unsetenv("LINES");
      unsetenv("COLUMNS");
      std::vector<const char*> argv = {YV_SHOW_PROGRAM, "--at", kAt};
      for (const std::string& o : options) argv.push_back(o.c_str());
      argv.push_back(file.c_str());
      argv.push_back(nullptr);
      execv(YV_SHOW_PROGRAM, const_cast<char* const*>(argv.data()));
      _exit(127);
    }
  }
  // Starts argv (the program first) on a pseudo-terminal of cols x rows with the environment env
  // added, as a service manager starts a unit on its console.
  void StartCommand(const std::vector<std::string>& argv, const std::vector<std::string>& env, int cols, int rows) {
    winsize ws{};
    ws.ws_col = uint16_t(cols);
    ws.ws_row = uint16_t(rows);
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &ws), 0);
    child_ = fork();
    ASSERT_GE(child_, 0);
    if (child_ == 0) {
      setsid();
      ioctl(slave_, TIOCSCTTY, 0);
      dup2(slave_, 0), dup2(slave_, 1), dup2(slave_, 2);
      close(master_);
      for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
      std::vector<const char*> args;
      for (const std::string& a : argv) args.push_back(a.c_str());
      args.push_back(nullptr);
      execv(args[0], const_cast<char* const*>(args.data()));
      _exit(127);
    }
  }
  // Reads until the screen shows text somewhere, or patience runs out.
  bool ReadUntilShown(TermModel* screen, const std::string& text) {
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < end) {
      if (text_of(*screen).find(text) != std::string::npos) return true;
      ReadSome(screen, 100);
    }
    return false;
  }
  static std::string text_of(const TermModel& m) {
    std::string s;
    for (int y = 0; y < m.rows(); ++y) {
      for (int x = 0; x < m.cols(); ++x) s += m.at(x, y).ch < 0x80 ? char(m.at(x, y).ch) : '#';
      s += '\n';
    }
    return s;
  }

  // Reads what the program writes until the screen is `want` or patience runs out.
  bool ReadUntil(TermModel* screen, const TermModel& want) {
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < end) {
      if (difference(*screen, want).empty()) return true;
      ReadSome(screen, 100);
    }
    return difference(*screen, want).empty();
  }
  void ReadSome(TermModel* screen, int ms) {
    pollfd pfd{master_, POLLIN, 0};
    if (poll(&pfd, 1, ms) <= 0) return;
    char buf[4096];
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n > 0) {
      const std::string bytes(buf, size_t(n));
      output_ += bytes;
      screen->feed(bytes);
    }
  }
  void Resize(TermModel* screen, int cols, int rows) {
    winsize ws{};
    ws.ws_col = uint16_t(cols);
    ws.ws_row = uint16_t(rows);
    ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &ws), 0);
    screen->resize(cols, rows);
  }
  // The exit status once the program ended, or -1 when it did not end in time.
  int WaitExit(TermModel* screen) {
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (waitpid(child_, &status, WNOHANG) == child_) {
        ReadSome(screen, 50);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      ReadSome(screen, 50);
    }
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
    return -1;
  }

  fs::path dir_;
  int master_ = -1, slave_ = -1;
  pid_t child_ = -1;
  termios before_{};
  std::string output_;
};

TEST_F(Terminal, DrawsTheOnceFrameFollowsAResizeAndLeavesOnQ) {
  const std::string file = std::string(YV_SOURCE_DIR) + "/examples/christmas.dat";
  Start(file, 80, 25);
  TermModel screen(80, 25);
  const TermModel first = once_screen(file, 80, 25);
  ASSERT_TRUE(ReadUntil(&screen, first)) << difference(screen, first);
  EXPECT_TRUE(screen.alternate);
  EXPECT_TRUE(screen.cursor_hidden);

  Resize(&screen, 100, 30);
  const TermModel resized = once_screen(file, 100, 30);
  EXPECT_TRUE(ReadUntil(&screen, resized)) << difference(screen, resized);

  ASSERT_EQ(write(master_, "q", 1), 1);
  EXPECT_EQ(WaitExit(&screen), 0);
  EXPECT_FALSE(screen.alternate);
  EXPECT_FALSE(screen.cursor_hidden);
  termios after{};
  ASSERT_EQ(tcgetattr(slave_, &after), 0);
  EXPECT_EQ(after.c_lflag, before_.c_lflag);
  EXPECT_EQ(after.c_iflag, before_.c_iflag);
  EXPECT_EQ(after.c_oflag, before_.c_oflag);
  close(master_);
  close(slave_);
}

TEST_F(Terminal, EscAndCtrlCLeaveToo) {
  const std::string file = std::string(YV_SOURCE_DIR) + "/examples/christmas.dat";
  for (const char* key : {"\x1b", "\x03"}) {
    output_.clear();
    Start(file, 80, 25);
    TermModel screen(80, 25);
    const TermModel first = once_screen(file, 80, 25);
    ASSERT_TRUE(ReadUntil(&screen, first)) << difference(screen, first);
    ASSERT_EQ(write(master_, key, 1), 1);
    EXPECT_EQ(WaitExit(&screen), 0) << int(key[0]);
    EXPECT_FALSE(screen.alternate) << int(key[0]);
    close(master_);
    close(slave_);
  }
}

TEST_F(Terminal, ASignalFromOutsideGivesTheTerminalBackAndIsReported) {
  const std::string file = std::string(YV_SOURCE_DIR) + "/examples/christmas.dat";
  Start(file, 80, 25);
  TermModel screen(80, 25);
  const TermModel first = once_screen(file, 80, 25);
  ASSERT_TRUE(ReadUntil(&screen, first)) << difference(screen, first);
  kill(child_, SIGTERM);
  EXPECT_EQ(WaitExit(&screen), 128 + SIGTERM);
  EXPECT_FALSE(screen.alternate);
  EXPECT_FALSE(screen.cursor_hidden);
  termios after{};
  ASSERT_EQ(tcgetattr(slave_, &after), 0);
  EXPECT_EQ(after.c_lflag, before_.c_lflag);
  close(master_);
  close(slave_);
}

// On 8 colours a bright colour is its dark form in bold, dark grey (black in bold) included;
// without colours the text is plain.
TermModel on_eight_colours(TermModel m) {
  for (int y = 0; y < m.rows(); ++y)
    for (int x = 0; x < m.cols(); ++x) {
      TermCell& c = m.at(x, y);
      if (c.fg >= 8) c.fg -= 8, c.bold = true;
    }
  return m;
}
TermModel without_colours(TermModel m) {
  for (int y = 0; y < m.rows(); ++y)
    for (int x = 0; x < m.cols(); ++x) m.at(x, y).fg = m.at(x, y).bg = -1;
  return m;
}

TEST_F(Terminal, SixteenColoursTheNearestEightOrPlainText) {
  // Every colour, and blinking text, which matches the frame in the half of a second it shows.
  const std::string file = std::string(YV_SOURCE_DIR) + "/tests/show/palette.dat";
  const TermModel once = once_screen(file, 80, 25);
  struct Kind {
    const char* term;
    TermModel want;
  };
  const Kind kinds[] = {{"yvtest", once}, {"yvtest8", on_eight_colours(once)}, {"yvtest-mono", without_colours(once)}};
  for (const Kind& k : kinds) {
    Start(file, 80, 25, k.term);
    TermModel screen(80, 25);
    EXPECT_TRUE(ReadUntil(&screen, k.want)) << k.term << ": " << difference(screen, k.want);
    ASSERT_EQ(write(master_, "q", 1), 1);
    EXPECT_EQ(WaitExit(&screen), 0) << k.term;
    close(master_);
    close(slave_);
  }
}

// The terminal going away ends the display at once with status 0, whether or not a hang-up
// signal reaches it (a shell that ignores it, no controlling terminal): its input hangs up.
TEST_F(Terminal, TheTerminalGoneEndsTheDisplayWithinASecond) {
  const std::string file = std::string(YV_SOURCE_DIR) + "/examples/christmas.dat";
  for (const bool controlling : {true, false}) {
    Start(file, 80, 25, "yvtest", {}, controlling);
    TermModel screen(80, 25);
    const TermModel first = once_screen(file, 80, 25);
    ASSERT_TRUE(ReadUntil(&screen, first)) << difference(screen, first);
    close(slave_);
    close(master_);
    const auto closed = std::chrono::steady_clock::now();
    int status = -1;
    // Ends: the display ends, or the second runs out.
    while (std::chrono::steady_clock::now() - closed < std::chrono::seconds(1)) {
      if (waitpid(child_, &status, WNOHANG) == child_) break;
      usleep(10000);
    }
    ASSERT_TRUE(WIFEXITED(status)) << "still running a second after its terminal went, controlling "
                                   << controlling;
    EXPECT_EQ(WEXITSTATUS(status), 0) << controlling;
    child_ = -1;
  }
}

// Without --kiosk only q, Q, a lone Esc and Ctrl+C leave: Alt with a key, a sequence the
// terminal's entry does not know (Home of another terminal), other keys are ignored. With
// --kiosk no key leaves, and a signal still ends it.
TEST_F(Terminal, OnlyTheLeavingKeysLeaveAndAKioskLeavesOnASignalOnly) {
  const std::string file = std::string(YV_SOURCE_DIR) + "/examples/christmas.dat";
  const char* const ignored[] = {"\x1bx", "\x1b[H", "\x1bOF", "x", "\x1b\x1b", " ", "\r"};
  for (const bool kiosk : {false, true}) {
    Start(file, 80, 25, "yvtest", kiosk ? std::vector<std::string>{"--kiosk"} : std::vector<std::string>{});
    TermModel screen(80, 25);
    const TermModel first = once_screen(file, 80, 25);
    ASSERT_TRUE(ReadUntil(&screen, first)) << difference(screen, first);
    for (const char* key : ignored) {
      ASSERT_EQ(write(master_, key, std::strlen(key)), ssize_t(std::strlen(key)));
      ReadSome(&screen, 150);
      ASSERT_EQ(waitpid(child_, nullptr, WNOHANG), 0) << "ended by a key of " << std::strlen(key) << " bytes";
    }
    if (kiosk) {
      for (const char* key : {"q", "Q", "\x1b", "\x03"}) {
        ASSERT_EQ(write(master_, key, 1), 1);
        ReadSome(&screen, 150);
        ASSERT_EQ(waitpid(child_, nullptr, WNOHANG), 0) << "a kiosk ended by key " << int(key[0]);
      }
      kill(child_, SIGTERM);
      EXPECT_EQ(WaitExit(&screen), 128 + SIGTERM);
    } else {
      ASSERT_EQ(write(master_, "Q", 1), 1);
      EXPECT_EQ(WaitExit(&screen), 0);
    }
    EXPECT_FALSE(screen.alternate);
    close(master_);
    close(slave_);
  }
}

// The Linux console's own terminfo entry: 8 colours, bright ones in bold, dark grey as black in
// bold, and every frame the palette's.
TEST_F(Terminal, TheLinuxConsoleShowsBrightColoursInBold) {
  if (!fs::exists("/lib/terminfo/l/linux") && !fs::exists("/usr/share/terminfo/l/linux"))
    GTEST_SKIP() << "no terminfo entry \"linux\" (package ncurses-base)";
  const std::string file = std::string(YV_SOURCE_DIR) + "/tests/show/palette.dat";
  const TermModel want = on_eight_colours(once_screen(file, 80, 25));
  Start(file, 80, 25, "linux");
  TermModel screen(80, 25);
  EXPECT_TRUE(ReadUntil(&screen, want)) << difference(screen, want);
  EXPECT_NE(output_.find("\x1b[1m\x1b[30m"), std::string::npos) << "dark grey is black in bold";
  ASSERT_EQ(write(master_, "q", 1), 1);
  EXPECT_EQ(WaitExit(&screen), 0);
  close(master_);
  close(slave_);
}

// The console unit's command line, with its environment and the files and options of a console's
// file expanded as the service manager expands them: the files in turn, no key leaving, and the
// manager's stop signal ending it.
TEST_F(Terminal, TheConsoleUnitsCommandLineShowsTheFilesInTurnAsAKiosk) {
  std::ifstream unit(YV_CONSOLE_UNIT);
  ASSERT_TRUE(unit) << YV_CONSOLE_UNIT;
  const std::string christmas = std::string(YV_SOURCE_DIR) + "/examples/christmas.dat";
  const std::string birthday = std::string(YV_SOURCE_DIR) + "/examples/birthday.dat";
  const std::vector<std::pair<std::string, std::vector<std::string>>> conf = {
      {"$FILES", {christmas, birthday}}, {"$OPTIONS", {"--every", "2"}}};
  std::vector<std::string> argv, env;
  for (std::string line; std::getline(unit, line);) {
    std::istringstream words(line.substr(line.find('=') + 1));
    if (line.starts_with("ExecStart=")) {
      for (std::string w; words >> w;) {
        bool expanded = false;
        for (const auto& [name, values] : conf)
          if (w == name) argv.insert(argv.end(), values.begin(), values.end()), expanded = true;
        if (!expanded) argv.push_back(w);
      }
    } else if (line.starts_with("Environment=")) {
      for (std::string w; words >> w;) env.push_back(w);
    }
  }
  ASSERT_FALSE(argv.empty()) << "no ExecStart in the unit";
  EXPECT_EQ(env, (std::vector<std::string>{"TERM=linux", "LANG=C.UTF-8"}));
  if (!fs::exists("/lib/terminfo/l/linux") && !fs::exists("/usr/share/terminfo/l/linux"))
    GTEST_SKIP() << "no terminfo entry \"linux\" (package ncurses-base)";
  env.push_back("TZ=EST5EDT");
  StartCommand(argv, env, 80, 25);
  TermModel screen(80, 25);
  ASSERT_TRUE(ReadUntilShown(&screen, "Christmas is coming!")) << text_of(screen);
  ASSERT_EQ(write(master_, "q", 1), 1);
  EXPECT_TRUE(ReadUntilShown(&screen, "Anna was born")) << text_of(screen);
  EXPECT_EQ(waitpid(child_, nullptr, WNOHANG), 0) << "a kiosk ended by q";
  kill(child_, SIGTERM);
  EXPECT_EQ(WaitExit(&screen), 128 + SIGTERM);
  close(master_);
  close(slave_);
}

// A terminal that cannot place the cursor is refused with a message, before anything is drawn.
TEST_F(Terminal, ATerminalWithoutCursorAddressingIsRefused) {
  const std::string file = std::string(YV_SOURCE_DIR) + "/examples/christmas.dat";
  Start(file, 80, 25, "yvtest-dumb");
  TermModel screen(80, 25);
  EXPECT_EQ(WaitExit(&screen), 1);
  EXPECT_NE(output_.find("cannot use the terminal \"yvtest-dumb\""), std::string::npos) << output_;
  EXPECT_EQ(output_.find("Christmas"), std::string::npos) << output_;
  close(master_);
  close(slave_);
}

// The display as a shell with job control runs it: in a process group of its own in the
// terminal's foreground, its parent (the "shell", session leader) waiting in the same session, so
// that a stop signal stops it. Ctrl+Z gives the terminal back as it was and stops the display;
// continued, it takes the terminal again and draws the whole frame; q then leaves with status 0.
TEST_F(Terminal, CtrlZGivesTheTerminalBackStopsAndRedrawsWhenContinued) {
  const std::string file = std::string(YV_SOURCE_DIR) + "/examples/christmas.dat";
  winsize ws{};
  ws.ws_col = 80;
  ws.ws_row = 25;
  ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &ws), 0);
  ASSERT_EQ(tcgetattr(slave_, &before_), 0);
  int pid_pipe[2], go_pipe[2];
  ASSERT_EQ(pipe(pid_pipe), 0);
  ASSERT_EQ(pipe(go_pipe), 0);
  const std::string terminfo = (dir_ / "terminfo").string();
  child_ = fork();
  ASSERT_GE(child_, 0);
  if (child_ == 0) {  // the shell
    setsid();
    ioctl(slave_, TIOCSCTTY, 0);
    close(master_);
    const pid_t job = fork();
    if (job == 0) {  // the job: waits until it is in the foreground, then runs the display
      setpgid(0, 0);
      char go;
      if (read(go_pipe[0], &go, 1) != 1) _exit(126);
      dup2(slave_, 0), dup2(slave_, 1), dup2(slave_, 2);
      setenv("TERM", "yvtest", 1);
      setenv("TERMINFO", terminfo.c_str(), 1);
      setenv("TZ", "EST5EDT", 1);
      setenv("LC_ALL", "C.UTF-8", 1);
      execl(YV_SHOW_PROGRAM, YV_SHOW_PROGRAM, "--at", kAt, file.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    setpgid(job, job);
    tcsetpgrp(slave_, job);
    if (write(pid_pipe[1], &job, sizeof job) != sizeof job || write(go_pipe[1], "g", 1) != 1) _exit(126);
    int status = 0;
    // Ends when the job ends; a stop is reported and waited past.
    while (waitpid(job, &status, 0) == job && !WIFEXITED(status) && !WIFSIGNALED(status)) {}
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  }
  pid_t job = -1;
  ASSERT_EQ(read(pid_pipe[0], &job, sizeof job), ssize_t(sizeof job));
  TermModel screen(80, 25);
  const TermModel first = once_screen(file, 80, 25);
  ASSERT_TRUE(ReadUntil(&screen, first)) << difference(screen, first);
  ASSERT_TRUE(screen.alternate);

  // The state of the job as /proc tells it: 'T' once it is stopped.
  const auto state = [job] {
    std::ifstream stat("/proc/" + std::to_string(job) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close_paren = text.rfind(')');
    return close_paren == std::string::npos || close_paren + 2 >= text.size() ? '?' : text[close_paren + 2];
  };
  ASSERT_EQ(write(master_, "\x1a", 1), 1);
  const auto end = std::chrono::steady_clock::now() + kPatience;
  while (state() != 'T' && std::chrono::steady_clock::now() < end) ReadSome(&screen, 20);
  ASSERT_EQ(state(), 'T') << "the display did not stop";
  ReadSome(&screen, 100);
  EXPECT_FALSE(screen.alternate);
  EXPECT_FALSE(screen.cursor_hidden);
  termios now{};
  ASSERT_EQ(tcgetattr(slave_, &now), 0);
  const tcflag_t modes = ICANON | ECHO | ISIG;
  EXPECT_EQ(now.c_lflag & modes, before_.c_lflag & modes) << "the terminal's modes were not given back";

  // Continued: the whole frame again, on a screen that the shell has meanwhile cleared.
  TermModel cleared(80, 25);
  ASSERT_EQ(kill(job, SIGCONT), 0);
  ASSERT_TRUE(ReadUntil(&cleared, first)) << difference(cleared, first);
  EXPECT_TRUE(cleared.alternate);
  EXPECT_TRUE(cleared.cursor_hidden);
  ASSERT_EQ(write(master_, "q", 1), 1);
  EXPECT_EQ(WaitExit(&cleared), 0);
  for (int fd : {pid_pipe[0], pid_pipe[1], go_pipe[0], go_pipe[1]}) close(fd);
  close(master_);
  close(slave_);
}

}  // namespace
