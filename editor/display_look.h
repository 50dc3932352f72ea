// View > Display Look: the choice between the plain preview pane and the display's look, kept in
// the settings between runs and shown by the menu item's check mark.
#pragma once

// Where the choice is kept: "1" for the display's look; anything else, or nothing, is the plain
// pane.
constexpr const char* kViewSection = "View";
constexpr const char* kDisplayLookKey = "DisplayLook";

// Takes the choice kept from an earlier run, once the main window and its pane exist.
void display_look_load();
// The menu command: switches the look, keeps the choice and shows it on the menu.
void display_look_command();
