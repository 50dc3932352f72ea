// Fixture: the grid stands beside the host, under the display and the editor.
#include "preview/layout.h"
#include "host/headless_host.h"
#include "show/terminal.h"
