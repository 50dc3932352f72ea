// The edit buffer: the whole data text in mdata, split into the title box and the body box and
// joined back, files read into it, and strings typed into the body box.
#pragma once

#include <cstddef>
#include <cstdint>

#include "markup/scanner.h"  // mdata and msize, the text this buffer fills
#include "preview/layout.h"  // TitleCapt, the title taken out of it

constexpr int32_t kBufGrain = 8092;       // blocks come in whole multiples of this
constexpr int kTitleBoxMax = 149;         // most title characters taken from the title box
constexpr int32_t kNewAlloc = 1024;       // mdataalloc of a new text
constexpr int32_t kFileReserve = 1024;    // room above a file's bytes: mdataalloc = size + this
constexpr int32_t kJoinReserve = 1024;    // room the body must leave in mdataalloc when joined
constexpr int32_t kJoinGrow = 2048;       // mdataalloc = body length + this when it must grow
// The title line: "% Title ", quote, title, quote, " DOSF%".
constexpr const char* kTitleLineHead = "% Title \"";
constexpr const char* kTitleLineTail = "\" DOSF%";
constexpr int kTitleLineMax = 8 + 1 + kTitleBoxMax + 1 + 6;  // 165 bytes
// The most the body box lets the user type, so that typing never makes a text that the title
// line in front would push past kMaxTextBytes. A loaded file may hold more (its title line can be
// shorter); a joined text longer than kMaxTextBytes is kept in the editor but not saved, so that
// every saved file opens again.
constexpr int32_t kBodyBoxLimit = kMaxTextBytes - kTitleLineMax;

// fileread's results.
enum : int {
  kReadOk = 0,        // the file is in the buffer
  kReadMissing = 1,   // no file of any of the names exists; nothing changed, no message shown
  kReadNoMemory = 2,  // the buffer could not be allocated; the old text stays
  kReadRefused = 3,   // the file exists but cannot be taken; a message said why
};

// Whether the loader falls back to the default file "YORV.DAT" when the name and the name with
// ".DAT" do not exist.
enum class DefaultFile { Tried, NotTried };

// --- State -------------------------------------------------------------------------------
extern int32_t mdataalloc;   // bytes that may be copied out of the body box, zero included
extern int32_t TitlePlus;    // length of the title line put in front of the body
extern int32_t mdatablock;   // bytes in the block behind mdata: no copy goes past them
// Where the blocks behind mdata come from (released with free()); tests make it fail.
extern void* (*buf_alloc)(size_t bytes);

// Size of the block behind mdata for a capacity: (alloc / 8092 + 1) * 8092.
int32_t buf_block_size(int32_t alloc);

// Replaces mdata with a new block of mdataalloc kNewAlloc holding text. Returns 0 and keeps the
// old text when no block can be obtained, 1 otherwise.
int buf_set_text(const char* text);
// Releases the block behind mdata.
void buf_release();

void SetEditData();
void StripEditData();
// Returns 1, or 0 when the buffer could not grow to hold the boxes' text (mdata is then as it
// was before the call).
int GetEditData();
int AddEditData();
// The length of the text GetEditData would join from the boxes now: the title line and the body.
int32_t EditDataSize();
int fileread(DefaultFile fallback = DefaultFile::Tried);
void PostEditString(const char* s);
