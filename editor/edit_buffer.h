// The edit buffer: the whole data text in mdata, split into the title box and the body box and
// joined back, files read into it, and strings typed into the body box.
#pragma once

#include <cstdint>

constexpr int32_t kBufGrain = 8092;       // blocks come in whole multiples of this
constexpr int kTitleCaptSize = 200;       // TitleCapt
constexpr int kTitleBoxMax = 149;         // most title characters taken from the title box
constexpr int32_t kMaxTextBytes = 16 * 1024 * 1024;  // largest text or file the editor takes

// --- State -------------------------------------------------------------------------------
extern char* mdata;          // the data text, zero-terminated
extern int32_t msize;        // bytes of text in mdata
extern int32_t mdataalloc;   // bytes that may be copied out of the body box, zero included
extern char TitleCapt[kTitleCaptSize];  // the title, without its quotes
extern int32_t TitlePlus;    // length of the title line put in front of the body

// Size of the block behind mdata for a capacity: (alloc / 8092 + 1) * 8092.
int32_t buf_block_size(int32_t alloc);

void SetEditData();
void StripEditData();
void GetEditData();
void AddEditData();
int fileread();
void PostEditString(const char* s);
