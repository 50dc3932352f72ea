// Placeholder: the field-code locator lands with its own change.
#include "editor/field_locator.h"
char* fieldpos = nullptr;
char fieldstring[kFieldStringSize];
render_struct rs;
void getfieldstring() {}
void setfieldstring() {}
