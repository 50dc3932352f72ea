// The program's resources: the menu table in menu-bar order, the about box template, and the
// lookups by name that the backends build from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <string>

#include "editor/main_window.h"
#include "editor/recent_files.h"
#include "editor/resources.h"

namespace {

// The tests here walk the resource tables row by row and compare them with what the menus,
// accelerators, dialogs and help must contain. An Item is one expected menu row. The menu is a
// flat list, so a row at level 1 belongs to the nearest level 0 row above it. The mnemonic and key
// tests rely on the same layout, and they read the live table rather than a copy of the expected
// rows.
struct Item {
  int level;
  const char* text;  // null: separator
  // 0 for separators and for bar entries that open a popup. "Fiel&d Edit" is on the bar with id
  // 101 and has no rows below it.
  int id;
  int list = 0;      // entries of a list submenu
};

TEST(Resources, TheMenuTableInMenuBarOrder) {
  // Rows with a plain number pin the id's value, while rows with an IDM_ name follow the constant
  // if it is renumbered.
  const Item expected[] = {
      {0, "&File", 0},
      {1, "&New\tCtrl-N", 301},
      {1, "&Open\tCtrl-O", 302},
      {1, "Open &Recent", IDM_RECENT, kRecentFiles},
      {1, nullptr, 0},
      {1, "&Save\tCtrl-S", 303},
      {1, "Save &as\tCtrl-Shift-S", 304},
      {1, "&Close\tCtrl-W", IDM_CLOSE},
      {1, nullptr, 0},
      {1, "E&xit\tCtrl-Q", 305},
      {0, "&Edit", 0},
      {1, "&Undo\tCtrl-Z", IDM_UNDO},
      {1, "&Redo\tCtrl-Shift-Z", IDM_REDO},
      {1, nullptr, 0},
      {1, "Cu&t\tCtrl-X", 308},
      {1, "&Copy\tCtrl-C", 309},
      {1, "&Paste\tCtrl-V", 310},
      {1, "&Delete\tDelete", 311},
      {1, nullptr, 0},
      {1, "Select &All\tCtrl-A", IDM_SELECTALL},
      {0, "&View", 0},
      {1, "&Preview at...", IDM_PREVIEWAT},
      {1, "&Live", IDM_LIVE},
      {1, nullptr, 0},
      {1, "Display L&ook", IDM_DISPLAYLOOK},
      {1, "Show on &Display\tF5", IDM_SHOWDISPLAY},
      {0, "Fiel&d Edit", 101},
      {0, "Forma&t codes", 0},
      {1, "&Left Justify", 312},
      {1, "&Center", 313},
      {1, "&Right Justify", 314},
      {1, "&No Commas", 315},
      {1, "Co&mmas", 316},
      {1, "Calculate &DST", 317},
      {1, "Always &standard time", 318},
      {0, "&Help", 0},
      {1, "&Help Contents\tF1", 306},
      {1, "&About", 307},
  };
  const MenuTemplate* m = FindMenuTemplate("YorvaneEditor");
  ASSERT_NE(m, nullptr);
  // Must stop the test on a mismatch, because the loop runs to m->count and would index past the
  // end of expected.
  ASSERT_EQ(m->count, int(std::size(expected)));
  for (int i = 0; i < m->count; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(m->items[i].level, expected[i].level);
    EXPECT_EQ(m->items[i].id, expected[i].id);
    EXPECT_EQ(m->items[i].list, expected[i].list);
    // Separators have no text, and a std::string cannot be built from null, so they are compared
    // as pointers.
    if (expected[i].text == nullptr)
      EXPECT_EQ(m->items[i].text, nullptr);
    else
      EXPECT_EQ(std::string(m->items[i].text), expected[i].text);
  }
}

// The letter after "&" (lower case), or 0 when the text has none; "&&" is a plain "&".
char mnemonic(const char* text) {
  // Stops at the tab, so the key name after it is never searched.
  for (const char* p = text; *p != 0 && *p != '\t'; ++p) {
    if (*p != '&') continue;
    // Skips both characters of "&&", or the second one would be taken as the start of a mnemonic.
    if (p[1] == '&') {
      ++p;
      continue;
    }
    // "Cu&t" gives 't'. The cast is needed because tolower is undefined for negative char values.
    // A "&" at the very end gives 0, the same as no mnemonic.
    return char(std::tolower(static_cast<unsigned char>(p[1])));
  }
  return 0;
}

// Every item of the menu bar and of each popup has a mnemonic of its own within its menu.
TEST(Resources, EveryMenuItemHasAMnemonicUniqueInItsMenu) {
  std::map<int, std::map<char, std::string>> taken;  // menu (-1 = the bar) -> letter -> item
  // Index of the latest level 0 row. "&File" is row 0, so it files 'f' under -1 and "&New" files
  // 'n' under 0; "&Edit" is row 10, so its items go under 10.
  int popup = -1;
  for (int i = 0; i < kMainMenu.count; i++) {
    const MenuItemTemplate& item = kMainMenu.items[i];
    if (item.text == nullptr) continue;
    if (item.level == 0) popup = i;
    const int menu = item.level == 0 ? -1 : popup;
    const char m = mnemonic(item.text);
    SCOPED_TRACE(item.text);
    ASSERT_NE(m, 0) << "no mnemonic";
    // emplace keeps the first holder of a letter, so on a clash at->second names the earlier item.
    auto [at, fresh] = taken[menu].emplace(m, item.text);
    EXPECT_TRUE(fresh) << "shares its mnemonic with " << at->second;
  }
}

// The key names the menu shows are the keys the accelerator table binds, to the same command;
// no key is bound twice.
TEST(Resources, TheMenusKeyNamesAreBoundToTheirCommands) {
  const AcceleratorTemplate* a = FindAcceleratorTemplate("YorvaneEditor");
  // Compares addresses: the lookup must return the table itself. The next check shows that case is
  // ignored.
  ASSERT_EQ(a, &kMainAccelerators);
  EXPECT_EQ(FindAcceleratorTemplate("yorvaneeditor"), a);
  EXPECT_EQ(FindAcceleratorTemplate("Other"), nullptr);
  std::map<std::string, int> bound;
  for (int i = 0; i < a->count; i++)
    EXPECT_TRUE(bound.emplace(a->items[i].key, a->items[i].id).second) << a->items[i].key;
  int shown = 0;
  for (int i = 0; i < kMainMenu.count; i++) {
    const char* text = kMainMenu.items[i].text;
    const char* tab = text != nullptr ? std::strchr(text, '\t') : nullptr;
    if (tab == nullptr) continue;
    std::string key = tab + 1;
    // Menus write "Ctrl-Shift-S" where the accelerator table writes "Ctrl+Shift+S".
    std::replace(key.begin(), key.end(), '-', '+');
    SCOPED_TRACE(text);
    // Checked before bound[key], which would otherwise insert a missing key with id 0.
    ASSERT_TRUE(bound.count(key));
    EXPECT_EQ(bound[key], kMainMenu.items[i].id);
    ++shown;
  }
  // Keeps the loop from passing with nothing compared: 15 rows of the menu table carry a tab.
  EXPECT_EQ(shown, 15);
  // Includes Ctrl+Y, a second key for redo that the menu does not show, so the loop above cannot
  // cover it.
  const std::pair<const char*, int> standard[] = {
      {"Ctrl+N", IDM_NEW},   {"Ctrl+O", IDM_OPEN}, {"Ctrl+S", IDM_SAVE},    {"Ctrl+Shift+S", IDM_SAVEAS},
      {"Ctrl+Q", IDM_EXIT},  {"F1", IDM_HELP},     {"Ctrl+Z", IDM_UNDO},    {"Ctrl+Shift+Z", IDM_REDO},
      {"Ctrl+Y", IDM_REDO},  {"Ctrl+A", IDM_SELECTALL}, {"Ctrl+W", IDM_CLOSE},
  };
  for (auto [key, id] : standard) EXPECT_EQ(bound[key], id) << key;
}

// Every dialog's Cancel button can be reached with its mnemonic.
TEST(Resources, CancelButtonsHaveAMnemonic) {
  int cancels = 0;
  for (const DialogTemplate* d : {&kAboutDlg, &kFieldDlg, &kPreviewAtDlg}) {
    for (int i = 0; i < d->count; i++) {
      if (d->controls[i].id != IDCANCEL) continue;
      ++cancels;
      EXPECT_EQ(std::string(d->controls[i].text), "&Cancel") << d->name;
    }
  }
  // Without this total, the test would also pass if no dialog had a control with IDCANCEL.
  EXPECT_EQ(cancels, 2);
}

TEST(Resources, TheAboutBox) {
  const DialogTemplate* d = FindDialogTemplate("AboutDlg");
  ASSERT_EQ(d, &kAboutDlg);
  EXPECT_EQ(std::string(d->caption), "About Yorvane Editor");
  EXPECT_EQ(std::string(d->font), "System");
  EXPECT_EQ(d->pointsize, 10);
  EXPECT_EQ(d->x, 38);
  EXPECT_EQ(d->y, 34);
  EXPECT_EQ(d->cx, 164);
  EXPECT_EQ(d->cy, 139);
  // Controls are found by kind and text, so their order in the template is free. A flag stays
  // false if its control is missing or misplaced.
  bool icon = false, version = false, ok = false;
  for (int i = 0; i < d->count; i++) {
    const ControlTemplate& c = d->controls[i];
    const std::string text = c.text;
    if (c.kind == ControlKind::Icon && text == "ClockIco")
      icon = c.x == 70 && c.y == 8;
    if (c.kind == ControlKind::Label && text == "Yorvane Editor, v1.0")
      version = c.x == 22 && c.y == 28 && c.cx == 120 && c.cy == 8;
    if (c.kind == ControlKind::DefPushButton && text == "&Ok")
      ok = c.id == 1 && c.x == 58 && c.y == 118 && c.cx == 44 && c.cy == 14;
    // Every line stays inside the box.
    EXPECT_LE(c.x + c.cx, d->cx) << text;
    // The Ok button, for example, ends at 118 + 14 = 132, within the height of 139.
    EXPECT_LE(c.y + c.cy, d->cy) << text;
  }
  EXPECT_TRUE(icon);
  EXPECT_TRUE(version);
  EXPECT_TRUE(ok);
}

// The help window is titled by its document: the program's name on the desktop.
TEST(Resources, TheHelpIsTitledWithTheProgramsName) {
  EXPECT_NE(std::string(kHelpDocument).find("<title>Yorvane Editor Help</title>"), std::string::npos);
  EXPECT_EQ(std::string(kHelpDocument).find("for Windows"), std::string::npos);
}

TEST(Resources, LookupsByName) {
  EXPECT_EQ(FindMenuTemplate("yorvaneeditor"), &kMainMenu);
  EXPECT_EQ(FindMenuTemplate("Other"), nullptr);
  // A null name is a valid argument and finds nothing.
  EXPECT_EQ(FindMenuTemplate(nullptr), nullptr);
  EXPECT_EQ(FindDialogTemplate("FieldDlg"), &kFieldDlg);
  EXPECT_EQ(FindDialogTemplate("aboutdlg"), &kAboutDlg);
  EXPECT_EQ(FindDialogTemplate("NoSuchDlg"), nullptr);
  EXPECT_EQ(FindDialogTemplate(nullptr), nullptr);
  // Compares pointers, so the lookup must return the document itself and not an equal text.
  EXPECT_EQ(FindHelpDocument("yorv.hlp"), kHelpDocument);
  EXPECT_EQ(FindHelpDocument("other.hlp"), nullptr);
  EXPECT_EQ(std::string(kClockIcon), "ClockIco");
}

}  // namespace
