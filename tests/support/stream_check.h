// A check shared by the stream tests: whether the ob stream as it stands reads whole by the
// element rules, so that writer and reader are held to the same walk.
#pragma once

#include <cstdint>

#include "markup/ob_stream.h"

namespace harness {

// True when every element of the stream is whole and the walk ends on the end marker, the
// last byte. Ends: every element moves the walk on by at least one byte.
inline bool ob_readable() {
  if (obbase == nullptr || obpos < 1 || obbase[obpos - 1] != 0) return false;
  int32_t p = 0;
  while (p < obpos - 1) {
    const int32_t n = ob_element_size(p);
    if (n == 0) return false;
    p += n;
  }
  return p == obpos - 1;
}

}  // namespace harness
