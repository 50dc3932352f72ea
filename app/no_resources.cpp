// The resources of a program that has none (yorvane-render): no menu, no dialog, no help, so
// that the windowing backend, which looks them up by name, finds nothing.
#include "platform/win.h"

const MenuTemplate* FindMenuTemplate(const char*) { return nullptr; }
const DialogTemplate* FindDialogTemplate(const char*) { return nullptr; }
const char* FindHelpDocument(const char*) { return nullptr; }
