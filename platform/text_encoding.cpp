// Characters of text held as bytes: UTF-8, and Windows-1252 for the files that are not valid
// UTF-8. Every conversion between characters and bytes, and the width of a character in cells.
#include "platform/text_encoding.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The byte of c in Windows-1252, or -1 when it has none.
int cp1252_byte(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return int(c);
  for (int i = 0; i < 32; ++i)
    if (kCp1252High[i] == c) return 0x80 + i;
  return -1;
}

constexpr uint64_t kHigh8 = 0x8080808080808080ULL;  // the high bit of each of eight bytes

bool continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Whether the eight bytes at s are all below 0x80 (read with memcpy, whatever the alignment).
bool ascii8(const unsigned char* s) {
  uint64_t v;
  std::memcpy(&v, s, sizeof v);
  return (v & kHigh8) == 0;
}

// The length of the valid UTF-8 sequence at s (n > 0 bytes there), 0 when none starts there.
// The second byte's range rules out the overlong forms, the surrogates and anything past
// U+10FFFF.
int sequence_len(const unsigned char* s, size_t n) {
  const unsigned char b = s[0];
  if (b < 0x80) return 1;
  int len = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (n < size_t(len) || s[1] < lo || s[1] > hi) return 0;
  for (int i = 2; i < len; ++i)
    if (!continuation(s[i])) return 0;
  return len;
}

// The wide ranges of East Asian Width (W and F), first and last character of each, in order.
struct range {
  char32_t first, last;
};
constexpr range kWide[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},
    {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},
    {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
    {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},
    {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},
    {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},
    {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x2E80, 0x303E},
    {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},
    {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},
    {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x16FE0, 0x16FE4},
    {0x17000, 0x18AFF}, {0x1B000, 0x1B2FF}, {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF},
    {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F200, 0x1F2FF}, {0x1F300, 0x1F64F},
    {0x1F680, 0x1F6FF}, {0x1F7E0, 0x1F7EB}, {0x1F900, 0x1F9FF}, {0x1FA70, 0x1FAFF},
    {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD}};

}  // namespace

const char* encoding_name(text_encoding enc) {
  return enc == text_encoding::utf8 ? "UTF-8" : "Windows-1252";
}

bool is_valid_utf8(std::string_view bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  // Ends: every round moves i on by at least one byte.
  for (size_t i = 0; i < n;) {
    // Most text is ASCII: sixteen such bytes are passed over at once, then eight.
    if (i + 16 <= n && ascii8(s + i) && ascii8(s + i + 8)) {
      i += 16;
      continue;
    }
    if (i + 8 <= n && ascii8(s + i)) {
      i += 8;
      continue;
    }
    if (s[i] < 0x80) {
      ++i;
      continue;
    }
    const int len = sequence_len(s + i, n - i);
    if (len == 0) return false;
    i += size_t(len);
  }
  return true;
}

text_encoding encoding_of(std::string_view bytes) {
  return is_valid_utf8(bytes) ? text_encoding::utf8 : text_encoding::cp1252;
}

char32_t cp1252_char(uint8_t byte) {
  return byte >= 0x80 && byte < 0xA0 ? char32_t(kCp1252High[byte - 0x80]) : char32_t(byte);
}

char32_t char_at(const char* s, size_t n, int* len) {
  const auto* u = reinterpret_cast<const unsigned char*>(s);
  if (u[0] < 0x80) {
    *len = 1;
    return u[0];
  }
  const int l = sequence_len(u, n);
  if (l == 0) {
    *len = 1;
    return cp1252_char(u[0]);
  }
  *len = l;
  char32_t c = u[0] & (0xFF >> (l + 1));
  for (int i = 1; i < l; ++i) c = (c << 6) | (u[i] & 0x3F);
  return c;
}

int char_len(const char* s, size_t n) {
  const auto* u = reinterpret_cast<const unsigned char*>(s);
  if (u[0] < 0x80) return 1;
  const int l = sequence_len(u, n);
  return l == 0 ? 1 : l;
}

size_t char_count(std::string_view bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  size_t i = 0;
  // Eight bytes below 0x80 are eight characters: most text is such runs, counted eight at a
  // time. A text of them alone has as many characters as bytes: its last bytes short of eight
  // are tested at once too, as the last eight bytes of the text (some counted already tested
  // again), and a text shorter than eight as two words of four that cover it, or its bytes.
  for (; i + 8 <= n; i += 8)
    if (!ascii8(s + i)) break;
  if (i + 8 > n) {
    if (i == n) return n;
    if (n >= 8) {
      if (ascii8(s + n - 8)) return n;
    } else if (n >= 4) {
      uint32_t a, b;
      std::memcpy(&a, s, sizeof a);
      std::memcpy(&b, s + n - 4, sizeof b);
      if (((a | b) & 0x80808080u) == 0) return n;
    } else if (((s[0] | s[n / 2] | s[n - 1]) & 0x80) == 0) {  // n is 1 to 3: these are all
      return n;
    }
  }
  // From the first block holding a higher byte on, character by character.
  size_t chars = i;
  // Ends: every round moves i on by at least one byte.
  for (; i < n; ++chars) {
    if (s[i] < 0x80)
      ++i;
    else
      i += size_t(char_len(bytes.data() + i, n - i));
  }
  return chars;
}

size_t bytes_of_chars(std::string_view s, size_t chars) {
  size_t i = 0;
  // Ends: every round takes one character, at least one byte.
  for (size_t c = 0; c < chars && i < s.size(); ++c) i += size_t(char_len(s.data() + i, s.size() - i));
  return i;
}

size_t char_start(std::string_view s, size_t at) {
  if (at >= s.size()) return s.size();
  // A character is at most four bytes: one that holds at starts at most three before it.
  for (size_t back = 1; back <= 3 && back <= at; ++back) {
    const size_t from = at - back;
    if (size_t(char_len(s.data() + from, s.size() - from)) > back) return from;
  }
  return at;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

std::string to_utf8(std::string_view bytes, text_encoding enc) {
  if (enc == text_encoding::utf8) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  for (char b : bytes) append_utf8(out, cp1252_char(static_cast<uint8_t>(b)));
  return out;
}

bool from_utf8(std::string_view text, text_encoding enc, std::string* out) {
  out->clear();
  if (enc == text_encoding::utf8) {
    out->assign(text);
    return true;
  }
  out->reserve(text.size());
  bool all = true;
  // Ends: every round takes one character, at least one byte.
  for (size_t i = 0; i < text.size();) {
    int len = 1;
    const char32_t c = char_at(text.data() + i, text.size() - i, &len);
    const int b = cp1252_byte(c);
    if (b < 0) all = false;
    else out->push_back(char(b));
    i += size_t(len);
  }
  return all;
}

int64_t size_in(std::string_view text, text_encoding enc) {
  if (enc == text_encoding::utf8) return int64_t(text.size());
  int64_t n = 0;
  // Ends: every round takes one character, at least one byte.
  for (size_t i = 0; i < text.size(); ++n) {
    int len = 1;
    const char32_t c = char_at(text.data() + i, text.size() - i, &len);
    if (c >= 0x80 && cp1252_byte(c) < 0) return -1;
    i += size_t(len);
  }
  return n;
}

int cell_width(char32_t c) {
  if (c < kWide[0].first) return 1;
  const range* r = std::upper_bound(std::begin(kWide), std::end(kWide), c,
                                    [](char32_t v, const range& x) { return v < x.first; });
  return r != std::begin(kWide) && c <= std::prev(r)->last ? 2 : 1;
}
