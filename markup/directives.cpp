// Placeholder: the display directives land with their own change.
#include "markup/directives.h"
int winproc(const char*, const char*, int*) { return 0; }
int dos_proc(const char*) { return 0; }
