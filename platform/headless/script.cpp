// The in-memory backend's questions: message boxes, file dialogs and modal dialogs answered from
// a script that a test sets, the dialog controls built from the program's templates, and help.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <optional>

#include "platform/headless/headless_internal.h"

namespace headless::detail {
namespace {

// Plays the user's part from a queue of expectations that is filled beforehand. Message boxes,
// file dialogs and modal dialogs each ask take for the front entry, so questions must come in the
// order in which they were scripted. A modal dialog is built from its template as window records,
// and its scripted actions then work the controls through click, select and the like, which reach
// the dialog procedure as notifications. A mismatch is stored as a failure text and the program
// runs on with a cancelled or scripted answer; the queue and all records last until reset_script.
enum class Question { MessageBox, OpenFile, SaveFile, Dialog };

// Which fields count depends on kind: a message box uses answer and text, a file dialog just text,
// a dialog text and actions. An empty text accepts any message box, but makes a file dialog return
// as cancelled.
struct Expectation {
  Question kind;
  int answer = 0;
  std::string text;  // message-box text to contain, file path, or dialog template name
  std::function<void(HWND)> actions;
};

std::deque<Expectation> script;
std::vector<MessageBoxRecord> boxes;
int beep_count = 0;
// Copies of the structures as they came in, taken before the answer is written. Their offsets are
// therefore the caller's initial ones, while lpstrFile still points into the caller's buffer and
// can be read as long as that buffer exists.
std::vector<OPENFILENAME> file_structs;
std::vector<std::string> failure_list;
std::vector<HelpRecord> helps;

const char* question_name(Question q) {
  switch (q) {
    case Question::MessageBox: return "message box";
    case Question::OpenFile: return "open-file dialog";
    case Question::SaveFile: return "save-file dialog";
    case Question::Dialog: return "dialog";
  }
  return "question";
}

// The next expectation when it is of the asked kind; otherwise records the failure and leaves
// the script as it is, so that the question is answered as cancelled.
std::optional<Expectation> take(Question kind, const std::string& about) {
  // Only the front entry is compared. A matching one further back is not searched for, so a
  // question out of order counts as a failure.
  if (script.empty() || script.front().kind != kind) {
    std::string what = std::string("unexpected ") + question_name(kind) + ": " + about;
    if (!script.empty()) what += std::string(" (the script expects a ") + question_name(script.front().kind) + ")";
    add_failure(what);
    return std::nullopt;
  }
  Expectation e = std::move(script.front());
  script.pop_front();
  return e;
}

// Dialog units to pixels by the fixed font: x * average width / 4, y * height / 8.
int dlu_x(int x) { return x * headless::kCharWidth / 4; }
int dlu_y(int y) { return y * headless::kCharHeight / 8; }

// The far edges are converted from the sums, not from the sizes, so that neighbours still share an
// edge after the division truncates. Were kCharWidth 7, x = 1 and cx = 1 would give the edges 1
// and 3, and a control starting at x = 2 would start at 3 too.
RECT dlu_rect(int x, int y, int cx, int cy) {
  return RECT{dlu_x(x), dlu_y(y), dlu_x(x + cx), dlu_y(y + cy)};
}

// button has a meaning only where kind is Button; the other kinds carry Push as a filler.
struct ControlShape {
  WinKind kind;
  ButtonKind button;
  const char* className;
};

// Some template kinds fall together here: an icon becomes the same record as a label, and a
// default push button the same as a plain one, so the difference cannot be read back from the
// window.
ControlShape shape_of(ControlKind k) {
  switch (k) {
    case ControlKind::GroupBox: return {WinKind::Button, ButtonKind::Group, "BUTTON"};
    case ControlKind::Label: return {WinKind::Static, ButtonKind::Push, "STATIC"};
    case ControlKind::Icon: return {WinKind::Static, ButtonKind::Push, "STATIC"};
    case ControlKind::RadioButton: return {WinKind::Button, ButtonKind::Radio, "BUTTON"};
    case ControlKind::CheckBox: return {WinKind::Button, ButtonKind::Check, "BUTTON"};
    case ControlKind::PushButton: return {WinKind::Button, ButtonKind::Push, "BUTTON"};
    case ControlKind::DefPushButton: return {WinKind::Button, ButtonKind::Push, "BUTTON"};
    case ControlKind::ComboList: return {WinKind::Combo, ButtonKind::Push, "COMBOBOX"};
    case ControlKind::Edit: return {WinKind::Edit, ButtonKind::Push, "EDIT"};
  }
  return {WinKind::Static, ButtonKind::Push, "STATIC"};
}

WinWindow* build_dialog(const DialogTemplate& t, HWND owner, DLGPROC proc) {
  RECT r = dlu_rect(t.x, t.y, t.cx, t.cy);
  const DWORD style = t.style | WS_POPUP | WS_CAPTION;
  // The template's size is that of the client area, while rect holds the outer rectangle. The
  // frame added here is what client_width and client_height subtract again.
  r.right += 2 * frame_side(style);
  r.bottom += frame_top(style) + frame_side(style);
  WinWindow* dlg = new_window(WinKind::Dialog, "DIALOG", t.caption, style, r, nullptr, 0);
  // The owner is kept apart from parent, which stays null. The dialog is thus not among the
  // owner's children and is not destroyed along with them, yet GetParent still finds the owner.
  dlg->owner = owner;
  dlg->dlgproc = proc;
  for (int i = 0; i < t.count && t.controls; ++i) {
    const ControlTemplate& c = t.controls[i];
    const ControlShape s = shape_of(c.kind);
    DWORD cstyle = c.style | WS_CHILD | WS_VISIBLE;
    if (s.kind == WinKind::Edit) cstyle |= WS_BORDER | ES_AUTOHSCROLL;
    // The controls are created in template order, and that is the order in which GetDlgItem and
    // first_tab_stop later search them.
    WinWindow* w = new_window(s.kind, s.className, c.text, cstyle, dlu_rect(c.x, c.y, c.cx, c.cy), dlg, c.id);
    w->button = s.button;
  }
  return dlg;
}

WinWindow* item(HWND dlg, int id) { return win(GetDlgItem(dlg, id)); }

// The control that gets the focus when the dialog opens: the first one with WS_TABSTOP that
// can hold the focus (frames and labels cannot).
HWND first_tab_stop(HWND dlg) {
  for (HWND c : headless::children(dlg)) {
    const WinWindow* w = win(c);
    const bool focusable = w->kind == WinKind::Edit || w->kind == WinKind::Combo ||
                           (w->kind == WinKind::Button && w->button != ButtonKind::Group);
    if (focusable && (w->style & WS_TABSTOP)) return c;
  }
  // DialogBox hands this null on to SetFocus, which then leaves no window focused.
  return nullptr;
}

// For the simulated user actions, where a missing control is a mistake in the script and is
// recorded. The plain queries use item instead and answer with an empty value.
WinWindow* item_or_fail(HWND dlg, int id, const char* action) {
  WinWindow* w = item(dlg, id);
  if (!w) add_failure(std::string(action) + ": the dialog has no control " + std::to_string(id));
  return w;
}

// The dialog's result when the script leaves it open, and for a question nobody expected.
constexpr int kCancelled = IDCANCEL;

// A dot counts only after the last separator: in "a.b/c" the dot is at 1 and the slash at 3, so
// there is no extension. The missing separator is tested by itself because npos is the largest
// value and no position exceeds it.
bool has_extension(const std::string& path) {
  const size_t name = path.find_last_of("/\\");
  const size_t dot = path.find_last_of('.');
  return dot != std::string::npos && (name == std::string::npos || dot > name);
}

// Fills the structure with the scripted path; refuses one that does not fit the buffer.
BOOL answer_file_dialog(OPENFILENAME* ofn, Question kind) {
  if (!ofn) return FALSE;
  // Recorded before the script is asked, so that an unexpected dialog shows up in the list as
  // well.
  file_structs.push_back(*ofn);
  std::optional<Expectation> e = take(kind, ofn->lpstrTitle ? ofn->lpstrTitle : "");
  // An empty scripted path stands for a user who cancels, which is no failure.
  if (!e || e->text.empty()) return FALSE;
  std::string path = e->text;
  // With the default extension "txt", "notes" becomes "notes.txt". This comes before the size
  // check, as the longer path is the one that must fit.
  if (!has_extension(path) && ofn->lpstrDefExt && *ofn->lpstrDefExt) path += std::string(".") + ofn->lpstrDefExt;
  if (!ofn->lpstrFile || path.size() + 1 > ofn->nMaxFile) {
    add_failure(std::string(question_name(kind)) + ": \"" + path + "\" does not fit a buffer of " +
                std::to_string(ofn->nMaxFile) + " bytes");
    return FALSE;
  }
  std::memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
  const size_t name = path.find_last_of("/\\");
  // For "/d/notes.txt" the last separator is at 2, so the name starts at 3; the dot at 8 puts the
  // extension at 9.
  const size_t name_at = name == std::string::npos ? 0 : name + 1;
  ofn->nFileOffset = WORD(name_at);
  const size_t dot = path.find_last_of('.');
  // A dot in a directory name lies before name_at and is ignored. Without an extension the offset
  // is that of the terminating zero.
  ofn->nFileExtension = WORD(dot != std::string::npos && dot >= name_at ? dot + 1 : path.size());
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
    // The title is cut to leave room for its terminator: a size of 6 stores "notes" of
    // "notes.txt".
    const std::string title = path.substr(name_at, ofn->nMaxFileTitle - 1);
    std::memcpy(ofn->lpstrFileTitle, title.c_str(), title.size() + 1);
  }
  return TRUE;
}

}  // namespace

