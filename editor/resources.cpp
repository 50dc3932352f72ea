// The program's resources: the main menu, the about box, and the lookups by name that the
// backends use to build menus, dialogs and the help viewer.
#include "editor/resources.h"

#include <strings.h>

#include "editor/main_window.h"
#include "editor/preview_moment.h"
#include "editor/recent_files.h"

// Holds the main menu, its shortcut keys and two dialogs as constant tables, and finds them by
// name. The entry tables are private to the file; a named template joins each to its entry count,
// and the lookup functions hand out pointers to those templates. A help topic is looked up in two
// steps, first the help file's name and then the context number. The functions change no state, so
// they can be called in any order, and an unknown or null name gives nullptr.
const char* const kClockIcon = "ClockIco";
const char* const kHelpFile = "yorv.hlp";

namespace {

// The first number is the level: a level 1 line belongs to the nearest level 0 line above it, so
// moving a line can move it to another menu. "Field Edit" has a command and no level 1 lines, so
// it acts straight from the bar. A null text makes a separator. The recent entry reserves
// kRecentFiles (8) places, which SetMenuList fills under IDM_RECENT. Letters after "&" are unique
// within each menu. A key named after the tab also needs its line in kMainAccelItems.
constexpr MenuItemTemplate kMainMenuItems[] = {
    {0, "&File", 0},
    {1, "&New\tCtrl-N", IDM_NEW},
    {1, "&Open\tCtrl-O", IDM_OPEN},
    {1, "Open &Recent", IDM_RECENT, kRecentFiles},
    {1, nullptr, 0},
    {1, "&Save\tCtrl-S", IDM_SAVE},
    {1, "Save &as\tCtrl-Shift-S", IDM_SAVEAS},
    {1, "&Close\tCtrl-W", IDM_CLOSE},
    {1, nullptr, 0},
    {1, "E&xit\tCtrl-Q", IDM_EXIT},
    {0, "&Edit", 0},
    {1, "&Undo\tCtrl-Z", IDM_UNDO},
    {1, "&Redo\tCtrl-Shift-Z", IDM_REDO},
    {1, nullptr, 0},
    {1, "Cu&t\tCtrl-X", IDM_CUT},
    {1, "&Copy\tCtrl-C", IDM_COPY},
    {1, "&Paste\tCtrl-V", IDM_PASTE},
    {1, "&Delete\tDelete", IDM_DELETE},
    {1, nullptr, 0},
    {1, "Select &All\tCtrl-A", IDM_SELECTALL},
    {0, "&View", 0},
    {1, "&Preview at...", IDM_PREVIEWAT},
    {1, "&Live", IDM_LIVE},
    {1, nullptr, 0},
    {1, "Display L&ook", IDM_DISPLAYLOOK},
    {1, "Show on &Display\tF5", IDM_SHOWDISPLAY},
    {0, "Fiel&d Edit", IDM_FIELDEDIT},
    {0, "Forma&t codes", 0},
    {1, "&Left Justify", IDM_LEFT},
    {1, "&Center", IDM_CENTER},
    {1, "&Right Justify", IDM_RIGHT},
    {1, "&No Commas", IDM_NOCOMMA},
    {1, "Co&mmas", IDM_COMMA},  // "&Center" has the C
    {1, "Calculate &DST", IDM_DST},
    {1, "Always &standard time", IDM_NODST},
    {0, "&Help", 0},
    {1, "&Help Contents\tF1", IDM_HELP},
    {1, "&About", IDM_ABOUT},
};

// Every key that a menu item names, and Ctrl+Y as the second key of Redo.
constexpr AccelItemTemplate kMainAccelItems[] = {
    {"Ctrl+N", IDM_NEW},     {"Ctrl+O", IDM_OPEN},         {"Ctrl+S", IDM_SAVE},
    {"Ctrl+Shift+S", IDM_SAVEAS}, {"Ctrl+W", IDM_CLOSE},   {"Ctrl+Q", IDM_EXIT},
    {"F1", IDM_HELP},        {"F5", IDM_SHOWDISPLAY},
    {"Ctrl+Z", IDM_UNDO},    {"Ctrl+Shift+Z", IDM_REDO},   {"Ctrl+Y", IDM_REDO},
    {"Ctrl+X", IDM_CUT},     {"Ctrl+C", IDM_COPY},         {"Ctrl+V", IDM_PASTE},
    {"Delete", IDM_DELETE},  {"Ctrl+A", IDM_SELECTALL},
};

// The icon's text is a resource name and has to stay equal to kClockIcon.
constexpr ControlTemplate kAboutControls[] = {
    {ControlKind::Icon, -1, "ClockIco", 70, 8, 18, 20, 0},
    {ControlKind::Label, -1, "Yorvane Editor, v1.0", 22, 28, 120, 8, 0},
    {ControlKind::Label, -1, "Edits the data files of the", 22, 52, 120, 8, 0},
    {ControlKind::Label, -1, "Yorvane date display and shows", 22, 62, 120, 8, 0},
    {ControlKind::Label, -1, "every field as it reads now.", 22, 72, 120, 8, 0},
    {ControlKind::DefPushButton, IDOK, "&Ok", 58, 118, 44, 14, WS_TABSTOP},
};

// The order matters: in Windows dialogs a label's mnemonic moves the focus to the next control
// that takes it, so each label stands just before its edit box. The boxes start empty and
// PREVIEWATDLGPROC fills them by their IDs.
constexpr ControlTemplate kPreviewAtControls[] = {
    {ControlKind::Label, -1, "&Date (YYYY-MM-DD):", 8, 10, 72, 8, 0},
    {ControlKind::Edit, IDC_ATDATE, "", 84, 8, 64, 12, WS_TABSTOP},
    {ControlKind::Label, -1, "&Time (HH:MM:SS):", 8, 28, 72, 8, 0},
    {ControlKind::Edit, IDC_ATTIME, "", 84, 26, 64, 12, WS_TABSTOP},
    {ControlKind::DefPushButton, IDOK, "OK", 28, 50, 44, 14, WS_TABSTOP},
    {ControlKind::PushButton, IDCANCEL, "&Cancel", 84, 50, 44, 14, WS_TABSTOP},
};

}  // namespace

