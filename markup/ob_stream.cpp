// Placeholder: the ob stream lands with its own change.
#include "markup/ob_stream.h"
uint8_t* obbase = nullptr;
int32_t obpos = 0;
int32_t oballoc = 0;
int32_t obsaved = 0;
int32_t ob_block_size(int32_t alloc) { return (alloc / kObGrain + 1) * kObGrain; }
bool ob_create() { return false; }
void ob_release() {}
void putob(int) {}
void putlob(int32_t) {}
void ob_end() {}
int ob_command_args(uint8_t) { return 0; }