void add_failure(std::string what) { failure_list.push_back(std::move(what)); }

// Expectations not yet used are dropped without a failure, so a test has to ask script_done and
// failures before the reset.
void reset_script() {
  script.clear();
  boxes.clear();
  file_structs.clear();
  failure_list.clear();
  helps.clear();
  beep_count = 0;
}

// BM_SETCHECK changes this one button and notifies nobody. Clearing the other radio buttons of a
// group is the work of CheckRadioButton.
LRESULT button_message(WinWindow& w, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case BM_GETCHECK: return LRESULT(w.check);
    case BM_SETCHECK: w.check = UINT(wParam); return 0;
    default: return DefWindowProc(&w, msg, wParam, lParam);
  }
}

// Keeps cursel either at -1 or at a valid index of items, which the text lookup relies on. Entries
// are added at the end, so an existing selection keeps its meaning.
LRESULT combo_message(WinWindow& w, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Counted before the message acts, so CB_ADDSTRING returns the index of the new entry: 0 for the
  // first.
  const int count = int(w.items.size());
  switch (msg) {
    case CB_ADDSTRING:
      w.items.push_back(lParam ? reinterpret_cast<const char*>(lParam) : "");
      return count;
    case CB_GETCURSEL: return w.cursel >= 0 ? w.cursel : CB_ERR;
    case CB_RESETCONTENT:
      w.items.clear();
      w.cursel = -1;
      return 0;
    case CB_SETCURSEL: {
      // Read as signed, so that a wParam of -1 clears the selection. That case returns CB_ERR,
      // like an index past the end.
      const intptr_t i = intptr_t(wParam);
      w.cursel = i >= 0 && i < count ? int(i) : -1;
      return w.cursel >= 0 ? w.cursel : CB_ERR;
    }
    case CB_GETCOUNT: return count;
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
      // A drop-down list reads as its selected entry.
      w.text = w.cursel >= 0 ? w.items[size_t(w.cursel)] : "";
      return DefWindowProc(&w, msg, wParam, lParam);
    default: return DefWindowProc(&w, msg, wParam, lParam);
  }
}

