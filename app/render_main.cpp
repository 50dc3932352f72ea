// yorvane-render: shows what the preview draws for a data text, or its compiled stream, on the
// in-memory backend, one line of output per drawn line or per stream element.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "app/headless_host.h"
#include "dates/local_time.h"
#include "editor/edit_buffer.h"
#include "editor/main_window.h"
#include "markup/ob_stream.h"
#include "markup/scanner.h"
#include "platform/headless/headless.h"
#include "preview/layout.h"
#include "preview/preview_pane.h"

#ifndef YORVANE_VERSION
#define YORVANE_VERSION "unknown"
#endif

namespace {

constexpr const char* kProgram = "yorvane-render";
constexpr int kExitOk = 0;
constexpr int kExitFile = 1;   // the file cannot be read or is too large
constexpr int kExitUsage = 2;  // the command line is wrong
constexpr int kDefaultWidth = 640;
constexpr int kMinWidth = 1;
constexpr int kMaxWidth = 16000;   // pane widths stay well inside 16-bit pixel arithmetic
constexpr int kMinYear = 1902;     // readings whose time values fit 32-bit seconds
constexpr int kMaxYear = 2037;

constexpr const char* kUsage =
    "usage: yorvane-render [--at \"YYYY-MM-DD HH:MM:SS\"] [--width PIXELS] [--dump] FILE\n"
    "Shows the lines the preview draws for the data text FILE (- for standard input), or with\n"
    "--dump its compiled stream, one element per line.\n"
    "  --at      the wall-clock reading for the whole run (default: the system clock)\n"
    "  --width   the client width of the preview pane in pixels (default 640)\n"
    "  --dump    print the compiled stream instead of the drawn lines\n"
    "  --version print the version\n"
    "The time zone comes from the environment variable TZ.\n";

struct Options {
  bool dump = false;
  bool fixed_clock = false;
  clock_reading at{};
  int width = kDefaultWidth;
  std::string file;
};

bool caption_set = false;  // a caption word set the preview's caption during the parse

int usage_error(const std::string& what) {
  std::fprintf(stderr, "%s: %s (try --help)\n", kProgram, what.c_str());
  return kExitUsage;
}

int days_in_month(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

// "YYYY-MM-DD HH:MM:SS", every field in its range.
bool parse_at(const char* s, clock_reading* r) {
  int n = 0;
  if (std::strlen(s) != 19 ||
      std::sscanf(s, "%4d-%2d-%2d %2d:%2d:%2d%n", &r->year, &r->month, &r->day, &r->hour,
                  &r->minute, &r->second, &n) != 6 || n != 19)
    return false;
  for (int i : {4, 7, 13, 16})
    if (s[i] != (i < 10 ? '-' : ':')) return false;
  if (s[10] != ' ') return false;
  for (int i = 0; i < 19; ++i)
    if (i != 4 && i != 7 && i != 10 && i != 13 && i != 16 && (s[i] < '0' || s[i] > '9')) return false;
  return r->year >= kMinYear && r->year <= kMaxYear && r->month >= 1 && r->month <= 12 &&
         r->day >= 1 && r->day <= days_in_month(r->year, r->month) && r->hour <= 23 &&
         r->minute <= 59 && r->second <= 59;
}

bool parse_width(const char* s, int* width) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(s, &end, 10);
  if (errno != 0 || end == s || *end != 0 || v < kMinWidth || v > kMaxWidth) return false;
  *width = int(v);
  return true;
}

// The value of an option given as "--name value" or "--name=value"; null when it has none.
const char* option_value(int argc, char** argv, int* i, std::string_view name) {
  std::string_view arg = argv[*i];
  if (arg.size() > name.size() && arg.substr(0, name.size()) == name && arg[name.size()] == '=')
    return argv[*i] + name.size() + 1;
  if (*i + 1 >= argc) return nullptr;
  return argv[++*i];
}

// Returns -1 to go on, or the exit status.
int parse_args(int argc, char** argv, Options* o) {
  bool have_file = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      return kExitOk;
    }
    if (arg == "--version") {
      std::printf("%s %s\n", kProgram, YORVANE_VERSION);
      return kExitOk;
    }
    if (arg == "--dump") {
      o->dump = true;
    } else if (arg == "--at" || arg.starts_with("--at=")) {
      const char* v = option_value(argc, argv, &i, "--at");
      if (!v || !parse_at(v, &o->at)) return usage_error("--at takes a reading \"YYYY-MM-DD HH:MM:SS\"");
      o->fixed_clock = true;
    } else if (arg == "--width" || arg.starts_with("--width=")) {
      const char* v = option_value(argc, argv, &i, "--width");
      if (!v || !parse_width(v, &o->width))
        return usage_error("--width takes a number of pixels from 1 to " + std::to_string(kMaxWidth));
    } else if (arg.size() > 1 && arg[0] == '-') {
      return usage_error("unknown option " + std::string(arg));
    } else if (have_file) {
      return usage_error("only one FILE");
    } else {
      o->file = std::string(arg);
      have_file = true;
    }
  }
  if (!have_file) return usage_error("no FILE");
  return -1;
}

