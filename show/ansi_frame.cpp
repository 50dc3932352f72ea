// The --once frame: a grid written as text with ANSI colour and blink sequences and UTF-8
// characters, one line per row, for tests, scripts and status lines.
#include "show/ansi_frame.h"

namespace {

constexpr int kSgrDarkFg = 30;
constexpr int kSgrBrightFg = 90;
constexpr int kSgrBg = 40;
constexpr const char* kSgrReset = "\x1b[0m";

// The sequence that sets a cell's look from nothing: reset, foreground, background, blink.
void append_look(std::string* out, const cell& c) {
  const int fg = (c.fg < kDarkColours ? kSgrDarkFg : kSgrBrightFg) + kAnsiOfPc[c.fg % kDarkColours];
  const int bg = kSgrBg + kAnsiOfPc[c.bg % kDarkColours];
  *out += "\x1b[0;" + std::to_string(fg) + ";" + std::to_string(bg) + (c.blink ? ";5m" : "m");
}

bool same_look(const cell& a, const cell& b) {
  return a.fg == b.fg && a.bg == b.bg && a.blink == b.blink;
}

}  // namespace

void append_utf8(std::string* out, char32_t c) {
  if (c < 0x80) {
    *out += char(c);
  } else if (c < 0x800) {
    *out += char(0xC0 | (c >> 6));
    *out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out += char(0xE0 | (c >> 12));
    *out += char(0x80 | ((c >> 6) & 0x3F));
    *out += char(0x80 | (c & 0x3F));
  } else {
    *out += char(0xF0 | (c >> 18));
    *out += char(0x80 | ((c >> 12) & 0x3F));
    *out += char(0x80 | ((c >> 6) & 0x3F));
    *out += char(0x80 | (c & 0x3F));
  }
}

std::string ansi_frame(const grid& g, bool colours) {
  std::string out;
  for (int y = 0; y < g.rows; ++y) {
    for (int x = 0; x < g.cols; ++x) {
      const cell& c = g.at(x, y);
      if (colours && (x == 0 || !same_look(c, g.at(x - 1, y)))) append_look(&out, c);
      if (c.part == piece::none && c.ch == kWideTail) continue;  // the wide character covers it
      append_utf8(&out, c.part == piece::none ? shown_char(c.ch) : char_of_piece(c.part, c.style));
    }
    if (colours) out += kSgrReset;
    out += '\n';
  }
  return out;
}
