// The markup reader: the data text being compiled, read one character at a time.
#include "markup/reader.h"

char* mdata = nullptr;
int32_t msize = 0;
int32_t mindex = 0;
int16_t nocaps = 0;

int nextchar() {
  CapsReader r;
  const int c = r.next();
  r.store();
  return c;
}

int caps(int c) {
  CapsReader r;
  const int mapped = r.caps(c);
  r.store();
  return mapped;
}

int getcaps() {
  CapsReader r;
  const int c = r.get();
  r.store();
  return c;
}
