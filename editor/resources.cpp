// The program's resources: the main menu, the about box, and the lookups by name that the
// backends use to build menus, dialogs and the help viewer.
#include "editor/resources.h"

#include <strings.h>

#include "editor/main_window.h"

const char* const kClockIcon = "ClockIco";
const char* const kHelpFile = "yorv.hlp";

namespace {

constexpr MenuItemTemplate kMainMenuItems[] = {
    {0, "&File", 0},
    {1, "&New", IDM_NEW},
    {1, "&Open", IDM_OPEN},
    {1, nullptr, 0},
    {1, "&Save", IDM_SAVE},
    {1, "Save &as", IDM_SAVEAS},
    {1, nullptr, 0},
    {1, "E&xit", IDM_EXIT},
    {0, "&Edit", 0},
    {1, "Cu&t\tCtrl-X", IDM_CUT},
    {1, "&Copy\tCtrl-C", IDM_COPY},
    {1, "&Paste\tCtrl-V", IDM_PASTE},
    {1, "&Delete\tDelete", IDM_DELETE},
    {0, "Fiel&d Edit", IDM_FIELDEDIT},
    {0, "Forma&t codes", 0},
    {1, "&Left Justify", IDM_LEFT},
    {1, "&Center", IDM_CENTER},
    {1, "&Right Justify", IDM_RIGHT},
    {1, "&No Commas", IDM_NOCOMMA},
    {1, "&Commas", IDM_COMMA},
    {1, "Calculate &DST", IDM_DST},
    {1, "Always &standard time", IDM_NODST},
    {0, "&Help", 0},
    {1, "&Help Contents", IDM_HELP},
    {1, "&About", IDM_ABOUT},
};

constexpr ControlTemplate kAboutControls[] = {
    {ControlKind::Icon, -1, "ClockIco", 70, 8, 18, 20, 0},
    {ControlKind::Label, -1, "Yorvane Editor, v1.0", 22, 28, 120, 8, 0},
    {ControlKind::Label, -1, "Edits the data files of the", 22, 52, 120, 8, 0},
    {ControlKind::Label, -1, "Yorvane date display and shows", 22, 62, 120, 8, 0},
    {ControlKind::Label, -1, "every field as it reads now.", 22, 72, 120, 8, 0},
    {ControlKind::DefPushButton, IDOK, "&Ok", 58, 118, 44, 14, WS_TABSTOP},
};

}  // namespace

const MenuTemplate kMainMenu = {"YorvaneEditor", kMainMenuItems,
                                int(sizeof kMainMenuItems / sizeof kMainMenuItems[0])};

const DialogTemplate kAboutDlg = {
    "AboutDlg", "About Yorvane Editor", "System", 10, 38, 34, 164, 139,
    DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
    kAboutControls, int(sizeof kAboutControls / sizeof kAboutControls[0])};

// Resource names compare without regard to case, as the platform's resource names do.
const MenuTemplate* FindMenuTemplate(const char* name) {
  if (name != nullptr && strcasecmp(name, kMainMenu.name) == 0) return &kMainMenu;
  return nullptr;
}

const DialogTemplate* FindDialogTemplate(const char* name) {
  if (name == nullptr) return nullptr;
  for (const DialogTemplate* d : {&kAboutDlg, &kFieldDlg})
    if (strcasecmp(name, d->name) == 0) return d;
  return nullptr;
}

const char* FindHelpDocument(const char* helpfile) {
  if (helpfile != nullptr && strcasecmp(helpfile, kHelpFile) == 0) return kHelpDocument;
  return nullptr;
}
