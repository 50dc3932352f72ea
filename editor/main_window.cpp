// The application shell: start-up, the main window with its label, boxes and preview pane, every
// menu command, the unsaved-changes question, and the about box.
#include "editor/main_window.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "editor/display_launch.h"
#include "editor/display_look.h"
#include "editor/edit_buffer.h"
#include "editor/field_dialog.h"
#include "editor/field_locator.h"
#include "editor/file_io.h"
#include "editor/preview_moment.h"
#include "editor/recent_files.h"
#include "editor/recovery.h"
#include "editor/resources.h"
#include "editor/status_bar.h"
#include "dates/local_time.h"
#include "markup/scanner.h"
#include "preview/layout.h"
#include "preview/preview_pane.h"

HWND mhW = nullptr, hTitleWnd = nullptr, hEditWnd = nullptr;
int16_t edity = 0, isdirty = 0;
int16_t bEditModify = 0;
char filename[kFilenameSize] = "YORV.DAT";
const char szProgName[] = "YorvaneEditor";
const char* const def_new = "% Title \"Title here\" DOSF%\r\n";
HWND hRendWnd = nullptr;
HWND hPreviewHost = nullptr;
int16_t titlex = 0;
int16_t titley = 0;
int16_t wininit = 0;
char szFileTitle[kFilenameSize];
char szSaveName[kFilenameSize];
char szOpenName[kFilenameSize];
FileStamp disk_stamp;
FileStamp declined_stamp;

