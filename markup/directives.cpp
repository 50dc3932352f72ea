// The display directives: "CAPTION"/"TITLE" hand their text to the caption hook (the preview
// titles its pane with it); the colour, blink, border and "DOSF" words append command escapes.
#include "markup/directives.h"

#include <cstring>

#include "markup/ob_stream.h"
#include "markup/reader.h"

void (*caption_hook)(const char* caption) = nullptr;

void put_command(uint8_t command, uint8_t argument) {
  putcommand(command, &argument, 1);
}

// --- Caption -----------------------------------------------------------------------------

int winproc(const char* word, const char* rest, int* i) {
  if (find_word<kCaptionWords>(word) == nullptr) return 0;
  take_caption(rest, i);
  return 1;
}

void take_caption(const char* rest, int* i) {
  if (rest == nullptr) return;
  const char* open = std::strchr(rest, '"');
  if (open == nullptr) return;
  const char* close = std::strchr(open + 1, '"');
  if (close == nullptr) return;

  char caption[kCaptionSize];
  size_t length = static_cast<size_t>(close - open - 1);
  if (length > kCaptionSize - 1) length = kCaptionSize - 1;
  std::memcpy(caption, open + 1, length);
  caption[length] = 0;

  // The next word of the field code begins behind the closing quote and its blank.
  int taken = static_cast<int>(close - rest) + 1;
  if (rest[taken] == ' ') ++taken;
  *i += taken;

  if (caption_hook) caption_hook(caption);
}

// --- Border ------------------------------------------------------------------------------

constexpr size_t kBorderPrefixLength = sizeof kBorderPrefix - 1;
constexpr uint8_t kBorderNoFit = 0;  // the border goes round the whole screen
constexpr uint8_t kBorderFit = 1;    // the border is fitted to the text

struct style_word {
  const char* word;
  uint8_t style;
};
constexpr style_word kStyleWords[] = {
    {"THIN", 1},      {"THICK", 2},
    {"SINGLE", 3},    {"S", 3},
    {"DOUBLE", 4},    {"D", 4},
    {"DOUBLETOP", 5}, {"DT", 5},
    {"SINGLETOP", 6}, {"ST", 6},
};

static bool ends_with(const char* s, size_t length, const char* tail) {
  size_t n = std::strlen(tail);
  return length >= n && std::memcmp(s + length - n, tail, n) == 0;
}

// Takes a fit ending ("FIT" or "F", with one underscore before it) off r and gives the fit flag.
static uint8_t take_fit(char* r) {
  size_t length = std::strlen(r);
  if (ends_with(r, length, "FIT")) {
    length -= 3;
  } else if (ends_with(r, length, "F")) {
    length -= 1;
  } else {
    return kBorderNoFit;
  }
  if (length > 0 && r[length - 1] == '_') --length;
  r[length] = 0;
  return kBorderFit;
}

static void remove_underscores(char* r) {
  char* out = r;
  for (const char* in = r; *in; ++in)
    if (*in != '_') *out++ = *in;
  *out = 0;
}

// Reads the decimal integer at the start of r as far as it goes, into *value; false when r does
// not begin with one. Digits beyond the largest style only keep the value above it, so a long
// run of digits cannot overflow.
static bool read_number(const char* r, int* value) {
  int sign = 1;
  if (*r == '+' || *r == '-') {
    if (*r == '-') sign = -1;
    ++r;
  }
  if (*r < '0' || *r > '9') return false;
  int n = 0;
  for (; *r >= '0' && *r <= '9'; ++r)
    if (n <= kBorderStyleMax) n = n * 10 + (*r - '0');
  *value = sign * n;
  return true;
}

// The style of a border directive's rest, fit ending and underscores removed: a number (capped
// at 6; a negative number is below every style and gives the lowest), else a style word, else 1.
static uint8_t border_style(const char* r) {
  int number = 0;
  if (read_number(r, &number) && number != 0) {
    if (number > kBorderStyleMax) return kBorderStyleMax;
    if (number < kBorderStyleMin) return kBorderStyleMin;
    return static_cast<uint8_t>(number);
  }
  if (const style_word* s = find_word<kStyleWords>(r)) return s->style;
  return kDefaultBorderStyle;
}

static void put_border(uint8_t fit, uint8_t style) {
  const uint8_t args[] = {fit, style};
  putcommand(kCmdBorder, args, 2);
}

static void border_directive(const char* word) {
  const char* rest = word + kBorderPrefixLength;
  if (*rest == '_') ++rest;
  char r[kWordSize];  // the rest of a word fits; a longer text is cut here
  std::strncpy(r, rest, kWordSize - 1);
  r[kWordSize - 1] = 0;

  uint8_t fit = take_fit(r);
  remove_underscores(r);
  put_border(fit, border_style(r));
}

// --- Default look, blink and colours -----------------------------------------------------

constexpr uint8_t kColourBlack = 0;
constexpr uint8_t kColourYellow = 14;
constexpr uint8_t kColourWhite = 15;

// Black background, white text, a fitted border of the default style, then yellow text.
void default_look() {
  put_command(kCmdBackground, kColourBlack);
  put_command(kCmdForeground, kColourWhite);
  put_border(kBorderFit, kDefaultBorderStyle);
  put_command(kCmdForeground, kColourYellow);
}

int dos_proc(const char* word) {
  if (std::strncmp(word, kBorderPrefix, kBorderPrefixLength) == 0) {
    border_directive(word);
    return 1;
  }
  if (same_word(word, kDefaultLookWord)) {
    default_look();
    return 1;
  }
  if (const command_word* w = find_word<kCommandWords>(word)) {
    put_command(w->command, w->argument);
    return 1;
  }
  return 0;
}