// The count comes from the array itself, so a new menu line needs no change here.
const MenuTemplate kMainMenu = {"YorvaneEditor", kMainMenuItems,
                                int(sizeof kMainMenuItems / sizeof kMainMenuItems[0])};

const AcceleratorTemplate kMainAccelerators = {
    "YorvaneEditor", kMainAccelItems, int(sizeof kMainAccelItems / sizeof kMainAccelItems[0])};

const DialogTemplate kAboutDlg = {
    "AboutDlg", "About Yorvane Editor", "System", 10, 38, 34, 164, 139,
    DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
    kAboutControls, int(sizeof kAboutControls / sizeof kAboutControls[0])};

// The width of 156 centres the button row: 28 units on the left, and 156 - (84 + 44) = 28 on the
// right.
const DialogTemplate kPreviewAtDlg = {
    "PreviewAtDlg", "Preview at", "MS Sans Serif", 8, 40, 40, 156, 72,
    DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
    kPreviewAtControls, int(sizeof kPreviewAtControls / sizeof kPreviewAtControls[0])};

// Resource names compare without regard to case, as the platform's resource names do.
const MenuTemplate* FindMenuTemplate(const char* name) {
  // The null test comes first because strcasecmp must not be given a null pointer.
  if (name != nullptr && strcasecmp(name, kMainMenu.name) == 0) return &kMainMenu;
  return nullptr;
}

const AcceleratorTemplate* FindAcceleratorTemplate(const char* name) {
  if (name != nullptr && strcasecmp(name, kMainAccelerators.name) == 0) return &kMainAccelerators;
  return nullptr;
}

const DialogTemplate* FindDialogTemplate(const char* name) {
  if (name == nullptr) return nullptr;
  // A dialog is found only if it is in this list, so a new template has to be added here as well.
  for (const DialogTemplate* d : {&kAboutDlg, &kFieldDlg, &kPreviewAtDlg})
    if (strcasecmp(name, d->name) == 0) return d;
  return nullptr;
}

const char* FindHelpDocument(const char* helpfile) {
  if (helpfile != nullptr && strcasecmp(helpfile, kHelpFile) == 0) return kHelpDocument;
  return nullptr;
}

const char* FindHelpTopic(const char* helpfile, DWORD context) {
  struct Topic {
    DWORD context;
    const char* anchor;  // an <a name> of editor/help/yorv.html
  };
  static constexpr Topic kTopics[] = {{kHelpFieldDialog, "dialog"}};
  // An anchor means something only within its own document, so a known context with another file's
  // name gives nullptr.
  if (FindHelpDocument(helpfile) == nullptr) return nullptr;
  for (const Topic& t : kTopics)
    if (t.context == context) return t.anchor;
  return nullptr;
}
