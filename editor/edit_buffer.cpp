// Placeholder: the edit buffer lands with its own change.
#include "editor/edit_buffer.h"
char* mdata = nullptr;
int32_t msize = 0;
int32_t mdataalloc = 0;
char TitleCapt[kTitleCaptSize];
int32_t TitlePlus = 0;
int32_t buf_block_size(int32_t alloc) { return (alloc / kBufGrain + 1) * kBufGrain; }
void SetEditData() {}
void StripEditData() {}
void GetEditData() {}
void AddEditData() {}
int fileread() { return 1; }
void PostEditString(const char*) {}
