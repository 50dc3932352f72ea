// yorvane-render: shows what the preview draws for a data text, or its compiled stream, on the
// in-memory backend, one line of output per drawn line or per stream element.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli.h"
#include "app/headless_host.h"
#include "dates/local_time.h"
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
constexpr int kExitFile = 1;   // the file cannot be read or is too large, or the output not written
constexpr int kExitUsage = 2;  // the command line is wrong
constexpr int kDefaultWidth = 640;
constexpr int kMinWidth = 1;
constexpr int kMaxWidth = 16000;   // pane widths stay well inside 16-bit pixel arithmetic

constexpr const char* kUsage =
    "usage: yorvane-render [--at \"YYYY-MM-DD HH:MM:SS\"] [--width PIXELS] [--dump] [--] FILE\n"
    "Shows the lines the preview draws for the data text FILE (- for standard input), or with\n"
    "--dump its compiled stream, one element per line.\n"
    "  --at        the wall-clock reading for the whole run (default: the system clock)\n"
    "  --width     the client width of the preview pane in pixels (default 640)\n"
    "  --dump      print the compiled stream instead of the drawn lines\n"
    "  -h, --help  print this help\n"
    "  --version   print the version\n"
    "  --          end of the options: the next argument is FILE even if it starts with -\n"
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

// Writes the last bytes, then flushes and closes standard output; the exit status of the run.
int finish_output(std::string_view last) {
  cli::out(last);
  std::string error;
  if (cli::out_close(&error)) return kExitOk;
  std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
  return kExitFile;
}

// The width given to --width, in plain decimal digits.
bool parse_width(const char* s, int* width, std::string* why) {
  long v = 0;
  if (!cli::parse_decimal(s, kMinWidth, kMaxWidth, &v, why)) return false;
  *width = int(v);
  return true;
}

// Returns -1 to go on, or the exit status.
int parse_args(int argc, char** argv, Options* o) {
  bool have_file = false;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool option = !options_ended && arg.size() > 1 && arg[0] == '-';
    if (!option) {
      if (have_file) return usage_error("only one FILE");
      if (arg.empty()) return usage_error("no FILE: the name given is empty");
      o->file = std::string(arg);
      have_file = true;
    } else if (arg == "--") {
      options_ended = true;
    } else if (arg == "-h" || arg == "--help") {
      return finish_output(kUsage);
    } else if (arg == "--version") {
      return finish_output(std::string(kProgram) + " " + YORVANE_VERSION + "\n");
    } else if (arg == "--dump") {
      o->dump = true;
    } else if (arg == "--at" || arg.starts_with("--at=")) {
      const char* v = cli::option_value(argc, argv, &i, "--at");
      if (!v || !cli::parse_reading(v, &o->at))
        return usage_error("--at takes a reading \"YYYY-MM-DD HH:MM:SS\"");
      o->fixed_clock = true;
    } else if (arg == "--width" || arg.starts_with("--width=")) {
      const char* v = cli::option_value(argc, argv, &i, "--width");
      const std::string takes = "--width takes a number of pixels from " + std::to_string(kMinWidth) +
                                " to " + std::to_string(kMaxWidth) + " in plain decimal digits";
      std::string why;
      if (!v) return usage_error(takes);
      if (!parse_width(v, &o->width, &why)) return usage_error(takes + "; \"" + v + "\" " + why);
    } else {
      return usage_error("unknown option " + std::string(arg));
    }
  }
  if (!have_file) return usage_error("no FILE");
  return -1;
}


// The pane notes when its caption is set, so that --dump reports a caption word.
LRESULT pane_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_SETTEXT) caption_set = true;
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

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
  cli::out(line);
}

// Prints the element at p and returns the position of the next one.
int32_t print_element(int32_t p) {
  if (obbase[p] != 0) {
    int32_t e = p;
    while (e < obpos && obbase[e] != 0) ++e;
    cli::out("text " + escaped(std::string_view(reinterpret_cast<const char*>(obbase + p), size_t(e - p))) + "\n");
    return e;
  }
  if (p == obpos - 1) {
    cli::out("end\n");
    return obpos;
  }
  const int32_t size = ob_element_size(p);
  if (size == 0) return obpos;  // no whole element is left: the writer never leaves one
  if (obbase[p + 1] == kObField) {
    print_field(obbase + p + 2);
  } else {
    std::string line = "cmd " + std::to_string(obbase[p + 2]);
    for (int32_t a = p + 3; a < p + size; ++a) line += " " + std::to_string(obbase[a]);
    cli::out(line + "\n");
  }
  return p + size;
}

void print_dump() {
  // Ends: every element moves p on by at least one byte, up to obpos.
  for (int32_t p = 0; p < obpos;) p = print_element(p);
  if (caption_set) cli::out("caption " + escaped(headless::window_text(hW)) + "\n");
}

// Rows of the preview printed so far. The drawing pass draws its lines top to bottom, one row
// each, so every line is printed as it is drawn and nothing is kept; a row passed over is
// printed empty.
size_t rows_printed = 0;

// A line drawn in row k, without its leading blank and its trailing padding.
void print_drawn_line(HWND hwnd, int x, int y, const char* text, int count) {
  if (hwnd != hW || x != kTextX || cychar <= 0 || y < cychar || y % cychar != 0) return;
  const size_t k = size_t(y / cychar);
  if (k <= rows_printed) return;  // not drawn by the drawing pass, which moves down every line
  for (; rows_printed + 1 < k; ++rows_printed) cli::out("\n");
  std::string_view s(text, size_t(count));
  if (!s.empty() && s[0] == ' ') s.remove_prefix(1);
  const size_t last = s.find_last_not_of(' ');
  s = s.substr(0, last == std::string_view::npos ? 0 : last + 1);
  cli::out(s);
  cli::out("\n");
  rows_printed = k;
}

void print_preview() {
  rows_printed = 0;
  headless::set_text_out_sink(print_drawn_line);
  render_ob(1);
  headless::set_text_out_sink(nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (const int status = parse_args(argc, argv, &o); status >= 0) return status;
  std::string text, error;
  if (!cli::read_data_text(o.file, size_t(kMaxTextBytes), &text, &error)) {
    std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
    return kExitFile;
  }

  zone_init_from_env();
  if (o.fixed_clock) clock_fix(o.at);
  headless::reset();
  host::create_preview_windows(o.width, pane_proc);
  // The text is compiled where it was read; its string stays zero-terminated behind it.
  mdata = text.data();
  msize = int32_t(text.size());
  if (!ob_create()) {
    std::fprintf(stderr, "%s: Unable to allocate memory\n", kProgram);
    return kExitFile;
  }
  caption_set = false;
  clock_hold();  // the parse and both layouts of the run show one moment
  parse_file();
  if (o.dump) {
    print_dump();
  } else {
    render_ob(0);
    print_preview();
  }
  clock_release();
  return finish_output("");
}
