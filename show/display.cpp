// The display's state and its second: the data file read, watched and compiled, the moment it is
// shown at, and the frame for a screen of any size. The terminal and the window run over it.
#include "platform/text_encoding.h"
#include "show/display.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/cli.h"
#include "host/headless_host.h"
#include "markup/ob_stream.h"
#include "markup/scanner.h"
#include "platform/headless/headless.h"
#include "preview/layout.h"
#include "screen/big_text.h"
#include "screen/screen.h"

std::string shown_file;
std::string shown_text;
file_stamp shown_stamp;
std::string notice;
std::string skip_notice;
rotation shown_rotation;
bool clock_moves_from_at = false;
int64_t ticked_second = 0;
bool blink_shown = true;
uint64_t display_serial = 0;
bool show_kiosk = false;
int show_scale = 1;

namespace {

constexpr int64_t kNsPerMs = 1000000;
constexpr int64_t kMsPerSecond = 1000;
constexpr int64_t kSecondsPerDay = 86400;
constexpr int kSettleWalks = 4;  // drawing walks after a parse that the room may grow in
constexpr const char* kNoticeTail = " (showing the text last read)";
constexpr const char* kSkippedTail = " (skipped)";
constexpr const char* kNoticeJoin = "; ";

int64_t real_ms() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return int64_t(ts.tv_sec) * kMsPerSecond + ts.tv_nsec / kNsPerMs;
}