namespace {

constexpr const char* kLabel = "Title: ";
constexpr int kLabelLen = 7;
constexpr const char* kUntitledName = "UNTITLED.DAT";
// The title bar: the unsaved marker, the file's name (kUntitledCaption for a text without one),
// a dash and the program's name, as desktop editors show it.
constexpr const char* kUnsavedMarker = "*";
constexpr const char* kUntitledCaption = "UNTITLED";
constexpr const char* kTitleDash = " \xE2\x80\x94 ";  // an em dash, in UTF-8
constexpr const char kFilter[] =
    "Yorvane Data Files (*.DAT)\0*.DAT\0All Files (*.*)\0*.*\0";
constexpr DWORD kOpenFlags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
constexpr DWORD kSaveFlags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
constexpr UINT kQuestion = MB_YESNOCANCEL | MB_ICONQUESTION;
constexpr UINT kSizeFlags = SWP_NOZORDER | SWP_NOACTIVATE;

constexpr const char* kTooLargeToSave =
    "the text is larger than 16 MiB, the most a data file may hold; shorten it to save it";
constexpr const char* kNoMemoryToSave =
    "joining the title and the text failed (Unable to allocate memory)";

enum class SaveOutcome { Saved, Cancelled, Failed };

bool warned_display_limit = false;  // the text in the boxes was saved once above the limit
// What the boxes held when the text was last opened, started or saved; the text is unsaved while
// they hold anything else. Without it (a text kept from an earlier run) it is unsaved until saved.
struct box_texts {
  std::string title, body;
  bool operator==(const box_texts&) const = default;
};
box_texts saved_boxes;
bool saved_known = false;

std::string box_text(HWND box) {
  std::string s(size_t(std::max(GetWindowTextLength(box), 0)) + 1, '\0');
  s.resize(size_t(GetWindowText(box, s.data(), int(s.size()))));
  return s;
}

// The boxes as they are now are what is on disk (or a new text, unchanged).
void boxes_saved() {
  saved_boxes = {box_text(hTitleWnd), box_text(hEditWnd)};
  saved_known = true;
}
// When the last change was drawn, on the steady clock; none drawn yet at first.
std::chrono::steady_clock::time_point last_frame{};
bool frame_pending = false;  // the typing timer waits to draw a change
void request_frame();


void show_error(const std::string& text) {
  MessageBox(mhW, text.c_str(), szTitle, MB_OK | MB_ICONHAND);
}

// The folder of the current file, kept while a dialog is open.
std::string dialog_folder;

OPENFILENAME file_dialog(char* name, DWORD flags) {
  dialog_folder = file_folder(filename);
  OPENFILENAME ofn{};
  if (!dialog_folder.empty()) ofn.lpstrInitialDir = dialog_folder.c_str();
  ofn.lStructSize = 72;
  ofn.hwndOwner = hRendWnd;
  ofn.lpstrFilter = kFilter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = name;
  ofn.nMaxFile = kFilenameSize;
  ofn.lpstrFileTitle = szFileTitle;
  ofn.nMaxFileTitle = kFilenameSize;
  ofn.Flags = flags;
  return ofn;
}

// Tells of backups that interrupted saves of the file left behind, once each in a run.
void tell_of_backups(const char* name) {
  const std::string text = interrupted_save_notice(name);
  if (!text.empty()) MessageBox(mhW, text.c_str(), szTitle, MB_OK | MB_ICONEXCLAMATION);
}

// --- Saving ---------------------------------------------------------------------------------

// A text longer than the display reads is saved whole all the same; the user hears of it at the
// first save of that text only (a new or opened text starts unwarned).
void warn_display_limit() {
  if (msize <= kDisplayTextLimit || warned_display_limit) return;
  warned_display_limit = true;
  const std::string text = "The text is " + with_commas(msize) + " bytes long. The display reads " +
                           "only its first " + with_commas(kDisplayTextLimit) + " bytes.";
  MessageBox(mhW, text.c_str(), szTitle, MB_OK | MB_ICONEXCLAMATION);
}

// The boxes hold a text that was not typed: a new one or a file's.
void text_replaced() {
  warned_display_limit = false;
  status_show_size();
  status_show_caret();
}

// A save stopped before anything was written: the message names the file and why.
SaveOutcome refuse_save(const char* name, const char* why) {
  show_error(std::string("Can't save ") + name + ": " + why + ". The file on disk was not changed.");
  return SaveOutcome::Failed;
}

// --- A file changed on disk by another program ----------------------------------------------

bool asking_reload = false;  // the question to read the file again is up

// What a save of name expects to find: the current file as it was read or last saved here.
FileStamp expected_stamp(const char* name) {
  return std::strcmp(name, filename) == 0 ? disk_stamp : FileStamp{};
}

// The file was changed on disk since it was read or saved here: it is replaced only when the
// user says so.
bool may_replace_changed(const char* name) {
  const std::string question =
      std::string(name) + " has changed on disk since it was opened. Replace it with this text?";
  if (MessageBox(mhW, question.c_str(), szTitle, MB_YESNO | MB_ICONEXCLAMATION) == IDYES) return true;
  // The user has heard of this change: coming back to the window does not offer it again.
  if (std::strcmp(name, filename) == 0) declined_stamp = file_stamp(name);
  return false;
}

int open_named(const char* name, DefaultFile fallback);

// When the window comes to the front: a file that another program changed since it was read or
// saved here is offered to be read again, once for each change; text not saved is named.
void offer_reload() {
  if (asking_reload || filename[0] == 0 || !disk_stamp.known) return;
  const FileStamp now = file_stamp(filename);
  if (!now.known || now == disk_stamp || now == declined_stamp) return;
  asking_reload = true;
  take_box_changes();
  const std::string question =
      std::string(filename) + " has changed on disk since it was opened. Read it again" +
      (isdirty == 1 ? ", losing the changes made here?" : "?");
  const int answer = MessageBox(mhW, question.c_str(), szTitle, MB_YESNO | MB_ICONQUESTION);
  if (answer == IDYES) {
    char name[kFilenameSize];
    std::memcpy(name, filename, sizeof name);
    open_named(name, DefaultFile::Tried);
  } else {
    declined_stamp = now;
  }
  asking_reload = false;
}

// Writes the text under name; the name becomes the current file only when the text is safely
// on disk, so a failed save leaves the name, the title and isdirty as they were.
SaveOutcome write_file(const char* name) {
  // A change not ticked yet is taken first, as the tick would take it: else its modify flag
  // would mark the saved text unsaved again at the next tick.
  take_box_changes();
  if (GetWindowTextLength(hEditWnd) > kMaxTextBytes) return refuse_save(name, kTooLargeToSave);
  if (!GetEditData()) return refuse_save(name, kNoMemoryToSave);
  if (msize > kMaxTextBytes) return refuse_save(name, kTooLargeToSave);
  warn_display_limit();
  std::string bytes;
  if (!saved_bytes(&bytes)) return SaveOutcome::Cancelled;
  SaveReport r = save_file_safely(name, bytes.data(), bytes.size(), expected_stamp(name));
  if (r.step == SaveStep::ChangedOnDisk) {
    if (!may_replace_changed(name)) return SaveOutcome::Cancelled;
    r = save_file_safely(name, bytes.data(), bytes.size());
  }
  if (r.step != SaveStep::None) {
    show_error(save_error_text(r, name));
    tell_of_backups(name);
    return SaveOutcome::Failed;
  }
  if (name != filename) std::snprintf(filename, kFilenameSize, "%s", name);
  disk_stamp = r.stamp;
  isdirty = 0;
  boxes_saved();
  recovery_discard();
  show_main_title();
  recent_add(filename);
  if (!r.note.empty())
    MessageBox(mhW, save_note_text(r, filename).c_str(), szTitle, MB_OK | MB_ICONEXCLAMATION);
  tell_of_backups(filename);
  return SaveOutcome::Saved;
}

// A file with content the save would replace: a regular file, or a link to one. Anything else
// of the name (a folder, a pipe, a link that leads nowhere) is the save's to refuse or create.
bool replaces_a_file(const char* name) {
  struct stat st;
  return stat(name, &st) == 0 && S_ISREG(st.st_mode);
}

// A chosen name that exists is replaced only when the user says so.
bool may_replace(const char* name) {
  const std::string question = std::string(name) + " already exists.\nDo you want to replace it?";
  return MessageBox(mhW, question.c_str(), szTitle, MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
}

// The dialog offers the current name, or kUntitledName for an untitled text; a cancelled
// dialog leaves filename as it was. No to replacing an existing file shows the dialog again.
SaveOutcome save_as_command() {
  std::snprintf(szSaveName, kFilenameSize, "%s", filename[0] != 0 ? filename : kUntitledName);
  // Ends: each round waits for the user, who cancels the dialog or takes a name.
  for (;;) {
    OPENFILENAME ofn = file_dialog(szSaveName, kSaveFlags);
    ofn.lpstrDefExt = "DAT";
    if (!GetSaveFileName(&ofn)) return SaveOutcome::Cancelled;
    szSaveName[kFilenameSize - 1] = 0;
    if (!replaces_a_file(szSaveName) || may_replace(szSaveName)) return write_file(szSaveName);
  }
}

SaveOutcome save_command() {
  if (filename[0] == 0) return save_as_command();
  return write_file(filename);
}

// The unsaved-changes question, before every command that replaces the text or ends the
// program. A change the tick has not picked up yet counts: it is taken into mdata first. Returns
// false when the command must stop: Cancel, or Yes and then no save (a failed save, or a
// cancelled save dialog), since going on would throw away the text that was not saved.
bool ask_unsaved(const char* question) {
  take_box_changes();
  if (isdirty != 1) return true;
  int answer = MessageBox(mhW, question, szTitle, kQuestion);
  if (answer == IDCANCEL) return false;
  if (answer == IDYES) return save_command() == SaveOutcome::Saved;
  recovery_discard();  // the user threw the changes away
  return true;
}

// --- New and Open ---------------------------------------------------------------------------

// Starts the text of a new file, untitled. A failed allocation keeps the old text, name and
// title; returns false then.
bool start_new_text() {
  if (!buf_set_text(def_new)) {
    MessageBox(mhW, "Unable to allocate memory", szTitle, MB_OK);
    return false;
  }
  filename[0] = 0;
  disk_stamp = FileStamp{};
  bInit = 1;
  SetWindowText(hRendWnd, szTitle);
  SetEditData();
  text_replaced();
  isdirty = 0;
  boxes_saved();
  show_main_title();
  parse_file();
  render_ob(0);
  return true;
}

void new_command() {
  if (!ask_unsaved("Save current file first?")) return;
  start_new_text();
}

// Close puts the text away: after the unsaved question, the editor holds a new text.
void close_command() {
  if (!ask_unsaved("Save current file first?")) return;
  start_new_text();
}

// Loads the file of the name as the loader finds it. Unless the file was taken, the editor keeps
// its text, its name and its unsaved-changes flag; the result is the loader's.
int open_named(const char* name, DefaultFile fallback) {
  char oldname[kFilenameSize];
  std::memcpy(oldname, filename, sizeof oldname);
  std::snprintf(filename, kFilenameSize, "%s", name);
  int16_t wasdirty = isdirty;
  bInit = 0;
  isdirty = 0;
  int r = fileread(fallback);
  if (r != kReadOk) {
    std::memcpy(filename, oldname, sizeof oldname);
    isdirty = wasdirty;
    bInit = 1;
    // The pane may have painted "No File Loaded" while a message was up; a text without
    // lines would never draw over all of it.
    InvalidateRect(hRendWnd, nullptr, TRUE);
    // A file that cannot be opened (or is gone) may be just what an interrupted save left.
    tell_of_backups(name);
    return r;
  }
  disk_stamp = last_read_stamp;
  declined_stamp = FileStamp{};
  parse_file();
  render_ob(0);
  bInit = 1;
  pane_draw();
  SetEditData();
  text_replaced();
  boxes_saved();
  recent_add(filename);
  tell_of_backups(filename);
  return r;
}

std::string missing_text(const std::string& name) {
  return "Can't open " + name + ": " + std::strerror(ENOENT) + ".";
}

// A cancelled dialog changes nothing; so does a name of which no file exists.
void open_command() {
  if (!ask_unsaved("Save current file first?")) return;
  szOpenName[0] = 0;
  OPENFILENAME ofn = file_dialog(szOpenName, kOpenFlags);
  if (!GetOpenFileName(&ofn)) return;
  szOpenName[kFilenameSize - 1] = 0;
  if (open_named(szOpenName, DefaultFile::Tried) == kReadMissing)
    show_error(missing_text(szOpenName));
}

// A file of the Open Recent list. One that is gone is taken off the list with a message, before
// anything is asked.
void open_recent_command(int k) {
  if (size_t(k) >= recent_list.size()) return;
  const std::string name = recent_list[size_t(k)];
  struct stat st;
  if (stat(name.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
    recent_drop(k);
    MessageBox(mhW, (name + " no longer exists; it is taken off the list of recent files.").c_str(),
               szTitle, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  if (!ask_unsaved("Save current file first?")) return;
  if (open_named(name.c_str(), DefaultFile::NotTried) == kReadMissing)
    show_error(missing_text(name));
}

// --- The other commands ---------------------------------------------------------------------

// A file dropped on the window opens as Open would open it, after the unsaved question.
void drop_command(const char* name) {
  if (name == nullptr || name[0] == 0) return;
  if (std::strlen(name) >= size_t(kFilenameSize)) {
    show_error(std::string("Can't open the dropped file: a file name may have at most ") +
               std::to_string(kFilenameSize - 1) + " characters.");
    return;
  }
  if (!ask_unsaved("Save current file first?")) return;
  if (open_named(name, DefaultFile::NotTried) == kReadMissing) show_error(missing_text(name));
}

// The display reads the file: an untitled text is saved first. It shows what is saved, and
// each save after.
void show_on_display_command() {
  if (filename[0] == 0 && save_command() != SaveOutcome::Saved) return;
  const std::string why = display_start(filename);
  if (!why.empty()) show_error(std::string("Can't start ") + kDisplayProgram + ": " + why + ".");
}

void run_dialog(const char* name, DLGPROC proc) {
  FARPROC inst = MakeProcInstance(reinterpret_cast<FARPROC>(proc), hInst);
  DialogBox(hInst, name, mhW, reinterpret_cast<DLGPROC>(inst));
  FreeProcInstance(inst);
}

struct FormatCode {
  int id;
  const char* code;
};
constexpr FormatCode kFormatCodes[] = {
    {IDM_LEFT, "%Left%"},   {IDM_CENTER, "%Center%"}, {IDM_RIGHT, "%Right%"},
    {IDM_NOCOMMA, "%NoComma%"}, {IDM_COMMA, "%Comma%"}, {IDM_DST, "%DST%"},
    {IDM_NODST, "%NoDST%"},
};

// The Edit menu's commands go to the focused window: either edit box does the work itself,
// any other window ignores them.
struct FocusCommand {
  int id;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};
constexpr FocusCommand kFocusCommands[] = {
    {IDM_UNDO, EM_UNDO, 0, 0},   {IDM_REDO, EM_REDO, 0, 0},
    {IDM_CUT, WM_CUT, 0, 0},     {IDM_COPY, WM_COPY, 0, 0},
    {IDM_PASTE, WM_PASTE, 0, 0}, {IDM_DELETE, WM_CLEAR, 0, 0},
    {IDM_SELECTALL, EM_SETSEL, 0, -1},
};

// A format code goes in at the body box's caret as one step of its undo, apart from the typing
// before and after it; the change is the program's, drawn at the next frame.
void insert_format_code(const char* code) {
  SendMessage(hEditWnd, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(code));
  bEditModify = 1;
  request_frame();
  recovery_changed();
}

// The commands that a table describes; false when id is not one of them.
bool table_command(int id) {
  for (const FormatCode& f : kFormatCodes)
    if (f.id == id) {
      insert_format_code(f.code);
      return true;
    }
  for (const FocusCommand& c : kFocusCommands)
    if (c.id == id) {
      SendMessage(GetFocus(), c.msg, c.wParam, c.lParam);
      return true;
    }
  return false;
}

void command(int id) {
  switch (id) {
    case IDM_NEW: new_command(); break;
    case IDM_CLOSE: close_command(); break;
    case IDM_OPEN: open_command(); break;
    case IDM_SAVE: save_command(); break;
    case IDM_SAVEAS: save_as_command(); break;
    case IDM_EXIT: SendMessage(mhW, WM_CLOSE, 0, 0); break;
    case IDM_FIELDEDIT:
      getfieldstring();
      run_dialog("FieldDlg", FIELDDLGPROC);
      break;
    case IDM_HELP: WinHelp(mhW, kHelpFile, HELP_CONTENTS, 0); break;
    case IDM_ABOUT: run_dialog("AboutDlg", ABOUTDLGPROC); break;
    case IDM_PREVIEWAT: run_dialog("PreviewAtDlg", PREVIEWATDLGPROC); break;
    case IDM_LIVE: moment_go_live(); break;
    case IDM_SHOWDISPLAY: show_on_display_command(); break;
    case IDM_DISPLAYLOOK: display_look_command(); break;
    default:
      if (id > IDM_RECENT && id <= IDM_RECENT + kRecentFiles)
        open_recent_command(id - IDM_RECENT - 1);
      else
        table_command(id);
      break;
  }
}

// --- Building and keeping the window content ------------------------------------------------

WNDCLASS window_class(WNDPROCFN proc, HINSTANCE instance, const char* menu, const char* name) {
  WNDCLASS wc{};
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  wc.hIcon = LoadIcon(instance, kClockIcon);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszMenuName = menu;
  wc.lpszClassName = name;
  return wc;
}

// What a screen reader calls the parts of the window that no label names.
void name_panes() {
  SetAccessibleName(hPreviewHost, "Preview");
  SetAccessibleName(hRendWnd, "Preview text", AccessibleRole::DrawnText);
  SetAccessibleName(hTitleWnd, "Title");
  SetAccessibleName(hEditWnd, "Text");
}

void main_create(HWND hWnd) {
  wininit = 0;
  frame_pending = false;
  // The pane's first layout must see that the boxes do not exist yet.
  hTitleWnd = hEditWnd = nullptr;
  RECT rc;
  GetClientRect(hWnd, &rc);
  int w = rc.right - rc.left;
  int h = rc.bottom - rc.top;
  WNDCLASS wc = window_class(WNDPROC, hInst, nullptr, kPreviewClass);
  RegisterClass(&wc);  // fails harmlessly when the class exists
  // The pane lives in an area that scrolls it when the window cannot show it whole.
  hPreviewHost = CreateWindow(kScrollHostClass, "", WS_CHILD | WS_VISIBLE, 0, h / 2, w, h - h / 2,
                              hWnd, nullptr, hInst, nullptr);
  hRendWnd = CreateWindow(kPreviewClass, "", WS_CHILD | WS_VISIBLE | WS_CAPTION, 0, 0, w, h,
                          hPreviewHost, nullptr, hInst, nullptr);
  HDC hdc = GetDC(hWnd);
  DWORD extent = GetTextExtent(hdc, kLabel, kLabelLen);
  ReleaseDC(hWnd, hdc);
  titlex = int16_t(LOWORD(extent) + 9);
  titley = int16_t(HIWORD(extent) + 10);
  edity = int16_t(titley + 5);
  // The title box scrolls sideways, so that it holds its whole title at any width.
  hTitleWnd = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, titlex, 2,
                           w - titlex - 1, titley, hWnd, nullptr, hInst, nullptr);
  hEditWnd = CreateWindow(
      "EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL,
      0, edity, w, body_height(rc.bottom), hWnd, nullptr, hInst, nullptr);
  // The boxes take no more than the join can carry, so no typed text is ever cut.
  SendMessage(hTitleWnd, EM_LIMITTEXT, kTitleBoxMax, 0);
  SendMessage(hEditWnd, EM_LIMITTEXT, WPARAM(kBodyBoxLimit), 0);
  SendMessage(hEditWnd, EM_SETEVENTMASK, ENM_SELCHANGE, 0);  // the status bar follows the caret
  name_panes();
  SetEditData();
  boxes_saved();
  moment_reset();
  status_create(hWnd);
  wininit = 1;
  show_main_title();
}

void main_paint(HWND hWnd) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hWnd, &ps);
  if (wininit == 1) TextOut(hdc, 3, 5, kLabel, kLabelLen);
  EndPaint(hWnd, &ps);
}

// The layout places every part again (place_editor_panes).
void main_size() {
  if (wininit != 1) return;
  resizerend = 1;
  pane_draw();
}

void main_close() {
  if (!ask_unsaved("Save file before quitting?")) return;
  recovery_discard();
  DestroyWindow(mhW);
}

// The session ends (a logout, a shutdown, a signal to end): no question can be asked, so the
// unsaved text is kept in the recovery file at once.
void main_end_session() { recovery_write(); }

// --- The preview pane's text ----------------------------------------------------------------

// The pane starts on the new-file text, untitled and unchanged.
bool pane_open() {
  isdirty = 0;
  filename[0] = 0;
  return buf_set_text(def_new) != 0;
}

// Both boxes are asked every time, so that neither keeps a stale flag.
bool text_changed() {
  bool body = SendMessage(hEditWnd, EM_GETMODIFY, 0, 0) != 0;
  bool title = SendMessage(hTitleWnd, EM_GETMODIFY, 0, 0) != 0;
  return body || title || bEditModify != 0;
}

void pane_close() { buf_release(); }

// The one-second tick: a chosen moment moves on, a changed text is taken and parsed.
void pane_tick() {
  display_reap();
  moment_tick();
  take_box_changes();
}

// A change of either box is drawn at the next frame, besides the one-second tick; a change
// while one waits joins it.
void request_frame() {
  if (frame_pending) return;
  const auto since = std::chrono::steady_clock::now() - last_frame;
  frame_pending =
      SetTimer(mhW, kTypingTimerId,
               frame_delay_ms(std::chrono::duration_cast<std::chrono::milliseconds>(since).count()),
               nullptr) != 0;
}

void box_notified(WORD code) {
  if (code == EN_CHANGE) {
    status_note("");
    title_box_changed();
    recovery_changed();
    request_frame();
  }
  if (code == EN_SELCHANGE) status_show_caret();
  if (code == EN_MAXTEXT) box_refused();
}

void typing_paused() {
  KillTimer(mhW, kTypingTimerId);
  frame_pending = false;
  last_frame = std::chrono::steady_clock::now();
  clock_hold();  // the parse and the drawing show one moment
  take_box_changes();
  pane_draw();
  clock_release();
}

}  // namespace

UINT frame_delay_ms(long long ms_since_frame) {
  if (ms_since_frame < 0 || ms_since_frame >= kFrameIntervalMs) return 0;
  return UINT(kFrameIntervalMs - ms_since_frame);
}

void main_window_reset() {
  recovery_reset();
  saved_boxes = {};
  saved_known = false;
  frame_pending = false;
  last_frame = {};
  mhW = hTitleWnd = hEditWnd = hRendWnd = hPreviewHost = hStatusWnd = nullptr;
  titlex = titley = wininit = 0;
  edity = isdirty = 0;
  std::snprintf(filename, kFilenameSize, "%s", "YORV.DAT");
  disk_stamp = declined_stamp = FileStamp{};
  asking_reload = false;
}

// A text that could not be joined (no memory) keeps its flags, so the next call tries again.
void take_box_changes() {
  if (!text_changed()) return;
  const int16_t was = isdirty;
  isdirty = saved_known && box_texts{box_text(hTitleWnd), box_text(hEditWnd)} == saved_boxes ? 0 : 1;
  if (isdirty != was) show_main_title();
  if (GetEditData()) {
    bEditModify = 0;
    SendMessage(hEditWnd, EM_SETMODIFY, 0, 0);
    SendMessage(hTitleWnd, EM_SETMODIFY, 0, 0);
    parse_file();
    render_ob(0);
    status_show_size();
  }
}

bool take_unsaved_text(const std::string& name, const std::string& text) {
  if (text.find('\0') != std::string::npos || name.size() >= size_t(kFilenameSize) ||
      !buf_set_text(text.c_str()))
    return false;
  std::snprintf(filename, kFilenameSize, "%s", name.c_str());
  bInit = 1;
  SetEditData();
  text_replaced();
  saved_known = false;
  isdirty = 1;
  show_main_title();
  parse_file();
  render_ob(0);
  pane_draw();
  return true;
}

std::string file_folder(const char* name) {
  if (name == nullptr) return "";
  const char* slash = std::strrchr(name, '/');
  if (slash == nullptr) return "";
  if (slash == name) return "/";
  return std::string(name, size_t(slash - name));
}

void show_main_title() {
  std::string t = isdirty == 1 ? kUnsavedMarker : "";
  t += filename[0] != 0 ? filename : kUntitledCaption;
  t += kTitleDash;
  t += szTitle;
  SetWindowText(mhW, t.c_str());
}

int body_height(int bottom) {
  return std::abs(std::abs(bottom - (ywide * 9) / 7 - 10) - edity);
}

int body_min_height(int client_height) {
  const int lines = kBodyMinLines * cychar + kBodyBoxChrome;
  const int room = client_height - titley - edity - kPreviewGap;
  if (client_height >= kRoomyHeight) return std::max(lines, room / kBodyRoomShare);
  // A small window shares its room between the body and the preview.
  return std::clamp(room / 2, 0, lines);
}

void place_editor_panes(int16_t xwide) {
  RECT main{};
  GetClientRect(mhW, &main);
  const int W = main.right, H = main.bottom;
  const int status = titley;
  const int B = std::max(H - status, int(edity));  // the bottom of the boxes and the preview
  // The body box's height by the body height rule while the preview fits under it, never below
  // its least height, never past what keeps the preview area inside the window.
  const int rule = B - (ywide * 9) / 7 - 10 - edity;
  const int most = std::max(B - edity - kPreviewGap, 0);
  const int body = std::min(std::max(rule, body_min_height(H)), most);
  const int area_top = std::min(edity + body + kPreviewGap, B);
  const int area_h = B - area_top;
  if (hEditWnd) {
    SetWindowPos(hTitleWnd, nullptr, titlex, 2, std::max(W - titlex - 1, 0), titley, kSizeFlags);
    RECT was{};
    GetWindowRect(hEditWnd, &was);
    SetWindowPos(hEditWnd, nullptr, 0, edity, W, body, kSizeFlags);
    // A box made smaller keeps its caret line in sight; one left as it was is not scrolled, so
    // that a part the user scrolled to stays.
    if (was.bottom - was.top != body) SendMessage(hEditWnd, EM_SCROLLCARET, 0, 0);
    SetWindowPos(hStatusWnd, nullptr, 0, B, W, H - B, kSizeFlags);
  }
  SetWindowPos(hPreviewHost, nullptr, 0, area_top, W, area_h, kSizeFlags);
  // Inside its area the pane sits centred, 20 pixels above the bottom where there is room;
  // where there is none it starts at the area's left or top, and the area scrolls to the rest.
  const int x = std::max((W - xwide) / 2, 0);
  const int y = std::max(area_h - ywide - kPreviewBottomGap, 0);
  SetWindowPos(hW, nullptr, x, y, xwide, ywide, kSizeFlags);
}

LRESULT MAINWNDPROC(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  mhW = hWnd;
  switch (msg) {
    case WM_CREATE: main_create(hWnd); return 0;
    case WM_SIZE: main_size(); return 0;
    case WM_PAINT: main_paint(hWnd); return 0;
    case WM_CLOSE: main_close(); return 0;
    case WM_ACTIVATE:
      if (wParam != WA_INACTIVE) offer_reload();
      return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    case WM_COMMAND:
      // A menu command has no control behind it; a box's notification names one in lParam.
      if (lParam == 0)
        command(LOWORD(DWORD(wParam)));
      else
        box_notified(HIWORD(DWORD(lParam)));
      return 0;
    case WM_TIMER:
      if (wParam == kTypingTimerId) typing_paused();
      if (wParam == kRecoveryTimerId) recovery_write();
      return 0;
    case WM_ENDSESSION:
      if (wParam != 0) main_end_session();
      return 0;
    case WM_DROPFILES: drop_command(reinterpret_cast<const char*>(wParam)); return 0;
    default: return DefWindowProc(hWnd, msg, wParam, lParam);
  }
}

BOOL ABOUTDLGPROC(HWND hDlg, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG: return TRUE;
    case WM_COMMAND:
      // Ok, Enter, and Escape or Ctrl+W (both IDCANCEL) close the box.
      if (LOWORD(DWORD(wParam)) == IDOK || LOWORD(DWORD(wParam)) == IDCANCEL) EndDialog(hDlg, 0);
      return TRUE;
    default: return FALSE;
  }
}

