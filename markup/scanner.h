// The markup scanner: turns the whole data text into the ob stream, reading field codes word
// by word through the recogniser chain.
#pragma once

#include <cstdint>

#include "markup/keywords.h"
#include "markup/reader.h"

constexpr int kFieldTextSize = 120;   // field text of one code: at most 119 characters
constexpr int kDateSlots = 4;         // date words kept per field code
constexpr int kDateWordSize = 80;     // one date word: at most 79 characters
constexpr int kJoinedDateSize = 120;  // date word, "@", time word: at most 119 characters
constexpr uint8_t kFieldMarker = 1;   // stands for the opening "%" of the located field code

// --- State -------------------------------------------------------------------------------
extern void (*parse_begun)();  // called as every parse starts: the layout resets its sizing
// true: a field code met again in the same state, under the same reading of the clock and zone,
// is compiled from what it gave before (the code memo); false: every code is compiled anew, as
// tests that compare the two and the display, which compiles at a new moment each time, set it.
extern bool code_memo_on;
// true: a code of a unit or operation word, another such word and a date ("%Days Until 12/25%")
// is read straight from its bytes; false: through the word-by-word reading, as tests that compare
// the two set it.
extern bool direct_codes_on;
// false: the program compiles its text once (yorvane-render) or each time at a new moment (the
// display), so a parse keeps nothing for a next one to take its scan up from (the text's copy and
// the scan's marks).
extern bool parse_keeps_scan;
// Bytes of the text the last parse read itself; the rest it took up from the parse before.
extern int32_t parse_scanned_bytes;

// Rebuilds the ob stream from the whole data text (mdata, msize); returns 0.
int parse_file();
