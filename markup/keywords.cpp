// Placeholder: the field keywords land with their own change.
#include "markup/keywords.h"
int mproc(const char*, int16_t*, int16_t*) { return 0; }
int more_proc(const char*, int16_t*, int16_t*) { return 0; }
void parse_format(const char*, int16_t*, int16_t*) {}
void process_if(int16_t*, int32_t*, int32_t*, int16_t*, int16_t*, int16_t, int16_t) {}
