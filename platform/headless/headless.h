// The in-memory backend's own controls, for tests and yorvane-render: reset, inspect windows,
// read what was drawn, type, fire timers, and answer questions from a script.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win.h"

// How the in-memory windows behave where a program may notice:
// - CreateWindow sends WM_CREATE inside the call (-1 from it destroys the window and returns
//   null), then a top-level window gets WM_SIZE with its client size. A child gets none.
// - DestroyWindow sends WM_DESTROY to the window first and then to its children, each before
//   its own children, while all of them still exist; their timers and the focus go with them.
// - SetWindowPos and MoveWindow send WM_SIZE only when the size changed.
// - SetWindowText of an edit box clears its modify flag and its undo and puts the caret at 0;
//   EM_REPLACESEL is one undo step that leaves the flag alone; typing, cuts, pastes,
//   set_item_text, undo and redo set it. A multi-line box holds the bytes it is given; typed line
//   breaks become CR LF. A one-line box drops CR and LF from what it is given or pasted.
// - GetMessage returns posted messages, then the quit message, then WM_PAINT for windows that
//   wait for painting; with nothing left it returns 0 as if quit were posted.
// - Dialog templates are built in pixels of the fixed font (x * 8 / 4, y * 16 / 8). When
//   WM_INITDIALOG returns TRUE the focus goes to the first WS_TABSTOP control that can hold it;
//   after the dialog it goes back to the window that had it before.
namespace headless {

// Fixed metrics of the headless device context.
constexpr int kCharWidth = 8;     // every character, a blank too (text_encoding.h's char_at)
constexpr int kCharHeight = 16;   // tmHeight; tmExternalLeading is 0
constexpr int kCaptionHeight = 20;  // caption bar of a window with WS_CAPTION
constexpr int kBorder = 1;          // frame of a window with WS_BORDER or WS_CAPTION
constexpr int kDefaultClientWidth = 800;   // a top-level window created with CW_USEDEFAULT
constexpr int kDefaultClientHeight = 600;

// Destroys every window (without sending messages), clears the registered classes, the message
// queue, timers, recordings, clipboard, focus, scripts and failures. Call at the start of every
// test.
void reset();

// --- Windows -------------------------------------------------------------------------------
std::vector<HWND> windows();               // live windows in creation order
HWND find_window(const char* className);   // the first live window of the class, or null
std::vector<HWND> children(HWND parent);   // in creation order
std::string class_name(HWND hwnd);
std::string window_text(HWND hwnd);        // caption or edit text, bytes as held
DWORD style(HWND hwnd);
RECT window_rect(HWND hwnd);               // as GetWindowRect
RECT client_rect(HWND hwnd);               // as GetClientRect
// Resizes a top-level window's client area and sends it WM_SIZE, as a user's drag would.
void resize_client(HWND hwnd, int width, int height);
// Sends the window WM_PAINT, as the system does when the window needs drawing.
void paint(HWND hwnd);

// --- Drawing -----------------------------------------------------------------------------
// The colours a device context starts in.
constexpr COLORREF kDefaultText = RGB(0, 0, 0);
constexpr COLORREF kDefaultBack = RGB(255, 255, 255);
struct TextOutRecord {
  HWND hwnd;
  int x, y;
  std::string text;
  COLORREF colour = kDefaultText;  // of the text
  COLORREF back = kDefaultBack;    // behind it, when opaque
  bool opaque = true;              // the mode was OPAQUE
  bool fixed = false;              // drawn in the fixed font
};
// What FillRect filled, in the window's client coordinates.
struct FillRecord {
  HWND hwnd;
  RECT rect;
  COLORREF colour;
};
const std::vector<TextOutRecord>& text_outs();
const std::vector<FillRecord>& fills();
void clear_text_outs();  // forgets the fills too
// Where TextOut goes instead of the record, when set: a program that only passes on what is
// drawn keeps nothing. reset() takes the sink away again.
using text_out_sink = void (*)(HWND hwnd, int x, int y, const char* text, int count);
void set_text_out_sink(text_out_sink sink);
// Whether KeepsDrawing says the windows keep what is drawn on them, as a desktop's do: for a
// test or benchmark of a program that then draws only what changed. Off until set; reset()
// turns it off again.
void set_drawings_kept(bool kept);
int open_dc_count();  // device contexts taken and not yet released

// --- Edit boxes --------------------------------------------------------------------------
// Types text at the caret as a user would (replacing the selection, setting the modify flag);
// "\r\n" or "\n" in a multi-line box is a line break (held as CR LF); "\b" deletes backwards.
void type(HWND edit, std::string_view text);
// The box's undo keys, as a user presses them: "Ctrl+Z" takes the last step back,
// "Ctrl+Shift+Z" and "Ctrl+Y" do it again. Every change is a step of its own (typed characters
// too); SetWindowText empties the undo.
void press(HWND edit, std::string_view keys);
void set_sel(HWND edit, int start, int end);  // offsets count a line end as two positions
int sel_start(HWND edit);
int sel_end(HWND edit);
int text_limit(HWND edit);                    // EM_LIMITTEXT value, 0 = none
void set_focus(HWND hwnd);                    // as a click into the window
void activate(HWND top);                      // the window comes to the front (WM_ACTIVATE)
std::string clipboard();
void set_clipboard(std::string_view text);

// --- Timers ------------------------------------------------------------------------------
// Delivers one WM_TIMER to every live timer, in the order they were set.
void fire_timers();
// Delivers one WM_TIMER of the window's timer of that id; false when it is not set.
bool fire_timer(HWND hwnd, UINT id);
bool timer_set(HWND hwnd, UINT id);
int timer_count();

// --- Message queue -----------------------------------------------------------------------
// Dispatches every queued message (PostMessage) now; returns how many.
int pump();
bool quit_posted();
int quit_code();

// --- Questions answered from a script ----------------------------------------------------
// Each expectation is used once, in order. A question that comes when the script holds no
// expectation of its kind (or of another kind first) is recorded as a failure and answered
// with IDCANCEL / a cancelled dialog.
struct MessageBoxRecord {
  std::string text;
  std::string caption;
  UINT type;
  int answer;
};
// text_contains: when not empty, the box's text must contain it, else a failure is recorded.
void expect_message_box(int answer, std::string text_contains = "");
// path: the chosen full path; an empty path cancels the dialog.
void expect_open_file(std::string path);
void expect_save_file(std::string path);
// Runs actions after WM_INITDIALOG of the named template; the actions drive the dialog with
// the helpers below and must end it (press OK or Cancel); a dialog still open afterwards is
// ended with IDCANCEL and recorded as a failure.
void expect_dialog(const char* templateName, std::function<void(HWND dlg)> actions);

const std::vector<MessageBoxRecord>& message_boxes();  // every box shown, answered or not
int beeps();                                           // MessageBeep calls since the reset
std::vector<OPENFILENAME> file_dialogs();              // copies of the structures as passed in
std::vector<std::string> failures();                   // unexpected or mismatched questions
bool script_done();                                    // every expectation was used

// --- Dialog controls, as a user works them -----------------------------------------------
// Each sends the dialog WM_COMMAND with the control's id and the notification a real control
// sends for that action (BN_CLICKED, CBN_SELCHANGE, EN_CHANGE).
void click(HWND dlg, int id);               // buttons; an automatic check box flips first
void select(HWND dlg, int id, int index);   // a drop-down list's new selection
void set_item_text(HWND dlg, int id, std::string_view text);  // an edit box's new text
void press_escape(HWND dlg);                // as Escape or the close box: WM_COMMAND IDCANCEL
void focus_item(HWND dlg, int id);          // focus moves to the control (its focus notification)
int selection(HWND dlg, int id);            // a list's selected position, -1 for none
std::vector<std::string> items(HWND dlg, int id);  // a list's entries
bool checked(HWND dlg, int id);
std::string item_text(HWND dlg, int id);

// --- Menus and settings --------------------------------------------------------------------
// The entries that SetMenuList last gave the window's list submenu id (none at first).
std::vector<std::string> menu_list(HWND hwnd, int id);
// Whether the item of command id in the window's menu shows its check mark (none at first).
bool menu_checked(HWND hwnd, int id);
// Every setting kept since the reset, as "section/key" and value.
std::map<std::string, std::string> settings();

// --- Help --------------------------------------------------------------------------------
struct HelpRecord {
  HWND hwnd;
  std::string file;
  UINT command;
  DWORD data;
};
const std::vector<HelpRecord>& help_requests();

}  // namespace headless
