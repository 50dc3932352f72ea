// The in-memory backend's list submenus and settings: the entries a program gives a list, and
// the values it keeps between runs, held until the reset.
#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

#include "platform/headless/headless_internal.h"

namespace headless::detail {
namespace {

std::map<std::pair<HWND, int>, std::vector<std::string>> lists;
std::map<std::pair<HWND, int>, bool> checks;
std::map<std::string, std::string> kept;

std::string setting_key(const char* section, const char* key) {
  return std::string(section ? section : "") + "/" + (key ? key : "");
}

// The most entries of the list submenu id in the window's menu; 0 when it has none.
int list_size(const WinWindow& w, int id) {
  const MenuTemplate* menu = class_menu(w);
  for (int i = 0; menu && menu->items && i < menu->count; ++i)
    if (menu->items[i].id == id) return menu->items[i].list;
  return 0;
}

// Whether the window's menu has an item of command id (a command, not a popup or a list).
bool has_command(const WinWindow& w, int id) {
  const MenuTemplate* menu = class_menu(w);
  for (int i = 0; id != 0 && menu && menu->items && i < menu->count; ++i)
    if (menu->items[i].id == id && menu->items[i].text && menu->items[i].list == 0) return true;
  return false;
}

}  // namespace

void reset_settings() {
  lists.clear();
  checks.clear();
  kept.clear();
}

}  // namespace headless::detail

using headless::detail::win;

BOOL SetMenuList(HWND hwnd, int id, const char* const* texts, int count) {
  WinWindow* w = win(hwnd);
  const int most = w ? headless::detail::list_size(*w, id) : 0;
  if (most <= 0) return FALSE;
  std::vector<std::string>& entries = headless::detail::lists[{hwnd, id}];
  entries.clear();
  for (int k = 0; texts && k < std::min(count, most); ++k) entries.push_back(texts[k] ? texts[k] : "");
  return TRUE;
}

BOOL CheckMenuCommand(HWND hwnd, int id, BOOL check) {
  WinWindow* w = win(hwnd);
  if (!w || !headless::detail::has_command(*w, id)) return FALSE;
  headless::detail::checks[{hwnd, id}] = check != FALSE;
  return TRUE;
}

DWORD GetProfileString(const char* section, const char* key, const char* def, char* buffer,
                       DWORD size) {
  if (!buffer || size == 0) return 0;
  auto it = headless::detail::kept.find(headless::detail::setting_key(section, key));
  const std::string value = it != headless::detail::kept.end() ? it->second : (def ? def : "");
  const size_t n = std::min<size_t>(value.size(), size - 1);
  std::memcpy(buffer, value.data(), n);
  buffer[n] = '\0';
  return DWORD(n);
}

BOOL WriteProfileString(const char* section, const char* key, const char* value) {
  const std::string k = headless::detail::setting_key(section, key);
  if (value)
    headless::detail::kept[k] = value;
  else
    headless::detail::kept.erase(k);
  return TRUE;
}

namespace headless {

std::vector<std::string> menu_list(HWND hwnd, int id) {
  auto it = detail::lists.find({hwnd, id});
  return it != detail::lists.end() ? it->second : std::vector<std::string>();
}

bool menu_checked(HWND hwnd, int id) {
  auto it = detail::checks.find({hwnd, id});
  return it != detail::checks.end() && it->second;
}

std::map<std::string, std::string> settings() { return detail::kept; }

}  // namespace headless