bool stamp_of(const std::string& file, file_stamp* s, std::string* error) {
  struct stat st {};
  if (stat(file.c_str(), &st) != 0) {
    *error = file + ": " + std::strerror(errno);
    return false;
  }
  *s = {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
  return true;
}

bool same_time(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool same_stamp(const file_stamp& a, const file_stamp& b) {
  return a.dev == b.dev && a.ino == b.ino && a.size == b.size && same_time(a.mtime, b.mtime) &&
         same_time(a.ctime, b.ctime);
}

// The layout's drawing walk over the stream, its lines going to the screen.
void walk() {
  screen_begin_walk();
  lsink = &kScreenSink;
  render_ob(1);
  screen_end_walk();
}

// Compiles a text read from the file and lays it out as the preview does after a parse. The
// room the lines are laid out in may still grow in the first drawing walks (a walk measures
// runs against the room the walk before it left); the block is taken once it has settled, so
// that the screen does not move a cell in the first seconds.
void compile(std::string text) {
  shown_text = std::move(text);
  mdata = shown_text.data();
  msize = int32_t(shown_text.size());
  parse_file();
  lsink = &kScreenSink;
  render_ob(0);
  // Ends: pixwide only grows, and by the text's own measure at most; the cap states the bound.
  for (int n = 0; n < kSettleWalks; ++n) {
    const int16_t room = pixwide;
    walk();
    if (pixwide == room) break;
  }
  screen_reset_block();
  walk();
}

// The text shown compiled again at the present second, in the room its lines have settled in,
// so that the block keeps its place on the screen.
void compile_again() {
  compile_in_settled_room();
  walk();
}

// Reads the file and its stamp; the stamp is taken first, so that a change during the read is
// seen at the next second.
bool load(std::string* error) {
  file_stamp s;
  std::string text;
  if (shown_file != cli::kStdinName && !stamp_of(shown_file, &s, error)) return false;
  if (!cli::read_data_text(shown_file, size_t(kMaxTextBytes), &text, error)) return false;
  // The display shows characters: a file that is not UTF-8 is read as Windows-1252.
  if (encoding_of(text) != text_encoding::utf8) text = to_utf8(text, text_encoding::cp1252);
  shown_stamp = s;
  compile(std::move(text));
  return true;
}

// A failed read as a notice says it: the file's own name rather than its whole path comes
// first, so that the reason fits a narrow screen.
std::string short_error(const std::string& file, const std::string& error) {
  const std::string prefix = file + ": ";
  const size_t slash = file.find_last_of('/');
  const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
  const std::string reason = error.starts_with(prefix) ? error.substr(prefix.size()) : error;
  return name + ": " + reason;
}

std::string notice_of(const std::string& error) { return short_error(shown_file, error) + kNoticeTail; }

void add_skipped(std::string* skipped, const std::string& file, const std::string& error) {
  if (!skipped->empty()) *skipped += kNoticeJoin;
  *skipped += short_error(file, error) + kSkippedTail;
}

// Moves on to the next file of the rotation that can be read, skipping those that cannot with a
// notice. False when none of the others can: the current file stays for another turn.
bool turn() {
  const size_t from = shown_rotation.current;
  const std::string current = shown_file;
  std::string skipped;
  // Ends: each file after the current one is tried once.
  for (size_t i = shown_rotation.after(from); i != from; i = shown_rotation.after(i)) {
    std::string error;
    shown_file = shown_rotation.files[i];
    if (load(&error)) {
      shown_rotation.show(i);
      notice.clear();
      skip_notice = skipped;
      return true;
    }
    add_skipped(&skipped, shown_file, error);
  }
  shown_file = current;
  shown_rotation.show(from);
  skip_notice = skipped;
  return false;
}

// The file again, when its stamp changed or it could not be read last time. True when a new
// text was compiled and laid out.
bool reload_if_changed() {
  file_stamp s;
  std::string error;
  if (!stamp_of(shown_file, &s, &error)) {
    notice = notice_of(error);
    return false;
  }
  if (notice.empty() && same_stamp(s, shown_stamp)) return false;
  const bool loaded = load(&error);
  notice = loaded ? "" : notice_of(error);
  return loaded;
}

// The fixed reading moved on by some seconds, through the calendar.
clock_reading reading_after(const clock_reading& r, int64_t seconds) {
  const int64_t t = days_from_civil(r.year, r.month, r.day) * kSecondsPerDay + r.hour * 3600 +
                    r.minute * 60 + r.second + seconds;
  const int64_t days = t >= 0 ? t / kSecondsPerDay : (t - kSecondsPerDay + 1) / kSecondsPerDay;
  const int64_t in_day = t - days * kSecondsPerDay;
  const civil_date d = civil_from_days(days);
  return {int(d.year), d.month, d.day, int(in_day / 3600), int(in_day / 60 % 60), int(in_day % 60)};
}

bool has_blinking_text() {
  for (const laid_run& r : laid_runs)
    if (r.look.blink) return true;
  return false;
}

}  // namespace

bool display_open(const std::string& file, const clock_reading* at, std::string* error) {
  return display_open(std::vector<std::string>{file}, kDefaultEverySeconds, at, error);
}

bool display_open(const std::vector<std::string>& files, int64_t every, const clock_reading* at,
                  std::string* error) {
  zone_init_from_env();
  // The display compiles its text once a second, each time at a new moment: a code compiled in
  // the second before is never met again under the same reading, so neither is kept.
  code_memo_on = false;
  parse_keeps_scan = false;
  ++display_serial;
  clock_moves_from_at = at != nullptr;
  if (at) clock_fix(*at);
  headless::reset();
  host::create_preview_windows(kLayoutWidth);
  if (!obbase && !ob_create()) {
    *error = "Unable to allocate memory";
    return false;
  }
  notice.clear();
  skip_notice.clear();
  ticked_second = real_ms() / kMsPerSecond;
  blink_shown = true;
  shown_rotation = rotation{};
  shown_rotation.files = files;
  shown_rotation.every = every;
  std::string first_error, skipped;
  for (size_t i = 0; i < files.size(); ++i) {
    shown_file = files[i];
    std::string e;
    if (load(&e)) {
      shown_rotation.show(i);
      skip_notice = skipped;
      return true;
    }
    if (first_error.empty()) first_error = e;
    add_skipped(&skipped, files[i], e);
  }
  *error = files.empty() ? "no FILE" : first_error;
  return false;
}

int display_wait_ms() {
  const int64_t step = has_blinking_text() ? kBlinkHalfMs : kTickMs;
  return int(step - real_ms() % step);
}

void display_advance() {
  const int64_t now = real_ms();
  blink_shown = now % kMsPerSecond < kBlinkHalfMs;
  const int64_t second = now / kMsPerSecond;
  if (second == ticked_second) return;
  ++display_serial;
  // A tick that comes late (a busy or suspended machine) catches up with the seconds that went
  // by; a wall clock set back never moves the shown moment backwards.
  const int64_t gone = std::max<int64_t>(1, second - ticked_second);
  if (clock_moves_from_at) clock_fix(reading_after(fixed_reading, gone));
  ticked_second = second;
  clock_hold();  // the compile and the layout show one moment
  if (shown_rotation.pass(gone) && turn()) {
    // the next file, read and laid out
  } else if (shown_file == cli::kStdinName || !reload_if_changed()) {
    compile_again();
  }
  clock_release();
}

std::string cut_notice() {
  return "The text is cut here: it compiles past " + cli::grouped(kObLimit) +
         " bytes, the most a display holds";
}

void display_frame(grid* g, int cols, int rows) { display_frame(g, cols, rows, show_scale); }

const std::string& display_notice() {
  static const std::string cut = cut_notice();
  return !notice.empty()        ? notice
         : !skip_notice.empty() ? skip_notice
         : obcut                ? cut
                                : notice;
}

void display_frame(grid* g, int cols, int rows, int scale) {
  const std::string& shown = display_notice();
  if (scale == 0) {
    int need_cols = 0, need_rows = 0;
    screen_needed(&need_cols, &need_rows);
    scale = fitting_scale(need_cols, need_rows, cols, rows - (shown.empty() ? 0 : 1));
  }
  if (scale <= 1) {
    compose(g, cols, rows, blink_shown, shown);
    return;
  }
  grid small;
  compose(&small, std::max(cols / scale, 1), std::max(rows / scale, 1), blink_shown, "");
  draw_big(small, scale, g, cols, rows);
  if (!shown.empty() && g->rows > 0) put_notice(g, shown);
}
