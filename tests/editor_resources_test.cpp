// The program's resources: the menu table in menu-bar order, the about box template, and the
// lookups by name that the backends build from.
#include <gtest/gtest.h>

#include <string>

#include "editor/main_window.h"
#include "editor/resources.h"

namespace {

struct Item {
  int level;
  const char* text;  // null: separator
  int id;
};

TEST(Resources, TheMenuTableInMenuBarOrder) {
  const Item expected[] = {
      {0, "&File", 0},
      {1, "&New", 301},
      {1, "&Open", 302},
      {1, nullptr, 0},
      {1, "&Save", 303},
      {1, "Save &as", 304},
      {1, nullptr, 0},
      {1, "E&xit", 305},
      {0, "&Edit", 0},
      {1, "Cu&t\tCtrl-X", 308},
      {1, "&Copy\tCtrl-C", 309},
      {1, "&Paste\tCtrl-V", 310},
      {1, "&Delete\tDelete", 311},
      {0, "Fiel&d Edit", 101},
      {0, "Forma&t codes", 0},
      {1, "&Left Justify", 312},
      {1, "&Center", 313},
      {1, "&Right Justify", 314},
      {1, "&No Commas", 315},
      {1, "&Commas", 316},
      {1, "Calculate &DST", 317},
      {1, "Always &standard time", 318},
      {0, "&Help", 0},
      {1, "&Help Contents", 306},
      {1, "&About", 307},
  };
  const MenuTemplate* m = FindMenuTemplate("YorvaneEditor");
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->count, int(std::size(expected)));
  for (int i = 0; i < m->count; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(m->items[i].level, expected[i].level);
    EXPECT_EQ(m->items[i].id, expected[i].id);
    if (expected[i].text == nullptr)
      EXPECT_EQ(m->items[i].text, nullptr);
    else
      EXPECT_EQ(std::string(m->items[i].text), expected[i].text);
  }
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
    EXPECT_LE(c.y + c.cy, d->cy) << text;
  }
  EXPECT_TRUE(icon);
  EXPECT_TRUE(version);
  EXPECT_TRUE(ok);
}

TEST(Resources, LookupsByName) {
  EXPECT_EQ(FindMenuTemplate("yorvaneeditor"), &kMainMenu);
  EXPECT_EQ(FindMenuTemplate("Other"), nullptr);
  EXPECT_EQ(FindMenuTemplate(nullptr), nullptr);
  EXPECT_EQ(FindDialogTemplate("FieldDlg"), &kFieldDlg);
  EXPECT_EQ(FindDialogTemplate("aboutdlg"), &kAboutDlg);
  EXPECT_EQ(FindDialogTemplate("NoSuchDlg"), nullptr);
  EXPECT_EQ(FindDialogTemplate(nullptr), nullptr);
  EXPECT_EQ(FindHelpDocument("yorv.hlp"), kHelpDocument);
  EXPECT_EQ(FindHelpDocument("other.hlp"), nullptr);
  EXPECT_EQ(std::string(kClockIcon), "ClockIco");
}

}  // namespace
