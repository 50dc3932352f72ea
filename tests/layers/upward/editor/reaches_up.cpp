// Fixture: an editor file may include every layer, not the programs.
#include "dates/local_time.h"
#include "markup/scanner.h"
#include "preview/layout.h"
#include "editor/edit_buffer.h"
#include "host/headless_host.h"
#include "screen/grid.h"
#include "show/display.h"
#include "app/cli_table.h"
