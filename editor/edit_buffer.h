// The edit buffer: the whole data text in mdata, split into the title box and the body box and
// joined back, files read into it, and strings typed into the body box. The text is UTF-8 while
// it is edited; a file that is not UTF-8 is read as Windows-1252 and saved in it again.
#pragma once

#include <cstddef>
#include <cstdint>

#include <string>

#include "markup/scanner.h"  // mdata and msize, the text this buffer fills
#include "platform/text_encoding.h"
#include "preview/layout.h"  // TitleCapt, the title taken out of it

constexpr int32_t kBufGrain = 8092;       // blocks come in whole multiples of this
constexpr int kTitleBoxMax = 149;         // most title characters taken from the title box
static_assert(kTitleBoxMax * 4 < kTitleCaptSize, "TitleCapt holds the longest title in UTF-8");
constexpr int32_t kNewAlloc = 1024;       // mdataalloc of a new text
constexpr int32_t kFileReserve = 1024;    // room above a file's bytes: mdataalloc = size + this
constexpr int32_t kJoinReserve = 1024;    // room the body must leave in mdataalloc when joined
constexpr int32_t kJoinGrow = 2048;       // mdataalloc = body length + this when it must grow
// The title line: "% Title ", quote, title, quote, " DOSF%".
constexpr const char* kTitleLineHead = "% Title \"";
constexpr const char* kTitleLineTail = "\" DOSF%";
constexpr int kTitleLineMax = 8 + 1 + kTitleBoxMax * 4 + 1 + 6;  // bytes, every character four
// The title line cannot carry these in its title: a double quote would end the title and a
// percent sign the whole code. Each becomes this, as it is typed and when the title is joined.
constexpr char kTitleStandIn = '\'';
// Short, so that they fit the moment's place in the status bar of a 640-pixel window.
constexpr const char* kTitleCharsNote = "Title: \" and % are typed as '";
constexpr const char* kTitleFullNote = "Title: 149 characters at most";
static_assert(kTitleBoxMax == 149, "kTitleFullNote names the limit");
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
// The encoding the file was read in and is saved in; mdata holds the text in UTF-8 all the
// same. A new text's is UTF-8.
extern text_encoding fileenc;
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
// The length in bytes of the file GetEditData would join from the boxes now, in fileenc: the
// title line and the body (in UTF-8 when fileenc cannot hold the text).
int32_t EditDataSize();
// The bytes a save writes for the text in mdata: in fileenc, or when the text holds a character
// that fileenc has none for, in UTF-8 once the user agrees (fileenc becomes UTF-8). Returns
// false when the user does not: nothing is to be written.
bool saved_bytes(std::string* out);
// After the user changed the title box: a double quote or percent sign in it becomes
// kTitleStandIn, and the status bar says so. Returns true when one did.
bool title_box_changed();
// A box refused typing at its limit: the warning sound, and a note when it is the title box.
void box_refused();
int fileread(DefaultFile fallback = DefaultFile::Tried);
void PostEditString(const char* s);
