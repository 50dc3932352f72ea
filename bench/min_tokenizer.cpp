// A minimal tokenizer: a byte at a time, text bytes copied, each "%...%" one record holding where
// the code starts and how long it is.
#include "bench/min_tokenizer.h"

#include <cstring>

namespace bench {

size_t min_tokenize(const uint8_t* text, size_t n, uint8_t* out, size_t room) {
  constexpr size_t kRecord = 42;
  size_t o = 0;
  size_t i = 0;
  while (i < n) {
    const uint8_t c = text[i++];
    if (c != '%') {
      if (o < room) out[o++] = c;
      continue;
    }
    const size_t start = i;
    while (i < n && text[i] != '%') ++i;
    const uint32_t values[10] = {uint32_t(start), uint32_t(i - start)};
    if (i < n) ++i;  // the closing percent sign
    if (o + kRecord <= room) {
      out[o] = 0;
      out[o + 1] = 255;
      std::memcpy(out + o + 2, values, sizeof values);
      o += kRecord;
    }
  }
  return o;
}

}  // namespace bench
