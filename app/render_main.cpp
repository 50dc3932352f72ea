// yorvane-render: shows what the preview draws for a data text, or its compiled stream, on the
// in-memory backend, one line of output per drawn line or per stream element.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/cli.h"
#include "host/headless_host.h"
#include "dates/local_time.h"
#include "markup/ob_stream.h"
#include "markup/scanner.h"
#include "platform/headless/headless.h"
#include "platform/text_encoding.h"
#include "preview/layout.h"
#include "preview/preview_pane.h"

#ifndef YORVANE_VERSION
#define YORVANE_VERSION "unknown"
#endif

namespace {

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
    "  -V, --version  print the version and the licence\n"
    "  --          end of the options: the next argument is FILE even if it starts with -\n"
    "The time zone comes from the environment variable TZ.\n";

const cli::program kProgram = {"yorvane-render", kUsage, YORVANE_VERSION};

struct Options : cli::args {
  bool dump = false;
  int width = kDefaultWidth;
};

bool caption_set = false;  // a caption word set the preview's caption during the parse

// The width given to --width, in plain decimal digits.
bool parse_width(const char* s, int* width, std::string* why) {
  long v = 0;
  if (!cli::parse_decimal(s, kMinWidth, kMaxWidth, &v, why)) return false;
  *width = int(v);
  return true;
}

// The options of yorvane-render's own, through cli::parse_args.
int own_option(int argc, char** argv, std::string_view arg, int* i, Options* o) {
  if (arg == "--dump") {
    o->dump = true;
  } else if (cli::is_option(arg, "--width")) {
    const char* v = cli::option_value(argc, argv, i, "--width");
    const std::string takes = "--width takes a number of pixels from " + std::to_string(kMinWidth) +
                              " to " + std::to_string(kMaxWidth) + " in plain decimal digits";
    std::string why;
    if (!v) return cli::usage_error(kProgram, takes);
    if (!parse_width(v, &o->width, &why))
      return cli::usage_error(kProgram, takes + "; \"" + v + "\" " + why);
  } else {
    return cli::kNotOwn;
  }
  return cli::kGoOn;
}


// The pane notes when its caption is set, so that --dump reports a caption word.
LRESULT pane_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_SETTEXT) caption_set = true;
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Bytes 32..126 as themselves but the quote and the backslash; line feed as \n; others \xHH.
// The encoding the file was read in. The program compiles and lays out UTF-8; a file that is not
// UTF-8 is read as Windows-1252, and every text printed goes out in its bytes again, so that
// the output holds the file's own bytes.
text_encoding file_encoding = text_encoding::utf8;

std::string as_read(std::string_view text) {
  std::string bytes;
  from_utf8(text, file_encoding, &bytes);  // every character came from a byte of the file
  return bytes;
}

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
    const std::string_view text(reinterpret_cast<const char*>(obbase + p), size_t(e - p));
    cli::out("text " + escaped(as_read(text)) + "\n");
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
  if (caption_set) cli::out("caption " + escaped(as_read(headless::window_text(hW))) + "\n");
}

// Rows of the preview printed so far. The drawing pass draws its lines top to bottom, one row
// each, so every line is printed as it is drawn and nothing is kept; a row passed over is
// printed empty.
size_t rows_printed = 0;

// The length of s[0..n) without its trailing blanks. A drawn line ends in a dozen or more
// blanks of padding, so they are passed over eight at a time (read with memcpy, never before s).
size_t without_trailing_blanks(const char* s, size_t n) {
  constexpr uint64_t kBlanks8 = 0x2020202020202020ULL;
  const bool little = std::endian::native == std::endian::little;
  for (; n >= 8; n -= 8) {
    uint64_t v;
    std::memcpy(&v, s + n - 8, sizeof v);
    // The bytes that are no blank; the last of them in memory order is the highest in
    // little-endian order and the lowest in big-endian order.
    if (const uint64_t m = v ^ kBlanks8) return n - size_t(little ? std::countl_zero(m) : std::countr_zero(m)) / 8;
  }
  while (n > 0 && s[n - 1] == ' ') --n;
  return n;
}

