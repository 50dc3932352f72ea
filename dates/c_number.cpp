// Reading and writing numbers in the C form, independent of the process locale.
#include "dates/c_number.h"

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace {

// The C locale as an object of its own, made once: the reading below must not follow the
// LC_NUMERIC that a toolkit set for the process.
locale_t c_locale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

}  // namespace

double read_c_number(const char* text) {
  if (text == nullptr) return 0;
  const locale_t c = c_locale();
  if (c == static_cast<locale_t>(nullptr)) return std::atof(text);  // no locale objects: the best left
  return strtod_l(text, nullptr, c);
}

int write_c_fixed(char* out, size_t size, double value) {
  if (size == 0) return 0;
  // Sign, the 309 digits of the largest double, the point and six decimals.
  char text[320];
  const auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
  size_t n = r.ec == std::errc{} ? size_t(r.ptr - text) : 0;
  if (n > size - 1) n = size - 1;
  std::memcpy(out, text, n);
  out[n] = 0;
  return int(n);
}
