// The in-memory "EDIT" box: its UTF-8 text, caret and selection (byte offsets, never inside a
// character), the modify flag, the text limit, typing and the clipboard commands, as the editor
// relies on from a real edit box.
#include <algorithm>
#include <cstring>

#include "platform/headless/headless_internal.h"
#include "platform/text_encoding.h"

namespace headless::detail {
namespace {

std::string clipboard_text;

// The character codes an edit box acts on rather than inserting.
constexpr WPARAM kBackspace = 8;
constexpr WPARAM kLineFeed = 10;
constexpr WPARAM kReturn = 13;
constexpr WPARAM kCtrlC = 3;
constexpr WPARAM kCtrlV = 22;
constexpr WPARAM kCtrlX = 24;
// Steps an edit box's undo keeps; the oldest goes first beyond them.
constexpr size_t kUndoSteps = 10000;

int sel_lo(const WinWindow& w) { return std::min(w.anchor, w.caret); }
int sel_hi(const WinWindow& w) { return std::max(w.anchor, w.caret); }

// A one-line box keeps no line breaks; a multi-line box keeps the bytes as given.
std::string fit_lines(const WinWindow& w, std::string_view text) {
  std::string s(text);
  if (!w.multiline) {
    std::erase(s, '\r');
    std::erase(s, '\n');
  }
  return s;
}

// The size of text as the limit counts it: bytes in a multi-line box, characters in a
// one-line one.
size_t limit_size(const WinWindow& w, std::string_view text) {
  return w.multiline ? text.size() : char_count(text);
}

// How much more the box takes in place of its selection, as the limit counts; never negative.
size_t room(const WinWindow& w) {
  if (w.limit <= 0) return std::string::npos;
  const std::string_view text(w.text);
  const long used = long(limit_size(w, text)) -
                    long(limit_size(w, text.substr(size_t(sel_lo(w)), size_t(sel_hi(w) - sel_lo(w)))));
  return size_t(std::max(0L, long(w.limit) - used));
}

// Cuts text to n as the limit counts, without cutting a character or separating a CR from the
// LF that follows it.
std::string cut_to(const WinWindow& w, std::string s, size_t n) {
  if (limit_size(w, s) <= n) return s;
  s.resize(w.multiline ? char_start(s, n) : bytes_of_chars(s, n));
  if (!s.empty() && s.back() == '\r') s.pop_back();
  return s;
}

void caret_moved(WinWindow& w) {
  if (w.eventmask & ENM_SELCHANGE) notify_parent(w, EN_SELCHANGE);
}

void mark_user_change(WinWindow& w) {
  w.modified = true;
  notify_parent(w, EN_CHANGE);
  caret_moved(w);
}

// Replaces count bytes at offset at, as one step of the undo; the caret follows the new bytes.
void replace_range(WinWindow& w, int at, int count, const std::string& bytes) {
  w.undo.push_back(EditStep{at, w.text.substr(size_t(at), size_t(count)), bytes});
  if (w.undo.size() > kUndoSteps) w.undo.pop_front();
  w.redo.clear();
  w.text.replace(size_t(at), size_t(count), bytes);
  w.anchor = w.caret = at + int(bytes.size());
}

// The user's change: the selection is replaced, the caret follows the new bytes.
void replace_selection(WinWindow& w, const std::string& bytes) {
  const int lo = sel_lo(w), hi = sel_hi(w);
  if (lo == hi && bytes.empty()) return;
  replace_range(w, lo, hi - lo, bytes);
  mark_user_change(w);
}

// Takes the last step of from back (or does it again) and keeps it in to for the way back.
bool step(WinWindow& w, std::deque<EditStep>& from, std::deque<EditStep>& to) {
  if (from.empty()) return false;
  EditStep s = std::move(from.back());
  from.pop_back();
  w.text.replace(size_t(s.at), s.inserted.size(), s.removed);
  w.anchor = w.caret = s.at + int(s.removed.size());
  std::swap(s.removed, s.inserted);
  to.push_back(std::move(s));
  mark_user_change(w);
  return true;
}

// Lines end at CR LF: the line that holds an offset, and the first offset of a line (-1 when
// the text has fewer lines).
int line_of(const WinWindow& w, int offset) {
  int line = 0;
  for (size_t at = w.text.find("\r\n"); at != std::string::npos && long(at) + 2 <= offset;
       at = w.text.find("\r\n", at + 2))
    ++line;
  return line;
}

int line_start(const WinWindow& w, int line) {
  size_t at = 0;
  for (int n = 0; n < line; ++n) {
    at = w.text.find("\r\n", at);
    if (at == std::string::npos) return -1;
    at += 2;
  }
  return int(at);
}

// Typed characters go in whole or not at all, as a full box refuses a keystroke and says so.
void insert_typed(WinWindow& w, const std::string& bytes) {
  if (limit_size(w, bytes) <= room(w))
    replace_selection(w, bytes);
  else
    notify_parent(w, EN_MAXTEXT);
}

void backspace(WinWindow& w) {
  if (sel_lo(w) == sel_hi(w)) {
    if (w.caret == 0) return;
    const bool line_end = w.caret >= 2 && w.text.compare(size_t(w.caret - 2), 2, "\r\n") == 0;
    w.anchor = line_end ? w.caret - 2 : int(char_start(w.text, size_t(w.caret - 1)));
  }
  replace_selection(w, "");
}

void copy(const WinWindow& w) {
  if (sel_lo(w) != sel_hi(w)) clipboard_text = w.text.substr(size_t(sel_lo(w)), size_t(sel_hi(w) - sel_lo(w)));
}

// A paste takes what fits.
void paste(WinWindow& w) {
  const std::string all = fit_lines(w, clipboard_text);
  const std::string bytes = cut_to(w, all, room(w));
  if (bytes.size() < all.size()) notify_parent(w, EN_MAXTEXT);
  if (!bytes.empty()) replace_selection(w, bytes);
}

void type_char(WinWindow& w, WPARAM c) {
  switch (c) {
    case 0: return;
    case kBackspace: backspace(w); return;
    case kCtrlC: copy(w); return;
    case kCtrlV: paste(w); return;
    case kCtrlX: copy(w); replace_selection(w, ""); return;
    case kReturn:
    case kLineFeed:
      if (w.multiline) insert_typed(w, "\r\n");
      return;
    default:
      if (c > 0x10FFFF) return;  // no character
      std::string bytes;
      append_utf8(bytes, char32_t(c));
      insert_typed(w, bytes);
  }
}

void set_selection(WinWindow& w, long start, long end) {
  const long len = long(w.text.size());
  if (start == -1) {  // deselects, the caret stays
    w.anchor = w.caret;
    return;
  }
  if (end == -1) end = len;
  w.anchor = int(char_start(w.text, size_t(std::clamp(start, 0L, len))));
  w.caret = int(char_start(w.text, size_t(std::clamp(end, 0L, len))));
  caret_moved(w);
}

}  // namespace

void reset_edit() { clipboard_text.clear(); }

LRESULT edit_message(WinWindow& w, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SETTEXT:
      // A program's text is not the user's change: the modify flag is cleared, not set.
      w.text = fit_lines(w, lParam ? reinterpret_cast<const char*>(lParam) : "");
      w.anchor = w.caret = 0;
      w.modified = false;
      w.undo.clear();
      w.redo.clear();
      return TRUE;
    case WM_CHAR:
      type_char(w, wParam);
      return 0;
    case EM_GETSEL: {
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = DWORD(sel_lo(w));
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = DWORD(sel_hi(w));
      return LRESULT(MAKELONG(WORD(sel_lo(w) & 0xFFFF), WORD(sel_hi(w) & 0xFFFF)));
    }
    case EM_SETSEL:
      set_selection(w, long(intptr_t(wParam)), long(lParam));
      return TRUE;
    case EM_GETMODIFY: return w.modified ? TRUE : FALSE;
    case EM_SETMODIFY: w.modified = wParam != 0; return 0;
    case EM_LIMITTEXT: w.limit = int(std::min<WPARAM>(wParam, 0x7FFFFFFE)); return 0;
    case EM_SCROLLCARET: return TRUE;
    case EM_REPLACESEL:
      replace_range(w, sel_lo(w), sel_hi(w) - sel_lo(w),
                    fit_lines(w, lParam ? reinterpret_cast<const char*>(lParam) : ""));
      return 0;
    case EM_CANUNDO: return w.undo.empty() ? FALSE : TRUE;
    case EM_CANREDO: return w.redo.empty() ? FALSE : TRUE;
    case EM_UNDO: return step(w, w.undo, w.redo) ? TRUE : FALSE;
    case EM_REDO: return step(w, w.redo, w.undo) ? TRUE : FALSE;
    case WM_COPY: copy(w); return 0;
    case WM_CUT: copy(w); replace_selection(w, ""); return 0;
    case WM_CLEAR: replace_selection(w, ""); return 0;
    case WM_PASTE: paste(w); return 0;
    case EM_GETCARETINDEX: return w.caret;
    case EM_SETEVENTMASK: w.eventmask = DWORD(wParam); return 0;
    case EM_LINEFROMCHAR: return line_of(w, intptr_t(wParam) < 0 ? w.caret : int(wParam));
    case EM_LINEINDEX:
      return line_start(w, intptr_t(wParam) < 0 ? line_of(w, w.caret) : int(wParam));
    default:
      return DefWindowProc(&w, msg, wParam, lParam);
  }
}

