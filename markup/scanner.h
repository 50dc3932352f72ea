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
constexpr int32_t kMaxTextBytes = 16 * 1024 * 1024;  // largest data text a program takes

// --- State -------------------------------------------------------------------------------
extern char* mdata;     // the data text being compiled, zero-terminated; the edit buffer fills it
extern int32_t msize;   // bytes of text in mdata
extern int32_t mindex;  // position of the next byte of mdata to read (32-bit: texts pass 32 KB)
extern int16_t nocaps;  // 1 inside a double-quoted stretch
extern void (*parse_begun)();  // called as every parse starts: the layout resets its sizing

// Rebuilds the ob stream from the whole data text (mdata, msize); returns 0.
int parse_file();
// The next byte of mdata from mindex, advancing past it; 0 bytes inside the text are stepped
// over, so 0 only at or beyond msize (without advancing).
int nextchar();
// Maps one character of field-code text: upper case and blanks outside double quotes.
int caps(int c);
// Reads one character through caps; a run of blanks outside quotes comes out as one blank.
int getcaps();
// Number of bits set among bits 0 to 7 of f.
int bitsset(int f);
