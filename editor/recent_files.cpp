// The Open Recent list: the files last opened or saved, newest first, kept between runs with the
// platform's settings and shown in the File menu's list submenu.
#include "editor/recent_files.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

#include "editor/main_window.h"
#include "platform/win.h"

std::vector<std::string> recent_list;

namespace {

std::string setting_key(int k) { return "File" + std::to_string(k + 1); }

// The name as the list keeps it: absolute and without "." or ".." steps, so that one file is
// one entry however it was named; "" when it cannot be made so or is too long to open.
std::string list_name(const char* name) {
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(name, ec);
  if (ec) return "";
  std::string s = full.lexically_normal().string();
  return s.size() < size_t(kFilenameSize) ? s : "";
}

// A menu entry: its number as the mnemonic, then the name with every "&" doubled.
std::string menu_text(int k, const std::string& name) {
  std::string text = "&" + std::to_string(k + 1) + " ";
  for (char c : name) {
    if (c == '&') text += '&';
    text += c;
  }
  return text;
}

void show_list() {
  std::vector<std::string> texts;
  for (size_t k = 0; k < recent_list.size(); ++k) texts.push_back(menu_text(int(k), recent_list[k]));
  std::vector<const char*> entries;
  for (const std::string& t : texts) entries.push_back(t.c_str());
  SetMenuList(mhW, IDM_RECENT, entries.data(), int(entries.size()));
}

void keep_list() {
  for (int k = 0; k < kRecentFiles; ++k) {
    const bool used = size_t(k) < recent_list.size();
    WriteProfileString(kRecentSection, setting_key(k).c_str(),
                       used ? recent_list[size_t(k)].c_str() : nullptr);
  }
}

}  // namespace

void recent_load() {
  recent_list.clear();
  for (int k = 0; k < kRecentFiles; ++k) {
    char name[kFilenameSize];
    GetProfileString(kRecentSection, setting_key(k).c_str(), "", name, sizeof name);
    if (name[0] != 0 && std::find(recent_list.begin(), recent_list.end(), name) == recent_list.end())
      recent_list.push_back(name);
  }
  show_list();
}

void recent_add(const char* name) {
  const std::string entry = list_name(name);
  if (entry.empty()) return;
  std::erase(recent_list, entry);
  recent_list.insert(recent_list.begin(), entry);
  if (recent_list.size() > size_t(kRecentFiles)) recent_list.resize(size_t(kRecentFiles));
  keep_list();
  show_list();
}

void recent_drop(int k) {
  if (k < 0 || size_t(k) >= recent_list.size()) return;
  recent_list.erase(recent_list.begin() + k);
  keep_list();
  show_list();
}
