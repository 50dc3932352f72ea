// View > Display Look: the choice between the plain preview pane and the display's look, kept in
// the settings between runs and shown by the menu item's check mark.
#include "editor/display_look.h"

#include <cstring>

#include "editor/main_window.h"
#include "screen/pane_look.h"

namespace {

constexpr const char* kLookOn = "1";
constexpr const char* kLookOff = "0";

void show_look(bool on) {
  pane_look_set(on);
  CheckMenuCommand(mhW, IDM_DISPLAYLOOK, on ? TRUE : FALSE);
}

}  // namespace

void display_look_load() {
  char kept[4] = "";
  GetProfileString(kViewSection, kDisplayLookKey, kLookOff, kept, sizeof kept);
  show_look(std::strcmp(kept, kLookOn) == 0);
}

void display_look_command() {
  const bool on = !pane_look;
  WriteProfileString(kViewSection, kDisplayLookKey, on ? kLookOn : kLookOff);
  show_look(on);
}
