// The field-code locator: finds the field code at the body box's caret, loads the field dialog's
// model of it through a marked parse, and writes the composed field code back in its place.
#pragma once

#include <cstdint>

#include "markup/ob_stream.h"

constexpr int kFieldStringSize = 100;  // fieldstring: at most 99 characters

// What getfieldstring left behind, so that setfieldstring can tell whether the buffer was
// rebuilt from the boxes while the dialog was open (a preview tick after a recent edit does
// that, and may move the block), and take the code out again at the same place.
struct LocatedField {
  bool valid = false;
  const char* buffer = nullptr;  // mdata as getfieldstring left it
  int32_t size = 0;              // msize as getfieldstring left it
  int32_t offset = 0;            // fieldpos - mdata
  int32_t removed = 0;           // bytes of the code taken out, 0 for a new field
};

// --- State -------------------------------------------------------------------------------
extern char* fieldpos;                     // where the located code stood, or the caret
extern char fieldstring[kFieldStringSize]; // the composed field text, without percent signs
extern render_struct rs;                   // the dialog's working field record
extern LocatedField located;               // the code getfieldstring located, for setfieldstring

void getfieldstring();
void setfieldstring();
