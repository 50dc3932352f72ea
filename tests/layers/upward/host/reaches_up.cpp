// Fixture: the host serves the programs and knows none of them.
#include "preview/preview_pane.h"
#include "editor/main_window.h"