HWND create_main_window(HINSTANCE hInstance, HINSTANCE hPrevInst, int nCmdShow) {
  preview_attach();
  place_panes = place_editor_panes;
  pane_text = {pane_open, pane_tick, pane_close};
  if (hPrevInst == nullptr) {
    WNDCLASS wc = window_class(MAINWNDPROC, hInstance, szProgName, szProgName);
    // The strip of the "Title: " label follows the desktop's theme; the preview stays white.
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    RegisterClass(&wc);
  }
  hInst = hInstance;
  HWND hwnd = CreateWindow(szProgName, szTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                           hInstance, nullptr);
  recent_load();
  display_look_load();
  ShowWindow(hwnd, nCmdShow);
  return hwnd;
}

std::string command_line_file(const char* lpCmdLine) {
  std::string s = lpCmdLine != nullptr ? lpCmdLine : "";
  size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  size_t last = s.find_last_not_of(' ');
  return s.substr(first, last - first + 1);
}

// A name of which no file exists starts a new text under that name, so that Save creates it.
void open_start_file(const std::string& name) {
  if (name.empty()) return;
  if (name.size() >= size_t(kFilenameSize)) {
    show_error("Can't open " + name.substr(0, 80) + "...: a file name may have at most " +
               std::to_string(kFilenameSize - 1) + " characters.");
    return;
  }
  if (open_named(name.c_str(), DefaultFile::NotTried) != kReadMissing) return;
  show_error(missing_text(name) + " A new text named " + name + " is started; Save writes it there.");
  if (!start_new_text()) return;
  std::snprintf(filename, kFilenameSize, "%s", name.c_str());
  show_main_title();
}

HWND start_main_window(HINSTANCE hInstance, HINSTANCE hPrevInst, const char* lpCmdLine, int nCmdShow) {
  const std::string start = command_line_file(lpCmdLine);
  HWND hwnd = create_main_window(hInstance, hPrevInst, nCmdShow);
  open_start_file(start);
  recovery_offer();
  return hwnd;
}

int WINMAIN(HINSTANCE hInstance, HINSTANCE hPrevInst, const char* lpCmdLine, int nCmdShow) {
  start_main_window(hInstance, hPrevInst, lpCmdLine, nCmdShow);
  MSG m{};
  while (GetMessage(&m, nullptr, 0, 0)) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  return int(m.wParam);
}