LRESULT dialog_message(WinWindow& w, UINT msg, WPARAM wParam, LPARAM lParam) {
  const BOOL handled = w.dlgproc ? w.dlgproc(&w, msg, wParam, lParam) : FALSE;
  if (handled) return handled;
  // Closing takes the dialog's own cancel path. DefWindowProc would instead destroy the window
  // while DialogBox is still running it.
  if (msg == WM_CLOSE) return SendMessage(&w, WM_COMMAND, WPARAM(IDCANCEL), 0);
  return DefWindowProc(&w, msg, wParam, lParam);
}

}  // namespace headless::detail

using namespace headless::detail;

int MessageBox([[maybe_unused]] HWND owner, const char* text, const char* caption, UINT type) {
  headless::MessageBoxRecord rec{text ? text : "", caption ? caption : "", type, IDCANCEL};
  if (std::optional<Expectation> e = take(Question::MessageBox, rec.text)) {
    // A wrong text is recorded as a failure, but the scripted answer is still given and the
    // expectation is used up.
    if (!e->text.empty() && rec.text.find(e->text) == std::string::npos)
      add_failure("message box \"" + rec.text + "\" does not contain \"" + e->text + "\"");
    rec.answer = e->answer;
  }
  boxes.push_back(rec);
  return rec.answer;
}