// Prints the line of row k as it is drawn, rows passed over empty.
[[gnu::always_inline]] inline void print_row(size_t k, std::string_view line) {
  if (k <= rows_printed) return;  // not drawn by the drawing pass, which moves down every line
  for (; rows_printed + 1 < k; ++rows_printed) cli::out("\n");
  if (file_encoding == text_encoding::utf8)
    cli::out_line(line);
  else
    cli::out_line(as_read(line));
  rows_printed = k;
}

// A line drawn in row k, without its leading blank and its trailing padding. The drawing pass
// hands its lines to print_laid_line; what else is drawn into the pane (its blank rows) comes
// here and is not printed.
void print_drawn_line(HWND hwnd, int x, int y, const char* text, int count) {
  if (hwnd != hW || x != kTextX || cychar <= 0 || y < cychar || y % cychar != 0) return;
  const size_t lead = count > 0 && text[0] == ' ' ? 1 : 0;
  const size_t n = without_trailing_blanks(text, size_t(count));
  print_row(size_t(y / cychar), std::string_view(text + lead, n > lead ? n - lead : 0));
}

// A completed line of the given row as the pane draws it, lead blanks in front of its text,
// without the first of them and the blanks at its end (the text's own included): as
// print_drawn_line prints the string drawn.
void print_laid_line(int32_t row, int lead, const char* text, int bytes) {
  if (cychar <= 0 || row < 1) return;
  const size_t n = without_trailing_blanks(text, size_t(bytes));
  if (n == 0 || lead <= 1) {
    print_row(size_t(row), std::string_view(text, n));
    return;
  }
  char line[kLineBufBytes + kLineBufSize];
  std::memset(line, ' ', size_t(lead - 1));
  std::memcpy(line + lead - 1, text, n);
  print_row(size_t(row), std::string_view(line, size_t(lead - 1) + n));
}

void print_preview() {
  rows_printed = 0;
  headless::set_text_out_sink(print_drawn_line);
  line_printer = print_laid_line;
  render_ob(1);
  line_printer = nullptr;
  headless::set_text_out_sink(nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  const auto own = [&](std::string_view arg, int* i) { return own_option(argc, argv, arg, i, &o); };
  if (const int status = cli::parse_args(kProgram, argc, argv, &o, own); status != cli::kGoOn)
    return status;
  std::string text, error;
  if (!cli::read_data_text(o.file, size_t(kMaxTextBytes), &text, &error)) {
    std::fprintf(stderr, "%s: %s\n", kProgram.name, error.c_str());
    return cli::exit_status(cli::outcome::file);
  }

  file_encoding = encoding_of(text);
  if (file_encoding != text_encoding::utf8) text = to_utf8(text, file_encoding);

  zone_init_from_env();
  if (o.fixed_clock) clock_fix(o.at);
  headless::reset();
  host::create_preview_windows(o.width, pane_proc);
  // The parse and both layouts of the run show one moment. It is read before the stream's block
  // is taken: a first reading of the host clock loads the zone's rules into memory of their
  // own, which behind the block would leave it no room to grow where it is.
  clock_hold();
  wall_clock();
  // The text is compiled where it was read; its string stays zero-terminated behind it.
  mdata = text.data();
  msize = int32_t(text.size());
  if (!ob_create()) {
    std::fprintf(stderr, "%s: Unable to allocate memory\n", kProgram.name);
    return cli::exit_status(cli::outcome::memory);
  }
  caption_set = false;
  parse_keeps_scan = false;  // one parse: nothing to keep for a next one
  parse_file();
  if (obcut)
    std::fprintf(stderr, "%s: %s: the text is cut: it compiles past %s bytes, the most a stream holds\n",
                 kProgram.name, o.file == cli::kStdinName ? "standard input" : o.file.c_str(),
                 cli::grouped(kObLimit).c_str());
  if (o.dump) {
    print_dump();
  } else {
    layout_keeps_walk = false;  // likewise one sizing pass
    render_ob(0);
    print_preview();
  }
  clock_release();
  return cli::finish_output(kProgram, "");
}