// The user's new text for the whole box: cut at the limit, the caret at its end.
void edit_user_text(WinWindow& w, std::string_view text) {
  replace_range(w, 0, int(w.text.size()),
                cut_to(w, fit_lines(w, text), w.limit > 0 ? size_t(w.limit) : std::string::npos));
  mark_user_change(w);
}

}  // namespace headless::detail

namespace headless {

using detail::win;

void type(HWND edit, std::string_view text) {
  // Ends: every round takes one character, at least one byte.
  for (size_t i = 0; i < text.size();) {
    int len = 1;
    char32_t c = char_at(text.data() + i, text.size() - i, &len);
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++len;
    if (c == '\n') c = '\r';
    SendMessage(edit, WM_CHAR, WPARAM(c), 0);
    i += size_t(len);
  }
}

void press(HWND edit, std::string_view keys) {
  struct Key {
    const char* keys;
    UINT msg;
  };
  static constexpr Key kKeys[] = {
      {"Ctrl+Z", EM_UNDO}, {"Ctrl+Shift+Z", EM_REDO}, {"Ctrl+Y", EM_REDO}};
  for (const Key& k : kKeys)
    if (keys == k.keys) {
      SendMessage(edit, k.msg, 0, 0);
      return;
    }
  detail::add_failure("press: no edit-box key " + std::string(keys));
}

void set_sel(HWND edit, int start, int end) { SendMessage(edit, EM_SETSEL, WPARAM(start), LPARAM(end)); }

int sel_start(HWND edit) {
  DWORD s = 0;
  SendMessage(edit, EM_GETSEL, WPARAM(&s), 0);
  return int(s);
}

int sel_end(HWND edit) {
  DWORD e = 0;
  SendMessage(edit, EM_GETSEL, 0, LPARAM(&e));
  return int(e);
}

int text_limit(HWND edit) {
  WinWindow* w = win(edit);
  return w ? w->limit : 0;
}

std::string clipboard() { return detail::clipboard_text; }
void set_clipboard(std::string_view text) { detail::clipboard_text = std::string(text); }

}  // namespace headless
