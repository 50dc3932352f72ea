// The Open Recent list: the files last opened or saved, newest first, kept between runs with the
// platform's settings and shown in the File menu's list submenu.
#pragma once

#include <string>
#include <vector>

constexpr int kRecentFiles = 8;                       // files the list keeps
constexpr const char* kRecentSection = "RecentFiles";  // settings section: File1 to File8

// --- State -------------------------------------------------------------------------------
extern std::vector<std::string> recent_list;  // absolute file names, newest first

// Reads the list kept between runs and shows it in the main window's menu.
void recent_load();
// Puts a file just opened or saved at the top of the list under its absolute name; the oldest
// beyond kRecentFiles goes. Keeps the list and shows it.
void recent_add(const char* name);
// Takes entry k off the list, keeps the list and shows it.
void recent_drop(int k);
