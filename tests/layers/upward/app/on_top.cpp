// Fixture: a program includes any layer.
#include "editor/main_window.h"
#include "platform/headless/headless.h"
