// Fixture: a backend that reaches into the preview.
#include "platform/headless/headless.h"
#include "preview/preview_pane.h"
