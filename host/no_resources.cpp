// The resources of a program that has none (yorvane-render): no menu, dialog, accelerator or
// help, so that the windowing backend, which looks them up by name, finds nothing.
#include "platform/win.h"

const MenuTemplate* FindMenuTemplate(const char*) { return nullptr; }
const DialogTemplate* FindDialogTemplate(const char*) { return nullptr; }
const AcceleratorTemplate* FindAcceleratorTemplate(const char*) { return nullptr; }
const char* FindHelpDocument(const char*) { return nullptr; }
const char* FindHelpTopic(const char*, DWORD) { return nullptr; }