BOOL MessageBeep(UINT) {
  ++beep_count;
  return TRUE;
}

int headless::beeps() { return beep_count; }

BOOL GetOpenFileName(OPENFILENAME* ofn) { return answer_file_dialog(ofn, Question::OpenFile); }
BOOL GetSaveFileName(OPENFILENAME* ofn) { return answer_file_dialog(ofn, Question::SaveFile); }

BOOL WinHelp(HWND hwnd, const char* helpFile, UINT command, DWORD data) {
  helps.push_back({hwnd, helpFile ? helpFile : "", command, data});
  return TRUE;
}

// Builds the dialog, lets WM_INITDIALOG set it up, runs the scripted actions as the user, and
// returns the EndDialog result. Destroying it afterwards sends WM_DESTROY, as a real one does,
// and the focus goes back where it was.
int DialogBox([[maybe_unused]] HINSTANCE hInstance, const char* templateName, HWND owner, DLGPROC proc) {
  const std::string name = templateName ? templateName : "";
  std::optional<Expectation> e = take(Question::Dialog, name);
  if (!e) return kCancelled;
  // Here the expectation has already been taken, unlike after a question of another kind, which
  // leaves it at the front of the script.
  if (e->text != name) {
    add_failure("dialog \"" + name + "\" opened where the script expects \"" + e->text + "\"");
    return kCancelled;
  }
  const DialogTemplate* t = FindDialogTemplate(templateName);
  if (!t) {
    add_failure("dialog \"" + name + "\" has no template");
    return -1;
  }
  const HWND focus_before = GetFocus();
  // The record stays allocated after its window is destroyed, so dlg can still be read below even
  // if the dialog procedure or the actions destroy the dialog.
  WinWindow* dlg = build_dialog(*t, owner, proc);
  HWND h = dlg;
  // TRUE from WM_INITDIALOG asks the dialog manager to set the initial focus.
  if (SendMessage(h, WM_INITDIALOG, 0, 0) && !dlg->ended) SetFocus(first_tab_stop(h));
  // Skipped when WM_INITDIALOG has already ended the dialog. The actions run inside this call, and
  // since this expectation has left the queue, a question they raise meets the next one.
  if (!dlg->ended && e->actions) e->actions(h);
  if (!dlg->ended) {
    add_failure("dialog \"" + name + "\" was left open by the script");
    dlg->ended = true;
    dlg->result = kCancelled;
  }
  // Read before the destruction, so that an EndDialog call made while handling WM_DESTROY no
  // longer changes the result.
  const int result = dlg->result;
  DestroyWindow(h);
  // If the focus was on a control of the dialog, destroying it has left no focus. A window that
  // was itself destroyed meanwhile does not get it back.
  if (IsWindow(focus_before)) SetFocus(focus_before);
  return result;
}

