// Shared state of the in-memory backend: the window records, the message queue and the script.
// Only the files of platform/headless include it.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/headless/headless.h"

// One step of an edit box's undo: at offset at, removed was replaced by inserted.
struct EditStep {
  int at = 0;
  std::string removed;
  std::string inserted;
};

// What a window is, which decides who answers its messages.
enum class WinKind {
  Custom,  // a registered class: its window procedure answers
  Edit,    // "EDIT", one line or ES_MULTILINE
  Button,  // push button, check box, radio button or group box
  Static,  // label or icon
  Combo,   // drop-down list
  Dialog,  // a modal dialog: its dialog procedure answers first
};

enum class ButtonKind { Push, Check, Radio, Group };

struct WinWindow {
  bool alive = true;
  WinKind kind = WinKind::Custom;
  std::string className;
  std::string text;     // caption, label or edit-box content, bytes as held
  DWORD style = 0;
  HWND parent = nullptr;
  HWND owner = nullptr;  // a dialog's owner
  int id = 0;
  RECT rect{};           // outer rectangle: screen for top-level, parent client for a child
  WNDPROCFN proc = nullptr;
  HFONT font = nullptr;  // SetWindowFont: the font its device contexts start in; null the default
  bool invalid = false;  // needs painting

  // Edit boxes. Offsets are byte offsets into text; a line end is CR LF, two bytes.
  bool multiline = false;
  int anchor = 0, caret = 0;  // the selection runs between them
  bool modified = false;
  int limit = 0;              // EM_LIMITTEXT, 0 = none
  std::deque<EditStep> undo;  // the changes EM_UNDO takes back, the last one at the back
  std::deque<EditStep> redo;  // the changes it took back, for EM_REDO
  DWORD eventmask = 0;        // EM_SETEVENTMASK

  // Buttons.
  ButtonKind button = ButtonKind::Push;
  UINT check = 0;

  // Drop-down lists.
  std::vector<std::string> items;
  int cursel = -1;

  // Dialogs.
  DLGPROC dlgproc = nullptr;
  bool ended = false;
  int result = 0;
};

struct WinDC {
  HWND hwnd;
  bool fixed = false;  // in the fixed font
  COLORREF text = headless::kDefaultText;
  COLORREF back = headless::kDefaultBack;
  int mode = OPAQUE;
};

struct WinObject {
  std::string name;
  bool brush = false;  // a brush of CreateSolidBrush, freed by DeleteObject
  COLORREF colour = 0;
};

namespace headless::detail {

// Every window ever created since the last reset; destroyed ones stay allocated (alive false)
// so that a stale handle is recognised rather than reused.
extern std::vector<std::unique_ptr<WinWindow>> all_windows;
// The live ones among them, for a quick check of a handle.
extern std::unordered_set<const WinWindow*> live_windows;

// The live window behind a handle, or null for a destroyed or unknown one.
WinWindow* win(HWND hwnd);

// Frame sizes of a style: left/right/bottom border and the top (border plus caption bar).
int frame_side(DWORD style);
int frame_top(DWORD style);
int client_width(const WinWindow& w);
int client_height(const WinWindow& w);

// Creates a window record without sending it anything.
WinWindow* new_window(WinKind kind, const char* className, const char* text, DWORD style,
                      const RECT& rect, HWND parent, int id);

// Sends a control's notification to its parent: WM_COMMAND with the id and the code.
void notify_parent(WinWindow& w, WORD code);

// Built-in controls' message handling.
LRESULT edit_message(WinWindow& w, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT button_message(WinWindow& w, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT combo_message(WinWindow& w, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT dialog_message(WinWindow& w, UINT msg, WPARAM wParam, LPARAM lParam);

// Edit boxes as a user works them: typing, and a new text that counts as a change.
void edit_user_text(WinWindow& w, std::string_view text);

// The menu template of the window's class, or null.
const MenuTemplate* class_menu(const WinWindow& w);

// Failures of the script, and the state resets of each file.
void add_failure(std::string what);
void reset_edit();
void reset_script();
void reset_settings();

}  // namespace headless::detail
