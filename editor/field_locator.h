// The field-code locator: finds the field code at the body box's caret, loads the field dialog's
// model of it through a marked parse, and writes the composed field code back in its place.
#pragma once

#include <cstdint>

#include "markup/ob_stream.h"

constexpr int kFieldStringSize = 100;  // fieldstring: at most 99 characters

// --- State -------------------------------------------------------------------------------
extern char* fieldpos;                     // where the located code stood, or the caret
extern char fieldstring[kFieldStringSize]; // the composed field text, without percent signs
extern render_struct rs;                   // the dialog's working field record

void getfieldstring();
void setfieldstring();
