// Placeholder: the resources land with their own change.
#include "editor/resources.h"
const MenuTemplate kMainMenu = {"YorvaneEditor", nullptr, 0};
const DialogTemplate kAboutDlg = {"AboutDlg", "About Yorvane for Windows", "System", 10, 38, 34, 164, 139, 0, nullptr, 0};
const char* const kClockIcon = "ClockIco";
const char* const kHelpFile = "yorv.hlp";
const MenuTemplate* FindMenuTemplate(const char*) { return nullptr; }
const DialogTemplate* FindDialogTemplate(const char*) { return nullptr; }
const char* FindHelpDocument(const char*) { return kHelpDocument; }
