// Placeholder: the scanner lands with its own change.
#include "markup/scanner.h"
int32_t mindex = 0;
int16_t nocaps = 0;
int parse_file() { return 0; }
int nextchar() { return 0; }
int caps(int c) { return c; }
int getcaps() { return 0; }
int bitsset(int) { return 0; }