// Reads the whole data text, at most kMaxTextBytes of it. Returns the exit status on failure.
int read_text(const std::string& file, std::string* text) {
  const bool from_stdin = file == "-";
  const char* shown = from_stdin ? "standard input" : file.c_str();
  FILE* f = from_stdin ? stdin : std::fopen(file.c_str(), "rb");
  if (!f) {
    std::fprintf(stderr, "%s: %s: %s\n", kProgram, shown, std::strerror(errno));
    return kExitFile;
  }
  char chunk[65536];
  size_t n;
  // Ends: at the end of the input, or once it has passed the largest text taken.
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
    text->append(chunk, n);
    if (text->size() > size_t(kMaxTextBytes)) break;
  }
  const bool failed = std::ferror(f) != 0;
  const int err = errno;
  if (!from_stdin) std::fclose(f);
  if (failed) {
    std::fprintf(stderr, "%s: %s: %s\n", kProgram, shown, std::strerror(err));
    return kExitFile;
  }
  if (text->size() > size_t(kMaxTextBytes)) {
    std::fprintf(stderr, "%s: %s: too large: a data text holds at most %ld bytes\n", kProgram, shown,
                 long(kMaxTextBytes));
    return kExitFile;
  }
  return -1;
}

// The data text in mdata as a loaded file is held: its bytes, zero-terminated, with the room
// a load leaves above them.
bool hold_text(const std::string& text) {
  msize = int32_t(text.size());
  mdataalloc = msize + kFileReserve;
  mdata = static_cast<char*>(std::malloc(size_t(buf_block_size(mdataalloc))));
  if (!mdata) return false;
  std::memcpy(mdata, text.data(), text.size());
  mdata[text.size()] = 0;
  return true;
}

// The pane notes when its caption is set, so that --dump reports a caption word.
LRESULT pane_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_SETTEXT) caption_set = true;
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

void put_bytes(std::string_view s) { std::fwrite(s.data(), 1, s.size(), stdout); }

// Bytes 32..126 as themselves but the quote and the backslash; line feed as \n; others \xHH.
std::string escaped(std::string_view bytes) {
  std::string out = "\"";
  for (unsigned char c : bytes) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c >= 32 && c <= 126) {
      out += char(c);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out + "\"";
}

void print_field(const uint8_t* values) {
  const render_struct r = ob_read_record(values);
  constexpr size_t kFieldLineSize = 256;  // ten numbers of at most a few dozen characters each
  char line[kFieldLineSize];
  std::snprintf(line, sizeof line, "field %d %d %d %d %d %d %d %g %d %d\n", int(r.per1),
                int(r.per2), int(r.pya1), int(r.pya2), int(r.operation), int(r.whatshow),
                int(r.format), double(r.multiplier), int(r.mult), int(r.comma));
  put_bytes(line);
}

// Prints the element at p and returns the position of the next one.
int32_t print_element(int32_t p) {
  if (obbase[p] != 0) {
    int32_t e = p;
    while (e < obpos && obbase[e] != 0) ++e;
    put_bytes("text " + escaped(std::string_view(reinterpret_cast<const char*>(obbase + p), size_t(e - p))) + "\n");
    return e;
  }
  if (p == obpos - 1) {
    put_bytes("end\n");
    return obpos;
  }
  const int32_t size = ob_element_size(p);
  if (size == 0) return obpos;  // no whole element is left: the writer never leaves one
  if (obbase[p + 1] == kObField) {
    print_field(obbase + p + 2);
  } else {
    std::string line = "cmd " + std::to_string(obbase[p + 2]);
    for (int32_t a = p + 3; a < p + size; ++a) line += " " + std::to_string(obbase[a]);
    put_bytes(line + "\n");
  }
  return p + size;
}

void print_dump() {
  // Ends: every element moves p on by at least one byte, up to obpos.
  for (int32_t p = 0; p < obpos;) p = print_element(p);
  if (caption_set) put_bytes("caption " + escaped(headless::window_text(hW)) + "\n");
}

// The line drawn in row k, as the drawing pass drew it, without its leading blank and its
// trailing padding.
void print_preview() {
  headless::clear_text_outs();
  render_ob(1);
  std::vector<std::string> lines;
  for (const headless::TextOutRecord& r : headless::text_outs()) {
    if (r.hwnd != hW || r.x != kTextX || cychar <= 0 || r.y < cychar || r.y % cychar != 0) continue;
    const size_t k = size_t(r.y / cychar);
    if (lines.size() < k) lines.resize(k);
    lines[k - 1] = r.text;
  }
  for (std::string& s : lines) {
    if (!s.empty() && s[0] == ' ') s.erase(0, 1);
    const size_t last = s.find_last_not_of(' ');
    s.erase(last == std::string::npos ? 0 : last + 1);
    put_bytes(s + "\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (const int status = parse_args(argc, argv, &o); status >= 0) return status;
  std::string text;
  if (const int status = read_text(o.file, &text); status >= 0) return status;

  zone_init_from_env();
  if (o.fixed_clock) clock_fix(o.at);
  headless::reset();
  host::create_preview_windows(o.width, pane_proc);
  if (!hold_text(text) || !ob_create()) {
    std::fprintf(stderr, "%s: Unable to allocate memory\n", kProgram);
    return kExitFile;
  }
  caption_set = false;
  parse_file();
  if (o.dump) {
    print_dump();
  } else {
    render_ob(0);
    print_preview();
  }
  std::fflush(stdout);
  return kExitOk;
}