// Only marks the dialog as ended; DialogBox destroys it later, so the caller can still read the
// controls. A second call replaces the result.
BOOL EndDialog(HWND hDlg, int result) {
  WinWindow* w = win(hDlg);
  if (!w || w->kind != WinKind::Dialog) return FALSE;
  w->ended = true;
  w->result = result;
  return TRUE;
}

// Looks at direct children in creation order; where several share an id, the first one wins.
HWND GetDlgItem(HWND hDlg, int id) {
  for (HWND c : headless::children(hDlg))
    if (win(c)->id == id) return c;
  return nullptr;
}

LRESULT SendDlgItemMessage(HWND hDlg, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  return SendMessage(GetDlgItem(hDlg, id), msg, wParam, lParam);
}

BOOL CheckDlgButton(HWND hDlg, int id, UINT check) {
  if (!GetDlgItem(hDlg, id)) return FALSE;
  SendDlgItemMessage(hDlg, id, BM_SETCHECK, WPARAM(check), 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND hDlg, int id) { return UINT(SendDlgItemMessage(hDlg, id, BM_GETCHECK, 0, 0)); }

// Visits every id of the range and skips those without a control. A checkId outside the range
// leaves all of them unchecked.
BOOL CheckRadioButton(HWND hDlg, int firstId, int lastId, int checkId) {
  for (int id = firstId; id <= lastId; ++id)
    if (GetDlgItem(hDlg, id)) CheckDlgButton(hDlg, id, id == checkId ? 1 : 0);
  return TRUE;
}

// The leading decimal digits after any blanks (with isSigned, after an optional minus); none, or
// a number beyond the range of the result, reads as 0 and not translated.
UINT GetDlgItemInt(HWND hDlg, int id, BOOL* translated, BOOL isSigned) {
  // Cleared first, so that each early return below reports a failed translation.
  if (translated) *translated = FALSE;
  WinWindow* w = item(hDlg, id);
  if (!w) return 0;
  char text[64] = {};
  GetWindowText(w, text, int(sizeof text));
  const char* p = text;
  while (*p == ' ') ++p;
  const bool negative = isSigned && *p == '-';
  if (negative) ++p;
  if (*p < '0' || *p > '9') return 0;
  // A negative number may have the magnitude 2147483648, one more than a positive one.
  const unsigned long long cap = isSigned ? (negative ? 0x80000000ULL : 0x7FFFFFFFULL) : 0xFFFFFFFFULL;
  unsigned long long v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    v = v * 10 + unsigned(*p - '0');
    // Testing after every digit keeps v far from overflowing its 64 bits. An unsigned "4294967296"
    // stands at 429496729 after nine digits, and the tenth takes it past the cap.
    if (v > cap) return 0;
  }
  if (translated) *translated = TRUE;
  // "-5" comes back as 0xFFFFFFFB, which the caller converts to int to get -5.
  return negative ? UINT(0 - v) : UINT(v);
}

BOOL SetDlgItemInt(HWND hDlg, int id, UINT value, BOOL isSigned) {
  // The longest text, "-2147483648", takes 12 bytes with its terminator.
  char text[16];
  if (isSigned)
    std::snprintf(text, sizeof text, "%d", int(value));
  else
    std::snprintf(text, sizeof text, "%u", value);
  return SetDlgItemText(hDlg, id, text);
}

int GetDlgItemText(HWND hDlg, int id, char* buffer, int maxCount) {
  // Emptied first, so that a missing control leaves an empty string and not the buffer's old
  // content.
  if (buffer && maxCount > 0) buffer[0] = 0;
  HWND c = GetDlgItem(hDlg, id);
  return c ? GetWindowText(c, buffer, maxCount) : 0;
}

