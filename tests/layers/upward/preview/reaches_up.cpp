// Fixture: a preview file with allowed and upward includes.
#include "markup/ob_stream.h"
  #  include "editor/main_window.h"
#include "host/cli.h"
