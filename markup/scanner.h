// The markup scanner: turns the whole data text into the ob stream, reading field codes word
// by word through the recogniser chain.
#pragma once

#include <cstdint>

constexpr int kFieldTextSize = 120;   // field text of one code: at most 119 characters
constexpr int kWordSize = 120;        // one word: at most 119 characters
constexpr int kDateSlots = 4;         // date words kept per field code
constexpr int kDateWordSize = 80;     // one date word: at most 79 characters
constexpr int kJoinedDateSize = 120;  // date word, "@", time word: at most 119 characters
constexpr uint8_t kFieldMarker = 1;   // stands for the opening "%" of the located field code

// --- State -------------------------------------------------------------------------------
extern int32_t mindex;  // position of the next byte of mdata to read
extern int16_t nocaps;  // 1 inside a double-quoted stretch

int parse_file();
int nextchar();
int caps(int c);
int getcaps();
int bitsset(int f);
