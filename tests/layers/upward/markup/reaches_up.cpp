// Fixture: a compiler file with allowed and upward includes.
#include <cstdint>
#include "dates/local_time.h"
#include "platform/win.h"
#include "preview/layout.h"
#include "editor/edit_buffer.h"
#include "platform/headless/headless.h"