BOOL SetDlgItemText(HWND hDlg, int id, const char* text) {
  HWND c = GetDlgItem(hDlg, id);
  return c ? SetWindowText(c, text) : FALSE;
}

namespace headless {

void expect_message_box(int answer, std::string text_contains) {
  script.push_back({Question::MessageBox, answer, std::move(text_contains), {}});
}
void expect_open_file(std::string path) { script.push_back({Question::OpenFile, 0, std::move(path), {}}); }
void expect_save_file(std::string path) { script.push_back({Question::SaveFile, 0, std::move(path), {}}); }
// Without actions the dialog has to end itself during WM_INITDIALOG, or it is reported as left
// open.
void expect_dialog(const char* templateName, std::function<void(HWND dlg)> actions) {
  script.push_back({Question::Dialog, 0, templateName ? templateName : "", std::move(actions)});
}

const std::vector<MessageBoxRecord>& message_boxes() { return boxes; }
std::vector<OPENFILENAME> file_dialogs() { return file_structs; }
std::vector<std::string> failures() { return failure_list; }
// Tells that every expectation was used, not that the texts or names agreed; failures has those.
bool script_done() { return script.empty(); }
const std::vector<HelpRecord>& help_requests() { return helps; }

// A check box is toggled before the notification, so its handler reads the new state. A radio
// button is not touched: the dialog procedure has to move the mark itself when it gets BN_CLICKED.
void click(HWND dlg, int id) {
  WinWindow* w = item_or_fail(dlg, id, "click");
  if (!w) return;
  if (w->kind == WinKind::Button && w->button == ButtonKind::Check) w->check = w->check ? 0 : 1;
  notify_parent(*w, BN_CLICKED);
}

// Unlike CB_SETCURSEL, which is silent, this sends CBN_SELCHANGE as well. The index is stored
// first so that the handler can ask for it.
void select(HWND dlg, int id, int index) {
  WinWindow* w = item_or_fail(dlg, id, "select");
  if (!w) return;
  if (w->kind != WinKind::Combo || index < 0 || index >= int(w->items.size())) {
    add_failure("select: control " + std::to_string(id) + " has no entry " + std::to_string(index));
    return;
  }
  w->cursel = index;
  notify_parent(*w, CBN_SELCHANGE);
}

void set_item_text(HWND dlg, int id, std::string_view text) {
  WinWindow* w = item_or_fail(dlg, id, "set_item_text");
  if (!w) return;
  if (w->kind != WinKind::Edit) {
    add_failure("set_item_text: control " + std::to_string(id) + " is not an edit box");
    return;
  }
  edit_user_text(*w, text);
}

// Sends IDCANCEL even if the dialog has no such button; the low word of lParam is then 0.
void press_escape(HWND dlg) {
  SendMessage(dlg, WM_COMMAND, WPARAM(IDCANCEL),
              LPARAM(MAKELONG(WORD(uintptr_t(GetDlgItem(dlg, IDCANCEL)) & 0xFFFF), BN_CLICKED)));
}

void focus_item(HWND dlg, int id) {
  if (WinWindow* w = item_or_fail(dlg, id, "focus_item")) SetFocus(w);
}

// -1 stands both for a missing control and for a list with nothing selected.
int selection(HWND dlg, int id) {
  WinWindow* w = item(dlg, id);
  return w ? w->cursel : -1;
}

std::vector<std::string> items(HWND dlg, int id) {
  WinWindow* w = item(dlg, id);
  return w ? w->items : std::vector<std::string>{};
}

bool checked(HWND dlg, int id) {
  WinWindow* w = item(dlg, id);
  return w && w->check != 0;
}

std::string item_text(HWND dlg, int id) {
  WinWindow* w = item(dlg, id);
  return w ? w->text : "";
}

}  // namespace headless
